/*
 * Carries out copy, cut, paste and overwrite between a project and the clipboard project of its
 * kind. Each command first checks the range, the clipboard and its use by others, then works
 * through the tracks, and last brings range entries, cursors, views and undo state into line. Wave
 * projects have sample data copied, with positions in frames multiplied by the channel count;
 * slideshows have playlist objects copied or moved, and protected tracks are passed over. Edits
 * that change a project call KeepUndoBeforeEdit and stop playback before touching it, except the
 * overwrite, which only stops playback.
 */
#include "editing/RangeClipboardCommands.h"

#include "editing/ClipboardProjekts.h"
#include "editing/HDProjektCopy.h"
#include "editing/Markers.h"
#include "editing/ObjectGroups.h"
#include "editing/ObjectSplitting.h"
#include "editing/RangeClipboard.h"
#include "editing/RangeCommands.h"
#include "editing/RangeEditing.h"
#include "editing/Ranges.h"
#include "editing/RangesTrackViews.h"
#include "editing/Rud4Doc.h"
#include "editing/TrackData.h"
#include "editing/TrackObjects.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"
#include "engine/wave/SoundImport.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace vistrel {

namespace {

    constexpr long kTooLong = 301; // "Maximum zoom level!\nSlideshow cannot get bigger!"
    constexpr int32_t kCopyingIntoClipText = 1956;
    constexpr int32_t kMovingToEndText = 1954;
    constexpr int32_t kCopyingClipText = 1955;
    constexpr int32_t kCuttingText = 1883;
    constexpr int32_t kCopyModeRange = 5;

    constexpr const char* kIsClipboardText = "This project is the clipboard itself.";
    constexpr const char* kNoClipboardText = "The clipboard holds nothing for this kind of project.";
    constexpr const char* kEmptyClipboardText = "The clipboard is empty.";
    constexpr const char* kNotCreatedText = "The clipboard could not be created.";
    constexpr const char* kCutInUseText
        = "Objects of a slideshow play this part of the project, so it cannot be cut.";
    constexpr const char* kPasteInUseText
        = "Objects of a slideshow play the material at this position, so nothing can be pasted here.";
    constexpr const char* kCountAboveOne = "Number >1";
    constexpr const char* kCountBelowOne = "Number <1";

    bool IsWave(const ProjektInfo* project) { return project->kind == kProjektWave; }
    bool IsProtected(const SampleInfo* track) { return (track->state & kTrackProtected) != 0; }

    // Gives the marked range in ascending order, whichever way it was drawn, and false when
    // nothing is left of it. For a wave project of length 400, marks at 500 and 200 give 200 to
    // 400; a slideshow range may reach past the project's length.
    bool RangeOf(const ProjektInfo* project, int32_t& s, int32_t& e)
    {
        s = std::max(0, std::min(project->markedRange.start, project->markedRange.end));
        e = std::max(project->markedRange.start, project->markedRange.end);
        if (IsWave(project))
            e = std::min(e, project->length);
        return s < e;
    }

    // The clipboard was just filled: nothing marked, the whole of it shown.
    void SettleClipboard(ProjektInfo* clipboard)
    {
        clipboard->markedRange.start = clipboard->markedRange.end = 0;
        ResetRangeAndViews(clipboard);
        RegroupCopies(clipboard);
        if (IsWave(clipboard))
            SaveWaveProjektIfFlagged(clipboard);
    }

    // The scene markers ("Sc" in their name) of [from, to] belong to the
    // material that left.
    void DeleteSceneMarkers(ProjektInfo* project, int32_t from, int32_t to)
    {
        ListNode* next = nullptr;
        for (ListNode* m = FirstNode(&project->markers); m; m = next) {
            // Fetched before the marker is freed, because the node lies inside the freed record.
            next = NextNode(m);
            PlayListEntry* marker = AsEntry(m);
            if (marker->start < from || marker->start > to || !std::strstr(marker->name, "Sc"))
                continue;
            RemoveNode(m, &project->markerCount);
            // The project must not keep pointing at a marker that is about to be freed.
            if (project->currentMarker == marker)
                project->currentMarker = nullptr;
            FreePlayListEntry(marker);
        }
        Shell().RedrawMarkers(project);
    }

