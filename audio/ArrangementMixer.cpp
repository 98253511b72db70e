/*
 * Mixes a project's arrangement into a unit's ring buffer, one block per call.
 * MixArrangementBuffer loads position and marked range into a MixCursor, MixBlockAllTracks picks
 * the direction, and the forward or backward mixer cuts the block at the loop bounds from
 * ComputeLoopRange and hands the pieces to MixPiece. The play mode and endState in the unit carry
 * the progress of a pass from block to block. The cursor's position goes back to the unit only
 * after a block that succeeded.
 */
#include "audio/ArrangementMixer.h"

#include "AudioEffects/AudioEffect.h"
#include "audio/MixExtensions.h"
#include "audio/MixHelpers.h"
#include "audio/MixSettings.h"
#include "audio/MixUnit.h"
#include "audio/MixingState.h"
#include "audio/ObjectRendering.h"
#include "audio/PeakMetering.h"
#include "audio/SampleReversal.h"
#include "audio/TrackMixing.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/projects/ObjectPlayState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    ArrangementMixerGlobals s_globals;

    bool IsReversed(const ProjektInfo* project) { return (project->playbackWord & kProjektPlayReversed) != 0; }

    void QueueEvents(MixUnit* unit, int32_t position, int32_t frames)
    {
        if (unit->positionEvents)
            unit->positionEvents(unit, position, frames);
    }

    int32_t MixPiece(MixCursor& cursor, MixUnit* unit, int16_t* output, int16_t* trackBuffer,
        int16_t* objectBuffer, int32_t position, int32_t frames, int32_t offset, int32_t meterSlot)
    {
        return MixWithMasterChain(
            unit, cursor, output, trackBuffer, objectBuffer, position, frames, offset, meterSlot);
    }

    // Copies `values` 16-bit values one at a time in ascending order from
    // `from` to `to` (to > from): a pass mixed once repeats until the
    // buffer is full, each copied value itself a source of later ones.
    void RepeatLoopPass(int16_t* to, const int16_t* from, int64_t values)
    {
        // The ranges overlap when more than one pass has to be filled, so memmove would copy old
        // contents instead of the repeated pass. With a pass of two values a, b and four to fill,
        // to[2] reads the a that was just written to to[0].
        for (int64_t i = 0; i < values; ++i)
            to[i] = from[i];
    }

    // What every loop jump releases: MIDI notes, the master stretcher, the
    // objects' play states and the effects that play locally.
    void ReleaseAtLoopJump(MixUnit* unit, ProjektInfo* project)
    {
        // The last argument is the jump distance, negative for a jump back: a range of 1000 to
        // 5000 gives -4000.
        TheMixExtensions().MidiLoopJump(project, unit->rangeEnd, unit->rangeStart - unit->rangeEnd);
        if (unit->masterStretchKind)
            FreeEntryPlayState(&unit->masterStretch);
        FreeProjektPlayStates(project);
        StopAllObjectEffects(project);
    }

    int32_t Finish(MixCursor& cursor, MixUnit* unit, int16_t* output, int32_t frames, int32_t meterSlot, int32_t result)
    {
        // The mixers return 0 directly when a piece fails, so the master block is finished only
        // for blocks that were mixed or left silent on purpose.
        TheMixingState().firstWrite = 0;
        FinishMasterBlock(unit, cursor, output, frames, meterSlot);
        return result;
    }

    // The start of a block in either direction: the track peak slots
    // cleared, the output silent and the play range computed. True when the
    // block goes on to mix; false with `result` set when it ends here: the
    // pass has ended already, or the play range is empty and has nothing to
    // loop (the block stays silent and the pass ends as a one-shot pass
    // would).
    bool BeginMixBlock(MixCursor& cursor, MixUnit* unit, int16_t* output, int32_t n, int32_t meterSlot,
        int32_t& result)
    {
        ClearTrackPeakSlots(cursor, cursor.project, meterSlot);
        // A frame is two 16-bit values, 4 bytes. Pieces that are never mixed, such as the rest
        // after a one-shot end, stay silent because of this.
        std::memset(output, 0, size_t(n) * 4);
        // Computed even for a pass that has ended, because the call also corrects the cursor and
        // serves a pending reposition request.
        bool const range = ComputeLoopRange(unit, cursor);
        if (unit->endState == kMixEndNone && !range)
            unit->endState = unit->masterStretchKind ? kMixEndReachedStretched : kMixEndReached;
        else if (unit->endState == kMixEndNone)
            return true;
        result = Finish(cursor, unit, output, n, meterSlot, 1);
        return false;
    }

} // namespace

