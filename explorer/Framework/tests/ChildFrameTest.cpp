/*
 * Tests the explorer child frame, its pane commands, the info pane and the linked computer view on
 * real temporary folders. The fixture registers an in-memory ini as the explorer host, writes the
 * pane paths into the section the next frame will read, and opens the frame through the document
 * template. Commands then go through OnCommand, and the results are checked against status texts,
 * list rows and what shell tools such as diff, stat, ls and find report. Hooks for dialogs, the
 * terminal and free space stand in for the desktop and are reset after each test.
 */
#include "explorer/Framework/ChildFrame.h"
#include "explorer/Framework/FolderCompare.h"
#include "explorer/Framework/InfoPane.h"
#include "explorer/Framework/UserFiltersConfig.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestPaths.h"

#include "controls/dialogs/DialogRun.h"
#include "engine/core/ProgramSettings.h"
#include "engine/services/ShellService.h"
#include "explorer/FileListLocation.h"
#include "explorer/Communication/LinkRegistry.h"
#include "explorer/Communication/tests/LinkPeerProcess.h"
#include "explorer/ItemKinds.h"
#include "explorer/DesktopShortcuts.h"
#include "explorer/FolderListing.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "platform/desktop/TerminalLauncher.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "explorer/tests/ShellCommandSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QListView>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

using testing::TempDir;

/// An explorer host with an ini file in memory.
class IniHost final : public ExplorerHost {
public:
    // A missing key gives the caller's default. A stored text goes through atoi, so one that is
    // not a number reads as 0.
    int GetIniInt(const char* section, const char* key, int value) override
    {
        auto it = ini.find({section, key});
        return it == ini.end() ? value : std::atoi(it->second.c_str());
    }
    std::string GetIniString(const char* section, const char* key, const char* text) override
    {
        auto it = ini.find({section, key});
        return it == ini.end() ? text : it->second;
    }
    void WriteIniInt(const char* section, const char* key, int value) override { ini[{section, key}] = std::to_string(value); }
    void WriteIniString(const char* section, const char* key, const char* text) override { ini[{section, key}] = text; }
    bool LoadSkinBitmap(const char*, std::unique_ptr<SkinPicture>&) override { return false; }
    QWidget* MainWindow() override { return nullptr; }
    win::RECT MainWindowArea() override { return {}; }
    win::RECT DockedMonitorRect() override { return {}; }
    int WindowLayout() override { return 0; }
    SpecialFolders Folders() override { return {}; }
    std::string ExportDirectory() override { return exportDirectory; }
    std::string BorderDirectory() override { return {}; }
    // Keeps only the latest text, which lets a test see that a status message has reached the host
    // as well as the frame.
    void SetStatusText(const std::string& text) override { status = text; }

    std::map<std::pair<std::string, std::string>, std::string> ini;
    std::string exportDirectory;
    std::string status;
};

using testing::Sh;
using testing::Q;

class ChildFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A closed frame is deleted only when its deferred delete event is delivered. Delivering
        // leftovers now keeps frames of an earlier test out of LiveCount, from which the section
        // names are built.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        host.exportDirectory = dir.Path().string();
        RegisterExplorerHost(&host);
    }
    void TearDown() override
    {
        // The hooks can hold references to locals of the test body, which are gone by now. They
        // are dropped before the deferred deletes below run any more code.
        SetDialogRunner({});
        desktop::SetTerminalLauncher({});
        SetFreeSpaceReader({});
        // Closed frames go before the host does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RegisterExplorerHost(nullptr);
    }
    /// A child frame opened by the document template on `left` and `right`.
    CChildFrame* Open(const fs::path& left, const fs::path& right)
    {
        // The frame about to open reads its paths from the section numbered one above the count of
        // live frames: ChildFrame 1 when none is open, ChildFrame 2 beside one. The entries must
        // therefore be written before OpenNewDocument.
        const std::string section = "ChildFrame " + std::to_string(CChildFrame::LiveCount() + 1);
        host.ini[{section, "LeftPanePath"}] = left.string();
        host.ini[{section, "RightPanePath"}] = right.string();
        CChildFrame* frame = CExplorerDocTemplate().OpenNewDocument();
        EXPECT_NE(frame, nullptr);
        if (frame)
            frame->resize(900, 500);
        return frame;
    }
    // Names of the rows that have find data, sorted so that a comparison does not depend on the
    // order the list shows.
    std::vector<std::string> Names(CAppListView* list)
    {
        std::vector<std::string> names;
        for (const auto& row : list->Location().Rows())
            if (row->GetFindData())
                names.push_back(row->GetFileName());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    IniHost host;
};

// The four fields are left, top, right and bottom. An empty text gives a rectangle of zeros.
TEST(FrameRect, ParsesFourDigitFieldsAndWritesThemBack)
{
    const win::RECT rect = ParseFrameRect("0010 0020 0800 0600");
    EXPECT_EQ(rect, (win::RECT{10, 20, 800, 600}));
    EXPECT_EQ(FormatFrameRect(rect), "0010 0020 0800 0600");
    EXPECT_EQ(ParseFrameRect(""), (win::RECT{0, 0, 0, 0}));
    // A coordinate of five characters shifts the later fields.
    EXPECT_EQ(FormatFrameRect({10, 20, 12000, 600}), "0010 0020 12000 0600");
    // The expected zeros match a number read at every fifth character. Position 10 falls on the
    // last 0 of 20000 and position 15 on the last 0 of 0800, so right and bottom become 0.
    EXPECT_EQ(ParseFrameRect("10000 20000 0800 0600"), (win::RECT{10000, 20000, 0, 0}));
}

TEST(ChildFrameTooltips, TipsComeFromTheCommandTextsAndTheImportFolders)
{
    EXPECT_EQ(ChildFrameTooltip(22768), "Titles directory (Ctrl+Alt+T) ");
    EXPECT_EQ(ChildFrameTooltip(22758), "Goes to the CD drive");
    const std::string old = Settings().UserImportDirectory2;
    // The path has 11 + 100 = 111 characters, and the tip is expected to hold the first 79 of
    // them.
    Settings().UserImportDirectory2 = "/home/anna/" + std::string(100, 'p');
    EXPECT_EQ(ChildFrameTooltip(22812), Settings().UserImportDirectory2.substr(0, 79));
    // The settings are shared by the whole test program, so the old value goes back.
    Settings().UserImportDirectory2 = old;
    EXPECT_EQ(ChildFrameTooltip(34087), "");
}

