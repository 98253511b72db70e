// A slideshow saved, removed, loaded and saved again, through File > Save
// slideshow, Remove slideshow and Load slideshow as a user does: every
// later save writes the chunks of the first, byte for byte, but the save
// time in "PROI" (a load changes nothing of the slideshow), whether the
// program that saved it loads it again or a freshly started program does.
// The slideshows are made as a user makes them: photos of several shapes
// with pans, more than the window shows; one with pans, a title,
// transitions, music, markers and a disc chapter list typed into the disc
// workspace; one of 1000 slides made by 20 drops of 50 photos from the file
// manager.

#include "controls/tests/SkinTestSupport.h"
#include "editing/StoryboardLayout.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "publishing/disc/DiscProject.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/OverviewScroll.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/arranger/tests/ViewMouse.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/ChildCase.h"
#include "shell/tests/DiscSupport.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/Settle.h"
#include "shell/tests/StoryboardSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

using namespace vistrel;
using vistrel::testing::Centre;
using vistrel::testing::ChooseFromSlideMenu;
using vistrel::testing::Choose;
using vistrel::testing::ChooseFromToolMenu;
using vistrel::testing::ClickRow;
using vistrel::testing::ClickToolButton;
using vistrel::testing::DialogAnswers;
using vistrel::testing::DropFiles;
using vistrel::testing::DropListSelection;
using vistrel::testing::FileList;
using vistrel::testing::FindShown;
using vistrel::testing::LeftClick;
using vistrel::testing::PressKey;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::SettleUntil;
using vistrel::testing::SlideRect;
using vistrel::testing::Slides;
using vistrel::testing::SpotOf;

namespace fs = std::filesystem;

std::string FileBytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One chunk of a RIFF file that holds data: its lists' types and its id,
// joined by "/", and its bytes.
struct FileChunk {
    std::string path;
    std::string bytes;
};

// Where the save time lies in "PROI".
constexpr size_t kSaveTimeOffset = 484;

uint32_t Le32(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8
        | uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// The data chunks of `bytes[from, to)`, in file order, under `path`; the
// save time of "PROI" is blanked. A chunk that runs past its list ends the
// walk with one named "(damaged)".
void WalkChunks(const std::string& bytes, size_t from, size_t to, const std::string& path, std::vector<FileChunk>& out)
{
    size_t at = from;
    while (at + 8 <= to) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = Le32(bytes, at + 4);
        if (size > to - at - 8) {
            out.push_back({ path + "(damaged)", bytes.substr(at) });
            return;
        }
        if ((id == "RIFF" || id == "LIST") && size >= 4) {
            WalkChunks(bytes, at + 12, at + 8 + size, path + id + ":" + bytes.substr(at + 8, 4) + "/", out);
        } else {
            FileChunk chunk { path + id, bytes.substr(at + 8, size) };
            if (id == "PROI" && chunk.bytes.size() >= kSaveTimeOffset + 4)
                chunk.bytes.replace(kSaveTimeOffset, 4, 4, '\0');
            out.push_back(std::move(chunk));
        }
        at += 8 + size + (size & 1);
    }
}

std::vector<FileChunk> ChunksOf(const std::string& bytes)
{
    std::vector<FileChunk> chunks;
    WalkChunks(bytes, 0, bytes.size(), "", chunks);
    return chunks;
}

std::string Hex(const std::string& bytes, size_t at, size_t count)
{
    std::string text;
    char digits[4];
    for (size_t i = at; i < bytes.size() && i < at + count; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", unsigned(uint8_t(bytes[i])));
        text += digits;
    }
    return text;
}

