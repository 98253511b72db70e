/*
 * Supplies the plain-cut behaviour used while no other transition service is registered. A stored
 * cut holds no data: applying it measures the gap or overlap to the next object and has the
 * current service shift that object and its followers until they meet.
 */
#include "editing/StoryboardTransitions.h"

#include "engine/core/Lists.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"

#include <vector>

namespace vistrel {

namespace {

    // Without the transitions a transition is a cut: the next object
    // starts where this one ends.
    class CutJoin final : public StoredTransition {
    public:
        bool ApplyToObject(PlayListEntry* object) override
        {
            PlayListEntry* next = object ? NextEntry(object) : nullptr;
            // The last object of a track has nothing to join, which counts as success; only a null
            // object fails.
            if (!next)
                return object != nullptr;
            // An end of 800 before a start of 1000 gives -200 and closes the gap; a start of 700
            // gives 100 and removes the overlap.
            StoryboardTransitions().ShiftObjectWithFollowers(
                FindProjektOfEntry(object), next, object->end - next->start);
            return true;
        }
    };

    void Shift(PlayListEntry* e, int32_t distance)
    {
        e->start += distance;
        e->end += distance;
        e->displayEnd += distance;
        e->flags |= kEntryChanged;
    }

    StoryboardTransitionService s_defaultTransitionService;
    StoryboardTransitionService* s_transitionService = nullptr;

} // namespace

std::unique_ptr<StoredTransition> StoryboardTransitionService::ReadStoredTransition(PlayListEntry* object)
{
    return object ? std::make_unique<CutJoin>() : nullptr;
}

std::unique_ptr<StoredTransition> StoryboardTransitionService::NewCutTransition()
{
    return std::make_unique<CutJoin>();
}

void StoryboardTransitionService::ShiftObjectWithFollowers(ProjektInfo*, PlayListEntry* object, int32_t distance)
{
    if (!object || distance == 0)
        return;
    SampleInfo* track = FindTrackOfEntry(object);
    std::vector<PlayListEntry*> moving;
    // Walks the raw nodes, so transition objects move along too. The list is completed before
    // anything shifts, so the sound lookup works on unchanged times.
    for (ListNode* node = &object->node; node; node = NextNode(node)) {
        PlayListEntry* e = AsEntry(node);
        moving.push_back(e);
        if (PlayListEntry* sound = track ? FindGroupAudioEntry(e, track) : nullptr)
            moving.push_back(sound);
    }
    for (PlayListEntry* e : moving)
        Shift(e, distance);
}

StoryboardTransitionService& StoryboardTransitions() { return s_transitionService ? *s_transitionService : s_defaultTransitionService; }

// There is one slot, so a new registration replaces the one before.
void RegisterStoryboardTransitionService(StoryboardTransitionService* service) { s_transitionService = service; }

} // namespace vistrel
