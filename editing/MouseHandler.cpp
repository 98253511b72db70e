/*
 * Turns mouse presses, moves and releases into slide moves, drag images and drop marks. Each tool
 * first lets the base class convert the point into the project view's coordinates; later steps
 * read the stored m_lastX and m_lastY. The base also holds the capture, and a move that arrives
 * without the left button ends the gesture as a release would. The storyboard tool computes both
 * the insertion mark and the final slot from m_image, so a slide lands where the mark stood.
 * Slides change places only on release; the two file tools draw feedback and leave the playlist
 * alone.
 */
#include "editing/MouseHandler.h"

#include "editing/Markers.h"
#include "editing/ObjectMouse.h"
#include "editing/PlaceSources.h"
#include "editing/RangeEditing.h"
#include "editing/RangesTrackViews.h"
#include "editing/Snapping.h"
#include "editing/StoryboardMoves.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"
#include "engine/wave/SoundImport.h"
#include "engine/wave/WaveFile.h"

#include <QWidget>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vistrel {

namespace {

    // Longest file name SetFileName keeps, in bytes without the closing zero.
    constexpr size_t kMaxPath = 259;
    // Flag of the end marker that keeps it at the slideshow's end.
    constexpr uint32_t kCursorAtEnd = 512;

    QWidget* ViewOf(const ProjektInfo* project)
    {
        return project ? static_cast<QWidget*>(project->view) : nullptr;
    }

    // Null counts as no transition, so the neighbours of the first and last slide can be passed in
    // unchecked.
    bool IsTransitionObject(const PlayListEntry* e) { return e && (e->flags2 & kEntryAttached); }

    // The direct neighbour in the track's list, transitions included; null at either end of the
    // list.
    const PlayListEntry* RawNeighbour(const PlayListEntry* object, bool next)
    {
        const ListNode* n = next ? NextNode(&object->node) : PrevNode(&object->node);
        return n ? AsEntry(n) : nullptr;
    }

    // The track comes back through ViewAtPoint's out parameter, which starts as null so that a
    // point outside the tracks can be told apart.
    SampleInfo* TrackUnder(ProjektInfo* project, int32_t x, int32_t y)
    {
        SampleInfo* track = nullptr;
        ViewAtPoint(project, x, y, &track);
        return track;
    }

} // namespace

// --- the base tool ---

void* CMouseHandler::FindInterface(win::REFIID iid)
{
    if (iid == IID_IMouseHandler)
        return static_cast<IMouseHandler*>(this);
    return ComObject::FindInterface(iid);
}

bool CMouseHandler::SetFileName(const char* path)
{
    // An empty name clears type and class as well, so that a tool used again does not keep those
    // of the file before.
    if (!path || !*path) {
        m_fileName.clear();
        m_fileType = 0;
        m_fileClass = 0;
        return false;
    }
    // A path of 300 bytes is kept as its first 259, and type and class are derived from the stored
    // name, not from the argument.
    m_fileName.assign(path, std::min(std::strlen(path), kMaxPath));
    m_fileType = GetFileTypeId(m_fileName);
    // Borders belong on the track above the slides.
    m_fileClass = IsInBorderFolder(m_fileName) ? 1 : 0;
    return true;
}

bool CMouseHandler::ConvertPoint(ProjektInfo* project, QWidget* source, int32_t x, int32_t y)
{
    QWidget* view = ViewOf(project);
    if (!view)
        return false;
    QPoint point(x, y);
    // Without a source, or when the source is the view itself, the point is taken as view
    // coordinates already. Otherwise it goes through screen coordinates, which works for widgets
    // of different windows too. A failed call leaves the last point as it was.
    if (source && source != view)
        point = view->mapFromGlobal(source->mapToGlobal(point));
    m_lastX = point.x();
    m_lastY = point.y();
    return true;
}

bool CMouseHandler::OnButtonDown(ProjektInfo* project, PlayListEntry*, QWidget* source, int32_t x, int32_t y)
{
    // Reset is virtual, so this clears the derived tool's gesture as well. It has to come before
    // the capture is set, because it clears that flag; derived tools for the same reason fill
    // their fields after calling this method.
    Reset();
    m_captured = true;
    return ConvertPoint(project, source, x, y);
}

bool CMouseHandler::OnMouseMove(ProjektInfo* project, PlayListEntry* object, QWidget* source, int32_t flags,
    int32_t x, int32_t y, bool anyButtonDown)
{
    // The button went up without a release reaching the tool. The virtual call runs the derived
    // tool's own release, so a slide being dragged is dropped here and the capture does not stay
    // on.
    if (m_captured && !(flags & kMouseLeftButton)) {
        OnButtonUp(project, object, source, x, y);
        return false;
    }
    if (!ConvertPoint(project, source, x, y))
        return false;
    // The point is stored for every converted move, but the tool takes the move only between press
    // and release.
    return m_captured && anyButtonDown;
}

