#pragma once

#include "data/DataGroup.h"
#include "data/LifetimeGuard.h"

namespace model
{
/** The root of one plug-in instance's model tree; any group type may sit below it. */
class Core : public data::DataGroup
{
public:
    static constexpr int currentSchemaVersion = 2021030200;

    Core();
    ~Core() override;

    juce::String getDescription() const override;

    /** Asynchronous work holds this weakly to learn whether the model root still exists. */
    const data::LifetimeGuardRAII& getLifetimeGuard() const noexcept { return lifetimeGuard; }

private:
    data::LifetimeGuardRAII lifetimeGuard;
};
} // namespace model