TEST_F(ChildFrameTest, OpensAtTheStoredRectAndStoresItWhenClosed)
{
    host.ini[{"ChildFrame " + std::to_string(CChildFrame::LiveCount() + 1), "Rect"}] = "0010 0020 0800 0600";
    const int documents = CAppDoc::LiveCount();
    CChildFrame* frame = Open(dir.Path(), dir.Path());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(CAppDoc::LiveCount(), documents + 1);
    const std::string section = frame->SectionName();
    // Open has resized the frame to 900 by 500, so the stored place is set again. The ini holds
    // right and bottom edges rather than sizes: 10 + 790 = 800 and 20 + 580 = 600.
    frame->setGeometry(10, 20, 790, 580);
    EXPECT_EQ(frame->geometry(), QRect(10, 20, 790, 580));
    EXPECT_TRUE(frame->close());
    // Closing only schedules the deletion. The document count falls back once the event has been
    // delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CAppDoc::LiveCount(), documents);
    EXPECT_EQ((host.ini[{section, "Rect"}]), "0010 0020 0800 0600");
    EXPECT_EQ((host.ini[{section, "icon"}]), "0");
    EXPECT_EQ((host.ini[{section, "max"}]), "0");
}

TEST_F(ChildFrameTest, UserFiltersAreEditedThroughTheFrameAndEmptyOnesBecomeAll)
{
    SetUserFilterList({"*.jpg", "*.png", "*.*"});
    CChildFrame* frame = Open(dir.Path(), dir.Path());
    ASSERT_NE(frame, nullptr);
    bool cancel = false;
    std::array<std::string, 3> shown;
    // Replaces the modal run of the dialog: it notes what the edits show, types new texts and
    // clicks a button. The click ends the dialog through its own slots, so result() already holds
    // the outcome.
    SetDialogRunner([&](QDialog& dialog) {
        auto& filters = static_cast<CUserFiltersConfig&>(dialog);
        for (int i = 0; i < 3; ++i)
            shown[size_t(i)] = filters.Edit(kUserFilter0 + i)->text().toStdString();
        filters.Edit(kUserFilter0)->setText(" *.JPG;*.jpeg ");
        filters.Edit(kUserFilter1)->clear();
        filters.Edit(kUserFilter2)->setText("*.wav");
        // The buttons are found by object name: 1 is OK and 2 is Cancel.
        dialog.findChild<QPushButton*>(cancel ? "2" : "1")->click();
        return dialog.result();
    });
    // The same texts are typed in both rounds. After Cancel the filters must be the old ones,
    // which shows that the edits alone change nothing.
    cancel = true;
    EXPECT_TRUE(frame->OnCommand(kCmdEditUserFilters));
    EXPECT_EQ(UserFilterList(), (std::array<std::string, 3>{"*.jpg", "*.png", "*.*"}));
    EXPECT_EQ(shown, (std::array<std::string, 3>{"*.jpg", "*.png", "*.*"}));
    cancel = false;
    EXPECT_TRUE(frame->OnCommand(kCmdEditUserFilters));
    // Taken as typed, not checked; the empty one shows every file.
    EXPECT_EQ(UserFilterList(), (std::array<std::string, 3>{" *.JPG;*.jpeg ", "*.*", "*.wav"}));
    // They last until the program ends: the ini keeps what it had.
    EXPECT_EQ(host.ini.count({"UserFilters", "Filter0"}), 0u);
    EXPECT_EQ(host.ini.count({"UserFilters", "Filter1"}), 0u);
    EXPECT_EQ(host.ini.count({"UserFilters", "Filter2"}), 0u);
    frame->close();
}

TEST_F(ChildFrameTest, SynchronisingCopiesNewerFilesAndMissingFoldersBothWays)
{
    const fs::path left = dir / "left", right = dir / "right";
    ASSERT_EQ(Sh("mkdir -p " + Q(left / "photos/2004") + " " + Q(right / "photos") + " " + Q(left / "only")), 0);
    // x.doc is newer on the left and older.txt newer on the right, while same.txt has equal time
    // and content on both sides. The folders only and photos/2004 exist on the left alone.
    ASSERT_EQ(Sh("cd " + Q(left) + " && echo new > x.doc && touch -d '2024-05-02 10:00' x.doc"
                 + " && echo one > only/a.txt && echo p > photos/2004/p.jpg && echo same > same.txt"
                 + " && touch -d '2020-01-01 00:00' same.txt && echo old > older.txt && touch -d '2019-01-01' older.txt"), 0);
    ASSERT_EQ(Sh("cd " + Q(right) + " && echo old > x.doc && touch -d '2023-01-01 10:00' x.doc"
                 + " && echo same > same.txt && touch -d '2020-01-01 00:00' same.txt"
                 + " && echo newer > older.txt && touch -d '2021-01-01' older.txt && echo r > photos/r.jpg"), 0);
    CChildFrame* frame = Open(left, right);
    ASSERT_NE(frame, nullptr);
    ui::ScriptedRequesters requesters;

    // Left to right, newer: x.doc, the folder "only" as one item, photos/2004 as one item.
    EXPECT_TRUE(frame->OnCommand(kCmdSyncLeftToRightNewer));
    EXPECT_EQ(frame->StatusText(), "Number of items copied = 3");
    EXPECT_EQ(host.status, "Number of items copied = 3");
    EXPECT_EQ(Sh("cmp -s " + Q(left / "x.doc") + " " + Q(right / "x.doc")), 0);
    EXPECT_EQ(Sh("cmp -s " + Q(left / "only/a.txt") + " " + Q(right / "only/a.txt")), 0);
    // Sh returns the wait status, in which the exit code sits in the upper byte. Code 1 of cmp,
    // meaning that the files differ, therefore arrives as 256.
    EXPECT_EQ(Sh("cmp -s " + Q(left / "older.txt") + " " + Q(right / "older.txt")), 256) << "an older file stays";

    // Both directions, newer: older.txt and photos/r.jpg come left; nothing differs after.
    EXPECT_TRUE(frame->OnCommand(kCmdSyncBothNewer));
    EXPECT_EQ(frame->StatusText(), "Number of items copied = 2");
    // A clean diff proves that the pass in each direction filled the gaps of the other side and
    // that equal files were left equal.
    EXPECT_EQ(Sh("diff -r " + Q(left) + " " + Q(right)), 0);
    EXPECT_TRUE(requesters.Shown().empty());

    // Equal folders are refused with a message.
    host.ini[{"ChildFrame " + std::to_string(CChildFrame::LiveCount() + 1), "x"}] = "";
    CChildFrame* same = Open(left, left);
    ASSERT_NE(same, nullptr);
    // The command still counts as handled: the refusal is a message to the user, not a false
    // result.
    EXPECT_TRUE(same->OnCommand(kCmdSyncBothNewer));
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, "Display panes have identical paths.");
    same->close();
    frame->close();
}

