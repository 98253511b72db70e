/*
 * Exercises the folder picker against a small real folder tree in a temporary directory. Most
 * tests prepare and show the picker without blocking, send it key presses and clicks, and read
 * back the edit text, the current folder, the list and the result. Message boxes and the
 * substitute folder dialog are answered by scripted requesters, which also record what was asked.
 * Answers have to be queued before the action that asks.
 */
#include "controls/dialogs/DirDialog.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vistrel {
namespace {

namespace fs = std::filesystem;

// The tree holds two folders starting with "H", one nested folder and one file, which is enough to
// tell completion, navigation and file handling apart.
class FolderPicker : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir / "Holidays/Beach");
        fs::create_directories(dir / "Harbour");
        std::ofstream(dir / "notes.txt") << "x";
        // Ends in a separator, so tests append names directly and compare with the picker's own
        // folder texts, which end in one too.
        base = dir.Path().string() + "/";
    }

    // Opens the picker the way DoModal prepares it, without blocking.
    void Open(CDirDialog& picker)
    {
        // Prepare must come before show; handling the pending events afterwards lets the window
        // lay itself out before a test clicks in it.
        picker.Prepare();
        picker.show();
        QApplication::processEvents();
    }

    // A widget double click as a user makes it: a click, then the second press.
    static void DoubleClick(QListWidget* list, QPoint at)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    }

    static QString Text(CDirDialog& picker) { return picker.FolderEdit()->text(); }

    testing::TempDir dir;
    std::string base;
    // Takes the queued answers in order and lists each question in Shown(), so an empty list
    // proves that nothing was asked.
    ui::ScriptedRequesters requesters;
};

TEST_F(FolderPicker, TypingTheStartOfAFolderCompletesAndSelectsTheRest)
{
    CDirDialog picker(base, nullptr, kDirShowFolderEdit, nullptr);
    Open(picker);
    EXPECT_EQ(Text(picker).toStdString(), base);
    EXPECT_FALSE(picker.FolderEdit()->hasSelectedText());
    // "Hol" fits only Holidays: the edit is filled up to the full name and the added "idays" is
    // left selected, so that the next key replaces it.
    QTest::keyClicks(picker.FolderEdit(), "Hol");
    EXPECT_EQ(Text(picker).toStdString(), base + "Holidays");
    EXPECT_EQ(picker.FolderEdit()->selectedText(), QStringLiteral("idays"));

    // Typing on replaces the selection and completes again.
    QTest::keyClicks(picker.FolderEdit(), "i");
    EXPECT_EQ(Text(picker).toStdString(), base + "Holidays");
    EXPECT_EQ(picker.FolderEdit()->selectedText(), QStringLiteral("days"));

    // A capital where the folder has a small letter shows the name in capitals.
    picker.FolderEdit()->setText(QString::fromStdString(base));
    // The "H" alone fits both Harbour and Holidays; the "A" settles it. Because that letter is
    // small on disk, the whole name appears in capitals, with "RBOUR" selected.
    QTest::keyClicks(picker.FolderEdit(), "HA");
    EXPECT_EQ(Text(picker).toStdString(), base + "HARBOUR");
    EXPECT_EQ(picker.FolderEdit()->selectedText(), QStringLiteral("RBOUR"));

    // Backspace never completes.
    picker.FolderEdit()->setText(QString::fromStdString(base + "Holx"));
    // Leaves "Hol", the same start that was completed to "Holidays" when typed, so the key alone
    // makes the difference.
    QTest::keyClick(picker.FolderEdit(), Qt::Key_Backspace);
    EXPECT_EQ(Text(picker).toStdString(), base + "Hol");
}

TEST_F(FolderPicker, EnterTwiceNavigatesThenAccepts)
{
    CDirDialog picker(base, nullptr, kDirShowFolderEdit, nullptr);
    Open(picker);
    picker.FolderEdit()->setText(QString::fromStdString(base + "Holidays"));
    // The typed folder is not yet the current one, so the first Enter only moves into it and adds
    // the closing separator.
    QTest::keyClick(picker.FolderEdit(), Qt::Key_Return);
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(picker.CurrentFolder(), base + "Holidays/");
    EXPECT_EQ(Text(picker).toStdString(), base + "Holidays/");
    ASSERT_EQ(picker.List()->count(), 1);
    EXPECT_EQ(picker.List()->item(0)->text(), QStringLiteral("Beach"));

    // Now the text names the current folder, and the same key accepts it and closes the picker.
    QTest::keyClick(picker.FolderEdit(), Qt::Key_Return);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.GetFolderPath(), base + "Holidays/");
    EXPECT_TRUE(requesters.Shown().empty());
}

