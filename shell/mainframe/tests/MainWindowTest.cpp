// The main window's rules and looks: the screen checks and the start
// rectangle, the small-screen tool bar, the progress mark, the help rules,
// the number requesters, and screenshots of the window as it starts.

#include "controls/tests/SkinTestSupport.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "platform/testing/TestPaths.h"
#include "shell/services/SubsystemServices.h"
#include "engine/samples/VPointer.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/mainframe/MainFrameTransport.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainWindowPlacement.h"
#include "shell/documents/DocTemplate.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/documents/NumberRequesters.h"
#include "shell/mainframe/MainToolBar.h"
#include "shell/mainframe/StatusProgressColumns.h"
#include "shell/app/Rud4App.h"
#include "shell/mainframe/ScreenMetrics.h"
#include "video/monitor/MediaPreview.h"
#include "shell/mainframe/SplashWnd.h"
#include "shell/app/StartAndIdleRules.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

namespace {

using vistrel::ScreenCheck;
using vistrel::testing::ProgramHome;

// The work area is passed apart from the screen size so that a case can model a task bar: a
// 768-row screen with a work area ending at 738 has a bar of 30 rows. Colour depth matters to the
// screen check alone here, hence the default.
vistrel::ScreenInfo ScreenWithWorkArea(int width, int height, win::RECT work, int bits = 32)
{
    vistrel::ScreenInfo info;
    info.width = width;
    info.height = height;
    info.workArea = work;
    info.bitsPerPixel = bits;
    return info;
}

TEST(ScreenRules, ScreenSizeAndColourDepthTable)
{
    struct Case {
        const char* name;
        int width, height, bits;
        ScreenCheck want;
    };
    // A very wide or very high area is judged as two screens. 1600x600 passes as two of 800, while
    // 1598 gives 799 each and falls one pixel short. Stacked, 1536 rows make two of 768, but 1100
    // make two of 550, under the 600 needed.
    const Case cases[] = {
        { "Minimum", 800, 600, 16, ScreenCheck::Ok },
        { "TwoSideBySideCountAsOne", 1600, 600, 32, ScreenCheck::Ok },
        { "StackedCountAsOne", 1024, 1536, 32, ScreenCheck::Ok },
        { "StackedTooLow", 800, 1100, 32, ScreenCheck::TooSmall },
        { "TooNarrow", 799, 600, 32, ScreenCheck::TooSmall },
        { "TooLow", 1024, 599, 32, ScreenCheck::TooSmall },
        { "SideBySideTooNarrow", 1598, 600, 32, ScreenCheck::TooSmall },
        { "FifteenBits", 1280, 800, 15, ScreenCheck::TooFewColours },
    };
    for (const Case& c : cases)
        EXPECT_EQ(vistrel::CheckScreenOf(c.width, c.height, c.bits), c.want) << c.name;
}

TEST(ScreenRules, ScaleFactorAndStartRectangleTable)
{
    struct Case {
        const char* name;
        vistrel::ScreenInfo screen;
        double scale;
        win::RECT rect;
    };
    // At scale 1 the window is 1024x738, centred in the work area: on 1280x800 that is (1280 -
    // 1024) / 2 = 128 and (800 - 738) / 2 = 31. A negative offset becomes 0, as with 700 rows. Two
    // screens side by side use the left one, so 3840 gives 448 and not 1408. Below scale 1 the
    // rectangle stands at 0,0 even with rows to spare, and 738 * 800 / 1024 = 576.56 is cut to
    // 576.
    const Case cases[] = {
        { "TaskBarOf30", ScreenWithWorkArea(1024, 768, { 0, 0, 1024, 738 }), 1.0, { 0, 0, 1024, 738 } },
        { "TaskBarOf28", ScreenWithWorkArea(1024, 768, { 0, 0, 1024, 740 }), 1.0, { 0, 1, 1024, 739 } },
        { "Laptop", ScreenWithWorkArea(1280, 800, { 0, 0, 1280, 800 }), 1.0, { 128, 31, 1152, 769 } },
        { "FullHd", ScreenWithWorkArea(1920, 1080, { 0, 0, 1920, 1040 }), 1.0, { 448, 151, 1472, 889 } },
        { "SmallScreen", ScreenWithWorkArea(800, 600, { 0, 0, 800, 570 }), 800 / 1024.0, { 0, 0, 800, 576 } },
        { "TwoSideBySide", ScreenWithWorkArea(3840, 1080, { 0, 0, 3840, 1080 }), 1.0, { 448, 171, 1472, 909 } },
        { "TwoSmallSideBySide", ScreenWithWorkArea(1600, 600, { 0, 0, 1600, 600 }), 1600 / 2048.0, { 0, 0, 800, 576 } },
        { "WorkAreaSmallerThanWindow", ScreenWithWorkArea(1024, 768, { 0, 0, 1024, 700 }), 1.0, { 0, 0, 1024, 738 } },
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(vistrel::ScreenScaleOf(c.screen.width, c.screen.height), c.scale) << c.name;
        win::RECT rect;
        int width = 0, height = 0;
        // The size comes back twice, in the rectangle and in the two separate numbers, and both
        // must agree for callers that use just one of them.
        vistrel::StartWindowRectOf(c.screen, rect, width, height);
        EXPECT_EQ(rect, c.rect) << c.name << ": " << rect.left << "," << rect.top;
        EXPECT_EQ(width, rect.right - rect.left) << c.name;
        EXPECT_EQ(height, rect.bottom - rect.top) << c.name;
    }
}

TEST(ProgressMark, ColumnsOfPositionsTable)
{
    // A `want` without a value means that no column may be drawn for that position.
    struct Case {
        const char* name;
        int64_t p, lo, hi;
        int left, right;
        std::optional<int> want;
    };
    // One pixel on each side is left out, so 100 to 302 has 302 - 100 - 2 = 200 usable columns and
    // the first is 101. Position 500 of 1000 lands on 101 + 500 * 200 / 1000 = 201. The end itself
    // still has a column, 301; one position later has none.
    const Case cases[] = {
        { "Start", 0, 0, 1000, 100, 302, 101 },
        { "Half", 500, 0, 1000, 100, 302, 201 },  // width 200
        { "End", 1000, 0, 1000, 100, 302, 301 },
        { "PastEnd", 1001, 0, 1000, 100, 302, std::nullopt },
        { "EmptyRange", 5, 5, 5, 100, 302, std::nullopt },
        { "NoWidth", 5, 0, 10, 100, 102, std::nullopt },
        { "NegativeWidth", 5, 0, 10, 100, 90, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(vistrel::ProgressColumn(c.p, c.lo, c.hi, c.left, c.right), c.want) << c.name;
    // A pointer's progress over a skin without width draws nothing (no
    // division by a zero width).
    EXPECT_EQ(vistrel::PointerProgressColumn(10, 0, 100, 50, 52), std::nullopt);
    // 400 positions over 200 columns make 2 positions a column, so position 50 is 25 columns past
    // the first one.
    EXPECT_EQ(vistrel::PointerProgressColumn(50, 0, 400, 0, 202), 1 + 50 / 2);
    // With fewer positions than columns each position takes one column: 50 gives 1 + 50 = 51.
    // Spread in proportion over the 200 columns it would be 101.
    EXPECT_EQ(vistrel::PointerProgressColumn(50, 0, 100, 0, 202), 51);
}

// The arguments are the new column and the last one drawn. Going forward, the columns after the
// last one up to the new one are returned, so a jump from 10 to 14 leaves no gap. The last one is
// left out because inverting it again would wipe it. Going back from 10 to 7 gives column 7 alone.
TEST(ProgressMark, ColumnsToInvertWalkOnFromTheLastOne)
{
    EXPECT_EQ(vistrel::ColumnsToInvert(10, 10), std::vector<int>());
    EXPECT_EQ(vistrel::ColumnsToInvert(11, 10), std::vector<int>({ 11 }));
    EXPECT_EQ(vistrel::ColumnsToInvert(14, 10), std::vector<int>({ 11, 12, 13, 14 }));
    EXPECT_EQ(vistrel::ColumnsToInvert(7, 10), std::vector<int>({ 7 }));
}

TEST(HelpRules, RemapsAndKeepsTheHelpModeForTheListedCommands)
{
    // The upper part of the number belongs to the rule: a remap can change it, as 0x40002 to
    // 0x20002, or change both parts, as the third case does. A number without a rule comes back as
    // it went in.
    EXPECT_EQ(shell::RemapHelpData(0x40002), 0x20002u);
    EXPECT_EQ(shell::RemapHelpData(0x10000 + 22780), 0x10000u + 390);
    EXPECT_EQ(shell::RemapHelpData(0x10000 + 57651), 0x50000u + 1692);
    EXPECT_EQ(shell::RemapHelpData(0x10000 + 33070), 0x10000u + 33070);
    EXPECT_TRUE(shell::HelpKeepsHelpMode(0x10000 + 33070));
    EXPECT_TRUE(shell::HelpKeepsHelpMode(0x10000 + 33312));
    EXPECT_TRUE(shell::HelpKeepsHelpMode(0x10000 + 488));
    EXPECT_FALSE(shell::HelpKeepsHelpMode(0x10000 + 483));
    // The same low part as the first accepted command, but under 0x20000: the whole number
    // decides, not its low 16 bits.
    EXPECT_FALSE(shell::HelpKeepsHelpMode(0x20000 + 33070));
    shell::CRud4App app(std::string("/nonexistent/ini.ini"));
    app.WinHelp(0x10000 + 33071, 1);
    EXPECT_TRUE(app.HelpMode());
    // Leaving reports whether the mode was on, so the second call returns false. The mode is
    // therefore known to be off before the last WinHelp call, which must not switch it on.
    EXPECT_TRUE(app.LeaveHelpMode());
    EXPECT_FALSE(app.LeaveHelpMode());
    app.WinHelp(0x10000 + 1, 1);
    EXPECT_FALSE(app.HelpMode());
}

// A scripted number dialog: each answer is the button and the values
// entered; every opening is recorded with what its fields showed.
struct ScriptedNumbers {
    struct Answer {
        bool ok;
        std::vector<float> values;
    };
    // Used up in order, one for each opening of the dialog: the first opening takes answers[0].
    std::vector<Answer> answers;
    // Copies taken as each dialog opens, before an answer is written into the run, so they hold
    // what the user would have seen.
    std::vector<vistrel::NumberDialogRun> opened;
    // The runner is global and keeps a pointer to this object. The object must therefore stay
    // where it is and live until the last question of the test is answered.
    ScriptedNumbers()
    {
        vistrel::SetNumberDialogRunner([this](vistrel::NumberDialogRun& run) {
            opened.push_back(run);
            // The opening was already counted above, so the first one compares 1 with the number
            // of answers. An opening beyond the script counts as Cancel, which ends a question
            // that would otherwise open again and again.
            if (opened.size() > answers.size())
                return false;
            const Answer& a = answers[opened.size() - 1];
            // Values reach the run with OK only; on Cancel the run keeps what it showed.
            if (a.ok)
                run.values = a.values;
            return a.ok;
        });
    }
    // Takes the runner away before its captured pointer goes stale, so that the next test does not
    // call into a dead object.
    ~ScriptedNumbers() { vistrel::SetNumberDialogRunner({}); }
};

// The first answer, 300, is above 200: the range message appears once and the second dialog starts
// from 300, not from the original 100. The second answer, 150, is accepted and written to the
// caller's value.
TEST(NumberRequesters, OutOfRangeShowsTheRangeAndOpensAgainWithTheValue)
{
    ui::ScriptedRequesters requesters;
    ScriptedNumbers script;
    script.answers = { { true, { 300 } }, { true, { 150 } } };
    float value = 100;
    EXPECT_TRUE(vistrel::AskNumber(value, 103, "Values above 100 increase tempo and pitch. ", 50, 200));
    EXPECT_EQ(value, 150);
    ASSERT_EQ(script.opened.size(), 2u);
    EXPECT_EQ(script.opened[0].title, "Resample (%)");
    EXPECT_EQ(script.opened[0].values, std::vector<float>({ 100 }));
    EXPECT_EQ(script.opened[1].values, std::vector<float>({ 300 })) << "the dialog reopens with the entered value";
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, "Enter a number between 50.000000 and 200.000000!");
}

// 2000 is also outside -12 to 12, so a range check would have shown its message. The empty message
// list together with two openings proves that an earlier check refused it. The Cancel in the
// second dialog then leaves the caller's 0 untouched.
TEST(NumberRequesters, CancelLeavesTheValueAndTheDialogsOwnCheckComesFirst)
{
    ui::ScriptedRequesters requesters;
    ScriptedNumbers script;
    script.answers = { { true, { 2000 } }, { false, {} } };
    float value = 0;
    EXPECT_FALSE(vistrel::AskNumber(value, 104, "", -12, 12));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(script.opened.size(), 2u);
    EXPECT_TRUE(requesters.Shown().empty()) << "2000 is refused by the dialog before the range is checked";
}

// 100 is in range and 250 is not, which refuses both. The second dialog shows the pair as entered,
// including the good value, and the caller's variables take the values of the second answer.
TEST(NumberRequesters, PairIsRejectedWhenOneValueIsOutOfRange)
{
    ui::ScriptedRequesters requesters;
    ScriptedNumbers script;
    script.answers = { { true, { 100, 250 } }, { true, { 100, 140 } } };
    float from = 120, to = 120;
    EXPECT_TRUE(vistrel::AskTwoNumbers(from, to, 105, "", 30, 200));
    EXPECT_EQ(from, 100);
    EXPECT_EQ(to, 140);
    ASSERT_EQ(script.opened.size(), 2u);
    EXPECT_TRUE(script.opened[0].pair);
    EXPECT_EQ(script.opened[1].values, std::vector<float>({ 100, 250 }));
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, "Enter a number between 30.000000 and 200.000000!");
}

// Starts the program on `screen` and runs `look` with its main window.
void WithMainWindow(const vistrel::ScreenInfo& screen, const std::function<void(vistrel::CMainFrame&)>& look)
{
    // The screen has to be set before the application starts, since the window's place and scale
    // come from it. A temporary passed by the caller lives until this function returns, and the
    // setting is taken back before that.
    vistrel::SetScreenInfoForTests(&screen);
    // Several tests start the program within one process, so what an earlier start left in the
    // splash window is cleared first.
    vistrel::CSplashWnd::ResetForTests();
    ui::ScriptedRequesters requesters;
    shell::CRud4App application;
    QTimer poll;
    // A zero interval fires on each turn of the event loop. `look` thus runs inside Run, which
    // does not return before the program ends.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // An event loop may already turn during the start, before the program's own loop runs; the
        // timer then simply tries again on the next turn.
        if (!application.LoopRunning())
            return;
        // Stopped before `look` is called, because `look` may process events itself and the timer
        // would then call it a second time from within.
        poll.stop();
        if (vistrel::CMainFrame* frame = vistrel::GetMainFrame()) {
            look(*frame);
            // Closing the window lets Run return. A failed ASSERT inside `look` leaves just the
            // lambda, so the close still takes place.
            frame->close();
        }
    });
    poll.start();
    // The QApplication must exist before this function is called; none is made here.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    EXPECT_EQ(application.Run(*app, {}), 0);
    vistrel::SetScreenInfoForTests(nullptr);
}

