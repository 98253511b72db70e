#include "shell/services/PlaybackInstallation.h"

#include "Dsp/ui/EditorProjekt.h"
#include "audio/MixerTips.h"
#include "audio/MixerWindow.h"
#include "audio/ObjectRendering.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "engine/services/AudioService.h"
#include "media/midi/MidiObjects.h"
#include "platform/sound/SoundDevices.h"
#include "publishing/disc/DiscHostCallbacks.h"
#include "engine/projects/ProjektInfo.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/ToolTip.h"
#include "shell/services/SubsystemServices.h"

#include <QThread>

namespace vistrel {

namespace {

    class UnitPlayback final : public PlaybackService {
    public:
        bool PlaybackActive() override { return ThePlaybackState().playing != 0; }
        /// The play display: position events, play cursor, frames and meters.
        void OnMainTimer() override
        {
            DrainPlaybackQueues(GetActiveProjekt());
            // The disc library's preview hears of the chapters the play
            // cursor passed since the last tick.
            PlaybackState const& state = ThePlaybackState();
            if (DiscPreviewRunning() && state.playing && state.currentProject) {
                int32_t const now = GetPlayCursorPosition(state.currentProject);
                DiscPreviewChapterCrossing(state.currentProject, now, m_lastCursor);
                m_lastCursor = now;
            } else {
                m_lastCursor = -1;
            }
        }
        void StopPlayback() override { vistrel::StopPlayback(); }
        void RememberMixerWindowPlacement() override { vistrel::RememberMixerWindowPlacement(); }
        /// The sound devices are the output; false without any.
        bool SelectOutput(bool) override { return !sound::SoundDevices().empty(); }
        void StopMidiFile() override { StopMidiPlayback(); }

    private:
        int32_t m_lastCursor = -1;
    };
    UnitPlayback s_playback;

    // The tip window of the project's arranger view; null without one.
    CToolTip* ProjektToolTip(ProjektInfo* project)
    {
        auto* view = project ? dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view)) : nullptr;
        return view ? view->ToolTip() : nullptr;
    }

}  // namespace

void InstallPlayback(bool on)
{
    if (on) {
        RegisterPlaybackService();
        RegisterPlaybackService(&s_playback);
        InstallOfflineObjectRendering(true);
        // The main window's timer runs the play display while playing.
        SetPlayDisplayStart([] {
            if (CMainFrame* frame = GetMainFrame()) {
                if (QThread::currentThread() == frame->thread())
                    frame->StartTimer();
                else
                    QMetaObject::invokeMethod(frame, [] {
                        if (CMainFrame* shown = GetMainFrame())
                            shown->StartTimer();
                    }, Qt::QueuedConnection);
            }
        });
        // The restoration editors preview the project the mixer shows.
        SetEditorProjektSource(&GetMixerProjekt);
        InitMixerWindows([] { return static_cast<QWidget*>(GetMainFrame()); });
        // The mixer's tips show in the tip window of its project's view.
        SetMixerTipTarget({ [](ProjektInfo* project, int x, int y, int32_t kind) {
                               if (CToolTip* tip = ProjektToolTip(project))
                                   tip->RelayMouseMove(x, y, kind);
                           },
            [](ProjektInfo* project) {
                if (CToolTip* tip = ProjektToolTip(project))
                    tip->Pop();
            } });
    } else {
        SetMixerTipTarget({});
        // At shut-down nothing plays any more: the units give back their
        // devices, buffers and preview files.
        CloseAllPlaybackUnits();
        ExitMixerWindows();
        for (int32_t n = 0; n < kPlaybackUnits; ++n)
            PlaybackUnitAt(n)->mix.project = nullptr;
        SetPlayDisplayStart(nullptr);
        InstallOfflineObjectRendering(false);
        SetEditorProjektSource(nullptr);
        RegisterPlaybackService(nullptr);
        RegisterAudioService(nullptr);
    }
}

}  // namespace vistrel
