/*
 * Builds the raw material for the store tests in code: packaged kits, encoded pictures and
 * metadata trees, plus a stage and a simulated click. The pieces nest: bytes from pictureBytes can
 * go into metadata as a thumbnail, and the resulting tree can be set on an Item. kitPackage works
 * through a folder on disk and deletes that folder again before it returns.
 */
#pragma once

#include "model/content/ContentFixtures.h"
#include "model/online/ExpansionStoreFixtures.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/DialogStage.h"
#include "view/toolkit/ToolkitTestHelpers.h"

namespace store_view_test
{
using Item = model::ExpansionManagerModel::ExpansionItem;

/** A kit packaged as an expansion; the package's bytes. */
inline juce::MemoryBlock kitPackage (const juce::File& work, const juce::String& name)
{
    const auto source = work.getNonexistentChildFile ("source", {}, false);
    content_fixtures::writeKitFile (source.getChildFile ("Kits/" + name + ".qdkp"), name);
    // The package is held as bytes before the source folder is deleted, so the order of these two
    // steps matters.
    const auto bytes = store_fixtures::packageFolder (source, name, work);
    source.deleteRecursively();
    return bytes;
}

/** A picture's bytes in the given format, filled with one colour. */
inline juce::MemoryBlock pictureBytes (int width, int height, juce::Colour colour, bool jpeg = false)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    if (jpeg)
        juce::JPEGImageFormat().writeImageToStream (image, out);
    else
        juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** A metadata tree as the store client makes it. */
inline juce::ValueTree metadata (const juce::String& id, int version, bool premium = false,
                                 const juce::StringArray& authors = {}, const juce::MemoryBlock& thumbnail = {})
{
    juce::ValueTree tree ("metadata");
    tree.setProperty ("id", id, nullptr).setProperty ("name", "Expansion " + id, nullptr).setProperty ("version", version, nullptr);
    // Premium is marked by the presence of a child node, not by a property, so a free expansion
    // simply lacks it.
    if (premium)
        tree.appendChild (juce::ValueTree ("premium"), nullptr);
    juce::ValueTree authorList ("author");
    for (const auto& name : authors)
        authorList.appendChild (juce::ValueTree ("item").setProperty ("name", name, nullptr), nullptr);
    tree.appendChild (authorList, nullptr);
    // An empty block leaves out the images node altogether instead of adding an image without
    // data.
    if (thumbnail.getSize() > 0)
    {
        juce::ValueTree images ("images");
        images.appendChild (juce::ValueTree ("image").setProperty ("key", "thumbnail", nullptr).setProperty ("data", thumbnail, nullptr),
                            nullptr);
        tree.appendChild (images, nullptr);
    }
    return tree;
}

/** A root for store views, large enough for a details panel. */
struct DialogStage : quarn_test::DialogStage
{
    DialogStage() : quarn_test::DialogStage (800, 600) {}
};

// Sends press and release straight to the component, both at its centre, without hit testing or
// the message queue. Whatever the target does synchronously is done on return; work it posts still
// needs the messages pumped.
inline void click (juce::Component& target)
{
    const auto event = toolkit_test::mouseEvent (target, toolkit_test::centreOf (target));
    target.mouseDown (event);
    target.mouseUp (event);
}
} // namespace store_view_test
