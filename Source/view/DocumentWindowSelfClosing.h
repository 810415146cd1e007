#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** A desktop window that deletes itself when its close button is pressed and its owner's
    callback agrees; the owner drops its pointer inside the callback. */
class DocumentWindowSelfClosing : public juce::DocumentWindow
{
public:
    using juce::DocumentWindow::DocumentWindow;
    ~DocumentWindowSelfClosing() override;

    void setCloseCallback (std::function<bool()> callback) { onClose = std::move (callback); }

    void closeButtonPressed() override;

private:
    std::function<bool()> onClose;
};
} // namespace view