TEST_F(FolderPicker, TypingASeparatorAfterAFolderNavigatesThere)
{
    CDirDialog picker(base, nullptr, kDirShowFolderEdit, nullptr);
    Open(picker);
    picker.FolderEdit()->setText(QString::fromStdString(base + "Harbour"));
    // Puts the cursor behind the text without selecting anything, so the slash is appended rather
    // than replacing the name.
    picker.FolderEdit()->end(false);
    QTest::keyClicks(picker.FolderEdit(), "/");
    EXPECT_EQ(picker.CurrentFolder(), base + "Harbour/");
    // The separator only navigates; it does not accept the folder.
    EXPECT_TRUE(picker.isVisible());
}

TEST_F(FolderPicker, AMissingFolderIsCreatedWhenTheUserSaysYes)
{
    CDirDialog picker(base, nullptr, kDirShowFolderEdit, nullptr);
    Open(picker);
    // Three levels are missing here, so a Yes has to create the parents as well as the last
    // folder.
    std::string const wanted = base + "Album/2024/June";
    picker.FolderEdit()->setText(QString::fromStdString(wanted));

    // Queued before the click, because the click handler asks and acts on the answer before
    // click() returns.
    requesters.QueueBoxAnswer(ui::IDNO);
    picker.findChild<QPushButton*>(QStringLiteral("1282"))->click();
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, wanted + "\nThis folder does not exist.\n\nDo you want to create it?");
    EXPECT_EQ(requesters.Shown()[0].type & ui::MB_TYPEMASK, ui::MB_YESNO);
    EXPECT_TRUE(picker.isVisible()) << "No returns to the edit";
    EXPECT_FALSE(fs::exists(wanted));
    // With the focus back in the edit the user can correct the path at once.
    EXPECT_TRUE(picker.FolderEdit()->hasFocus());

    requesters.QueueBoxAnswer(ui::IDYES);
    picker.findChild<QPushButton*>(QStringLiteral("1282"))->click();
    EXPECT_TRUE(fs::is_directory(wanted));
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    // A folder created on request comes back with a closing separator, unlike one picked by
    // selecting it in the list.
    EXPECT_EQ(picker.GetFolderPath(), wanted + "/");
}

TEST_F(FolderPicker, AFilePathIsRefusedWithItsMessage)
{
    CDirDialog picker(base, nullptr, kDirShowFolderEdit, nullptr);
    Open(picker);
    picker.FolderEdit()->setText(QString::fromStdString(base + "notes.txt"));
    picker.findChild<QPushButton*>(QStringLiteral("1282"))->click();
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, base + "notes.txt\nThis is a file not a directory.");
    // The box offers only OK, as there is nothing to decide: the path is refused and the picker
    // stays open.
    EXPECT_EQ(requesters.Shown()[0].type & ui::MB_TYPEMASK, ui::MB_OK);
    EXPECT_TRUE(picker.isVisible());
}

TEST_F(FolderPicker, DoubleClickingAFileNeverClosesThePicker)
{
    CDirDialog picker(base, "Text files (*.txt)|*.txt||", kDirShowFolderEdit | kDirKeepFileType, nullptr);
    Open(picker);
    auto* types = picker.findChild<QComboBox*>(QStringLiteral("1136"));
    ASSERT_TRUE(types && types->isVisible());
    EXPECT_EQ(types->itemText(0), QStringLiteral("Show Folders Only"));
    EXPECT_EQ(picker.List()->count(), 2) << "folders only";
    // Entry 0 is the picker's own "Show Folders Only"; entry 1 is the first type of the filter
    // text and adds notes.txt as the third row, after the two folders.
    types->setCurrentIndex(1);
    ASSERT_EQ(picker.List()->count(), 3);
    // Lets the list lay out its new rows; until then the file's rectangle could be empty and the
    // click would miss it.
    QApplication::processEvents();
    QListWidgetItem* file = picker.List()->item(2);
    ASSERT_EQ(file->text(), QStringLiteral("notes.txt"));
    QRect const rect = picker.List()->visualItemRect(file);
    ASSERT_FALSE(rect.isEmpty());
    // Without this count the test would also pass if the double click never reached the file.
    QSignalSpy activated(picker.List(), &QListWidget::itemActivated);
    DoubleClick(picker.List(), rect.center());
    QApplication::processEvents();
    EXPECT_EQ(activated.count(), 1) << "the double click reached the file";
    EXPECT_TRUE(picker.isVisible());
    // 0 is QDialog::Rejected, also the value before anything was decided, so the double click did
    // not accept the file.
    EXPECT_EQ(picker.result(), 0);

    // A folder double-clicked opens it.
    QListWidgetItem* folder = picker.List()->item(0);
    ASSERT_EQ(folder->text(), QStringLiteral("Harbour"));
    DoubleClick(picker.List(), picker.List()->visualItemRect(folder).center());
    EXPECT_EQ(picker.CurrentFolder(), base + "Harbour/");
}

