#pragma once
// Plug-in transitions while frames are rendered: the transition state of a
// track (its own call record sharing the effect object's instance data),
// the direction of a transition object (which neighbour is image A), and the
// mix of the layer before the object with the layer after it through the
// plug-in. Thread: the user-interface thread, under the render lock.

#include "imaging/PackedDIB.h"
#include "platform/win/WinTypes.h"
#include "video/transitions/plugins/VideoFxAbi.h"

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct SampleInfo;

/// The running transition of one track (at most one per track).
struct TrackTransitionState {
    char path[260]; ///< the plug-in project's folder followed by its name
    VideoFxCall* call; ///< the state's own record; its instance data is the object's
    VideoFxEntry entry;
    int32_t trackIndex;
    int32_t start; ///< the effect object's timeline start and end
    int32_t end;
    int32_t direction; ///< 1: image A is the layer before the object; 2: the layer after it
    win::RECT rect; ///< the last neighbour's picture rectangle; -1 in all fields when none
    const PlayListEntry* object; ///< the effect object the state runs
};

/// The object's direction: 1 when bit 14 of its video flag word is set,
/// else 2. For a transition object (transition bit) a matte threshold pair
/// that says otherwise sets the direction and fixes it (bit 13) first.
int32_t TransitionDirection(PlayListEntry& object);
/// Sets bit 14 for direction 1 and clears it otherwise; a transition
/// object's matte thresholds are swapped so that low <= high for direction 1
/// and low >= high otherwise.
void SetTransitionDirection(PlayListEntry& object, int32_t direction);
/// Chooses the direction from the objects around `object` on the tracks of
/// its slideshow, unless the direction is fixed (bit 13).
void AutoTransitionDirection(PlayListEntry& object);

/// Makes the state of `track` for the plug-in object `object` at `time`;
/// null when the object is no plug-in object or memory runs out. The
/// caller owns it (DeleteTrackTransitionState).
TrackTransitionState* CreateTrackTransitionState(
    SampleInfo* track, PlayListEntry* object, int32_t time, int32_t trackIndex, PlayListEntry* neighbour);
void DeleteTrackTransitionState(TrackTransitionState* state);

/// Mixes picture A (`a`, the frame) and picture B (`b`, the layer) through
/// the state's plug-in into `a`; see the direction for which is image A.
/// `rect` limits both regions when given.
void RenderPlugInTransition(PackedDIB* a, uint8_t* pixelsA, PackedDIB* b, uint8_t* pixelsB,
    TrackTransitionState& state, const win::RECT* rect);

/// Frees the running state of the effect object `object` (which is being
/// deleted), if any.
void DropTransitionStatesOf(const PlayListEntry* object);

/// Registers the renderer's layer effects that run plug-in transitions
/// (the track states are kept here, released as the renderer asks).
void RegisterPlugInLayerEffects();

} // namespace vistrel
