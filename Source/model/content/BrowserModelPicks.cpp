#include "BrowserModel.h"

#include "model/content/BrowserModelDetail.h"

#include <limits>

// The browser model's random picks for the generators: a kit, a sequence, a loop's parts, and a
// channel of a category, with the listing of the channels kept up as the tree changes.
namespace model
{
using namespace browser_model_detail;

namespace
{
void collectNodesOfType (const juce::ValueTree& node, const juce::Identifier& type,
                         const std::function<bool (const juce::ValueTree&)>& accept, std::vector<juce::ValueTree>& found)
{
    if (node.hasType (type) && (accept == nullptr || accept (node)))
        found.push_back (node);

    for (const auto& child : node)
        collectNodesOfType (child, type, accept, found);
}

int randomIndex (size_t count)
{
    juce::Random random;
    random.setSeedRandomly();
    return random.nextInt (static_cast<int> (count));
}
} // namespace

ResourcePath BrowserModel::getRandomDrumKit() const
{
    return contentReady ? contentTypes.getDiskPath (contentIndex.getRandomItem (ids::content::drumKitType.toString()))
                        : ResourcePath();
}

ResourcePath BrowserModel::getRandomSequence() const
{
    return contentReady ? contentTypes.getDiskPath (contentIndex.getRandomItem (ids::content::sequenceType.toString()))
                        : ResourcePath();
}

void BrowserModel::getRandomLoop (bool fromSameLoop, ResourcePath& drumKit, ResourcePath& sequence) const
{
    drumKit = {};
    sequence = {};
    if (! contentReady)
        return;

    std::vector<juce::ValueTree> loops;
    collectNodesOfType (contentTree, ids::content::loopType, {}, loops);
    if (loops.empty())
        return;

    auto loop = loops[static_cast<size_t> (randomIndex (loops.size()))];
    if (const auto kit = loop.getChildWithName (ids::content::drumKitType); kit.isValid())
        drumKit = contentTypes.getDiskPath (kit);

    if (! fromSameLoop)
        loop = loops[static_cast<size_t> (randomIndex (loops.size()))];

    if (const auto found = loop.getChildWithName (ids::content::sequenceType); found.isValid())
        sequence = contentTypes.getDiskPath (found);
}

BrowserModel::ChannelPick BrowserModel::getRandomSequenceChannel (const juce::String& category)
{
    data::assertMessageThread();
    if (pickableChannelsStale)
    {
        // A pick that would not wait for the listing finishes it here.
        if (! channelWalk.isWalking())
            channelWalk.start (contentTree);
        channelWalk.walkUntil (std::numeric_limits<double>::infinity());
        takeWalkedChannels();
    }
    else if (! staleSequences.empty())
    {
        relistStaleSequences();
    }

    const auto found = pickableChannels.byCategory.find (category);
    if (found == pickableChannels.byCategory.end())
        return {};

    auto& channels = found->second;
    while (! channels.empty())
    {
        auto position = randomIndex (channels.size());
        while (lastChannelPick != -1 && channels.size() >= 2 && position == lastChannelPick)
            position = randomIndex (channels.size());

        // A sequence taken out of the tree leaves its channels listed until a pick meets them.
        const auto channel = channels[static_cast<size_t> (position)];
        const auto& sequence = pickableChannels.sequences[static_cast<size_t> (channel.sequence)];
        if (! sequence.isAChildOf (contentTree))
        {
            channels[static_cast<size_t> (position)] = channels.back();
            channels.pop_back();
            lastChannelPick = -1;
            continue;
        }

        lastChannelPick = position;
        return { channel.index, contentTypes.getDiskPath (sequence) };
    }

    return {};
}

void BrowserModel::whenChannelsListed (data::CallbackHandles& handles, std::function<void()> callback)
{
    data::assertMessageThread();
    if (! pickableChannelsStale)
        return callback();

    channelsListed->addToHandleList (handles, std::move (callback), nullptr);
    if (! channelWalk.isWalking())
        listChannelsAgain();
}

void BrowserModel::listChannelsAgain()
{
    // A walk that has begun starts again: the tree it walks has changed under it.
    pickableChannelsStale = true;
    staleSequences.clear();
    channelWalk.start (contentTree);
    if (! channelWalkTimer.isTimerRunning())
        channelWalkTimer.startTimer (listingSliceIntervalMs);
}

void BrowserModel::continueChannelWalk()
{
    if (pickableChannelsStale && ! channelWalk.walkUntil (juce::Time::getMillisecondCounterHiRes() + listingSliceMs))
        return;

    if (pickableChannelsStale)
        takeWalkedChannels();
    channelWalkTimer.stopTimer();
    // Taken out first: a callback may ask to be told again.
    const auto listed = std::exchange (channelsListed, std::make_unique<data::CallbackList<>>());
    listed->call (&ownerTag);
}

void BrowserModel::takeWalkedChannels()
{
    pickableChannels = channelWalk.takeChannels();
    pickableChannelsStale = false;
    staleSequences.clear();
    lastChannelPick = -1;
}

void BrowserModel::markChannelsChangedIn (const juce::ValueTree& sequence)
{
    if (pickableChannelsStale)
        return listChannelsAgain();

    // Past a few dozen sequences one walk of the tree costs less than finding each one's places.
    constexpr size_t mostRelisted = 64;
    if (! sequence.hasType (ids::content::sequenceType) || staleSequences.size() >= mostRelisted)
        return listChannelsAgain();

    if (std::find (staleSequences.begin(), staleSequences.end(), sequence) == staleSequences.end())
        staleSequences.push_back (sequence);
}

void BrowserModel::relistStaleSequences()
{
    // The changed sequences' places are emptied and their channels listed again at the end;
    // an emptied place holds no channel, so no pick meets it.
    std::vector<bool> emptied (pickableChannels.sequences.size(), false);
    for (size_t slot = 0; slot < pickableChannels.sequences.size(); ++slot)
    {
        auto& listed = pickableChannels.sequences[slot];
        if (std::find (staleSequences.begin(), staleSequences.end(), listed) != staleSequences.end())
        {
            emptied[slot] = true;
            listed = {};
        }
    }

    for (auto& [category, channels] : pickableChannels.byCategory)
        channels.erase (std::remove_if (channels.begin(), channels.end(),
                                        [&emptied] (const PickableChannel& channel)
                                        { return emptied[static_cast<size_t> (channel.sequence)]; }),
                        channels.end());

    for (const auto& sequence : std::exchange (staleSequences, {}))
        if (sequence.isAChildOf (contentTree))
            collectPickableChannels (sequence, pickableChannels);

    lastChannelPick = -1;
}
} // namespace model
