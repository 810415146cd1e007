#pragma once

#include "data/DataGroup.h"

namespace model
{
/** The user's notifications, a child of the Core; its NotificationModel children are the
    notifications themselves. */
class NotificationsModel : public data::DataGroup
{
public:
    static constexpr const char* typeName = "NotificationsModel";

    NotificationsModel();
    ~NotificationsModel() override;

    juce::String getDescription() const override;
};

/** One notification. */
class NotificationModel : public data::DataGroup
{
public:
    static constexpr const char* typeName = "NotificationModel";

    NotificationModel();
    ~NotificationModel() override;

    juce::String getDescription() const override;
};
} // namespace model
