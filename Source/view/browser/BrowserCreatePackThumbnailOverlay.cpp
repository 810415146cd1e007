#include "view/browser/BrowserCreatePackThumbnailOverlay.h"

#include "data/InputGuard.h"
#include "data/OutsideImage.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float hoverSpeed = 5.0f;
constexpr float cornerSize = 5.0f;
constexpr auto chooserTitle = "Please select a thumbnail image.";
constexpr auto chooserFilter = "*.jpg;*.jpeg;*.png";

juce::uint8 alphaByte (float alpha) { return (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, alpha) * 255.0f); }

juce::File picturesFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userPicturesDirectory);
    return folder.isDirectory() ? folder : juce::File();
}
} // namespace

BrowserCreatePackView::ThumbnailOverlay::ThumbnailOverlay() : thumbnailFile (picturesFolder())
{
    setTitle ("Thumbnail");
    setName ("Thumbnail");
}

BrowserCreatePackView::ThumbnailOverlay::~ThumbnailOverlay() { chooser.reset(); }

void BrowserCreatePackView::ThumbnailOverlay::setShowPlaceholder (bool show)
{
    if (std::exchange (showPlaceholder, show) != show)
        repaint();
}

bool BrowserCreatePackView::ThumbnailOverlay::loadFile (const juce::File& file)
{
    // The extension only decides whether the file is meant as a picture; what it holds is
    // decided by the checked decoder, which reads whole undamaged PNGs within the limits.
    if (juce::ImageFileFormat::findImageFormatForFileExtension (file) == nullptr)
        return false;

    const data::ImageLimits limits;
    juce::MemoryBlock bytes;
    juce::String error;
    if (! data::InputGuard::readFile (file, { limits.maxBytes, 1, 1 }, bytes, error))
        return false;

    auto image = data::readOutsideImage (bytes.getData(), bytes.getSize(), error, limits);
    if (! image.isValid())
        return false;

    onImageLoaded.call (image, &ownerTag);
    setShowPlaceholder (false);
    return true;
}

juce::File BrowserCreatePackView::ThumbnailOverlay::getChooserStartFolder() const
{
    if (thumbnailFile == juce::File())
        return picturesFolder();
    if (thumbnailFile.isDirectory())
        return thumbnailFile;
    if (thumbnailFile.existsAsFile())
        return thumbnailFile.getParentDirectory();
    return {};
}

void BrowserCreatePackView::ThumbnailOverlay::chooseFile()
{
    chooser = std::make_unique<juce::FileChooser> (chooserTitle, getChooserStartFolder(), chooserFilter);
    const auto safeThis = juce::Component::SafePointer<ThumbnailOverlay> (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safeThis] (const juce::FileChooser& finished)
                          {
                              if (safeThis == nullptr || finished.getResults().isEmpty())
                                  return;
                              safeThis->thumbnailFile = finished.getResult();
                              safeThis->loadFile (safeThis->thumbnailFile);
                          });
}

void BrowserCreatePackView::ThumbnailOverlay::mouseEnter (const juce::MouseEvent&)
{
    hover.animateToAtSpeed (1.0f, hoverSpeed, [this] (float&) { repaint(); });
}

void BrowserCreatePackView::ThumbnailOverlay::mouseExit (const juce::MouseEvent&)
{
    hover.animateToAtSpeed (0.0f, hoverSpeed, [this] (float&) { repaint(); });
}

void BrowserCreatePackView::ThumbnailOverlay::mouseUp (const juce::MouseEvent&) { chooseFile(); }

void BrowserCreatePackView::ThumbnailOverlay::paint (juce::Graphics& g)
{
    const auto v = hover.getValue();
    const auto r = juce::Rectangle<float> (1.0f, 1.0f, (float) std::max (0, getWidth() - 2), (float) std::max (0, getHeight() - 2));
    const auto white = juce::Colours::white;

    if (showPlaceholder)
    {
        g.setColour (juce::Colour (style::colours::background::dark));
        g.fillRoundedRectangle (r, cornerSize);
        g.setColour (white.withAlpha (alphaByte (0.5f + v / 2.0f)));
        g.drawRoundedRectangle (r, cornerSize, v + 1.0f);
        g.setColour (juce::Colour (style::colours::text::primary).withAlpha (alphaByte (0.5f + v / 2.0f)));
        g.setFont (style::fonts::panel ((float) getHeight()));
        g.drawFittedText ("?", getLocalBounds(), juce::Justification::centred, 1, 1.0f);
        return;
    }

    g.setColour (white.withAlpha (alphaByte (v)));
    g.drawRoundedRectangle (r, cornerSize, v + 1.0f);
}

bool BrowserCreatePackView::ThumbnailOverlay::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
    {
        const auto lower = path.toLowerCase();
        if (lower.endsWith ("jpeg") || lower.endsWith ("jpg") || lower.endsWith ("png"))
            return true;
    }
    return false;
}

void BrowserCreatePackView::ThumbnailOverlay::filesDropped (const juce::StringArray& files, int, int)
{
    for (const auto& path : files)
    {
        if (! juce::File::isAbsolutePath (path))
            continue;
        thumbnailFile = juce::File (path);
        if (loadFile (thumbnailFile))
            return;
    }
}
} // namespace view
