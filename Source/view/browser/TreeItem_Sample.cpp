/*
 * A row for one sample of a saved kit, built around turning the sample's stored name into a
 * location. Dragging, showing the file and auditioning all go through makeDragDescription, which
 * yields an object only when that location resolves. Auditioning hands the location to the
 * browser's preview sample and starts a short flash that paint draws behind the row's content. The
 * mouse handlers ignore input while the explorer is saving.
 */
#include "view/browser/TreeItem_Sample.h"

#include "model/content/BrowserModel.h"
#include "model/ResourcePath.h"
#include "model/Sample.h"
#include "platform/Launcher.h"
#include "platform/PathText.h"
#include "view/browser/ExplorerContext.h"
#include "view/toolkit/FileDragOut.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float flashSeconds = 0.2f;

/** The stored name as a path inside its kit: no absolute path, drive or ".." segment. */
bool staysInside (const juce::String& relative)
{
    if (relative.isEmpty() || platform::PathText::isAbsolute (relative) || platform::PathText::hasDriveLetter (relative))
        return false;
    // A ".." segment is refused wherever it stands, so "kicks/../hat.wav" fails although it would
    // end up inside, while a name such as "a..b.wav" passes.
    for (const auto& segment : platform::PathText::split (relative))
        if (segment == "..")
            return false;
    return true;
}
} // namespace

TreeItem_Sample::TreeItem_Sample (ExplorerTreeViewItemBase& itemToUse, juce::ValueTree& nodeToShow, ExplorerContext& explorerToUse)
    : TreeItemCustomComponentBase (itemToUse, nodeToShow, explorerToUse)
{
    setIcons (explorer.getIcon ("sample"), explorer.getIcon ("sample"));
    bindLabelToProperty ("category");
}

TreeItem_Sample::~TreeItem_Sample() = default;

juce::String TreeItem_Sample::resolveSampleResource (const juce::ValueTree& node, const model::ContentTypeRegistry& registry)
{
    auto name = node["name"].toString();
    if (name.isEmpty())
        return {};
    // For a name stored as a pack location only the entry, field 2, is kept; the pack itself is
    // taken from where the kit is now.
    if (name.startsWith ("PACK|"))
        name = model::ResourcePath (name).getField (2);

    const auto parent = node.getParent();
    if (! parent.isValid())
        return {};

    // The name alone does not locate the sample; the parent node's place on disk supplies the pack
    // or folder.
    const auto location = registry.getDiskPath (parent);
    if (! location.isValid())
        return {};

    // The kit lies inside a pack: field 1 is the pack file, and the sample becomes another entry
    // of the same pack.
    if (location.getKind() == model::ResourcePath::packEntry)
        return staysInside (name) ? model::ResourcePath::createPackPath (location.getField (1), name) : juce::String();
    if (location.getKind() != model::ResourcePath::filePath)
        return {};

    const auto base = location.getField (0);
    // The parent is itself a pack file on disk, so the sample is addressed as an entry in it.
    if (base.toLowerCase().endsWith (".qdkp"))
        return staysInside (name) ? model::ResourcePath::createPackPath (base, name) : juce::String();

    const auto baseFile = platform::PathText::toAbsoluteFile (base);
    if (! baseFile.has_value())
        return {};
    auto folder = *baseFile;
    // A kit file stands for the folder around it; any other location is taken as the folder
    // itself.
    if (folder.hasFileExtension ("qkd;qdkp"))
        folder = folder.getParentDirectory();
    const auto folderText = folder.getFullPathName().replaceCharacter ('\\', '/');

    if (platform::PathText::isAbsolute (name) || name.startsWithChar ('\\'))
    {
        // A kit saved on another machine: keep what follows the kit folder's own name.
        const auto segment = folderText.fromLastOccurrenceOf ("/", false, false);
        // With the kit now in D:/Kits/Rock, the name C:\Old\Rock\snare.wav is cut after "Rock" to
        // \snare.wav, loses its leading separator below and resolves to D:/Kits/Rock/snare.wav. A
        // name without the folder's name cannot be mapped and gives an empty result.
        if (segment.isNotEmpty() && name.contains (segment))
            name = name.fromLastOccurrenceOf (segment, false, false);
        else
            return {};
        while (name.startsWithChar ('\\') || name.startsWithChar ('/'))
            name = name.substring (1);
    }

    // Used only as a test that the name resolves within the folder; the returned text is joined
    // from the folder and the name, with forward slashes throughout.
    const auto resolved = platform::PathText::resolveInside (folder, name);
    if (! resolved.has_value())
        return {};
    return folderText + "/" + name.replaceCharacter ('\\', '/');
}