TEST(MainWindow, SmallScreenToolBarFonts)
{
    ProgramHome home;
    // Set inside the callback and checked after the run. Without it the test would pass with no
    // check made if the callback were never reached.
    bool looked = false;
    WithMainWindow(ScreenWithWorkArea(800, 600, { 0, 0, 800, 600 }), [&](vistrel::CMainFrame& frame) {
        looked = true;
        // For 800x600 the start rectangle in the table above is 576 rows high; the window itself
        // takes all 600 rows of the work area.
        EXPECT_EQ(frame.geometry(), QRect(0, 0, 800, 600)) << "the whole work area";
        EXPECT_EQ(frame.ProjectNameFont().family(), "Arial Black");
        EXPECT_EQ(frame.ProjectNameFont().pixelSize(), 12);
        auto* bar = dynamic_cast<vistrel::MainToolBar*>(frame.ToolBar());
        ASSERT_NE(bar, nullptr);
        for (int i = 0; i < bar->ButtonCount(); ++i)
            EXPECT_EQ(bar->ButtonFontHeight(i), 12) << i;
        // 48 * 800 / 1024 is 37.5, so the height is rounded up here and not cut off.
        EXPECT_EQ(bar->height(), 38) << "48 rows of the skin at 800 / 1024";
    });
    EXPECT_TRUE(looked);
    // The same program started again at full scale: the project name changes to the other font and
    // size, and the button font height reads 0 instead of 12.
    WithMainWindow(ScreenWithWorkArea(1280, 800, { 0, 0, 1280, 800 }), [&](vistrel::CMainFrame& frame) {
        EXPECT_EQ(frame.ProjectNameFont().family(), "Arial");
        EXPECT_EQ(frame.ProjectNameFont().pixelSize(), 14);
        auto* bar = dynamic_cast<vistrel::MainToolBar*>(frame.ToolBar());
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->ButtonFontHeight(0), 0);
    });
}

