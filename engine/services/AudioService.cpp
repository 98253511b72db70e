/*
 * Lets the engine call audio functions when no audio library is present: the method bodies here do
 * nothing or answer with a neutral value, and a library overrides them in a derived class. Callers
 * go through Audio(), which picks the registered object or the built-in default, so they need no
 * null check. The only state is the registration pointer; the default object keeps nothing between
 * calls.
 */
#include "engine/services/AudioService.h"

#include "engine/samples/SampleInfo.h"

#include <cstring>

namespace vistrel {

namespace {

    AudioService s_defaultAudio;
    // Constant-initialised to null, so a registration made while another file's static objects are
    // being constructed is not overwritten later.
    AudioService* s_audioService = nullptr;

} // namespace

void AudioService::NotifyObjectEditor(ProjektInfo*, PlayListEntry*, int) { }

int32_t AudioService::CountWaveInDevices() { return 0; }

int32_t AudioService::CountWaveOutDevices() { return 0; }

bool AudioService::ObjectPlayStatesOn() { return true; }

void AudioService::StopPlayback() { }

void AudioService::FreeMixerTrackControls(ProjektInfo*) { }

void AudioService::BuildMixerTrackControls(ProjektInfo*) { }
void AudioService::RefreshMixerFromProjekt(ProjektInfo*) { }
void AudioService::SettleLoadedMixSwitches(ProjektInfo*, bool) { }
void AudioService::SyncMixerMasterSwitch(ProjektInfo*) { }
void AudioService::RaiseToolWindows() { }

void AudioService::FreeTrackMixBuffers(SampleInfo*) { }

// Goes with the empty vector from TrackPlugInGraphBytes: after this false, the bytes kept from the
// project file are the only copy of the graph.
bool AudioService::ReadTrackPlugInGraph(ProjektInfo*, SampleInfo*, std::span<const uint8_t>) { return false; }

std::vector<uint8_t> AudioService::TrackPlugInGraphBytes(const SampleInfo&) { return {}; }

void AudioService::DeleteTrackPlugInGraph(SampleInfo*) { }

void AudioService::CopyTrackPlugInGraph(ProjektInfo*, const SampleInfo&, SampleInfo&) { }

bool AudioService::ReadMasterPlugInGraph(ProjektInfo*, int32_t, std::span<const uint8_t>) { return false; }

std::vector<uint8_t> AudioService::MasterPlugInGraphBytes(const ProjektInfo&, int32_t) { return {}; }

// Leaves `words` unwritten, so the caller must test the result before it uses the buffer.
bool AudioService::MasterMixWords(const ProjektInfo&, uint8_t*) { return false; }

void AudioService::ApplyMasterMixWords(ProjektInfo&, const uint8_t*) { }


void AudioService::ForgetProjekt(ProjektInfo*) { }

void AudioService::DefaultTrackMixSettings(std::byte* settings)
{
    std::memset(settings, 0, size_t(kTrackMixSettingsBytes));
}

void AudioService::LoadTrackEqualiser(ProjektInfo*, SampleInfo*) { }

void AudioService::ClearMixerCurrentTrack() { }

bool AudioService::IsPlaying() { return false; }

int32_t AudioService::PlayPosition() { return 0; }

bool AudioService::KeyPreviewRunning() { return false; }

int32_t AudioService::KeyPreviewLength() { return 0; }

void AudioService::RequestPlaybackResync(ProjektInfo*) { }

void AudioService::CloseRecorderForProjekt(ProjektInfo*) { }

void AudioService::OpenRecordWindow(ProjektInfo*) { }
void AudioService::ChooseCaptureSource(ProjektInfo*) { }
void AudioService::EditTrackDamping(ProjektInfo*, PlayListEntry*) { }

void AudioService::ToggleMixerWindow(ProjektInfo*) { }

bool AudioService::StartPlayback(ProjektInfo*, bool) { return false; }

void AudioService::TogglePlayback(ProjektInfo*, int32_t) { }

void AudioService::ProcessWaveProjekt(ProjektInfo*, uint32_t) { }

bool AudioService::RunProjektProcess(ProjektInfo*, int32_t) { return false; }

// The last argument is not assigned here, so `method` means nothing after false.
bool AudioService::ResampleOrStretchProjekt(ProjektInfo*, ProjektInfo*, int32_t, float, int32_t&) { return false; }

void AudioService::ResetPlaybackSpeed() { }
// One is the neutral factor: a tempo of 120 times 1.0 stays 120.
float AudioService::PlaybackSpeedFactor() { return 1.0f; }
bool AudioService::VarispeedActive() { return false; }

void AudioService::ClearSpaceStopLatch() { }

// The pointer is read at each call. A reference kept from before a registration still leads to the
// old object, so fetch it anew.
AudioService& Audio() { return s_audioService ? *s_audioService : s_defaultAudio; }

void RegisterAudioService(AudioService* service) { s_audioService = service; }

} // namespace vistrel
