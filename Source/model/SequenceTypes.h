#pragma once

namespace data
{
class DataGroupFactory;
}

namespace model
{
/** Registers the creators of the sequencer's stored group types: the clip player, its clip,
    channels and notes, and the automation with its modulators, in that order. */
void registerSequenceTypes (data::DataGroupFactory& factory);
} // namespace model