// Whether `later` holds the chunks of `first` in their order with their
// bytes; else the first that differs, and how, for the failure message.
::testing::AssertionResult SameChunks(const std::string& first, const std::string& later)
{
    const std::vector<FileChunk> a = ChunksOf(first);
    const std::vector<FileChunk> b = ChunksOf(later);
    int differing = 0;
    std::string report;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string wasPath = i < a.size() ? a[i].path : "(none)";
        const std::string nowPath = i < b.size() ? b[i].path : "(none)";
        if (wasPath == nowPath && a[i].bytes == b[i].bytes)
            continue;
        if (++differing > 4)
            continue;
        report += "\n chunk " + std::to_string(i) + ": " + wasPath + " (" + std::to_string(i < a.size() ? a[i].bytes.size() : 0)
            + " bytes) became " + nowPath + " (" + std::to_string(i < b.size() ? b[i].bytes.size() : 0) + " bytes)";
        if (i < a.size() && i < b.size()) {
            size_t at = 0;
            while (at < a[i].bytes.size() && at < b[i].bytes.size() && a[i].bytes[at] == b[i].bytes[at])
                ++at;
            report += ", from byte " + std::to_string(at) + ": " + Hex(a[i].bytes, at, 16) + " became "
                + Hex(b[i].bytes, at, 16);
        }
    }
    if (differing == 0 && !a.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.size() << " chunks and " << b.size() << ", " << differing
                                         << " differ:" << report;
}

// The slideshow file's marker records ("crsr"): position and name.
std::string MarkerList(const std::string& bytes)
{
    std::string list;
    for (const FileChunk& chunk : ChunksOf(bytes))
        if (chunk.path.ends_with("LIST:crss/crsr") && chunk.bytes.size() >= 42)
            list += std::to_string(Le32(chunk.bytes, 0)) + " "
                + std::string(chunk.bytes.c_str() + 12, strnlen(chunk.bytes.c_str() + 12, 30)) + "|";
    return list;
}

// The open slideshow of that file name, or null.
ProjektInfo* OpenSlideshowNamed(const std::string& name)
{
    for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
        if (name == AsProjekt(n)->name)
            return AsProjekt(n);
    return nullptr;
}

// Removes the active slideshow, loads `dsq` and saves it `cycles` times
// through the file menu; the bytes of each save.
void LoadAndSaveAgain(CMainFrame& frame, ui::ScriptedRequesters& requesters, const fs::path& dsq, size_t slides,
    int cycles, std::vector<std::string>& saves)
{
    for (int cycle = 0; cycle < cycles; ++cycle) {
        ChooseFromToolMenu(frame, 0, { "Remove slideshow..." });
        QCoreApplication::processEvents();
        ASSERT_EQ(OpenSlideshowNamed(dsq.filename().string()), nullptr) << "removed";
        requesters.QueueFileDialogAnswer({ true, { dsq.string() }, 0 });
        ChooseFromToolMenu(frame, 0, { "Load slideshow..." });
        ProjektInfo* loaded = GetActiveProjekt();
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(OpenSlideshowNamed(dsq.filename().string()), loaded);
        ASSERT_EQ(Slides(loaded).size(), slides);
        ChooseFromToolMenu(frame, 0, { "Save slideshow..." });
        saves.push_back(FileBytesOf(dsq));
    }
}

void ExpectSavesAlike(const std::vector<std::string>& saves, size_t count)
{
    ASSERT_EQ(saves.size(), count);
    ASSERT_FALSE(saves[0].empty());
    for (size_t i = 1; i < saves.size(); ++i)
        EXPECT_TRUE(SameChunks(saves[0], saves[i])) << "save " << i + 1 << " against the first\n markers first: "
                                                    << MarkerList(saves[0]) << "\n markers now: " << MarkerList(saves[i]);
}

void ExpectOnlyFileDialogs(const ui::ScriptedRequesters& requesters)
{
    EXPECT_EQ(requesters.PendingAnswers(), 0u);
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog)
            ADD_FAILURE() << "shown: " << shown.text;
}

void ClearChanges()
{
    if (!Engine())
        return;
    for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
        AsProjekt(n)->changeCounter = 0;
}

// The slideshow that a freshly started program loads and saves again, and
// the program folder it runs with: the one of the program that saved it.
constexpr const char* kFreshProgramSlideshow = "VISTREL_TEST_FRESH_PROGRAM_SLIDESHOW";
constexpr const char* kFreshProgramFolder = "VISTREL_TEST_FRESH_PROGRAM_FOLDER";

