/*
 * Turns presses, moves and releases in a slideshow's object area into selections, drags and
 * storyboard requests. A press resets the shared mouse state, finds the object hit and picks an
 * edit from its hot spots. Each move turns the pixel position into a sample, works out a distance
 * and a track change and hands both to the drag engine; the release ends the drag, updates the
 * project length and creates the undo copy. One static state links the calls, so they rely on the
 * order press, moves, release. Curves and the storyboard tool see the mouse before the object drag
 * does.
 */
#include "editing/ObjectMouse.h"

#include "engine/services/VideoService.h"

#include "editing/CurveMouse.h"
#include "editing/ObjectDrag.h"
#include "editing/MouseHandler.h"
#include "editing/RangesTrackViews.h"
#include "editing/Snapping.h"
#include "editing/TakeCommands.h"
#include "editing/TrackObjects.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "engine/services/ExplorerService.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vistrel {

namespace {

    ObjectMouseState s_mouse;

    // A rectangle with a negative left edge never matches, wherever the point lies.
    bool Contains(const win::RECT& r, int32_t x, int32_t y)
    {
        // Hot spots contain their right and bottom edges.
        return r.left >= 0 && x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
    }

    // Auto-scroll: the edge strip in pixels and the part of the span per step.
    constexpr int32_t kAutoScrollPixels = 30;
    constexpr int32_t kAutoScrollParts = 30;

    bool IsMouseTransitionObject(const PlayListEntry* e) { return e && (e->flags2 & kEntryAttached); }

    // Removes the selected objects of the project that are among `objects`.
    void RemoveSelectedObjectsOf(ProjektInfo* project, const std::vector<PlayListEntry*>& objects)
    {
        // An object has to be both selected and listed to go, so a selected one whose take was not
        // written stays on its track.
        for (int32_t t = 0; t < project->trackCount; ++t) {
            SampleInfo* track = TrackAt(project, t);
            ListNode* next = nullptr;
            for (ListNode* n = track ? FirstNode(&track->playList) : nullptr; n; n = next) {
                // The successor is read before the removal, which takes this node out of the list.
                next = NextNode(n);
                PlayListEntry* object = AsEntry(n);
                if ((object->flags & kEntrySelected)
                    && std::find(objects.begin(), objects.end(), object) != objects.end()) {
                    RemoveObjectFromTrack(track, object);
                    track->contentsChangedCounter = 1;
                }
            }
        }
    }

    void ReleaseTool()
    {
        if (s_mouse.storyboardTool) {
            // Clearing the pointer after the release makes a second call do nothing.
            s_mouse.storyboardTool->Release();
            s_mouse.storyboardTool = nullptr;
        }
    }

    void DeselectAll(ProjektInfo* project)
    {
        // The larger of the stored and the computed length is used, because the stored one may lag
        // behind an edit; the extra sample takes the range past the last end.
        DeselectObjectsInRange(project, 0, std::max(project->length, GetProjektLength(project)) + 1);
    }

    // Selects the group of a pressed object. On the storyboard a slide is
    // the user's own: the group's other slides on the storyboard row stay
    // as they are (a command from this slide's buttons, or Delete, acts on
    // this slide), its objects on the other tracks (a video's sound) come
    // along. On the timeline the whole group is selected and moves as one.
    void SelectGroupOf(ProjektInfo* project, PlayListEntry* object, bool storyboard)
    {
        if (!object->groupId)
            return;
        // On the timeline `row` stays null, so no track is skipped below.
        const SampleInfo* row = storyboard ? FindTrackOfEntryIn(project, object) : nullptr;
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
            if (reinterpret_cast<SampleInfo*>(t) != row)
                TrackObjectOperation(
                    reinterpret_cast<SampleInfo*>(t), object->groupId, 0, TrackOperation::SelectGroup);
    }

