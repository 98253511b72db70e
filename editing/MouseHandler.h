#pragma once
// Mouse tools: small reference-counted objects that each own one mouse
// gesture from press to release. The storyboard tool moves a slide within
// the storyboard row: a press on a slide, moves that carry the slide's drag
// image with the red insertion mark at the slot under it while the slide's
// own slot shows it dimmed, and the release that moves the slide with its
// sound, companion and transitions (StoryboardMoves.h) and shows it whole
// again. The storyboard file tool shows the same image, with an empty
// frame, for a file dragged from the file manager; the drop itself is the
// file manager's. The timeline file tool shows, for a file dragged over a
// timeline, the drop mark over the track the file will go to, from the drop
// position for the file's length, and names that track.
//
// Points arrive in a source window's client coordinates and are taken into
// the project view's. Every event without a project or without the
// project's view window does nothing and answers false.
//
// Thread: the user-interface thread; the reference count is atomic.

#include "editing/StoryboardLayout.h"
#include "platform/com/Unknown.h"

#include <cstdint>
#include <string>

class QWidget;

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// {2047F2FD-7D1C-4F39-84E5-D0A1E206683E}
constexpr win::IID IID_IMouseHandler
    = { 0x2047F2FD, 0x7D1C, 0x4F39, { 0x84, 0xE5, 0xD0, 0xA1, 0xE2, 0x06, 0x68, 0x3E } };

/// Mouse flags of OnMouseMove: the left button is down.
constexpr int32_t kMouseLeftButton = 0x1;

class IMouseHandler : public win::IUnknown {
public:
    /// True when `path` is not empty (its file type and class are stored).
    virtual bool SetFileName(const char* path) = 0;
    virtual bool OnButtonDown(ProjektInfo* project, PlayListEntry* object, QWidget* source, int32_t x, int32_t y) = 0;
    virtual bool IsCaptured() const = 0;
    /// True when the tool took the move.
    virtual bool OnMouseMove(ProjektInfo* project, PlayListEntry* object, QWidget* source, int32_t flags,
        int32_t x, int32_t y, bool anyButtonDown)
        = 0;
    /// True when the tool finished a gesture.
    virtual bool OnButtonUp(ProjektInfo* project, PlayListEntry* object, QWidget* source, int32_t x, int32_t y) = 0;
    /// The track chosen for the dragged file (0 here).
    virtual int32_t GetFreePosition() = 0;
    virtual void Reset() = 0;

protected:
    ~IMouseHandler() = default;
};

/// The base tool: capture, the dragged file's name, type and class, and the
/// last point in the project view's client coordinates.
class CMouseHandler : public win::ComObject<IMouseHandler> {
public:
    bool SetFileName(const char* path) override;
    bool OnButtonDown(ProjektInfo* project, PlayListEntry* object, QWidget* source, int32_t x, int32_t y) override;
    bool IsCaptured() const override { return m_captured; }
    bool OnMouseMove(ProjektInfo* project, PlayListEntry* object, QWidget* source, int32_t flags, int32_t x,
        int32_t y, bool anyButtonDown) override;
    bool OnButtonUp(ProjektInfo* project, PlayListEntry* object, QWidget* source, int32_t x, int32_t y) override;
    int32_t GetFreePosition() override { return 0; }
    void Reset() override { m_captured = false; }

    const std::string& FileName() const { return m_fileName; }
    int32_t FileTypeId() const { return m_fileType; }
    int32_t FileClass() const { return m_fileClass; }
    int32_t LastX() const { return m_lastX; }
    int32_t LastY() const { return m_lastY; }

protected:
    void* FindInterface(win::REFIID iid) override;
    /// Takes (x, y) of `source` into the project view's client coordinates
    /// as the last point; false without a project or view window.
    bool ConvertPoint(ProjektInfo* project, QWidget* source, int32_t x, int32_t y);

    bool m_captured = false;
    std::string m_fileName;
    int32_t m_fileType = 0;
    int32_t m_fileClass = 0;
    int32_t m_lastX = -1;
    int32_t m_lastY = -1;
};