ArrangementMixerGlobals& MixerGlobals() { return s_globals; }

bool TrackPlaysOnCursor(const MixCursor& cursor, const SampleInfo& track)
{
    // A negative key selects no particular output, so every track plays.
    if (cursor.outputKey < 0)
        return true;
    const auto& mix = *reinterpret_cast<const TrackMixSettings*>(track.mixSettings);
    return mix.outputAssignment == cursor.outputKey;
}

MasterMixSettings& MasterSlotsOf(ProjektInfo* project)
{
    // A missing project or one without its own settings falls back to the current master, which
    // therefore has to be set.
    if (project && project->masterMixSettings)
        return *static_cast<MasterMixSettings*>(project->masterMixSettings);
    return *TheMixingState().currentMaster;
}

TrackMixSettings* GetMixTrackPtr(ProjektInfo* project, int32_t n)
{
    if (!project || n < 0 || n >= project->trackCount) {
        InternalError("GetMixTrackPtr fails!", __FILE__, __LINE__);
        return nullptr;
    }
    auto* track = reinterpret_cast<SampleInfo*>(NodeAtIndex(&project->tracks, project->trackCount, n));
    return track ? &TrackMix(*track) : nullptr;
}

// Turns play mode and marked range into the cursor's loop bounds and returns whether they enclose
// anything. It also has side effects: the project's reversed bit follows the sign of the speed
// (zero leaves it alone), a cursor outside the bounds is moved to the end where the direction
// begins, and a reposition request is consumed.
bool ComputeLoopRange(MixUnit* unit, MixCursor& cursor)
{
    ProjektInfo* project = cursor.project;
    if (cursor.speed < 0 && !IsReversed(project))
        project->playbackWord |= kProjektPlayReversed;
    else if (cursor.speed > 0 && IsReversed(project))
        project->playbackWord &= ~kProjektPlayReversed;
    bool const reversed = IsReversed(project);

    int32_t const L = project->length, G = s_globals.rollLength;
    int32_t const rs = cursor.rangeStart, re = cursor.rangeEnd;
    int32_t const mode = unit->playMode;
    int32_t const m = mode & ~kPlayModeFromEnd;
    int32_t s, e;
    if (mode & kPlayModeFirstRange) {
        // The first range lies outside the marked one. With 1000 to 3000 marked in a length of
        // 10000 it is 0 to 1000, or 3000 to 10000 with the from-end bit.
        s = (mode & kPlayModeFromEnd) ? std::max(rs, re) : 0;
        e = (mode & kPlayModeFromEnd) ? L : std::min(rs, re);
    } else if (m == kPlayModeWhole) {
        s = 0;
        e = L;
    } else if (m == kPlayModePreview || m == (kPlayModePreview | kPlayModeStopAtStart)) {
        // The preview objects are not kept by the project record: the range
        // is the marked range, as for any other mode.
        s = std::min(rs, re);
        e = std::max(rs, re);
    } else if (m == kPlayModePreRoll) {
        // With rs 1000, re 3000 and G 500, this mode gives 1000 to 1500, post-roll 3000 to 3500,
        // the roll before 500 to 1000 and the roll after the end 2500 to 3000, each cut off at the
        // project's bounds.
        s = rs;
        e = std::min(rs + G, L);
    } else if (m == kPlayModePostRoll) {
        s = std::max(rs, re);
        e = std::min(re + G, L);
    } else if (m == kPlayModeRollBefore || m == kPlayModeRollAround) {
        s = std::max(0, rs - G);
        e = std::min(rs, re);
    } else if (m == kPlayModeRollAfterEnd) {
        s = std::max(0, re - G);
        e = re;
    } else {
        s = std::min(rs, re);
        e = std::max(rs, re);
    }
    // An empty range stands for a point. In a length of 10000 with both ends at 4000, forward play
    // loops 4000 to 10000 and reversed play 0 to 4000. A point already at the far end widens to
    // the whole project.
    if (s == e) {
        if (!reversed) {
            cursor.loopStart = e == L ? 0 : e;
            cursor.loopEnd = L;
        } else {
            cursor.loopStart = 0;
            cursor.loopEnd = e == 0 ? L : e;
        }
    } else {
        cursor.loopStart = s;
        cursor.loopEnd = e;
    }
    if (s_globals.playWholeProject) {
        cursor.loopStart = 0;
        cursor.loopEnd = L;
    }
    // For reversed play the cursor is the upper end of what comes next, so standing at loopEnd is
    // its proper start.
    if (cursor.position >= cursor.loopEnd || cursor.position < cursor.loopStart)
        cursor.position = reversed ? cursor.loopEnd : cursor.loopStart;
    if (s_globals.repositionRequest) {
        s_globals.repositionRequest = 0;
        cursor.position = reversed ? cursor.loopEnd : cursor.loopStart;
        ResetPlaybackStates(unit, project);
    }
    return cursor.loopEnd - cursor.loopStart > 0;
}