bool CMouseHandler::OnButtonUp(ProjektInfo* project, PlayListEntry*, QWidget* source, int32_t x, int32_t y)
{
    // The capture ends even when the point cannot be converted.
    m_captured = false;
    return ConvertPoint(project, source, x, y);
}

// --- the slide move ---

void CStoryBoardMouseHandler::Reset()
{
    // Only forgets the gesture and draws nothing. HideImage needs m_project, so a release has to
    // call it before this.
    CMouseHandler::Reset();
    m_project = nullptr;
    m_track = nullptr;
    m_object = nullptr;
    m_image = { -1, -1, -1, -1 };
    m_spareBound = INT32_MAX;
    m_dragStarted = false;
    m_dropAllowed = true;
    m_imageShown = false;
}

void CStoryBoardMouseHandler::HideImage()
{
    if (m_imageShown && m_project)
        StoryboardLayout().HideDragFeedback(m_project);
    m_imageShown = false;
}

bool CStoryBoardMouseHandler::OnButtonDown(
    ProjektInfo* project, PlayListEntry* object, QWidget* source, int32_t x, int32_t y)
{
    const bool converted = CMouseHandler::OnButtonDown(project, object, source, x, y);
    // An unconverted press leaves an old point in m_lastX and m_lastY, so no track is looked up
    // from it.
    SampleInfo* track = converted ? TrackUnder(project, m_lastX, m_lastY) : nullptr;
    m_dragStarted = false;
    m_project = project;
    m_track = track;
    m_object = object;
    if (!project)
        return false;
    LinkStoryboardCompanions(project);
    return StoryboardLayout().IsStoryboardTrack(track, project);
}

bool CStoryBoardMouseHandler::OnMouseMove(ProjektInfo* project, PlayListEntry* object, QWidget* source,
    int32_t flags, int32_t x, int32_t y, bool anyButtonDown)
{
    // Kept before the base call overwrites it; the image is shifted by the difference between the
    // two points.
    const int32_t lastX = m_lastX;
    const bool base = CMouseHandler::OnMouseMove(project, object, source, flags, x, y, anyButtonDown);
    SampleInfo* track = base ? TrackUnder(project, m_lastX, m_lastY) : nullptr;
    if (base && StoryboardLayout().IsStoryboardTrack(track, project)) {
        // There is no minimum distance: one move over the storyboard row is enough for the release
        // to count as a drop instead of a click.
        m_dragStarted = true;
        // False on the move that first shows the image, which is already placed at the mouse then;
        // shifting it as well would count that movement twice.
        if (!BeginDrag(project, object, m_lastX, m_lastY))
            return true;
        int32_t dx = m_lastX - lastX;
        win::RECT view;
        // Stops the image at the view's left edge. With view.left 0, m_image.left 10 and dx -30,
        // cut is -10: the image moves to 0 and m_lastX is set 20 to the right of the mouse. The
        // next difference is measured from there, so the image stays at the edge until the mouse
        // has come back to the point where it held the slide.
        if (StoryboardLayout().TrackViewRect(project, m_track ? m_track : track, view) && m_image.left + dx < view.left) {
            const int32_t cut = view.left - m_image.left;
            m_lastX += cut - dx;
            dx = cut;
        }
        m_image.left += dx;
        m_image.right += dx;
        DrawFeedback();
        return true;
    }
    // Off the row a held slide keeps its image, since it can still be dropped on the file list;
    // without a slide the image goes.
    if (!m_object)
        HideImage();
    return false;
}

// Answers whether the image was already there before this call, not whether it is shown now. The
// caller shifts the image only on true.
bool CStoryBoardMouseHandler::BeginDrag(ProjektInfo* project, PlayListEntry* object, int32_t x, int32_t y)
{
    if (!object)
        return false;
    const bool shownBefore = m_imageShown;
    if (!shownBefore && m_track && m_object && ViewOf(project)) {
        // The image shows the slide as it is; its slot shows it dimmed
        // while it is away.
        StoryboardLayout().BuildDragImage(project, m_object);
        // Has to follow BuildDragImage, or the drag image would be made from the dimmed slide.
        StoryboardLayout().DimObjectThumbnail(project, m_object);
        m_object->flags |= kEntryChanged;
        m_imageShown = true;
        ShowDragCursor(project, x, y);
    }
    return shownBefore;
}

