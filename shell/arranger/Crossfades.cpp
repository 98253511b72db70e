/*
 * Works out how far an object is drawn and how long its fades look, from its overlaps with its
 * neighbours. CalcTrackCrossfades stores the results in the objects, walking backwards because an
 * object needs the displayEnd and drawnFadeIn already computed for the one after it. The two fade
 * getters read those stored values, so the calculation has to run first and again after objects
 * move.
 */
#include "shell/arranger/Crossfades.h"

#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "shell/arranger/ArrangerFlags.h"

#include <algorithm>

namespace vistrel {

namespace {

    void ClearExtent(PlayListEntry* object)
    {
        object->displayEnd = object->start;
        object->drawnFadeIn = 0;
        object->drawnFadeOut = 0;
    }

} // namespace

void CalcTrackCrossfades(ProjektInfo* /*project*/, SampleInfo* track)
{
    if (!track)
        return;
    PlayListEntry* object = nullptr;
    // Runs to the end of the list to find the last object; an empty list leaves null and nothing
    // is computed.
    for (ListNode* node = FirstNode(&track->playList); node; node = NextNode(node))
        object = AsEntry(node);
    while (object) {
        PlayListEntry* previous = PrevObject(object);
        if (IsAttached(object)) {
            ClearExtent(object);
            object = previous;
            continue;
        }
        bool attachedBefore = false;
        // One attached neighbour is cleared here and stepped over, because the walk continues
        // behind it. If the one behind is attached too, it becomes the current object next and is
        // cleared above.
        if (previous && IsAttached(previous)) {
            ClearExtent(previous);
            previous = PrevObject(previous);
            attachedBefore = true;
        }
        PlayListEntry* next = NextObject(object);
        bool attachedAfter = false;
        if (next && IsAttached(next)) {
            next = NextObject(next);
            attachedAfter = true;
        }
        const int32_t e = object->end;
        object->displayEnd = e;
        object->drawnFadeOut = object->fadeOut;
        object->drawnFadeIn = object->fadeIn;
        if (next && next->start < e) {
            const int32_t s = next->start;
            if (!(next->flags & kEntryAutoCrossfade)) {
                // For an end of 1000, a fade-out of 300 and a next start of 800, the object ends
                // at 800 and keeps 100 of its fade.
                object->displayEnd = s;
                object->drawnFadeOut = std::max(0, object->fadeOut - (e - s));
            } else if (attachedAfter) {
                object->displayEnd = std::min(e, next->displayEnd);
            } else {
                // The next object's drawnFadeIn is already the overlap: 200 for a start of 800 and
                // an end of 1000 here, so both fades cover 800-1000.
                object->drawnFadeOut = next->drawnFadeIn;
                object->displayEnd = s + next->drawnFadeIn;
            }
        }
        // A fade-in longer than what is left of the object is cut; never
        // below 0, so that an object overlapped from its start has none.
        object->drawnFadeIn = std::max(
            0, std::min(object->fadeIn, object->displayEnd - object->drawnFadeOut - object->start));
        // An automatic crossfade replaces the object's own fade-in with the overlap, limited to
        // the object's end when the previous one outlasts it.
        if ((object->flags & kEntryAutoCrossfade) && previous && previous->end > object->start && !attachedBefore)
            object->drawnFadeIn = std::min(e, previous->end) - object->start;
        object = attachedBefore ? previous : PrevObject(object);
    }
}

int GetEffectiveFadeIn(const PlayListEntry* object)
{
    int fade = object->drawnFadeIn;
    const PlayListEntry* previous = PrevObject(object);
    if (previous && IsAttached(previous)) {
        const int overlap = previous->end - object->start;
        // A negative overlap is a gap, which leaves the fade as it is.
        if (overlap >= 0 && overlap < fade)
            fade = overlap;
    }
    return fade;
}

int GetEffectiveFadeOut(const PlayListEntry* object)
{
    int fade = object->drawnFadeOut;
    const PlayListEntry* next = NextObject(object);
    if (next && IsAttached(next)) {
        const int overlap = object->end - next->start;
        if (overlap >= 0 && overlap < fade)
            fade = overlap;
    }
    return fade;
}

} // namespace vistrel
