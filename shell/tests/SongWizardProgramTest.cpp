// The song wizard (command 22764) in the whole program over a small pool
// made with sox: loops of one and two bars at a stored tempo of 120 in the
// instrument folders Drums, Bass, Vocals and "FX Hits". The style HipHop of
// the table "Basic_6B" proposes Drums, Bass and Vocals; song lengths round
// to whole groups of four bars and stop at 1800 bars; Escape during a pass
// leaves the saved slideshow as it was; hard-disk copies of loops stay in
// the project folder whatever the style table's name holds.

#include "controls/dialogs/DialogRun.h"
#include "controls/tests/SkinTestSupport.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "engine/wave/WaveMetadata.h"
#include "explorer/SoundPoolCatalog.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/tests/FileText.h"
#include "platform/ui/KeyTracker.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/Profile.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/Settle.h"
#include "shell/tests/SongPoolSupport.h"
#include "tempo/SongWizardDlg.h"
#include "tempo/SoundPoolProvider.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::MakePool;
namespace fs = std::filesystem;

// Both numbers go to RouteMainCommand in the helpers below, so they can be used only with the
// frame that RunProgramInProcess hands to a test.
constexpr uint32_t kSongWizardCommand = 22764;
constexpr uint32_t kAddTrackCommand = 33564;

using vistrel::testing::Settle;

// Chooses the style named `style` in the style chooser.
void AnswerStyle(const std::string& style)
{
    // The runner is called later, when the program opens a dialog, so it holds its own copy of
    // `style`. It stays in force after this function returns; each test that sets it ends with
    // SetDialogRunner({}).
    SetDialogRunner([style](QDialog& dialog) {
        auto* chooser = dynamic_cast<CSongWizStyleDlg*>(&dialog);
        // Only the style chooser gets an answer here. A dialog of another type is turned down at
        // once.
        if (!chooser)
            return int(QDialog::Rejected);
        // MatchFixedString compares the whole text and ignores case: "hiphop" would find "HipHop",
        // but "Hip" would not.
        QList<QListWidgetItem*> const items
            = chooser->List()->findItems(QString::fromStdString(style), Qt::MatchFixedString);
        // When no item has the name, the row the chooser had selected itself is the one accepted.
        if (!items.isEmpty())
            chooser->List()->setCurrentItem(items.front());
        chooser->accept();
        return chooser->result();
    });
}

// Sends the command and handles events until the wizard is there with a pool and a chosen style
// (an index of 0 or more), or the deadline has passed. The result is null when no wizard has
// opened by then, so callers assert on it before they use it.
CSongWizardDlg* OpenWizard(CMainFrame& frame)
{
    EXPECT_TRUE(RouteMainCommand(frame, kSongWizardCommand, 0));
    // The conditions stand in the order in which they become readable: first the window, then its
    // pool pointer, then the style index. The short circuit of && keeps a pool that is not yet set
    // from being dereferenced.
    const QDeadlineTimer until(vistrel::testing::kStateDeadlineMs);
    while (!until.hasExpired()
        && !(OpenedSongWizard() && OpenedSongWizard()->Wizard().pool
            && OpenedSongWizard()->Wizard().pool->GetCurrentStyle() >= 0))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return OpenedSongWizard();
}

// A track more, as Shift+L adds it.
void AddTrack(CMainFrame& frame, const ProjektInfo* project)
{
    // Read before the command, so the check below asks for exactly one more track whatever number
    // the slideshow began with.
    int32_t const tracks = project->trackCount;
    EXPECT_TRUE(RouteMainCommand(frame, kAddTrackCommand, 0));
    Settle(50);
    EXPECT_EQ(project->trackCount, tracks + 1);
}

// QTest::mouseClick delivers press and release before it returns, so work that the button does
// directly is finished by then. What it only posts is handled by the Settle that usually follows.
void ClickWizardControl(CSongWizardDlg& wizard, int id) { QTest::mouseClick(wizard.Control(id), Qt::LeftButton); }