bool CStoryBoardMouseHandler::ShowDragCursor(ProjektInfo* project, int32_t x, int32_t)
{
    const StoryboardDragMetrics m = StoryboardLayout().DragMetrics();
    win::RECT view;
    if (m.dragWidth <= 0 || m.slideHeight <= 0 || !StoryboardLayout().TrackViewRect(project, m_track, view))
        return true;
    // Centres the image on the mouse across and on the row down; the mouse's y plays no part. For
    // x 200 and a width of 100 it spans 150 to 250. In a row from 0 to 120 with a slide height of
    // 80 and an offset of 5 it spans 25 to 105.
    m_image.left = x - m.dragWidth / 2;
    m_image.top = view.top + ((view.bottom - view.top) - m.slideHeight) / 2 + m.dragOffsetY;
    m_image.right = m_image.left + m.dragWidth;
    m_image.bottom = m_image.top + m.slideHeight;
    DrawFeedback();
    return true;
}

// Finds the slot from the image rectangle, not from the mouse, with the same call the release
// uses.
void CStoryBoardMouseHandler::DrawFeedback()
{
    if (!m_project)
        return;
    const int32_t index = SlotIndexAtRect(m_project, m_track, m_object, m_image);
    InsertionMark mark;
    win::RECT r;
    const bool withMark = InsertionMarkRect(r, m_project, m_track, m_object, index);
    if (withMark) {
        mark.x = r.left;
        mark.top = r.top;
        mark.bottom = r.bottom;
        // In an empty track the gap values keep their defaults, as there are no slides for a
        // transition to stand between.
        if (m_track && m_track->entryCount > 0) {
            const StoryboardDragMetrics m = StoryboardLayout().DragMetrics();
            mark.gapTop = r.top + m.transitionTop;
            mark.gapBottom = mark.gapTop + m.transitionHeight;
        }
    }
    m_imageShown = true;
    StoryboardLayout().ShowDragFeedback(m_project, m_object, m_image, mark, withMark);
}

bool CStoryBoardMouseHandler::CanDrop(ProjektInfo*, int32_t, int32_t) const { return m_project != nullptr; }

bool CStoryBoardMouseHandler::OnButtonUp(
    ProjektInfo* project, PlayListEntry* object, QWidget* source, int32_t x, int32_t y)
{
    const bool converted = CMouseHandler::OnButtonUp(project, object, source, x, y);
    StoryboardLayoutService& layout = StoryboardLayout();
    // A press and release without a move is a click: it puts the "S" marker at the slide's cue
    // position and answers false, since no gesture was finished.
    if (!m_dragStarted) {
        if (project && object && layout.IsStoryboardDisplay(project))
            MoveCursorEntry(project, "S", GetObjectCuePosition(object), 0, false, false);
        Reset();
        return false;
    }
    HideImage();
    if (object && project && converted) {
        // Read before the slide moves, because the move can change the project's length and the
        // comparison would then fail.
        const bool endAtEnd = GetCursorEntryPos(project, "E") == GetProjektLength(project);
        SampleInfo* track = TrackUnder(project, m_lastX, m_lastY);
        // The file list is tested in screen coordinates, as it lies outside the project view.
        const QPoint screen = ViewOf(project)->mapToGlobal(QPoint(m_lastX, m_lastY));
        bool changed = true;
        if (IsViewPointOverFileList(screen.x(), screen.y())) {
            // Dropped on the file manager: the slide becomes a take and
            // leaves the storyboard with its transitions and companions,
            // but only when its take was written.
            std::vector<PlayListEntry*> written;
            changed = SaveSelectedTakesIntoFileList(project, written) && m_track
                && std::find(written.begin(), written.end(), object) != written.end();
            // The slide is taken out only when its take was written and the record for it could be
            // made; otherwise changed ends as false and the change counter stays.
            if (changed) {
                ListHeader list;
                int32_t count = 0;
                NewList(&list, &count);
                const StoryboardRecordList records { &list, &count };
                if (AddStoryboardMoveRecord(records, object, m_track, project, false))
                    TakeOutStoryboardRecords(records);
                else
                    changed = false;
                // True only when the slide has left the storyboard for good. The move below passes
                // false, because its objects are back in the track by then.
                FreeStoryboardRecords(records, changed);
            }
        } else if (layout.IsStoryboardTrack(track, project) && m_track) {
            int32_t target = SlotIndexAtRect(project, m_track, object, m_image);
            const int32_t current = StoryboardEntryIndex(m_track, object);
            // The slot is counted with the slide still in the track, but the insertion runs after
            // it was taken out. Behind the slide, each object that leaves shifts the slot by one:
            // from index 2 to slot 6 the target is 5, or 4 when a transition follows the slide and
            // leaves with it.
            if (target > current) {
                target -= 1;
                if (IsTransitionObject(RawNeighbour(object, true)))
                    target -= 1;
            }
            // A slot just before the transition that leads into the slide is the slide's own
            // place. With the transition at 3 and the slide at 4, target 3 therefore moves
            // nothing.
            const bool behindOwnTransition = IsTransitionObject(RawNeighbour(object, false)) && target == current - 1;
            if (target != current && !behindOwnTransition) {
                ListHeader list;
                int32_t count = 0;
                NewList(&list, &count);
                const StoryboardRecordList records { &list, &count };
                if (AddStoryboardMoveRecord(records, object, m_track, project, false)) {
                    TakeOutStoryboardRecords(records);
                    InsertStoryboardRecords(records, project, m_track->trackNumber, target, false);
                }
                FreeStoryboardRecords(records, false);
            }
            object->flags |= kEntryChanged;
            if (layout.IsStoryboardDisplay(project))
                MoveCursorEntry(project, "S", GetObjectCuePosition(object), 0, false, false);
        }
        // An end marker that stood at the end follows the new length. The flag is set after the
        // marker has been moved.
        if (endAtEnd) {
            MoveCursorEntry(project, "E", GetProjektLength(project), 0, false, false);
            SetCursorEntryFlags(project, "E", kCursorAtEnd);
        }
        UpdateViewEnds(project, false);
        Shell().RedrawProjekt(project);
        if (changed)
            ++project->changeCounter;
        // Taken last, so that the copy holds the moved slide, the markers and the new change
        // count.
        CreateUndoProjekt(project);
    }
    Reset();
    return true;
}

