#include "ControlMapWriter.h"

#include "platform/WholeFileWriter.h"

#include <cstdio>
#include <typeinfo>

namespace view
{
namespace
{
juce::String getControlName (const juce::Component& component)
{
    if (component.getTitle().isNotEmpty() || component.getComponentID().isNotEmpty())
        return component.getName();

    if (dynamic_cast<const juce::TextEditor*> (&component) != nullptr)
        return component.getName().isNotEmpty() ? component.getName() : juce::String ("text field");

    // The framework's menu items, children of its window named "menu", carry their text only for
    // accessibility (a disabled one too); asking for the handler changes nothing the program shows.
    if (const auto* parent = component.getParentComponent(); parent != nullptr && parent->getName() == "menu")
        if (const auto* handler = const_cast<juce::Component&> (component).getAccessibilityHandler())
            return handler->getTitle();

    return dynamic_cast<const juce::Button*> (&component) != nullptr ? component.getName() : juce::String();
}

bool isNamedControl (const juce::Component& component)
{
    return component.getTitle().isNotEmpty() || component.getComponentID().isNotEmpty()
           || getControlName (component).isNotEmpty();
}

/** Records the part of each named control that its parents leave visible: a control
    scrolled out of a viewport is not there to be clicked. */
juce::String describeForMap (const juce::Component& component)
{
    for (const auto* named = &component; named != nullptr; named = named->getParentComponent())
        if (isNamedControl (*named))
            return named->getTitle().isNotEmpty() ? named->getTitle()
                   : named->getComponentID().isNotEmpty() ? named->getComponentID()
                                                          : getControlName (*named);

    return component.getName().isNotEmpty() ? component.getName() : juce::String (typeid (component).name());
}

/** What a click at the control's centre would reach: an overlay on top of it, a panel still
    sliding over it or a modal dialog elsewhere takes the click instead. A reader that clicks
    waits until the control itself (or a parent that takes clicks for it) is what the click meets. */
const juce::Component* findClickTarget (const juce::Component& window, juce::Point<int> screenPoint)
{
    // Finding the component changes nothing; the framework only offers it on a mutable one.
    auto& searched = const_cast<juce::Component&> (window);
    return searched.getComponentAt (searched.getLocalPoint (nullptr, screenPoint));
}

void describeShowingControls (const juce::Component& window, const juce::Component& component,
                              juce::Rectangle<int> visibleArea, juce::Array<juce::var>& controls)
{
    if (! component.isShowing())
        return;

    visibleArea = visibleArea.getIntersection (component.getScreenBounds());
    if (visibleArea.isEmpty())
        return;

    if (isNamedControl (component))
    {
        const auto* target = findClickTarget (window, visibleArea.getCentre());
        const auto blocked = component.isCurrentlyBlockedByAnotherModalComponent();
        const auto reachable = ! blocked && target != nullptr
                               && (target == &component || component.isParentOf (target) || target->isParentOf (&component));
        const auto bounds = juce::Desktop::getInstance().getDisplays().logicalToPhysical (visibleArea);
        auto* control = new juce::DynamicObject();
        control->setProperty ("title", component.getTitle());
        control->setProperty ("id", component.getComponentID());
        control->setProperty ("name", getControlName (component));
        if (const auto* label = dynamic_cast<const juce::Label*> (&component))
            control->setProperty ("text", label->getText());
        control->setProperty ("x", bounds.getX());
        control->setProperty ("y", bounds.getY());
        control->setProperty ("width", bounds.getWidth());
        control->setProperty ("height", bounds.getHeight());
        control->setProperty ("reachable", reachable);
        if (! reachable)
            control->setProperty ("covered_by", blocked ? juce::String ("a modal component")
                                                        : target != nullptr ? describeForMap (*target) : juce::String());
        controls.add (juce::var (control));
    }

    for (const auto* child : component.getChildren())
        describeShowingControls (window, *child, visibleArea, controls);
}
} // namespace

ControlMapWriter::InputLog::InputLog() { juce::Desktop::getInstance().addGlobalMouseListener (this); }

ControlMapWriter::InputLog::~InputLog() { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

void ControlMapWriter::InputLog::mouseDown (const juce::MouseEvent& event)
{
    write ("down", event);
    pressed = event.eventComponent;
    pressedName = describeForMap (*event.eventComponent);
    pressedAt = juce::Time::getMillisecondCounter();
    startTimer (500);
}

void ControlMapWriter::InputLog::mouseUp (const juce::MouseEvent& event)
{
    write ("up", event);
    pressedAt = 0;
    stopTimer();
}

void ControlMapWriter::InputLog::mouseExit (const juce::MouseEvent& event)
{
    // Only a leave during a press tells something: the control went away under the pointer.
    if (pressedAt != 0 && event.eventComponent == pressed.getComponent())
        write ("leave while pressed", event);
}

void ControlMapWriter::InputLog::timerCallback()
{
    if (pressedAt == 0 || juce::Time::getMillisecondCounter() - pressedAt < 2000)
        return;

    stopTimer();
    pressedAt = 0;
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto* under = source.getComponentUnderMouse();
    const auto* modal = juce::Component::getCurrentlyModalComponent();
    // The realtime query overwrites what the framework believes; that belief is what is looked at.
    const auto believed = juce::ModifierKeys::currentModifiers;
    const auto realtime = juce::ModifierKeys::getCurrentModifiersRealtime();
    juce::ModifierKeys::currentModifiers = believed;
    std::fprintf (stderr,
                  "input: no release 2 s after down on %s (control %s); source dragging %d, under %s, modal %s, "
                  "button down in X %d, believed %d, peers %d\n",
                  pressedName.toRawUTF8(), pressed != nullptr ? "still there" : "gone", source.isDragging() ? 1 : 0,
                  under != nullptr ? describeForMap (*under).toRawUTF8() : "nothing",
                  modal != nullptr ? describeForMap (*modal).toRawUTF8() : "none", realtime.isAnyMouseButtonDown() ? 1 : 0,
                  believed.isAnyMouseButtonDown() ? 1 : 0, juce::ComponentPeer::getNumPeers());
    std::fflush (stderr);
}

void ControlMapWriter::InputLog::write (const char* what, const juce::MouseEvent& event)
{
    const auto where = event.getScreenPosition();
    std::fprintf (stderr, "input: %s at %d,%d on %s\n", what, where.x, where.y,
                  describeForMap (*event.eventComponent).toRawUTF8());
    std::fflush (stderr);
}

juce::File ControlMapWriter::getFileFromEnvironment()
{
    const auto path = juce::SystemStats::getEnvironmentVariable (environmentVariable, {});
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

ControlMapWriter::ControlMapWriter (juce::Component& componentToWatch, const juce::File& targetFile)
    : component (componentToWatch), target (targetFile)
{
    triggerAsyncUpdate();
    startTimer (200);
}

ControlMapWriter::~ControlMapWriter()
{
    stopTimer();
    cancelPendingUpdate();
    stopWatching();
}

juce::var ControlMapWriter::describe() const
{
    juce::Array<juce::var> controls;
    const auto& window = *component.getTopLevelComponent();

    // The window itself comes first: a reader that sees it elsewhere than the window is on the
    // screen knows that the map was written before the last move or resize, and waits.
    const auto windowBounds = juce::Desktop::getInstance().getDisplays().logicalToPhysical (window.getScreenBounds());
    auto* windowEntry = new juce::DynamicObject();
    windowEntry->setProperty ("window", true);
    windowEntry->setProperty ("x", windowBounds.getX());
    windowEntry->setProperty ("y", windowBounds.getY());
    windowEntry->setProperty ("width", windowBounds.getWidth());
    windowEntry->setProperty ("height", windowBounds.getHeight());
    controls.add (juce::var (windowEntry));

    describeShowingControls (window, window, window.getScreenBounds(), controls);

    // Dialogs open windows of their own, which the watched tree does not hold: the timer finds them.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* other = desktop.getComponent (i); other != nullptr && other != &window)
            describeShowingControls (*other, *other, other->getScreenBounds(), controls);

    return controls;
}

void ControlMapWriter::writeNow()
{
    const auto text = juce::JSON::toString (describe());
    if (text == lastWritten)
        return;

    // Replaced whole, so that a reader never sees half a map.
    if (platform::saveFileWhole (target, text).wasOk())
        lastWritten = text;
}

void ControlMapWriter::handleAsyncUpdate()
{
    // Components come and go with every panel; watching the tree as it is now catches the
    // layouts that follow without a timer.
    stopWatching();
    watch (*component.getTopLevelComponent());
    writeNow();
}

void ControlMapWriter::componentBeingDeleted (juce::Component& deleted)
{
    deleted.removeComponentListener (this);
    if (&deleted != &component)
        triggerAsyncUpdate();
}

void ControlMapWriter::stopWatching()
{
    for (auto& watchedComponent : watched)
        if (watchedComponent != nullptr)
            watchedComponent->removeComponentListener (this);

    watched.clear();
}

void ControlMapWriter::watch (juce::Component& toWatch)
{
    toWatch.addComponentListener (this);
    watched.emplace_back (&toWatch);
    for (auto* child : toWatch.getChildren())
        watch (*child);
}
} // namespace view
