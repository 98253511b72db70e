/*
 * Stores drawing state for projects and tracks and lends out window device contexts. Project state
 * sits in a map keyed by the project's address, track state behind a pointer in the track itself;
 * both are made on first request and last until explicitly dropped. Window access runs through one
 * registered pointer that the file does not own.
 */
#include "shell/arranger/ProjektDrawState.h"

#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "shell/arranger/DrawingHelpers.h"

#include <map>
#include <memory>

namespace vistrel {

namespace {
    std::map<const ProjektInfo*, std::unique_ptr<ProjektDrawState>>& States()
    {
        static std::map<const ProjektInfo*, std::unique_ptr<ProjektDrawState>> states;
        return states;
    }
    ProjektWindows* g_windows = nullptr;
} // namespace

ProjektDrawState& DrawStateOf(const ProjektInfo* project)
{
    // Looking up an unknown project inserts an empty slot, filled just below. The returned
    // reference stays valid while other projects are added, until ForgetProjektDrawState erases
    // this one.
    auto& slot = States()[project];
    if (!slot)
        slot = std::make_unique<ProjektDrawState>();
    return *slot;
}

void ForgetProjektDrawState(const ProjektInfo* project) { States().erase(project); }

TrackDrawState* TrackStateOf(SampleInfo* track)
{
    if (!track)
        return nullptr;
    if (!track->drawingContext)
        track->drawingContext = new TrackDrawState;
    return static_cast<TrackDrawState*>(track->drawingContext);
}

void FreeTrackDrawState(SampleInfo& track)
{
    auto* state = static_cast<TrackDrawState*>(track.drawingContext);
    if (!state)
        return;
    FreeOffscreen(state->offscreen);
    delete state;
    // The null makes a second call return early and lets TrackStateOf build a fresh state.
    track.drawingContext = nullptr;
}

bool IsTrackFlaggedForRedraw(const SampleInfo* track)
{
    // Reads the pointer directly instead of through TrackStateOf, so that asking does not create a
    // state.
    return track && track->drawingContext && static_cast<const TrackDrawState*>(track->drawingContext)->redraw;
}

void SetTrackRedrawFlag(SampleInfo* track, bool on)
{
    if (TrackDrawState* state = TrackStateOf(track))
        state->redraw = on;
}

void RegisterProjektWindows(ProjektWindows* windows) { g_windows = windows; }
ProjektWindows* GetProjektWindows() { return g_windows; }

ProjektWindowDC::ProjektWindowDC(ProjektInfo* project)
    : m_project(project)
{
    if (project && g_windows)
        m_dc = g_windows->GetDC(project);
}

ProjektWindowDC::~ProjektWindowDC()
{
    // The context goes back to whichever windows are registered now, so the registration must not
    // change while a context is held.
    if (m_dc && g_windows)
        g_windows->ReleaseDC(m_project, m_dc);
}

bool HasNoProjektWindow(ProjektInfo* project)
{
    if (!project)
        return false;
    ProjektWindowDC dc(project);
    return !dc;
}

ViewRegion TrackViewRegion(const SampleInfo* track, int32_t viewIndex)
{
    if (!track || viewIndex < 0 || viewIndex >= kTrackViewCount)
        return {};
    ViewRegion region = RegionOfView(track->views[viewIndex]);
    if (const auto* state = static_cast<const TrackDrawState*>(track->drawingContext))
        region.scrollOffset = state->scrollOffset[viewIndex];
    return region;
}

} // namespace vistrel
