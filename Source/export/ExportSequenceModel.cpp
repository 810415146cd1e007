/*
 * Sets up the export settings with their defaults and ties the state of each render to the
 * settings that shape its result. Changing such a setting puts the state back to notRendered,
 * which marks the last render as out of date. The typed getters read the stored values through
 * readEnum, so a caller gets a valid choice even from a damaged value. The destructor hands both
 * render threads to RenderThreadBase::release.
 */
#include "ExportSequenceModel.h"

#include "export/AudioRenderThread.h"
#include "export/MidiRenderThread.h"

namespace model
{
const char* const exportTypeTitles[2] = { "Export Sequence as MIDI", "Export Sequence as Audio" };

ExportSequenceModel::ExportSequenceModel()
    : DataGroup (ids::exportSequence::type, schemaVersionStamp),
      exportType (ids::exportSequence::exportType, midiExport, 1),
      midiChannelsTarget (ids::exportSequence::midiChannelsTarget, mixdown, 1),
      midiRenderShuffle (ids::exportSequence::midiRenderShuffle, true, 1),
      audioChannelsTarget (ids::exportSequence::audioChannelsTarget, mixdown, 1),
      audioNormalize (ids::exportSequence::audioNormalize, false, 1),
      audioRenderLeadIn (ids::exportSequence::audioRenderLeadIn, false, 1),
      audioRenderLoop (ids::exportSequence::audioRenderLoop, true, 1),
      audioRenderTail (ids::exportSequence::audioRenderTail, false, 1),
      channelsToRender (ids::exportSequence::channelsToRender, juce::String(), 1),
      exportFolder (ids::exportSequence::exportFolder, juce::String(), 1),
      midiRenderState (ids::exportSequence::midiRenderState, notRendered, 1),
      audioRenderState (ids::exportSequence::audioRenderState, notRendered, 1),
      showPathConfigPanel (ids::exportSequence::showPathConfigPanel, false, 1)
{
    for (auto* value : { &midiChannelsTarget, &midiRenderShuffle, &audioChannelsTarget, &audioNormalize,
                         &audioRenderLeadIn, &audioRenderLoop, &audioRenderTail, &channelsToRender })
        addDataValue (value, true);

    // The channel selection shapes both kinds of render, so it is registered here for MIDI and
    // again below for audio.
    invalidateOnChange (midiChannelsTarget, midiRenderState, midiHandles);
    invalidateOnChange (channelsToRender, midiRenderState, midiHandles);
    invalidateOnChange (midiRenderShuffle, midiRenderState, midiHandles);

    for (auto* setting : { &audioChannelsTarget, &audioNormalize, &audioRenderLeadIn, &audioRenderLoop,
                           &audioRenderTail, &channelsToRender })
        invalidateOnChange (*setting, audioRenderState, audioHandles);

    addDataValue (&showPathConfigPanel, true);
}

ExportSequenceModel::~ExportSequenceModel()
{
    // The destructor is defined in this file because the header only forward-declares the thread
    // classes, and a unique_ptr needs the complete type to delete its object. Both calls run while
    // the model's members still exist.
    RenderThreadBase::release (std::move (midiRenderThread));
    RenderThreadBase::release (std::move (audioRenderThread));
}

void ExportSequenceModel::invalidateOnChange (data::DataValue& setting, data::DataValue& state, data::CallbackHandles& handles)
{
    // The reset ignores the state it finds, so a setting changed during a render takes it from 1
    // back to 0. The address of ownerTag is unique to this model and names it as the sender.
    setting.addCallback (handles, [this, &state] (juce::var&) { state.setValue (int (notRendered), &ownerTag); }, &ownerTag);
}

int ExportSequenceModel::readEnum (const juce::var& value, int numChoices)
{
    int number = 0;

    // A wide number is limited before it is narrowed: 4294967297 would otherwise become 1 and pass
    // as a real choice. With two choices it becomes 2 instead, which the range check below turns
    // into 0. Text may have at most eight digits, so it fits an int.
    if (value.isInt() || value.isInt64())
        number = static_cast<int> (juce::jlimit<juce::int64> (-1, numChoices, static_cast<juce::int64> (value)));
    else if (value.isString() && value.toString().isNotEmpty()
             && value.toString().containsOnly ("0123456789") && value.toString().length() < 9)
        number = value.toString().getIntValue();

    return juce::isPositiveAndBelow (number, numChoices) ? number : 0;
}

ExportSequenceModel::ChannelsTarget ExportSequenceModel::getMidiChannelsTarget() const
{
    return static_cast<ChannelsTarget> (readEnum (midiChannelsTarget.getValue(), 2));
}

ExportSequenceModel::ChannelsTarget ExportSequenceModel::getAudioChannelsTarget() const
{
    return static_cast<ChannelsTarget> (readEnum (audioChannelsTarget.getValue(), 2));
}

ExportSequenceModel::RenderState ExportSequenceModel::getMidiRenderState() const
{
    return static_cast<RenderState> (readEnum (midiRenderState.getValue(), 3));
}

ExportSequenceModel::RenderState ExportSequenceModel::getAudioRenderState() const
{
    return static_cast<RenderState> (readEnum (audioRenderState.getValue(), 3));
}
} // namespace model
