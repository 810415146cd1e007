/*
 * Draws one line of text for the selected sample and keeps it current as the sample changes.
 * setSample registers callbacks on the sample's path, load progress and quality; these feed
 * updateText, which derives the display name, its measured width, the tooltip and the downloading
 * and exists flags. Painting then reads that cached state through getShownText and getTextColour,
 * so the state must be updated before a repaint is requested. Hovering over a name that is too
 * wide starts a timer that moves scrollOffset, and paint switches from the shortened text to the
 * moving one.
 */
#include "SampleName.h"

#include "data/BackgroundJob.h"
#include "model/Application.h"
#include "model/ResourcePath.h"
#include "model/Sample.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "platform/PathText.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float nameFontHeight = 24.0f;
// Alphas out of 255: 0x99 is 60 %, 0x80 about 50 % and 0x33 is 20 %.
constexpr juce::uint8 downloadingAlpha = 0x99;
constexpr juce::uint8 lowQualityAlpha = 0x80;
constexpr juce::uint8 emptyAlpha = 0x33;

int widthOf (const juce::Font& font, const juce::String& text)
{
    // Rounded up, so that a box of this width does not cut the last fraction of a pixel.
    return (int) std::ceil (font.getStringWidthFloat (text));
}

// Matches the sample's library with the one the map shows. An empty uuid is refused explicitly,
// because it would otherwise equal the empty library of a map that has none.
bool mapHoldsSample (const model::Map& map, const model::Sample& sample)
{
    const auto* element = map.getLibraryElement();
    const auto uuid = sample.libraryUuid.getValue().toString();
    const auto library = map.library.getValue().toString();
    return element != nullptr && element->hasLibraryData() && uuid.isNotEmpty() && uuid == library;
}
} // namespace

SampleName::SampleName (model::Application& app)
    : application (app), nameFont (style::fonts::name (nameFontHeight))
{
    data::assertMessageThread();
    // The tooltip child lies over the text and receives the mouse there, so its events are also
    // passed here; without this a double click on the name would not reach mouseDoubleClick.
    tooltipChild.addMouseListener (this, false);
    addAndMakeVisible (tooltipChild);
    hoverDetector.addOnHoverChanged (hoverHandles, [this] (bool hovered) { onHoverChanged (hovered); });
}

SampleName::~SampleName()
{
    // The timer and the callbacks all work on this object, so they are ended before its members
    // go.
    stopTimer();
    sampleHandles.clear();
    hoverHandles.clear();
}

void SampleName::setSample (model::Sample* newSample)
{
    // After setMultipleSelected the sample is already null, so setSample (nullptr) must still run
    // then to replace the text for several samples.
    if (newSample == sample && ! multiple)
        return;

    multiple = false;
    sampleHandles.clear();
    sample = newSample;

    if (sample != nullptr)
    {
        sample->samplePath.addCallback (sampleHandles, [this] (juce::var&) { updateText(); }, &ownerToken);
        sample->loadProgress.addCallback (sampleHandles, [this] (juce::var& value)
                                          {
                                              const auto p = (float) value;
                                              if (p == progress)
                                                  return;
                                              // The percentage is computed from progress while
                                              // painting, so steps within a running download need
                                              // just a repaint. The name is rebuilt when a
                                              // download starts, ends or fails.
                                              progress = p;
                                              // A failed load (-1) is shown as a missing file, not as a download.
                                              if (p >= 1.0f || p < 0.0f || ! downloading)
                                                  updateText();
                                              repaint();
                                          },
                                          &ownerToken);
        sample->quality.addCallback (sampleHandles, [this] (juce::var& value)
                                     {
                                         const auto low = (int) value == 1;
                                         if (low == lowQuality)
                                             return;
                                         lowQuality = low;
                                         updateText();
                                         repaint();
                                     },
                                     &ownerToken);
    }
    updateText();
}

void SampleName::setMultipleSelected()
{
    // Dropped first, so that a change of the former sample no longer touches the text.
    sampleHandles.clear();
    sample = nullptr;
    multiple = true;
    updateText();
    repaint();
}

void SampleName::setDisplayName (const juce::String& name)
{
    displayName = name;
    // Measures the name without its suffix; the shortening and the marquee both compare this width
    // with the component's.
    textWidth = widthOf (nameFont, displayName);
}

void SampleName::updateText()
{
    // Starts from the empty state: with no sample or no path the name stays empty, which
    // getShownText and getTextColour treat as nothing loaded.
    setDisplayName ({});
    downloading = false;
    juce::String tooltip;

    const auto path = sample != nullptr ? sample->samplePath.getValue().toString() : juce::String();
    if (path.isNotEmpty())
    {
        const model::ResourcePath location (path);
        const auto quality = (int) sample->quality.getValue();
        switch (location.getKind())
        {
            case model::ResourcePath::downloadable:
            {
                // Progress from 0 up to but not including 1 is a running download. A negative
                // value clears exists but still sets the name, so the failed sample is named in
                // the alert colour.
                const auto loaded = (float) sample->loadProgress.getValue();
                exists = loaded >= 0.0f;
                if (loaded >= 0.0f && loaded < 1.0f)
                {
                    downloading = true;
                    setDisplayName ("Downloading...");
                }
                else
                {
                    setDisplayName (location.getField (3).fromLastOccurrenceOf ("/", false, false));
                }
                tooltip = quality == 1 ? juce::String ("Cloud-map sample (Low Quality)")
                                       : location.getUrlFolderPath (quality) + location.getUrlFileName (quality);
                break;
            }
            case model::ResourcePath::packEntry:
                exists = location.exists();
                setDisplayName (model::ResourcePath::getStemOfPath (location.getField (2)));
                tooltip = location.getField (1);
                break;
            default:
            {
                const auto file = platform::PathText::toAbsoluteFile (path);
                // A path that yields no file, or that leads to a folder, counts as missing.
                exists = file.has_value() && file->existsAsFile();
                const auto fileName = platform::PathText::getFileName (path);
                if (fileName.containsChar ('.'))
                {
                    // For example "CHC01_Kick.hard.wav" loses its extension at the last dot and
                    // its prefix at the first "_", which leaves "Kick.hard".
                    auto name = fileName.upToLastOccurrenceOf (".", false, false);
                    // Names of the program's own sample packs carry a prefix up to the first "_".
                    if (name.startsWith ("CHC"))
                        name = name.containsChar ('_') ? name.fromFirstOccurrenceOf ("_", false, false) : juce::String();
                    setDisplayName (name);
                }
                tooltip = path;
                break;
            }
        }
    }

    tooltipChild.setTooltip (tooltip);
    // The tooltip child is sized from its text, so a new tooltip needs a new layout.
    resized();
    repaint();
}