// --- the file drop ---

bool CStoryBoardFileMouseHandler::BeginDrag(ProjektInfo* project, PlayListEntry*, int32_t x, int32_t y)
{
    win::RECT row;
    // Only the height decides: above or below the row the image goes, and coming back builds it
    // again.
    if (!StoryboardLayout().TrackViewRect(project, m_track, row) || y < row.top || y >= row.bottom) {
        HideImage();
        return false;
    }
    if (m_imageShown)
        return true;
    // No slide exists for the file yet, so the image is built without an object. The false below
    // makes the caller leave the freshly placed image where it is.
    StoryboardLayout().BuildDragImage(project, nullptr);
    m_imageShown = true;
    ShowDragCursor(project, x, y);
    return false;
}

bool CStoryBoardFileMouseHandler::OnButtonUp(
    ProjektInfo* project, PlayListEntry* object, QWidget* source, int32_t x, int32_t y)
{
    // Calls the base class directly, past the storyboard tool's release, which would move a slide.
    CMouseHandler::OnButtonUp(project, object, source, x, y);
    HideImage();
    Reset();
    return true;
}

// --- the file drop on the timeline ---

bool CBigCursorMouseHandler::OnButtonDown(
    ProjektInfo* project, PlayListEntry* object, QWidget* source, int32_t x, int32_t y)
{
    const bool converted = CMouseHandler::OnButtonDown(project, object, source, x, y);
    // A negative probed length counts as 0, and the mark is then one pixel wide.
    m_length = std::max<int64_t>(GetProbedFileLength(), 0);
    m_project = project;
    return converted;
}

bool CBigCursorMouseHandler::OnMouseMove(ProjektInfo* project, PlayListEntry* object, QWidget* source,
    int32_t flags, int32_t x, int32_t y, bool anyButtonDown)
{
    if (!CMouseHandler::OnMouseMove(project, object, source, flags, x, y, anyButtonDown)) {
        HideMark();
        return false;
    }
    // The mark is drawn in the old project's view, so it has to go while m_project still names
    // that project.
    if (m_project && m_project != project)
        HideMark();
    m_project = project;
    FollowPoint();
    return true;
}

bool CBigCursorMouseHandler::OnButtonUp(
    ProjektInfo* project, PlayListEntry* object, QWidget* source, int32_t x, int32_t y)
{
    CMouseHandler::OnButtonUp(project, object, source, x, y);
    // Only the mark goes. m_track and m_dropPosition stay, so the caller can still ask for them
    // after the release.
    HideMark();
    m_project = project;
    return true;
}

int32_t CBigCursorMouseHandler::GetFreePosition()
{
    // Runs the choice again on the stored track and keeps the result, so ChosenTrack agrees with
    // the answer.
    ChooseTrackForFileType(m_project, &m_track, m_fileType);
    return m_track;
}

