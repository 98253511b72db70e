#pragma once
// Playback control and the play display: starting, stopping and toggling
// the playback of a project or a prepared source, the start and stop
// notifications, and the play display that the main window's 20 ms timer
// runs while playing (DrainPlaybackQueues; the timer starts with the
// playback and stops once it has ended): it takes the position events
// whose time has come, moves the play cursor, asks the frame renderer for a
// new picture whenever the cursor reaches a new frame index, and hands the
// due peak events to the mixer's meters. Also stopping at the play cursor.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <cstdio>

namespace vistrel {

struct PlaybackUnit;
struct ProjektInfo;

/// Kinds of NotifyPlayState.
constexpr int32_t kPlayStateStart = 5;
constexpr int32_t kPlayStateStop = 6;

/// Program options (Settings().Flags).
constexpr int32_t kFlagAutoscroll = 0x1;
constexpr int32_t kFlagFastAutoscroll = 0x2;

/// Nonzero when playback runs (or is held with `holdStart`); 0 on failure.
/// A slideshow whose playback arrangement mode is not 1 does not play (the
/// mode - 1 is returned); the arranger's layout plays no part.
int32_t StartProjektPlayback(ProjektInfo* project, int32_t holdStart);
int32_t StartSourcePlayback(ProjektInfo* project, void* callbackWindow, int32_t playMode, int32_t channels,
    int32_t bitsPerSample, std::FILE* const* sourceFiles, int32_t sourceCount, int32_t sampleRate,
    int32_t bytesToPlay);
/// 0 when nothing plays.
int32_t StopSourcePlayback();
/// 0 when nothing plays, else 1 after EndPlayback.
int32_t StopPlayback();
/// The play/stop command (Space and the transport).
void TogglePlayback(ProjektInfo* project, int32_t holdStart);
/// Play/stop of the spectral dialogs' previews.
void ToggleDspPreviewPlayback(ProjektInfo* project, int32_t selectAll);
void NotifyPlayState(ProjektInfo* project, int32_t kind);

/// One step of the main window's 20 ms timer; `mainWindowProject` is the
/// project whose mixer meters receive peak events (may be null).
void DrainPlaybackQueues(ProjektInfo* mainWindowProject);
void DrawPlayCursor(PlaybackUnit* unit);
int32_t GetPlayCursorPosition(ProjektInfo* project);
bool IsOwnWindowForeground();
void ResetPlaybackMeters(ProjektInfo* project, bool clearHold);

/// The mixer window's meters, fed by the timer step and reset at the end of
/// playback. The mixer installs them when it makes its controls; a job
/// without windows has none.
struct MixerMeterFeed {
    void (*push)(ProjektInfo* project, int32_t track, int32_t left, int32_t right) = nullptr;
    void (*decay)(ProjektInfo* project) = nullptr;
    void (*reset)(ProjektInfo* project, bool clearHold) = nullptr;
};
void SetMixerMeterFeed(const MixerMeterFeed& feed);
/// What ends a recording running along when playback ends: the record
/// window installs it when it opens (null: nothing records).
void SetRecordStopRequest(void (*request)());
/// Playback ended: a recording running along stops with its next buffer.
void RequestRecordStop();
/// What starts the play display's timer: the main window installs it
/// (null: no timer, a job without windows drains the queues itself).
/// Called whenever a playback unit starts to run.
void SetPlayDisplayStart(void (*start)());
void StartPlayDisplay();

/// Stops playback so that the user continues from where the sound was
/// stopped: the range start and the start marker move to the play cursor
/// snapped to the grid, and the frame there is shown.
int32_t StopPlaybackAtCursor(ProjektInfo* project, int32_t keepMarkers);

/// Registers the audio service of the engine (playing state, stop, resync).
void RegisterPlaybackService();

} // namespace vistrel