// The freshly started program, in a process of its own with the program
// folder of the one that saved the slideshow (its ini files, its
// transitions): File > Load slideshow... opens it, File > Save slideshow...
// saves it untouched.
void LoadAndSaveInAFreshProgram()
{
    const fs::path dsq = std::getenv(kFreshProgramSlideshow);
    const char* folder = std::getenv(kFreshProgramFolder);
    ASSERT_NE(folder, nullptr);
    const std::string own = std::getenv("VISTREL_HOME") ? std::getenv("VISTREL_HOME") : "";
    setenv("VISTREL_HOME", folder, 1);
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        requesters.QueueFileDialogAnswer({ true, { dsq.string() }, 0 });
        ChooseFromToolMenu(frame, 0, { "Load slideshow..." });
        ASSERT_NE(OpenSlideshowNamed(dsq.filename().string()), nullptr);
        ASSERT_EQ(GetActiveProjekt(), OpenSlideshowNamed(dsq.filename().string()));
        ChooseFromToolMenu(frame, 0, { "Save slideshow..." });
        ClearChanges();
    });
    setenv("VISTREL_HOME", own.c_str(), 1);
    EXPECT_EQ(code, 0);
    ExpectOnlyFileDialogs(requesters);
}

// A case only in the process that SavedByAFreshProgram starts.
class FreshProgramLoadSaveRun : public ::testing::Test {
    void TestBody() override { LoadAndSaveInAFreshProgram(); }
};
const bool kFreshProgramLoadSaveRegistered = [] {
    if (!std::getenv(kFreshProgramSlideshow))
        return false;
    ::testing::RegisterTest("FreshProgramLoadSave", "LoadsAndSavesTheSlideshow", nullptr, nullptr, __FILE__,
        __LINE__, [] { return new FreshProgramLoadSaveRun; });
    return true;
}();

// Starts the program afresh with the program folder `home` (that of the
// program that saved `dsq`, which has ended); it loads `dsq` and saves it
// again (ten minutes at the most). The bytes it saved.
std::string SavedByAFreshProgram(const fs::path& home, const fs::path& dsq)
{
    const fs::path errors = dsq.parent_path() / "fresh-program.log";
    const fs::file_time_type before = fs::last_write_time(dsq);
    const int status = vistrel::testing::RunChildCase("FreshProgramLoadSave.*",
        { { kFreshProgramSlideshow, dsq.string() }, { kFreshProgramFolder, home.string() } }, errors,
        std::chrono::minutes(10));
    EXPECT_EQ(status, 0) << "the fresh program:\n" << FileBytesOf(errors);
    EXPECT_NE(fs::last_write_time(dsq), before) << "the fresh program saved the slideshow";
    return FileBytesOf(dsq);
}

