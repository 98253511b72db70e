#pragma once
// What the engine needs of the audio playback, mixing and recording subsystem.

#include <cstdint>

namespace vistrel {
struct PlayListEntry;
struct ProjektInfo;

/// What the engine needs of the audio playback, mixing and recording subsystem. Until that subsystem
/// registers its own, the default knows no sound devices and has no effects editor to tell. Thread: the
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
};

/// The registered service, or the default.
AudioService& Audio();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterAudioService(AudioService* service);

} // namespace vistrel