/// Moves a slide within the storyboard.
class CStoryBoardMouseHandler : public CMouseHandler {
public:
    CStoryBoardMouseHandler() { CStoryBoardMouseHandler::Reset(); }
    bool OnButtonDown(ProjektInfo* project, PlayListEntry* object, QWidget* source, int32_t x, int32_t y) override;
    bool OnMouseMove(ProjektInfo* project, PlayListEntry* object, QWidget* source, int32_t flags, int32_t x,
        int32_t y, bool anyButtonDown) override;
    bool OnButtonUp(ProjektInfo* project, PlayListEntry* object, QWidget* source, int32_t x, int32_t y) override;
    void Reset() override;

    /// Draws the insertion mark for the image's place (through the layout
    /// service's feedback).
    void DrawFeedback();
    bool CanDrop(ProjektInfo* project, int32_t x, int32_t y) const;
    /// Places the drag image at the mouse; true.
    bool ShowDragCursor(ProjektInfo* project, int32_t x, int32_t y);
    /// True once the drag image was already shown.
    virtual bool BeginDrag(ProjektInfo* project, PlayListEntry* object, int32_t x, int32_t y);

    bool DragStarted() const { return m_dragStarted; }
    const win::RECT& ImageRect() const { return m_image; }

protected:
    /// Takes the drag image away.
    void HideImage();

    ProjektInfo* m_project = nullptr;
    SampleInfo* m_track = nullptr;
    PlayListEntry* m_object = nullptr;
    win::RECT m_image { -1, -1, -1, -1 };
    int32_t m_spareBound = INT32_MAX;
    bool m_dropAllowed = true;
    bool m_dragStarted = false;
    bool m_imageShown = false;
};

/// Shows the drag image of a file dragged from the file manager over the
/// storyboard; the drop is the file manager's.
class CStoryBoardFileMouseHandler : public CStoryBoardMouseHandler {
public:
    bool BeginDrag(ProjektInfo* project, PlayListEntry* object, int32_t x, int32_t y) override;
    bool OnButtonUp(ProjektInfo* project, PlayListEntry* object, QWidget* source, int32_t x, int32_t y) override;
};

/// Shows where a file dragged over a timeline will go: the drop mark over
/// the chosen track from the drop position for the file's length.
class CBigCursorMouseHandler : public CMouseHandler {
public:
    /// The press: the file's length is the probed length (the caller
    /// probes the file first).
    bool OnButtonDown(ProjektInfo* project, PlayListEntry* object, QWidget* source, int32_t x, int32_t y) override;
    bool OnMouseMove(ProjektInfo* project, PlayListEntry* object, QWidget* source, int32_t flags, int32_t x,
        int32_t y, bool anyButtonDown) override;
    bool OnButtonUp(ProjektInfo* project, PlayListEntry* object, QWidget* source, int32_t x, int32_t y) override;
    /// The chosen track after the file type's track choice; -1 none.
    int32_t GetFreePosition() override;

    int64_t FileLength() const { return m_length; }
    int32_t ChosenTrack() const { return m_track; }
    /// The drop position last shown; -1 none.
    int32_t DropPosition() const { return m_dropPosition; }

private:
    /// Moves the drop mark to the last point.
    void FollowPoint();
    void HideMark();

    int64_t m_length = 0;
    int32_t m_track = -1;
    int32_t m_dropPosition = -1;
    ProjektInfo* m_project = nullptr;
    bool m_markShown = false;
};

/// A storyboard tool with one reference for `project` shown as a
/// storyboard; else null.
CStoryBoardMouseHandler* CreateStoryboardTool(ProjektInfo* project);
/// The tool for a file dragged over `project` (none: null): a storyboard
/// file tool when it is shown as a storyboard, else a timeline file tool;
/// with one reference and the file name set.
CMouseHandler* CreateFileDragTool(ProjektInfo* project, const char* path);

/// The timeline position for a file of `length` samples dropped at (x, y)
/// of the view window: the sample at x (clamped to the track view under
/// the point) less the smaller of a tenth of the length and a twentieth of
/// the view's span, snapped to the view's grid; at least 0. -1 when no
/// track view lies under the point.
int32_t DropPositionAtPoint(ProjektInfo* project, int32_t x, int32_t y, int64_t length);

} // namespace vistrel