juce::var TreeItem_Sample::makeDragDescription (const juce::ValueTree& node, const model::ContentTypeRegistry& registry)
{
    const auto file = resolveSampleResource (node, registry);
    // A plain false rather than an object marks a sample that does not resolve; menuItemChosen and
    // audition test for it with isObject.
    if (file.isEmpty())
        return false;
    const auto category = node["category"].toString();
    auto object = new juce::DynamicObject();
    object->setProperty ("content_type", "DrumKitSample");
    object->setProperty ("file", file);
    object->setProperty ("category", category.isEmpty() ? juce::String ("NONE") : category);
    object->setProperty ("colour", node["colour"]);
    return juce::var (object);
}

void TreeItem_Sample::paint (juce::Graphics& g)
{
    if (flash != nullptr)
    {
        const auto value = juce::jlimit (0.0f, 1.0f, flash->getValue());
        // The flash value sets the alpha, so 1 is a solid fill and 0.5 gives 128. The limit keeps
        // the conversion to eight bits in range.
        g.fillAll (juce::Colour (style::colours::content::sample).withAlpha ((juce::uint8) juce::roundToInt (value * 255.0f)));
    }
    paintContent (g, getWidth(), getHeight());
}

juce::PopupMenu TreeItem_Sample::makeMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Sample");
    menu.addSeparator();
    menu.addItem (reveal, "Show in Explorer");
    return menu;
}

void TreeItem_Sample::menuItemChosen (int id)
{
    if (id != reveal)
        return;
    const auto description = makeDragDescription (node, explorer.getBrowserModel().getContentTypes());
    if (! description.isObject())
        return;
    const model::ResourcePath location (description["file"].toString());
    std::optional<juce::File> file;
    if (location.getKind() == model::ResourcePath::filePath)
        file = platform::PathText::toAbsoluteFile (location.getField (0));
    else if (location.getKind() == model::ResourcePath::packEntry)
        file = platform::PathText::toAbsoluteFile (location.getField (1));
    if (file.has_value() && file->existsAsFile())
        platform::Launcher::revealInFileManager (*file);
}

void TreeItem_Sample::rowMouseUp (const juce::MouseEvent& e)
{
    if (explorer.isSaving() || ! e.mods.isRightButtonDown())
        return;
    auto menu = makeMenu();
    showMenuAsync (menu, [this] (int id) { menuItemChosen (id); });
}

void TreeItem_Sample::rowDragged (const juce::MouseEvent&)
{
    if (explorer.isSaving())
        return;
    FileDragOut::startDragging (*this, makeDragDescription (node, explorer.getBrowserModel().getContentTypes()), {});
}

void TreeItem_Sample::rowDoubleClicked (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && ! explorer.isSaving())
        audition();
}

void TreeItem_Sample::audition()
{
    const auto description = makeDragDescription (node, explorer.getBrowserModel().getContentTypes());
    const auto text = description.isObject() ? description["file"].toString() : juce::String();
    if (text.isEmpty())
        return;
    auto* preview = explorer.getBrowserModel().getChildOfType<model::Sample>();
    if (preview == nullptr)
        return;

    // Both sides are compared in ResourcePath's own text form, so another spelling of the same
    // location does not count as a new sample.
    const auto normalised = model::ResourcePath (text).toString();
    if (preview->samplePath.getValue().toString() != normalised)
    {
        // Set before the path, because the path change is what sets off playback and the flag has
        // to be in place by then.
        preview->playSelectedSoundOnChange.setValue (true, this);
        preview->samplePath.setValue (normalised, this);
    }
    else
    {
        // Setting the same path again would be no change to react to, so a repeated double-click
        // asks for playback directly.
        preview->onAuditionRequested.call (this);
    }

    if (flash == nullptr)
        flash = std::make_unique<Tween<float>> (*this);
    auto weak = lifetimeGuard.getWeakPtr();
    flash->start (1.0f, 0.0f, flashSeconds, [this] (float&) { repaint(); },
                  [this, weak] (float&)
                  {
                      // The tween must not be destroyed inside its own callback, so the reset
                      // waits for a timer. The row may be deleted in that time; the weak pointer
                      // is therefore tested before any member is touched.
                      juce::Timer::callAfterDelay (1, [this, weak]
                                                   {
                                                       if (! weak.expired())
                                                           flash.reset();
                                                   });
                  });
}
} // namespace view