    // A click on one object of a selection: that object (with its group)
    // stays selected, the others not.
    void SelectAlone(ProjektInfo* project, PlayListEntry* object)
    {
        DeselectAll(project);
        object->flags = (object->flags | kEntrySelected | kEntryChanged) & ~0x2u;
        SelectGroupOf(project, object, StoryboardLayout().IsStoryboardDisplay(project));
        Shell().RedrawSelectionChanges(project);
    }

    // The stretch kind a sound takes when its pitch is first set: the one
    // that keeps its length.
    constexpr int32_t kPitchDragStretchKind = 2;

    // In the stretch mouse mode the volume handle of a sound that is not
    // resampled sets its pitch.
    bool DragSetsPitch(const PlayListEntry* object)
    {
        // The source must be a sound in memory or in a file. The second mask is needed because a
        // source can carry one of those bits together with a video, picture or other kind.
        return object && (MouseMode() & kMouseModeStretch) && object->playState.stretchKind != 1
            && (EntrySourceKind(object) & (kSampleInMemory | kSampleInFile))
            && !(EntrySourceKind(object) & (kSampleMidi | kSampleVideo | kSamplePicture | kSampleVisualEffect | kSampleTitle));
    }

    // The pitch of a value of the row (-32768 at the bottom to 32767 at the
    // top): up to 3 semitones either way, none near the middle. A sound
    // that was not stretched takes the stretch that keeps its length.
    void SetPitchFromValue(PlayListEntry* object, int32_t value)
    {
        // The value 16384 gives 1.5 semitones and -32768 gives -3. Values from -546 to 546 fall
        // below 0.05 and become exactly 0, so the middle is easy to hit.
        float pitch = float(std::min(value, 32767)) * 3.0f / 32768.0f;
        if (std::abs(pitch) < 0.05f)
            pitch = 0.0f;
        // This reads the old pitch and so has to come before the assignment. A stretch kind chosen
        // earlier is kept.
        if (object->playState.pitch == 0.0f && object->playState.stretchKind == 0)
            object->playState.stretchKind = kPitchDragStretchKind;
        object->playState.pitch = pitch;
    }

    // The object's level in the status line while its handle is dragged.
    void ShowVolumeStatus(const PlayListEntry* object)
    {
        char text[64];
        // Half volume, 32768, gives -6 dB and 65535 gives 0. Volume 0 is answered with -96
        // directly, since the formula would divide by zero.
        long const db = object->volume > 0 ? long(-20.0 * std::log10(65536.0 / object->volume)) : -96;
        std::snprintf(text, sizeof text, "V: %ld dB", db);
        Shell().SetStatusText(text);
    }

    // The edit a press on the hot spots chooses; false for the storyboard's
    // buttons and marks, which run their own commands.
    bool ChooseEdit(const ObjectHotSpotRects& spots, int32_t x, int32_t y, DragEdit& edit)
    {
        // Move is the result when no spot contains the point.
        edit = DragEdit::Move;
        for (int spot : { kSpotTransition, kSpotRotateButton, kSpotTime, kSpotTitleButton, kSpotEffectIcon })
            if (Contains(spots[size_t(spot)], x, y))
                return false;
        // The order settles overlaps: a fade handle wins over an edge, and an edge over the volume
        // handle, so small objects with crowded spots still give one definite edit.
        if (Contains(spots[kSpotFadeIn], x, y))
            edit = DragEdit::FadeIn;
        else if (Contains(spots[kSpotFadeOut], x, y))
            edit = DragEdit::FadeOut;
        else if (Contains(spots[kSpotStartEdge], x, y))
            edit = DragEdit::TrimStart;
        else if (Contains(spots[kSpotEndEdge], x, y))
            edit = DragEdit::TrimEnd;
        else if (Contains(spots[kSpotVolume], x, y))
            edit = DragEdit::Volume;
        else if (Contains(spots[kSpotEffectsButton], x, y))
            return false;
        return true;
    }