TEST(MainWindow, StatusTextAndProgressMark)
{
    ProgramHome home;
    WithMainWindow(ScreenWithWorkArea(1280, 800, { 0, 0, 1280, 800 }), [&](vistrel::CMainFrame& frame) {
        auto* bar = dynamic_cast<vistrel::MainToolBar*>(frame.ToolBar());
        ASSERT_NE(bar, nullptr);
        frame.SetStatusText("Rendering");
        EXPECT_EQ(bar->StatusText(), "Rendering");
        QRect const status = bar->StatusRect();
        vistrel::EngineInfo* engine = vistrel::Engine();
        engine->progressOn = 1;
        engine->progressStart = 0;
        // The range is made as long as the usable columns, the width less one on each side, so
        // that one position is one column.
        engine->progressEnd = status.width() - 2;
        // The repaint clears the inverted columns, so the mark that follows is drawn from the left
        // edge on.
        frame.RepaintStatusArea();
        frame.DrawProgressMark(3);
        std::vector<int> want;
        // Position 3 is the fourth column, as position 0 has one too. With the area starting at
        // 100 the wanted columns are 101 to 104.
        for (int c = status.left() + 1; c <= status.left() + 4; ++c)
            want.push_back(c);
        EXPECT_EQ(bar->InvertedColumns(), want);
        frame.SetStatusText("Rendering");
        EXPECT_EQ(bar->InvertedColumns(), want) << "an unchanged text does not repaint";
        // A new text repaints the status area, and the record of inverted columns must be emptied
        // with it; otherwise the next mark would leave out columns that are no longer inverted.
        frame.SetStatusText("Done");
        EXPECT_TRUE(bar->InvertedColumns().empty());
        // The engine's progress state is shared, so it is switched off before the window closes.
        engine->progressOn = 0;
    });
}

