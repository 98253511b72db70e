/*
 * Turns command ids and keys into actions on the project of an arranger view. ArrangerViewCommand
 * first serves the commands that can run without a project, then passes the rest to
 * ProjektCommand, which returns false for an id it does not know so that the caller can route it
 * on. IsArrangerViewCommand tests an id without running it, and ViewAcceleratorCommand supplies
 * ids for plain keys. Numbered markers and ranges rely on consecutive ids, so those constants must
 * stay in unbroken runs.
 */
#include "shell/arranger/ArrangerViewCommands.h"

#include "audio/PlaybackControl.h"
#include "audio/ProjectOutput.h"
#include "editing/Markers.h"
#include "editing/Ranges.h"
#include "editing/Rud4Doc.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/MediaService.h"
#include "engine/services/VideoService.h"
#include "platform/ui/VirtualKeys.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ArrangerViewServices.h"
#include "shell/documents/OpenFiles.h"
#include "shell/mainframe/InterfaceMode.h"

#include <QWidget>

#include <string>

namespace shell {

using namespace vistrel;

namespace {

    // Numbered markers 1 to 9, marker 10 and the named marker.
    constexpr win::UINT kSetMarker1 = 32843;
    constexpr win::UINT kSetMarker9 = 32851;
    constexpr win::UINT kSetMarker10 = 32852;
    constexpr win::UINT kSetNamedMarker = 32842;
    constexpr win::UINT kGotoMarker1 = 32853;
    constexpr win::UINT kGotoMarker10 = 32862;
    // Stored ranges "F1" to "F10", and the bars 1 to 10.
    constexpr win::UINT kStoreRange1 = 32820;
    constexpr win::UINT kStoreRange10 = 32829;
    constexpr win::UINT kNoRange = 32830;
    constexpr win::UINT kBarRange1 = 32831;
    constexpr win::UINT kBarRange10 = 32840;
    constexpr win::UINT kRangeStartToZero = 32874;
    constexpr win::UINT kRangeEndToLength = 32875;
    constexpr win::UINT kRangeFromCopy = 32876;
    constexpr win::UINT kTimelineWithNotes = 32946;
    constexpr win::UINT kStoryboardDisplay = 32947;
    constexpr win::UINT kNoOperation = 32966;

    constexpr long kLoadSlideshowTitle = 1852;
    constexpr long kSlideshowFilter = 1844;

    // Playback stops first, and the display is then moved to the entry "S". Without such an entry
    // only the stop takes place.
    void StopCommand(ProjektInfo* project)
    {
        Audio().StopPlayback();
        // The view returns to the start marker: the transport shows its
        // position and the monitor its frame, as after a stop by Space.
        if (const PlayListEntry* start = FindCursorEntry(project, "S")) {
            ArrangerServices().ShowCursorPosition(project, start->start);
            Video().RenderVideoFrame(project, start->start);
        }
    }

