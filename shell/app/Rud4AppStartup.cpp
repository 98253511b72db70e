// The application object's run: start-up in its fixed order, the message
// loop with idle work and context help, and shut-down in its fixed order.

#include "shell/app/Rud4App.h"

#include "AudioEffects/AudioEffectsService.h"
#include "AudioEffects/plugins/PlugInProperties.h"
#include "audio/Mixdown.h"
#include "Dsp/ui/SpectralEditorService.h"
#include "controls/SkinFiles.h"
#include "controls/dialogs/MarkerNameDialog.h"
#include "controls/dialogs/MemoryDisplay.h"
#include "controls/dialogs/PathDialog.h"
#include "controls/dialogs/ProgressDlg.h"
#include "controls/dialogs/RubberDialogs.h"
#include "controls/dialogs/SmallQuestionDialogs.h"
#include "editing/EditingServices.h"
#include "editing/MarkerNameQuestion.h"
#include "editing/Rud4Doc.h"
#include "editing/TimeFormats.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/services/AudioService.h"
#include "engine/services/VideoService.h"
#include "imaging/ImagingServices.h"
#include "imaging/PalEffect.h"
#include "imaging/VideoFrameCache.h"
#include "media/registry/FileImportController.h"
#include "media/registry/RegistryMediaService.h"
#include "media/writers/AviExportDlg.h"
#include "resources/StringTable.h"
#include "platform/ProgramFolder.h"
#include "platform/OpenWorkFolders.h"
#include "platform/StaleTemporaries.h"
#include "platform/ui/ClipboardFormats.h"
#include "platform/ui/KeyTracker.h"
#include "platform/ui/QtInterfaceThread.h"
#include "platform/ui/QtRequesters.h"
#include "controls/dialogs/DialogLook.h"
#include "platform/ui/Requesters.h"
#include "publishing/DialUpConnection.h"
#include "shell/services/ArrangerInstallation.h"
#include "shell/app/CommandLineOpen.h"
#include "shell/documents/DocTemplate.h"
#include "shell/app/HelpViewer.h"
#include "shell/mainframe/MainFrameTransport.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/services/DockedMonitorInstallation.h"
#include "shell/services/DynamicFxInstallation.h"
#include "shell/services/FileManagerInstallation.h"
#include "shell/services/DocumentWindowInstallation.h"
#include "shell/documents/OpenFiles.h"
#include "shell/services/DiscInstallation.h"
#include "shell/services/PlaybackInstallation.h"
#include "shell/services/SubsystemServices.h"
#include "shell/settings/ProgramSettingsIo.h"
#include "shell/settings/ProgramSettingsIoFolders.h"
#include "shell/mainframe/MainWindowPlacement.h"
#include "shell/mainframe/ScreenMetrics.h"
#include "shell/mainframe/PositionSync.h"
#include "shell/mainframe/SplashWnd.h"
#include "shell/app/StartAndIdleRules.h"
#include "shell/app/TerminationSignals.h"
#include "video/FrameRenderer.h"
#include "video/StopWatch.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace shell {

using namespace vistrel;

namespace {
CRud4App* s_running = nullptr;

// Runs at exit(), before the statics that existed when it was registered
// are destroyed (the runtime runs exit handlers and static destructors in
// the reverse order of their registration).
void EndRunAtExit()
{
    if (s_running && s_running->LoopRunning())
        s_running->EndInterruptedRun();
}
}  // namespace

/// What one run of the program holds between InitInstance and ExitInstance.
struct CRud4App::Running : QObject {
    explicit Running(CRud4App& app)
        : m_app(app)
    {
        idle.setInterval(0);
        QObject::connect(&idle, &QTimer::timeout, [this] {
            if (!m_app.OnIdle(idleCount++))
                idle.stop();
        });
    }

