#pragma once
// What the storyboard moves need of the transitions: a copy of the
// transition that leads out of an object, kept while the object is taken
// out and written back when it is put in again, and the shift of an object
// with every object after it.
//
// The transitions live in the video library, which registers its own
// service at start-up (RegisterVideoServices). Until then every transition
// is a plain cut: the copy read from an object, and the new one, join the
// next object to the object's end and nothing more (no fades, no overlap);
// ShiftObjectWithFollowers moves the object and the objects after it on its
// own track with their group sounds on the next track.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <memory>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// One transition read from an object, independent of the object.
class StoredTransition {
public:
    virtual ~StoredTransition() = default;
    /// Writes the transition onto `object` as the transition that leads out
    /// of it (joining it to the object now after it); false when it could
    /// not be applied.
    virtual bool ApplyToObject(PlayListEntry* object) = 0;
};

class StoryboardTransitionService {
public:
    virtual ~StoryboardTransitionService() = default;
    /// The transition that leads out of `object`, or null.
    virtual std::unique_ptr<StoredTransition> ReadStoredTransition(PlayListEntry* object);
    /// A new transition of kind 0 (a cut), or null.
    virtual std::unique_ptr<StoredTransition> NewCutTransition();
    /// Moves `object` and every object after it by `distance` samples.
    virtual void ShiftObjectWithFollowers(ProjektInfo* project, PlayListEntry* object, int32_t distance);
};

/// The registered service, or the default.
StoryboardTransitionService& StoryboardTransitions();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterStoryboardTransitionService(StoryboardTransitionService* service);

} // namespace vistrel