TEST(SaveLoadCycleProgram, LoadAndSaveAgainWritesTheChunksOfTheFirstSave)
{
    ProgramHome home;
    const fs::path media = home.Path() / "Pictures";
    fs::create_directories(media);
    // Landscape, portrait and wide photos, four of each: more slides than
    // the storyboard shows at once. The pan of each is kept in the photo's
    // own pixels.
    const std::vector<std::pair<std::string, std::string>> shapes
        = { { "Wide", "1000x450" }, { "Tall", "400x700" }, { "Plain", "640x480" } };
    std::vector<std::string> names;
    for (int i = 1; i <= 4; ++i)
        for (const auto& [shape, size] : shapes) {
            names.push_back(shape + std::to_string(i) + ".jpg");
            ASSERT_EQ(RunProgram({ "convert", "-size", size, "gradient:#2F7FE0-#F4D35E", (media / names.back()).string() }), 0);
        }
    const fs::path dsq = home.Path() / "Cycle.dsq";

    ui::ScriptedRequesters requesters;
    std::vector<std::string> saves;
    vistrel::testing::WithFileListAt(media, [&](CMainFrame& frame, CAppListView& list) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(SettleUntil([&] { return list.Model().rowCount() == int(names.size()); }, 120000));
        ASSERT_NO_FATAL_FAILURE(vistrel::testing::DragRowsOntoStoryboard(list, project, media, names));
        ASSERT_EQ(Slides(project).size(), names.size());
        const QStringList moves[] = { { "Movement", "50 % left -> right" }, { "Movement", "Zoom in" },
            { "Movement", "50 % left -> right" } };
        for (size_t i = 0; i < 3; ++i)
            ChooseFromSlideMenu(view, project, Slides(project)[i], kSpotEffectsButton, moves[i]);
        EXPECT_GT(GetStoryboardWidth(project), TrackViewRegion(FirstTrack(project), 0).width)
            << "the storyboard is wider than the window";
        requesters.QueueFileDialogAnswer({ true, { dsq.string() }, 0 });
        ChooseFromToolMenu(frame, 0, { "Save slideshow..." });
        saves.push_back(FileBytesOf(dsq));
        LoadAndSaveAgain(frame, requesters, dsq, names.size(), 3, saves);
        // The user leaves the program in the expert interface, where the
        // next start shows slideshows on the timeline.
        shell::CRud4View* shown = vistrel::testing::ViewOf(GetActiveProjekt());
        ASSERT_NE(shown, nullptr);
        QWidget* expert = shown->HeaderControl(33799);
        ASSERT_NE(expert, nullptr);
        QTest::mouseClick(expert, Qt::LeftButton);
        vistrel::testing::Settle(120);
        ASSERT_FALSE(StoryboardLayout().IsStoryboardDisplay(GetActiveProjekt())) << "Expert shows the timeline";
        ClearChanges();
    });
    ExpectSavesAlike(saves, 4);
    ExpectOnlyFileDialogs(requesters);
    // A freshly started program loads it and saves it untouched.
    ASSERT_FALSE(saves.empty());
    EXPECT_TRUE(SameChunks(saves[0], SavedByAFreshProgram(home.Path(), dsq))) << "saved again by a fresh program";
}

