#pragma once
// What the engine needs of the application shell (main window, status line).

#include <cstdint>
#include <string>

namespace vistrel {

struct BlockEntry;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;
struct VPointer;

/// Where ScrollViewToPos puts the position in the view.
constexpr int32_t kScrollToLeft = 0;
constexpr int32_t kScrollToCentre = 1;
constexpr int32_t kScrollToRight = 2;

/// What the engine needs of the application shell. Until the shell registers
/// its own, the default below has no main window: the status text goes to
/// standard error, giving the focus does nothing, and there is no status
/// line to draw a progress into, so the progress calls draw nothing.
/// Thread: the user-interface thread.
/// What the properties dialog of a new slideshow shows and gives back.
struct NewSlideshowChoices {
    std::string name;
    std::string folder;
    int32_t trackChoice = -1;   ///< 0..6: 4, 8, 16, 32, 48, 64, 96 tracks
    int32_t volumeChoice = -1;  ///< 0 dB, -6 dB, -12 dB
    int32_t rateChoice = 0;     ///< 1: 22 kHz output
    int32_t channelChoice = 0;  ///< 1: mono output
    bool useForNew = false;
};

class ShellService {
public:
    virtual ~ShellService() = default;
    /// Sets the main window's status-line text; used among others as the trace
    /// of a message box that could not be shown.
    virtual void SetStatusText(const std::string& text);
    /// Gives the keyboard focus to the main window, when there is one.
    virtual void FocusMainWindow();

    /// Starts the status-line progress: repaints the status line, which
    /// starts the progress columns at its left edge, and shows the
    /// string-table text `textId` in it. The two flags are passed on as the
    /// caller gave them; the status line does not use them.
    virtual void StartStatusProgress(int32_t textId, int32_t flagA, int32_t flagB);
    /// Draws the progress of `pointer` from the last drawn column up to the
    /// column of `block`'s first sample within the pointer's progress range
    /// [progressStart, progressEnd). Called by the engine only while its
    /// progress flag and the pointer's are both set.
    virtual void DrawPointerProgress(const VPointer& pointer, const BlockEntry& block);
    /// The same for `position` within the range of the engine's own progress
    /// record (EngineInfo::progressStart, progressEnd). Called by the engine
    /// only while its progress flag is set.
    virtual void DrawProgressMark(int64_t position);
    /// Ends the progress display: the status line is redrawn, without the
    /// progress's text, whose work is done.
    virtual void RepaintStatusBar();

    /// Arranger drawing and view calls; without a main window there is no
    /// view to draw or move, so the defaults do nothing.
    virtual void RedrawProjekt(ProjektInfo* project);
    virtual void RedrawSelectionChanges(ProjektInfo* project);
    /// Repaints every track whose change counters (redrawCounter,
    /// contentsChangedCounter) are not both zero; below level 2 the marked
    /// range too. `flags` are the views' redraw flags (0: a plain repaint).
    virtual void RedrawTrackViews(ProjektInfo* project, int32_t flags, int32_t level);
    /// Repaints the tracks firstTrack to lastTrack in every view.
    virtual void RedrawTrackRange(ProjektInfo* project, int32_t firstTrack, int32_t lastTrack);
    /// Repaints the views of the project's visible tracks that hold an
    /// object flagged for redraw (kEntryNeedsRedraw) or are flagged
    /// themselves.
    virtual void RedrawDirtyTrackViews(ProjektInfo* project);
    virtual void RedrawMarkers(ProjektInfo* project);
    virtual void ScrollViewToPos(
        ProjektInfo* project, int32_t view, int32_t position, int32_t edge, int32_t margin, bool redraw);
    virtual void DrawPositionLine(
        ProjektInfo* project, SampleInfo* track, int32_t view, int32_t position, bool erase);
    virtual void DrawTrackView(
        ProjektInfo* project, SampleInfo* track, int32_t view, bool firstTrack, bool onlyChanged);
    virtual void RedrawViewScrollBar(ProjektInfo* project, SampleInfo* track, int32_t view, bool vertical);
    /// Sends the project's cursor position to the peer programs.
    virtual void SyncSendPosition(ProjektInfo* project);
    /// True while a drawing lock keeps the position line from being drawn
    /// (false by default).
    virtual bool PositionLineLocked();
    /// The cursor position over the project's view; false (nothing set)
    /// without a view.
    virtual bool ViewCursorPos(ProjektInfo* project, int32_t& x, int32_t& y);
    /// Shows `caption` (the project's file name) in the title box of the
    /// project's view; nothing without a view.
    virtual void ShowProjektCaption(ProjektInfo* project, const std::string& caption);

    /// Releases what the arranger drew and keeps for an object (its eight
    /// cached drawings and its device-context object) or a track (its cached
    /// drawing and device context), just before the object or track is freed.
    /// Without a main window nothing makes such drawings, so the defaults
    /// have nothing to release.
    virtual void FreeObjectDrawing(PlayListEntry& entry);
    virtual void FreeTrackDrawing(SampleInfo& track);
    /// Sends the menu command `command` to the view window of `project`, as
    /// its menu would. The default has no windows and so no view to send it
    /// to.
    virtual void SendViewCommand(ProjektInfo* project, int32_t command);

    /// The transport window: shows `position` of `project` in its position
    /// text (the project's time format) and on its slider; and sets its play
    /// and stop buttons at a start (play pressed, stop released) and at a
    /// stop (play released, stop pressed). The default has no transport
    /// window, so nothing is shown. UpdateTransportDisplay may be called from
    /// any thread that renders a frame.
    virtual void UpdateTransportDisplay(ProjektInfo* project, int32_t position);
    virtual void CheckTransportPlay();
    virtual void CheckTransportStop();
    /// Plays or shows the file `path` as the file manager's preview does; a
    /// second call for the file that previews stops it. The default has no
    /// preview and answers false.
    virtual bool PreviewFile(const std::string& path);
    /// The slideshow properties of a new slideshow, asked before it is made
    /// (name, folder, track-count and volume choices, "Use these settings
    /// for new slideshows"): false when the user cancels. The default asks
    /// nothing and keeps the values.
    virtual bool AskNewSlideshowProperties(NewSlideshowChoices& choices);
};

/// The registered service, or the default.
ShellService& Shell();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterShellService(ShellService* service);

} // namespace vistrel
