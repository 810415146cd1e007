/*
 * Builds independent copies of live model objects by cloning their value tree and letting a
 * factory create new objects from the clone. Each factory must know the types that can occur in
 * the tree, so the two public copy functions register their own set before they call copyGroup.
 * The tempo is applied separately, as it depends on the live clip's parent.
 */
#include "ModelCopies.h"

#include "data/DataGroupFactory.h"
#include "model/ClipPlayer.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/SequenceClip.h"
#include "model/SequenceTypes.h"

namespace export_
{
namespace
{
template <typename Group>
std::unique_ptr<Group> copyGroup (const Group& group, data::DataGroupFactory& factory)
{
    juce::String message;
    std::unique_ptr<data::DataGroup> copy;
    data::createFromValueTree (message, factory, group.getValueTree().createCopy(), nullptr, copy);

    // An error message or an object of another type gives null, and the unique_ptr frees whatever
    // was built.
    if (message.isNotEmpty() || dynamic_cast<Group*> (copy.get()) == nullptr)
        return {};

    return std::unique_ptr<Group> (static_cast<Group*> (copy.release()));
}
} // namespace

std::unique_ptr<model::SequenceClip> copyClip (const model::SequenceClip& clip)
{
    data::DataGroupFactory factory;
    model::registerSequenceTypes (factory);
    auto copy = copyGroup (clip, factory);

    // Not part of the stored tree, but it sets how long a pass of unequal channels lasts.
    if (copy != nullptr)
        copy->polyrhythmResetBeats.setValue (clip.polyrhythmResetBeats.getValue(), nullptr);

    return copy;
}

std::unique_ptr<model::DrumKit> copyDrumKit (const model::DrumKit& kit)
{
    data::DataGroupFactory factory;
    factory.registerType<model::DrumKit>();
    factory.registerType<model::Sample>();
    return copyGroup (kit, factory);
}

void applyEffectiveTempo (const model::SequenceClip& liveClip, model::SequenceClip& copy)
{
    const auto* player = dynamic_cast<const model::ClipPlayer*> (liveClip.getParentGroup());

    if (player == nullptr)
        return;

    // While following the host, 120 BPM with a multiplier of 0.5 gives 60.
    const auto bpm = static_cast<bool> (player->hostBpmSync.getValue())
                         ? static_cast<float> (player->hostBpm.getValue()) * static_cast<float> (player->hostBpmMultiplier.getValue())
                         : static_cast<float> (player->bpm.getValue());
    copy.bpmOriginal.setValue (static_cast<double> (bpm), nullptr);
}
} // namespace export_