// The six synchronising commands on two real folders whose files have known
// contents and ages (set by touch): after each command every file holds the
// contents and the time of the file it should come from, checked with cat,
// stat and diff -r.
struct SyncFile {
    const char* label; ///< side and name of its origin, e.g. "La"
    // Relative to the side's folder. Two entries with the same path on different sides form a pair
    // that the commands compare.
    const char* path;
    // Written by printf without a line end; the check reads it back through a shell substitution,
    // which would drop one anyway.
    const char* text;
    // Given to touch when the file is made and to date when its age is checked, so both read it in
    // the same time zone.
    const char* time;
};

// Files a, b and d differ in age, with the newer one on the right for a and on the left for b and
// d. The two c files have the same age and different lengths, so they count as different in either
// mode. Files l and r exist on one side only.
const SyncFile kSyncFiles[] = {
    { "La", "a.txt", "left a, older", "2020-01-01 10:00" },
    { "Ra", "a.txt", "right a, newer", "2022-01-01 10:00" },
    { "Lb", "b.txt", "left b, newer", "2022-06-01 10:00" },
    { "Rb", "b.txt", "right b, older", "2019-06-01 10:00" },
    { "Lc", "c.txt", "left c, same age but longer", "2021-03-03 10:00" },
    { "Rc", "c.txt", "right c, same age", "2021-03-03 10:00" },
    { "Ll", "l.txt", "on the left only", "2018-01-01 10:00" },
    { "Rr", "r.txt", "on the right only", "2017-01-01 10:00" },
    { "Ld", "sub/d.txt", "left d, newer", "2023-01-01 10:00" },
    { "Rd", "sub/d.txt", "right d, older", "2016-01-01 10:00" },
};

struct SyncCase {
    const char* name;
    // The child frame command to send, one of the six synchronising ids.
    int command;
    const char* status;
    std::vector<std::string> left; ///< labels of the files found on the left afterwards
    std::vector<std::string> right;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

class SyncCommands : public ChildFrameTest, public ::testing::WithParamInterface<SyncCase> { };

// Builds both folders from kSyncFiles, runs one command and compares each side with its list of
// labels. A label names the file whose text and time must now be found, so Lb in the right list
// means that b.txt there came from the left.
TEST_P(SyncCommands, EachFileEndsWithTheContentsAndAgeOfItsSource)
{
    const SyncCase& c = GetParam();
    const fs::path left = dir / "left", right = dir / "right";
    ASSERT_EQ(Sh("mkdir -p " + Q(left / "sub") + " " + Q(right / "sub")), 0);
    for (const SyncFile& f : kSyncFiles) {
        const fs::path file = (f.label[0] == 'L' ? left : right) / f.path;
        ASSERT_EQ(Sh("printf '%s' " + Q(f.text) + " > " + Q(file) + " && touch -d " + Q(f.time) + " " + Q(file)), 0);
    }
    // An unknown label is recorded as a failure. The first entry is then returned so that the
    // caller still gets a valid reference.
    auto origin = [](const std::string& label) -> const SyncFile& {
        for (const SyncFile& f : kSyncFiles)
            if (label == f.label)
                return f;
        ADD_FAILURE() << label;
        return kSyncFiles[0];
    };
    CChildFrame* frame = Open(left, right);
    ASSERT_NE(frame, nullptr);
    ui::ScriptedRequesters requesters;
    EXPECT_TRUE(frame->OnCommand(c.command));
    EXPECT_EQ(frame->StatusText(), c.status);
    EXPECT_TRUE(requesters.Shown().empty());
    for (const auto& [side, labels] : { std::pair { left, c.left }, std::pair { right, c.right } }) {
        // The listing is written beside the two folders and not into them, or it would appear as
        // an extra file in its own result.
        EXPECT_EQ(Sh("cd " + Q(side) + " && find . -type f | sort > " + Q(dir / "listed")), 0);
        std::ifstream in(dir / "listed");
        std::set<std::string> found, expected;
        for (std::string line; std::getline(in, line);)
            found.insert(line.substr(2));
        for (const std::string& label : labels) {
            const SyncFile& f = origin(label);
            expected.insert(f.path);
            const fs::path file = side / f.path;
            SCOPED_TRACE(file.string() + " from " + label);
            EXPECT_EQ(Sh("test \"$(cat " + Q(file) + ")\" = " + Q(f.text)), 0) << "its contents";
            // Compares whole seconds since the epoch, which shows that a copy takes over the time
            // of its source and not the time of copying.
            EXPECT_EQ(Sh("test \"$(stat -c %Y " + Q(file) + ")\" = \"$(date -d " + Q(f.time) + " +%s)\""), 0)
                << "its age";
        }
        // Comparing the sets also catches a file too many, which the checks by label would miss.
        EXPECT_EQ(found, expected) << side;
    }
    // The commands both ways leave two equal folders.
    bool const both = c.command == kCmdSyncBothNewer || c.command == kCmdSyncBothOlder;
    // Equality is demanded after the commands both ways and difference after the others. One
    // direction alone always leaves a file on one side only: left to right keeps r.txt on the
    // right, right to left keeps l.txt on the left.
    EXPECT_EQ(Sh("diff -r -q " + Q(left) + " " + Q(right) + " > /dev/null") == 0, both);
    frame->close();
}

// LeftToRightNewer copies b, c, l and d, which makes 4, and a stays because the right one is
// newer. BothNewer first brings a, c and r to the left and then b, l and d to the right, 3 + 3 =
// 6. BothOlder brings b, c, r and d to the left and then a and l to the right, 4 + 2 = 6.
const SyncCase kSyncCases[] = {
    { "LeftToRightNewer", kCmdSyncLeftToRightNewer, "Number of items copied = 4",
        { "La", "Lb", "Lc", "Ll", "Ld" }, { "Ra", "Lb", "Lc", "Ll", "Rr", "Ld" } },
    { "LeftToRightOlder", kCmdSyncLeftToRightOlder, "Number of items copied = 3",
        { "La", "Lb", "Lc", "Ll", "Ld" }, { "La", "Rb", "Lc", "Ll", "Rr", "Rd" } },
    { "RightToLeftNewer", kCmdSyncRightToLeftNewer, "Number of items copied = 3",
        { "Ra", "Lb", "Rc", "Ll", "Rr", "Ld" }, { "Ra", "Rb", "Rc", "Rr", "Rd" } },
    { "RightToLeftOlder", kCmdSyncRightToLeftOlder, "Number of items copied = 4",
        { "La", "Rb", "Rc", "Ll", "Rr", "Rd" }, { "Ra", "Rb", "Rc", "Rr", "Rd" } },
    { "BothNewer", kCmdSyncBothNewer, "Number of items copied = 6",
        { "Ra", "Lb", "Rc", "Ll", "Rr", "Ld" }, { "Ra", "Lb", "Rc", "Ll", "Rr", "Ld" } },
    { "BothOlder", kCmdSyncBothOlder, "Number of items copied = 6",
        { "La", "Rb", "Rc", "Ll", "Rr", "Rd" }, { "La", "Rb", "Rc", "Ll", "Rr", "Rd" } },
};

// The names become part of the test names, so they have to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(ChildFrame, SyncCommands, ::testing::ValuesIn(kSyncCases),
    [](const auto& info) { return std::string(info.param.name); });