TEST_F(FolderPicker, ASelectedFolderIsTheChoice)
{
    CDirDialog picker(base, nullptr, kDirShowFolderEdit, nullptr);
    Open(picker);
    // Row 1 is Holidays, behind Harbour. OK takes the selected row rather than the folder shown in
    // the edit, and the path has no closing separator.
    picker.List()->item(1)->setSelected(true);
    picker.findChild<QPushButton*>(QStringLiteral("1282"))->click();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.GetFolderPath(), base + "Holidays");
}

TEST_F(FolderPicker, ExtraRowTextAndFreeSpaceLines)
{
    // The start folder does not exist, so the picker has to go up one level to Beach.
    CDirDialog picker(base + "Holidays/Beach/missing", nullptr, kDirShowFolderEdit | kDirExtraRow | kDirFreeSpaceMb | kDirInfoLine2,
        nullptr);
    picker.infoFormat1 = "Free: %d MB";
    picker.infoFormat2 = "Folder picker";
    picker.extraEditText = "Trip";
    Open(picker);
    EXPECT_EQ(picker.CurrentFolder(), base + "Holidays/Beach/") << "opens at the nearest existing parent";
    auto* label = picker.findChild<QLabel*>(QStringLiteral("1283"));
    ASSERT_TRUE(label);
    // This test sets no label text, so the picker's own "EXTRA:" stands; the screenshot test below
    // sets one.
    EXPECT_EQ(label->text(), QStringLiteral("EXTRA:"));
    auto* info = picker.findChild<QLabel*>(QStringLiteral("1089"));
    // The number of free megabytes depends on the machine, so only the text around it is compared,
    // along with the fact that "%d" was replaced.
    EXPECT_TRUE(info->text().startsWith(QStringLiteral("Free: ")));
    EXPECT_TRUE(info->text().endsWith(QStringLiteral(" MB")));
    EXPECT_FALSE(info->text().contains(QStringLiteral("%d")));
    EXPECT_EQ(picker.findChild<QLabel*>(QStringLiteral("1090"))->text(), QStringLiteral("Folder picker"));
    auto* extra = picker.findChild<QLineEdit*>(QStringLiteral("1284"));
    extra->setText(QStringLiteral("Trip 2"));
    // Cancelling writes the extra text back as well, so a caller can read it whatever the result.
    picker.reject();
    EXPECT_EQ(picker.extraEditText, "Trip 2");
}

TEST_F(FolderPicker, StartFolderIsCreatedOnRequest)
{
    std::string const start = base + "made/for/me";
    CDirDialog picker(start, nullptr, kDirShowFolderEdit | kDirCreateStart, nullptr);
    Open(picker);
    // All three levels exist as soon as the picker is open; with kDirCreateStart no question is
    // asked and no nearest parent is used instead.
    EXPECT_TRUE(fs::is_directory(start));
    EXPECT_EQ(picker.CurrentFolder(), start + "/");
}

TEST_F(FolderPicker, DoModalAsksTheRequesterBackendWhenNobodyCanAnswer)
{
    // With nobody to answer, DoModal passes the question to the requesters, and the queued path is
    // returned as it is, without a closing separator.
    requesters.QueueFileDialogAnswer({ true, { base + "Harbour" }, 0 });
    CDirDialog picker(base, nullptr, kDirShowFolderEdit, nullptr);
    EXPECT_EQ(picker.DoModal(), ui::IDOK);
    EXPECT_EQ(picker.GetFolderPath(), base + "Harbour");
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, "Select Folder");

    // Nothing is queued for the second picker, which then counts as cancelled.
    CDirDialog cancelled(base, nullptr, kDirShowFolderEdit, nullptr);
    EXPECT_EQ(cancelled.DoModal(), ui::IDCANCEL);
}

TEST_F(FolderPicker, Screenshot)
{
    CDirDialog picker(base, "Text files (*.txt)|*.txt||",
        kDirShowFolderEdit | kDirExtraRow | kDirFreeSpaceMb, nullptr);
    picker.title = "Choose the folder for temporary files";
    picker.lookInText = "Path :";
    picker.okText = "OK";
    picker.infoFormat1 = "Free space: %d MB";
    picker.extraLabelText = "Name:";
    picker.extraEditText = "Trip";
    Open(picker);
    QTest::keyClicks(picker.FolderEdit(), "Hol");
    // Saving a picture does not create its folder and would return false without it.
    fs::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(picker.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/folder-picker.png"));
}

} // namespace
} // namespace vistrel