    // Pairs the tracks by position and stops at the end of the shorter list, so surplus tracks on
    // either side are not visited.
    template <typename Visit> void ForEachTrackPair(ProjektInfo* project, ProjektInfo* clipboard, Visit visit)
    {
        ListNode* c = FirstNode(&clipboard->tracks);
        for (ListNode* t = FirstNode(&project->tracks); t && c; t = NextNode(t), c = NextNode(c))
            visit(AsTrack(t), AsTrack(c));
    }

    // The common refusals of the pastes: no clipboard, the clipboard
    // itself, an empty one.
    ProjektInfo* ClipboardToPaste(const ProjektInfo* project)
    {
        ProjektInfo* clipboard = GetClipboardProjekt(project->kind);
        if (!clipboard) {
            MessageBoxText(kNoClipboardText);
            return nullptr;
        }
        if (clipboard == project) {
            MessageBoxText(kIsClipboardText);
            return nullptr;
        }
        if (clipboard->length <= 0) {
            MessageBoxText(kEmptyClipboardText);
            return nullptr;
        }
        return clipboard;
    }

} // namespace

int32_t CopyRange(ProjektInfo* project)
{
    int32_t s = 0;
    int32_t e = 0;
    // An empty range is turned down silently and before CreateClipboardProjekt, so it does not
    // affect the clipboard.
    if (!project || !RangeOf(project, s, e))
        return 0;
    if (IsClipboardProjekt(project)) {
        MessageBoxText(kIsClipboardText);
        return 0;
    }
    ProjektInfo* clipboard = CreateClipboardProjekt(project, e - s);
    if (!clipboard) {
        MessageBoxText(kNotCreatedText);
        return 0;
    }
    ForEachTrackPair(project, clipboard, [&](SampleInfo* track, SampleInfo* clip) {
        // Turns frames into samples. For a stereo range from 1000 to 3000, 4000 samples are copied
        // from offset 2000 to offset 0. Being 64 bits wide, it also keeps the products from
        // wrapping.
        const int64_t c = track->channels;
        if (IsWave(project))
            CopyTrackData(track, clip, s * c, 0, int64_t(e - s) * c, kCopyingIntoClipText);
        else if (!IsProtected(track))
            CopyTrackObjectsInRange(track, clip, s, e, kCopyModeRange);
    });
    clipboard->length = e - s;
    CopyRangeEntries(project, clipboard, s, e);
    CopyCursorEntries(project, clipboard, s, e);
    SettleClipboard(clipboard);
    ActivateProjektWindow(project);
    return 1;
}

ProjektInfo* CutRange(ProjektInfo* project)
{
    int32_t s = 0;
    int32_t e = 0;
    if (!project || !RangeOf(project, s, e))
        return nullptr;
    // Wave material that slideshow objects still play would vanish from under them, so this is
    // tested before the clipboard is created.
    if (IsWave(project) && ProjektRangeInUse(project, s, e)) {
        MessageBoxText(kCutInUseText);
        return nullptr;
    }
    if (IsClipboardProjekt(project)) {
        MessageBoxText(kIsClipboardText);
        return nullptr;
    }
    ProjektInfo* clipboard = CreateClipboardProjekt(project, e - s);
    if (!clipboard)
        return nullptr;
    CutRangeInto(clipboard, project, s, e);
    return clipboard;
}

// Does the cut itself without the checks of CutRange: other callers must make sure that the range
// is free to be cut and that `clipboard` is not `project`.
void CutRangeInto(ProjektInfo* clipboard, ProjektInfo* project, int32_t from, int32_t to)
{
    if (!clipboard || !project || from >= to)
        return;
    KeepUndoBeforeEdit(project);
    Audio().StopPlayback();
    // Wave data is only copied here and leaves the project with DeleteRange below. Slideshow
    // objects are moved out at once, which leaves a gap for DeleteRange to close.
    ForEachTrackPair(project, clipboard, [&](SampleInfo* track, SampleInfo* clip) {
        const int64_t c = track->channels;
        if (IsWave(project))
            CopyTrackData(track, clip, from * c, 0, int64_t(to - from) * c, kCuttingText);
        else if (!IsProtected(track))
            MoveTrackRange(track, clip, from, to);
    });
    clipboard->length = to - from;
    CopyRangeEntries(project, clipboard, from, to);
    CopyCursorEntries(project, clipboard, from, to);
    SettleClipboard(clipboard);
    DeleteSceneMarkers(project, from, to);
    project->dataChanged = 1;
    // The range is still marked: Delete closes the gap the material left.
    project->markedRange.start = from;
    project->markedRange.end = to;
    DeleteRange(project, kDeletingRangeText);
    ActivateProjektWindow(project);
}