    // Input and our own messages restart the idle work; the timers and the
    // cursor's motion over a window do not.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (IsIdleRestartEvent(event->type()))
            m_app.RequestIdle();
        return false;
    }

    CRud4App& m_app;
    std::unique_ptr<ui::QtRequesters> requesters;
    bool markerNameDialog = false;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CRudMultiDocTemplate> docTemplate;
    ProjektInfo* commandLineProjekt = nullptr;
    FontDescription font;
    FontDescription fontAtStart;
    bool engineStarted = false;
    bool settingsRead = false;
    bool playStatePrepared = false;
    QTimer idle;
    long idleCount = 0;
};

CRud4App::CRud4App()
    : m_iniFilePath(vistrel::ProgramIniPath().string())
{
}

CRud4App::CRud4App(std::string iniFilePath)
    : m_iniFilePath(std::move(iniFilePath))
{
}

CRud4App::~CRud4App()
{
    if (s_running == this)
        s_running = nullptr;
}

CRud4App* GetRud4App() { return s_running; }

namespace {
uint32_t s_fileNameFormat = 0;
}  // namespace

uint32_t FileNameClipboardFormat() { return s_fileNameFormat; }

void LoadGroupedNumberFormats()
{
    for (int groups = 2; groups <= 5; ++groups)
        if (std::optional<std::string> text = res::LoadString(uint32_t(61398 + groups)); text && !text->empty())
            SetGroupedNumberFormat(groups, *text);
}

bool LeaveHelpMode()
{
    CRud4App* app = GetRud4App();
    return app && app->LeaveHelpMode();
}

bool CRud4App::LeaveHelpMode()
{
    if (!m_helpMode)
        return false;
    m_helpMode = false;
    return true;
}

void CRud4App::WinHelp(uint32_t data, uint32_t command)
{
    uint32_t const remapped = RemapHelpData(data);
    Help().ShowHelp(remapped, command);
    if (HelpKeepsHelpMode(remapped))
        m_helpMode = true;
}

CMainFrame* CRud4App::MainFrame() const { return m_run ? m_run->frame.get() : nullptr; }
ProjektInfo* CRud4App::CommandLineProjekt() const { return m_run ? m_run->commandLineProjekt : nullptr; }

void CRud4App::RequestIdle()
{
    if (!m_run)
        return;
    m_run->idleCount = 0;
    if (!m_run->idle.isActive())
        m_run->idle.start();
}

bool CRud4App::IdlePending() const { return m_run && m_run->idle.isActive(); }

bool CRud4App::OnIdle(long count)
{
    if (Playback().PlaybackActive() || Playback().RecordingActive())
        return false;
    if (count == 0)
        if (CMainFrame* frame = MainFrame())
            frame->DoIdleWork();
    // One cached video frame per call, while any is missing.
    static CStopWatch fillWatch("VideoCacheFill");
    fillWatch.Start();
    int32_t const filled = FillVideoFrameCacheOnIdle();
    fillWatch.Stop();
    return filled != 0;
}

bool CRud4App::OnCmdMsg(win::UINT id, int)
{
    switch (id) {
    case 57602:  // close file
        return true;
    case 57664:  // about
        if (!::shell::LeaveHelpMode())
            ShowAboutBox();
        return true;
    case 32808:  // system settings
        if (!::shell::LeaveHelpMode())
            EditSystemSettings();
        return true;
    case 32975:  // memory display
        if (!::shell::LeaveHelpMode())
            ShowMemoryDisplay();
        return true;
    case 57600:  // new file
    case 57648:  // new window
        if (::shell::LeaveHelpMode())
            return true;
        NewSlideshow(0);
        return true;
    default:
        return false;
    }
}

