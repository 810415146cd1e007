/*
 * Builds and runs one store tile: its banner, texts, badges, install controls and hover effects.
 * The constructor fills the children from the item's metadata tree, and the layout mode then
 * decides whether they are placed as a card or as a row. Banners come from a shared cache or from
 * a background job that fills it. Mouse events of the thumbnail, name label and controls are all
 * routed to the tile, which tells them apart by the event's component. Two tweens drive the looks,
 * one for the hover colours and one for the "DETAILS..." overlay, and a click is passed on through
 * the model's callback.
 */
#include "ExpansionItem.h"

#include "ExpansionMetadataView.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr float bannerWidth = 208.0f;
constexpr float bannerHeight = 87.0f;
constexpr float hoverTime = 0.1f;
constexpr float itemDetailsSpeed = 5.0f;
// The blur is made on a 60 by 60 copy, which keeps it cheap. Cropping 4 pixels from each side
// removes the rim where the kernel reaches past the picture and leaves 52 by 52.
constexpr int blurredSide = 60;
constexpr int blurCrop = 4;

/** Banners by their thumbnail's bytes. Every visible-list change rebuilds all tiles, and
    decoding and blurring each thumbnail again made a tab switch slow. Message thread only. */
class BannerCache final : private juce::DeletedAtShutdown
{
public:
    using Key = std::pair<size_t, juce::uint64>;

    // JUCE deletes the object at shutdown. Clearing the instance pointer keeps it from dangling
    // afterwards.
    ~BannerCache() override { clearSingletonInstance(); }

    /** Spread over the whole picture but bounded, so that a grid of large thumbnails is looked
        up without reading every byte of every one. */
    static Key keyOf (const juce::MemoryBlock& bytes) noexcept
    {
        constexpr size_t samples = 4096;
        const auto size = bytes.getSize();
        // The lower limit of 1 matters for small data: 100 / 4096 is 0, and a stride of 0 would
        // never end the loop. A block of 1,000,000 bytes gets a stride of 244 and is read at 4099
        // places.
        const auto stride = std::max<size_t> (1, size / samples);
        juce::uint64 hash = 14695981039346656037ull;
        for (size_t i = 0; i < size; i += stride)
            hash = (hash ^ (juce::uint8) bytes[i]) * 1099511628211ull;
        // The size is part of the key, so blocks of different lengths never match, whatever their
        // hashes.
        return { size, hash };
    }

    // The result points into the map and is good only until the next store, which may empty it.
    // Copy the image at once, as showBanner does.
    const juce::Image* find (const Key& key) const
    {
        const auto found = banners.find (key);
        return found != banners.end() ? &found->second : nullptr;
    }

    void store (const Key& key, const juce::Image& banner)
    {
        // A full cache is emptied as a whole, which needs no record of use. Tiles already showing
        // a banner keep it, because juce::Image shares its pixels by reference count.
        if (banners.size() >= maxBanners)
            banners.clear();
        banners[key] = banner;
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (BannerCache)

private:
    static constexpr size_t maxBanners = 1000;
    std::map<Key, juce::Image> banners;
};

JUCE_IMPLEMENT_SINGLETON (BannerCache)
} // namespace

std::unique_ptr<juce::Label> createPremiumBadge()
{
    auto badge = std::make_unique<juce::Label> ("premium", "PREMIUM");
    badge->setFont (style::fonts::bold (13.0f));
    badge->setColour (juce::Label::textColourId, juce::Colours::white);
    badge->setColour (juce::Label::backgroundColourId, juce::Colour (style::colours::accent::store));
    badge->setBorderSize (juce::BorderSize<int> (2, 0, 0, 0));
    badge->setJustificationType (juce::Justification::centred);
    // Lets clicks on the badge reach the thumbnail beneath it, so that corner opens the details
    // too.
    badge->setInterceptsMouseClicks (false, false);
    return badge;
}

juce::Image ExpansionItem::makeBanner (const juce::ValueTree& metadata)
{
    // Decodes on the calling thread and bypasses the cache, unlike showBanner.
    return makeBanner (getExpansionImage (metadata, "thumbnail"));
}

juce::Image ExpansionItem::makePlaceholderBanner()
{
    // The last argument clears the pixels, so the placeholder is plain black and not uninitialised
    // memory.
    return juce::Image (juce::Image::RGB, (int) bannerWidth, (int) bannerHeight, true);
}