// The tool bar is the skinned control bar: picture buttons made from the
// skin's keys, whose clicks reach the main window's commands, and the
// project-name static.
TEST(MainWindow, SkinnedToolBarButtonsReachTheCommands)
{
    ProgramHome home;
    bool looked = false;
    WithMainWindow(ScreenWithWorkArea(1280, 800, { 0, 0, 1280, 800 }), [&](vistrel::CMainFrame& frame) {
        looked = true;
        auto* bar = dynamic_cast<vistrel::MainToolBar*>(frame.ToolBar());
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->ButtonCount(), 9);
        EXPECT_EQ(bar->Button(0)->Caption(), "File");
        EXPECT_EQ(bar->Button(6)->Caption(), "New");
        EXPECT_EQ(bar->Button(0)->geometry(), QRect(8, 8, 60, 32)) << "TOOLBUTTON_00 at scale 1";
        ASSERT_NE(bar->ProjectNameStatic(), nullptr);
        // The static and the tool bar are asked separately, so a name set in one but not passed on
        // to the other is noticed.
        EXPECT_EQ(bar->ProjectNameStatic()->Text().toStdString(), bar->ProjectName());
        // rfind with position 0 can match at the very start only, which makes this a test for the
        // prefix.
        EXPECT_EQ(bar->ProjectName().rfind("Project: ", 0), 0u) << bar->ProjectName();
        // The active workspace's button: a click leaves it pressed.
        EXPECT_TRUE(bar->ButtonChecked(2));
        // A click is a press and a release at the same point inside the button. The button is down
        // already, so this also shows that a click does not toggle it up.
        bar->Button(2)->sendMessage(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MAKELPARAM(5, 5));
        bar->Button(2)->sendMessage(ui::WM_LBUTTONUP, 0, ui::MAKELPARAM(5, 5));
        EXPECT_TRUE(bar->ButtonChecked(2));
        EXPECT_EQ(frame.GetWorkspace(), 0);
        // The minimize button's click minimizes the main window.
        bar->Button(4)->sendMessage(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MAKELPARAM(5, 5));
        bar->Button(4)->sendMessage(ui::WM_LBUTTONUP, 0, ui::MAKELPARAM(5, 5));
        EXPECT_TRUE(frame.isMinimized());
        // Undoes the minimizing before WithMainWindow closes the window.
        frame.showNormal();
    });
    EXPECT_TRUE(looked);
}