// Enters a length in seconds, not bars, by key events, so the field sees it as a user's input,
// which setText would not give. The old text is selected and deleted first; otherwise the digits
// would be added to it. The cast relies on kSongLengthEdit naming a QLineEdit.
void TypeWizardLength(CSongWizardDlg& wizard, const char* seconds)
{
    auto* edit = static_cast<QLineEdit*>(wizard.Control(kSongLengthEdit));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromUtf8(seconds));
}

// Bars of wizard objects per track.
std::map<int32_t, int32_t> WizardBarsPerTrack(const ProjektInfo* p)
{
    // A track gets an entry only when it holds an object of the wizard. An empty map therefore
    // means that nothing was laid, and size() is the number of tracks the wizard used.
    std::map<int32_t, int32_t> bars;
    // Samples in a bar of four beats: 4 * 60 / tempo seconds times the rate. At a rate of 44100
    // and 120 BPM that is 240 * 44100 / 120 = 88200.
    auto const bar = int32_t(240.0 * p->rate / p->tempo);
    // Half a bar is added before the division so that each length goes to the nearest bar. With
    // bars of 88200 samples, an object of 88199 still counts as 1, where plain integer division
    // would give 0.
    for (int32_t t = 0; t < p->trackCount; ++t)
        for (const PlayListEntry* o = FirstTrackEntry(TrackAt(p, t)); o; o = NextEntry(o))
            if (o->flags2 & kEntryMadeByWizard)
                bars[t] += (o->end - o->start + bar / 2) / bar;
    return bars;
}

// Ends playback first and closes the window last. Null is accepted, and the tests do not use their
// wizard pointer after this call.
void CloseWizard(CSongWizardDlg* wizard)
{
    if (!wizard)
        return;
    ClickWizardControl(*wizard, kSongStop);
    // Playback that still runs after the Stop button is ended directly, so the window is not
    // closed over a playing song.
    if (Audio().IsPlaying())
        Audio().StopPlayback();
    QTest::mouseClick(wizard->Control(2), Qt::LeftButton);
    Settle(50);
}

using vistrel::testing::ReadText;

// The file with the time of saving in its project record ("PROI", word
// 484) cleared: two saves a second apart differ there only.
std::string WithoutSaveTime(std::string file)
{
    // The word starts 8 bytes after the tag plus 484, and the test for 488 leaves room for its 4
    // bytes. npos must be ruled out first: npos + 8 + 488 wraps round to 495 and would pass the
    // size test for nearly any file. A file without the record, or with one too short, comes back
    // unchanged.
    size_t const record = file.find("PROI");
    if (record != std::string::npos && record + 8 + 488 <= file.size())
        file.replace(record + 8 + 484, 4, 4, '\0');
    return file;
}