// Has three outcomes: an invalid image gives the placeholder, a picture that is not square is
// returned as it is in its own size, and a square one is composed into a 208 by 87 banner.
juce::Image ExpansionItem::makeBanner (const juce::Image& source)
{
    if (! source.isValid())
        return makePlaceholderBanner();
    if (source.getWidth() != source.getHeight())
        return source;

    auto small = source.rescaled (blurredSide, blurredSide, juce::Graphics::mediumResamplingQuality);
    juce::ImageConvolutionKernel kernel (8);
    kernel.createGaussianBlur (4.0f);
    kernel.applyToImage (small, small, small.getBounds());
    const auto crop = small.getClippedImage (small.getBounds().reduced (blurCrop));

    juce::Image banner (juce::Image::RGB, (int) bannerWidth, (int) bannerHeight, false);
    juce::Graphics g (banner);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The blurred square is scaled to the full width of 208 and centred vertically. The integer
    // division (87 - 208) / 2 gives -60, so the banner shows the rows from 60 to 147 of the scaled
    // picture.
    g.drawImage (crop, juce::Rectangle<float> (0.0f, (float) ((87 - 208) / 2), bannerWidth, bannerWidth));
    // Darkens the background by about half (128 of 255), so that the sharp picture drawn next
    // stands out. It must come between the two drawings.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    // Centres the sharp picture at full banner height: it starts at x = 60.5 and ends at 147.5,
    // leaving 60.5 pixels of blur on either side.
    g.drawImage (source, juce::Rectangle<float> (104.0f - 43.5f, 43.0f - 43.5f, bannerHeight, bannerHeight));
    return banner;
}

// Sets an image on every path before returning, so the tile never waits for a picture. Without
// data the placeholder is final, a cached banner appears at once, and otherwise the placeholder
// stands until the job delivers.
void ExpansionItem::showBanner (const juce::ValueTree& metadata)
{
    auto bytes = getExpansionImageBytes (metadata, "thumbnail");
    if (bytes.isEmpty())
    {
        thumbnail.setImage (makePlaceholderBanner());
        return;
    }

    // Must be computed before the bytes are moved into the job below.
    const auto key = BannerCache::keyOf (bytes);
    if (const auto* cached = BannerCache::getInstance()->find (key))
    {
        thumbnail.setImage (*cached);
        return;
    }

    // Decoding and blurring a large thumbnail takes longer than a turn of the message loop may.
    thumbnail.setImage (makePlaceholderBanner());
    // The first function runs away from the message thread, so it captures only the bytes and
    // calls only static or free functions. The second touches the component and the cache, and so
    // belongs on the message thread.
    bannerJob.start<juce::Image> ([bytes = std::move (bytes)] (data::BackgroundJob::Control& control)
                                  {
                                      const auto source = decodeExpansionImage (bytes);
                                      // Checked between decoding and composing, so a job cancelled
                                      // meanwhile skips the blur.
                                      return control.isCancelled() ? juce::Image() : makeBanner (source);
                                  },
                                  [this, key] (juce::Image banner)
                                  {
                                      // A thumbnail that could not be decoded arrives here as the
                                      // placeholder and is cached as well, so other tiles with the
                                      // same bytes do not try it again.
                                      BannerCache::getInstance()->store (key, banner);
                                      thumbnail.setImage (banner);
                                  });
}

