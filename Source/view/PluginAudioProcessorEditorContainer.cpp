/*
 * Wraps the editor in the window the host sees and keeps the two the same size. A container resize
 * stretches the editor through resized, and an editor resize comes back through
 * componentMovedOrResized, with layoutGuard breaking the loop between them. The invisible border
 * drags the editor, not the container, so its changes take the second path.
 */
#include "PluginAudioProcessorEditorContainer.h"

#include "model/Settings.h"
#include "view/PluginAudioProcessorEditor.h"

namespace view
{
namespace
{
/** Draws the resize border only when given visible colours; the container's is invisible. */
class ResizableBorderComponent_LookAndFeel final : public juce::LookAndFeel_V2
{
public:
    void drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& borderSize) override
    {
        if ((outlineColour.getAlpha() == 0 && fillColour.getAlpha() == 0) || borderSize.isEmpty())
            return;

        const auto area = juce::Rectangle<int> (w, h);
        const auto inner = borderSize.subtractedFrom (area);
        juce::Graphics::ScopedSaveState state (g);
        // The inside is clipped away, so the fill covers only the frame.
        g.excludeClipRegion (inner);
        g.setColour (fillColour);
        g.fillRect (area);
        g.setColour (outlineColour);
        g.drawRect (inner.expanded (1), 1);
    }

    juce::Colour outlineColour { 0xffff0000 };
    juce::Colour fillColour { 0xff5f9ea0 };
};
} // namespace

PluginAudioProcessorEditorContainer::PluginAudioProcessorEditorContainer (juce::AudioProcessor& processorToUse,
                                                                          PluginAudioProcessorEditor* editorToShow,
                                                                          model::Settings& settingsToUse,
                                                                          bool shouldOwnEditor)
    : juce::AudioProcessorEditor (processorToUse), editor (editorToShow), settings (settingsToUse),
      ownsEditor (shouldOwnEditor)
{
    jassert (editor != nullptr);
    setOpaque (true);

    addAndMakeVisible (editor);
    editor->addComponentListener (this);

    // Take the editor's size before any limits apply: limits set on a 0x0 container clamp
    // it to their minimum, and the standalone window would open at that instead.
    componentMovedOrResized (*editor, false, true);

    constrainer.setMinimumSize (minimumWidth, minimumHeight);
    setConstrainer (&constrainer);
    setResizable (true, false);

    // The border resizes the editor under the same limits as the container, which then follows as
    // the editor's listener.
    border = std::make_unique<juce::ResizableBorderComponent> (editor, &constrainer);
    border->setBorderThickness (juce::BorderSize<int> (borderThickness));
    auto look = std::make_unique<ResizableBorderComponent_LookAndFeel>();
    look->outlineColour = juce::Colours::transparentBlack;
    look->fillColour = juce::Colours::transparentBlack;
    borderLookAndFeel = std::move (look);
    // The border keeps only a raw pointer, so borderLookAndFeel must live until the destructor
    // detaches it.
    border->setLookAndFeel (borderLookAndFeel.get());
    border->setAlwaysOnTop (true);
    border->addComponentListener (this);
    addAndMakeVisible (*border);

    settings.showCornerResizer.addCallback (
        handles, [this] (juce::var& value) { setResizable (true, static_cast<bool> (value)); }, this);

    componentMovedOrResized (*editor, false, true);
    resized();
}

PluginAudioProcessorEditorContainer::~PluginAudioProcessorEditorContainer()
{
    editor->removeComponentListener (this);
    // An editor owned elsewhere is hidden and detached but lives on.
    if (! ownsEditor)
        editor->setVisible (false);
    removeChildComponent (editor);

    border->setLookAndFeel (nullptr);
    border->removeComponentListener (this);
    border.reset();
    handles.clear();
    setConstrainer (nullptr);

    // Deleted last, after the border that was built on it.
    if (ownsEditor)
        delete editor;
}

void PluginAudioProcessorEditorContainer::resized()
{
    // The editor takes the whole container, so following its size never shrinks the window;
    // the border's right and bottom strips lie over the editor's edges.
    if (! layoutGuard)
        editor->setBounds (getLocalBounds());

    // The right and bottom edges meet the container's while the left and top strips fall outside
    // it: with a thickness of 4 and a width of 1200, the border runs from -8 to 1200, its left
    // strip from -8 to -4 and its right from 1196 to 1200.
    if (border != nullptr)
        border->setBounds (-2 * borderThickness, -2 * borderThickness,
                           std::max (getWidth() + 2 * borderThickness, 0),
                           std::max (getHeight() + 2 * borderThickness, 0));
}

void PluginAudioProcessorEditorContainer::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (&component != editor || ! wasResized)
        return;

    // The setBounds below calls resized at once, and the guard keeps that from setting the
    // editor's bounds again.
    const juce::ScopedValueSetter<bool> guard (layoutGuard, true);
    setBounds (getX(), getY(), editor->getWidth(), editor->getHeight());
    // A drag may have moved the editor, so it returns to the corner; a pure move is ignored by the
    // check above.
    editor->setTopLeftPosition (0, 0);
}
} // namespace view
