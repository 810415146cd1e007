#include "Style.h"

#include "data/SharedConstants.h"

namespace view
{
namespace
{
bool creatingStyle = false;
}

Style::Style() = default;
Style::~Style() = default;

Style* Style::getInstance()
{
    if (auto* existing = data::styleInstance.load())
        return existing;

    const juce::ScopedLock guard (data::styleLock);

    if (auto* existing = data::styleInstance.load())
        return existing;

    if (creatingStyle)
        return nullptr;

    creatingStyle = true;
    auto* created = new Style();
    creatingStyle = false;

    data::styleInstance.store (created);
    return created;
}

void Style::deleteInstance()
{
    const juce::ScopedLock guard (data::styleLock);
    delete data::styleInstance.exchange (nullptr);
}
} // namespace view
