#include "NativeWindow.h"

#include "TestHelpers.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace quarn_test
{
namespace
{
constexpr int xTimeoutMilliseconds = 20000;

int ignoreXError (Display*, XErrorEvent*) { return 0; }

/** Our own connection, so that what we read is the server's state, not JUCE's idea of it. */
Display* getQueryDisplay()
{
    static Display* const display = isDisplayAvailable() ? XOpenDisplay (nullptr) : nullptr;
    return display;
}

::Window getXWindow (const juce::Component& window)
{
    if (auto* peer = window.getPeer())
        return reinterpret_cast<::Window> (peer->getNativeHandle());

    return 0;
}

class ContentHolder final : public juce::Component
{
public:
    void resized() override
    {
        for (auto* child : getChildren())
            child->setBounds (getLocalBounds());
    }
};
} // namespace

void prepareXForNativeWindows()
{
    // JUCE does both only for a program built as a JUCE application; a test program is not
    // one, and Xlib's default handler would end it on the first X error. One such error is
    // the BadAtom from JUCE's minimised-state query on a display without a window manager,
    // where "WM_STATE" has no atom yet.
    if (! isDisplayAvailable())
        return;

    XInitThreads();
    XSetErrorHandler (&ignoreXError);
}

bool isDisplayAvailable()
{
    const auto* name = std::getenv ("DISPLAY");
    return name != nullptr && *name != '\0';
}

NativeWindow::NativeWindow (juce::Component& content) : window (std::make_unique<ContentHolder>())
{
    window->setSize (content.getWidth(), content.getHeight());
    EXPECT_TRUE (screenIsAtLeastTheSmallestAssumed()) << "a window of " << content.getWidth() << " x " << content.getHeight();
    window->addAndMakeVisible (content);
    window->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
}

NativeWindow::~NativeWindow()
{
    window->removeFromDesktop();
    window->removeAllChildren();
}

bool NativeWindow::show()
{
    window->setVisible (true);
    return pumpUntil ([this] { return isMappedInX(); }, xTimeoutMilliseconds);
}

bool NativeWindow::hide()
{
    window->setVisible (false);
    return pumpUntil ([this] { return ! isMappedInX(); }, xTimeoutMilliseconds);
}

bool NativeWindow::resize (int width, int height)
{
    window->setSize (width, height);
    const auto scale = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds())->scale;
    const auto expected = juce::Rectangle<int> (juce::roundToInt (width * scale), juce::roundToInt (height * scale));
    return pumpUntil ([this, expected] { return getXBounds().withZeroOrigin() == expected; }, xTimeoutMilliseconds);
}

juce::Rectangle<int> NativeWindow::getXBounds() const
{
    auto* display = getQueryDisplay();
    const auto handle = getXWindow (*window);
    if (display == nullptr || handle == 0)
        return {};

    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, handle, &attributes) == 0)
        return {};

    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates (display, handle, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

bool NativeWindow::isMappedInX() const
{
    auto* display = getQueryDisplay();
    const auto handle = getXWindow (*window);
    if (display == nullptr || handle == 0)
        return false;

    XWindowAttributes attributes {};
    return XGetWindowAttributes (display, handle, &attributes) != 0 && attributes.map_state == IsViewable;
}
} // namespace quarn_test
