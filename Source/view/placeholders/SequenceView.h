/*
 * Shows a placeholder panel named "Sequencer"; the six constructor references are unnamed and
 * neither read nor kept, so forward declarations of their types suffice.
 */
#pragma once

#include "view/placeholders/PlaceholderPanel.h"

namespace data
{
class UndoManager;
}

namespace model
{
class Application;
class BrowserModel;
class ClipPlayer;
class DrumKit;
class SequenceClip;
} // namespace model

namespace view
{
class SequenceView : public PlaceholderPanel
{
public:
    SequenceView (model::Application&, model::ClipPlayer&, model::SequenceClip&, model::DrumKit&, model::BrowserModel&,
                  data::UndoManager&)
        : PlaceholderPanel ("Sequencer")
    {
    }
};
} // namespace view