// The right f.txt is a symbolic link to an old file outside both folders. By age the left file
// would win, so a copy that followed the link would overwrite the outside file. The count must be
// 0 and the outside text unchanged.
TEST_F(ChildFrameTest, SyncCopyNeverWorksAcrossALink)
{
    const fs::path left = dir / "left", right = dir / "right", outside = dir / "outside";
    ASSERT_EQ(Sh("mkdir -p " + Q(left) + " " + Q(right) + " " + Q(outside)), 0);
    ASSERT_EQ(Sh("cd " + Q(left) + " && echo new > f.txt && touch -d '2024-01-01' f.txt"), 0);
    ASSERT_EQ(Sh("cd " + Q(outside) + " && echo keep > f.txt && touch -d '2000-01-01' f.txt"), 0);
    ASSERT_EQ(Sh("ln -s " + Q(outside / "f.txt") + " " + Q(right / "f.txt")), 0);
    EXPECT_EQ(SyncCopy(xAppPath(left.string(), 0), xAppPath(right.string(), 0), 0), 0);
    EXPECT_EQ(Sh("grep -q keep " + Q(outside / "f.txt")), 0);
}

// Each file covers one case: a.jpg is equal on both sides, b.jpg has 3 bytes against 5, c.jpg has
// no partner, and D.JPG matches d.jpg in spite of its case but is a year older. Only b and d count
// as changed.
TEST_F(ChildFrameTest, ComparingTheListsMarksOnlyFilesThatChanged)
{
    const fs::path left = dir / "left", right = dir / "right";
    ASSERT_EQ(Sh("mkdir -p " + Q(left / "sub") + " " + Q(right / "sub")), 0);
    ASSERT_EQ(Sh("cd " + Q(left) + " && echo aaa > a.jpg && echo bb > b.jpg && echo c > c.jpg && echo d > D.JPG"
                 + " && touch -d '2020-01-01' a.jpg b.jpg D.JPG"), 0);
    ASSERT_EQ(Sh("cd " + Q(right) + " && echo aaa > a.jpg && echo bbbb > b.jpg && echo d > d.jpg"
                 + " && touch -d '2020-01-01' a.jpg b.jpg && touch -d '2021-01-01' d.jpg"), 0);
    CChildFrame* frame = Open(left, right);
    ASSERT_NE(frame, nullptr);
    CAppListView* lists[2] = {frame->Commands().ListAt(0), frame->Commands().ListAt(1)};
    ASSERT_TRUE(lists[0] && lists[1]);
    EXPECT_TRUE(frame->OnCommand(kCmdCompareLists));
    // The number counts pairs and not rows: two files have changed although two rows are marked on
    // each side.
    EXPECT_EQ(frame->StatusText(), "2 file(s) have changed");
    for (int side : {0, 1}) {
        std::vector<std::string> marked;
        for (const auto& row : lists[side]->Location().Rows())
            if (row->GetImage() == kChangedRowImage)
                marked.push_back(row->GetFileName());
        std::sort(marked.begin(), marked.end());
        // The sort goes by byte value, so the capital D comes before the small b.
        EXPECT_EQ(marked, side == 0 ? (std::vector<std::string>{"D.JPG", "b.jpg"}) : (std::vector<std::string>{"b.jpg", "d.jpg"}));
        std::vector<std::string> selected;
        for (const auto& path : lists[side]->SelectedPaths())
            selected.push_back(fs::path(path).filename().string());
        std::sort(selected.begin(), selected.end());
        // The selection has to match the marks, so that the user can act on the changed files
        // right away.
        EXPECT_EQ(selected, marked);
    }
    // The changed files go right; comparing again finds nothing.
    EXPECT_TRUE(frame->OnCommand(kCmdCopyChangedToRight));
    EXPECT_EQ(frame->StatusText(), "2 file(s) copied");
    EXPECT_EQ(Sh("cmp -s " + Q(left / "b.jpg") + " " + Q(right / "b.jpg")), 0);
    // The second comparison has to take back the marks of the first one before it sets its own.
    EXPECT_TRUE(frame->OnCommand(kCmdCompareLists));
    EXPECT_EQ(frame->StatusText(), "0 file(s) have changed");
    frame->close();
}