// Types `text` into the menu text column of `item` of the disc's movie
// tree: F2 opens the editor, the keys go in, Return closes it.
void TypeMenuText(QTreeWidget* tree, QTreeWidgetItem* item, const QString& text)
{
    tree->setFocus();
    tree->setCurrentItem(item, 2);
    QTest::keyClick(tree->viewport(), Qt::Key_F2);
    QLineEdit* editor = nullptr;
    for (QLineEdit* line : tree->viewport()->findChildren<QLineEdit*>())
        if (line->isVisible())
            editor = line;
    ASSERT_NE(editor, nullptr) << "F2 opened no editor";
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// Pans, a zoom, a title, two transitions, music, numbered markers where
// slides begin (beside the start marker and the slides' chapter markers)
// and the disc's chapter texts.
TEST(SaveLoadCycleProgram, ARichSlideshowComesBackAsItWasSaved)
{
    ProgramHome home;
    const fs::path media = home.Path() / "Holiday";
    fs::create_directories(media);
    std::vector<std::string> photos;
    const char* looks[] = { "gradient:#2F7FE0-#F4D35E", "gradient:#1B5E20-#A5D6A7", "plasma:fractal",
        "radial-gradient:#E3B341-#3FB950", "gradient:#E5484D-#F9A03F" };
    for (int i = 0; i < 5; ++i) {
        photos.push_back((media / ("Photo" + std::to_string(i + 1) + ".jpg")).string());
        ASSERT_EQ(RunProgram({ "convert", "-seed", "7", "-size", i % 2 ? "320x480" : "640x400", looks[i], photos.back() }), 0);
    }
    const std::string music = (media / "Waves.wav").string();
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music, "synth", "12", "sine", "220-880" }), 0);
    const fs::path dsq = home.Path() / "Rich.dsq";

    ui::ScriptedRequesters requesters;
    DialogAnswers answers;
    std::vector<std::string> saves;
    std::string markers;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, photos));
        ASSERT_EQ(Slides(project).size(), 5u);
        ChooseFromSlideMenu(view, project, Slides(project)[0], kSpotEffectsButton, { "Movement", "50 % left -> right" });
        ChooseFromSlideMenu(view, project, Slides(project)[2], kSpotEffectsButton, { "Movement", "Zoom in" });
        ChooseFromSlideMenu(view, project, Slides(project)[3], kSpotEffectsButton, { "Movement", "50 % left -> right" });
        ChooseFromSlideMenu(view, project, Slides(project)[0], kSpotTransition, { "CrossFade" });
        ChooseFromSlideMenu(view, project, Slides(project)[2], kSpotTransition, { "Wipe from Left" });
        // A title on the second slide from its title button.
        answers.Add([](QDialog& dialog) {
            auto* text = dialog.findChild<QTextEdit*>("781");
            auto* ok = dialog.findChild<QPushButton*>("1");
            if (!text || !ok) {
                ADD_FAILURE() << "not the title editor: " << dialog.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            LeftClick(text->viewport(), text->viewport()->rect().center());
            QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(text, "On the beach");
            LeftClick(ok, ok->rect().center());
            return dialog.result();
        });
        LeftClick(view, Centre(SpotOf(project, Slides(project)[1], kSpotTitleButton)));
        vistrel::testing::Settle(120);
        EXPECT_EQ(answers.Pending(), 0u) << "the title editor opened";
        // The music onto the first slide goes to the sound track.
        ASSERT_TRUE(DropFiles(*view, { music }, Centre(SlideRect(project, Slides(project)[0])) - QPoint(20, 0)));
        vistrel::testing::Settle(120);
        // Numbered markers where the third and the fifth slide begin: a
        // click on a slide puts the start marker there, Edit > Set marker >
        // Marker n sets marker n at it.
        constexpr uint32_t kSetMarker1 = 32843;
        for (uint32_t n : { 1u, 2u }) {
            LeftClick(view, Centre(SlideRect(project, Slides(project)[2 * n])));
            vistrel::testing::Settle(60);
            EXPECT_TRUE(Choose(frame, kSetMarker1 + n - 1));
        }
        requesters.QueueFileDialogAnswer({ true, { dsq.string() }, 0 });
        ChooseFromToolMenu(frame, 0, { "Save slideshow..." });
        ClearChanges();

        // The disc workspace: a new disc takes the slideshow as its movie;
        // the chapters get their menu texts.
        ClickToolButton(frame, 3);
        ASSERT_EQ(frame.GetWorkspace(), 1);
        ClickToolButton(frame, 6);
        requesters.QueueFileDialogAnswer({ true, { dsq.string() }, 0 });
        ChooseFromToolMenu(frame, 0, { "Load slideshow..." });
        auto* tree = FindShown<QTreeWidget>("MovieTree");
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        ASSERT_EQ(tree->topLevelItem(0)->childCount(), 5);
        const char* texts[] = { "Arrival", "Beach", "Harbour", "Hills", "Home" };
        for (int c = 0; c < 5; ++c)
            TypeMenuText(tree, tree->topLevelItem(0)->child(c), texts[c]);
        if (ProjektInfo* disc = GetDiscProject())
            disc->changeCounter = 0;
        ClickToolButton(frame, 2);
        ASSERT_EQ(frame.GetWorkspace(), 0);
        ASSERT_NE(GetActiveProjekt(), nullptr);
        ChooseFromToolMenu(frame, 0, { "Save slideshow..." });
        saves.push_back(FileBytesOf(dsq));
        markers = MarkerList(saves.back());
        LoadAndSaveAgain(frame, requesters, dsq, 5, 2, saves);
        ClearChanges();
        if (ProjektInfo* disc = GetDiscProject())
            disc->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
    ExpectSavesAlike(saves, 3);
    ExpectOnlyFileDialogs(requesters);
    // What the file holds: the music, the title, both transitions, the
    // chapter texts, the numbered markers among the others.
    ASSERT_FALSE(saves.empty());
    for (const char* held : { "Waves.wav", "On the beach", "Wipe from Left", "Arrival", "Home" })
        EXPECT_NE(saves[0].find(held), std::string::npos) << held;
    EXPECT_NE(markers.find(" 1|"), std::string::npos) << markers;
    EXPECT_NE(markers.find(" 2|"), std::string::npos) << markers;
    EXPECT_NE(markers.find(" Photo3.jpg|"), std::string::npos) << markers;
    // A freshly started program loads it and saves it untouched.
    EXPECT_TRUE(SameChunks(saves[0], SavedByAFreshProgram(home.Path(), dsq))) << "saved again by a fresh program";
}