// Fills n frames in ascending time. The result is 2 when the block ends inside the range, 1 when
// it reached the range's end, looped or stayed silent, and 0 when a piece failed or a follow-up
// range is empty.
int32_t MixBlockForward(MixCursor& cursor, MixUnit* unit, int16_t* output, int16_t* trackBuffer,
    int16_t* objectBuffer, int32_t n, int32_t meterSlot)
{
    if (int32_t ended = 0; !BeginMixBlock(cursor, unit, output, n, meterSlot, ended))
        return ended;
    int32_t done = 0;
    for (;;) {
        int32_t const rem = cursor.loopEnd - cursor.position;
        // The comparison is strict: a block of 512 frames with exactly 512 left goes on below, so
        // the end is handled in this block and not in the next.
        if (rem > n - done) {
            int32_t const f = n - done;
            if (!MixPiece(cursor, unit, output, trackBuffer, objectBuffer, cursor.position, f, done, meterSlot))
                return 0;
            QueueEvents(unit, cursor.position, f);
            cursor.position += f;
            return Finish(cursor, unit, output, n, meterSlot, 2);
        }
        if (rem > 0) {
            QueueEvents(unit, cursor.position, rem);
            if (!MixPiece(cursor, unit, output, trackBuffer, objectBuffer, cursor.position, rem, done, meterSlot))
                return 0;
            done += rem;
        }
        if (unit->playMode & kPlayModeFirstRange) {
            // The first range plays once. With its bit gone, ComputeLoopRange sets the bounds of
            // the remaining mode, and the code below goes on with those.
            unit->playMode &= ~kPlayModeFirstRange;
            if (!ComputeLoopRange(unit, cursor))
                return 0;
        }
        if (unit->playMode & kPlayModeRollAround) {
            // A position of -1 lies before any range start, so ComputeLoopRange moves the cursor
            // to the start of the post-roll. The loop then fills the rest of the block from there,
            // after the done frames.
            cursor.position = -1;
            unit->playMode = kPlayModePostRoll;
            if (!ComputeLoopRange(unit, cursor))
                return 0;
            continue;
        }
        if (unit->playMode & kPlayModeOneShot) {
            // With a master stretcher the pass is not over yet: MixArrangementBuffer changes the
            // state to kMixEndReached once the scaled position passes the range's end.
            unit->endState = unit->masterStretchKind ? kMixEndReachedStretched : kMixEndReached;
            return Finish(cursor, unit, output, n, meterSlot, 1);
        }
        break;
    }
    // Only looping modes get here. The states are released before the first piece from loopStart,
    // so nothing held from the range's end sounds on into it.
    ReleaseAtLoopJump(unit, cursor.project);
    cursor.position = cursor.loopStart;
    int32_t const remaining = n - done;
    int32_t const len = cursor.loopEnd - cursor.loopStart;
    if (len <= 0 || remaining <= 0)
        return Finish(cursor, unit, output, n, meterSlot, 1);
    // With 1000 frames remaining and a range of 300, k is 3 and leftover 100. One pass is mixed,
    // the other 700 frames are copied from it, and the next block starts at loopStart + 100.
    int32_t const k = remaining / len;
    int32_t const leftover = remaining - k * len;
    if (k == 0) {
        if (!MixPiece(cursor, unit, output, trackBuffer, objectBuffer, cursor.loopStart, remaining, done, meterSlot))
            return 0;
        QueueEvents(unit, cursor.position, remaining);
        cursor.position += remaining;
    } else {
        if (!MixPiece(cursor, unit, output, trackBuffer, objectBuffer, cursor.loopStart, len, done, meterSlot))
            return 0;
        // Offsets and counts are doubled because the output interleaves two values per frame.
        RepeatLoopPass(output + 2 * int64_t(done + len), output + 2 * int64_t(done), 2 * int64_t(remaining - len));
        for (int32_t i = 0; i < k; ++i)
            QueueEvents(unit, cursor.loopStart, len);
        // When the passes fit exactly, leftover is 0 and an event of zero frames is queued.
        QueueEvents(unit, cursor.loopStart, leftover);
        cursor.position = cursor.loopStart + leftover;
    }
    return Finish(cursor, unit, output, n, meterSlot, 1);
}