// Creates songs of three lengths in one run of the program, each replacing the last, and compares
// the bars laid with the wizard's own count and with the length field. The pool and the ini file
// are written before the program starts, since it finds the pool through them.
TEST(SongWizardProgram, HipHopProposesItsInstrumentsAndLengthsRoundToFourBarsUpTo1800)
{
    ProgramHome home;
    MakePool(home.Path(), "Basic_6B", false);
    ui::ScriptedRequesters requesters;
    // A fixed seed makes the wizard's random choices the same in each run.
    SongWizardRandom() = Rand15(7);
    AnswerStyle("HipHop");
    // An ASSERT inside this function leaves only the function, not the test. The clean-up and the
    // checks behind RunProgramInProcess still run after a failure in here.
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        CSongWizardDlg* wizard = OpenWizard(frame);
        ASSERT_NE(wizard, nullptr);
        auto* list = static_cast<QListWidget*>(wizard->Control(kSongInstrumentList));
        // Sets, so that the order of the list does not matter.
        std::set<std::string> checked;
        std::set<std::string> unchecked;
        for (int i = 0; i < list->count(); ++i)
            (list->item(i)->checkState() == Qt::Checked ? checked : unchecked)
                .insert(list->item(i)->text().toStdString());
        EXPECT_EQ(checked, (std::set<std::string> { "Bass", "Drums", "Vocals" }));
        EXPECT_EQ(unchecked, (std::set<std::string> { "FX Hits" }));
        EXPECT_EQ(static_cast<QLabel*>(wizard->Control(kSongStyleText))->text(), QStringLiteral("HipHop"));
        // QPixmap::save does not create folders and would return false without this one.
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(wizard->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/song-wizard.png"));

        // A new slideshow has instrument tracks for two: the third asks for
        // a track of its own first.
        TypeWizardLength(*wizard, "10");
        ClickWizardControl(*wizard, kSongCreate);
        Settle(50);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, TableText(612));
        // The refused request must not leave part of a song behind.
        EXPECT_TRUE(WizardBarsPerTrack(project).empty());
        AddTrack(frame, project);

        struct Case {
            const char* seconds;
            int32_t bars;
        };
        // At 120 BPM a bar lasts 2 s: 5 bars round down to 4, 7 up to 8.
        for (Case const c : { Case { "10", 4 }, Case { "14", 8 }, Case { "999999999", 1800 } }) {
            // The counts are compared with this case alone, so a Create that added to the earlier
            // song would show: after 4 bars the second case would find 12 instead of 8.
            TypeWizardLength(*wizard, c.seconds);
            ClickWizardControl(*wizard, kSongCreate);
            Settle(50);
            SCOPED_TRACE(c.seconds);
            EXPECT_EQ(wizard->Wizard().songBars, c.bars);
            EXPECT_NEAR(project->tempo, 120.0, 0.01);
            // Tracks are numbered from 0, so the fourth is 3. The size is checked as well because
            // the loop over an empty map would pass without testing a thing.
            std::map<int32_t, int32_t> const bars = WizardBarsPerTrack(project);
            EXPECT_EQ(bars.size(), 3u) << "one track per instrument";
            for (auto const& [track, count] : bars) {
                EXPECT_GE(track, 3) << "from the fourth track on";
                EXPECT_EQ(count, c.bars) << "track " << track;
            }
            // The field is rewritten with the length really made, at 2 s a bar: 10 becomes 8, 14
            // becomes 16, and 999999999 becomes 3600.
            EXPECT_EQ(static_cast<QLineEdit*>(wizard->Control(kSongLengthEdit))->text().toInt(), c.bars * 2);
            if (Audio().IsPlaying())
                ClickWizardControl(*wizard, kSongStop);
        }
        // The chosen instruments lead the style's entry now.
        char table[1024] = {};
        // The style table's name serves as the key in the section SongWizard. The function returns
        // the number of characters read, so 0 would mean no entry.
        EXPECT_GT(win::GetPrivateProfileString("SongWizard", "Basic_6B", "", table, sizeof table,
                      (home.Path() / "vistrel.ini").c_str()),
            0u);
        // rfind with position 0 can match only at the start, which makes this a test for a prefix.
        // What follows "Clubsounds:" is left open.
        EXPECT_EQ(std::string(table).rfind("HipHop:Bass,Drums,Vocals;Clubsounds:", 0), 0u) << table;
        CloseWizard(wizard);
        project->changeCounter = 0;
    });
    // The runner outlives the test, so it is removed here; otherwise it would answer the dialogs
    // of the next one.
    SetDialogRunner({});
    EXPECT_EQ(code, 0);
    // The message of the first Create, made one track short, is expected. Any other text shown
    // during the run fails the test.
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.text != TableText(612))
            ADD_FAILURE() << "shown: " << shown.text;
}

// (start, end) of the objects of a track.
std::vector<std::pair<int32_t, int32_t>> ObjectSpans(const ProjektInfo* p, int32_t track)
{
    // The positions are copied as values, so a list taken before a change can still be compared
    // after the wizard has removed or replaced the entries.
    std::vector<std::pair<int32_t, int32_t>> objects;
    for (const PlayListEntry* o = FirstTrackEntry(TrackAt(p, track)); o; o = NextEntry(o))
        objects.emplace_back(o->start, o->end);
    return objects;
}