TEST_F(ChildFrameTest, TheCommandPromptOpensInTheActiveFolder)
{
    const fs::path left = dir / "left", right = dir / "right";
    ASSERT_EQ(Sh("mkdir -p " + Q(left) + " " + Q(right)), 0);
    std::vector<std::pair<std::string, std::string>> started;
    // Records the call instead of starting a program; returning true reports that the terminal was
    // started.
    desktop::SetTerminalLauncher([&](const std::string& program, const std::string& folder) {
        started.emplace_back(program, folder);
        return true;
    });
    CChildFrame* frame = Open(left, right);
    ASSERT_NE(frame, nullptr);
    // A new frame has column 0 active. Switching to the right first shows that the folder comes
    // from the active column.
    EXPECT_TRUE(frame->OnCommand(kCmdActivateRight));
    EXPECT_TRUE(frame->OnCommand(kCmdCommandPrompt));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, "x-terminal-emulator");
    EXPECT_EQ(started[0].second, right.string());
    EXPECT_FALSE(frame->IsCommandEnabled(kCmdCopyToFloppy));
    frame->close();
}

TEST_F(ChildFrameTest, DocumentCommandsAndTheParentFolderShortcut)
{
    const fs::path folder = dir / "a/b";
    ASSERT_EQ(Sh("mkdir -p " + Q(folder)), 0);
    CChildFrame* frame = Open(folder, folder);
    ASSERT_NE(frame, nullptr);
    ui::ScriptedRequesters requesters;
    EXPECT_TRUE(frame->OnCommand(34056));
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, "Link two computers via a modem.");
    EXPECT_TRUE(frame->OnCommand(34075));
    EXPECT_EQ(frame->StatusText(), "No data transfers have taken place");
    EXPECT_TRUE(frame->OnCommand(22757));
    // The command moves the list from a/b up to a, while the other pane stays where it was. The
    // next check relies on that difference.
    EXPECT_EQ(frame->PaneHost()->GetListPane()->CurrentFolder().Path(), (dir / "a").string());
    EXPECT_TRUE(frame->OnCommand(kCmdSameFolder));
    // The one request is still the modem message from above, so the command has added none.
    EXPECT_EQ(requesters.Shown().size(), 1u) << "the panes show different folders now";
    frame->close();
}

// The main window's own commands (the mixer, the song wizard ...) are sent
// on to it unchanged; the frame does nothing else with them.
TEST_F(ChildFrameTest, TheMainWindowsCommandsAreSentOn)
{
    // Takes the place of the shell service and keeps the received ids in order.
    struct SentCommands final : ShellService {
        std::vector<int32_t> sent;
        void SendViewCommand(ProjektInfo*, int32_t command) override { sent.push_back(command); }
    } shell;
    RegisterShellService(&shell);
    const fs::path folder = dir / "here";
    ASSERT_EQ(Sh("mkdir -p " + Q(folder)), 0);
    CChildFrame* frame = Open(folder, folder);
    ASSERT_NE(frame, nullptr);
    std::vector<int32_t> const commands { 33301, 33271, 22764, 33399, 22756, 33579, 33482, 33581 };
    for (int32_t command : commands)
        EXPECT_TRUE(frame->OnCommand(command)) << command;
    // Comparing the whole vectors shows that each command arrived once, unchanged and in the order
    // sent.
    EXPECT_EQ(shell.sent, commands);
    frame->close();
    // The service is a local object, so it has to be unregistered before the test returns.
    RegisterShellService(nullptr);
}

TEST_F(ChildFrameTest, InfoPaneCountsTheListAndShowsItsFreeSpace)
{
    const fs::path folder = dir / "pics";
    ASSERT_EQ(Sh("mkdir -p " + Q(folder / "sub") + " && cd " + Q(folder) + " && touch a.jpg b.jpg c.wav"), 0);
    CChildFrame* frame = Open(folder, folder);
    ASSERT_NE(frame, nullptr);
    // 5 << 20 bytes are 5120 Kb. The reader below refers to this variable, so changing it later
    // changes the next answer.
    uint64_t fakeFree = 5u << 20;
    std::string askedRoot;
    SetFreeSpaceReader([&](const std::string& root, uint64_t& bytes) {
        askedRoot = root;
        bytes = fakeFree;
        return true;
    });
    CInfoPane pane;
    pane.SetPartner(frame->Commands().ListAt(0));
    pane.UpdateSummary(true);
    EXPECT_EQ(pane.InfoText(), "1 Folder,  3 Files");
    EXPECT_EQ(pane.FreeText(), "[5120 Kb free]");
    EXPECT_EQ(askedRoot, folder.string());
    // A new text is not shown at once: UpdateSummary starts a timer and ShownText stays empty
    // until it fires. The test fires it by hand and so does not have to wait.
    EXPECT_TRUE(pane.TimerRunning());
    EXPECT_EQ(pane.ShownText(), "");
    pane.FireTextTimer();
    EXPECT_EQ(pane.ShownText(), "1 Folder,  3 Files");
    // The same text again starts no timer.
    pane.UpdateSummary(false);
    EXPECT_FALSE(pane.TimerRunning());

    // 6 << 20 bytes is the amount at which the text is expected in Mb instead of Kb.
    fakeFree = 6u << 20;
    pane.UpdateFreeSpace(xAppPath(folder.string(), 0));
    EXPECT_EQ(pane.FreeText(), "[6 Mb free]");
    ASSERT_EQ(Sh("rm -r " + Q(folder / "sub") + " && rm " + Q(folder / "b.jpg") + " " + Q(folder / "c.wav")), 0);
    // The pane counts the rows of the list and not the disk, so the list has to be reloaded after
    // the files are removed.
    frame->Commands().ListAt(0)->Location().RefreshList();
    pane.UpdateSummary(false);
    // Zero takes the plural and one the singular.
    EXPECT_EQ(pane.InfoText(), "0 Folders,  1 File");
    frame->close();
}

