#pragma once
// What the document's commands need of the windows: the help mode, the
// main window's redraws, the arranger view's zoom and scroll operations,
// the layout of the main window's children and the interface switches.
//
// The shell registers its implementation at start-up. Until it does, there
// is no window: the default leaves help mode off, redraws and moves
// nothing, measures every text and label as 0 pixels wide, reports that
// neither the video monitor nor the media pool exists, has no sound output
// to choose and opens no web page.
//
// Thread: the user-interface thread.

#include "engine/projects/ProjektInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

struct ProjektInfo;

class DocumentWindowService {
public:
    virtual ~DocumentWindowService() = default;

    /// True when the context-help flag was set; the flag is cleared.
    virtual bool LeaveHelpMode() { return false; }
    virtual void RedrawMainFrame() { }
    virtual void RedrawProjektWindow(ProjektInfo*) { }
    virtual void RedrawDirtyTrackViews(ProjektInfo*) { }
    /// The file commands of the shell: open a slideshow (0 the open
    /// dialog, 1 the second entry), the system information.
    virtual void OpenSlideshowCommand(int) { }
    /// Adds a saved project's path to the application's recent-file list.
    virtual void AddToRecentFileList(const std::string&) { }
    virtual void FocusProjektView(ProjektInfo*) { }
    /// The tempo dialog with the present tempo; false when cancelled (or
    /// without a window).
    virtual bool AskTempo(ProjektInfo*, double& /*tempo*/) { return false; }
    /// The number dialog with the title of string `titleId` and `prompt`,
    /// starting at `value`, until the entry lies in [minimum, maximum];
    /// false when cancelled (or without a window).
    virtual bool AskNumber(float& /*value*/, long /*titleId*/, const char* /*prompt*/, float /*minimum*/,
        float /*maximum*/)
    {
        return false;
    }
    /// The same with the pair "from" and "to".
    virtual bool AskTwoNumbers(float& /*from*/, float& /*to*/, long /*titleId*/, const char* /*prompt*/,
        float /*minimum*/, float /*maximum*/)
    {
        return false;
    }
    /// The tempo proposed for the wave project `source` in `project`: its
    /// stored tempo, a guess from its length, else the project's tempo.
    virtual double EstimateSourceTempo(ProjektInfo* project, ProjektInfo* /*source*/)
    {
        return project ? project->tempo : 120.0;
    }
    /// Hides the transport's speed factor and moves the mixer's speed fader
    /// back to the normal speed.
    virtual void ResetShownSpeedFactor() { }

    // Zoom and scroll of the project's arranger view.
    virtual void ZoomToWholeProjekt(ProjektInfo*) { }
    virtual void ZoomInView(ProjektInfo*) { }
    virtual void ZoomOutView(ProjektInfo*) { }
    virtual void ShowSelection(ProjektInfo*) { }
    virtual void ScrollPageLeft(ProjektInfo*) { }
    virtual void ScrollPageRight(ProjektInfo*) { }
    virtual void ScrollByPercent(ProjektInfo*, int32_t /*percent*/, int32_t /*growth*/) { }
    virtual void ScrollToPrevObjectEdge(ProjektInfo*) { }
    virtual void ScrollToNextObjectEdge(ProjektInfo*) { }
    /// The current view shows `span` samples around its cursor.
    virtual void ShowSpanAtCursor(ProjektInfo*, int32_t /*span*/) { }
    /// Shows `position` in the transport window's position display.
    virtual void ShowTransportPosition(ProjektInfo*, int32_t /*position*/) { }
    /// Widest object label of the project in pixels; 0 without labels.
    virtual int32_t WidestObjectLabel(ProjektInfo*) { return 0; }
    /// Width of `text` in pixels in the project's view.
    virtual int32_t TextWidth(ProjektInfo*, const std::string&) { return 0; }
    /// False when the object region of the current view cannot be computed.
    virtual bool CanCalcViewRegion(ProjektInfo*) { return false; }
    /// Below 1.0 when the screen is smaller than the skin's design size.
    virtual double ScreenScale() { return 1.0; }