// Keeps only pointers to the model and the item, so both must outlive the tile. The controls are
// created late, and the methods that may run earlier check for null.
ExpansionItem::ExpansionItem (model::ExpansionManagerModel& modelToUse, Item& itemToShow, Item::Type typeToShow)
    : model (&modelToUse), item (&itemToShow), type (typeToShow)
{
    setOpaque (true);
    hoverTween.setValue (0.0f);
    detailsTween.setValue (0.0f);

    const auto tree = item->getTree (type);
    premium = isPremiumExpansion (tree);

    showBanner (tree);
    thumbnail.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The thumbnail's events arrive in this tile's own mouse methods, with the thumbnail as event
    // component. That is what isDetailsTarget compares.
    thumbnail.addMouseListener (this, false);
    thumbnail.setTitle ("Details");
    addAndMakeVisible (thumbnail);

    detailsShade.setFill (juce::Colour (style::colours::background::dark));
    detailsShade.setAlwaysOnTop (true);
    // Added hidden, as is the label below. updateDetailsOverlay shows both once the fade starts.
    addChildComponent (detailsShade);

    detailsLabel.setText ("DETAILS...", juce::dontSendNotification);
    detailsLabel.setFont (style::fonts::bold (18.0f));
    detailsLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    detailsLabel.setColour (juce::Label::backgroundColourId, juce::Colour (style::colours::background::dark).withAlpha ((juce::uint8) 0xcc));
    detailsLabel.setJustificationType (juce::Justification::centred);
    detailsLabel.setInterceptsMouseClicks (false, false);
    detailsLabel.setAlwaysOnTop (true);
    addChildComponent (detailsLabel);

    if (premium)
    {
        premiumBadge = createPremiumBadge();
        premiumBadge->setAlwaysOnTop (true);
        addAndMakeVisible (*premiumBadge);
    }

    style::styleLabel (nameLabel, style::fonts::main (19.2f), juce::Colour (style::colours::text::primary));
    nameLabel.setText (tree.getProperty ("name").toString(), juce::dontSendNotification);
    nameLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    nameLabel.addMouseListener (this, false);
    addAndMakeVisible (nameLabel);

    style::styleLabel (byLabel, style::fonts::bold (14.0f), juce::Colour (style::colours::outline::normal));
    byLabel.setText ("BY", juce::dontSendNotification);
    byLabel.setInterceptsMouseClicks (false, false);
    // The caption's box is only 20 pixels wide: the default label margins would leave no room.
    byLabel.setBorderSize (juce::BorderSize<int> (0));
    style::styleLabel (authorsLabel, style::fonts::main (16.8f), juce::Colour (style::colours::text::dim));
    authorsLabel.setText (formatAuthors (tree).toUpperCase(), juce::dontSendNotification);
    authorsLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (byLabel);
    addAndMakeVisible (authorsLabel);

    item->onStateChanged.addToHandleList (handles, [this] { updateState(); }, this);
    updateState();

    controls = std::make_unique<StateActionControls> (*model, *item, type);
    controls->setJustification (layoutMode != 0 ? juce::Justification::centredRight : juce::Justification::centredLeft);
    // Passing true includes the controls' nested children. Their clicks are ignored by mouseUp,
    // but leaving any of them still hides the details overlay through mouseExit.
    controls->addMouseListener (this, true);
    addAndMakeVisible (*controls);

    updateColours();
    hoverDetector = std::make_unique<MouseHoverDetector> (*this, [this] (bool isHovered) { onHover (isHovered); });
}

// Cuts every route by which a callback could reach the tile, before its members go: mouse
// listeners, the item's state callback, both tweens and the hover detector.
ExpansionItem::~ExpansionItem()
{
    thumbnail.removeMouseListener (this);
    nameLabel.removeMouseListener (this);
    if (controls != nullptr)
        controls->removeMouseListener (this);
    handles.clear();
    hoverTween.stop();
    detailsTween.stop();
    hoverDetector.reset();
}

// Needs the controls, which exist once the constructor is done. The mode starts as 1, so asking a
// new tile for list mode changes nothing.
void ExpansionItem::setLayoutMode (int newMode)
{
    if (newMode == layoutMode)
        return;
    layoutMode = newMode;
    controls->setJustification (layoutMode == 0 ? juce::Justification::centredLeft : juce::Justification::centredRight);
    resized();
}

void ExpansionItem::setShowUpdates (bool showUpdates)
{
    controls->setMode (showUpdates ? StateActionControls::Mode::UpdateOnly : StateActionControls::Mode::Normal);
    if (showUpdates && item->isUpdateAvailable())
    {
        // The version is read from the store's tree whatever type the tile shows, since the badge
        // announces the version on offer and not the installed one.
        const auto version = (int) item->getTree (Item::Store).getProperty ("version");
        updateBadge = std::make_unique<juce::Label> ("update", "NEW v" + formatExpansionVersion (version));
        updateBadge->setFont (style::fonts::bold (13.0f));
        updateBadge->setColour (juce::Label::textColourId, juce::Colour (style::colours::neutral::dark));
        updateBadge->setColour (juce::Label::backgroundColourId, juce::Colour (style::colours::accent::attention));
        updateBadge->setJustificationType (juce::Justification::centred);
        updateBadge->setInterceptsMouseClicks (false, false);
        // The rounded-up text width plus 14 pixels of padding: a text 52.3 wide gives 53 + 14 =
        // 67.
        const auto width = (int) std::ceil (updateBadge->getFont().getStringWidthFloat (updateBadge->getText())) + 14;
        updateBadge->setSize (width, 16);
        updateBadge->setAlwaysOnTop (true);
        addAndMakeVisible (*updateBadge);
        // The layout methods place the badge by its size, so it has to be sized and stored before
        // this call.
        resized();
        return;
    }
    updateBadge.reset();
}

