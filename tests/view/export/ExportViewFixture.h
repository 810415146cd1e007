#pragma once

#include "../sequencer/SequencerPanelFixture.h"
#include "audio/SampleBufferLoader.h"
#include "data/DataValue.h"
#include "export/ExportSequenceModel.h"
#include "model/SequenceChannel.h"
#include "support/TestHelpers.h"
#include "view/export/ExportSequenceView.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/TweenUpdater.h"

namespace export_test
{
/** A stage as the root view is one for the dialog: it steps tweens by hand, owns the
    editor's message box and is a drag-and-drop container. */
struct Stage final : public juce::Component,
                     public view::TweenUpdater,
                     public view::ConfirmationDialogOwner,
                     public juce::DragAndDropContainer
{
    Stage()
    {
        setBounds (0, 0, 700, 700);
        attachTo (this);
    }

    void run (float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.02f)
            step (0.02f);
    }
};

inline juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position, juce::Point<float> down = { -1.0f, -1.0f })
{
    const auto now = juce::Time::getCurrentTime();
    const auto pressed = down.x < 0.0f ? position : down;
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f,
             0.0f, 0.0f, &target, &target, now, pressed, now, 1, position != pressed };
}

inline void click (juce::Component& target)
{
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    target.mouseDown (mouseAt (target, centre));
    target.mouseUp (mouseAt (target, centre));
}

/** Types into the editor as a user does: its change notice arrives through the message loop. */
inline void typeInto (juce::TextEditor& editor, const juce::String& text)
{
    editor.setText (text, true);
    quarn_test::pumpMessages (20);
}

/** The application's model with sixteen pads of real drum samples and a sixteen-channel clip
    whose channels hold a few notes each, the export settings and a loader. */
struct ExportModel
{
    ExportModel()
    {
        model.clip->name.setValue ("", nullptr);
        for (int i = 0; i < 16; ++i)
            for (int step = 0; step < 8; ++step)
                if ((step + i) % (1 + i % 4) == 0)
                    model.channel (i).addNote (36 + i, step * 960, step * 960 + 240, 0.8f, nullptr);
        exportModel.exportFolder.setValue (folder.getChildFile ("Internal/Exported").getFullPathName(), nullptr);
        loader.setSampleRate (44100.0);
    }

    model::Sample& pad (int index) { return *model.kit->getChildOfTypeAt<model::Sample> (index); }
    juce::String selection() const { return exportModel.channelsToRender.getValue().toString(); }

    std::unique_ptr<view::ExportSequenceView> makeView()
    {
        return std::make_unique<view::ExportSequenceView> (show, exportModel, *model.kit, *model.clip, loader);
    }

    quarn_test::TemporaryFolder folder;
    sequencer_test::PanelModel model;
    model::ExportSequenceModel exportModel;
    data::DataValue show { "show_sequence_export_panel", true, 1 };
    audio::SampleBufferLoader loader { false };
};

/** A dialog on its stage, animations run to their end. */
struct OpenDialog : ExportModel
{
    explicit OpenDialog (int exportType = 0)
    {
        exportModel.exportType.setValue (exportType, nullptr);
        view = makeView();
        stage.addAndMakeVisible (*view);
        view->setTopLeftPosition (20, 20);
        stage.run (1.0f);
    }

    ~OpenDialog() { view.reset(); }

    juce::Image picture() { return view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f); }

    Stage stage;
    std::unique_ptr<view::ExportSequenceView> view;
};
} // namespace export_test