// 1000 slides made as a user makes them from the file manager: 20 film
// rolls of 50 photos, each roll's folder shown, its photos selected with a
// click on the first and Shift+End and dragged onto the middle of the
// storyboard, among the slides of the rolls before; a click on a slide
// puts the start marker on it. The save gives every slide a chapter marker
// for the disc, and that slide's stands where the start marker is.
TEST(SaveLoadCycleProgram, AThousandSlidesFromTwentyDropsComeBackAsSaved)
{
    ProgramHome home;
    const fs::path one = home.Path() / "one.jpg";
    ASSERT_EQ(RunProgram({ "convert", "-size", "64x48", "gradient:#2F7FE0-#F4D35E", one.string() }), 0);
    std::vector<fs::path> rolls;
    for (int roll = 1; roll <= 20; ++roll) {
        char folder[32];
        std::snprintf(folder, sizeof folder, "Roll%02d", roll);
        rolls.push_back(home.Path() / "Pictures" / folder);
        fs::create_directories(rolls.back());
        for (int i = 1; i <= 50; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "p%04d.jpg", 50 * (roll - 1) + i);
            fs::copy_file(one, rolls.back() / name);
        }
    }
    const fs::path dsq = home.Path() / "Thousand.dsq";

    ui::ScriptedRequesters requesters;
    std::vector<std::string> saves;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        for (const fs::path& roll : rolls) {
            ShowFolderInFileManager(0, roll.string());
            CAppListView* list = FileList();
            ASSERT_NE(list, nullptr);
            ASSERT_TRUE(SettleUntil([&] { return list->Model().rowCount() == 50; }, vistrel::testing::kStateDeadlineMs)) << roll;
            QAbstractItemView* rows = list->ActiveView();
            ClickRow(rows, list->Model().index(0, 0));
            list->StopAllPreviews();
            PressKey(rows, Qt::Key_End, Qt::ShiftModifier);
            QCoreApplication::processEvents();
            ASSERT_EQ(list->SelectedPaths().size(), 50u) << roll;
            ASSERT_TRUE(DropListSelection(*list, view, view->rect().center())) << roll;
        }
        ASSERT_EQ(Slides(project).size(), 1000u);
        // A click on the seventh slide puts the start marker there.
        LeftClick(view, Centre(SlideRect(project, Slides(project)[6])));
        vistrel::testing::Settle(60);
        requesters.QueueFileDialogAnswer({ true, { dsq.string() }, 0 });
        ChooseFromToolMenu(frame, 0, { "Save slideshow..." });
        saves.push_back(FileBytesOf(dsq));
        LoadAndSaveAgain(frame, requesters, dsq, 1000, 1, saves);
        ClearChanges();
    });
    EXPECT_EQ(code, 0);
    ExpectSavesAlike(saves, 2);
    // The save gave every slide its chapter marker; the seventh slide's,
    // from the last roll, stands where the start marker is.
    ASSERT_FALSE(saves.empty());
    EXPECT_NE(MarkerList(saves[0]).find("|2646000 S|2646000 p0953.jpg|"), std::string::npos) << MarkerList(saves[0]);
    ExpectOnlyFileDialogs(requesters);
}

} // namespace