    // The storyboard button or mark under the point and what it asks for.
    void ChooseStoryboardButton(const ObjectHotSpotRects& spots, int32_t x, int32_t y, PlayListEntry* hit)
    {
        s_mouse.choice = StoryboardChoice::None;
        s_mouse.choiceMenu = 0;
        s_mouse.choiceObject = hit;
        if (Contains(spots[kSpotTransition], x, y)) {
            s_mouse.choice = StoryboardChoice::Menu;
            // A slide with a successor gets the menu for the transition between two slides, the
            // last one the menu for the end.
            s_mouse.choiceMenu = NextEntry(hit) ? kTransitionPopupMenu : kEndTransitionPopupMenu;
        } else if (Contains(spots[kSpotRotateButton], x, y)) {
            // The rotate button turns the picture itself (the view's own).
        } else if (Contains(spots[kSpotTime], x, y)) {
            // Only a picture's display time can be set in the dialog; on other slides the press on
            // the time mark leaves no choice.
            if (hit->sourceTrack && (hit->sourceTrack->sampleFlags & kSamplePicture))
                s_mouse.choice = StoryboardChoice::Duration;
        } else if (Contains(spots[kSpotTitleButton], x, y)) {
            s_mouse.choice = StoryboardChoice::Title;
        } else if (Contains(spots[kSpotEffectsButton], x, y)) {
            s_mouse.choice = StoryboardChoice::Menu;
            s_mouse.choiceMenu = kPictureEffectsPopupMenu;
        }
        // Without a choice the object is dropped too, so no pointer to it is kept for the window.
        if (s_mouse.choice == StoryboardChoice::None)
            s_mouse.choiceObject = nullptr;
    }

    int32_t* ViewOfTrack(ProjektInfo* project, SampleInfo* track)
    {
        return track ? GetTrackViewOf(project, track) : nullptr;
    }

    // Near the view's left or right edge during a drag the view moves a
    // thirtieth of its span that way, while the project reaches on.
    void AutoScrollAtViewEdge(ProjektInfo* project, int32_t* view, int32_t x)
    {
        if (!view || view[kViewWidth] <= 0)
            return;
        const int32_t span = view[kViewRightSample] - view[kViewFirstSample];
        // A span of 3000 samples gives a step of 101. The added 1 keeps the view moving when the
        // span is shorter than 30 samples.
        const int32_t step = span / kAutoScrollParts + 1;
        int32_t shift = 0;
        // In a view 800 pixels wide starting at 0, x from 770 on scrolls right and x below 30
        // scrolls left. A step that would reach the project's end or sample 0 is not taken, so the
        // view can stop up to one step short of either.
        if (x >= view[kViewLeft] + view[kViewWidth] - kAutoScrollPixels
            && view[kViewRightSample] + step < project->length)
            shift = step;
        else if (x < view[kViewLeft] + kAutoScrollPixels && view[kViewFirstSample] - step > 0)
            shift = -step;
        if (shift == 0)
            return;
        // Both borders move by the same amount, which keeps the zoom.
        view[kViewFirstSample] += shift;
        view[kViewRightSample] += shift;
        CopyViewLayoutToTracks(project, project->currentView);
        RedrawChangedViews(project, true, true);
    }

} // namespace

ObjectMouseState& ObjectMouse() { return s_mouse; }

StoryboardChoice TakeStoryboardChoice(uint32_t& menu, PlayListEntry*& object)
{
    // The choice is read and then cleared, so one press is answered only once; a second call
    // returns None with a null object.
    StoryboardChoice const choice = s_mouse.choice;
    menu = s_mouse.choiceMenu;
    object = s_mouse.choiceObject;
    s_mouse.choice = StoryboardChoice::None;
    s_mouse.choiceMenu = 0;
    s_mouse.choiceObject = nullptr;
    return choice;
}