bool CRud4App::InitInstance(const QStringList& arguments)
{
    m_run = std::make_unique<Running>(*this);
    s_running = this;
    Running& run = *m_run;
    if (ui::CanAskUser() && !ui::InstalledRequesterBackend()) {
        run.requesters = std::make_unique<ui::QtRequesters>();
        // The boxes and file dialogs in the program's dark look.
        run.requesters->SetDialogLook([](QWidget& dialog) { vistrel::ApplyPlainDialogLook(dialog); });
        ui::SetRequesterBackend(run.requesters.get());
    }
    // Playback and long jobs poll Escape and Space as the windows see them.
    ui::InstallKeyTracker();
    // The sound devices' reports and the ring output's commands reach the
    // user-interface thread through the event loop.
    ui::InstallQtInterfaceThread();
    CSplashWnd::EnableSplash(ShowSplashFor(arguments));
    s_fileNameFormat = ui::RegisterClipboardFormat("FileName");

    RegisterImagingServices();
    InstallShippedBitmap("Palette.bmp");
    CreateGlobalPalEffect();
    RegisterEditingServices();
    InstallPlugInWindows();
    // A mixdown without a progress of its caller's shows the progress dialog.
    SetMixdownProgressWindow([]() -> std::unique_ptr<CUserInterfaceCallback> {
        return std::make_unique<CProgressDlg1>();
    });
    // The marker-name question is answered by the dialog unless a test
    // answers it.
    run.markerNameDialog = !InstalledMarkerNameAsker();
    if (run.markerNameDialog)
        InstallMarkerNameDialog(true);
    InstallCurveGeneratorDialog(true);
    RegisterVideoServices();
    RegisterRegistryMediaService();
    LoadHelperModules();
    InstallDialUpService(true);
    InstallFileOpener(true);
    InstallAudioEffectsService(true);
    InstallDynamicFxEditor(true);
    InstallSpectralEditorService(true);
    InstallPlayback(true);
    InstallDiscLibrary(true);
    if (!InitEngine())
        return false;
    run.engineStarted = true;
    GlobalNewProjekt = nullptr;
    ReadProgramSettings(*this, "Font", run.font);
    run.fontAtStart = run.font;
    run.settingsRead = true;
    // What writers killed in an earlier run left in the program's folders.
    for (const std::string& folder : { Settings().HDDirectory, Settings().ProjectPath, ProgramFolder().string() })
        if (!folder.empty())
            RemoveStaleTemporaries(folder);
    // And the work folders it listed as open, wherever they are.
    RemoveLeftListedWorkFolders(kStaleTemporaryAge);

    run.docTemplate = std::make_unique<CRudMultiDocTemplate>(nullptr);
    run.frame = std::make_unique<CMainFrame>();
    if (run.frame->OnCreate() != 0 || !run.frame->SkinComplete())
        return false;
    run.docTemplate->SetClient(run.frame->MdiClient());
    SetDocumentFrameFactory(run.docTemplate.get());
    SetMainFrame(run.frame.get());
    RegisterMainFrameStatusService(run.frame.get());
    // Other running programs learn of this one.
    SyncAnnounceOpen();
    InstallArranger(run.frame.get());
    InstallDockedMonitor(run.frame.get());
    InstallDocumentWindows(run.frame.get());
    InstallFileManager(this, run.frame.get());

    CreateImportController();
    RegisterExportSettingsDialogs();
    if (!CheckScreenSize(run.frame->ScreenBitsPerPixel()))
        return false;
    PlaceAndShowMainWindow(*run.frame);

    FileManager().ShowFileManager(*run.frame);
    Monitor().ToggleVideoMonitor(false);
    Playback().SelectOutput((Settings().Flags2 & 0x20) != 0);
    WriteIniInt("Special", "NormalAbort", 0);
    ShowMainTransportWindow(run.frame.get());

    switch (CommandLineActionOf(arguments)) {
    case CommandLineAction::NewSlideshow:
        run.commandLineProjekt = NewSlideshow(0);
        break;
    case CommandLineAction::Nothing:
        break;
    case CommandLineAction::OpenFile:
        run.commandLineProjekt = OpenCommandLineFile(arguments.front().toStdString());
        break;
    }
    run.frame->ArrangeChildWindows(true, true, true);
    // The monitor shows the frame at the cursor of a slideshow named on the
    // command line, as it does for one opened later: once the main window's
    // layout has settled, which sizes (and clears) the monitor.
    if (run.commandLineProjekt && run.commandLineProjekt->kind == kProjektSlideshow)
        QTimer::singleShot(0, run.frame.get(), [] {
            ProjektInfo* shown = GetActiveProjekt();
            if (shown && shown->kind == kProjektSlideshow)
                Video().RenderVideoFrame(shown, shown->markedRange.start);
        });
    if (!Playback().InitEntryPlayState())
        return false;
    run.playStatePrepared = true;
    SetMainWorkspace(0, true);
    DiscLibrary().LoadDiscLibrary(run.commandLineProjekt);
    CheckTempFolderSpace();
    LoadGroupedNumberFormats();
    return true;
}

