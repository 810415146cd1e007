/*
 * Placeholder for the map library panel, which drops the four model references it receives and
 * sets only its title.
 */
#pragma once

#include "view/placeholders/PlaceholderPanel.h"

namespace model
{
class Application;
class BrowserModel;
class Library;
class Settings;
} // namespace model

namespace view
{
class LibraryView : public PlaceholderPanel
{
public:
    LibraryView (model::Application&, model::BrowserModel&, model::Library&, model::Settings&)
        : PlaceholderPanel ("Map library")
    {
    }
};
} // namespace view