void SetFocusObject(ProjektInfo* project, PlayListEntry* object, bool redraw)
{
    // All tracks are searched, so at most one object of the project keeps the flag. A null object
    // just takes the focus away.
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (ListNode* n = FirstNode(&reinterpret_cast<SampleInfo*>(t)->playList); n; n = NextNode(n)) {
            PlayListEntry* e = AsEntry(n);
            if ((e->flags3 & kEntryFocus) && e != object) {
                e->flags3 &= ~kEntryFocus;
                if (redraw)
                    e->flags |= kEntryChanged;
            }
        }
    if (object) {
        object->flags3 |= kEntryFocus;
        if (redraw)
            object->flags |= kEntryChanged;
    }
}

int32_t FadeInEdgePosition(const PlayListEntry* object)
{
    // A transition object directly before this one takes the place of the fade. With start 1000
    // and fade-in 200 the edge is 1200, but a transition ending at 1150 puts it at 1150.
    const ListNode* prev = PrevNode(&object->node);
    if (prev && IsMouseTransitionObject(AsEntry(prev)))
        return AsEntry(prev)->end;
    return object->start + object->fadeIn;
}

int32_t FadeOutEdgePosition(const PlayListEntry* object)
{
    // The mirror case: a transition directly after the object supplies its start as the edge,
    // otherwise the fade-out is counted back from the end.
    const ListNode* next = NextNode(&object->node);
    if (next && IsMouseTransitionObject(AsEntry(next)))
        return AsEntry(next)->start;
    return object->end - object->fadeOut;
}

void UpdateSelectedTrackSpan(ProjektInfo* project)
{
    // With nothing selected these values remain, an empty span with first above last. The limits a
    // move derives from them then do not restrict the track change.
    s_mouse.firstSelectedTrack = project->trackCount;
    s_mouse.lastSelectedTrack = -1;
    int32_t index = 0;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t), ++index)
        for (ListNode* n = FirstNode(&reinterpret_cast<SampleInfo*>(t)->playList); n; n = NextNode(n))
            if (AsEntry(n)->flags & kEntrySelected) {
                s_mouse.firstSelectedTrack = std::min(s_mouse.firstSelectedTrack, index);
                s_mouse.lastSelectedTrack = std::max(s_mouse.lastSelectedTrack, index);
                // One selected object is enough to count the track.
                break;
            }
}