// Fills the block from its end towards its start, each piece in ascending time, because
// MixBlockAllTracks reverses the whole block afterwards. With n 1000 and 300 frames left above
// loopStart, the first piece goes to frames 700 to 999 and is heard first. The results are those
// of the forward mixer.
int32_t MixBlockBackward(MixCursor& cursor, MixUnit* unit, int16_t* output, int16_t* trackBuffer,
    int16_t* objectBuffer, int32_t n, int32_t meterSlot)
{
    if (int32_t ended = 0; !BeginMixBlock(cursor, unit, output, n, meterSlot, ended))
        return ended;
    int32_t const rem = cursor.position - cursor.loopStart;
    // Here an exact fit still counts as inside the range. The cursor then rests on loopStart, and
    // the next block makes the jump with rem 0.
    if (rem >= n) {
        QueueEvents(unit, cursor.position, n);
        cursor.position -= n;
        if (!MixPiece(cursor, unit, output, trackBuffer, objectBuffer, cursor.position, n, 0, meterSlot))
            return 0;
        return Finish(cursor, unit, output, n, meterSlot, 2);
    }
    int32_t const old = cursor.position;
    cursor.position = cursor.loopStart;
    QueueEvents(unit, old, rem);
    if (!MixPiece(cursor, unit, output, trackBuffer, objectBuffer, cursor.loopStart, rem, n - rem, meterSlot))
        return 0;
    if (unit->playMode & kPlayModeStopAtStart) {
        unit->endState = kMixEndReached;
    } else {
        int32_t const len = cursor.loopEnd - cursor.loopStart;
        // BeginMixBlock let only a non-empty range through, so len is above 0 in this division.
        int32_t const k = (n - rem) / len;
        if (k == 0) {
            cursor.position = cursor.loopEnd;
            QueueEvents(unit, cursor.loopEnd, n - rem);
            cursor.position = cursor.loopEnd - (n - rem);
            if (!MixPiece(cursor, unit, output, trackBuffer, objectBuffer, cursor.position, n - rem, 0, meterSlot))
                return 0;
        } else {
            // One pass is mixed just before the first piece; the frames before
            // it repeat that pass backwards in time (the block is reversed
            // afterwards), as a forward block repeats its pass.
            int32_t const at = n - len - rem;
            if (!MixPiece(cursor, unit, output, trackBuffer, objectBuffer, cursor.loopStart, len, at, meterSlot))
                return 0;
            for (int32_t to = at - len; to > -len; to -= len) {
                int32_t const from = std::max(to, 0);
                std::memcpy(output + 2 * int64_t(from), output + 2 * int64_t(at + (from - to)),
                    size_t(len - (from - to)) * 4);
            }
            for (int32_t i = 0; i < k; ++i)
                QueueEvents(unit, cursor.loopEnd, len);
            cursor.position = cursor.loopEnd - ((n - rem) - k * len);
        }
        if (unit->playMode & kPlayModeFirstRange) {
            unit->playMode &= ~kPlayModeFirstRange;
            ComputeLoopRange(unit, cursor);
        }
    }
    return Finish(cursor, unit, output, n, meterSlot, 1);
}

