/*
 * Drives the title editor through its controls and checks what it leaves in the title object. Some
 * tests construct the dialog directly; the others reach it through EditTitleObject,
 * InsertDefaultTitle or the menu command, with a dialog runner standing in for the modal loop. The
 * runner must be installed before that call: it receives the dialog, finds controls by their
 * number as object name, clicks one and returns the result. The fixture supplies the project
 * m_show and a rendered two-second title, and closes what the tests opened.
 */
#include "platform/testing/TestPaths.h"
#include "video/tests/TitleFixture.h"

#include "controls/QV_Fader.h"
#include "controls/RichEditCtrlEx.h"
#include "controls/dialogs/DialogRun.h"
#include "editing/DocumentCommands.h"
#include "editing/ObjectMouse.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "platform/ui/ScriptedRequesters.h"
#include "video/Titles.h"
#include "video/VideoFields.h"
#include "video/titleeditor/EditTitle.h"
#include "video/titleeditor/VideoTitleDialog.h"
#include "video/titles/TitlePresetList.h"
#include "video/titles/TitleRendering.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <climits>
#include <fstream>

namespace vistrel::testing {
namespace {

// \fs counts half points, so 96 is 48 points. \cf1 picks white, because the leading ';' of the
// colour table takes index 0.
constexpr const char* kRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}{\\colortbl ;\\red255\\green255\\blue255;}"
                             "\\pard\\qc\\f0\\fs96\\b\\cf1 Summer 2024\\par}";

/// Everything Cancel must put back, as bytes and words.
struct TitleSnapshot {
    // The defaulted comparison covers each member, so a value added here is checked as soon as
    // Snapshot fills it.
    std::vector<uint8_t> record;
    std::vector<uint8_t> text;
    int32_t start, end, sourceStart, sourceEnd, layout;
    uint32_t effectFlags;
    bool operator==(const TitleSnapshot&) const = default;
};

// Takes copies, since the editor changes the object in place and a reference would follow the
// change.
TitleSnapshot Snapshot(PlayListEntry* e)
{
    return { TitleRecordToBytes(*TitleOf(e)), TitleOf(e)->text, e->start, e->end, e->sourceStart, e->sourceEnd,
        e->titleWord, VideoFlags(*e) };
}

class VideoTitleDialogTest : public TitleFixture {
protected:
    void SetUp() override
    {
        TitleFixture::SetUp();
        m_titles = m_dir.Path() / "Titles";
        std::filesystem::create_directories(m_titles);
        Settings().TitleDirectory = m_titles.string();
    }
    void TearDown() override
    {
        // The runners capture locals of the test body by reference, so none may stay installed
        // once the test is over.
        SetDialogRunner({});
        if (m_storyboard)
            DeleteProjekt(m_storyboard);
        // The title projects that the editor rendered into clones of, or
        // that an insertion left without an object, have no user left: an
        // undo copy may have closed them with the unused sources already.
        // Whatever title project is still open goes now.
        DeleteProjekt(m_show);
        // Collected first and deleted afterwards, because closing a project while walking the list
        // could invalidate the node the loop stands on.
        std::vector<ProjektInfo*> open;
        for (ListNode* p = FirstNode(&Engine()->waveProjekts); p; p = NextNode(p))
            if (AsProjekt(p)->sampleFlags & kSampleTitle)
                open.push_back(AsProjekt(p));
        for (ProjektInfo* p : open)
            DeleteProjekt(p);
        m_titleProjects.clear();
        RenderFixture::TearDown();
        RegisterVideoService(nullptr);
        RegisterPicturesService(nullptr);
    }

    /// A slideshow of five tracks: a new title goes to the third.
    ProjektInfo* Storyboard()
    {
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.name = "Insert.DSQ";
        info.tracks = 5;
        // Kept in the member so that TearDown closes it.
        m_storyboard = CreateProjekt(&info, 0);
        return m_storyboard;
    }

    /// A rendered title of "Summer 2024" from a rich-text file, 2 s long.
    PlayListEntry* RenderedTitle()
    {
        std::string const path = (m_titles / "title.rtf").string();
        // The temporary stream is destroyed at the end of this statement, so the file is written
        // out and closed before the title is made from it.
        std::ofstream(path, std::ios::binary) << kRtf;
        // Start and end in samples: from second 1 to second 3, which gives the length of 2 s.
        PlayListEntry* title = AddTitle(path, 44100, 3 * 44100, 0);
        LoadTitleFile(title);
        return title;
    }

