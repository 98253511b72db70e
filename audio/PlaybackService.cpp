// The engine's audio service as playback answers it: whether something
// plays, the play position, starting, toggling and stopping, and the resync
// of the play range; the record window with its take view, the capture
// source choice and the track damping dialog.

#include "AudioEffects/plugins/OfflinePlugIns.h"
#include "AudioEffects/ui/DynamicFxEditor.h"
#include "audio/AudioTrackDampingDlg.h"
#include "audio/CaptureAudioDlg.h"
#include "audio/RecordDecisionDlg.h"
#include "audio/RecordTakeWindow.h"
#include "audio/KeyPreview.h"
#include "audio/MixSettings.h"
#include "audio/MixerMaster.h"
#include "audio/MixerParameters.h"
#include "audio/MixerTree.h"
#include "audio/MixerWindow.h"
#include "audio/OfflineProcessCommands.h"
#include "audio/ObjectRendering.h"
#include "audio/Play.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/PlugInEditorPreview.h"
#include "audio/ProjectOutput.h"
#include "audio/TrackEqualiser.h"
#include "audio/Varispeed.h"
#include "audio/WaveProjektCommands.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/AudioService.h"
#include "platform/sound/SoundDevices.h"

#include "audio/PlugInGraphs.h"

#include <QApplication>

namespace vistrel {

namespace {

