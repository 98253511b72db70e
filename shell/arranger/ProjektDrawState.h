#pragma once
// What the arranger keeps per project and per track for drawing, beside the
// engine's records: per project the ruler rectangles, the overview bars, the
// ruler buttons, the time-scale switch and the full-redraw request; per track
// its off-screen copy, its redraw flag, the reserved pixel range and the x of
// the last position line. Also the way to the project's arranger window: the
// window owner registers a ProjektWindows that hands out a device context
// over the window's backing image and takes the document title.
//
// Thread: the user-interface thread.

#include "platform/gdi/DeviceContext.h"
#include "shell/arranger/ViewRegions.h"

#include <QImage>

#include <cstdint>
#include <string>

namespace vistrel {

/// Ruler button flags.
constexpr int32_t kRulerButtonPressed = 0x1;
constexpr int32_t kRulerButtonTransparent = 0x4;
constexpr int kRulerButtonCount = 8;

struct RulerButton {
    int32_t left = 0;
    int32_t width = 0;
    int32_t top = 0;
    int32_t height = 0;
    int32_t flags = 0;
    win::COLORREF pressedColour = 0x808080;
    win::COLORREF releasedColour = 0xC0C0C0;
    std::string caption;
    QImage pressedPicture;
    QImage releasedPicture;
};

/// A ruler strip: left, top, width, height.
struct RulerRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct ProjektDrawState {
    bool fullRedraw = false; ///< the next paint draws every view anew
    bool timeScale = true; ///< the ruler shows the time scale
    int32_t rulerHeight = 22;
    RulerRect rulers[3][2]; ///< per view: the time ruler and the second ruler
    ViewRegion overviewBar[3];
    ViewRegion secondBar[3]; ///< kept, never drawn
    RulerButton buttons[3][kRulerButtonCount];
    QImage handles[3]; ///< the 12 x 8 handle pictures cut by the arranger view
    /// The display state word: kDisplayOverview while the monitor shows the
    /// slideshow overview.
    int32_t displayState = 0;
};

constexpr int32_t kDisplayOverview = 0x80;

/// The state of `project`, made on first use; ForgetProjektDrawState drops it
/// when the project is deleted.
ProjektDrawState& DrawStateOf(const ProjektInfo* project);
void ForgetProjektDrawState(const ProjektInfo* project);

/// What the arranger keeps of a track (hung on SampleInfo::drawingContext).
struct TrackDrawState {
    QImage offscreen; ///< the last painted view, counted in BitmapMemoryTotal
    bool redraw = false; ///< the view must be drawn anew
    int32_t reservedLeft = -1; ///< pixel range without position line; -1 none
    int32_t reservedRight = -1;
    int32_t lastLineX = -1; ///< x of the last drawn position line
    /// Per view: the storyboard scroll offset (see ViewRegion::scrollOffset)
    /// and the two update flags the layout sets when it places the view.
    int32_t scrollOffset[kTrackViewCount] = { 0, 0, 0 };
    bool layoutUpdated[kTrackViewCount][2] = {};
};

/// The state of `track`, made on first use; null for a null track.
TrackDrawState* TrackStateOf(SampleInfo* track);
/// Frees the state of `track` (the shell's release of a track's drawing).
void FreeTrackDrawState(SampleInfo& track);
/// The track's redraw flag (false without a state).
bool IsTrackFlaggedForRedraw(const SampleInfo* track);
void SetTrackRedrawFlag(SampleInfo* track, bool on);

/// The project windows as the drawing sees them.
class ProjektWindows {
public:
    virtual ~ProjektWindows() = default;
    /// A device context over the project's arranger window, or null when the
    /// project has no window. Every context is handed back by ReleaseDC.
    virtual gdi::DeviceContext* GetDC(ProjektInfo* project) = 0;
    virtual void ReleaseDC(ProjektInfo* project, gdi::DeviceContext* dc) = 0;
    /// The client width of the arranger window; 0 without one.
    virtual int ClientWidth(ProjektInfo* project) = 0;
    /// Hands `title` to the document of the project's window.
    virtual void SetTitle(ProjektInfo* project, const std::string& title) = 0;
};
/// Registers the windows (null: none; no project then has a window).
void RegisterProjektWindows(ProjektWindows* windows);
ProjektWindows* GetProjektWindows();

/// A window device context of a project, given back when it ends.
class ProjektWindowDC {
public:
    explicit ProjektWindowDC(ProjektInfo* project);
    ~ProjektWindowDC();
    ProjektWindowDC(const ProjektWindowDC&) = delete;
    ProjektWindowDC& operator=(const ProjektWindowDC&) = delete;
    gdi::DeviceContext* get() const { return m_dc; }
    explicit operator bool() const { return m_dc != nullptr; }

private:
    ProjektInfo* m_project;
    gdi::DeviceContext* m_dc = nullptr;
};

/// True when the project has no arranger window (false for no project).
bool HasNoProjektWindow(ProjektInfo* project);

/// The region of view `viewIndex` of `track` (a view record of the track,
/// with the track's storyboard scroll offset of that view).
ViewRegion TrackViewRegion(const SampleInfo* track, int32_t viewIndex);

} // namespace vistrel
