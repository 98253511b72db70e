/*
 * Reads a slide's transition into a copy that holds its length as well, so that the storyboard
 * code can write it to an object later through the registered service.
 */
#include "video/transitions/StoryboardTransitionCopies.h"

#include "editing/StoryboardTransitions.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "video/transitions/TransitionInfo.h"

namespace vistrel {

namespace {

    class TransitionCopy final : public StoredTransition {
    public:
        bool ApplyToObject(PlayListEntry* object) override
        {
            // The length it had where it was read; a cut keeps none.
            return info.ApplyToObject(object, length, false);
        }
        CTransitionInfo info;
        int32_t length = -1;
    };

    class Copies final : public StoryboardTransitionService {
    public:
        std::unique_ptr<StoredTransition> ReadStoredTransition(PlayListEntry* object) override
        {
            auto copy = std::make_unique<TransitionCopy>();
            if (!object || !copy->info.ReadFromObject(object))
                return nullptr;
            // Measured now, while the object is still in its project; the copy keeps a pointer to
            // neither, so it could not work the length out later.
            copy->length = copy->info.GetLength(FindProjektOfEntry(object));
            return copy;
        }
        std::unique_ptr<StoredTransition> NewCutTransition() override
        {
            auto copy = std::make_unique<TransitionCopy>();
            if (!copy->info.SetKind(kTransitionCut, {}))
                return nullptr;
            copy->length = 0;
            return copy;
        }
        void ShiftObjectWithFollowers(ProjektInfo* project, PlayListEntry* object, int32_t distance) override
        {
            MoveObjectBy(project, object, distance);
        }
    };

} // namespace

void RegisterStoryboardTransitionCopies()
{
    // Static because the registration takes the address, which has to stay valid after this
    // function returns.
    static Copies service;
    RegisterStoryboardTransitionService(&service);
}

} // namespace vistrel
