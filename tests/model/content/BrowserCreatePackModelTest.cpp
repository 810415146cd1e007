#include "data/DataID.h"
#include "data/UndoManager.h"
#include "model/content/BrowserCreatePackModel.h"
#include "model/content/BrowserModel.h"
#include "model/Core.h"

#include <gtest/gtest.h>

TEST (BrowserCreatePackModel, OpeningAndClosingTheFormIsNoUndoStepAndKeepsOneForm)
{
    data::DataIDRegistry registry;
    data::UndoManager undo;
    model::Core core;
    core.registerIDs (registry);
    auto* browser = core.addChildGroup (std::make_unique<model::BrowserModel>(), nullptr);
    core.setUndoManager (&undo);
    const auto forms = [browser] { return browser->getChildrenOfType<model::BrowserCreatePackModel>().size(); };

    ASSERT_TRUE (undo.beginTransaction ("Open the pack form", false));
    model::BrowserCreatePackModel::openFor (*browser, juce::File ("/content/Beats"), juce::ValueTree ("Folder", { { "name", "Beats" } }));
    auto* second = model::BrowserCreatePackModel::openFor (*browser, juce::File ("/content/Loops"), juce::ValueTree ("Folder", { { "name", "Loops" } }));
    undo.endTransaction();
    EXPECT_EQ (forms(), 1u);
    EXPECT_EQ (second->packName.getValue().toString(), "Loops");
    EXPECT_EQ (second->inputFolder.getValue().toString(), "/content/Loops");
    EXPECT_TRUE (second->outputFolder.getValue().toString().isEmpty());

    ASSERT_TRUE (undo.beginTransaction ("Close the pack form", false));
    second->removeFromParent (nullptr);
    undo.endTransaction();
    EXPECT_EQ (forms(), 0u);
    EXPECT_FALSE (undo.canUndo());

    // A form without a parent is left alone.
    model::BrowserCreatePackModel detached;
    detached.removeFromParent (nullptr);
    detached.genres.setValue ("House,,Techno", nullptr);
    EXPECT_EQ (detached.getGenreList().joinIntoString ("|"), "House|Techno");
    EXPECT_FALSE (detached.makeDescription().thumbnail.isValid());
}
