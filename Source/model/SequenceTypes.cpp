/*
 * Hands the factory the sequencer classes it may create from stored data. The factory is borrowed
 * for the call and nothing is kept here; the headers included above supply the full type that each
 * registerType call is instantiated with.
 */
#include "SequenceTypes.h"

#include "data/DataGroupFactory.h"
#include "model/Automation.h"
#include "model/ClipPlayer.h"
#include "model/Note.h"
#include "model/SequenceChannel.h"
#include "model/SequenceClip.h"

namespace model
{
void registerSequenceTypes (data::DataGroupFactory& factory)
{
    factory.registerType<ClipPlayer>();
    factory.registerType<SequenceClip>();
    factory.registerType<SequenceChannel>();
    factory.registerType<Note>();
    factory.registerType<Automation>();
    factory.registerType<AutomationModulator_StepSequence>();
    factory.registerType<AutomationStep>();
    factory.registerType<AutomationModulator_Envelope>();
    factory.registerType<AutomationEnvelopePoint>();
    factory.registerType<AutomationModulator_LFO>();
}
} // namespace model
