#pragma once
// The arrangement mixer's block driver: fills one output buffer of a
// playback unit with the mix of a slideshow, walking the play range (the
// marked range or the range of the play mode), looping it, playing it
// backwards at a negative speed, stopping at its end in the one-shot modes,
// and queuing the play-position events the display follows. Each piece of
// the range goes to the track mixing (TrackMixing.h); the block then runs
// through the project's in-place master effect and the master stage
// (PeakMetering.h). Live playback and offline mixdown share this path.
//
// Samples are 16-bit signed interleaved stereo; positions are timeline
// frames of the project.
//
// Thread: whichever thread fills the unit's buffers (the user-interface
// thread, or the refill timer under the engine lock). Only one mix runs at a
// time, so the module state here carries no lock. Nothing allocates per
// block except event records from their pools; sample reads go through the
// mixer's read pointers (ObjectRendering.h), made at a source's first read.

#include <cstdint>

namespace vistrel {

struct MixUnit;
struct ProjektInfo;
struct SampleInfo;
struct TrackMixSettings;
struct MasterMixSettings;

/// Project play flags (ProjektInfo::playbackWord).
constexpr int32_t kProjektPlayReversed = 0x10;
constexpr int32_t kProjektPlayPreview = 0x80;

/// The state of one buffer's mix, built from the unit and written back.
struct MixCursor {
    int32_t position = 0; ///< timeline position of the next frame to mix
    ProjektInfo* project = nullptr;
    int32_t loopStart = 0; ///< the section played and repeated
    int32_t loopEnd = 0;
    int32_t rangeStart = 0; ///< the marked range (start may be the pending start)
    int32_t rangeEnd = 0;
    double speed = 1.0; ///< negative plays backwards
    int32_t reverseFormat = 0;
    int32_t outputKey = -1;
};

/// The mixer's module-wide settings.
struct ArrangementMixerGlobals {
    double playSpeed = 1.0; ///< set by the mixer window; negative: backwards
    int32_t pendingStartPosition = -1; ///< used once by the next buffer, -1 none
    int32_t rollLength = 0; ///< frames of the pre- and post-roll modes
    int32_t playWholeProject = 0; ///< nonzero: the play range is the whole project
    int32_t repositionRequest = 0; ///< nonzero: the next block starts at the range start
};

ArrangementMixerGlobals& MixerGlobals();

/// Mixes one buffer (the unit's frames per buffer) into the unit's current
/// ring buffer; `meterSlot` is that buffer's ring index for the peak slots,
/// -1 for no meters. 1, or 0 without a project or when a stage fails (the
/// unit's position then stays).
int32_t MixArrangementBuffer(MixUnit* unit, int32_t meterSlot);

/// One block forward or backward plus the in-place master effect. 0 on
/// failure, 1 when the range end was met within the block, 2 otherwise.
int32_t MixBlockAllTracks(MixCursor& cursor, MixUnit* unit, int16_t* output, int16_t* trackBuffer,
    int16_t* objectBuffer, int32_t frames, int32_t meterSlot);
int32_t MixBlockForward(MixCursor& cursor, MixUnit* unit, int16_t* output, int16_t* trackBuffer,
    int16_t* objectBuffer, int32_t frames, int32_t meterSlot);
int32_t MixBlockBackward(MixCursor& cursor, MixUnit* unit, int16_t* output, int16_t* trackBuffer,
    int16_t* objectBuffer, int32_t frames, int32_t meterSlot);

/// Sets the cursor's loop from the unit's play mode (and the play direction
/// mark of the project); true when the loop is not empty.
bool ComputeLoopRange(MixUnit* unit, MixCursor& cursor);

/// The mix settings of track `n`; null, with the internal error
/// "GetMixTrackPtr fails!", when there is no such track.
TrackMixSettings* GetMixTrackPtr(ProjektInfo* project, int32_t n);

/// True when `track` plays on the cursor's unit (every track does on a unit
/// whose output key is -1).
bool TrackPlaysOnCursor(const MixCursor& cursor, const SampleInfo& track);

/// The master block whose peak slots and flags the mixer uses: the
/// project's own when it has one, else the current one.
MasterMixSettings& MasterSlotsOf(ProjektInfo* project);

} // namespace vistrel