bool ExpansionItem::shows (const Item* otherItem, Item::Type otherType) const noexcept
{
    // Compares the item by address, so an equal copy of it does not count as the same.
    return otherItem == item && otherType == type;
}

void ExpansionItem::updateColours()
{
    const auto hover = hoverTween.getValue();
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary).interpolatedWith (juce::Colours::white, hover));
    // The constructor calls this through updateState before the controls exist.
    if (controls != nullptr)
        controls->setVisible (true);
    // paint reads the hover tween directly, so each step of the tween needs a repaint.
    repaint();
}

void ExpansionItem::updateState() { updateColours(); }

void ExpansionItem::onHover (bool isHovered)
{
    // A speed and not a duration: 1 / 0.1 = 10 covers the full range in 0.1 seconds, and a fade
    // turned back halfway needs only half of that.
    hoverTween.animateToAtSpeed (isHovered ? 1.0f : 0.0f, 1.0f / hoverTime, [this] (float&) { updateColours(); });
    updateDetailsOverlay (false);
}

// Derives the target from the current mouse position, so it can be called from any event. In grid
// view the thumbnail ends at 92 and the name at 116: a mouse at y = 100 shows the overlay, at y =
// 120 it does not. In list view the thumbnail has the row's height, so the whole row counts.
void ExpansionItem::updateDetailsOverlay (bool forceHide)
{
    const auto position = getMouseXYRelative();
    auto target = 0.0f;
    if (! forceHide && getLocalBounds().contains (position))
        target = (position.y < thumbnail.getBottom() || position.y < nameLabel.getBottom()) ? 1.0f : 0.0f;

    // Compares with where a running fade is heading, or with the value at rest. Several events ask
    // for the same target, and only a change may start a fade.
    if (detailsTween.isRunning() ? detailsTween.getTargetValue() == target : detailsTween.getValue() == target)
        return;

    const auto apply = [this] (float& v)
    {
        // Eases both ends of the linear tween: 0.25 becomes about 0.16, 0.5 stays 0.5 and 1 stays
        // 1.
        const auto alpha = v * v * (3.0f - 2.0f * v);
        for (juce::Component* c : { static_cast<juce::Component*> (&detailsLabel), static_cast<juce::Component*> (&detailsShade) })
        {
            c->setVisible (v > 0.0f);
            if (c->getAlpha() != alpha)
                c->setAlpha (alpha);
        }
    };
    detailsTween.animateToAtSpeed (target, itemDetailsSpeed, apply,
                                   [this] (float& v)
                                   {
                                       // Once faded out, both components are hidden altogether and
                                       // not left visible at alpha 0.
                                       if (v == 0.0f)
                                       {
                                           detailsLabel.setVisible (false);
                                           detailsShade.setVisible (false);
                                       }
                                   });
}

void ExpansionItem::mouseEnter (const juce::MouseEvent& event)
{
    if (isDetailsTarget (event.eventComponent))
        updateDetailsOverlay (false);
}

// Hides without looking at the position. Moving from the thumbnail to the name label gives an exit
// and then an enter, which turns the fade back up.
void ExpansionItem::mouseExit (const juce::MouseEvent&) { updateDetailsOverlay (true); }

void ExpansionItem::mouseUp (const juce::MouseEvent& event)
{
    bool acts = isDetailsTarget (event.eventComponent);
    if (event.eventComponent == this)
    {
        // Clicks on the tile's own background count as far down as the thumbnail or name reaches.
        // In grid view (2, 40), beside the banner, opens the details, while y = 150 does not.
        const auto bottom = juce::jmax (thumbnail.getBottom(), nameLabel.getBottom());
        acts = juce::Rectangle<int> (0, 0, getWidth(), bottom).contains (event.getPosition());
    }
    if (! acts)
        return;

    // The lines after this call still use the tile, so a handler must not delete it before
    // returning.
    model->onShowItemDetails.call (*item, type, this);
    // Both effects return to rest even though the mouse is still over the tile.
    hoverTween.animateToAtSpeed (0.0f, 1.0f / hoverTime, [this] (float&) { updateColours(); });
    updateDetailsOverlay (true);
}

void ExpansionItem::paint (juce::Graphics& g)
{
    const auto hover = hoverTween.getValue();
    g.fillAll (juce::Colour (style::colours::panel::body).interpolatedWith (juce::Colour (style::colours::background::dark), hover));
    // Children are painted after their parent, so the thumbnail covers the middle of this shadow
    // and only its rim shows.
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x33), 5, {}).drawForRectangle (g, thumbnail.getBounds());
    g.setColour (juce::Colour (style::colours::text::primary).interpolatedWith (juce::Colour (style::colours::panel::body), 0.6f).interpolatedWith (juce::Colours::white, hover));
    g.fillRect (0, getHeight() - 2, getWidth(), 2);
}