    static QLineEdit& LengthEdit(QDialog& d) { return *d.findChild<QLineEdit*>("1064"); }
    static void TypeLength(QDialog& d, const char* text)
    {
        // Selecting everything makes the first key replace the old number; the other keys then
        // arrive one at a time, as from a user.
        QLineEdit& edit = LengthEdit(d);
        edit.selectAll();
        QTest::keyClicks(&edit, text);
    }

    std::filesystem::path m_titles;
    ProjektInfo* m_storyboard = nullptr;
};

TEST_F(VideoTitleDialogTest, TypingZeroGivesOneSecond)
{
    PlayListEntry* title = RenderedTitle();
    CVideoTitle editor(title, m_show);
    EXPECT_EQ(LengthEdit(editor).text(), "2");
    // No Enter and no change of focus follow, so the 0 must be corrected during typing.
    TypeLength(editor, "0");
    EXPECT_EQ(LengthEdit(editor).text(), "1");
    EXPECT_EQ(editor.LengthSeconds(), 1);
    // The object's range and its source range have to shrink together.
    EXPECT_EQ(title->end - title->start, 44100);
    EXPECT_EQ(title->sourceEnd - title->sourceStart, 44100);
}

TEST_F(VideoTitleDialogTest, AHugeLengthIsClampedAndTheObjectStaysValid)
{
    PlayListEntry* title = RenderedTitle();
    SetDialogRunner([&](QDialog& d) {
        TypeLength(d, "2147483647");
        // (2147483647 - 44100) / 44100 = 48694.8: 48694 whole seconds fit.
        EXPECT_EQ(LengthEdit(d).text(), "48694");
        // Button 1 is OK and button 2 is Cancel. The click is handled at once, so result() already
        // holds the outcome on the next line.
        d.findChild<QPushButton*>("1")->click();
        return d.result();
    });
    ASSERT_EQ(EditTitleObject(title, m_show), QDialog::Accepted);
    EXPECT_EQ(int64_t(title->end) - title->start, int64_t(48694) * 44100);
    EXPECT_EQ(int64_t(title->sourceEnd) - title->sourceStart, int64_t(48694) * 44100);
    EXPECT_GT(title->end, title->start);
    EXPECT_GT(title->sourceEnd, title->sourceStart);
}

TEST_F(VideoTitleDialogTest, CancelOnAnExistingTitleRestoresEverything)
{
    PlayListEntry* title = RenderedTitle();
    TitleRecord& r = *TitleOf(title);
    // Values unlike those Cancel might produce by merely resetting the title, so that only a true
    // restore passes.
    r.placementX = 0.25f;
    r.placementY = 0.75f;
    r.flags |= kTitleShadowOn;
    r.shadowDx = r.shadowDy = 3;
    title->titleWord = 0;
    LoadTitleTextIntoScratch(title);
    RenderTitleToDIB(TitleScratchDocument(), title, 0, 0);
    // Taken after the rendering, so that whatever the rendering writes to the object belongs to
    // the starting state.
    TitleSnapshot const before = Snapshot(title);
    int32_t const changes = m_show->changeCounter;

    SetDialogRunner([&](QDialog& d) {
        auto& editor = static_cast<CVideoTitle&>(d);
        editor.TextControl().moveCursor(QTextCursor::End);
        QTest::keyClicks(&editor.TextControl(), " and more");
        // Text changes are handled by a timer. Without the flush, Cancel could come before the
        // edit had reached the title, and the restore would go untested.
        editor.FlushTextChange();
        TypeLength(d, "9");
        d.findChild<QV_Fader*>("798")->SetPos(100, true, false);
        d.findChild<QV_Fader*>("797")->SetPos(900, true, false);
        // Proves that the edits took effect; otherwise the comparison after Cancel would pass
        // without anything to restore.
        EXPECT_NE(Snapshot(title), before);
        d.findChild<QPushButton*>("2")->click();
        return d.result();
    });
    ASSERT_EQ(EditTitleObject(title, m_show), QDialog::Rejected);
    EXPECT_EQ(Snapshot(title), before);
    // A cancelled edit must not count as a change of the project, and the title must still have a
    // picture to show.
    EXPECT_EQ(m_show->changeCounter, changes);
    EXPECT_NE(title->sourceProjekt->picture, nullptr);
}

TEST_F(VideoTitleDialogTest, OkNamesTheObjectFromItsFirstVisibleLine)
{
    PlayListEntry* title = RenderedTitle();
    SetDialogRunner([&](QDialog& d) {
        auto& editor = static_cast<CVideoTitle&>(d);
        // Return replaces the selected text by an empty first line. The second line begins with
        // blanks, so the name must skip one line and trim the next.
        editor.TextControl().selectAll();
        QTest::keyClick(&editor.TextControl(), Qt::Key_Return);
        QTest::keyClicks(&editor.TextControl(), "  ");
        QTest::keyClick(&editor.TextControl(), Qt::Key_Tab);
        QTest::keyClicks(&editor.TextControl(), "A long title for the lake in the mountains");
        QTest::keyClick(&editor.TextControl(), Qt::Key_Return);
        QTest::keyClicks(&editor.TextControl(), "second");
        editor.FlushTextChange();
        d.findChild<QPushButton*>("1")->click();
        return d.result();
    });
    ASSERT_EQ(EditTitleObject(title, m_show), QDialog::Accepted);
    // The first 30 characters would end in "in t", so trimming finds no blank there. The name
    // stored in the object is one character shorter, which exposes the space as its last
    // character.
    EXPECT_STREQ(title->name, "A long title for the lake in ");
    EXPECT_TRUE(title->flags & kEntryChanged);
    EXPECT_TRUE(LastTitleSettingsValid());
}

TEST_F(VideoTitleDialogTest, CancelOnANewlyInsertedTitleRemovesIt)
{
    std::ofstream(m_titles / "plain.rtf", std::ios::binary) << kRtf;
    ProjektInfo* show = Storyboard();
    ASSERT_NE(show, nullptr);
    int32_t const changes = show->changeCounter;
    int runs = 0;
    SetDialogRunner([&](QDialog& d) {
        ++runs;
        d.findChild<QPushButton*>("2")->click();
        return d.result();
    });
    ui::ScriptedRequesters requesters;
    EXPECT_EQ(InsertDefaultTitle(show, 0), nullptr);
    // A requester would mean that the insertion stopped on an error, and the null result would
    // then not come from Cancel.
    for (const auto& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
    // The editor must have opened once; an insertion that never reached it would also leave no
    // object.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(CountProjektObjects(show), 0);
    EXPECT_EQ(show->changeCounter, changes);
}

TEST_F(VideoTitleDialogTest, TitleEditorCommandEditsTheFocusTitle)
{
    PlayListEntry* title = RenderedTitle();
    // The command receives only the document and the project, so the title to edit is found
    // through the focus object.
    SetFocusObject(m_show, title, false);
    int runs = 0;
    SetDialogRunner([&](QDialog& d) {
        ++runs;
        auto& editor = static_cast<CVideoTitle&>(d);
        editor.TextControl().selectAll();
        QTest::keyClicks(&editor.TextControl(), "Harbour lights");
        editor.FlushTextChange();
        d.findChild<QPushButton*>("1")->click();
        return d.result();
    });
    const DocumentCommandEntry* command = FindDocumentCommand(33536);
    ASSERT_NE(command, nullptr);
    ASSERT_NE(command->handler, nullptr) << "the menu's Title editor... reaches no editor";
    CRud4Doc doc;
    command->handler(doc, m_show, 33536);
    EXPECT_EQ(runs, 1);
    EXPECT_STREQ(title->name, "Harbour lights");
}

TEST_F(VideoTitleDialogTest, TitleEditorCommandRemovesADeletedTitleAndIgnoresOtherObjects)
{
    PlayListEntry* title = RenderedTitle();
    int runs = 0;
    SetDialogRunner([&](QDialog& d) {
        ++runs;
        // Button 166 deletes the title from within the editor.
        d.findChild<QPushButton*>("166")->click();
        return d.result();
    });
    CRud4Doc doc;
    // No focus object: nothing opens.
    FindDocumentCommand(33536)->handler(doc, m_show, 33536);
    EXPECT_EQ(runs, 0);
    SetFocusObject(m_show, title, false);
    FindDocumentCommand(33536)->handler(doc, m_show, 33536);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(CountProjektObjects(m_show), 0);
}

TEST_F(VideoTitleDialogTest, ScreenshotOfATitleInProgress)
{
    PlayListEntry* title = RenderedTitle();
    // White letters on a title keyed on black.
    VideoFlags(*title) = (VideoFlags(*title) & ~kTitleWhiteBackground) | kTitleBlackBackground;
    CVideoTitle editor(title, m_show);
    editor.show();
    editor.TextControl().moveCursor(QTextCursor::End);
    QTest::keyClick(&editor.TextControl(), Qt::Key_Return);
    QTest::keyClicks(&editor.TextControl(), "at the lake");
    editor.FlushTextChange();
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    QImage const shot = editor.grab().toImage();
    QDir().mkpath(VISTREL_SCREENSHOT_DIR);
    ASSERT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/title_editor.png"));
    // Typing text must leave the length alone.
    EXPECT_EQ(editor.findChild<QLineEdit*>("1064")->text(), "2");
}

} // namespace
} // namespace vistrel::testing