int32_t PasteRange(ProjektInfo* project, int32_t count)
{
    if (!project || (project->kind != kProjektWave && project->kind != kProjektSlideshow))
        return 0;
    ProjektInfo* clipboard = GetClipboardProjekt(project->kind);
    if (!clipboard) {
        MessageBoxText(kNoClipboardText);
        return 0;
    }
    if (clipboard == project) {
        MessageBoxText(kIsClipboardText);
        return 0;
    }
    // A count below 1 would paste a negative length: refused.
    if (count < 1) {
        MessageBoxText(kCountBelowOne);
        return 0;
    }
    if (count > 1)
        MessageBoxText(kCountAboveOne);
    const int32_t m = clipboard->length;
    if (m <= 0) {
        MessageBoxText(kEmptyClipboardText);
        return 0;
    }
    // The paste position is the lower end of the marked range; the marked material is not replaced
    // but pushed back.
    const int32_t at = std::max(0, std::min(project->markedRange.start, project->markedRange.end));
    const int32_t oldLength = project->length;
    if (IsWave(project) && ProjektRangeInUse(project, at, at)) {
        MessageBoxText(kPasteInUseText);
        return 0;
    }
    // Worked in double, so the product cannot wrap before it is compared. The tests up to
    // ClipChannelsMatch run before the first change, so a refusal leaves the project as it was.
    if (double(m) * count + double(oldLength) > kMaxPastedLength) {
        MessageBoxId(kTooLong, 0);
        return 0;
    }
    if (!ClipChannelsMatch(project, clipboard))
        return 0;
    const int32_t total = m * count;
    const int32_t end = at + total;

    KeepUndoBeforeEdit(project);
    Audio().StopPlayback();
    std::lock_guard lock(EngineLock());
    if (IsWave(project)) {
        // All tracks are enlarged before any data moves. If one fails, the tracks already enlarged
        // are set back to the old length, so they do not end up with different lengths.
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
            if (!SetSampleSize(project, AsTrack(t), (int64_t(oldLength) + total) * AsTrack(t)->channels)) {
                SetProjektTrackLength(project, oldLength);
                return 0;
            }
    }
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
        SampleInfo* track = AsTrack(t);
        const int64_t c = track->channels;
        if (IsWave(project)) {
            MarkBlockRange(track, int64_t(oldLength) * c, (int64_t(oldLength) + total) * c);
            // Opens the gap by moving the tail back. With an old length of 1000, a position of 400
            // and 200 new frames, 400-1000 goes to 600-1200. Source and target overlap in
            // 600-1000, so the copy must run from the end; forwards it would overwrite frames not
            // yet read.
            CopyTrackDataBackward(
                track, track, at * c, int64_t(end) * c, (int64_t(oldLength) - at) * c, kMovingToEndText);
        } else if (!IsProtected(track)) {
            InsertTrackSpace(track, at, end);
        }
    }
    ShiftProjektSourcePositions(project, at, end, false);
    // Has to come before the objects are copied, since the copies take over the ids the
    // clipboard's objects have at that moment.
    if (!IsWave(project))
        MakeGroupIdsUnique(clipboard);
    // Track i takes clipboard track i modulo the smaller count; a slideshow
    // pastes only into as many tracks as the clipboard has.
    const int32_t k = std::min(clipboard->trackCount, project->trackCount);
    const int32_t pairs = IsWave(project) ? project->trackCount : k;
    // With 2 clipboard tracks and 5 project tracks, a wave project takes clipboard tracks 0, 1, 0,
    // 1, 0, while a slideshow fills only its first two. The test of k avoids a modulo by zero. The
    // single length `m` is passed on, as PasteClipTrack does the repeating.
    for (int32_t i = 0; k > 0 && i < pairs; ++i)
        PasteClipTrack(project, clipboard, TrackAt(project, i), TrackAt(clipboard, i % k), at, m, count);
    if (IsWave(project))
        RetargetObjects(clipboard, project, at);

    project->length = oldLength + total;
    project->markedRange.start = at;
    project->markedRange.end = end;
    project->dataChanged = 1;
    // The project's own entries are adjusted to the insertion first, so the clipboard's entries
    // added next are not put through that adjustment too. Those are brought in once, at `at`,
    // however large `count` is.
    AdjustEntriesForEdit(project, oldLength, at, end, EditKind::Insert, 0.0);
    ShiftCursorEntries(clipboard, project, at);
    ShiftRangeEntries(clipboard, project, at);
    RemoveEmptyEntries(project);
    Shell().RedrawProjekt(project);
    ++project->changeCounter;
    // Wave projects keep no undo copies.
    if (IsWave(project))
        SaveWaveProjektIfFlagged(project);
    else
        CreateUndoProjekt(project);
    return 1;
}

