/*
 * Gathers a section's help items and pictures its panel into a PNG file. saveScreenshot goes up
 * from the panel to an ancestor, draws the panel's area from there and passes the encoding to a
 * whole-file writer as a callback. A component finds its section by walking up its parents to a
 * section source.
 */
#include "view/toolkit/HelpSection.h"

#include "platform/WholeFileWriter.h"

namespace view
{
namespace
{
// If no ancestor is opaque the topmost one is returned; null means the component has no parent.
juce::Component* nearestOpaqueAncestor (juce::Component& component)
{
    auto* ancestor = component.getParentComponent();
    if (ancestor == nullptr)
        return nullptr;
    while (! ancestor->isOpaque() && ancestor->getParentComponent() != nullptr)
        ancestor = ancestor->getParentComponent();
    return ancestor;
}
} // namespace

HelpSection::HelpSection (const juce::String& idToUse, const juce::String& titleToUse, juce::Component* componentToUse)
    : id (idToUse), title (titleToUse), component (componentToUse)
{
}

void HelpSection::addItem (std::unique_ptr<HelpItem_Base> item)
{
    if (item != nullptr)
        items.push_back (std::move (item));
}

void HelpSection::addItemsFrom (HelpItemSource& source)
{
    for (auto& item : source.getHelpItems())
        addItem (std::move (item));
}

juce::File HelpSection::getScreenshotFile (const juce::File& folder) const
{
    return folder.getChildFile (id + "_SCREENSHOT").withFileExtension ("png");
}

juce::Result HelpSection::saveScreenshot (const juce::File& folder) const
{
    if (component == nullptr)
        return juce::Result::fail ("The help section has no panel");

    const auto file = getScreenshotFile (folder);

    // Drawing from an opaque ancestor puts whatever shows behind a see-through panel into the
    // picture too.
    auto* ancestor = nearestOpaqueAncestor (*component);
    if (ancestor == nullptr)
        return juce::Result::fail ("The panel of the help section is not shown");

    // The bounds are in the parent's coordinates and are converted to the ancestor's, then cut to
    // it: a panel 100 wide at x 350 in an ancestor 400 wide leaves 50.
    const auto area = ancestor->getLocalArea (component->getParentComponent(), component->getBounds())
                          .getIntersection (ancestor->getLocalBounds());
    if (area.isEmpty())
        return juce::Result::fail ("The panel of the help section is not shown");

    // The older screenshot is replaced only by a complete new one.
    const auto image = ancestor->createComponentSnapshot (area, true, 1.0f);
    return platform::saveFileWhole (file, [&image] (juce::OutputStream& stream)
    {
        return juce::PNGImageFormat().writeImageToStream (image, stream) ? juce::Result::ok()
                                                                          : juce::Result::fail ("Could not encode the picture");
    });
}

std::unique_ptr<HelpSection> HelpSectionSource::findInParents (juce::Component* component)
{
    // Starts at the component itself; the first source found answers, even if the section it
    // returns is null.
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* source = dynamic_cast<HelpSectionSource*> (c))
            return source->getHelpSection();
    return nullptr;
}

juce::File getHelpExportFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile ("Quarn Help");
}
} // namespace view