int32_t MixBlockAllTracks(MixCursor& cursor, MixUnit* unit, int16_t* output, int16_t* trackBuffer,
    int16_t* objectBuffer, int32_t n, int32_t meterSlot)
{
    int32_t result;
    // The aux buses start each block empty: what the tracks send to them now
    // comes back through the master.
    ClearAuxBuses(cursor.project, n);
    // A speed of 0 is mixed forward.
    if (cursor.speed >= 0) {
        result = MixBlockForward(cursor, unit, output, trackBuffer, objectBuffer, n, meterSlot);
    } else {
        result = MixBlockBackward(cursor, unit, output, trackBuffer, objectBuffer, n, meterSlot);
        ReverseSampleBlock(cursor.reverseFormat, output, 2 * n, 2);
    }
    auto* inPlace = static_cast<CAudioEffect*>(cursor.project->effectPair[1]);
    if (inPlace) {
        // The formats are set before the effect starts; one that already plays locally is left as
        // it is.
        if (!inPlace->HasFlags(EFFECT_LOCAL_PLAYING)) {
            inPlace->SetFormat(4, 6);
            inPlace->SetFormat(5, 6);
            inPlace->LocalPlayStart();
        }
        inPlace->ProcessInPlace(output, 4 * n);
    }
    return result;
}

// Mixes the unit's next buffer. A return of 1 also covers silent blocks after the end, so the end
// of a pass has to be read from endState. On 0 the unit's position and scaledPosition are not
// advanced here.
int32_t MixArrangementBuffer(MixUnit* unit, int32_t meterSlot)
{
    if (!unit || !unit->project)
        return 0;
    MixCursor cursor;
    cursor.position = unit->position;
    cursor.project = unit->project;
    cursor.rangeStart = unit->project->markedRange.start;
    cursor.rangeEnd = unit->project->markedRange.end;
    if (s_globals.pendingStartPosition != -1) {
        // The start request counts once, and only strictly inside the marked range. It narrows
        // this block's cursor alone; the next call reads the marked range again but continues from
        // the position reached.
        if (s_globals.pendingStartPosition > cursor.rangeStart && s_globals.pendingStartPosition < cursor.rangeEnd)
            cursor.rangeStart = s_globals.pendingStartPosition;
        s_globals.pendingStartPosition = -1;
    }
    cursor.speed = s_globals.playSpeed;
    cursor.reverseFormat = unit->sampleFormat;
    cursor.outputKey = unit->outputKey;
    if (meterSlot >= 0 && meterSlot < kPeakSlotCount) {
        MasterMixSettings& master = MasterSlotsOf(unit->project);
        master.peakLeft[meterSlot] = 0;
        master.peakRight[meterSlot] = 0;
    } else {
        // Any slot out of range becomes -1, so the code below sees a single value for no metering.
        meterSlot = -1;
    }
    int32_t const n = unit->framesPerBuffer;
    int16_t* output = unit->ring[unit->ringIndex];
    if (!MixBlockAllTracks(cursor, unit, output, unit->trackBuffer, unit->objectBuffer, n, meterSlot))
        return 0;
    double const x = (unit->masterStretchKind && unit->masterStretchSpeed > 0) ? unit->masterStretchSpeed : 1.0;
    if ((double(unit->scaledPosition) + n) * x > double(unit->rangeEnd)) {
        // Wraps the scaled position and keeps the overshoot. With x 2, a range of 1000 to 5000,
        // scaledPosition 2400 and n 256, the end is 2500 in scaled frames. The block runs 156 past
        // it, and the new position is 500 + 156 = 656.
        unit->scaledPosition = int32_t(
            std::trunc(n - std::trunc(unit->rangeEnd / x - unit->scaledPosition) + unit->rangeStart / x));
        if (unit->endState == kMixEndReachedStretched)
            unit->endState = kMixEndReached;
    } else {
        unit->scaledPosition += n;
    }
    unit->position = cursor.position;
    return 1;
}

} // namespace vistrel
