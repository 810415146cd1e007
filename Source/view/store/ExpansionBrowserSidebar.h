/*
 * Declares a column of filter tabs over one shared expansion model, plus the route for installing
 * a file from disk. The differences between tabs sit in their public callbacks and colour, so one
 * tab class serves five tabs and the sidebar only has to track which one is selected. The tabs are
 * plain members, while the tab list and the selection refer to them by address. The install route
 * is split in two, opening the dialog and acting on its answer, so the second half can be run with
 * a file and no dialog.
 */
#pragma once

#include "data/LifetimeGuard.h"
#include "model/online/ExpansionManagerModel.h"
#include "view/toolkit/Button2.h"
#include "view/toolkit/Spinner.h"
#include "view/toolkit/Tween.h"

namespace view
{
/** The store's left column: the "Available", "Premium", "Free", "Update" and "Installed" tabs,
    each installing its own filters and order in the model and showing how many expansions it
    lists, a bar that slides to the selected tab, and "Install from local file...". */
class ExpansionBrowserSidebar : public juce::Component
{
public:
    using Filters = model::ExpansionManagerModel::Filters;
    using SortFunction = model::ExpansionManagerModel::SortFunction;

    // Holds its own selected flag and tweens, but knows nothing of its sibling tabs. Keeping a
    // single tab selected is therefore up to the sidebar.
    class FilterTab : public juce::Component
    {
    public:
        FilterTab (const juce::String& caption, data::DataValue* statusValue, bool showsSpinner);
        ~FilterTab() override;

        void setSelected (bool shouldBeSelected, bool immediately);
        bool isSelected() const noexcept { return selected; }
        void setCount (int count);
        void setIndented();
        void addBadge();

        const juce::Label& getCaption() const noexcept { return caption; }
        const juce::Label& getCountLabel() const noexcept { return countLabel; }
        // Null while the tab has no badge, so callers must check before use. The same goes for the
        // spinner.
        const juce::DrawableRectangle* getBadge() const noexcept { return badge.get(); }
        const Spinner* getSpinner() const noexcept { return spinner.get(); }
        // The animated value, kept apart from the selected flag. Read isSelected for the state and
        // this for how far the drawing has come.
        float getSelectionAmount() const noexcept { return selectionTween.getValue(); }

        // A function and not a stored value, so the filters can be built afresh at the time they
        // are needed.
        std::function<Filters()> makeFilters;
        SortFunction sortFunction;
        // Receives the tab itself, so one handler can serve several tabs.
        std::function<void (FilterTab&)> onClick;
        juce::Colour accentColour { 0xff4682b4 };

        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        void mouseUp (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        void onStatusChanged (const juce::var& value);
        void refreshColours();

        juce::Label caption, countLabel;
        std::unique_ptr<juce::DrawableRectangle> badge;
        int indentLevel = 0;
        int count = 0;
        bool selected = false;
        Tween<float> selectionTween { *this };
        static constexpr float animationTime = 0.15f;
        Tween<float> hoverTween { *this };
        std::unique_ptr<Spinner> spinner;
        bool showsSpinner;
        // Declared last, so it is destroyed first, while the labels, tweens and spinner still
        // exist.
        data::CallbackHandles handles;
    };

    explicit ExpansionBrowserSidebar (model::ExpansionManagerModel& model);
    ~ExpansionBrowserSidebar() override;

    void selectTab (FilterTab& tab, bool immediately);
    void updateCounts();

    /** Opens the file dialog; ignored while one is open. */
    void installFromLocalFile();

    /** What the dialog's answer does: a file is installed on a background task and its
        outcome reported as a toast; no file (the dialog was cancelled) does nothing. */
    void installChosenFile (const juce::File& file);

    FilterTab& getAvailableTab() noexcept { return availableTab; }
    FilterTab& getPremiumTab() noexcept { return premiumTab; }
    FilterTab& getFreeTab() noexcept { return freeTab; }
    FilterTab& getUpdateTab() noexcept { return updateTab; }
    FilterTab& getInstalledTab() noexcept { return installedTab; }
    FilterTab* getSelectedTab() const noexcept { return selectedTab; }
    Button2& getInstallButton() noexcept { return installButton; }
    const juce::DrawableRectangle& getBar() const noexcept { return bar; }
    juce::Colour getBarColour() const noexcept { return barColourTween.getValue(); }
    bool isChooserOpen() const noexcept { return chooser != nullptr; }

    // Static, like the other comparison: the order depends on the two trees alone and not on the
    // state of a sidebar.
    static bool sortByName (const juce::ValueTree& a, const juce::ValueTree& b);
    static bool sortPremiumFirst (const juce::ValueTree& a, const juce::ValueTree& b);
    static juce::String formatCount (int count);

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    void placeBar (int y);
    juce::Colour backgroundColour() const;

    model::ExpansionManagerModel* model;
    static constexpr int dividerWidth = 2;
    FilterTab installedTab, availableTab, freeTab, premiumTab, updateTab;
    // Points at the member tabs above and owns nothing. The addresses hold only as long as the
    // sidebar itself stays in place.
    std::vector<FilterTab*> tabList;
    // Null until a tab has been selected, so getSelectedTab can return null.
    FilterTab* selectedTab = nullptr;
    Button2 installButton;
    // Doubles as the "dialog is open" flag, which isChooserOpen reads. It has to be reset once the
    // dialog has answered, and JUCE needs the object to live as long as its asynchronous dialog.
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<juce::Drawable> decoration;
    juce::DrawableRectangle bar;
    Tween<float> barTween { *this };
    Tween<juce::Colour> barColourTween { *this };
    int barStartY = 0, barTargetY = 0;
    data::LifetimeGuardRAII lifetimeGuard;
    data::CallbackHandles handles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE (ExpansionBrowserSidebar)
};
} // namespace view
