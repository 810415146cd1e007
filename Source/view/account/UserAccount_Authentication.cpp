/*
 * Lets the user pick between signing in on the website and signing in with a password, using two
 * tab buttons over two sliding panels. A click on a tab sends the tween towards 0 for the website
 * or 1 for the password, and each tween update lays out both panels again from its current value.
 * A resize runs the same layout, so a slide in progress carries on correctly at the new size.
 */
#include "UserAccount_Authentication.h"

#include "AccountPanelStyle.h"
#include "view/StyleSheet.h"

namespace view
{
using namespace account_style;

namespace
{
constexpr float slideSpeed = 2.0f;
constexpr int tabTop = 54;
constexpr int tabHeight = 40;
constexpr int maxTabWidth = 130;
constexpr int leftCornersShape = Button2::topLeft | Button2::bottomLeft;
constexpr int rightCornersShape = Button2::topRight | Button2::bottomRight;
} // namespace

UserAccount_Authentication::UserAccount_Authentication (online::UserAccount& account)
    : titleLabel ({}, "Log in"), websitePanel (account), passwordPanel (account)
{
    titleLabel.setFont (style::fonts::main (textHeight));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (titleMint));
    titleLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);

    styleAccountTabButton (websiteButton, "Via website", leftCornersShape);
    styleAccountTabButton (passwordButton, "Via password", rightCornersShape);
    addAndMakeVisible (websiteButton);
    addAndMakeVisible (passwordButton);
    methodGroup.setButtons ({ &websiteButton, &passwordButton });
    methodGroup.select (&websiteButton);

    websiteButton.addOnClick (handles,
                              [this] (bool clicked)
                              {
                                  if (! clicked)
                                      return;
                                  // The focused component, perhaps a field on the password panel,
                                  // gives up the keyboard before that panel slides away; otherwise
                                  // typing could still go to a field out of view.
                                  if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
                                      focused->giveAwayKeyboardFocus();
                                  slideTo (0.0f);
                              });
    passwordButton.addOnClick (handles,
                               [this] (bool clicked)
                               {
                                   if (clicked)
                                       slideTo (1.0f);
                               });

    addAndMakeVisible (websitePanel);
    addAndMakeVisible (passwordPanel);
}

// The click callbacks capture this and start the tween, so they are dropped while the tween and
// panels still exist.
UserAccount_Authentication::~UserAccount_Authentication() { handles.clear(); }

void UserAccount_Authentication::slideTo (float target)
{
    methodTween.animateToAtSpeed (target, slideSpeed, [this] (float&) { layoutMethodPanels(); });
}

void UserAccount_Authentication::layoutMethodPanels()
{
    const auto t = methodTween.getValue();
    // Smoothstep easing: slow at both ends, with 0 and 1 unchanged. For t = 0.25, s = 0.0625 * 2.5
    // = 0.15625; with w = 320 the website panel then sits at -50 with alpha 0.84, the password
    // panel at 270 with alpha 0.16.
    const auto s = t * t * (3.0f - 2.0f * t);
    const auto w = (float) content.getWidth();

    const auto place = [&] (juce::Component& panel, float offset)
    {
        panel.setBounds (content.withX (content.getX() + juce::roundToInt (offset)));
        // The test for w avoids dividing zero by zero before the view has a width.
        panel.setAlpha (w > 0.0f ? 1.0f - std::abs (offset / w) : 1.0f);
    };
    place (websitePanel, -s * w);
    place (passwordPanel, (1.0f - s) * w);
}

void UserAccount_Authentication::resized()
{
    const auto w = getWidth();
    titleLabel.setBounds (0, 0, w, 50);
    // The tabs meet at the centre line. With w = 400, b is 130 and they span 70 to 200 and 200 to
    // 330; below a width of 260 they shrink to half the width.
    const auto b = juce::jmin (w / 2, maxTabWidth);
    websiteButton.setBounds (w / 2 - b, tabTop, b, tabHeight);
    passwordButton.setBounds (w / 2, tabTop, b, tabHeight);
    content = { 0, tabTop + tabHeight, w, juce::jmax (0, getHeight() - (tabTop + tabHeight)) };
    layoutMethodPanels();
}
} // namespace view
