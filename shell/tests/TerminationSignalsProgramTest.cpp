// The session ends the program while the user is in one of its dialogs or
// menus: SIGTERM, SIGHUP or SIGINT arrives while a modal dialog, a mixer
// slot's menu or the object menu is open. The program closes what is open,
// then closes as its close command does, and ends with 0 and no sanitizer
// report. Each case runs the whole program in a fresh process of this test
// program, on the dialogs' own message loops.

#include "audio/MixerTree.h"
#include "audio/MixerWindow.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/kit/SctrlControl.h"
#include "controls/kit/SctrlTree.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/tests/FileText.h"
#include "platform/ui/QtRequesters.h"
#include "platform/ui/Requesters.h"
#include "shell/app/Rud4App.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainToolBar.h"
#include "shell/mainframe/ScreenMetrics.h"
#include "shell/mainframe/SplashWnd.h"
#include "shell/tests/ChildCase.h"
#include "shell/tests/DiscSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/SoundObjectSupport.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace vistrel;

constexpr const char* kSignalCaseVariable = "VISTREL_SIGNAL_CASE";
constexpr const char* kSignalSoundVariable = "VISTREL_SIGNAL_SOUND";

// What is open when the signal comes.
enum class OpenWhenSignalled {
    ReverbDialog, ///< the mixer's Aux 1 slot, right button
    MasterSlotMenu, ///< the arrow beside the master's effect slot
    TrackSlotMenu, ///< the arrow beside a strip's effect slot
    ObjectMenu, ///< a selected sound object on the timeline, right button
    FileMenu, ///< the first tool button
    SlideshowProperties, ///< E
    SystemInformation, ///< Ctrl+I
    AudioVideoOptions, ///< A
    LoadDialog, ///< Ctrl+O
    SaveQuestion, ///< a changed slideshow, File > Close slideshow
    Nothing, ///< the main window alone
};

struct SignalCase {
    const char* name;
    OpenWhenSignalled open;
    int signal;
};

const SignalCase kSignalCases[] = {
    { "ReverbDialog", OpenWhenSignalled::ReverbDialog, SIGTERM },
    { "ReverbDialogHangUp", OpenWhenSignalled::ReverbDialog, SIGHUP },
    { "MasterSlotMenu", OpenWhenSignalled::MasterSlotMenu, SIGTERM },
    { "TrackSlotMenu", OpenWhenSignalled::TrackSlotMenu, SIGINT },
    { "ObjectMenu", OpenWhenSignalled::ObjectMenu, SIGTERM },
    { "FileMenu", OpenWhenSignalled::FileMenu, SIGHUP },
    { "SlideshowProperties", OpenWhenSignalled::SlideshowProperties, SIGTERM },
    { "SystemInformation", OpenWhenSignalled::SystemInformation, SIGINT },
    { "AudioVideoOptions", OpenWhenSignalled::AudioVideoOptions, SIGTERM },
    { "LoadDialog", OpenWhenSignalled::LoadDialog, SIGTERM },
    { "SaveQuestion", OpenWhenSignalled::SaveQuestion, SIGTERM },
    { "NothingOpen", OpenWhenSignalled::Nothing, SIGTERM },
};

bool SomethingModalOrPopupOpen()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->isVisible();
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->isVisible();
}

shell::CRud4View* ViewOfActive()
{
    ProjektInfo* project = GetActiveProjekt();
    return project ? dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view)) : nullptr;
}

MixerWindow* OpenMixer(CMainFrame& frame)
{
    shell::CRud4View* view = ViewOfActive();
    if (!view)
        return nullptr;
    vistrel::testing::PressInView(frame, *view, Qt::Key_M);
    return TheMixerWindow();
}

void RightClickControl(QWidget* window, SctrlControl* control)
{
    if (!window || !control)
        return;
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier,
        QRect(control->left, control->top, control->width, control->height).center());
}

// Drops the sound given to the child on the slideshow, shows the timeline
// and gives the point on the sound object.
QPoint SoundOnTimeline(CMainFrame& frame, ProjektInfo* project, shell::CRud4View& view)
{
    const char* sound = std::getenv(kSignalSoundVariable);
    if (!sound || !vistrel::testing::DropFiles(view, { sound }))
        return {};
    vistrel::testing::Settle();
    if (IsStoryboardDisplay(project))
        vistrel::testing::PressInView(frame, view, Qt::Key_Tab);
    PlayListEntry* object = vistrel::testing::SoundObject(project);
    SampleInfo* track = object ? FindTrackOfEntry(object) : nullptr;
    ViewRegion region;
    if (!track
        || !CalcViewRegion(
            region, TrackViewRegion(track, 0), object, track, project, kRegionObject, kRegionAbsolute, 0))
        return {};
    return { region.left + region.width / 3, region.top + region.height / 2 };
}

