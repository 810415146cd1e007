#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/LabeledControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace model
{
class Map;
class Sample;
} // namespace model

namespace view
{
/** The "Favorite" star of the sample details: marks the selected samples as liked in the open
    map's analysed data. Only samples of that map count; a sample whose map entry cannot be
    found counts as not liked. Message thread only. */
class LikeDislikeComponent : public juce::Component
{
public:
    explicit LikeDislikeComponent (model::Map& map);
    ~LikeDislikeComponent() override;

    void setSamples (const std::vector<model::Sample*>& samples);

    /** Applies a click's new state, as the star does. */
    void setRating (bool liked);

    IconButton& getButton() noexcept { return *button; }
    bool isLiked() const noexcept { return button->getToggleState(); }

    void resized() override;
    void enablementChanged() override;

private:
    void evaluateState();

    model::Map& map;
    std::vector<model::Sample*> samples;
    std::unique_ptr<IconButton> button;
    LabeledControl control;
    data::CallbackHandles mapHandles, sampleHandles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LikeDislikeComponent)
};
} // namespace view
