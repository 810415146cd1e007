/*
 * Builds a row of logo, title and optional subtitle that measures itself. The constructor makes
 * labels as large as their texts and derives the component's size from them; setSize then runs
 * resized, which only places the parts. The centred layout keeps the title in the middle, the
 * other packs the parts from the left edge. The labels must exist before setSize and setColour are
 * called, since both paths use them.
 */
#include "LogoTitle.h"

#include "EmbeddedIcons.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
// A default-constructed font in the options stands for "not set": the style's font at the option's
// height is used instead. With a font set, that height is ignored.
bool isDefaultFont (const juce::Font& font)
{
    return font == juce::Font();
}
} // namespace

LogoTitle::LogoTitle (const juce::String& title, const juce::String& subtitle) : LogoTitle (title, subtitle, Options())
{
}

LogoTitle::LogoTitle (const juce::String& title, const juce::String& subtitle, const Options& optionsToUse)
    : options (optionsToUse), logo (makeIcon (EmbeddedIcon::logo), false)
{

    logo.setSize (options.logoSize, options.logoSize);
    logo.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (logo);

    titleLabel = makeLabel (title, isDefaultFont (options.titleFont) ? style::fonts::bold (options.titleFontHeight)
                                                                    : options.titleFont);
    titleLabel->setJustificationType (juce::Justification::bottomLeft);
    addAndMakeVisible (*titleLabel);

    if (subtitle.isNotEmpty())
    {
        subtitleLabel = makeLabel (subtitle, isDefaultFont (options.subtitleFont)
                                                 ? style::fonts::name (options.subtitleFontHeight)
                                                 : options.subtitleFont);
        addAndMakeVisible (*subtitleLabel);
    }

    const auto subtitleWidth = subtitleLabel != nullptr ? options.gap + subtitleLabel->getWidth() : 0;
    // The centred row reserves the wider side twice, so the title's middle is the row's middle. A
    // logo of 50, a title of 200, a gap of 5 and a subtitle of 80 give 200 + 2 * 85 = 370: the
    // logo starts at 35, the title runs from 85 to 285, the subtitle from 290 to 370.
    const auto width = options.centred
                           ? titleLabel->getWidth() + 2 * juce::jmax (options.logoSize, subtitleWidth)
                           : logo.getWidth() + titleLabel->getWidth() + subtitleWidth;
    const auto height = juce::jmax (logo.getHeight(), titleLabel->getHeight(),
                                    subtitleLabel != nullptr ? subtitleLabel->getHeight() : 0);
    setSize (width, height);

    setColour (juce::Colour (style::colours::text::primary));
}

LogoTitle::~LogoTitle() = default;

std::unique_ptr<juce::Label> LogoTitle::makeLabel (const juce::String& text, const juce::Font& font)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    // No squeezing and no border: the width set below is the measured text, rounded up so that a
    // fraction of a pixel does not cut it.
    label->setMinimumHorizontalScale (1.0f);
    label->setBorderSize (juce::BorderSize<int> (0));
    label->setJustificationType (juce::Justification::bottomLeft);
    label->setFont (font);
    label->setSize ((int) std::ceil (font.getStringWidthFloat (text)), (int) std::ceil (font.getHeight()));
    label->setInterceptsMouseClicks (false, false);
    return label;
}

void LogoTitle::setColour (juce::Colour colour)
{
    logo.setColour (1, colour);
    titleLabel->setColour (juce::Label::textColourId, colour);
    if (subtitleLabel != nullptr)
        subtitleLabel->setColour (juce::Label::textColourId, colour);
    repaint();
}

void LogoTitle::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto tw = titleLabel->getWidth();
    const auto th = titleLabel->getHeight();

    if (options.centred)
    {
        logo.setTopLeftPosition ((w - tw) / 2 - logo.getWidth(), h / 2 - logo.getHeight() / 2);
        titleLabel->setCentrePosition (w / 2, h / 2);
        // Compares the widths alone, without the gap: a logo of 50 and a subtitle of 30 give 20, a
        // subtitle wider than the logo gives 0.
        logoOverhang = subtitleLabel != nullptr ? juce::jmax (logo.getWidth() - subtitleLabel->getWidth(), 0)
                                                : logo.getWidth();
    }
    else
    {
        logo.setTopLeftPosition (0, h / 2 - logo.getHeight() / 2);
        titleLabel->setTopLeftPosition (logo.getWidth(), h / 2 - th / 2);
    }

    if (subtitleLabel != nullptr)
        subtitleLabel->setTopLeftPosition (titleLabel->getRight() + options.gap,
                                           h / 2 - subtitleLabel->getHeight() / 2 + options.subtitleOffsetY);
}
} // namespace view