void ObjectMouseDown(ProjektInfo* project, int32_t x, int32_t y, int32_t flags)
{
    if (!project)
        return;
    // What the previous press left behind is cleared first, including a storyboard tool whose
    // release never arrived, so none of it can reach this gesture.
    s_mouse.grabbed = nullptr;
    s_mouse.copied = false;
    s_mouse.moved = false;
    s_mouse.choice = StoryboardChoice::None;
    s_mouse.choiceMenu = 0;
    s_mouse.choiceObject = nullptr;
    s_mouse.selectAloneOnRelease = false;
    ReleaseTool();
    StoryboardLayoutService& layout = StoryboardLayout();

    const int32_t trackIndex = TrackAtPoint(project, x, y);
    s_mouse.dragTrack = s_mouse.pressTrack = trackIndex;
    SampleInfo* track = TrackAt(project, trackIndex);
    if (!track) {
        DeselectAll(project);
        Shell().RedrawSelectionChanges(project);
        s_mouse.dragActive = false;
        return;
    }
    // A press taken by a curve ends here, before any object is hit or selected.
    if (CurveMouseDown(project, x, y, flags)) {
        s_mouse.dragActive = false;
        return;
    }

    PlayListEntry* hit = nullptr;
    ObjectHotSpotRects spots;
    // An armed frame selection passes over the objects.
    for (ListNode* n = DragState().frameSelection ? nullptr
                                                  : NodeAtIndex(&track->playList, track->entryCount, track->entryCount - 1);
         n; n = PrevNode(n))
        if (layout.HitTestObject(project, track, AsEntry(n), x, y, spots)) {
            hit = AsEntry(n);
            break;
        }
    const bool storyboard = layout.IsStoryboardDisplay(project);
    if (hit) {
        // The first move measures its distance from this sample.
        s_mouse.lastSample = layout.SampleAtX(project, track, x);
        SetFocusObject(project, hit, true);
        // An open effects editor turns to the object picked.
        Audio().NotifyObjectEditor(project, hit, 14);
        DragEdit edit = DragEdit::Move;
        const bool drag = ChooseEdit(spots, x, y, edit);
        // The edges and handles of such a narrow object lie too close together to aim at. Only the
        // edit changes; `drag` stays as the hot spots decided.
        if (layout.ObjectPixelWidth(project, track, hit) < kMinEditWidth)
            edit = DragEdit::Move;
        // A press on an object that is not selected selects it alone, with
        // Ctrl or Shift beside the others; a press on a selected one keeps
        // the selection, which a drag then moves as a whole.
        const bool extend = flags & (kMouseShift | kMouseCtrl);
        if (!(hit->flags & kEntrySelected)) {
            if (!extend)
                DeselectAll(project);
        } else if (!extend) {
            // Selecting the object alone waits for the release, because only then is it known
            // whether the press became a drag of the whole selection.
            s_mouse.selectAloneOnRelease = true;
        }
        ShowObjectSourceRange(hit->sourceProjekt, hit);
        hit->flags = (hit->flags | kEntrySelected | kEntryChanged) & ~0x2u;
        SelectGroupOf(project, hit, storyboard);
        s_mouse.edit = edit;
        DragState().edit = edit;
        // The drag begins only after the selection is complete, with the members of the group in
        // it.
        if (!storyboard)
            BeginObjectDrag(project, hit, s_mouse.lastSample, trackIndex, flags);
        ValidateCrossfadeFlags(project);
        Shell().RedrawSelectionChanges(project);
        s_mouse.grabbed = hit;
        CaptureDragSpeeds(project, hit);
        // The anchor is the position of the edge or start being dragged. Moves add the pointer's
        // travel to it, so it has to match what the same edit measures against later.
        switch (edit) {
        case DragEdit::FadeIn:
            s_mouse.anchor = FadeInEdgePosition(hit);
            break;
        case DragEdit::FadeOut:
            s_mouse.anchor = FadeOutEdgePosition(hit);
            break;
        case DragEdit::TrimEnd:
            s_mouse.anchor = hit->end;
            break;
        default:
            s_mouse.anchor = hit->start;
            break;
        }
        s_mouse.dragActive = drag;
        s_mouse.dragProject = s_mouse.pressProject = project;
        s_mouse.pressX = x;
        s_mouse.pressY = y;
        if (!drag) {
            // The storyboard's buttons and marks open their menus and
            // dialogs; the press ends here.
            s_mouse.selectAloneOnRelease = false;
            // On the timeline the drag was already begun above and has to be ended again. On the
            // storyboard a rotation runs at once, unless the transition mark covers the point, and
            // the other buttons leave a choice for the window.
            if (!storyboard)
                EndObjectDrag(project, true);
            else if (Contains(spots[kSpotRotateButton], x, y)
                && !Contains(spots[kSpotTransition], x, y))
                Video().RotatePictureObject(hit, project);
            else
                ChooseStoryboardButton(spots, x, y, hit);
            s_mouse.dragActive = false;
            return;
        }
    }
    if (storyboard) {
        CStoryBoardMouseHandler* tool = CreateStoryboardTool(project);
        s_mouse.storyboardTool = tool;
        // The tool is asked even when no slide was hit, so it can take a press on empty space. If
        // it does not, it is released and the press goes on to clear the selection.
        const bool took = tool && tool->OnButtonDown(project, hit, static_cast<QWidget*>(project->view), x, y);
        if (hit || took)
            return;
        ReleaseTool();
    }
    if (!hit) {
        // Shift keeps the selection on a press into empty space; Ctrl does not.
        if (!(flags & kMouseShift))
            DeselectAll(project);
        Shell().RedrawSelectionChanges(project);
        s_mouse.dragActive = false;
    }
}