// The end of a progress takes its text out of the status line.
TEST(MainWindow, StatusTextGoesWithTheEndOfTheProgress)
{
    ProgramHome home;
    WithMainWindow(ScreenWithWorkArea(1280, 800, { 0, 0, 1280, 800 }), [&](vistrel::CMainFrame& frame) {
        auto* bar = dynamic_cast<vistrel::MainToolBar*>(frame.ToolBar());
        ASSERT_NE(bar, nullptr);
        // The progress brings its own text. The main window and the tool bar are each asked for
        // it, both at the start and after the end.
        vistrel::StartProgress(0, 100, 1894, 0, 0);
        EXPECT_EQ(frame.StatusText(), "Calculating display data");
        EXPECT_EQ(bar->StatusText(), "Calculating display data");
        vistrel::EndProgress();
        EXPECT_EQ(frame.StatusText(), "");
        EXPECT_EQ(bar->StatusText(), "");
        // An ordinary text must still get through once the progress is over.
        frame.SetStatusText("Ready");
        EXPECT_EQ(bar->StatusText(), "Ready");
    });
}

// Code in the program's process names an object by its id: the show call
// previews a visual-effect object with that id in the monitor, and nothing
// for another id or an object of another kind.
TEST(MainWindow, ShowObjectPreviewsTheEffectObjectWithTheId)
{
    ProgramHome home;
    // Stands in for the monitor and notes the track and object it is asked to preview, so the test
    // needs no picture output.
    struct Recorder : vistrel::MonitorService {
        void PreviewTransitionInMonitor(vistrel::ProjektInfo*, vistrel::SampleInfo* track,
                                        vistrel::PlayListEntry* object) override
        {
            shown.push_back({ track, object });
        }
        std::vector<std::pair<vistrel::SampleInfo*, vistrel::PlayListEntry*>> shown;
    };
    bool looked = false;
    WithMainWindow(ScreenWithWorkArea(1280, 800, { 0, 0, 1280, 800 }), [&](vistrel::CMainFrame& frame) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::SampleInfo* first = vistrel::TrackAt(project, 0);
        vistrel::SampleInfo* effects = vistrel::TrackAt(project, 1);
        ASSERT_NE(effects, nullptr);
        looked = true;
        // The flags belong to the live project, so they are kept and put back at the end.
        int32_t const flags = effects->sampleFlags;
        vistrel::PlayListEntry* effect = vistrel::CreatePlayListEntry(__FILE__, __LINE__, false);
        vistrel::PlayListEntry* picture = vistrel::CreatePlayListEntry(__FILE__, __LINE__, false);
        effect->objectId = 4711;
        // Both objects are put in the list of the first track, but each names its own source
        // track. The kind of an object follows from that source track's flag, not from the list it
        // stands in.
        effect->sourceTrack = effects;
        picture->objectId = 4712;
        picture->sourceTrack = first;
        vistrel::AddTail(&first->playList, &effect->node, &first->entryCount);
        vistrel::AddTail(&first->playList, &picture->node, &first->entryCount);
        // These two lines make the difference between the objects: the source track of 4711 counts
        // as a visual effect, that of 4712 does not.
        effects->sampleFlags |= vistrel::kSampleVisualEffect;
        first->sampleFlags &= ~vistrel::kSampleVisualEffect;

        Recorder recorder;
        // The recorder is a local object, so the former service is kept and registered again
        // before the recorder goes out of scope.
        vistrel::MonitorService* before = &vistrel::Monitor();
        vistrel::RegisterMonitorService(&recorder);
        // 4712 exists but is no effect, and 99 belongs to neither object added here. Both calls
        // come before the valid one, so the empty list proves that they did nothing.
        frame.OnShowObject(4712);
        frame.OnShowObject(99);
        EXPECT_TRUE(recorder.shown.empty());
        frame.OnShowObject(4711);
        ASSERT_EQ(recorder.shown.size(), 1u);
        // The track passed on is the one whose list holds the object, not its source track.
        EXPECT_EQ(recorder.shown[0].first, first);
        EXPECT_EQ(recorder.shown[0].second, effect);
        EXPECT_EQ(vistrel::PreviewObject(), effect);
        vistrel::RegisterMonitorService(before);

        effects->sampleFlags = flags;
        // The nodes lie inside the entries, so they leave the list before the entries are freed.
        // RemoveNode gets the same counter as AddTail, which keeps the track's entry count right.
        vistrel::RemoveNode(&effect->node, &first->entryCount);
        vistrel::RemoveNode(&picture->node, &first->entryCount);
        vistrel::FreePlayListEntry(effect);
        vistrel::FreePlayListEntry(picture);
    });
    EXPECT_TRUE(looked);
}