// Fills the gap that PasteRange has opened with `count` copies one behind the other: for position
// 400, length 100 and count 2 they start at 400 and 500. The gap must exist beforehand, as nothing
// is moved aside here.
void PasteClipTrack(ProjektInfo* project, ProjektInfo* /*clipboard*/, SampleInfo* track,
    SampleInfo* clipboardTrack, int32_t at, int32_t clipboardLength, int32_t count)
{
    if (!project || !track || !clipboardTrack)
        return;
    if (IsWave(project)) {
        const int64_t c = track->channels;
        MarkBlockRange(track, at * c, (int64_t(at) + int64_t(clipboardLength) * count) * c);
        // Samples are copied unconverted, so a track whose bit depth differs from the clipboard
        // track's takes no data.
        for (int32_t n = 0; n < count; ++n, at += clipboardLength)
            if (track->bitsPerSample == clipboardTrack->bitsPerSample)
                CopyTrackData(clipboardTrack, track, 0, at * c, clipboardLength * c, kCopyingClipText);
    } else if (!IsProtected(track)) {
        // The end of this repetition is the search limit, so its objects are linked behind those
        // of the repetition before.
        for (int32_t n = 0; n < count; ++n, at += clipboardLength)
            PasteTrackObjects(clipboardTrack, track, at, at + clipboardLength);
    }
}

// Replaces wave data in place from the lower end of the marked range. The project's length stays
// the same, so no positions or entries need shifting.
int32_t OverwriteRange(ProjektInfo* project)
{
    if (!project || !IsWave(project))
        return 0;
    ProjektInfo* clipboard = ClipboardToPaste(project);
    if (!clipboard || !ClipChannelsMatch(project, clipboard))
        return 0;
    const int32_t at = std::max(0, std::min(project->markedRange.start, project->markedRange.end));
    // Limited to the room left: in a project of 1000 frames, a clipboard of 300 written at 900
    // gives 100 frames. A position past the end makes this negative, and the loop below then does
    // nothing.
    const int64_t frames = std::min<int64_t>(clipboard->length, int64_t(project->length) - at);
    const int32_t k = std::min(clipboard->trackCount, project->trackCount);
    Audio().StopPlayback();
    {
        // The engine lock covers just the copying and is released before the redraw and the
        // refresh of dependent projects.
        std::lock_guard lock(EngineLock());
        for (int32_t i = 0; k > 0 && frames > 0 && i < project->trackCount; ++i) {
            SampleInfo* track = TrackAt(project, i);
            SampleInfo* clip = TrackAt(clipboard, i % k);
            const int64_t c = track->channels;
            if (track->bitsPerSample == clip->bitsPerSample)
                CopyTrackData(clip, track, 0, at * c, frames * c, kCuttingText);
        }
    }
    Shell().RedrawProjekt(project);
    RefreshProjekteUsingSource(project, false);
    ++project->changeCounter;
    return 1;
}

namespace {

