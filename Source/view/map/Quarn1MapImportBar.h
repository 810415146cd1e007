#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace model
{
class BrowserModel;
class Library;
} // namespace model

namespace view
{
/** The small bar over the map grid that counts the first-generation maps not yet converted,
    starts their conversion and shows their folder. */
class Quarn1MapImportBar : public juce::Component
{
public:
    Quarn1MapImportBar (model::Library& library, model::BrowserModel& browser, const juce::Array<juce::File>& files);
    ~Quarn1MapImportBar() override;

    /** Called on the message thread when a conversion this bar started has ended. */
    void addOnChanged (data::CallbackHandles& handles, std::function<void()> callback, const void* owner);

    /** Adds and starts a converter into the maps folder of the content folder, unless one exists. */
    void startImport();
    /** Shows the first-generation maps folder in the file manager, when it exists. */
    void revealLegacyFolder();

    const juce::Label& getCountLabel() const noexcept { return countLabel; }
    Button& getImportButton() noexcept { return importButton; }
    IconButton& getFolderButton() noexcept { return *folderButton; }

    void resized() override;

    static constexpr int barWidth = 318;

private:
    model::Library& library;
    model::BrowserModel& browser;
    juce::Label countLabel;
    Button importButton { "Import", false, "Import Quarn 1 maps" };
    std::unique_ptr<IconButton> folderButton;
    data::CallbackList<> onChanged;
    data::CallbackHandles handles;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Quarn1MapImportBar)
};
} // namespace view