TEST(InfoPane, FreeSpaceUnitsFollowTheAmount)
{
    struct Case {
        uint64_t bytes;
        const char* local;
        const char* remote;
    };
    // The rows lie on both sides of each change of unit: 5 Mb is still written in Kb and 6 Mb is
    // not, 2 Kb is still written in bytes and 3 Kb is not. There is no unit above Mb, so 5 << 40
    // bytes become 5 * 1024 * 1024 = 5242880 Mb.
    const Case cases[] = {
        {6ull << 20, "[6 Mb free]", "[6 Mb available]"},
        {5ull << 20, "[5120 Kb free]", "[5120 Kb available]"},
        {3ull << 10, "[3 Kb free]", "[3 Kb available]"},
        {2ull << 10, "[2048 bytes free]", "[2048 bytes available]"},
        {0, "[0 bytes free]", "[0 bytes available]"},
        {5ull << 40, "[5242880 Mb free]", "[5242880 Mb available]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatLocalFreeSpace(c.bytes), c.local);
        EXPECT_EQ(FormatRemoteFreeSpace(c.bytes), c.remote);
    }
}

// The rows of a list as the list shows them (names only, folders first).
std::vector<std::string> ShownNames(CAppListView* list)
{
    std::vector<std::string> names;
    for (const auto& row : list->Location().Rows())
        names.push_back(row->GetFileName());
    return names;
}

// Splits the output of a program and skips empty lines, so a final line end adds no entry.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

TEST_F(ChildFrameTest, SortCommandsOrderTheListAsLsDoesAndCheckTheirItem)
{
    const fs::path left = dir / "left", right = dir / "right";
    ASSERT_EQ(Sh("mkdir -p " + Q(left / "Album") + " " + Q(right) + " && cd " + Q(left)
                 + " && head -c 300 /dev/zero > b.jpg && head -c 100 /dev/zero > c.wav && head -c 200 /dev/zero > a.gif"
                 + " && touch -d '2020-01-03' c.wav && touch -d '2020-01-01' b.jpg && touch -d '2020-01-02' a.gif"), 0);
    // The folder under test goes to the right, because with two lists GetListPane gives the one of
    // the right column.
    CChildFrame* frame = Open(right, left);
    ASSERT_NE(frame, nullptr);
    CAppListView* list = frame->PaneHost()->GetListPane();
    ASSERT_NE(list, nullptr);
    // Builds the expected order from ls. The option -p puts a slash after folder names, which lets
    // grep remove them; Album is then placed in front, since the list keeps folders first in every
    // order.
    auto files = [&](const std::string& lsOptions) {
        std::string out;
        testing::RunProgram({"sh", "-c", "cd " + Q(left) + " && ls -p " + lsOptions + " | grep -v /"}, &out);
        std::vector<std::string> names{"Album"};
        for (const std::string& name : Lines(out))
            names.push_back(name);
        return names;
    };
    struct Step {
        int command;
        const char* ls; ///< the same order by ls
        int key;
    };
    // Sending the same command again turns the direction round. Smallest first and newest first
    // both give c.wav, a.gif, b.jpg here, so the sort key is compared as well to tell them apart.
    const Step steps[] = {
        {kCmdSortBySize, "-S -r", SortSizeUp},
        {kCmdSortBySize, "-S", SortSizeDown},
        {kCmdSortByDate, "-t", SortNewestFirst},
        {kCmdSortByDate, "-t -r", SortOldestFirst},
        {kCmdSortByType, "-X", SortTypeUp},
        {kCmdSortByName, "", SortNameUp},
        {kCmdSortByName, "-r", SortNameDown},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.ls);
        EXPECT_TRUE(frame->IsCommandEnabled(step.command));
        EXPECT_TRUE(frame->OnCommand(step.command));
        EXPECT_EQ(list->SortKey(), step.key);
        EXPECT_EQ(ShownNames(list), files(step.ls));
        // Exactly one of the four sort commands may be checked, in both directions of its order.
        for (int other : {kCmdSortByName, kCmdSortByType, kCmdSortBySize, kCmdSortByDate})
            EXPECT_EQ(frame->Commands().CheckState(other), other == step.command ? 1 : 0) << other;
    }
    frame->close();
}

TEST_F(ChildFrameTest, FilterCommandsListWhatTheUserFiltersShow)
{
    const fs::path left = dir / "left", right = dir / "right";
    ASSERT_EQ(Sh("mkdir -p " + Q(left) + " " + Q(right) + " && cd " + Q(left)
                 + " && touch a.jpg b.png c.wav d.txt"), 0);
    // The filters are shared by the whole program and are put back at the end of the test.
    const std::array<std::string, 3> saved = UserFilterList();
    SetUserFilterList({"*.jpg;*.png", "*.wav", "*.*"});
    Settings().ShowAllFilesInExplorer = 1;
    CChildFrame* frame = Open(right, left);
    ASSERT_NE(frame, nullptr);
    CAppListView* list = frame->PaneHost()->GetListPane();
    ASSERT_NE(list, nullptr);
    struct Step {
        int command;
        std::vector<std::string> names;
    };
    // Filter 2 is used twice, once after a narrow filter and once after one that shows everything.
    // Each step must therefore list the folder afresh and not narrow down the rows of the step
    // before.
    const Step steps[] = {
        {kCmdFilter1, {"a.jpg", "b.png"}},
        {kCmdFilter2, {"c.wav"}},
        {kCmdFilter3, {"a.jpg", "b.png", "c.wav", "d.txt"}},
        {kCmdFilter2, {"c.wav"}},
        {kCmdFilterAll, {"a.jpg", "b.png", "c.wav", "d.txt"}},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        EXPECT_TRUE(frame->OnCommand(step.command));
        EXPECT_EQ(Names(list), step.names);
        for (int other : {kCmdFilterAll, kCmdFilter1, kCmdFilter2, kCmdFilter3})
            EXPECT_EQ(frame->Commands().CheckState(other), other == step.command ? 1 : 0) << other;
    }
    Settings().ShowAllFilesInExplorer = 0;
    SetUserFilterList(saved);
    frame->close();
}

