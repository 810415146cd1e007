/*
 * Binds a format list to data values and checks both directions: setting the value switches the
 * row toggles, and clicking a toggle rewrites the value. rowsOn reads the state back as labels in
 * row order, so results compare as ordered arrays, and clickRow stands in for the user. The list
 * gets its bounds before layout, clicks or drawing are tested.
 */
#include "data/DataValue.h"
#include "view/map/FileFormatList.h"
#include "view/toolkit/ToolkitTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray rowsOn (const view::FileFormatList& list)
{
    juce::StringArray on;
    for (int i = 0; i < list.getNumRows(); ++i)
        if (list.getRow (i).toggle->getToggleState())
            on.add (list.getRow (i).label->getText());
    return on;
}

void clickRow (const view::FileFormatList& list, int index)
{
    // Press and release share the point (8, 8), the middle of a 16 by 16 toggle.
    auto& toggle = *list.getRow (index).toggle;
    toggle.mouseDown (toolkit_test::mouseEvent (toggle, { 8.0f, 8.0f }));
    toggle.mouseUp (toolkit_test::mouseEvent (toggle, { 8.0f, 8.0f }));
}
} // namespace

TEST (FileFormatList, RowsFollowTheRegisteredFormatsAndTheProgramsOwnFiles)
{
    view::FileFormatList list;
    juce::StringArray labels;
    for (int i = 0; i < list.getNumRows(); ++i)
        labels.add (list.getRow (i).label->getText());
    EXPECT_TRUE (labels.contains ("WAV"));
    EXPECT_TRUE (labels.contains ("AIF, AIFF"));
    EXPECT_EQ (labels[labels.size() - 2], "FLX (Quarn Loop)");
    EXPECT_EQ (labels[labels.size() - 1], "QDKP (Quarn Drum Kit)");

    list.setBounds (0, 0, 220, 162);
    EXPECT_EQ (list.getRow (1).toggle->getBounds(), juce::Rectangle<int> (6, 22, 16, 16));
    // The label starts 2 pixels after the toggle's right edge: 6 + 16 + 2 = 24.
    EXPECT_EQ (list.getRow (1).label->getBounds().getX(), 24);
}

TEST (FileFormatList, ValueAndTogglesFollowEachOther)
{
    struct Case
    {
        const char* value;
        juce::StringArray on;
    };
    // Letter case is ignored, so "Flac" lights FLAC. In "wav, aif" the second entry has a leading
    // space and aiff is absent, and the AIF row stays off.
    const Case cases[] = { { "wav,aif,aiff", { "WAV", "AIF, AIFF" } },
                           { "WAV,Flac", { "WAV", "FLAC" } },
                           { "wav, aif", { "WAV" } },
                           { "nothing", {} } };

    view::FileFormatList list;
    list.setBounds (0, 0, 220, 162);
    data::DataValue value ("file_formats", juce::var ("wav,aif,aiff"));
    list.bindValue (&value);
    EXPECT_TRUE (list.isBoundTo (&value));
    for (const auto& c : cases)
    {
        value.setValue (c.value, nullptr);
        EXPECT_EQ (rowsOn (list), c.on) << c.value;
    }

    value.setValue ("", nullptr);
    clickRow (list, 0);
    clickRow (list, list.getNumRows() - 2);
    EXPECT_EQ (value.getValue().toString(), "wav,flx");

    // Binding a second value without unbinding the first must move the rows to the new one and
    // leave the old text alone.
    data::DataValue other ("file_formats_unsaved", juce::var ("aif,aiff"));
    list.bindValue (&other);
    EXPECT_EQ (rowsOn (list), juce::StringArray ({ "AIF, AIFF" }));
    list.unbindValue();
    clickRow (list, 0);
    EXPECT_EQ (other.getValue().toString(), "aif,aiff") << "an unbound list writes nothing";
    EXPECT_EQ (value.getValue().toString(), "wav,flx");
}

TEST (FileFormatList, MarkerDrawsTheOrangeFrame)
{
    view::FileFormatList list;
    list.setBounds (0, 0, 220, 162);
    const auto before = toolkit_test::snapshot (list);
    list.setHighlighted (true);
    const auto lit = toolkit_test::snapshot (list);
    // (110, 0) is the middle of the top edge of the 220 pixel wide list, where the frame runs.
    EXPECT_GT (lit.getPixelAt (110, 0).getRed(), 240);
    EXPECT_TRUE (toolkit_test::differ (before, lit));
}
