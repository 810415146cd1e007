/*
 * Shows one expansion in a square panel: a coloured header with picture, title and authors, two
 * text pages behind tabs, and a row of install controls. The constructor creates the children
 * once, and refresh then fills them from the item's metadata and can be called again when that
 * changes. The picture is decoded in the background and, on arrival, sets both the header colour
 * and the layout. The layout works from the picture's scaled height at the top and the control row
 * at the bottom, and the text takes what is left between them.
 */
#include "ExpansionItemDetails.h"

#include "ExpansionItem.h"
#include "ExpansionMetadataView.h"
#include "model/content/ExpansionMetadata.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/EmbeddedIcons.h"

namespace view
{
namespace
{
constexpr juce::uint32 linkColour = 0xff8ab4f8;
constexpr int panelSize = 560;
constexpr int sampleStep = 20;
constexpr const char* noHistory = "<p>No version history available.</p>";

void styleTab (Button2& tab, const juce::String& caption)
{
    const juce::Colour light (style::colours::text::primary);
    tab.setText (caption);
    tab.setFont (style::fonts::main (19.2f));
    tab.setFillRange (0.9f, 1.0f);
    tab.setColours ({ light.withAlpha (0.5f), juce::Colours::transparentBlack, light, light.withAlpha (0.1f),
                      juce::Colours::white, juce::Colour (style::colours::accent::attention) });
    tab.setTitle (caption);
}

// The look-and-feel is only referenced, not owned. Each text styled here must have it removed
// again before it is destroyed, which the destructor does.
void styleText (html::GSiHtmlTextEdit& text, LookAndFeel_TesScrollbar& look)
{
    const auto* style = Style::getInstance();
    text.setFontName (style::fonts::main (19.2f).getTypefaceName());
    text.setFontSize (style->getFont (16.0f).getHeight());
    text.setTextColour (juce::Colour (style::colours::text::primary));
    text.setLinkColour (juce::Colour (linkColour));
    text.setBackgroundColour (juce::Colours::transparentBlack);
    auto& editor = text.getEditor();
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (style::colours::text::primary));
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (style::colours::background::dark));
    editor.setBorder (juce::BorderSize<int> (12, 0, 12, 0));
    editor.setIndents (0, 4);
    text.setLookAndFeel (&look);
}
} // namespace

juce::Colour ExpansionItemDetails::defaultHeaderColour()
{
    return juce::Colour (style::colours::panel::body).interpolatedWith (juce::Colour (style::colours::outline::normal), 0.5f);
}

// Blends samples taken every 20 pixels, leaving out the picture's border, into one dark, muted
// colour. A 300 by 300 picture gives nx = ny = 15, so 13 by 13 = 169 samples between 20 and 260.
// Below 60 pixels on either side the loops do not run, and the result is transparent.
juce::Colour ExpansionItemDetails::sampleHeaderColour (const juce::Image& image)
{
    juce::Colour running (0x00000000);
    if (image.isValid())
    {
        const auto nx = (int) (image.getWidth() / (double) sampleStep);
        const auto ny = (int) (image.getHeight() / (double) sampleStep);
        const auto n = (float) ((nx - 2) * (ny - 2));
        for (int i = 1; i <= nx - 2; ++i)
            for (int j = 1; j <= ny - 2; ++j)
            {
                const auto x = sampleStep * i, y = sampleStep * j;
                const auto sample = image.getBounds().contains (x, y) ? image.getPixelAt (x, y) : juce::Colour (0x00000000);
                // A value of zero means that no sample has been taken yet, so the first is used
                // whole. Mixing it into transparent black would pull it down. Later samples each
                // shift the colour by 1 / n.
                running = running.getARGB() == 0 ? sample : running.interpolatedWith (sample, 1.0f / n);
            }
    }

    // Lightness is capped at 0.3 here and saturation at 0.4 below, so a bright picture still gives
    // a dark header. Alpha becomes either 0 or 1, which lets computeHeaderColour recognise a
    // missing colour.
    const auto c1 = juce::Colour::fromHSL (running.getHue(), running.getSaturation(),
                                           juce::jmin (0.3f, running.getLightness()), running.getAlpha() > 0 ? 1.0f : 0.0f);
    return juce::Colour::fromHSV (c1.getHue(), juce::jmin (0.4f, c1.getSaturation()), c1.getBrightness(), c1.getFloatAlpha());
}

// Reads the image from the component, so it has to be called after each setImage, and the caller
// repaints.
void ExpansionItemDetails::computeHeaderColour()
{
    headerColour = sampleHeaderColour (thumbnail.getImage());
    // A thumbnail too small to sample gives no colour; an opaque panel must still fill its header.
    if (headerColour.isTransparent())
        headerColour = defaultHeaderColour();
}

