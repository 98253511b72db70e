/*
 * Connects the engine's EditingService interface to the editing library, so that engine code can
 * ask for editing work through the interface alone. One object without data members answers every
 * call by passing its arguments on to a free function and handing back the result. Two methods
 * differ: RedrawMarkers goes on to the shell service, and SnapToTimeGrid chooses between two
 * functions because it accepts a null project. RegisterEditingServices has to run before the
 * engine can reach any of this.
 */
#include "editing/EditingServices.h"

#include "editing/ArrangementQueries.h"
#include "editing/Markers.h"
#include "editing/ObjectProcessing.h"
#include "editing/ObjectFitting.h"
#include "editing/RangeClipboard.h"
#include "editing/RangeEditing.h"
#include "editing/Ranges.h"
#include "editing/RangesTrackViews.h"
#include "editing/Rud4Doc.h"
#include "editing/Snapping.h"
#include "engine/services/EditingService.h"
#include "engine/services/ShellService.h"

namespace vistrel {

namespace {

    // The `vistrel::` in front of the calls is needed: inside the class an unqualified name finds
    // the member function first, so `SetRange(project, range)` would call itself without end
    // instead of reaching the library. A new method that forwards to a function of the same name
    // needs the qualifier too.
    class LibraryEditingService final : public EditingService {
    public:
        void ResetRangeAndViews(ProjektInfo* project) override { vistrel::ResetRangeAndViews(project); }
        void FlagActiveTrackView(ProjektInfo* project) override { vistrel::FlagActiveTrackView(project); }
        void UpdateTrackSoloState(ProjektInfo* project) override { vistrel::UpdateTrackSoloState(project); }
        int32_t GetArrangementEnd(const ProjektInfo* project) override
        {
            return vistrel::GetArrangementEnd(project);
        }
        // The old length travels as an argument because the project may already hold the new one:
        // HalveSlideshowRate, which calls the same library function, stores the halved length
        // before the call.
        void AdjustEntriesForEdit(ProjektInfo* project, int32_t oldLength, int32_t from, int32_t to,
            EditKind kind, double factor) override
        {
            vistrel::AdjustEntriesForEdit(project, oldLength, from, to, kind, factor);
        }
        PlayListEntry* NewCursorEntry(
            ProjektInfo* project, int32_t position, const char* name, const PlayListEntry* model) override
        {
            return vistrel::NewCursorEntry(project, position, name, model);
        }
        PlayListEntry* FindCursorEntry(const ProjektInfo* project, const char* name) override
        {
            return vistrel::FindCursorEntry(project, name);
        }
        void InsertCursorSorted(ProjektInfo* project, PlayListEntry* marker) override
        {
            vistrel::InsertCursorSorted(project, marker);
        }
        // Shell() is asked at each call and not kept, so registering this object does not depend
        // on the shell service being there already.
        void RedrawMarkers(ProjektInfo* project) override { Shell().RedrawMarkers(project); }
        PlayListEntry* NewRangeEntry(ProjektInfo* project, int32_t start, int32_t end, int32_t lowerBound,
            int32_t upperBound, const char* name) override
        {
            return vistrel::NewRangeEntry(project, start, end, lowerBound, upperBound, name);
        }
        void SetRange(ProjektInfo* project, const BlockRange& range) override
        {
            vistrel::SetRange(project, range);
        }
        bool SaveProjekt(ProjektInfo* project, int32_t mode) override
        {
            return vistrel::SaveProjekt(project, mode);
        }
        void UpdateProjektCaption(ProjektInfo* project) override { vistrel::UpdateProjektCaption(project); }
        void CopyRangeEntries(
            const ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to) override
        {
            vistrel::CopyRangeEntries(source, target, from, to);
        }
        void CopyCursorEntries(
            const ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to) override
        {
            vistrel::CopyCursorEntries(source, target, from, to);
        }
        bool CopyTrackObjectsInRange(
            SampleInfo* track, SampleInfo* targetTrack, int32_t first, int32_t last, int32_t mode) override
        {
            return vistrel::CopyTrackObjectsInRange(track, targetTrack, first, last, mode);
        }
        PlayListEntry* CopyObjectClipped(SampleInfo* track, SampleInfo* targetTrack,
            const PlayListEntry* object, PlayListEntry* after, int32_t first, int32_t last,
            int32_t mode) override
        {
            return vistrel::CopyObjectClipped(track, targetTrack, object, after, first, last, mode);
        }
        void CloseUnusedProjekts() override { vistrel::CloseUnusedProjekts(); }
        int CloseProjekt(ProjektInfo* project) override { return vistrel::CloseProjekt(project); }
        // The library function has another name here, so it is found without the qualifier.
        void OpenNewDocument() override { OpenWindowlessDocument(); }
        ProjektInfo* ProcessProjektOffline(ProjektInfo* project, int32_t command, float factor) override
        {
            return vistrel::ProcessProjektOffline(project, command, factor);
        }
        // The library function takes the project by reference, so null must be sorted out before
        // `*project`. Without a project the position is snapped to the frames of kDefaultSnapRate,
        // with the same mode.
        int32_t SnapToTimeGrid(const ProjektInfo* project, int32_t position, double mode) override
        {
            return project ? vistrel::SnapToTimeGrid(*project, position, mode)
                           : SnapToFrameAtRate(kDefaultSnapRate, position, mode);
        }
        void FitObjectToSource(ProjektInfo* project, PlayListEntry* object) override
        {
            vistrel::FitObjectToSource(project, object);
        }
    };

    // Has static storage because the registration receives its address: the object must outlive
    // every caller in the engine. It holds no data, so nothing is carried from one call to the
    // next.
    LibraryEditingService s_editingService;

} // namespace

void RegisterEditingServices() { RegisterEditingService(&s_editingService); }

} // namespace vistrel