// Where each part of the main window stands: the window, its tool bar and
// client area, the docked monitor and every project window with its view
// (client-area coordinates for those), and whether each is shown.
struct Part {
    // Not unique: several project windows share one name, and their place in the list tells them
    // apart.
    std::string name;
    QRect geometry;
    bool visible;
    // Compares all three fields, so a part that is hidden but has not moved still counts as
    // changed.
    bool operator==(const Part&) const = default;
};
// Used by the test library to print a part when a comparison fails, for example "monitor (hidden)
// 0,48 320x240".
std::ostream& operator<<(std::ostream& out, const Part& part)
{
    const QRect& r = part.geometry;
    return out << part.name << (part.visible ? "" : " (hidden)") << " " << r.x() << "," << r.y() << " " << r.width()
               << "x" << r.height();
}

// The order is fixed: tool bar, client area, monitor, then each project window followed by its
// view. Two lists can thus be compared element by element, and a window that was added, lost or
// reordered shows up as a difference.
std::vector<Part> PartsOf(vistrel::CMainFrame& frame)
{
    std::vector<Part> parts;
    parts.push_back({ "tool bar", frame.ToolBar()->Window()->geometry(), frame.ToolBar()->Window()->isVisible() });
    parts.push_back({ "client", frame.MdiClient()->geometry(), frame.MdiClient()->isVisible() });
    // A missing monitor window or view adds no entry, so its disappearance makes the list shorter.
    if (QWidget* monitor = vistrel::Monitor().MonitorWindow())
        parts.push_back({ "monitor", monitor->geometry(), monitor->isVisible() });
    for (vistrel::CRudMDIChildWnd* child : frame.MdiClient()->Children()) {
        parts.push_back({ "project window", child->geometry(), child->isVisible() });
        if (child->View())
            parts.push_back({ "view", child->View()->geometry(), child->View()->isVisible() });
    }
    return parts;
}