ExpansionItemDetails::ExpansionItemDetails (model::ExpansionManagerModel& modelToUse, Item& itemToShow, Item::Type typeToShow)
    : model (&modelToUse), item (&itemToShow), type (typeToShow),
      closeButton (makeFilledIcon (EmbeddedIcon::close), "Close Browser")
{
    setOpaque (true);
    scrollbarLook.setColour (juce::ScrollBar::thumbColourId, juce::Colour (style::colours::text::primary));
    scrollbarLook.setMinimumOpacity (0.15f);

    closeButton.removeShadows();
    closeButton.setFillColours (juce::Colours::white, juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::pressedHover), juce::Colour (style::colours::icon::normal));
    closeButton.setTitle ("Close Browser");
    closeButton.addOnClick (handles,
                            [this] (bool clicked)
                            {
                                if (! clicked)
                                    return;
                                // Closing waits until the button's callback has returned, so
                                // onClose may delete the panel along with that button. The weak
                                // reference covers a panel that is gone before the message
                                // arrives.
                                juce::MessageManager::callAsync (
                                    [weak = juce::WeakReference<ExpansionItemDetails> (this)]
                                    {
                                        if (weak != nullptr && weak->onClose != nullptr)
                                            weak->onClose();
                                    });
                            });
    addAndMakeVisible (closeButton);

    style::styleStaticLabel (titleLabel, style::fonts::panel (30.0f), juce::Colour (style::colours::text::highlight));
    addAndMakeVisible (titleLabel);

    // The square placeholder stands until the picture is decoded away from the message thread.
    thumbnail.setImage (juce::Image (juce::Image::RGB, 300, 300, true));
    addAndMakeVisible (thumbnail);
    // The cleared placeholder samples as opaque black, so the header is black until the real
    // picture arrives.
    computeHeaderColour();
    if (auto bytes = getExpansionImageBytes (item->getTree (type), "thumbnail"); ! bytes.isEmpty())
        thumbnailJob.start<juce::Image> ([bytes = std::move (bytes)] (data::BackgroundJob::Control&) { return decodeExpansionImage (bytes); },
                                         [this] (juce::Image image)
                                         {
                                             // If decoding fails, the placeholder and its header
                                             // colour stay.
                                             if (! image.isValid())
                                                 return;
                                             thumbnail.setImage (image);
                                             computeHeaderColour();
                                             // The new picture may have other proportions, which
                                             // moves the title and authors. The repaint is for the
                                             // header colour, which can change without any bounds
                                             // changing.
                                             resized();
                                             repaint();
                                         });

    style::styleStaticLabel (byLabel, style::fonts::main (19.2f), juce::Colour (style::colours::text::dim));
    byLabel.setText ("By:", juce::dontSendNotification);
    style::styleStaticLabel (authorsLabel, style::fonts::main (19.2f), juce::Colour (style::colours::text::primary));
    addAndMakeVisible (byLabel);
    addAndMakeVisible (authorsLabel);

    styleText (infoText, scrollbarLook);
    styleText (versionsText, scrollbarLook);
    addChildComponent (infoText);
    addChildComponent (versionsText);

    styleTab (infoTab, "Info");
    styleTab (versionsTab, "Versions");
    infoTab.addOnClick (handles, [this] (bool clicked) { if (clicked) showTab (true); });
    versionsTab.addOnClick (handles, [this] (bool clicked) { if (clicked) showTab (false); });
    addAndMakeVisible (infoTab);
    addAndMakeVisible (versionsTab);
    tabGroup.setButtons ({ &infoTab, &versionsTab });
    tabGroup.select (&infoTab);
    // Shows the first page directly, so it does not depend on the tab group reporting its initial
    // selection as a click.
    showTab (true);

    mainControls = std::make_unique<StateActionControls> (*model, *item, type);
    addAndMakeVisible (*mainControls);
    // A second set of controls for the same item, limited to updating. It stays hidden until
    // refresh finds an update.
    updateControls = std::make_unique<StateActionControls> (*model, *item, type);
    updateControls->setMode (StateActionControls::Mode::UpdateOnly);
    updateControls->setJustification (juce::Justification::centredRight);
    addChildComponent (*updateControls);

    shadower.setOwner (this);
    // Texts, badge and visibility must be in place before setSize, whose layout depends on them.
    refresh();
    setSize (panelSize, panelSize);
}

ExpansionItemDetails::~ExpansionItemDetails()
{
    // JUCE requires a look-and-feel to outlive its use by components, so both texts let go of it
    // before the members are destroyed.
    infoText.setLookAndFeel (nullptr);
    versionsText.setLookAndFeel (nullptr);
    handles.clear();
}

// One of the two pages is always visible. They share the same bounds, so switching needs no
// layout.
void ExpansionItemDetails::showTab (bool info)
{
    infoText.setVisible (info);
    versionsText.setVisible (! info);
}

