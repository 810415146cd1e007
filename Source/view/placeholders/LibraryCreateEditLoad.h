#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace model
{
class Application;
class BrowserModel;
class Library;
class Settings;
} // namespace model

namespace view
{
/** Stands in for the map create/edit panel that lies over the library browser: it shows
    nothing and lets every click through to the badges below. */
class LibraryCreateEditLoad : public juce::Component
{
public:
    LibraryCreateEditLoad (model::Application&, model::Library&, model::BrowserModel&, model::Settings&)
    {
        setName ("Map create/edit/load panel");
        setInterceptsMouseClicks (false, false);
    }
};
} // namespace view