    // Holds no state: members forward to free functions or read the playback units and
    // ThePlaybackState. Where member and free function share a name, the vistrel:: prefix is
    // needed; without it the call would find the member itself and recurse or fail to compile.
    class PlaybackAudioService final : public AudioService {
    public:
        // FindUsableWaveOutDevice accepts ids from 0 up to one below this count.
        int32_t CountWaveOutDevices() override { return int32_t(sound::SoundDevices().size()); }
        /// The Dynamic Effects Editor closes with its object and follows
        /// the object picked in the arranger.
        void NotifyObjectEditor(ProjektInfo* projekt, PlayListEntry* entry, int kind) override
        {
            // Kinds other than 1 and 14 are ignored.
            if (kind == 1)
                CloseDynamicFxEditorFor(projekt, entry);
            else if (kind == 14)
                SwitchDynamicFxEditor(entry);
        }
        void StopPlayback() override { vistrel::StopPlayback(); }
        void LoadTrackEqualiser(ProjektInfo* project, SampleInfo* track) override
        {
            // The free function is given a reference, so a null track has to stop here.
            if (track)
                vistrel::LoadTrackEqualiser(project, *track);
        }
        bool ReadTrackPlugInGraph(ProjektInfo* project, SampleInfo* track, std::span<const uint8_t> data) override
        {
            return vistrel::ReadTrackPlugInGraph(project, track, data);
        }
        std::vector<uint8_t> TrackPlugInGraphBytes(const SampleInfo& track) override
        {
            return vistrel::TrackPlugInGraphBytes(track);
        }
        void DeleteTrackPlugInGraph(SampleInfo* track) override
        {
            if (track)
                vistrel::DeleteTrackPlugInGraph(*track);
        }
        void CopyTrackPlugInGraph(ProjektInfo* project, const SampleInfo& from, SampleInfo& to) override
        {
            vistrel::CopyTrackPlugInGraph(project, from, to);
        }
        bool ReadMasterPlugInGraph(ProjektInfo* project, int32_t slot, std::span<const uint8_t> data) override
        {
            return vistrel::ReadMasterPlugInGraph(project, slot, data);
        }
        std::vector<uint8_t> MasterPlugInGraphBytes(const ProjektInfo& project, int32_t slot) override
        {
            return vistrel::MasterPlugInGraphBytes(project, slot);
        }
        bool MasterMixWords(const ProjektInfo& project, uint8_t* words) override
        {
            // A project without master settings answers false and leaves words untouched, so the
            // caller must test the result before using them.
            if (!project.masterMixSettings)
                return false;
            // The cast relies on nothing but MasterMixSettings being stored in this field.
            StoreMasterMixWords(*static_cast<const MasterMixSettings*>(project.masterMixSettings), words);
            return true;
        }
        void ApplyMasterMixWords(ProjektInfo& project, const uint8_t* words) override
        {
            LoadMasterMixWords(MasterMix(project), words);
        }
        // Cuts the audio side's ties to a project: mixer, plug-in graphs, master settings, the
        // current project and the units' pointers. Playback of the project has to be ended first,
        // because a unit that is opened, prefilled or running is passed over and keeps its
        // pointer.
        void ForgetProjekt(ProjektInfo* project) override
        {
            if (!project)
                return;
            OnMixerProjektDeleted(project);
            DeleteProjektPlugInGraphs(project);
            DeleteMasterMixSettings(*project);
            if (ThePlaybackState().currentProject == project)
                ThePlaybackState().currentProject = nullptr;
            // A unit that played the project and plays no more is closed
            // and keeps no pointer to it.
            for (int32_t n = 0; n < kPlaybackUnits; ++n) {
                PlaybackUnit* unit = PlaybackUnitAt(n);
                if (unit->mix.project != project || (unit->state != kUnitClosed && unit->state != kUnitStopped))
                    continue;
                if (unit->state != kUnitClosed)
                    ClosePlaybackUnit(unit);
                // ClosePlaybackUnit does not clear this pointer, and a unit that was closed
                // earlier may still hold it too. DrawPlayCursor and DrainPlaybackQueues read it,
                // so it must not outlive the project.
                unit->mix.project = nullptr;
            }
        }
        // A held start still reads false here, since RunPlaybackUnit is what sets the flag.
        bool IsPlaying() override { return ThePlaybackState().playing != 0; }
        bool KeyPreviewRunning() override { return vistrel::KeyPreviewRunning(); }
        int32_t KeyPreviewLength() override { return vistrel::KeyPreviewLength(); }
        // -1 while no cursor is shown, for instance after a stop.
        int32_t PlayPosition() override { return PlaybackUnitAt(0)->cursor; }
        void RequestPlaybackResync(ProjektInfo* project) override { vistrel::RequestPlaybackResync(project); }
        void OpenRecordWindow(ProjektInfo* project) override
        {
            // Qt returns null when no window of the program is active, so the second argument may
            // be null.
            vistrel::OpenRecordWindow(project, QApplication::activeWindow());
        }
        void CloseRecorderForProjekt(ProjektInfo* project) override
        {
            // Both the capture dialog and the recorder may belong to the project, so both are
            // told.
            CloseAudioCaptureDialog(project);
            vistrel::CloseRecorderForProjekt(project);
        }
        void ChooseCaptureSource(ProjektInfo* project) override { vistrel::ChooseCaptureSource(project); }
        void EditTrackDamping(ProjektInfo* project, PlayListEntry* object) override
        {
            vistrel::EditTrackDamping(project, object);
        }
        void ToggleMixerWindow(ProjektInfo* project) override { vistrel::ToggleMixerWindow(project); }
        void RefreshMixerFromProjekt(ProjektInfo* project) override
        {
            if (!project)
                return;
            // Bringing the controls in line with the project may count as edits. The counter is
            // put back afterwards, so one at 7 that rises to 9 during the calls is 7 again and the
            // refresh does not make the project look changed.
            const int32_t changes = project->changeCounter;
            UpdateMixerFromProjekt(project);
            UpdateMixerValues(project);
            vistrel::SyncMixerMasterSwitch(project);
            project->changeCounter = changes;
        }
        void SettleLoadedMixSwitches(ProjektInfo* project, bool switchesStored) override
        {
            if (!project)
                return;
            // Saved for the same reason as in RefreshMixerFromProjekt: settling switches after
            // loading is not a user's edit.
            const int32_t changes = project->changeCounter;
            vistrel::SettleLoadedMixSwitches(project, switchesStored);
            project->changeCounter = changes;
        }
        void SyncMixerMasterSwitch(ProjektInfo* project) override
        {
            if (!project)
                return;
            const int32_t changes = project->changeCounter;
            // The counter is kept across this direct call as well; RefreshMixerFromProjekt calls
            // the free function and does its own saving.
            vistrel::SyncMixerMasterSwitch(project);
            project->changeCounter = changes;
        }
        void RaiseToolWindows() override
        {
            RaiseMixerWindows();
            // Null when the settings dialog is not open.
            if (Play* play = OpenPlaySettings())
                play->raise();
        }
        void FreeMixerTrackControls(ProjektInfo* project) override { vistrel::FreeMixerTrackControls(project); }
        void BuildMixerTrackControls(ProjektInfo* project) override { vistrel::BuildMixerTrackControls(project); }
        // The playback units play a range once; a looped start plays it once too.
        bool StartPlayback(ProjektInfo* project, bool) override { return StartProjektPlayback(project, 0) != 0; }
        // A nonzero holdStart reaches StartProjektPlayback and leaves the unit prefilled but not
        // running.
        void TogglePlayback(ProjektInfo* project, int32_t holdStart) override
        {
            vistrel::TogglePlayback(project, holdStart);
        }
        void ResetPlaybackSpeed() override { ResetVarispeed(); }
        float PlaybackSpeedFactor() override { return vistrel::PlaybackSpeedFactor(); }
        bool VarispeedActive() override { return vistrel::VarispeedActive(); }
        void ProcessWaveProjekt(ProjektInfo* project, uint32_t command) override
        {
            RunWaveProjektCommand(project, command);
        }
        bool RunProjektProcess(ProjektInfo* project, int32_t command) override
        {
            return RunOfflineProjektProcess(project, command);
        }
        // method is passed by reference, so the called function can change the caller's choice.
        bool ResampleOrStretchProjekt(ProjektInfo* source, ProjektInfo* destination, int32_t command, float factor,
            int32_t& method) override
        {
            return RunResampleOrStretch(source, destination, command, factor, method);
        }
    };

} // namespace

void RegisterPlaybackService()
{
    // Built at the first call and kept until the program ends, so the registered pointer stays
    // valid; a repeated call registers the same object.
    static PlaybackAudioService service;
    RegisterAudioService(&service);
    TheOfflinePlugIns().togglePreview = TogglePlugInEditorPreview;
}

} // namespace vistrel
