/*
 * Gives the notification list and the single notification their tree types and first schema
 * version; neither constructor registers a data value of its own, so the classes differ in type
 * and description.
 */
#include "NotificationsModel.h"

namespace model
{
NotificationsModel::NotificationsModel() : DataGroup (typeName, firstSchemaVersion)
{
}

NotificationsModel::~NotificationsModel() = default;

juce::String NotificationsModel::getDescription() const
{
    return "The user's notifications.\n\nCHILDREN: NotificationModel";
}

NotificationModel::NotificationModel() : DataGroup (typeName, firstSchemaVersion)
{
}

NotificationModel::~NotificationModel() = default;

juce::String NotificationModel::getDescription() const
{
    return "One notification.\n\nCHILDREN: none";
}
} // namespace model