    // Child windows of the main window.
    virtual bool HasMonitorWindow() { return false; }
    virtual bool HasMediaPool() { return false; }
    virtual void ShowMonitorWindow(bool) { }
    virtual void ShowMediaPool(bool) { }
    /// Gives the media pool and the monitor the style and place of the
    /// standard layout (`standard`) or of the full-size arranger.
    virtual void PlaceChildWindowsFor(bool /*standard*/) { }
    /// Lays out the project's arrangement window again.
    virtual void LayoutArrangementWindow(ProjektInfo*) { }
    virtual void ArrangeChildWindows() { }

    // Interface switches of the shell.
    virtual void ToggleStoryboard(ProjektInfo*) { }
    virtual void ToggleInterfaceMode() { }
    virtual void ApplyTooltips(bool) { }
    /// The project commands act on when a command has none; null without one.
    virtual ProjektInfo* ActiveProjekt() { return nullptr; }
    /// Chooses the direct sound output (true) or the wave output; false when
    /// there is no sound output to choose.
    virtual bool SelectSoundOutput(bool /*direct*/) { return false; }

    // Web links.
    /// Whether web pages can be opened at all (not without a desktop).
    virtual bool CanOpenWebAddresses() { return false; }
    /// Opens an http or https address in the desktop's browser; false for
    /// any other address or when nothing could be started.
    virtual bool OpenWebAddress(const std::string&) { return false; }
    /// The skin description file whose section "WEB" names the web links
    /// and "AUDIO_FX_PRESET" the quick audio effect presets; empty without a
    /// skin.
    virtual std::string SkinDescriptionFile() { return {}; }
    /// The file dialog with a description line (title `titleId`, filter
    /// text `filterId`); `description` is shown and receives the typed
    /// text. True on OK. The default is the plain file dialog, which leaves
    /// the description as it was.
    virtual bool AskDescribedFileName(std::string& path, long titleId, std::string& folder, std::string& name,
        long filterId, std::string* description);
    /// The "Delete slideshow" question for the slideshow at `slideshow`
    /// with the files `files` and, when other slideshows share some of
    /// them, those slideshows: 0 cancel, 1 the slideshow only, 2 with the
    /// files only it uses, 3 with all listed files. The default has no
    /// window to ask in and cancels.
    virtual int AskDeleteSlideshow(
        const std::string& slideshow, const std::vector<std::string>& files, const std::vector<std::string>* others);

    // Window commands of the arranger's buttons and the main window.
    /// Shows the skinned popup menu of button command `id` (33816 the cut
    /// menu, 33817 the open slideshows, 33788 the new-slideshow menu, 33819
    /// the tools) at its button; false when that button does not exist.
    virtual bool ShowButtonPopupMenu(ProjektInfo*, uint32_t /*id*/) { return false; }
    /// Records `project` as the mixer's project and brings its window to
    /// the top; false when it has no window.
    virtual bool ActivateProjektFrame(ProjektInfo*) { return false; }
    /// Hides the window of `project` as a minimised window.
    virtual void MinimizeProjektWindow(ProjektInfo*) { }
    /// Sets the project's overview flag and draws every track of `project`
    /// over its whole length into the video monitor, the part the arranger
    /// shows framed; false without a monitor.
    virtual bool DrawSlideshowOverview(ProjektInfo*) { return false; }
    /// The windows take the program's new background colour.
    virtual void ApplyBackgroundColour(uint32_t /*colour*/) { }
    /// The media pool's file list shows `folder` (`kind` 0 or 2); false
    /// without a media pool.
    virtual bool ShowFolderInMediaPool(int /*kind*/, const std::string& /*folder*/) { return false; }
    /// Decodes `data` as a JPEG picture and shows it in the monitor (not
    /// without a monitor); false when it is no JPEG picture.
    virtual bool ShowJpegPicture(const std::vector<uint8_t>& /*data*/) { return false; }
};

DocumentWindowService& DocumentWindows();
/// Registers `service` (not owned); null restores the default.
void RegisterDocumentWindowService(DocumentWindowService* service);

} // namespace vistrel