// Follows one song through 16 bars, 24 after Append, 16 after Undo and 24 after Redo, then lays a
// single instrument again. Each step builds on the state the one before it left, so their order
// matters.
TEST(SongWizardProgram, AppendContinuesThePatternUndoRedoAndReplaceOneInstrument)
{
    ProgramHome home;
    MakePool(home.Path(), "Basic_6B", false);
    ui::ScriptedRequesters requesters;
    SongWizardRandom() = Rand15(11);
    AnswerStyle("HipHop");
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        // Three instruments need one track more than a new slideshow offers. Without it Create
        // would stop with a message, and this test allows none.
        AddTrack(frame, project);
        CSongWizardDlg* wizard = OpenWizard(frame);
        ASSERT_NE(wizard, nullptr);
        // Expects three tracks of the same length. The size is checked first, as a missing track
        // would otherwise go unnoticed by the loop.
        auto const uniform = [&](int32_t bars) {
            std::map<int32_t, int32_t> const perTrack = WizardBarsPerTrack(project);
            EXPECT_EQ(perTrack.size(), 3u);
            for (auto const& [track, count] : perTrack)
                EXPECT_EQ(count, bars) << "track " << track;
        };
        TypeWizardLength(*wizard, "32");
        ClickWizardControl(*wizard, kSongCreate);
        Settle(50);
        uniform(16);
        // The pattern has one entry per bar, and -1 follows the last. 16 bars fill entries 0 to
        // 15, so the mark stands at 16.
        EXPECT_EQ(wizard->Wizard().pattern[16], -1);

        TypeWizardLength(*wizard, "16");
        ClickWizardControl(*wizard, kSongAppend);
        Settle(50);
        uniform(24);
        // A reference to the live wizard, so the entries read here are those after the append.
        // Each bar in use must name a variation from 1 to variationLimit, across the seam between
        // old and new bars too.
        SongWizard const& w = wizard->Wizard();
        for (int32_t s = 0; s < 24; ++s)
            EXPECT_TRUE(w.pattern[size_t(s)] >= 1 && w.pattern[size_t(s)] <= w.variationLimit) << s;
        EXPECT_EQ(w.pattern[24], -1);
        // The typed 16 was the length to add; afterwards the field shows the whole song, 24 bars
        // of 2 s.
        EXPECT_EQ(static_cast<QLineEdit*>(wizard->Control(kSongLengthEdit))->text(), QStringLiteral("48"));

        ClickWizardControl(*wizard, kSongUndo);
        Settle(50);
        uniform(16);
        ClickWizardControl(*wizard, kSongRedo);
        Settle(50);
        uniform(24);

        // Drums alone laid again: the other instruments keep their loops.
        auto* list = static_cast<QListWidget*>(wizard->Control(kSongInstrumentList));
        // The drums are found by the folder in the path of a track's first object, so no order of
        // instruments is assumed. The remaining tracks from the fourth on are remembered, empty
        // ones included, and must be the same afterwards.
        std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> kept;
        int32_t drums = -1;
        for (int32_t t = 3; t < project->trackCount; ++t) {
            const PlayListEntry* first = FirstTrackEntry(TrackAt(project, t));
            if (first && std::string(first->text).find("/Drums/") != std::string::npos)
                drums = t;
            else
                kept[t] = ObjectSpans(project, t);
        }
        // -1 stays when no track holds drums, and it must not reach TrackAt as an index.
        ASSERT_GE(drums, 3);
        // Replace works on the checked instruments, so everything but Drums is unchecked.
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(
                list->item(i)->text() == QStringLiteral("Drums") ? Qt::Checked : Qt::Unchecked);
        std::vector<std::pair<int32_t, int32_t>> const before = ObjectSpans(project, drums);
        ClickWizardControl(*wizard, kSongReplace);
        Settle(50);
        uniform(24);
        for (auto const& [t, objects] : kept)
            EXPECT_EQ(ObjectSpans(project, t), objects) << "track " << t;
        // Only the start is compared. The new drums may mix the one-bar and the two-bar loop
        // differently, so the number and lengths of the objects can change while the total stays
        // at 24 bars.
        EXPECT_EQ(ObjectSpans(project, drums).front().first, before.front().first);
        CloseWizard(wizard);
        project->changeCounter = 0;
    });
    SetDialogRunner({});
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// The objects of the track whose first object comes from `folder`.
std::vector<const PlayListEntry*> InstrumentObjects(const ProjektInfo* p, const std::string& folder)
{
    // Stops at the first track that matches and returns an empty list when none does. The pointers
    // lead to live entries, so the list has to be fetched again after the wizard changes the song.
    // The slashes make sure that a folder is matched and not part of a file name.
    std::vector<const PlayListEntry*> objects;
    for (int32_t t = 3; t < p->trackCount && objects.empty(); ++t) {
        const PlayListEntry* first = FirstTrackEntry(TrackAt(p, t));
        if (first && std::string(first->text).find("/" + folder + "/") != std::string::npos)
            for (const PlayListEntry* o = first; o; o = NextEntry(o))
                objects.push_back(o);
    }
    return objects;
}

