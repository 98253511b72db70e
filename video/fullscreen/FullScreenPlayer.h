#pragma once
// Full-screen playback of a slideshow: the monitor is given the display
// mode's frame size, a full-screen window covers the chosen screen, and the
// slideshow plays with its sound. The sound's play position is the clock:
// each turn renders the frame at the next frame time, waits until the sound
// reaches it and shows it (its painting timed to end then); frames whose
// successor is already due are skipped, never shown late. Escape ends the playback; the main window is
// given back when the window closes.
//
// The display mode comes from the program profile, section "Setup":
// "DDExclSurfaceWidth" (320), "DDExclSurfaceHeight" (240),
// "DDExclSurfaceBpp" (32).
//
// Thread: the user-interface thread, in loops of its own that deliver the
// application's events while they wait.

#include "video/fullscreen/FullScreenWindow.h"

#include "imaging/PackedDIB.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vistrel {

struct ProjektInfo;

/// The project flag set for the time of a full-screen playback.
constexpr int32_t kProjektFullScreenPlaying = 0x8;

/// The mode stored in the profile (defaults where a key is missing).
FullScreenMode StoredFullScreenMode();

/// Gives the monitor the mode's frame size in fixed-size mode and opens the
/// full-screen window. 0 on success with the window in `window`; non-zero
/// when the monitor could not take the size (its message was shown) or
/// there is no monitor.
int32_t OpenFullScreenDisplay(std::unique_ptr<FullScreenWindow>& window);

/// Delivers the application's pending events (played buffers, paints, the
/// full-screen window's keys).
void PumpPlaybackMessages();

/// Marks every object of `project` changed, so that the arranger redraws it.
void MarkProjectObjectsForRedraw(ProjektInfo* project);

/// Plays the marked range of `project` full screen, as described above.
/// Shows the first frame for 2 s before the sound starts. Returns when the
/// range end is reached, Escape was pressed or the playback stopped.
void PlaySlideshowFullScreen(ProjektInfo* project);

/// After a full-screen playback: the monitor leaves its fixed-size mode and
/// gets its 360 x 288 frame back. Nothing without a monitor.
void GiveMonitorItsFrameBack();

/// Frames skipped by the last full-screen playback.
int32_t FullScreenDroppedFrames();

/// What the last full-screen playback did: frames shown after the sound
/// started (painted on the screen) and frames skipped (never painted), and
/// the mean and largest distance between a frame's time and the time of the
/// sound when it had been painted (ms).
struct FullScreenFigures {
    int32_t shown = 0;
    int32_t skipped = 0;
    double meanDistanceMs = 0.0;
    double largestDistanceMs = 0.0;
};
FullScreenFigures LastFullScreenFigures();

/// One run of frames on the sound clock, after the first frame was shown
/// and the sound started at `start`.
struct FullScreenRun {
    double start = 0.0; ///< project position where the sound started
    double end = 0.0; ///< the run ends when the next frame's time reaches it
    int64_t length = 0; ///< a play position at or past it shows the frame at once
    int32_t rate = 44100; ///< project samples per second
    double frameLength = 0.0; ///< project samples per frame
    int64_t positionOffset = 0; ///< added to the play positions of the sound
};

/// Shows the frames from one frame length after `run.start` on: each turn
/// skips the frames whose successor is already due, takes the frame at the
/// next frame time from `frameAt` (null: not shown), waits until the sound
/// reaches that time and shows it; the painting starts as long before that
/// time as the last paints took (at most half a frame), so that the frame
/// is on the screen when its sound is heard. The run shows the range once:
/// a sound that comes round to the start of its loop has passed the run's end (the
/// frames left are skipped, the last one shown). Ends at the run's end
/// (then waits for the sound of the range to be heard and sets the stop
/// cause "end reached" when no stop was asked for), at a stop request or
/// when the playback ended. True when the end was reached.
bool PlayFramesOnSoundClock(FullScreenWindow& window, const FullScreenRun& run,
    const std::function<const PackedDIB*(int32_t time)>& frameAt);

/// Closes the full-screen window (delivering what came in meanwhile) and
/// gives `previous`, when there is one, the keyboard back.
void CloseFullScreenDisplay(std::unique_ptr<FullScreenWindow>& window, QWidget* previous);

/// Waits `ms` milliseconds of the sound clock, delivering events; a manual
/// sound clock is advanced instead of waited for.
void WaitOnSoundClock(int32_t ms);

} // namespace vistrel
