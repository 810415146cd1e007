/*
 * Shows one star for all selected samples and stores its clicked state as a rating in the open
 * map's library data. setSamples takes the selection and listens to each sample's index; those
 * callbacks run evaluateState, which decides whether the component is enabled and the star lit. A
 * click goes to setRating, which writes the records, announces the changed indices through the
 * map's onSamplesChanged and binds the selection again. The constructor listens to that same list,
 * so a change to a selected sample's point rebinds the selection too.
 */
#include "LikeDislikeComponent.h"

#include "view/toolkit/DetailsIcons.h"
#include "data/BackgroundJob.h"
#include "model/analysis/LibraryData.h"
#include "model/PadAssignment.h"
#include "model/Sample.h"
#include "model/map/LibraryElement.h"
#include "model/map/Map.h"
#include "view/StyleSheet.h"
#include "view/toolkit/PaddingBase.h"

namespace view
{
namespace
{
constexpr juce::uint32 outlinePressed = 0xffd2d4d7;
constexpr int buttonSize = 32;
constexpr float iconInset = 0.1f;

/** Insets the star by a share of its button on every side. */
class RelativeInset final : public PaddingBase
{
public:
    // Rounds only the final result: a 32 pixel square loses 3.2 on each side, and the remaining
    // 25.6 becomes 26.
    juce::Rectangle<int> apply (juce::Rectangle<int> area) const override { return apply (area.toFloat()).toNearestInt(); }
    juce::Rectangle<float> apply (juce::Rectangle<float> area) const override
    {
        return area.reduced (area.getWidth() * iconInset, area.getHeight() * iconInset);
    }
};
} // namespace

LikeDislikeComponent::LikeDislikeComponent (model::Map& mapToUse) : map (mapToUse)
{
    data::assertMessageThread();
    button = std::make_unique<IconButton> (makeDetailsIcon (DetailsIcon::starFilled), makeDetailsIcon (DetailsIcon::starOutline),
                                              "Favorite this sample");
    button->setToggleable (true);
    button->setPadding (std::make_unique<RelativeInset>());
    button->setOutlineColours (juce::Colour (style::colours::text::primary), juce::Colour (style::colours::text::primary), juce::Colour (outlinePressed), juce::Colour (outlinePressed));
    button->setFillColours (juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::normal), juce::Colour (outlinePressed), juce::Colour (outlinePressed));
    button->setTitle ("Favorite");
    button->addOnClick (mapHandles, [this] (bool liked) { setRating (liked); });

    control.setText ("Favorite");
    auto dummy = std::make_unique<juce::Component> ("dummy");
    // The holder itself lets clicks through, while the star inside it still receives them.
    dummy->setInterceptsMouseClicks (false, true);
    dummy->addAndMakeVisible (*button);
    control.setControl (std::move (dummy), [this] (juce::Rectangle<int> area)
                        {
                            // The star's bounds are relative to the holder, so the area's origin
                            // is dropped. An area of 60 by 40 has its centre at 30, 20 and puts
                            // the star at 14, 4 wherever the area lies.
                            button->setBounds (juce::Rectangle<int> (buttonSize, buttonSize).withCentre (area.withZeroOrigin().getCentre()));
                            return area;
                        });
    addAndMakeVisible (control);

    map.onSamplesChanged.addToHandleList (mapHandles, [this] (std::vector<juce::uint64>& indices)
                                          {
                                              for (auto* sample : samples)
                                              {
                                                  const auto point = model::PadAssignment::pointOnMap (*sample, map);
                                                  if (point != -1
                                                      && std::find (indices.begin(), indices.end(), (juce::uint64) point) != indices.end())
                                                  {
                                                      // One match is enough to refresh the whole
                                                      // selection. The return has to follow directly,
                                                      // since setSamples assigns the vector this loop is
                                                      // walking.
                                                      setSamples (std::vector<model::Sample*> (samples));
                                                      return;
                                                  }
                                              }
                                          },
                                          &ownerToken);
    setEnabled (false);
    enablementChanged();
}

// The callbacks capture this and use the members, so they are removed before the members are
// destroyed.
LikeDislikeComponent::~LikeDislikeComponent()
{
    sampleHandles.clear();
    mapHandles.clear();
}

// Drops the former selection's callbacks before adding new ones, so a deselected sample can no
// longer change the star. An empty selection disables the component and puts out the star.
void LikeDislikeComponent::setSamples (const std::vector<model::Sample*>& newSamples)
{
    samples = newSamples;
    sampleHandles.clear();

    if (samples.empty())
    {
        setEnabled (false);
        if (button->getToggleState())
            button->setToggleState (false, false, false);
        return;
    }

    for (auto* sample : samples)
        sample->sampleIndex.addCallback (sampleHandles, [this] (juce::var&) { evaluateState(); }, &ownerToken);
}

// Samples outside the map are passed over and do not count against the star. With two samples
// rated 1 and one from elsewhere it is lit; if one of the two has another rating, it is unlit but
// still enabled.
void LikeDislikeComponent::evaluateState()
{
    auto allLiked = true;
    auto anyFromMap = false;
    for (auto* sample : samples)
    {
        if (! map.containsSample (*sample))
            continue;
        anyFromMap = true;
        // A sample whose entry is missing from the map's data counts as not liked.
        const auto* record = map.getLibrarySample ((int) sample->sampleIndex.getValue());
        if (record == nullptr || record->rating != 1)
            allLiked = false;
    }
    setEnabled (anyFromMap);
    // allLiked stays true when no sample belongs to the map, so anyFromMap is needed to keep the
    // star unlit then.
    button->setToggleState (anyFromMap && allLiked, true, false);
}

void LikeDislikeComponent::setRating (bool liked)
{
    auto* element = map.getLibraryElement();
    if (samples.empty() || element == nullptr || ! element->hasLibraryData())
        return;

    auto* data = element->getLibraryDataForEditing();
    std::vector<juce::uint64> changed;
    for (auto* sample : samples)
    {
        const auto index = (juce::int64) model::PadAssignment::pointOnMap (*sample, map);
        // A sample without a point on the map, or with one beyond the records, is left out, so the
        // cast to size_t below cannot wrap.
        if (index < 0 || index >= (juce::int64) data->records.size())
            continue;
        auto wasChanged = false;
        // Only an index with an empty result and wasChanged set is announced, so a click that
        // alters nothing sends no notification.
        if (data->setSampleRating ((size_t) index, liked, wasChanged).isEmpty() && wasChanged)
            changed.push_back ((juce::uint64) index);
    }

    if (! changed.empty())
        map.onSamplesChanged.call (changed, &ownerToken);

    setSamples (std::vector<model::Sample*> (samples));
    repaint();
}

void LikeDislikeComponent::resized()
{
    control.setBounds (getLocalBounds());
}

// The star takes clicks only while both this component and its parent are enabled; without a
// parent, as during construction, its own state decides.
void LikeDislikeComponent::enablementChanged()
{
    const auto enabled = isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled());
    button->setInterceptsMouseClicks (enabled, false);
    control.setEnabled (enabled);
}
} // namespace view