// Uses a pool with intro and ending loops for Drums and Bass but none for Vocals, so one song
// shows both cases. It then checks that an append keeps the endings last.
TEST(SongWizardProgram, IntrosOpenAndEndingsCloseTheSong)
{
    ProgramHome home;
    fs::path const pool = MakePool(home.Path(), "Basic_6B", false, true);
    {
        // The pool's harmonies, which its vocals do not have.
        std::ofstream inf(pool / "BPM.inf", std::ios::app);
        // Appended behind the section MakePool wrote. The inner block closes the stream, so the
        // text is in the file before the program starts.
        inf << "[HarmonyTable]\nSample1=Cmaj\nScale=Major\nInstrumentsWithoutHarmonies=Vocals\n";
    }
    ui::ScriptedRequesters requesters;
    SongWizardRandom() = Rand15(2);
    AnswerStyle("HipHop");
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        AddTrack(frame, project);
        CSongWizardDlg* wizard = OpenWizard(frame);
        ASSERT_NE(wizard, nullptr);
        // 10 bars: an intro bar, 8 main bars, an ending bar.
        TypeWizardLength(*wizard, "20");
        ClickWizardControl(*wizard, kSongCreate);
        Settle(50);
        EXPECT_EQ(wizard->Wizard().introBars, 1);
        EXPECT_EQ(wizard->Wizard().endingBars, 1);
        EXPECT_EQ(wizard->Wizard().songBars, 8);
        // The same bar length in samples as in WizardBarsPerTrack; the positions below are exact
        // multiples of it.
        auto const bar = int32_t(240.0 * project->rate / project->tempo);
        for (const char* instrument : { "Drums", "Bass" }) {
            SCOPED_TRACE(instrument);
            std::vector<const PlayListEntry*> const objects = InstrumentObjects(project, instrument);
            // Intro, at least one main loop and ending: with three objects, front(), [1] and
            // back() are different ones.
            ASSERT_GE(objects.size(), 3u);
            // The pool's drum files begin with "beat" and its bass files with "bass", so the
            // group's name gives "beatintro.wav" or "bassend.wav".
            std::string const group = std::string(instrument) == "Drums" ? "beat" : "bass";
            EXPECT_NE(std::string(objects.front()->text).find(group + "intro.wav"), std::string::npos);
            EXPECT_EQ(objects.front()->start, 0);
            EXPECT_EQ(objects.front()->end, bar);
            EXPECT_NE(std::string(objects[1]->text).find("/" + group), std::string::npos)
                << "the intro's group";
            EXPECT_NE(std::string(objects.back()->text).find(group + "end.wav"), std::string::npos);
            // The intro takes bar 0 and the main part bars 1 to 8, so the ending starts at 9 *
            // bar.
            EXPECT_EQ(objects.back()->start, 9 * bar);
        }
        std::vector<const PlayListEntry*> const vocals = InstrumentObjects(project, "Vocals");
        ASSERT_FALSE(vocals.empty());
        // The flag must be set on each object of Drums and Bass and on none of Vocals, which the
        // ini text lists under InstrumentsWithoutHarmonies.
        for (const char* instrument : { "Drums", "Bass", "Vocals" })
            for (const PlayListEntry* o : InstrumentObjects(project, instrument))
                EXPECT_EQ((o->flags2 & kEntryHarmony) != 0, std::string(instrument) != "Vocals") << o->text;
        EXPECT_EQ(HarmonyTable().scale, "Major");
        // The key Sample1 counts from 1, the array from 0.
        EXPECT_EQ(HarmonyTable().samples[0], "Cmaj");
        EXPECT_EQ(vocals.front()->start, bar) << "after the intros";
        EXPECT_EQ(vocals.back()->end, 9 * bar) << "no ending of its own";
        // The field counts intro and ending as well: 1 + 8 + 1 bars of 2 s.
        EXPECT_EQ(static_cast<QLineEdit*>(wizard->Control(kSongLengthEdit))->text(), QStringLiteral("20"));

        // Four bars more: the endings move behind them.
        if (Audio().IsPlaying())
            ClickWizardControl(*wizard, kSongStop);
        // 8 s are 4 bars, so the main part grows from 8 to 12 bars and the endings go from bar 9
        // to bar 13.
        TypeWizardLength(*wizard, "8");
        ClickWizardControl(*wizard, kSongAppend);
        Settle(50);
        for (const char* instrument : { "Drums", "Bass" }) {
            SCOPED_TRACE(instrument);
            // Fetched anew, as the append may have replaced the entries seen before.
            std::vector<const PlayListEntry*> const objects = InstrumentObjects(project, instrument);
            int endings = 0;
            for (const PlayListEntry* o : objects)
                endings += std::string(o->text).find("end.wav") != std::string::npos ? 1 : 0;
            // Exactly one: the old ending has to go from its place, not stay in the middle of the
            // song with a second one behind it.
            EXPECT_EQ(endings, 1);
            ASSERT_FALSE(objects.empty());
            EXPECT_NE(std::string(objects.back()->text).find("end.wav"), std::string::npos);
            EXPECT_EQ(objects.back()->start, 13 * bar);
        }
        EXPECT_EQ(InstrumentObjects(project, "Vocals").back()->end, 13 * bar);
        CloseWizard(wizard);
        project->changeCounter = 0;
    });
    SetDialogRunner({});
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// Saves the slideshow, breaks off a pass with Escape and saves again. Apart from the time of
// saving, the two files must be equal byte for byte.
TEST(SongWizardProgram, EscapeDuringAPassLeavesTheSavedSlideshowAsItWas)
{
    ProgramHome home;
    MakePool(home.Path(), "Basic_6B", false);
    ui::ScriptedRequesters requesters;
    SongWizardRandom() = Rand15(3);
    AnswerStyle("HipHop");
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        AddTrack(frame, project);
        // Saved after the track was added, so that this change belongs to the state the abort must
        // return to.
        fs::path const saved = home.Path() / "Before.dsh";
        ASSERT_EQ(SaveProjektFile(project, saved.string(), 1, 0), 1);
        std::string const before = ReadText(saved);
        CSongWizardDlg* wizard = OpenWizard(frame);
        ASSERT_NE(wizard, nullptr);
        TypeWizardLength(*wizard, "60");
        // Escape once the pass has placed a few loops.
        QTimer escape;
        // With an interval of 0 the timer fires whenever events are handled. The pass runs inside
        // the click below, so the press can only come while the pass itself lets events through.
        escape.setInterval(0);
        // -1 stands for "not pressed yet" and lets the timer press the key only once, however
        // often it fires.
        int32_t placedWhenPressed = -1;
        QObject::connect(&escape, &QTimer::timeout, [&] {
            if (wizard->Wizard().generating && wizard->Wizard().placedInPass >= 4 && placedWhenPressed < 0) {
                placedWhenPressed = wizard->Wizard().placedInPass;
                // The key is up again before the pass goes on, so the pass has to notice a press
                // that is already over.
                ui::SetKeyDownForTests(ui::VK_ESCAPE, true);
                ui::SetKeyDownForTests(ui::VK_ESCAPE, false);
            }
        });
        escape.start();
        ClickWizardControl(*wizard, kSongCreate);
        // The click has returned, so the pass has ended; a later press would no longer test it.
        escape.stop();
        Settle(50);
        EXPECT_GE(placedWhenPressed, 4);
        EXPECT_TRUE(wizard->Wizard().abortRequested);
        EXPECT_FALSE(Audio().IsPlaying());
        EXPECT_TRUE(WizardBarsPerTrack(project).empty());
        EXPECT_TRUE(wizard->Control(kSongCreate)->isEnabled());
        ASSERT_EQ(SaveProjektFile(project, saved.string(), 1, 0), 1);
        // Compared with == inside EXPECT_TRUE, since EXPECT_EQ would print both whole files on a
        // failure.
        EXPECT_TRUE(WithoutSaveTime(ReadText(saved)) == WithoutSaveTime(before)) << "the slideshow file changed";
        CloseWizard(wizard);
        project->changeCounter = 0;
    });
    SetDialogRunner({});
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// The table's name "../../x" holds steps upwards. Joined as it stands to Projects/Mine, it would
// lead to a name beginning with "x" in the home folder, so the test looks both at the objects'
// sources and at that folder.
TEST(SongWizardProgram, HardDiskCopiesOfLoopsStayInTheProjectFolder)
{
    ProgramHome home;
    MakePool(home.Path(), "../../x", true);
    ui::ScriptedRequesters requesters;
    SongWizardRandom() = Rand15(5);
    // A table without entries: the pool's one style, named after its folder.
    AnswerStyle("Small pool");
    // Declared outside the run so that it can still be checked once the program has ended.
    std::set<fs::path> outside;
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        AddTrack(frame, project);
        // weakly_canonical resolves links and "..", so that two spellings of one folder compare
        // equal. The same is done to each source below.
        fs::path const folder = fs::weakly_canonical(Settings().ExportDirectory);
        EXPECT_EQ(folder, fs::weakly_canonical(home.Path() / "Projects" / "Mine"));
        CSongWizardDlg* wizard = OpenWizard(frame);
        ASSERT_NE(wizard, nullptr);
        TypeWizardLength(*wizard, "16");
        ClickWizardControl(*wizard, kSongCreate);
        Settle(50);
        int objects = 0;
        for (int32_t t = 0; t < project->trackCount; ++t)
            for (const PlayListEntry* o = FirstTrackEntry(TrackAt(project, t)); o; o = NextEntry(o)) {
                if (!(o->flags2 & kEntryMadeByWizard))
                    continue;
                ++objects;
                fs::path const source = fs::weakly_canonical(o->sourceProjekt->mediaFile);
                EXPECT_EQ(source.parent_path(), folder) << source;
                EXPECT_NE(source.filename().string().front(), '.') << source;
            }
        // Without an object of the wizard the checks in the loop would never have run.
        EXPECT_GT(objects, 0);
        // Two levels above Projects/Mine is the home folder, where a name built from "../../x"
        // would end up.
        for (auto const& entry : fs::directory_iterator(folder.parent_path().parent_path()))
            if (entry.path().filename().string().rfind("x_", 0) == 0)
                outside.insert(entry.path());
        CloseWizard(wizard);
        project->changeCounter = 0;
    });
    SetDialogRunner({});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(outside.empty());
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// On a fresh installation (no ini file, no pool of the user's) the wizard
// takes the pool the program ships: loops that sox reads as whole bars of
// 120 BPM; a song of its instruments is made without a question and plays,
// and its mix is not silence.
TEST(SongWizardProgram, TheShippedPoolMakesASongOnAFreshInstallation)
{
    ProgramHome home;
    // MakePool is not called in this test, as it would write the ini file that a fresh
    // installation lacks.
    ASSERT_FALSE(fs::exists(home.Path() / "vistrel.ini"));
    ui::ScriptedRequesters requesters;
    SongWizardRandom() = Rand15(3);
    // The user takes the style the chooser offers first.
    SetDialogRunner([](QDialog& dialog) {
        // Takes the first row instead of a name, so the test does not depend on what the shipped
        // styles are called.
        auto* chooser = dynamic_cast<CSongWizStyleDlg*>(&dialog);
        if (!chooser)
            return int(QDialog::Rejected);
        if (chooser->List()->count() > 0)
            chooser->List()->setCurrentRow(0);
        chooser->accept();
        return chooser->result();
    });
    // A copy that outlasts the program, for the check of the files at the end. It stays empty if
    // the run stops before the wizard is open.
    std::string poolFolder;
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        CSongWizardDlg* wizard = OpenWizard(frame);
        ASSERT_NE(wizard, nullptr) << "the wizard opens without asking for a pool";
        poolFolder = wizard->Wizard().pool->PoolFolder();
        auto* list = static_cast<QListWidget*>(wizard->Control(kSongInstrumentList));
        // No track is added in this test, so the shipped instruments must fit the tracks of a new
        // slideshow; otherwise a message would appear and fail the last check.
        ASSERT_GE(list->count(), 2);
        TypeWizardLength(*wizard, "16");
        ClickWizardControl(*wizard, kSongCreate);
        Settle(50);
        // Waits for playback up to the deadline, as it need not have begun when Create returns.
        // The result is not used because the next line asks again.
        vistrel::testing::SettleUntil([] { return Audio().IsPlaying(); }, vistrel::testing::kStateDeadlineMs);
        EXPECT_TRUE(Audio().IsPlaying()) << "the song plays";
        std::map<int32_t, int32_t> const bars = WizardBarsPerTrack(project);
        EXPECT_EQ(int(bars.size()), list->count()) << "every instrument on a track of its own";
        for (auto const& [track, count] : bars)
            EXPECT_EQ(count, 8) << "16 s at 120 BPM, track " << track;
        EXPECT_NEAR(project->tempo, 120.0, 0.01);
        if (Audio().IsPlaying())
            ClickWizardControl(*wizard, kSongStop);
        // The starting values are the wrong way round on purpose: if no object of the wizard is
        // found, `from` stays above `to` and the ASSERT_LT stops before the mix.
        int32_t from = INT32_MAX, to = 0;
        for (int32_t t = 0; t < project->trackCount; ++t)
            for (const PlayListEntry* o = FirstTrackEntry(TrackAt(project, t)); o; o = NextEntry(o))
                if (o->flags2 & kEntryMadeByWizard) {
                    from = std::min(from, o->start);
                    to = std::max(to, o->end);
                }
        ASSERT_LT(from, to);
        std::vector<int16_t> const mix = vistrel::testing::OfflineMix(project, from, to);
        ASSERT_FALSE(mix.empty());
        // The root of the mean square, in units of 16-bit samples: silence gives 0, and 300 is
        // just under one percent of full scale. The sum is a double because an int would overflow
        // after about two samples at full scale.
        double energy = 0.0;
        for (int16_t v : mix)
            energy += double(v) * v;
        EXPECT_GT(std::sqrt(energy / double(mix.size())), 300.0) << "the song is heard";
        CloseWizard(wizard);
        project->changeCounter = 0;
    });
    SetDialogRunner({});
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
    // The pool lies in the build beside the program, its loops whole bars.
    ASSERT_FALSE(poolFolder.empty());
    std::string out;
    // The folder is passed as $0 and quoted, so spaces in its path do no harm, while the stars
    // outside the quotes are expanded to the loops in each instrument folder. soxi -D prints one
    // length in seconds per file.
    ASSERT_EQ(RunProgram({ "sh", "-c", "soxi -D \"$0\"/*/*.wav", poolFolder }, &out), 0);
    std::istringstream lines(out);
    int loops = 0;
    // A bar of four beats at 120 BPM lasts 2 s, and a millisecond either way is allowed. Each line
    // read counts as one loop.
    for (std::string line; std::getline(lines, line); ++loops)
        EXPECT_NEAR(std::stod(line), 2.0, 1e-3) << "one bar at 120 BPM";
    EXPECT_GE(loops, 4);
}

} // namespace