int32_t ObjectMouseMove(ProjektInfo* project, int32_t x, int32_t y, int32_t flags, bool leftDown, bool anyDown)
{
    if (!project || project->kind != kProjektSlideshow)
        return 2;
    if (CurveMouseMove(project, x, y))
        return 0;
    // The tool sees the move before the drag state is checked, so it also works when no object was
    // grabbed.
    if (s_mouse.storyboardTool
        && s_mouse.storyboardTool->OnMouseMove(project, s_mouse.grabbed, static_cast<QWidget*>(project->view),
            flags | (leftDown ? kMouseLeftButton : 0), x, y, anyDown))
        return 0;
    if (!s_mouse.dragActive || s_mouse.dragTrack < 0 || !anyDown || !s_mouse.grabbed)
        return 0;
    StoryboardLayoutService& layout = StoryboardLayout();
    const bool storyboard = layout.IsStoryboardDisplay(project);
    // The storyboard tool owns a slide's gesture: off the storyboard row
    // the slide is not dragged in time.
    if (storyboard && s_mouse.storyboardTool)
        return 0;
    const int32_t under = TrackAtPoint(project, x, y);
    // Outside the tracks the drag goes on in the track it last reached.
    SampleInfo* track = TrackAt(project, under >= 0 ? under : s_mouse.dragTrack);
    // This is a copy by value, made before the step changes anything, so the drag engine can see
    // the object as it was.
    PlayListEntry reference = *s_mouse.grabbed;
    if (!storyboard)
        AutoScrollAtViewEdge(project, ViewOfTrack(project, FirstTrack(project)), x);

    int32_t change = 0;
    // Only moving an object on the timeline can change its track; fades, trims and the volume stay
    // in their row.
    if (s_mouse.edit == DragEdit::Move && under >= 0 && !storyboard && project->arrangerMode != 2
        && project->arrangerMode != 3)
        change = under - s_mouse.dragTrack;
    UpdateSelectedTrackSpan(project);
    // The limits keep the whole selection on existing tracks. With 5 tracks and objects selected
    // on tracks 1 to 3, a wish of +3 is cut to 5 - 1 - 3 = 1, and -4 to -1.
    change = std::max(change, -s_mouse.firstSelectedTrack);
    change = std::min(change, project->trackCount - 1 - s_mouse.lastSelectedTrack);

    if ((flags & kMouseCtrl) && !s_mouse.copied) {
        // Until the copy is made, holding Ctrl blocks the other edits altogether, and a move waits
        // until the mouse has left the threshold around the press.
        if (s_mouse.edit != DragEdit::Move)
            return 0;
        if (std::abs(x - s_mouse.pressX) <= kCopyThreshold && std::abs(y - s_mouse.pressY) <= kCopyThreshold)
            return 0;
        if (s_mouse.grabbed->flags & kEntrySelected) {
            const TrackOperation code = (MouseMode() & (kMouseModeLinkNeighbours | kMouseModeLinkAll))
                ? TrackOperation::DuplicateDragMarked
                : TrackOperation::DuplicateSelected;
            for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
                TrackObjectOperation(reinterpret_cast<SampleInfo*>(t), 0, 0, code);
            // One gesture copies once; later steps with Ctrl held go on as a plain move.
            s_mouse.copied = true;
            // The drag continues with the entry right after the original, which is taken as the
            // copy. Without a following entry the original stays grabbed.
            if (ListNode* copy = NextNode(&s_mouse.grabbed->node))
                s_mouse.grabbed = AsEntry(copy);
        } else {
            // An object that lost its selection is selected first; the copy can then follow with
            // the next move.
            s_mouse.grabbed->flags |= kEntrySelected | kEntryChanged;
            return 0;
        }
    }
    if (MouseMode() & kMouseModeLinkNeighbours)
        change = 0;
    // The copying may have changed which objects are selected, so the span is taken again.
    UpdateSelectedTrackSpan(project);

    const int32_t sample = layout.SampleAtX(project, track, x);
    PlayListEntry* grabbed = s_mouse.grabbed;
    // The anchor follows the pointer without snapping, so small movements add up. If 1000 + 30
    // snaps back to 1000 nothing moves, but the next 30 start from 1030 and may reach the
    // following grid line.
    s_mouse.anchor += sample - s_mouse.lastSample;
    const int32_t* view = ViewOfTrack(project, track);
    // A moved object snaps at its snap offset instead of its start: with start 1000 and offset 50
    // the position 1050 is snapped and the 50 are taken off again.
    const int32_t offset = s_mouse.edit == DragEdit::Move ? grabbed->snapOffset : 0;
    const int32_t snapped = SnapToViewGrid(project, view, s_mouse.anchor + offset, 0.5, 0) - offset;
    int32_t distance = 0;
    switch (s_mouse.edit) {
    case DragEdit::FadeIn:
        // Fades follow the unsnapped anchor, so they can be set between grid lines.
        distance = s_mouse.anchor - FadeInEdgePosition(grabbed);
        break;
    case DragEdit::FadeOut:
        distance = s_mouse.anchor - FadeOutEdgePosition(grabbed);
        break;
    case DragEdit::TrimEnd:
        distance = snapped - grabbed->end;
        break;
    case DragEdit::Volume:
        // The level follows the height within the row the press was in; in
        // the stretch mode a sound's pitch does instead.
        if (DragSetsPitch(grabbed)) {
            SetPitchFromValue(grabbed, layout.ValueAtHeight(project, TrackAt(project, s_mouse.pressTrack), y));
            grabbed->flags |= kEntryChanged;
        } else if (!(EntrySourceKind(grabbed) & kSampleVisualEffect)) {
            layout.SetObjectLevelFromHeight(project, TrackAt(project, s_mouse.pressTrack), grabbed, y);
            grabbed->flags |= kEntryChanged;
            ShowVolumeStatus(grabbed);
        }
        distance = 0;
        break;
    default:
        distance = snapped - grabbed->start;
        break;
    }
    // Shift holds the time position, leaving only the track change. The anchor has still moved on,
    // so letting go of Shift brings the object to the pointer.
    if (flags & kMouseShift)
        distance = 0;
    ApplyObjectDrag(s_mouse.dragProject, project, distance, change, &reference, grabbed, false);
    // The track advances by the limited change and not to the row under the pointer, so the next
    // step measures from where the objects really are.
    s_mouse.dragTrack += change;
    // This is set even when the distance was 0, so such a step also counts as a drag at the
    // release.
    s_mouse.moved = true;
    s_mouse.lastSample = sample;
    s_mouse.dragProject = project;
    Shell().RedrawDirtyTrackViews(project);
    return 0;
}

