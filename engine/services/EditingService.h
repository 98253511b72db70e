#pragma once
// What the engine needs of the arrangement editing and document subsystem.

#include <cstdint>

namespace vistrel {

struct BlockRange;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// Kinds of edit that AdjustEntriesForEdit follows.
enum class EditKind : int32_t {
    Delete = 1,
    Insert = 2,
    Extract = 3,
    Halve = 4,
    Double = 5,
    Scale = 6,
};

/// What the engine needs of the arrangement editing and document subsystem.
/// The editing library registers its own at start-up
/// (RegisterEditingServices). Until then the default has no documents, no
/// markers and no views: queries give 0 or null, savers and the new-document
/// request fail, and everything else does nothing.
/// Thread: the user-interface thread.
class EditingService {
public:
    virtual ~EditingService() = default;

    /// Clears the marked range and shows the whole project in every view.
    virtual void ResetRangeAndViews(ProjektInfo* project);
    /// Sets word 16 of every view of every track: 1 in the active view.
    virtual void FlagActiveTrackView(ProjektInfo* project);
    /// Sets every track's mute and solo state bits from the mute and solo
    /// flags of its mixer settings.
    virtual void UpdateTrackSoloState(ProjektInfo* project);
    /// The greatest end over all objects of all tracks (0 without objects).
    virtual int32_t GetArrangementEnd(const ProjektInfo* project);
    /// Makes views, stored ranges and markers follow an edit of the project
    /// whose length was `oldLength`; `factor` only for EditKind::Scale.
    virtual void AdjustEntriesForEdit(
        ProjektInfo* project, int32_t oldLength, int32_t from, int32_t to, EditKind kind, double factor);
    /// A new marker at `position` named `name` (at most 29 characters), a
    /// copy of `model` when given; null on failure.
    virtual PlayListEntry* NewCursorEntry(
        ProjektInfo* project, int32_t position, const char* name, const PlayListEntry* model);
    /// The first marker named exactly `name`, or null.
    virtual PlayListEntry* FindCursorEntry(const ProjektInfo* project, const char* name);
    /// Puts an unlinked marker back into the marker list by its position.
    virtual void InsertCursorSorted(ProjektInfo* project, PlayListEntry* marker);
    /// Replaces the marked range with `range`, redrawing what changes.
    virtual void SetRange(ProjektInfo* project, const BlockRange& range);
    /// Redraws the markers of the project's views.
    virtual void RedrawMarkers(ProjektInfo* project);
    /// A new stored range [start, end] with the value bounds and `name`,
    /// inserted into the project's ranges sorted by start; null on failure
    /// (the default makes none).
    virtual PlayListEntry* NewRangeEntry(ProjektInfo* project, int32_t start, int32_t end,
        int32_t lowerBound, int32_t upperBound, const char* name);
    /// Copies the stored ranges of `source` that lie inside [from, to] into
    /// `target`, shifted by -from.
    virtual void CopyRangeEntries(const ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to);
    /// Copies the markers of `source` at positions in [from, to] into
    /// `target`, shifted by -from.
    virtual void CopyCursorEntries(const ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to);
    /// Copies every object of `track` that meets [first, last] (touching
    /// counts) onto the tail of `targetTrack`, clipped to the span and
    /// shifted by -first, with the object copy mode `mode`. False at the
    /// first copy that fails (the copies made stay). The default cannot copy
    /// objects: it reports an internal error and gives false.
    virtual bool CopyTrackObjectsInRange(
        SampleInfo* track, SampleInfo* targetTrack, int32_t first, int32_t last, int32_t mode);
    /// Copies one object of `track` into `targetTrack` after `after` (null:
    /// at the tail), clipped to [first, last] and shifted by -first. Gives
    /// the copy, or null; the default reports an internal error and gives
    /// null.
    virtual PlayListEntry* CopyObjectClipped(SampleInfo* track, SampleInfo* targetTrack,
        const PlayListEntry* object, PlayListEntry* after, int32_t first, int32_t last, int32_t mode);

    /// Saves a wave project in place or a slideshow with its sources; true
    /// on success (the change counter is then 0).
    virtual bool SaveProjekt(ProjektInfo* project, int32_t mode);
    /// Shows the project's name in the title box of its view.
    virtual void UpdateProjektCaption(ProjektInfo* project);
    /// Asks whether the drive of `folder` holds `bytes` more; true to go on.
    virtual bool CheckDiskSpace(const char* folder, int64_t bytes);
    /// Closes every wave project that is neither the current one nor in use.
    virtual void CloseUnusedProjekts();
    /// Closes a project: a project shown in a document through its close
    /// query, a wave project without one by deleting it unless it is in
    /// use. 1 when it was closed, else 0 (also for null). The default has no
    /// documents: it closes only a wave project without view or frame that
    /// is not in use.
    virtual int CloseProjekt(ProjektInfo* project);
    /// `position` on the project's time grid (video frames at the program's
    /// frame rate) by the rounding mode; the default has no grid and gives
    /// `position` back.
    virtual int32_t SnapToTimeGrid(const ProjektInfo* project, int32_t position, double mode);
    /// Keeps an object inside its source after a change on the frame grid:
    /// its source start on the grid, its source end following its length and
    /// bounded by the source's end. The default leaves the object alone.
    virtual void FitObjectToSource(ProjektInfo* project, PlayListEntry* object);
    /// Opens a new document for the NewProjektInfo in GlobalNewProjekt;
    /// the document stores its project in GlobalCreatedProjekt. The default
    /// has no documents and creates nothing.
    virtual void OpenNewDocument();
    /// Repeats one step of a processing history on the wave project
    /// `project`: the project itself after an in-place process, a new
    /// project after a resample, stretch or pitch shift; null for a command
    /// that cannot be repeated or a process that failed. The default has no
    /// processing and gives null.
    virtual ProjektInfo* ProcessProjektOffline(ProjektInfo* project, int32_t command, float factor);
};

/// The registered service, or the default.
EditingService& Editing();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterEditingService(EditingService* service);

} // namespace vistrel
