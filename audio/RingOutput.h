#pragma once
// The ring output: playback unit 0 plays through one looping buffer of the
// sound device (SoundOutput's ring mode), refilled by a timer that wakes
// every 2 ms on its own thread and holds the engine lock for its whole
// body. It refills the part the play cursor has freed once a quarter of the
// ring's duration has passed, keeps the play clock from the play cursor,
// polls Escape and Space, and, when the program option asks for it, renders
// the picture from the timer thread. The choice between this output and
// queued buffers is made at start-up and in the settings dialog.
//
// The devices are those of the sound device list (SoundDevices.h); the
// chosen one is stored as its GUID ("DS-Treiber GUID"); the zero GUID is the
// first listed device, the primary one.
//
// Thread: the user-interface thread, except the timer procedure and what it
// calls (timer thread, engine lock).

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

struct PlaybackUnit;

/// Program option (Settings().Flags): the picture follows the ring timer.
constexpr int32_t kFlagPictureFromRingTimer = 0x400000;
/// Program option (Settings().Flags2): the ring output is chosen.
constexpr int32_t kFlag2RingOutput = 0x20;
/// Devices the list takes.
constexpr int32_t kRingDeviceLimit = 127;
/// The stop command posted by the timer (stop and return to the start marker).
constexpr int32_t kStopCommand = 33314;

struct RingDeviceEntry {
    win::GUID guid {};
    std::string name;
};

/// 1 when the ring output can be used (the sound layer is always there).
int32_t LoadDirectSound();
void UnloadDirectSound();
/// The enumerated device list (at most 127).
const std::vector<RingDeviceEntry>& RingDevices();
/// Selects the ring output (buffer count 1) or queued buffers (count 4);
/// nothing while playing.
void SelectDirectSoundOutput();
void SelectWaveOutOutput();
/// True when unit 0 plays through the ring.
bool IsRingOutputSelected();
/// The device chosen in the settings: its GUID and name. Without a stored
/// GUID the second listed device when there are two or more, else the
/// zero GUID (the primary device).
RingDeviceEntry ChosenRingDevice();

int32_t CreateDirectSoundBuffers(PlaybackUnit* unit);
void PrefillDirectSound(PlaybackUnit* unit);
int32_t StartDirectSound(PlaybackUnit* unit);
int32_t StopDirectSound(PlaybackUnit* unit);
void ReleaseDirectSound(PlaybackUnit* unit);
/// Fills the unit's first send buffer with the next `bytes` bytes.
void FillDirectSoundBlock(PlaybackUnit* unit, int32_t bytes);
void RefillDirectSoundBuffer(PlaybackUnit* unit);
void UpdateDirectSoundPosition(PlaybackUnit* unit);
/// One tick of the refill timer.
void DirectSoundTimerProc();
void StartRefillTimer();
void StopRefillTimer();
/// Project position of the newest position event already played, or 0.
int32_t LatestDuePositionEvent();
/// Shows the message of a failed device call.
void ShowDirectSoundError(win::HRESULT code);

/// Hands a command to the main window (posted to the user-interface thread).
/// The default handler runs StopPlayback for the stop command; the shell
/// registers its own.
using PostCommandFunction = void (*)(int32_t command);
void RegisterPostCommand(PostCommandFunction post);
void PostMainWindowCommand(int32_t command);
/// Runs the command at once through the registered handler.
void SendMainWindowCommand(int32_t command);

} // namespace vistrel