// What the window system does when the user drags the window to a size or
// maximises it: it gives the window a new geometry, and the program hears
// of it only through the resize.
void ResizeByWindowSystem(vistrel::CMainFrame& frame, const QRect& geometry)
{
    // The native window exists once the main window has been created. A failure here returns from
    // this function only, and the caller goes on with the old size.
    ASSERT_NE(frame.windowHandle(), nullptr);
    frame.windowHandle()->setGeometry(geometry);
    // Delivers the resize and the layout work that follows from it, so the caller can read the new
    // geometry at once.
    QCoreApplication::processEvents();
}

void SaveSizedScreenshot(vistrel::CMainFrame& frame, const std::string& name)
{
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    QImage const image = frame.grab().toImage();
    // The size in the name is that of the picture, so shots of one view on different screens do
    // not overwrite each other, as with "mainwindow-1280x800.png" and "mainwindow-1920x1080.png".
    std::string const file = name + "-" + std::to_string(image.width()) + "x" + std::to_string(image.height()) + ".png";
    EXPECT_TRUE(image.save(QString(VISTREL_SCREENSHOT_DIR) + "/" + QString::fromStdString(file))) << file;
}

// The main window starts at its start rectangle on each screen; maximised
// by the window system it fills the screen, and every part follows: the
// tool bar spans the width, the client area takes the rest, the monitor
// stays docked at the client's top left and the project window fills the
// client below the monitor.
TEST(MainWindow, FillsTheScreenItIsGiven)
{
    ProgramHome home;
    for (QSize const size : { QSize(1280, 800), QSize(1920, 1080) }) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        vistrel::ScreenInfo const screen = ScreenWithWorkArea(size.width(), size.height(), { 0, 0, size.width(), size.height() });
        bool looked = false;
        WithMainWindow(screen, [&](vistrel::CMainFrame& frame) {
            looked = true;
            // A screen with room beyond the start rectangle is filled.
            win::RECT const start = vistrel::MainWindowRectOf(screen);
            // The rectangle's right and bottom lie just outside the window, so the plain
            // differences are its width and height.
            EXPECT_EQ(frame.geometry(), QRect(start.left, start.top, start.right - start.left, start.bottom - start.top));
            frame.SetStatusText("Ready");
            SaveSizedScreenshot(frame, "mainwindow-start-on-" + std::to_string(size.width()) + "x"
                                      + std::to_string(size.height()));

            ResizeByWindowSystem(frame, QRect(QPoint(0, 0), size));
            EXPECT_EQ(frame.geometry(), QRect(QPoint(0, 0), size));
            // The height is measured and the rest derived from it: a bar of 48 rows on 1280x800
            // leaves a client area of 752 rows starting at row 48.
            int const bar = frame.ToolBar()->Window()->height();
            EXPECT_GT(bar, 0);
            EXPECT_EQ(frame.ToolBar()->Window()->geometry(), QRect(0, 0, size.width(), bar));
            QRect const client(0, bar, size.width(), size.height() - bar);
            EXPECT_EQ(frame.MdiClient()->geometry(), client);
            QWidget* monitor = vistrel::Monitor().MonitorWindow();
            ASSERT_NE(monitor, nullptr);
            EXPECT_TRUE(monitor->isVisible());
            EXPECT_EQ(monitor->geometry().topLeft(), client.topLeft()) << "docked at the client's top left";
            // Below the monitor lies the transport, then the project windows.
            int const below = monitor->geometry().bottom() + 1 - client.top() + vistrel::MainTransportHeight(&frame);
            ASSERT_FALSE(frame.MdiClient()->Children().empty());
            for (vistrel::CRudMDIChildWnd* child : frame.MdiClient()->Children()) {
                // The monitor is placed in main-window coordinates and the project windows in
                // those of the client area, so client.top() was taken off above. QRect::bottom()
                // is the last row inside, hence the + 1: a monitor 300 rows high from row 48 ends
                // at 347, which gives 300 plus the transport.
                EXPECT_EQ(child->geometry(), QRect(0, below, client.width(), client.height() - below));
                EXPECT_NE(dynamic_cast<shell::CRud4View*>(child->View()), nullptr) << "the arranger view";
                ASSERT_NE(child->View(), nullptr);
                // The view's geometry is relative to its project window, so filling it means
                // matching rect(), which starts at 0,0.
                EXPECT_EQ(child->View()->geometry(), child->rect());
            }
            SaveSizedScreenshot(frame, "mainwindow");
            EXPECT_EQ(frame.grab().size(), size);
        });
        EXPECT_TRUE(looked);
    }
}

