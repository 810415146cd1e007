/*
 * Shared support for the widget tests: a parent component with a manual clock, synthetic mouse
 * events, and exact pixel checks on rendered components.
 */
#pragma once

#include "view/GlobalPopupManager.h"
#include "view/toolkit/TweenUpdater.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace toolkit_test
{
/** A root for widgets under test: steps their tweens by hand and hosts their pop-ups. */
struct Stage final : public juce::Component, public view::TweenUpdater, public view::GlobalPopupManager
{
    Stage()
    {
        // The stage is its own pop-up host, so pop-ups open inside it.
        setPopupHost (this);
        setBounds (0, 0, 400, 400);
    }

    /** Runs every animation to its end. */
    void finishAnimations()
    {
        // Covers 2.5 s in total; a looping tween is still running afterwards.
        for (int i = 0; i < 50; ++i)
            step (0.05f);
    }
};

// A negative downPosition.x means the press happened at position, so the event does not count as a
// drag. Passing { 10, 5 } as downPosition with position { 30, 5 } makes it one.
inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, bool right = false,
                                    juce::Point<float> downPosition = { -1.0f, -1.0f }, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    const auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    const auto down = downPosition.x < 0.0f ? position : downPosition;
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &target, &target, now, down, now, clicks, position != down };
}

inline juce::Point<float> centreOf (const juce::Component& c)
{
    return c.getLocalBounds().getCentre().toFloat();
}

inline juce::Image snapshot (juce::Component& c)
{
    // Scale 1 keeps image pixels equal to component coordinates.
    return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
}

// A uniform opaque image is not blank: all pixels must match the first, and that one must be
// transparent. The image needs at least one pixel.
inline bool isBlank (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto first = data.getPixelColour (0, 0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour (x, y) != first)
                return false;
    return first.isTransparent();
}

// Compares exactly, without tolerance; a difference in size already counts.
inline bool differ (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return true;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                return true;
    return false;
}
} // namespace toolkit_test
