/*
 * Takes a picture from a click or a drop and draws a frame that reacts to the mouse. Both ways end
 * in decodeFiles, which decodes on a background job and then passes the picture to onImageLoaded
 * before hiding the placeholder. thumbnailFile is updated along the way, even by a file that holds
 * no picture, and decides the folder in which the next chooser opens. Painting reads the hover
 * tween for the strength of the frame.
 */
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

// Clamps before scaling, so a value outside 0 to 1 cannot wrap around in the byte; 0.5 becomes
// 128.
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

namespace
{
/** The extension only decides whether the file is meant as a picture; what it holds is
    decided by the checked decoder, which reads whole undamaged PNGs within the limits. */
bool isMeantAsPicture (const juce::File& file)
{
    return juce::ImageFileFormat::findImageFormatForFileExtension (file) != nullptr;
}

struct DecodedPicture
{
    juce::Image image;
    /** The file it came from, or the last one tried when none held a picture. */
    juce::File file;
};

/** The first of the files that holds a picture we read, decoded. Any thread. */
DecodedPicture decodeFirstPicture (const juce::Array<juce::File>& files, const data::BackgroundJob::Control& control)
{
    const data::ImageLimits limits;
    DecodedPicture decoded;
    for (const auto& file : files)
    {
        // Tested only between files: one that is already being read is finished first.
        if (control.isCancelled())
            break;

        // Noted before the tests, so that a list without a picture ends with its last file here.
        // Of a.txt, b.png and c.png the first is skipped, and if b.png decodes, c.png is not
        // opened.
        decoded.file = file;
        juce::MemoryBlock bytes;
        juce::String error;
        if (! isMeantAsPicture (file) || ! data::InputGuard::readFile (file, { limits.maxBytes, 1, 1 }, bytes, error))
            continue;

        decoded.image = data::readOutsideImage (bytes.getData(), bytes.getSize(), error, limits);
        if (decoded.image.isValid())
            break;
    }
    return decoded;
}
} // namespace

bool BrowserCreatePackView::ThumbnailOverlay::loadFile (const juce::File& file)
{
    // The answer covers the extension alone; a file that later fails to decode has still returned
    // true.
    if (! isMeantAsPicture (file))
        return false;

    decodeFiles ({ file });
    return true;
}

void BrowserCreatePackView::ThumbnailOverlay::decodeFiles (const juce::Array<juce::File>& files)
{
    // A large or many-scan picture takes longer to read and decode than the message thread may
    // be held; what was shown stays until the new one is there.
    decodeJob.start<DecodedPicture> ([files] (data::BackgroundJob::Control& control) { return decodeFirstPicture (files, control); },
                                     [this] (DecodedPicture decoded)
                                     {
                                         thumbnailFile = decoded.file;
                                         // Without a picture the placeholder state stays as it
                                         // was, though thumbnailFile has already moved on.
                                         if (! decoded.image.isValid())
                                             return;
                                         onImageLoaded.call (decoded.image, &ownerTag);
                                         setShowPlaceholder (false);
                                     });
}

// A folder is used as it is, a file gives its parent, and a path that no longer exists gives an
// empty File.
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
    // The chooser is still open after this method returns, so a member has to keep it alive; a
    // second call replaces the first chooser.
    chooser = std::make_unique<juce::FileChooser> (chooserTitle, getChooserStartFolder(), chooserFilter);
    const auto safeThis = juce::Component::SafePointer<ThumbnailOverlay> (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safeThis] (const juce::FileChooser& finished)
                          {
                              // The overlay may be gone when the answer comes, and a cancelled
                              // chooser has no results.
                              if (safeThis == nullptr || finished.getResults().isEmpty())
                                  return;
                              // Stored before loadFile, so a file that loadFile turns down still
                              // sets the next start folder.
                              safeThis->thumbnailFile = finished.getResult();
                              safeThis->loadFile (finished.getResult());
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
        // As v goes from 0 to 1 the frame goes from half to full opacity and from 1 to 2 pixels
        // thick.
        g.setColour (white.withAlpha (alphaByte (0.5f + v / 2.0f)));
        g.drawRoundedRectangle (r, cornerSize, v + 1.0f);
        g.setColour (juce::Colour (style::colours::text::primary).withAlpha (alphaByte (0.5f + v / 2.0f)));
        g.setFont (style::fonts::panel ((float) getHeight()));
        g.drawFittedText ("?", getLocalBounds(), juce::Justification::centred, 1, 1.0f);
        return;
    }

    // Once a picture is shown, the frame is fully transparent at rest (v = 0) and appears with the
    // hover.
    g.setColour (white.withAlpha (alphaByte (v)));
    g.drawRoundedRectangle (r, cornerSize, v + 1.0f);
}

bool BrowserCreatePackView::ThumbnailOverlay::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One matching name is enough to accept the whole drag; decodeFirstPicture passes over the
    // files it cannot use.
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
    // Relative paths are left out because juce::File needs an absolute one. The order is kept, as
    // the first readable picture wins.
    juce::Array<juce::File> absolute;
    for (const auto& path : files)
        if (juce::File::isAbsolutePath (path))
            absolute.add (juce::File (path));

    if (! absolute.isEmpty())
        decodeFiles (absolute);
}
} // namespace view