TEST_F(ChildFrameTest, FolderSizesShowTheBytesBelowEachFolder)
{
    const fs::path left = dir / "left", right = dir / "right";
    // 1,234,000 bytes directly in Big and 567 in its subfolder add up to 1,234,567, a total that
    // is reached only when nested folders are counted.
    ASSERT_EQ(Sh("mkdir -p " + Q(left / "Big" / "inner") + " " + Q(left / "Empty") + " " + Q(right)
                 + " && head -c 1234000 /dev/zero > " + Q(left / "Big" / "one.wav")
                 + " && head -c 567 /dev/zero > " + Q(left / "Big" / "inner" / "two.jpg")), 0);
    CChildFrame* frame = Open(right, left);
    ASSERT_NE(frame, nullptr);
    CAppListView* list = frame->PaneHost()->GetListPane();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(frame->OnCommand(kCmdFolderSizes));
    std::map<std::string, std::string> shown;
    for (const auto& row : list->Location().Rows())
        shown[row->GetFileName()] = GetCellText(*row, 2, list->ViewMode());
    // What find counts of the files below each folder.
    std::string big;
    testing::RunProgram({"sh", "-c", "find " + Q(left / "Big") + " -type f -printf '%s\\n' | awk '{s+=$1} END {print s}'"},
        &big);
    EXPECT_EQ(big, "1234567\n");
    EXPECT_EQ(shown["Big"], "1,234,567");
    // A counted folder without files shows 0 and not an empty cell.
    EXPECT_EQ(shown["Empty"], "0");
    frame->close();
}

TEST_F(ChildFrameTest, DesktopShortcutOfTheFocusedRowOrAMessageWithoutADesktop)
{
    const fs::path left = dir / "left", right = dir / "right", desktop = dir / "Desktop";
    ASSERT_EQ(Sh("mkdir -p " + Q(left / "Album") + " " + Q(right) + " " + Q(desktop) + " && touch "
                 + Q(left / "Sunset.jpg")), 0);
    // A null result means the variable was not set, which is different from set but empty. The end
    // of the test uses this to restore the environment exactly.
    const QByteArray saved = qgetenv("XDG_DESKTOP_DIR");
    qputenv("XDG_DESKTOP_DIR", QByteArray::fromStdString(desktop.string()));
    ui::ScriptedRequesters requesters;
    CChildFrame* frame = Open(left, right);
    ASSERT_NE(frame, nullptr);
    CAppListView* list = frame->Commands().ListAt(0);
    ASSERT_NE(list, nullptr);
    // One file and one folder, since both kinds of row must give a shortcut that holds the full
    // path of its target.
    for (const char* name : {"Sunset.jpg", "Album"}) {
        ASSERT_TRUE(list->SelectItemByName(name));
        EXPECT_TRUE(frame->OnCommand(kCmdDesktopShortcut));
        const fs::path link = desktop / (std::string(name) + ".desktop");
        ASSERT_TRUE(fs::exists(link)) << name;
        std::ifstream in(link);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find((left / name).string()), std::string::npos) << text;
        EXPECT_NE(text.find("Shortcut"), std::string::npos) << text;
    }
    // Without a desktop folder the user is told so.
    qputenv("XDG_DESKTOP_DIR", QByteArray::fromStdString((dir / "missing").string()));
    EXPECT_TRUE(frame->OnCommand(kCmdDesktopShortcut));
    std::vector<std::string> messages;
    for (const ui::ShownRequest& shown : requesters.Shown())
        messages.push_back(shown.text);
    // The list holds exactly one message, which also proves that the two successful shortcuts
    // showed none.
    EXPECT_EQ(messages, std::vector<std::string>{kNoDesktopFolder});
    if (saved.isNull())
        qunsetenv("XDG_DESKTOP_DIR");
    else
        qputenv("XDG_DESKTOP_DIR", saved);
    frame->close();
}