int CRud4App::ExitInstance(int loopCode)
{
    if (!m_run)
        return loopCode;
    Running& run = *m_run;
    SyncAnnounceClose();
    // What is still open is closed while its windows exist.
    if (run.engineStarted)
        CloseAllProjekts();
    // A start that ended early may have left the splash up.
    CSplashWnd::HideSplash();
    SetDocumentFrameFactory(nullptr);
    InstallFileManager(nullptr, nullptr);
    InstallDocumentWindows(nullptr);
    InstallArranger(nullptr);
    InstallDockedMonitor(nullptr);
    RegisterMainFrameStatusService(nullptr);
    SetMainFrame(nullptr);
    run.frame.reset();
    run.docTemplate.reset();

    DiscLibrary().UnloadDiscLibrary();
    InstallDiscLibrary(false);
    if (run.playStatePrepared)
        Playback().FreeEntryPlayState();
    Monitor().CloseMediaPlayer();
    DestroyImportController();
    UnregisterRegistryMediaService();
    if (run.settingsRead)
        WriteProgramSettings(*this, "Font", run.font, run.fontAtStart);
    FreeVideoScratchPicture();
    DeleteGlobalPalEffect();
    if (run.engineStarted)
        ExitEngine();
    InstallPlayback(false);
    InstallDynamicFxEditor(false);
    InstallAudioEffectsService(false);
    InstallSpectralEditorService(false);
    InstallFileOpener(false);
    InstallCurveGeneratorDialog(false);
    RegisterVideoService(nullptr);
    InstallDialUpService(false);
    FreeHelperModules();
    std::error_code ec;
    std::filesystem::remove(ProgramFolder() / "preview.avi", ec);

    if (run.requesters && ui::InstalledRequesterBackend() == run.requesters.get())
        ui::SetRequesterBackend(nullptr);
    if (run.markerNameDialog)
        InstallMarkerNameDialog(false);
    SetMixdownProgressWindow(nullptr);
    m_run.reset();
    if (s_running == this)
        s_running = nullptr;
    return loopCode;
}

void CRud4App::EndInterruptedRun()
{
    m_loopRunning = false;
    if (!m_run)
        return;
    // The sound first: its thread reads the projects.
    if (m_run->engineStarted)
        Audio().StopPlayback();
    // The discs hold encoders the program made for them; the disc library
    // releases them while the program's side is still there.
    DiscLibrary().UnloadDiscLibrary();
}

int CRud4App::Run(QApplication& app, const QStringList& arguments)
{
    if (!InitInstance(arguments)) {
        ExitInstance(1);
        return 1;
    }
    app.setQuitOnLastWindowClosed(true);
    app.installEventFilter(m_run.get());
    RequestIdle();
    // Registered after start-up, so that it runs before the statics that
    // start-up created are destroyed; once per process.
    static bool const exitHandlerRegistered = std::atexit(EndRunAtExit) == 0;
    (void)exitHandlerRegistered;
    // The session's request to end is taken once there is a main window to
    // close; a signal sent earlier waits, blocked, until then.
    TerminationSignals termination;
    m_loopRunning = true;
    int const code = app.exec();
    m_loopRunning = false;
    app.removeEventFilter(m_run.get());
    return ExitInstance(code);
}

}  // namespace shell