void ObjectMouseUp(ProjektInfo* project, int32_t x, int32_t y, int32_t)
{
    if (!project)
        return;
    CurveMouseUp(project);
    DragState().frameSelection = false;
    QWidget* view = static_cast<QWidget*>(project->view);
    const QPoint screen = view ? view->mapToGlobal(QPoint(x, y)) : QPoint();
    const bool overFileList = view && IsViewPointOverFileList(screen.x(), screen.y());
    bool dragged = s_mouse.moved;
    if (s_mouse.storyboardTool) {
        // The tool has to be asked before it is released below, as a slide's drag does not set
        // `moved`.
        if (auto* tool = dynamic_cast<CStoryBoardMouseHandler*>(s_mouse.storyboardTool))
            dragged = dragged || tool->DragStarted();
        s_mouse.storyboardTool->OnButtonUp(project, s_mouse.grabbed, view, x, y);
        ReleaseTool();
        // A slide dropped on the file list may be gone with its take.
        if (overFileList)
            s_mouse.grabbed = nullptr;
    }
    // This runs before the check for an active drag, so that it also serves presses the storyboard
    // tool handled.
    if (s_mouse.selectAloneOnRelease && !dragged && s_mouse.grabbed)
        SelectAlone(project, s_mouse.grabbed);
    s_mouse.selectAloneOnRelease = false;
    if (!s_mouse.dragActive)
        return;
    if (!StoryboardLayout().IsStoryboardDisplay(project))
        EndObjectDrag(project, true);
    if (s_mouse.moved) {
        // A fade, trim or volume drag that happens to end over the file list saves nothing.
        if (overFileList && s_mouse.edit == DragEdit::Move) {
            // Only the objects whose takes were written leave the slideshow.
            std::vector<PlayListEntry*> written;
            if (SaveSelectedTakesIntoFileList(project, written) && !written.empty()) {
                RemoveSelectedObjectsOf(project, written);
                // The grabbed object may be among those removed, so the pointer is not kept.
                s_mouse.grabbed = nullptr;
            }
        }
        ValidateCrossfadeFlags(project);
        UpdateProjektLength(project, false);
        Shell().RedrawProjekt(project);
        ++project->changeCounter;
        RemoveEmptyEntries(project);
        // The undo copy comes last, after the length is updated and empty entries are gone, so it
        // holds the finished state.
        CreateUndoProjekt(project);
    }
    s_mouse.dragActive = false;
    s_mouse.moved = false;
}

