// Saving a title as a title preset (command 33642 on the focus title): the
// dialog's file name and description, the without-text switch, an empty
// description asked for, browsing for the file, and Cancel.

#include "controls/dialogs/DialogRun.h"
#include "editing/DocumentCommands.h"
#include "editing/ObjectMouse.h"
#include "editing/Rud4Doc.h"
#include "engine/core/ProgramSettings.h"
#include "platform/ui/ScriptedRequesters.h"
#include "video/Titles.h"
#include "video/tests/TitleFixture.h"
#include "video/titles/TitlePresetDialog.h"
#include "video/titles/TitlePresetFile.h"
#include "video/titles/TitlePresetList.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vistrel::testing {
namespace {

namespace fs = std::filesystem;

// RTF numbers its colours from the table's entries: the empty one before the first semicolon is 0,
// the automatic colour, so \cf1 picks the red. \fs96 counts half points and gives 48 point
// letters.
constexpr const char* kRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}{\\colortbl ;\\red255\\green0\\blue0;}"
                             "\\pard\\qc\\f0\\fs96\\cf1 Red letters\\par}";

class TitlePresetDialog : public TitleFixture {
protected:
    // The order matters: the settings are saved before TitleDirectory changes, and placementY is
    // set after the load, on the record the load has filled. 0.8 differs from the 0.5 a new record
    // starts with, so a preset that holds 0.8 must have taken it from this title. The command
    // works on the focus object, hence the last step.
    void SetUp() override
    {
        TitleFixture::SetUp();
        saved = Settings();
        Settings().TitleDirectory = (m_dir / "Titles").string() + "/";
        fs::create_directories(m_dir / "Titles");
        std::string const path = (m_dir / "red.rtf").string();
        std::ofstream(path, std::ios::binary) << kRtf;
        title = AddTitle(path, 0, 2 * 44100);
        LoadTitleFile(title);
        TitleOf(title)->placementY = 0.8f;
        SetFocusObject(m_show, title, false);
    }
    void TearDown() override
    {
        // The tests' runners capture local variables by reference, and those are gone by now, so
        // the runner is emptied before anything else can open a dialog.
        SetDialogRunner({});
        Settings() = saved;
        TitleFixture::TearDown();
    }

    // Finds the handler by its command number, so the entry in the command table is tested along
    // with the dialog. A failed ASSERT leaves this helper but not the calling test, which goes on
    // to its own checks.
    void RunCommand()
    {
        CRud4Doc doc;
        const DocumentCommandEntry* command = FindDocumentCommand(33642);
        ASSERT_NE(command, nullptr);
        ASSERT_NE(command->handler, nullptr) << "Save as title preset... reaches nothing";
        command->handler(doc, m_show, 33642);
    }

    // Selecting the old content first makes the typed keys replace it instead of adding to it. The
    // field is found by its Qt object name, here a number written as text.
    static void Type(QDialog& d, const char* field, const char* text)
    {
        auto* edit = d.findChild<QLineEdit*>(field);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    ProgramSettings saved;
    PlayListEntry* title = nullptr;
};

TEST_F(TitlePresetDialog, TheCommandWritesTheTitlesLookAndTextAndListsIt)
{
    fs::path const file = m_dir / "Titles" / "Red.tpt";
    int runs = 0;
    // The runner takes the place of the user: it gets the dialog, works its controls and hands
    // back the result. The expectations inside it count for nothing if it isn't called, so runs is
    // checked afterwards.
    SetDialogRunner([&](QDialog& d) {
        ++runs;
        EXPECT_EQ(d.findChild<QLineEdit*>("951")->text().toStdString(), (m_dir / "Titles" / "TITLE.TPT").string());
        Type(d, "951", file.c_str());
        Type(d, "807", "Red letters low");
        d.findChild<QPushButton*>("1")->click();
        return d.result();
    });
    RunCommand();
    EXPECT_EQ(runs, 1);
    CTitlePreset preset;
    std::string error;
    ASSERT_TRUE(ReadTitlePresetFile(file.string(), preset, &error)) << error;
    EXPECT_EQ(preset.description, "Red letters low");
    // 0.8 has no exact binary form, so the preset's y is brought back to float before it is
    // compared with the float that was set.
    EXPECT_FLOAT_EQ(float(preset.y), 0.8f);
    EXPECT_EQ(preset.text, TitleOf(title)->text);
    bool listed = false;
    for (int32_t i = 0; i < TitlePresetCount(); ++i)
        listed = listed || GetTitlePreset(i).description == "Red letters low";
    EXPECT_TRUE(listed);
}

TEST_F(TitlePresetDialog, AnEmptyDescriptionIsAskedForAndTheWithoutTextSwitchLeavesTheTextOut)
{
    fs::path const file = m_dir / "Titles" / "Look only.tpt";
    ui::ScriptedRequesters requesters;
    SetDialogRunner([&](QDialog& d) {
        Type(d, "951", file.c_str());
        d.findChild<QPushButton*>("1")->click();
        // The result is still 0 because the first click did not accept the dialog. The refused
        // description now reads as five spaces, which Type selects and overwrites.
        EXPECT_EQ(d.result(), 0) << "the dialog stays open";
        EXPECT_EQ(d.findChild<QLineEdit*>("807")->text(), "     ");
        Type(d, "807", "Look only");
        d.findChild<QCheckBox*>("1003")->setChecked(true);
        d.findChild<QPushButton*>("1")->click();
        return d.result();
    });
    RunCommand();
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, "Please insert a description");
    CTitlePreset preset;
    ASSERT_TRUE(ReadTitlePresetFile(file.string(), preset));
    EXPECT_EQ(preset.description, "Look only");
    EXPECT_TRUE(preset.text.empty());
}

TEST_F(TitlePresetDialog, AnEmptyFileNameBrowsesForTheFile)
{
    fs::path const chosen = m_dir / "Titles" / "Chosen";
    ui::ScriptedRequesters requesters;
    // The answer has to be queued before the command runs, since the file requester opens during
    // the click inside the runner.
    requesters.QueueFileDialogAnswer({ true, { chosen.string() }, 0 });
    SetDialogRunner([&](QDialog& d) {
        // Three spaces count as no file name. The first click therefore browses and puts the
        // chosen path with ".tpt" added into the field, and the second one saves. One requester in
        // total shows that the second click did not browse again.
        Type(d, "951", "   ");
        Type(d, "807", "Chosen look");
        d.findChild<QPushButton*>("1")->click();
        EXPECT_EQ(d.findChild<QLineEdit*>("951")->text().toStdString(), chosen.string() + ".tpt");
        d.findChild<QPushButton*>("1")->click();
        return d.result();
    });
    RunCommand();
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, "Save file as ...");
    EXPECT_TRUE(fs::exists(chosen.string() + ".tpt"));
}

TEST_F(TitlePresetDialog, CancelWritesNothing)
{
    SetDialogRunner([&](QDialog& d) {
        d.findChild<QPushButton*>("2")->click();
        return d.result();
    });
    // Called directly, not through RunCommand, because the return value is wanted here. SetUp made
    // the Titles directory empty, so it must still be empty afterwards.
    EXPECT_EQ(SaveTitleAsPresetWithDialog(title, nullptr, nullptr), 0);
    EXPECT_TRUE(fs::is_empty(m_dir / "Titles"));
}

} // namespace
} // namespace vistrel::testing
