/*
 * Applies a dropped file to an object either by reading it as a transition file or by building a
 * CTransitionInfo from its path, then measures the resulting transition.
 */
#include "video/transitions/TransitionDrop.h"

#include "engine/projects/PlayListEntry.h"
#include "engine/services/MediaService.h"
#include "video/transitions/TransitionFile.h"
#include "video/transitions/TransitionInfo.h"

namespace vistrel {

int32_t ApplyDroppedTransitionFile(ProjektInfo* slideshow, PlayListEntry* target, const std::string& path,
    int32_t typeId)
{
    if (!slideshow || !target)
        return -1;
    // Remembered before anything is applied, so that lengthNow measures the same place afterwards
    // even if the flag word has changed.
    bool const intro = target->flags3 & kEntryIntroMarker;
    auto lengthNow = [&]() {
        uint32_t const saved = target->flags3;
        if (intro)
            target->flags3 |= kEntryIntroMarker;
        CTransitionInfo present;
        present.ReadFromObject(target);
        target->flags3 = saved;
        return present.GetLength(slideshow);
    };
    if (typeId == kFileTypeTransition) {
        if (!ReadTransitionFile(slideshow, target, path))
            return -1;
        return lengthNow();
    }
    if (typeId != kFileTypeVideoEffectPlugIn && typeId != kFileTypeMedia)
        return -1;
    CTransitionInfo info;
    if (!info.SetKind(kTransitionUser, path) || info.IsUserFile())
        return -1;
    int32_t const present = lengthNow();
    // A present length of 0 is not carried over; -1 prescribes none.
    if (!info.ApplyToObject(target, present > 0 ? present : -1, true))
        return -1;
    return lengthNow();
}

} // namespace vistrel