bool IsViewPointOverFileList(int32_t screenX, int32_t screenY)
{
    return Explorer().IsScreenPointOverFileList(screenX, screenY);
}

bool SaveSelectedTakesIntoFileList(ProjektInfo* project, std::vector<PlayListEntry*>& written)
{
    std::string folder;
    // A missing folder ends the call before anything is written, and `written` is left untouched.
    if (!project || !Explorer().GetFileListFolder(folder) || folder.empty())
        return false;
    SaveSelectedTakes(project, folder, &written);
    Explorer().RefreshFileList();
    return true;
}

void ResetObjectVolume(ProjektInfo* project, PlayListEntry* object, bool redraw)
{
    if (!object)
        return;
    object->volume = 0xFFFF;
    object->flags |= kEntryChanged;
    // Without a project the volume is still reset, but there is no undo copy and no redraw.
    if (project) {
        CreateUndoProjekt(project);
        if (redraw)
            Shell().RedrawDirtyTrackViews(project);
    }
}

void ResetObjectPitch(ProjektInfo* project, PlayListEntry* object, bool redraw)
{
    if (!object)
        return;
    // Only the pitch goes back; the stretch kind that SetPitchFromValue may have set stays.
    object->playState.pitch = 0.0f;
    object->flags |= kEntryChanged;
    if (project) {
        CreateUndoProjekt(project);
        if (redraw)
            Shell().RedrawDirtyTrackViews(project);
    }
}

bool ObjectDoubleClick(ProjektInfo* project, int32_t x, int32_t y)
{
    StoryboardLayoutService& layout = StoryboardLayout();
    if (!project || layout.IsStoryboardDisplay(project))
        return false;
    // The object mouse modes: 0 and those of the object editing family.
    constexpr int32_t kObjectModeFamily = 0x2;
    // Mode 0 passes as well as modes with the family's bit; in other modes the double click is
    // left to the caller.
    if (MouseMode() != 0 && !(MouseMode() & kObjectModeFamily))
        return false;
    SampleInfo* track = TrackAt(project, TrackAtPoint(project, x, y));
    if (!track)
        return false;
    ObjectHotSpotRects spots;
    // The search runs backwards as for a press, so both find the same object, and the first hit
    // decides the result.
    for (ListNode* n = NodeAtIndex(&track->playList, track->entryCount, track->entryCount - 1); n; n = PrevNode(n))
        if (layout.HitTestObject(project, track, AsEntry(n), x, y, spots)) {
            if (CurveDoubleClick(project, track, AsEntry(n), x, y))
                return true;
            if (!Contains(spots[kSpotVolume], x, y))
                return false;
            // The same test as in the drag, so the double click resets the value the handle would
            // change.
            if (DragSetsPitch(AsEntry(n)))
                ResetObjectPitch(project, AsEntry(n), true);
            else
                ResetObjectVolume(project, AsEntry(n), true);
            return true;
        }
    return false;
}

} // namespace vistrel