// The gradient is radial: about 70 percent opaque (0xb2) at the centre and fully transparent at
// the distance of the edge point. The rectangle is replaced only when it has changed, the fill
// each time.
void ExpansionItem::setShadeArea (juce::Rectangle<float> area, juce::Point<float> centre, juce::Point<float> edge)
{
    const juce::Parallelogram<float> corners (area);
    if (detailsShade.getRectangle() != corners)
        detailsShade.setRectangle (corners);
    const juce::Colour shade (style::colours::background::dark);
    detailsShade.setFill (juce::ColourGradient (shade.withAlpha ((juce::uint8) 0xb2), centre, shade.withAlpha ((juce::uint8) 0),
                                                edge, true));
}

void ExpansionItem::layoutGrid()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto x0 = (float) (w - bannerWidth) * 0.5f;
    const auto banner = juce::Rectangle<float> (x0, 5.0f, bannerWidth, bannerHeight);
    thumbnail.setBounds (banner.toNearestInt());
    detailsLabel.setBounds (banner.toNearestInt());
    setShadeArea (banner, { x0 + 104.0f, 48.5f }, { 0.0f, 48.5f });
    if (premiumBadge != nullptr)
        premiumBadge->setBounds (0, 11, 50, 16);

    const auto inner = juce::jmax (0, w - 8);
    nameLabel.setBounds (4, 96, inner, 20);
    byLabel.setBounds (4, 116, 20, 18);
    authorsLabel.setBounds (20, 116, juce::jmax (0, inner - 16), 18);
    // Finds the lower edge of the controls, 4 pixels above the tile's bottom. With h = 180 it is
    // 96 + 80 = 176, so the controls span 156 to 176. The limits keep y at 96 or more in a tile
    // that is too low.
    const auto y = 96 + juce::jmax (0, juce::jmax (0, h - 92) - 8);
    controls->setBounds (4, y - 20, inner, 20);
    if (updateBadge != nullptr)
        updateBadge->setTopLeftPosition (w - updateBadge->getWidth(), h - updateBadge->getHeight() - 7);
}

void ExpansionItem::layoutList()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Scales the thumbnail to the row height at the banner's proportions: h = 40 gives 95.6,
    // rounded to 96.
    const auto t = juce::jmax (0.0f, (float) h / bannerHeight * bannerWidth);
    const auto x1 = juce::roundToInt (t);
    const auto inner = juce::jmax (0, juce::jmax (0, w - x1) - 8);
    const auto rowHeight = juce::jmax (0, h - 8);
    const auto xl = x1 + 4;
    // The controls take the last 120 pixels before a margin of 4. With w = 600 and h = 40, inner
    // is 496 and xl is 100, so they span 476 to 596.
    const auto xr = inner - 120 + xl;

    thumbnail.setBounds (0, 0, x1, h);
    detailsLabel.setBounds (0, 0, x1, h);
    setShadeArea ({ 0.0f, 0.0f, t, (float) h }, { t / 2.0f, (float) h / 2.0f }, { 0.0f, (float) h / 2.0f });
    // Rows have no author line. The labels are moved out of view and not hidden, so layoutGrid
    // brings them back just by setting their bounds.
    byLabel.setBounds (-1000, -1000, 20, rowHeight);
    authorsLabel.setBounds (20, -1000, juce::jmax (0, inner - 1020), rowHeight);
    controls->setBounds (xr, 4, 120, rowHeight);
    if (updateBadge != nullptr)
        updateBadge->setTopLeftPosition (xr - updateBadge->getWidth() + 20, (h - updateBadge->getHeight()) / 2);

    auto xs = xl;
    if (premiumBadge != nullptr)
    {
        premiumBadge->setBounds (xl, (rowHeight - 16) / 2 + 4, 50, 16);
        // A premium badge pushes the name to the right: with xl = 100 it starts at 154. The name
        // always ends where the controls begin.
        xs = premiumBadge->getRight() + 4;
    }
    nameLabel.setBounds (xs, 4, juce::jmax (0, xr - xs), rowHeight);
}

void ExpansionItem::resized()
{
    // Nothing can be laid out before the constructor has made the controls.
    if (controls == nullptr)
        return;
    if (layoutMode == 0)
        layoutGrid();
    else
        layoutList();
}
} // namespace view