void CBigCursorMouseHandler::HideMark()
{
    if (m_markShown && m_project)
        StoryboardLayout().HideDragFeedback(m_project);
    m_markShown = false;
}

void CBigCursorMouseHandler::FollowPoint()
{
    m_dropPosition = DropPositionAtPoint(m_project, m_lastX, m_lastY, m_length);
    SampleInfo* under = nullptr;
    int32_t* hit = ViewAtPoint(m_project, m_lastX, m_lastY, &under);
    int32_t track = under ? under->trackNumber : -1;
    if (under) {
        // Both calls may replace the track number: the file type chooses first, then the border
        // rule works on that choice.
        ChooseTrackForFileType(m_project, &track, m_fileType);
        StoryboardBorderTrack(m_project, &track, m_fileClass == 1);
    }
    // Takes the mark off the old track before it is drawn on another.
    if (track != m_track)
        HideMark();
    m_track = track;
    SampleInfo* chosen = track >= 0 ? TrackAt(m_project, track) : nullptr;
    if (!hit || !chosen || m_dropPosition < 0) {
        HideMark();
        return;
    }
    // The mark stands in the chosen track's view of the same place.
    const ptrdiff_t index = (hit - &under->views[0][0]) / kTrackViewWords;
    // A track holds several views, each kTrackViewWords long, so the distance from the first view
    // to hit gives the index. `under` is not null here, because without it track is -1 and the
    // method has returned. The chosen track's view gives the mark's height, the view under the
    // mouse its horizontal scale.
    const TrackView& view = *reinterpret_cast<const TrackView*>(chosen->views[index]);
    const TrackView& hitView = *reinterpret_cast<const TrackView*>(hit);
    const int32_t left = SampleToX(hitView, m_dropPosition);
    const int32_t length = SamplesToPixels(hitView, int32_t(std::min<int64_t>(m_length, INT32_MAX)));
    // Two view widths are enough to run past the right edge from any point in the view. A file of
    // 5000 pixels in a view of 800 gets a mark of 1600.
    const int32_t width = std::min(length, 2 * hitView[kViewWidth]);
    const win::RECT mark { left, view[kViewTop], left + width + 1, view[kViewTop] + view[kViewHeight] };
    m_markShown = true;
    StoryboardLayout().ShowDropMark(m_project, track, mark);
}

int32_t DropPositionAtPoint(ProjektInfo* project, int32_t x, int32_t y, int64_t length)
{
    int32_t* hit = ViewAtPoint(project, x, y, nullptr);
    if (!hit)
        return -1;
    const TrackView& view = *reinterpret_cast<const TrackView*>(hit);
    // A view at 100 with a width of 800 allows 100 to 899. The inner max keeps the upper bound
    // from falling below the lower one when the width is 0.
    const int32_t clamped = std::clamp(x, view[kViewLeft], view[kViewLeft] + std::max(view[kViewWidth] - 1, 0));
    const int64_t span = int64_t(view[kViewRightSample]) - view[kViewFirstSample];
    // Puts the start a little before the mouse. In a span of 1000000 samples, a file of 480000
    // goes back 48000, while one of 10000000 stops at 50000.
    const int64_t back = std::min<int64_t>(std::max<int64_t>(length, 0) / 10, span / 20);
    // Worked out in 64 bits and limited before narrowing, so a point near the start gives 0
    // instead of a negative position.
    const int64_t wanted = std::clamp<int64_t>(int64_t(XToSample(view, clamped)) - back, 0, INT32_MAX);
    const int32_t snapped = SnapToViewGrid(project, hit, int32_t(wanted), kRoundNearest, kSnapIncludeSelected);
    // Snapping may step below 0, and -1 is reserved for a point without a view.
    return std::max(snapped, 0);
}

CStoryBoardMouseHandler* CreateStoryboardTool(ProjektInfo* project)
{
    if (!project || !StoryboardLayout().IsStoryboardDisplay(project))
        return nullptr;
    return new CStoryBoardMouseHandler();
}

CMouseHandler* CreateFileDragTool(ProjektInfo* project, const char* path)
{
    if (!project)
        return nullptr;
    CMouseHandler* tool = nullptr;
    if (StoryboardLayout().IsStoryboardDisplay(project))
        tool = new CStoryBoardFileMouseHandler();
    else
        tool = new CBigCursorMouseHandler();
    // The result is not needed: with an empty path the tool is still returned, with file type 0.
    tool->SetFileName(path);
    return tool;
}

} // namespace vistrel