// Opens what the case names the way the user does; returns once it is
// closed again.
void OpenAsTheUserDoes(CMainFrame& frame, OpenWhenSignalled open)
{
    ProjektInfo* project = GetActiveProjekt();
    shell::CRud4View* view = ViewOfActive();
    if (!project || !view) {
        ADD_FAILURE() << "no slideshow at the start";
        return;
    }
    switch (open) {
    case OpenWhenSignalled::ReverbDialog:
    case OpenWhenSignalled::MasterSlotMenu:
    case OpenWhenSignalled::TrackSlotMenu: {
        MixerWindow* mixer = OpenMixer(frame);
        MixerTree* tree = MixerTreeOf(project);
        if (!mixer || !tree) {
            ADD_FAILURE() << "M opened no mixer";
            return;
        }
        SctrlControl* control = nullptr;
        if (open == OpenWhenSignalled::ReverbDialog)
            control = SctrlFind(&tree->master, 316, -1, 0);
        else if (open == OpenWhenSignalled::MasterSlotMenu)
            control = SctrlFind(&tree->master, 321, -1, 0);
        else if (!tree->strips.empty())
            control = SctrlFind(&tree->strips.begin()->second->group, 306, -1, 0);
        if (!control) {
            ADD_FAILURE() << "no such control in the mixer";
            return;
        }
        RightClickControl(mixer, control);
        return;
    }
    case OpenWhenSignalled::ObjectMenu: {
        QPoint const at = SoundOnTimeline(frame, project, *view);
        if (at.isNull()) {
            ADD_FAILURE() << "no sound object on the timeline";
            return;
        }
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
        vistrel::testing::Settle();
        QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, at);
        return;
    }
    case OpenWhenSignalled::FileMenu: {
        const QRect button = frame.ToolBar()->ButtonScreenRect(0);
        QWidget* under = QApplication::widgetAt(button.center());
        if (!under) {
            ADD_FAILURE() << "nothing under the File button";
            return;
        }
        QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFromGlobal(button.center()));
        return;
    }
    case OpenWhenSignalled::SlideshowProperties:
        vistrel::testing::PressInView(frame, *view, Qt::Key_E);
        return;
    case OpenWhenSignalled::SystemInformation:
        vistrel::testing::PressInView(frame, *view, Qt::Key_I, Qt::ControlModifier);
        return;
    case OpenWhenSignalled::AudioVideoOptions:
        vistrel::testing::PressInView(frame, *view, Qt::Key_A);
        return;
    case OpenWhenSignalled::LoadDialog:
        vistrel::testing::PressInView(frame, *view, Qt::Key_O, Qt::ControlModifier);
        return;
    case OpenWhenSignalled::SaveQuestion: {
        const char* sound = std::getenv(kSignalSoundVariable);
        if (!sound || !vistrel::testing::DropFiles(*view, { sound })) {
            ADD_FAILURE() << "the sound was not dropped";
            return;
        }
        vistrel::testing::Settle();
        frame.close();
        return;
    }
    case OpenWhenSignalled::Nothing:
        return;
    }
}

