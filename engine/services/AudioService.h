#pragma once
// What the engine needs of the audio playback, mixing and recording subsystem.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vistrel {
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// What the engine needs of the audio playback, mixing and recording subsystem. The program registers
/// the audio library's implementation at start-up; the default, which engine-only code runs on, knows no
/// sound devices, plays, mixes, records and processes nothing, and opens no window. Thread: the
/// user-interface thread.
class AudioService {
public:
    virtual ~AudioService() = default;
    /// Tells the dynamic effects editor about an object event. Kind 1: the
    /// object is being freed (the editor closes when it shows that object or
    /// `projekt`, the slideshow holding it, which may be null).
    virtual void NotifyObjectEditor(ProjektInfo* projekt, PlayListEntry* entry, int kind);
    /// Number of sound input devices the system reports (counted once when
    /// the engine starts).
    virtual int32_t CountWaveInDevices();
    /// Number of sound output devices the system reports.
    virtual int32_t CountWaveOutDevices();
    /// The program-wide switch under which object copies of audio sources get
    /// their play state set up at once. The default is on.
    virtual bool ObjectPlayStatesOn();
    /// Stops whatever plays, so that no pointer of the mixer stands on a
    /// track that is about to change. Nothing when nothing plays (the
    /// default: nothing ever plays).
    virtual void StopPlayback();
    /// Releases and rebuilds the mixer window's per-track controls of
    /// `project`. The default has no mixer window and does nothing.
    virtual void FreeMixerTrackControls(ProjektInfo* project);
    virtual void BuildMixerTrackControls(ProjektInfo* project);
    /// Releases the mix buffers of a track that is about to be deleted. The
    /// default mixes nothing and does nothing.
    virtual void FreeTrackMixBuffers(SampleInfo* track);
    /// Lets go of `project`, which is being freed: the mixer's current master
    /// block falls back to its own, and neither the mixer nor playback keeps
    /// a pointer to the project. The default mixes nothing and does nothing.
    virtual void ForgetProjekt(ProjektInfo* project);
    /// Fills `settings` (kTrackMixSettingsBytes bytes) with the default mixer
    /// settings of a new track. The default block is all zeros.
    virtual void DefaultTrackMixSettings(std::byte* settings);
    /// Turns the equaliser bands of `track`, just read into `project` (which
    /// may be null), into the coefficients its mixing runs on. The default
    /// mixes nothing and does nothing.
    virtual void LoadTrackEqualiser(ProjektInfo* project, SampleInfo* track);
    /// Reads the data of a track's "tdrx" chunk into the track's plug-in
    /// graph; false when the graph could not be built from it (the project
    /// file then keeps the bytes as they are). The default builds none.
    virtual bool ReadTrackPlugInGraph(ProjektInfo* project, SampleInfo* track, std::span<const uint8_t> data);
    /// The data of the track's "tdrx" chunk to write; empty when the track
    /// has no plug-in graph. The default: empty.
    virtual std::vector<uint8_t> TrackPlugInGraphBytes(const SampleInfo& track);
    /// Destroys the plug-in graph `track` owns (before the track is deleted);
    /// a graph its settings only carry as a copied pointer is let go. The
    /// default has no graphs and does nothing.
    virtual void DeleteTrackPlugInGraph(SampleInfo* track);
    /// Gives `to`, whose mixer settings were just copied from `from`, a
    /// plug-in graph of its own like `from`'s (none when `from` has none).
    /// The default has no graphs and does nothing.
    virtual void CopyTrackPlugInGraph(ProjektInfo* project, const SampleInfo& from, SampleInfo& to);
    /// The same for the master's plug-in graphs: slot 0 "mdrx", 1 "q1dx"
    /// (insert slot A), 2 "q2dx" (insert slot B).
    virtual bool ReadMasterPlugInGraph(ProjektInfo* project, int32_t slot, std::span<const uint8_t> data);
    virtual std::vector<uint8_t> MasterPlugInGraphBytes(const ProjektInfo& project, int32_t slot);
    /// Words 1 to 9 of the project's master mixer settings (36 bytes,
    /// little-endian: the switch bits, then the gains and levels) into
    /// `words`; false when the project keeps no master block (the default).
    virtual bool MasterMixWords(const ProjektInfo& project, uint8_t* words);
    /// Puts words 1 to 9 read from a project file back into the project's
    /// master mixer settings. The default keeps none and does nothing.
    virtual void ApplyMasterMixWords(ProjektInfo& project, const uint8_t* words);
    /// Clears the mixer's pointer to its current track (after the tracks of
    /// the mixer's project were replaced). The default does nothing.
    virtual void ClearMixerCurrentTrack();
    /// True while any playback unit runs. The default: nothing ever plays.
    virtual bool IsPlaying();
    /// The current play position in samples (0 by default).
    virtual int32_t PlayPosition();
    /// True while a key-held preview runs, and the samples it keeps after the
    /// range start. The default runs none.
    virtual bool KeyPreviewRunning();
    virtual int32_t KeyPreviewLength();
    /// When `project` is the one playing, the next buffer fill re-seeks the
    /// play range. The default plays nothing and does nothing.
    virtual void RequestPlaybackResync(ProjektInfo* project);
    /// Stops and closes the recording window when it records into `project`
    /// (into any project for null). The default records nothing and does
    /// nothing.
    virtual void CloseRecorderForProjekt(ProjektInfo* project);
    /// Opens the audio record window for `project` (or brings the open one
    /// forward). The default records nothing and does nothing.
    virtual void OpenRecordWindow(ProjektInfo* project);
    /// Opens the mixer window on `project`, or closes it when it is open.
    /// The default has no mixer window and does nothing.
    virtual void ToggleMixerWindow(ProjektInfo* project);
    /// Brings the open mixer window up to date with `project` after its
    /// stored settings were applied (switches, slots, faders and the master
    /// link), without marking it changed. The default has no mixer.
    virtual void RefreshMixerFromProjekt(ProjektInfo* project);
    /// Once a slideshow's file is read whole: the mix switches that follow
    /// from its slots, sends and returns, as the mixer's controls set them;
    /// `switchesStored` false for a file without the master's switch words.
    /// Leaves the modified mark. The default has no mixer.
    virtual void SettleLoadedMixSwitches(ProjektInfo* project, bool switchesStored);
    /// Links or unlinks the mixer's master faders as `project` says, without
    /// marking it changed. The default has no mixer.
    virtual void SyncMixerMasterSwitch(ProjektInfo* project);
    /// Raises the mixer window and the playback settings dialog, when open,
    /// without activating them: the file manager and the video monitor call
    /// it when they become active. The default has neither.
    virtual void RaiseToolWindows();
    /// Lets the user choose what to capture and sends the matching command
    /// to the main window. The default has none and does nothing.
    virtual void ChooseCaptureSource(ProjektInfo* project);
    /// Edits the automatic track damping for `object` of `project`. The
    /// default has no dialog and does nothing.
    virtual void EditTrackDamping(ProjektInfo* project, PlayListEntry* object);
    /// Plays the marked range of `project` (`looped`: over and over) from the
    /// transport's play control. False when nothing plays; the default has
    /// no playback and gives false.
    virtual bool StartPlayback(ProjektInfo* project, bool looped);
    /// The play/stop command of the keyboard: starts playing `project` when
    /// nothing plays, else stops (`holdStart` as for the transport's start).
    /// The default has no playback and does nothing.
    virtual void TogglePlayback(ProjektInfo* project, int32_t holdStart);
    /// Returns the playback speed to normal (no varispeed). The default
    /// never changes the speed and does nothing.
    virtual void ResetPlaybackSpeed();
    /// The playback speed factor (1.0 normal speed). The default never
    /// changes the speed: 1.0.
    virtual float PlaybackSpeedFactor();
    /// Whether varispeed is on, so that tempo texts show the tempo times the
    /// speed factor. The default: never.
    virtual bool VarispeedActive();
    /// Forgets that a key press stopped playback, so that the next toggle is
    /// not swallowed. The default never stops on a key and does nothing.
    virtual void ClearSpaceStopLatch();
    /// Runs the destructive process of a wave-project command on `project`
    /// in place (32868 and 32869 halve and double the volume, 32871
    /// reverses the marked range, 32873 normalizes). The default has no
    /// processing and does nothing.
    virtual void ProcessWaveProjekt(ProjektInfo* project, uint32_t command);
    /// Runs the destructive process of the offline processing command
    /// `command` on the wave project `project` in place (3020 to 3023 the
    /// volume steps, 33104 reverse, 33107 to 33109 saturation, 33110 to
    /// 33112 reverb, 33113 to 33115 echo, 33116 to 33118 filter, 33125
    /// normalize, 33137 surround). False when the command has no process
    /// here or the process was cancelled. The default has no processing
    /// and gives false.
    virtual bool RunProjektProcess(ProjektInfo* project, int32_t command);
    /// Resamples (33133) or time-stretches (33134) every track of `source`
    /// by `factor` into the track of the same index of `destination`, which
    /// already has the new length; `method` receives the method used (0
    /// plain). False when the command has no process or it was cancelled;
    /// the default has no process and gives false.
    virtual bool ResampleOrStretchProjekt(
        ProjektInfo* source, ProjektInfo* destination, int32_t command, float factor, int32_t& method);
};

/// The registered service, or the default.
AudioService& Audio();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterAudioService(AudioService* service);

} // namespace vistrel