// Over to the disc workspace and back by the tool buttons: the slideshow
// workspace stands exactly as it stood, the monitor docked above the
// project window.
TEST(MainWindow, WorkspaceRoundTripRestoresTheSlideshowLayout)
{
    ProgramHome home;
    bool looked = false;
    WithMainWindow(ScreenWithWorkArea(1920, 1080, { 0, 0, 1920, 1080 }), [&](vistrel::CMainFrame& frame) {
        looked = true;
        ResizeByWindowSystem(frame, QRect(0, 0, 1920, 1080));
        auto* bar = dynamic_cast<vistrel::MainToolBar*>(frame.ToolBar());
        ASSERT_NE(bar, nullptr);
        // Processing events after the release lets the workspace change and its layout finish
        // before anything is read.
        auto click = [&](int button) {
            bar->Button(button)->sendMessage(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MAKELPARAM(5, 5));
            bar->Button(button)->sendMessage(ui::WM_LBUTTONUP, 0, ui::MAKELPARAM(5, 5));
            QCoreApplication::processEvents();
        };
        // Taken after the resize, so that both lists describe the same window size and differ only
        // by what the round trip changed.
        std::vector<Part> const before = PartsOf(frame);
        click(3);
        EXPECT_EQ(frame.GetWorkspace(), 1);
        EXPECT_FALSE(vistrel::Monitor().MonitorWindow()->isVisible()) << "the disc workspace hides the monitor";
        click(2);
        EXPECT_EQ(frame.GetWorkspace(), 0);
        EXPECT_TRUE(bar->ButtonChecked(2));
        EXPECT_FALSE(bar->ButtonChecked(3));
        EXPECT_EQ(PartsOf(frame), before);
        SaveSizedScreenshot(frame, "mainwindow-after-disc-workspace");
    });
    EXPECT_TRUE(looked);
}

}  // namespace