    // The commands that need the project.
    bool ProjektCommand(ProjektInfo* project, win::UINT id)
    {
        // The number is the distance from the first id plus 1: 32845 - 32843 + 1 sets marker 3.
        // Marker 10 and the named marker, stored as 11, have branches of their own.
        if (id >= kSetMarker1 && id <= kSetMarker9)
            SetCursorEntry(project, int32_t(id - kSetMarker1) + 1, false);
        else if (id == kSetMarker10)
            SetCursorEntry(project, 10, false);
        else if (id == kSetNamedMarker)
            SetCursorEntry(project, 11, false);
        else if (id >= kGotoMarker1 && id <= kGotoMarker10)
            GotoCursorEntry(project, int32_t(id - kGotoMarker1) + 1);
        else if (id >= kStoreRange1 && id <= kStoreRange10)
            StoreRange(project, int32_t(id - kStoreRange1) + 1);
        else if (id >= kBarRange1 && id <= kBarRange10)
            SetRangeToBar(project, int32_t(id - kBarRange1) + 1);
        else if (id == kRangeStartToZero)
            MoveRangeLeft(project, RangeMove::ToEdge, 0);
        else if (id == kRangeEndToLength)
            MoveRangeRight(project, RangeMove::ToEdge, 0);
        else if (id == kRangeFromCopy)
            SetRange(project, project->savedMarkedRange);
        else if (id == kTimelineWithNotes || id == kStoryboardDisplay) {
            // The choice is also written to keptDisplayType and flagged as kept, so all three
            // fields must change together.
            project->displayType = id == kTimelineWithNotes ? 2 : 1;
            project->keptDisplayType = project->displayType;
            project->displayTypeKept = true;
            RedrawProjektWindow(project);
        } else if (id == kCmdToggleStoryboard)
            ToggleStoryboard(project);
        else if (id == kCmdEscape) {
            // Escape counts as handled even when nothing is playing.
            if (Audio().IsPlaying())
                StopPlaybackAtCursor(project, 0);
        } else if (id == kCmdStopPlayback)
            StopCommand(project);
        else if (id != kNoRange && id != kNoOperation)
            return false;
        // kNoRange and kNoOperation reach this point without any action, which marks them as
        // handled and stops further routing.
        return true;
    }

} // namespace

// Returns 1 when a view was redrawn and 0 when there is no project or no view.
int RedrawProjektWindow(ProjektInfo* project)
{
    if (!project || !project->view)
        return 0;
    auto* view = static_cast<CRud4View*>(static_cast<QWidget*>(project->view));
    view->Invalidate();
    // repaint draws at once instead of waiting for the event loop, so the new state is visible
    // when the function returns.
    view->repaint();
    return 1;
}

// Works as a toggle: a call during playback stops it. A null project also leads to a stop and
// never to a start.
void PlayOnce(ProjektInfo* project)
{
    if (Audio().IsPlaying() || !project) {
        Audio().StopPlayback();
        return;
    }
    // Both flags are set before the start; the lead-in bit is cleared because it may remain from
    // an earlier playback.
    project->playbackWord = (project->playbackWord | kPlayFlagOnce) & ~kPlayFlagLeadIn;
    Audio().StartPlayback(project, false);
}

void LoopedPlayback(ProjektInfo* project)
{
    if (!project || Audio().IsPlaying()) {
        StopPlaybackAtCursor(project, 0);
        Audio().StopPlayback();
        return;
    }
    // Looping is the absence of the once flag, so a bit left by PlayOnce has to be cleared here.
    project->playbackWord &= ~(kPlayFlagOnce | kPlayFlagLeadIn);
    Media().StopCDAudio();
    const PlayListEntry* start = FindCursorEntry(project, "S");
    // The marked range starts at the entry "S", or at 0 when the project has none.
    project->markedRange.start = start ? start->start : 0;
    Audio().StartPlayback(project, true);
}

void LoadSlideshowCommand()
{
    std::string path;
    // When the dialog returns false, nothing is loaded and the open projects stay as they are.
    if (!FileDialogById(
            path, kLoadSlideshowTitle, &Settings().VipDirectory, &SlideshowDialogName(), kSlideshowFilter, 0))
        return;
    LoadProjekt(path, 1, true);
}

bool IsArrangerViewCommand(win::UINT id)
{
    switch (id) {
    case kCmdPlayOnce:
    case kCmdLoopedPlayback:
    case kCmdStopPlayback:
    case kCmdToggleStoryboard:
    case kCmdEscape:
    case kCmdLoadSlideshow:
    case kCmdCloseAll:
    case kSetNamedMarker:
    case kRangeStartToZero:
    case kRangeEndToLength:
    case kRangeFromCopy:
    case kTimelineWithNotes:
    case kStoryboardDisplay:
    case kNoOperation:
        return true;
    default:
        // The two spans cover the numbered commands: 32820 to 32840 includes kNoRange at 32830
        // between stored ranges and bars, and 32843 to 32862 joins setting and going to markers.
        return (id >= kStoreRange1 && id <= kBarRange10) || (id >= kSetMarker1 && id <= kGotoMarker10);
    }
}

bool ArrangerViewCommand(ProjektInfo* project, win::UINT id)
{
    switch (id) {
    case kCmdPlayOnce:
        PlayOnce(project);
        return true;
    case kCmdLoopedPlayback:
        LoopedPlayback(project);
        return true;
    case kCmdLoadSlideshow:
        LoadSlideshowCommand();
        return true;
    case kCmdCloseAll:
        CloseAllProjekts();
        return true;
    default:
        break;
    }
    // Without a project only the stop command is still served, since stopping needs none; other
    // ids are reported as not handled.
    if (!project)
        return id == kCmdStopPlayback ? (Audio().StopPlayback(), true) : false;
    return ProjektCommand(project, id);
}

// Returns 0 when the key has no command here. Any modifier rules the key out, so Ctrl+P or
// Shift+Tab gives 0. The id for P is served by CRud4View::OnCmdMsg, not by ArrangerViewCommand.
win::UINT ViewAcceleratorCommand(int32_t virtualKey, bool shift, bool ctrl, bool alt)
{
    if (shift || ctrl || alt)
        return 0;
    switch (virtualKey) {
    case ui::VK_TAB:
        return kCmdToggleStoryboard;
    case 'P':
        return kCmdPlaybackSettings;
    case ui::VK_ESCAPE:
        return kCmdEscape;
    default:
        return 0;
    }
}

} // namespace shell
