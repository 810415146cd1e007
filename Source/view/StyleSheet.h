#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The views' colours and fonts by what they are for: restyle the program here. Colours are
    ARGB values, so that they serve constant tables and file-scope constants alike; wrap one in
    juce::Colour where a colour is wanted. A colour that one file uses for one purpose stays a
    named constant atop that file. */
namespace view::style
{
namespace colours
{
    /** The fills behind views, from the darkest up. */
    namespace background
    {
        constexpr juce::uint32 editor = 0xff1e1f22;
        /** Bands, lists and editors set into a panel. */
        constexpr juce::uint32 dark = 0xff1e1f23;
        /** Text fields and framed values. */
        constexpr juce::uint32 field = 0xff202123;
        /** Controls drawn flat, and panels when their texture is off. */
        constexpr juce::uint32 control = 0xff2e3032;
    } // namespace background

    namespace panel
    {
        constexpr juce::uint32 body = 0xff292a2c;
        /** Title bands and header strips across a panel. */
        constexpr juce::uint32 header = 0xff3c3e41;
    } // namespace panel

    namespace outline
    {
        /** Frames, separators and idle outlines. */
        constexpr juce::uint32 normal = 0xff46484b;
        /** The two lines of a sunken divider or groove. */
        constexpr juce::uint32 grooveDark = 0xff1b1c1f;
        constexpr juce::uint32 grooveLight = 0xff333436;
        /** A field with the keyboard focus. */
        constexpr juce::uint32 focused = 0xffeeb866;
    } // namespace outline

    namespace text
    {
        constexpr juce::uint32 primary = 0xffd0d2d6;
        /** Text that lights up under the mouse or when chosen. */
        constexpr juce::uint32 emphasised = 0xffd0d2d6;
        /** Captions and secondary text. */
        constexpr juce::uint32 dim = 0xff787878;
        /** Hovered, edited or selected text, and titles on dark overlays. */
        constexpr juce::uint32 highlight = 0xffffffff;
        /** Example values beside an editable field. */
        constexpr juce::uint32 example = 0xccd0d2d6;
        constexpr juce::uint32 error = 0xffee6666;
        /** Text colour washes: idle tracks and frames, and fine lines over panels. */
        constexpr juce::uint32 wash = 0x33d0d2d6;
        constexpr juce::uint32 faintWash = 0x1ad0d2d6;
    } // namespace text

    /** The four fills of an icon button: idle, pressed, hovered, pressed and hovered. */
    namespace icon
    {
        constexpr juce::uint32 normal = 0xffd0d2d6;
        constexpr juce::uint32 pressed = 0xff787878;
        constexpr juce::uint32 hover = 0xffffffff;
        constexpr juce::uint32 pressedHover = 0xff8e8e8e;
        /** The colours that drawn icons carry where the program puts its own fill and outline. */
        constexpr juce::uint32 fillKey = 0xffff0000;
        constexpr juce::uint32 outlineKey = 0xff000000;
        constexpr juce::uint32 spinner = 0xe6ffffff;
    } // namespace icon

    namespace accent
    {
        constexpr juce::uint32 violet = 0xff9b03f4;
        constexpr juce::uint32 amber = 0xfff8a310;
        constexpr juce::uint32 sky = 0xff80dfff;
        /** Solo, flashes, warnings and what asks for attention. */
        constexpr juce::uint32 attention = 0xffffa500;
        /** Markers laid over lists and controls. */
        constexpr juce::uint32 marker = 0xccffa500;
        /** Errors, missing files, cancel and clear. */
        constexpr juce::uint32 alert = 0xffff0000;
        constexpr juce::uint32 alertDark = 0xff8b0000;
        /** The expansion store's links, hovers and premium marks. */
        constexpr juce::uint32 store = 0xff4682b4;
        /** What an export writes: MIDI or audio. */
        constexpr juce::uint32 midi = 0xffff9d00;
        constexpr juce::uint32 audio = 0xff0080ff;
    } // namespace accent

    /** The kinds of content the browser shows, each with its icon colour. */
    namespace content
    {
        constexpr juce::uint32 kit = 0xffd0d2d6;
        constexpr juce::uint32 sequence = 0xff61b2e0;
        constexpr juce::uint32 loop = 0xffe06c30;
        constexpr juce::uint32 sample = 0xfffa842d;
        constexpr juce::uint32 map = 0xff00bfff;
        /** Packs made here and content shared with others. */
        constexpr juce::uint32 pack = 0xff99f7ff;
    } // namespace content

    /** The sample map. */
    namespace map
    {
        constexpr juce::uint32 background = 0xff161719;
        /** Category names over the map, in the colour that stands out most from it. */
        constexpr juce::uint32 label = 0xffffffff;
        /** The marks of the hovered and played samples. */
        constexpr juce::uint32 mark = 0xffffffff;
    } // namespace map

    /** A sample without a category colour of its own. */
    namespace category
    {
        constexpr juce::uint32 none = 0xff828385;
    } // namespace category

    /** Translucent black: lines, shadows and the shade behind modal views, from faint to deep. */
    namespace shade
    {
        constexpr juce::uint32 line = 0x1a000000;
        constexpr juce::uint32 shadow = 0x33000000;
        constexpr juce::uint32 glow = 0x90000000;
        constexpr juce::uint32 backdrop = 0xcc000000;
        constexpr juce::uint32 modal = 0xd9000000;
    } // namespace shade

    /** Plain greys that widgets start with until their owner colours them. */
    namespace neutral
    {
        constexpr juce::uint32 dark = 0xff555555;
        constexpr juce::uint32 mid = 0xff808080;
        constexpr juce::uint32 light = 0xffd3d3d3;
    } // namespace neutral
} // namespace colours

/** The embedded typefaces at a height, by what they set. */
namespace fonts
{
    /** Body text, values and fields. */
    juce::Font main (float height);
    juce::Font light (float height);
    /** Captions and titles inside panels. */
    juce::Font panel (float height);
    /** Heavy titles. */
    juce::Font heavy (float height);
    /** Monospaced figures: pad badges and the map's watermark. */
    juce::Font display (float height);
    /** Sample and item names. */
    juce::Font name (float height);
    juce::Font bold (float height);
} // namespace fonts

/** A label's font, text colour and justification. */
void styleLabel (juce::Label& label, const juce::Font& font, juce::Colour colour,
                 juce::Justification justification = juce::Justification::centredLeft);

/** The same for a label that only shows text: clicks pass through it to the view beneath. */
void styleStaticLabel (juce::Label& label, const juce::Font& font, juce::Colour colour,
                       juce::Justification justification = juce::Justification::centredLeft);
} // namespace view::style
