#include "engine/services/AudioService.h"

namespace vistrel {

namespace {

    AudioService s_defaultAudio;
    AudioService* s_audioService = nullptr;

} // namespace

void AudioService::NotifyObjectEditor(ProjektInfo*, PlayListEntry*, int) { }

int32_t AudioService::CountWaveInDevices() { return 0; }

int32_t AudioService::CountWaveOutDevices() { return 0; }

bool AudioService::ObjectPlayStatesOn() { return true; }

AudioService& Audio() { return s_audioService ? *s_audioService : s_defaultAudio; }

void RegisterAudioService(AudioService* service) { s_audioService = service; }

} // namespace vistrel