TEST_F(ChildFrameTest, Screenshots)
{
    const fs::path left = dir / "Holiday 2004", right = dir / "Holiday backup";
    ASSERT_EQ(Sh("mkdir -p " + Q(left / "Beach") + " " + Q(right) + " && cd " + Q(left)
                 + " && echo a > Sunset.jpg && echo bb > Harbour.jpg && echo c > Music.wav && cd " + Q(right)
                 + " && echo a > Sunset.jpg && echo bbbbb > Harbour.jpg"), 0);
    CChildFrame* frame = Open(left, right);
    ASSERT_NE(frame, nullptr);
    // Comparing first puts the marks and the selection of changed files into the picture.
    frame->OnCommand(kCmdCompareLists);
    // Pending layout and paint events are handled before the frame is grabbed.
    QCoreApplication::processEvents();
    fs::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(frame->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/explorer-child-frame.png"));

    std::array<std::string, 3> filters{"*.jpg;*.png", "*.wav", "*.*"};
    CUserFiltersConfig dialog(filters);
    dialog.show();
    dialog.adjustSize();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/user-filters-dialog.png"));

    CInfoPane pane;
    pane.resize(400, 16);
    pane.SetPartner(frame->Commands().ListAt(0));
    pane.UpdateSummary(true);
    // The summary appears only when the timer fires, so the pane would be grabbed without its text
    // otherwise.
    pane.FireTextTimer();
    pane.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/explorer-info-pane.png"));
    frame->close();
}

// A linked computer in the list: the far computer (vistrel-link-peer on
// loopback) serves a folder; the list goes from the remote connection to
// the TCP/IP link, its drive and folders, shows what ls shows there, and
// gets the folder sizes that find counts on the far side.
TEST_F(ChildFrameTest, ALinkedComputersDrivesFoldersAndFilesFillTheList)
{
    const fs::path served = dir / "Studio", right = dir / "right";
    // The known sizes, 123456 and 789 bytes below Album, are added up further down. Empty stays
    // without files to test a size of zero.
    ASSERT_EQ(Sh("mkdir -p " + Q(served / "Album" / "inner") + " " + Q(served / "Empty") + " " + Q(right)
                 + " && dd if=/dev/urandom of=" + Q(served / "Album" / "one.wav") + " bs=1 count=123456 status=none"
                 + " && dd if=/dev/urandom of=" + Q(served / "Album" / "inner" / "two.jpg") + " bs=1 count=789 status=none"
                 + " && dd if=/dev/urandom of=" + Q(served / "Intro.wav") + " bs=1 count=4000 status=none"
                 + " && echo notes > " + Q(served / "notes.txt")), 0);
    LinkPeerProcess peer(served.string());
    // A port of 0 or less means that the peer did not start; its error output then explains the
    // failure.
    ASSERT_GT(peer.Port(), 0) << peer.Errors();
    // The link must be registered as the current one before the frame opens the list of
    // connections.
    SetCurrentLinkId(AddCaughtLink("127.0.0.1", peer.Port()));

    CChildFrame* frame = Open(right, "Remote Connection");
    ASSERT_NE(frame, nullptr);
    CAppListView* list = frame->PaneHost()->GetListPane();
    ASSERT_NE(list, nullptr);
    auto labels = [&] {
        std::vector<std::string> shown;
        for (const auto& row : list->Location().Rows())
            shown.push_back(row->Label());
        std::sort(shown.begin(), shown.end());
        return shown;
    };
    // Sends press and release straight to the icon view, so the test needs no keyboard focus.
    auto key = [&](Qt::Key pressed) {
        QKeyEvent press(QEvent::KeyPress, pressed, Qt::NoModifier);
        QCoreApplication::sendEvent(list->IconView(), &press);
        QKeyEvent release(QEvent::KeyRelease, pressed, Qt::NoModifier);
        QCoreApplication::sendEvent(list->IconView(), &release);
    };
    // A failed assertion inside a lambda leaves only the lambda; the test itself runs on and
    // reports its later checks too.
    auto open = [&](const std::string& name) {
        ASSERT_TRUE(list->SelectItemByName(name)) << name;
        key(Qt::Key_Return);
    };
    auto ls = [&](const fs::path& folder) {
        std::string out;
        testing::RunProgram({"sh", "-c", "cd " + Q(folder) + " && ls -A | sort"}, &out);
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    };
    EXPECT_EQ(labels(), (std::vector<std::string>{"Serial Link", "Tcp/ip Link"}));

    open("Tcp/ip Link");
    // The answer comes from another process, so the rows appear some time after the key press.
    // Waiting for a condition up to a deadline avoids a fixed pause.
    EXPECT_TRUE(WaitUntil([&] { return !list->Location().Rows().empty(); }, vistrel::testing::kStateDeadlineMs));
    EXPECT_EQ(labels(), std::vector<std::string>{"C:\\ (Studio)"});
    EXPECT_EQ(list->Location().Rows()[0]->Kind(), LinkDrive);

    open("C:\\ (Studio)");
    // The path changes at once, before the rows of the new folder have arrived.
    EXPECT_EQ(list->CurrentFolder().Path(), "C:\\");
    const std::vector<std::string> top = ls(served);
    // Waits for the number of entries that ls counted, here 4, and then compares the names
    // themselves.
    EXPECT_TRUE(WaitUntil([&] { return list->Location().Rows().size() == top.size(); }, vistrel::testing::kStateDeadlineMs));
    EXPECT_EQ(Names(list), top);
    for (const auto& row : list->Location().Rows())
        EXPECT_EQ(row->Kind(), fs::is_directory(served / row->GetFileName()) ? LinkFolder : LinkFile)
            << row->GetFileName();

    // The folder sizes come from the far computer.
    EXPECT_TRUE(frame->OnCommand(kCmdFolderSizes));
    auto sizeOf = [&](const std::string& name) {
        for (const auto& row : list->Location().Rows())
            if (row->GetFileName() == name)
                return GetCellText(*row, 2, list->ViewMode());
        return std::string("?");
    };
    // The size cells stay empty until the far computer has answered, so an empty text means not
    // yet known and 0 is a real result.
    EXPECT_TRUE(WaitUntil([&] { return sizeOf("Album") != "" && sizeOf("Empty") != ""; }, vistrel::testing::kStateDeadlineMs));
    std::string album;
    testing::RunProgram({"sh", "-c", "find " + Q(served / "Album") + " -type f -printf '%s\\n' | awk '{s+=$1} END {print s}'"},
        &album);
    // 123456 + 789 = 124245, which the list shows with a thousands separator.
    EXPECT_EQ(album, "124245\n");
    EXPECT_EQ(sizeOf("Album"), "124,245");
    EXPECT_EQ(sizeOf("Empty"), "0");

    open("Album");
    EXPECT_EQ(list->CurrentFolder().Path(), "C:\\Album");
    const std::vector<std::string> inAlbum = ls(served / "Album");
    // Album holds 2 entries and the drive 4, so the count cannot be met by the old rows.
    EXPECT_TRUE(WaitUntil([&] { return list->Location().Rows().size() == inAlbum.size(); }, vistrel::testing::kStateDeadlineMs));
    EXPECT_EQ(Names(list), inAlbum);
    fs::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(frame->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/explorer-linked-computer.png"));

    // Back up: the drive, then the link's drive list.
    key(Qt::Key_Backspace);
    EXPECT_EQ(list->CurrentFolder().Path(), "C:\\");
    key(Qt::Key_Backspace);
    // Above the drive comes the link's own list of drives, so the second step up ends there and
    // not at the list of connections.
    EXPECT_EQ(list->CurrentFolder().Path(), "Tcp/ip Link");
    EXPECT_TRUE(WaitUntil([&] { return labels() == std::vector<std::string>{"C:\\ (Studio)"}; }, vistrel::testing::kStateDeadlineMs));
    frame->close();
    ShutDownExplorerLinks();
    // Shutting down the links ends the connection on this side only; the peer process has to
    // survive it.
    EXPECT_TRUE(peer.Running()) << peer.Errors();
}

} // namespace
} // namespace vistrel
