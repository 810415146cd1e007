#pragma once

#include "data/BackgroundJob.h"
#include "view/browser/BrowserCreatePackView.h"
#include "view/toolkit/Tween.h"

namespace view
{
/** The transparent box over the pack form's thumbnail: a click picks a picture file, a drop
    takes one; while no picture is shown it draws a box with a large "?". Pictures are outside
    input and pass the checked decoder. Message thread only. */
class BrowserCreatePackView::ThumbnailOverlay : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    ThumbnailOverlay();
    ~ThumbnailOverlay() override;

    void setShowPlaceholder (bool show);
    bool isShowingPlaceholder() const noexcept { return showPlaceholder; }

    /** Starts decoding the file, away from the message thread, and hands the picture on
        when it is one we read; false when the file is not meant as a picture. */
    bool loadFile (const juce::File& file);
    bool isDecoding() const noexcept { return decodeJob.isRunning(); }
    /** Opens the file chooser; it answers later. */
    void chooseFile();

    const juce::File& getThumbnailFile() const noexcept { return thumbnailFile; }
    void setThumbnailFile (const juce::File& file) { thumbnailFile = file; }
    /** Where the next file chooser starts, or none. */
    juce::File getChooserStartFolder() const;
    juce::FileChooser* getActiveChooser() const noexcept { return chooser.get(); }
    float getHoverAmount() const noexcept { return hover.getValue(); }
    Tween<float>& getHoverTween() noexcept { return hover; }

    data::CallbackList<juce::Image&> onImageLoaded;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    void decodeFiles (const juce::Array<juce::File>& files);

    bool showPlaceholder = true;
    juce::File thumbnailFile;
    Tween<float> hover { *this };
    std::unique_ptr<juce::FileChooser> chooser;
    const char ownerTag = 0;
    data::BackgroundJob decodeJob { "Pack form thumbnail" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumbnailOverlay)
};
} // namespace view