// Run in a fresh process by the test below: the program runs as it does on
// a screen (its own message boxes and file dialogs, each dialog on its own
// message loop); once what the case names is open, the process sends itself
// the case's signal. The case passes when the program's loop ends with 0.
void EndWhateverIsOpenInAChild()
{
    const char* which = std::getenv(kSignalCaseVariable);
    const SignalCase& signalCase = kSignalCases[std::atoi(which)];

    ScreenInfo screen;
    screen.width = 1280;
    screen.height = 800;
    screen.workArea = { 0, 0, 1280, 800 };
    screen.bitsPerPixel = 32;
    SetScreenInfoForTests(&screen);
    CSplashWnd::ResetForTests();
    ui::QtRequesters requesters;
    ui::SetRequesterBackend(&requesters);
    SetDialogRunner([](QDialog& dialog) { return dialog.exec(); });

    shell::CRud4App application;
    bool started = false;
    bool signalled = false;
    // Two timers: the one that opens the window is inside that window's
    // loop while it is open, and a timer never fires inside its own slot.
    QTimer start;
    start.setInterval(10);
    QObject::connect(&start, &QTimer::timeout, [&] {
        CMainFrame* frame = GetMainFrame();
        if (!application.LoopRunning() || !frame)
            return;
        start.stop();
        started = true;
        frame->setWindowState(Qt::WindowNoState);
        frame->setGeometry(0, 0, 1280, 800);
        vistrel::testing::Settle();
        if (signalCase.open == OpenWhenSignalled::Nothing) {
            // Nothing but the main window, and no slideshow in it; the
            // signal waits until the menu that removes it is gone.
            signalled = true;
            if (ProjektInfo* project = GetActiveProjekt())
                project->changeCounter = 0;
            vistrel::testing::ChooseFromToolMenu(*frame, 0, { "Remove slideshow..." });
            vistrel::testing::Settle();
            EXPECT_EQ(GetActiveProjekt(), nullptr) << "a slideshow is still open";
            ::kill(::getpid(), signalCase.signal);
            return;
        }
        OpenAsTheUserDoes(*frame, signalCase.open);
    });
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (started && !signalled && SomethingModalOrPopupOpen()) {
            signalled = true;
            ::kill(::getpid(), signalCase.signal);
        }
    });
    start.start();
    watch.start();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    int const code = application.Run(*app, {});
    start.stop();
    watch.stop();
    SetDialogRunner({});
    ui::SetRequesterBackend(nullptr);
    SetScreenInfoForTests(nullptr);
    EXPECT_TRUE(signalled) << "nothing opened for " << signalCase.name;
    EXPECT_EQ(code, 0);
    // The settings written at the end mark an orderly end.
    const char* home = std::getenv("VISTREL_HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_NE(
        vistrel::testing::ReadText(fs::path(home) / "vistrel.ini").find("NormalAbort=1"), std::string::npos);
}

// A test case only in the processes the test below starts, which find what
// they need in their environment.
class TerminationSignalsChildRun : public ::testing::Test {
    void TestBody() override { EndWhateverIsOpenInAChild(); }
};
const bool kTerminationSignalsChildRunRegistered = [] {
    if (!std::getenv(kSignalCaseVariable))
        return false;
    ::testing::RegisterTest("TerminationSignalsChild", "TheProgramEndsWhateverIsOpen", nullptr, nullptr,
        __FILE__, __LINE__, [] { return new TerminationSignalsChildRun; });
    return true;
}();

// Runs the child case `index` with its signal and waits for it to end (the
// case fails when it still runs after the whole program's deadline); its
// standard error goes to `errors`. The exit status, or -1 when it was killed
// or did not end.
int RunSignalChild(size_t index, const fs::path& home, const fs::path& sound, const fs::path& errors)
{
    return vistrel::testing::RunChildCase("TerminationSignalsChild.*",
        { { "QT_QPA_PLATFORM", "offscreen" }, { "VISTREL_HOME", home.string() },
            { kSignalCaseVariable, std::to_string(index) }, { kSignalSoundVariable, sound.string() } },
        errors, vistrel::testing::kWholeProgramDeadline);
}

class TerminationSignals : public ::testing::TestWithParam<size_t> { };

TEST_P(TerminationSignals, EndTheProgramWithZeroAndNoSanitizerReport)
{
    const SignalCase& signalCase = kSignalCases[GetParam()];
    SCOPED_TRACE(signalCase.name);
    vistrel::testing::TempDir home;
    const fs::path sound = home.Path() / "Tone.wav";
    ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
                  sound.string(), "synth", "2", "sine", "440", "vol", "0.5" }),
        0);
    const fs::path errors = home.Path() / "errors.txt";
    const int code = RunSignalChild(GetParam(), home.Path(), sound, errors);
    const std::string said = vistrel::testing::ReadText(errors);
    EXPECT_EQ(code, 0) << said;
    for (const char* report : { "Sanitizer", "runtime error" })
        EXPECT_EQ(said.find(report), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(OpenWhenSignalled, TerminationSignals,
    ::testing::Range(size_t(0), std::size(kSignalCases)),
    [](const ::testing::TestParamInfo<size_t>& info) { return std::string(kSignalCases[info.param].name); });

} // namespace