juce::String SampleName::getShownText() const
{
    if (multiple)
        return "Multiple samples selected";
    if (sample == nullptr || displayName.isEmpty())
        return "No sample loaded";

    auto text = displayName;
    // The percentage is truncated: a progress of 0.429 gives "Downloading... 42%".
    if (downloading)
        text << " " << (int) (progress * 100.0f) << "%";
    else if (lowQuality)
        text << " (LQ)";

    // Keeps the end of the name, estimated from the average character width. With 20 characters,
    // 200 pixels of text and a width of 100, keep is 9 and the cut starts at 14: three dots plus
    // the last 6 characters. The limit holds the start within the name when keep is below 3.
    if (! scrolling && textWidth >= getWidth() && getWidth() > 0)
    {
        const auto n = displayName.length();
        const auto perCharacter = (float) textWidth / (float) juce::jmax (1, n);
        const auto keep = (int) std::floor (0.9f * (float) getWidth() / perCharacter);
        text = "..." + displayName.substring (juce::jlimit (0, n, n - keep + 3));
    }
    return text;
}

juce::Colour SampleName::getTextColour() const
{
    if (multiple)
        return juce::Colour (style::colours::text::primary);
    if (sample == nullptr || displayName.isEmpty())
        return juce::Colour (style::colours::text::primary).withAlpha (emptyAlpha);
    if (downloading)
        return juce::Colour (style::colours::text::primary).withAlpha (downloadingAlpha);
    // Tested before low quality, so a missing file shows the alert colour even when it is also low
    // quality.
    if (! exists)
        return juce::Colour (style::colours::accent::alert);
    if (lowQuality)
        return juce::Colour (style::colours::accent::sky).withAlpha (lowQualityAlpha);
    return juce::Colour (style::colours::text::primary);
}

void SampleName::paint (juce::Graphics& g)
{
    g.setFont (nameFont);
    g.setColour (getTextColour());
    const auto text = getShownText();
    // The box is at least as wide as the text, so centring does not shift the start of the name,
    // and it moves left by scrollOffset with the ellipsis turned off.
    if (scrolling && ! multiple)
        g.drawText (text, -scrollOffset, 0, juce::jmax (textWidth, widthOf (nameFont, text)), getHeight(), juce::Justification::centred, false);
    else
        g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}

void SampleName::resized()
{
    // Without a tooltip the width is 0, so the child covers nothing.
    const auto width = juce::jmin (getWidth(), widthOf (nameFont, tooltipChild.getTooltip()));
    const auto height = juce::jmin (getHeight(), (int) std::ceil (nameFont.getHeight()));
    tooltipChild.setBounds (getLocalBounds().withSizeKeepingCentre (width, height));
}

void SampleName::mouseDoubleClick (const juce::MouseEvent&)
{
    if (sample == nullptr)
        return;
    auto* map = application.getChildOfType<model::Map>();
    const auto index = (int) sample->sampleIndex.getValue();
    // An index of -1 means there is no map position to locate, and a sample from another library
    // must not be looked up by its index in this map.
    if (map != nullptr && index != -1 && mapHoldsSample (*map, *sample))
        map->onLocateSample.call (index, &ownerToken);
}

void SampleName::onHoverChanged (bool hovered)
{
    if (hovered)
    {
        // Decided once on entry, from the widths at that moment; a name that fits never starts the
        // timer.
        scrolling = getWidth() < textWidth && ! multiple && sample != nullptr;
        scrollOffset = 0;
        pauseCounter = 0;
        if (scrolling)
            startTimer (marqueePeriodMs);
        return;
    }

    if (scrolling)
    {
        // Clearing the flag brings back the shortened text at the next paint.
        scrolling = false;
        stopTimer();
        repaint();
    }
}

// Rests at both ends and moves one pixel per tick in between. A rest ends on the 16th tick, about
// half a second at 33 ms. With a text of 200 pixels in a width of 100, the offset runs from 1 to
// 101, rests there and jumps back to 0.
void SampleName::timerCallback()
{
    if (scrollOffset == 0)
    {
        if (++pauseCounter > marqueePauseTicks)
        {
            scrollOffset = 1;
            pauseCounter = 0;
        }
    }
    else if (scrollOffset > textWidth - getWidth())
    {
        if (++pauseCounter > marqueePauseTicks)
        {
            scrollOffset = 0;
            pauseCounter = 0;
        }
    }
    else
    {
        ++scrollOffset;
    }
    repaint();
}
} // namespace view
