#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace data
{
class DataValue;
class UndoManager;
} // namespace data

namespace model
{
class Application;
class BrowserModel;
class DrumKit;
class Map;
class NotificationsModel;
class Settings;
} // namespace model

namespace online
{
class UserAccount;
}

namespace view
{
class HelpSystem;

// Stand-ins for the bars and panels being built alongside the root view.

class TopBar : public juce::Component
{
public:
    TopBar (model::Application&, model::Settings&, model::BrowserModel&, online::UserAccount&, HelpSystem&,
            data::UndoManager&)
    {
    }
};

class BottomBar : public juce::Component
{
public:
    explicit BottomBar (model::Application&) {}
};

class MapPanelView : public juce::Component
{
public:
    MapPanelView (model::Map&, model::DrumKit&, model::Settings&) {}
};

class NotificationPanel : public juce::Component
{
public:
    NotificationPanel (model::NotificationsModel&, data::DataValue&) {}
};
} // namespace view