void ExpansionItemDetails::refresh()
{
    auto tree = item->getTree (type);
    // With an empty tree the fields read as empty texts, so a refresh clears what was shown
    // before.
    if (! tree.isValid())
        tree = juce::ValueTree ("metadata");

    if (isPremiumExpansion (tree))
    {
        // The badge is created once and kept over later refreshes, but removed if the expansion is
        // no longer premium.
        if (premiumBadge == nullptr)
            premiumBadge = createPremiumBadge();
        premiumBadge->setAlwaysOnTop (true);
        addAndMakeVisible (*premiumBadge);
    }
    else
    {
        premiumBadge.reset();
    }

    titleLabel.setText (tree.getProperty ("name").toString(), juce::dontSendNotification);
    authorsLabel.setText (formatAuthors (tree), juce::dontSendNotification);
    // Store texts are shown as written: markup in them must not become links or formatting.
    infoText.setHtmlText (model::escapeForRichText (tree.getProperty ("description").toString()));
    versionsHtml = buildVersionHistoryHtml (tree);
    if (versionsHtml.isEmpty())
        versionsHtml = noHistory;
    versionsText.setHtmlText (versionsHtml);

    const bool update = item->isUpdateAvailable();
    // Must be set before resized, which checks this visibility to choose between one and two sets
    // of controls.
    updateControls->setVisible (update);
    mainControls->setJustification (update ? juce::Justification::centredLeft : juce::Justification::centred);
    // Called directly because the panel's size has not changed, so JUCE would not call it.
    resized();
}

void ExpansionItemDetails::paint (juce::Graphics& g)
{
    // The header reaches down to the lower of title and picture. The two fills together cover the
    // whole panel, as an opaque component must.
    const auto a = juce::jmax (juce::jmax (0, titleLabel.getBottom()), thumbnail.getBottom());
    if (a > 0)
    {
        g.setColour (headerColour);
        g.fillRect (0, 0, getWidth(), a);
    }
    g.setColour (juce::Colour (style::colours::panel::body));
    g.fillRect (0, a, getWidth(), juce::jmax (0, getHeight() - a));
}

void ExpansionItemDetails::resized()
{
    // Layout can only start once the constructor has made both sets of controls.
    if (updateControls == nullptr)
        return;
    const auto w = getWidth();
    const auto h = getHeight();
    closeButton.setBounds (w - 20, 4, 16, 16);

    const auto image = thumbnail.getImage();
    const auto ih = image.isValid() ? image.getHeight() : 0;
    const auto iw = image.isValid() ? image.getWidth() : 0;
    // Scales any picture to a height of 200 and keeps its proportions: 300 by 150 becomes 400 by
    // 200. Without a valid image both sizes are 0, and the division is avoided.
    const auto s = ih > 0 ? 200.0 / ih : 0.0;
    const auto tw = juce::roundToInt (iw * s);
    const auto th = juce::roundToInt (ih * s);
    thumbnail.setBounds (0, 0, tw, th);
    if (premiumBadge != nullptr)
        premiumBadge->setBounds (0, 6, 50, 16);

    const auto x1 = tw + 10;
    // Centres the title and author lines, 50 pixels together, on the picture. For th = 200, m is
    // 85: the title spans 75 to 105 and the authors 105 to 125.
    const auto m = (juce::jmax (0, th) - 30) / 2;
    titleLabel.setBounds (x1, m - 10, juce::jmax (0, w - x1), 30);
    byLabel.setBounds (x1, m + 20, 30, 20);
    authorsLabel.setBounds (x1 + 30, m + 20, juce::jmax (0, w - x1 - 30), 20);
    infoTab.setBounds (20, th + 6, 110, 30);
    versionsTab.setBounds (130, th + 6, 110, 30);

    // Puts the control row 10 pixels above the bottom. For h = 560 and th = 200 this is 206 + 344
    // - 28 = 522, so the row ends at 550. The nested limits keep a panel that is too low from
    // giving negative heights.
    const auto y = th + 6 + juce::jmax (0, juce::jmax (0, juce::jmax (0, h - th) - 6) - 10) - 28;
    const auto rowWidth = juce::jmax (0, w - 40);
    if (updateControls->isVisible())
    {
        // Two equal halves with a gap of 40: a row width of 520 gives 240 each, from 20 to 260 and
        // from 300 to 540.
        const auto half = juce::jmax (0, rowWidth - rowWidth / 2 - 20);
        updateControls->setBounds (20, y, half, 28);
        mainControls->setBounds (rowWidth / 2 + 40, y, half, 28);
    }
    else
    {
        mainControls->setBounds (20, y, rowWidth, 28);
    }

    // The text fills the space between the tabs and the controls, here 236 to 512. If there is
    // none, its height becomes 0 and its top moves up, so it never overlaps the controls.
    const auto top = juce::jmin (y - 10, th + 36);
    const auto textArea = juce::Rectangle<int> (20, top, rowWidth, juce::jmax (0, y - 10 - (th + 36)));
    infoText.setBounds (textArea);
    versionsText.setBounds (textArea);
}
} // namespace view