    // The clipboard for the selected objects of a slideshow and the span
    // they cover; null, with the user told why, when there is none.
    ProjektInfo* ClipboardForSelectedObjects(ProjektInfo* project, int32_t& first, int32_t& last)
    {
        if (!project || project->kind != kProjektSlideshow)
            return nullptr;
        if (IsClipboardProjekt(project)) {
            MessageBoxText(kIsClipboardText);
            return nullptr;
        }
        // Starting values for the search for the least start and greatest end. Selected objects at
        // 200-500 and 350-900, even on different tracks, give 200 to 900 and a clipboard 700 long.
        first = project->length;
        last = 0;
        int32_t selected = 0;
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
            selected += SelectedObjectSpan(AsTrack(t), first, last);
        // With nothing selected the command ends without a message, and no clipboard is created.
        if (selected == 0)
            return nullptr;
        ProjektInfo* clipboard = CreateClipboardProjekt(project, last - first);
        if (!clipboard)
            MessageBoxText(kNotCreatedText);
        return clipboard;
    }

} // namespace

int32_t CopySelectedObjects(ProjektInfo* project)
{
    int32_t first = 0;
    int32_t last = 0;
    ProjektInfo* clipboard = ClipboardForSelectedObjects(project, first, last);
    if (!clipboard)
        return 0;
    // All tracks are shifted by the same `first`, so the objects keep their distances across
    // tracks as well.
    ForEachTrackPair(project, clipboard,
        [&](SampleInfo* track, SampleInfo* clip) { CopySelectedTrackObjects(track, clip, first, last); });
    CopyRangeEntries(project, clipboard, first, last);
    CopyCursorEntries(project, clipboard, first, last);
    SettleClipboard(clipboard);
    ActivateProjektWindow(project);
    ++project->changeCounter;
    return 1;
}

// Unlike CutRange, this leaves the gaps open: the objects that remain keep their positions and the
// project its length. KeepUndoBeforeEdit comes before the move and CreateUndoProjekt after it,
// once the project is in its final state.
int32_t CutSelectedObjects(ProjektInfo* project)
{
    int32_t first = 0;
    int32_t last = 0;
    ProjektInfo* clipboard = ClipboardForSelectedObjects(project, first, last);
    if (!clipboard)
        return 0;
    KeepUndoBeforeEdit(project);
    Audio().StopPlayback();
    ForEachTrackPair(project, clipboard,
        [&](SampleInfo* track, SampleInfo* clip) { MoveSelectedTrackObjects(track, clip, first); });
    CopyRangeEntries(project, clipboard, first, last);
    CopyCursorEntries(project, clipboard, first, last);
    SettleClipboard(clipboard);
    ActivateProjektWindow(project);
    Shell().RedrawProjekt(project);
    ++project->changeCounter;
    CreateUndoProjekt(project);
    return 1;
}

// Lays the clipboard's objects over the slideshow at the lower end of the marked range. In
// contrast to PasteRange no space is inserted, so pasted objects may overlap those already there.
int32_t PasteObjects(ProjektInfo* project)
{
    if (!project || project->kind != kProjektSlideshow)
        return 0;
    ProjektInfo* clipboard = ClipboardToPaste(project);
    if (!clipboard)
        return 0;
    KeepUndoBeforeEdit(project);
    MakeGroupIdsUnique(clipboard);
    const int32_t p = std::max(0, std::min(project->markedRange.start, project->markedRange.end));
    const int32_t oldLength = project->length;
    SampleInfo* clip = FirstTrack(clipboard);
    for (ListNode* t = FirstNode(&project->tracks); t && clip; t = NextNode(t)) {
        // A protected track is left alone but still uses up its clipboard track, so the tracks
        // after it keep their counterparts.
        if (!IsProtected(AsTrack(t)))
            PasteTrackObjectsSorted(clip, AsTrack(t), p);
        // Further project tracks take the clipboard's last track.
        if (NextNode(&clip->node))
            clip = AsTrack(NextNode(&clip->node));
    }
    project->markedRange.start = p;
    // The pasted span is marked, but only up to the project's length, which does not grow: with
    // length 1000, position 800 and a clipboard of 500, the range ends at 1000. The sum is taken
    // in 64 bits before it is limited.
    project->markedRange.end = int32_t(std::min<int64_t>(oldLength, int64_t(p) + clipboard->length));
    RemoveEmptyEntries(project);
    CreateUndoProjekt(project);
    Shell().RedrawProjekt(project);
    ++project->changeCounter;
    return 1;
}

} // namespace vistrel
