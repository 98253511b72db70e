/*
 * Mixes one block of all tracks into the output, optionally through the project's master effect.
 * MixTrackObjects takes each track in turn: its objects go into a shared track buffer, then come
 * the track's effects, aux sends and metering, and the result is added to the output. With a
 * master effect, MixWithMasterChain reads from the effect instead, whose fill callback calls
 * MixTrackObjects for its input. The firstWrite flag of the mixing state links the steps:
 * PrepareTrackBlock sets it when an object covers the whole block, and only then is the buffer not
 * cleared beforehand.
 */
#include "audio/TrackMixing.h"

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/EffectClipCount.h"
#include "AudioEffects/EffectFillSource.h"
#include "audio/ArrangementMixer.h"
#include "audio/MixExtensions.h"
#include "audio/MixHelpers.h"
#include "audio/MixKernels.h"
#include "audio/MixSettings.h"
#include "audio/MixUnit.h"
#include "audio/MixingState.h"
#include "audio/ObjectRendering.h"
#include "audio/PeakMetering.h"
#include "audio/SampleReversal.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

    // The cast relies on the list node lying at the start of SampleInfo.
    SampleInfo* TrackOf(ListNode* n) { return reinterpret_cast<SampleInfo*>(n); }

    bool PreviewMode(const ProjektInfo* project) { return (project->playbackWord & kProjektPlayPreview) != 0; }

    bool IsLeftHalf(const SampleInfo& t) { return (t.sampleFlags & kSampleLeft) != 0; }
    bool IsRightHalf(const SampleInfo& t) { return (t.sampleFlags & kSampleRight) != 0; }
    bool IsHalf(const SampleInfo& t) { return IsLeftHalf(t) || IsRightHalf(t); }

    bool Audible(const SampleInfo& t) { return !TrackMutedOrSoloExcluded(t) && t.entryCount > 0; }

    int32_t BytesPerFrame(int32_t format) { return format == 6 ? 4 : format == 7 ? 8 : -1; }

    // Moves the clip counts gathered since the last call into the track's peak slot and zeroes
    // them, so the next stage counts afresh. With slot -1 the counts are just dropped.
    void MarkClips(SampleInfo& track, int32_t meterSlot)
    {
        ClipCounters& clips = TheClipCounters();
        // Samples the track's effects clamped count on both sides.
        if (int32_t const effectClips = TakeEffectClipCount()) {
            clips.left += effectClips;
            clips.right += effectClips;
        }
        if (meterSlot != -1) {
            TrackMixSettings& mix = TrackMix(track);
            if (clips.left)
                mix.peakLeft[meterSlot] = kPeakClipped;
            if (clips.right)
                mix.peakRight[meterSlot] = kPeakClipped;
        }
        clips.left = clips.right = 0;
    }

    void ApplyTrackInserts(ProjektInfo* project, SampleInfo& track, int32_t index, int16_t* block, int32_t frames)
    {
        if (track.state & kTrackPolarity)
            NegateLeft(block, 2 * frames);
        ProcessTrackChain(project, track, index, block, frames);
    }

} // namespace

bool TrackMutedOrSoloExcluded(const SampleInfo& t)
{
    // A mute wins over solo; otherwise a track is excluded when a solo is set and is not its own.
    return (t.state & kTrackMuted) || ((t.state & kTrackSoloSet) && !(t.state & kTrackSoloMine));
}

bool TrackHasContent(const MixCursor& cursor, const SampleInfo& track)
{
    if (!PreviewMode(cursor.project) && TrackMutedOrSoloExcluded(track))
        return false;
    return track.entryCount > 0;
}

bool TrackReachesOutput(ProjektInfo* project, SampleInfo& track)
{
    if (!IsHalf(track))
        return (PreviewMode(project) || !TrackMutedOrSoloExcluded(track)) && track.entryCount > 0;
    if (Audible(track))
        return true;
    // The halves of a stereo pair are neighbours in the track list, left before right. One audible
    // half is enough for both to count as reaching the output.
    ListNode* partner = IsRightHalf(track) ? PrevNode(&track.node) : NextNode(&track.node);
    return partner && Audible(*TrackOf(partner));
}

void AddTrackToOutput(int16_t* output, const int16_t* source, int32_t frames) noexcept
{
    AddSaturate(output, source, 2 * int64_t(frames));
}

// Returns 1 when the block lies wholly between fade-in and fade-out, or wholly inside the
// fade-out. With start 1000, fade-in 200, both ends 5000 and fade-out 500, block 1300..1812 gives
// 1, while 1100..1612 touches the fade-in and gives 0. Touching the fade-in, or the end and tail,
// also withdraws a firstWrite set by an earlier object.
int32_t ObjectCoversBlock(const MixCursor& cursor, PlayListEntry& o, SampleInfo& track, int32_t frames,
    int32_t position)
{
    (void)cursor;
    int32_t const blockEnd = position + frames;
    int32_t const start = o.start, fadeIn = o.drawnFadeIn, fadeOut = o.drawnFadeOut, oEnd = o.displayEnd;
    int32_t const end = AudibleEnd(o, track);
    if (blockEnd < start || end < position)
        return 0;
    if (!ObjectSourceIsAudio(o))
        return 0;
    if (blockEnd >= start && std::min(start + fadeIn, end) >= position) {
        TheMixingState().firstWrite = 0;
        return 0;
    }
    if (position >= start + fadeIn && blockEnd <= std::min(oEnd - fadeOut, end))
        return 1;
    if (position >= oEnd - fadeOut && blockEnd <= std::min(oEnd, end))
        return 1;
    if (blockEnd >= oEnd && std::min(oEnd + ObjectTailLength(o), end) >= position)
        TheMixingState().firstWrite = 0;
    return 0;
}

void PrepareTrackBlock(const MixCursor& cursor, SampleInfo& track, int32_t position, int32_t frames)
{
    // Cleared before the early return, so a track that is not mixed gets its buffer emptied.
    TheMixingState().firstWrite = 0;
    if (!cursor.project || (!PreviewMode(cursor.project) && TrackMutedOrSoloExcluded(track)))
        return;
    TheMixExtensions().CalcTrackCrossfades(cursor.project, &track);
    // Runs through all objects without stopping at the first hit, because a later one may withdraw
    // the flag again.
    for (ListNode* n = FirstNode(&track.playList); n; n = NextNode(n))
        if (ObjectCoversBlock(cursor, *reinterpret_cast<PlayListEntry*>(n), track, frames, position))
            TheMixingState().firstWrite = 1;
}

int32_t MixTrackObjects(MixUnit* unit, MixCursor& cursor, int16_t* output, int16_t* trackBuffer,
    int16_t* objectBuffer, int32_t position, int32_t frames, int32_t offset, int32_t meterSlot)
{
    ProjektInfo* project = cursor.project;
    if (!project)
        return 0;
    int32_t index = 0;
    // The index advances for skipped tracks too, so it stays the track's position in the project.
    for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n), ++index) {
        SampleInfo& t = *TrackOf(n);
        // Discards clips left over from earlier work, which would otherwise be charged to this
        // track.
        ResetClipCounters();
        TakeEffectClipCount();
        if (!TrackPlaysOnCursor(cursor, t))
            continue;
        PrepareTrackBlock(cursor, t, position, frames);
        // Calls that also take `offset` get trackBuffer itself; passing them `block` would apply
        // the offset twice.
        int16_t* block = trackBuffer + 2 * int64_t(offset);
        if (!TheMixingState().firstWrite) {
            // Both halves of a pair share the buffer, one channel each. The right half clears only
            // its own channel, so the left half mixed just before it survives.
            if (IsLeftHalf(t))
                MuteChannel(block, 0, frames, 4);
            else if (IsRightHalf(t))
                MuteChannel(block, 1, frames, 4);
            else
                std::memset(block, 0, size_t(frames) * 4);
        }
        TrackMixSettings& mix = TrackMix(t);
        if (TrackHasContent(cursor, t)) {
            // A failure ends the whole mix; tracks added before it stay in the output.
            if (!MixTrackBlock(unit, cursor, t, objectBuffer, trackBuffer, position, frames, offset))
                return 0;
            if (mix.silent && !IsBlockSilent(trackBuffer, 2, frames, offset))
                mix.silent = 0;
            MarkClips(t, meterSlot);
            // The effects are skipped only while the track is marked silent, and the mark is set
            // from their output. An echo therefore rings out after the objects have ended.
            if (!mix.silent) {
                ApplyTrackInserts(project, t, index, block, frames);
                if (IsBlockSilent(trackBuffer, 2, frames, offset))
                    mix.silent = 1;
            }
            // Comes after the effects, so the buses receive the processed signal.
            SendTrackToAuxBuses(project, t, block, frames, offset);
            MarkClips(t, meterSlot);
            // A pair is metered once, at the right half, when both channels are in the buffer.
            if (!IsLeftHalf(t) && meterSlot >= 0)
                QueueBlockPeaks(unit, trackBuffer, offset, frames, &mix.peakLeft[meterSlot], &mix.peakRight[meterSlot],
                    index, 0, &t);
            ResetClipCounters();
        }
        if (!TrackReachesOutput(project, t) || mix.silent)
            continue;
        // The left half waits in the buffer; the right half's turn adds both channels together.
        if (IsLeftHalf(t))
            continue;
        if (IsRightHalf(t)) {
            ListNode* left = PrevNode(n);
            bool const lOn = left && (TrackMix(*TrackOf(left)).flags & kTrackMixAudible);
            bool const rOn = (mix.flags & kTrackMixAudible) != 0;
            if (!lOn && !rOn)
                continue;
            // A channel whose half is switched off is emptied, so it does not sound along with the
            // other one.
            if (!lOn)
                MuteChannel(block, 0, frames, 4);
            if (!rOn)
                MuteChannel(block, 1, frames, 4);
        }
        AddTrackToOutput(output + 2 * int64_t(offset), block, frames);
    }
    return 1;
}

int32_t MasterStretchFill(EffectFillRecord* request)
{
    int32_t const bpf = BytesPerFrame(request->format);
    if (bpf < 0)
        return -1;
    auto* source = reinterpret_cast<const MixSourceRecord*>(request->description);
    if (!source->unit)
        return 0;
    int32_t frames = request->bytes / bpf;
    // MixTrackObjects adds to its output, so the buffer must start at zero.
    std::memset(request->buffer, 0, size_t(request->bytes));
    auto* buffer = static_cast<int16_t*>(request->buffer);
    MixUnit* unit = source->unit;
    // Works in pieces of at most framesPerBuffer: a request of 1000 frames with 512 per buffer
    // runs as 512 and 488. The position advances with each piece, and after a failed mix the
    // pieces not yet reached stay zero.
    while (frames > 0) {
        int32_t const d = std::min(frames, unit->framesPerBuffer);
        if (!MixTrackObjects(unit, *source->cursor, buffer, source->trackBuffer, source->objectBuffer,
                request->position, d, 0, source->meterSlot))
            return 0;
        if (source->direction == 0)
            ReverseSampleBlock(source->cursor->reverseFormat, buffer, 2 * d, 2);
        frames -= d;
        request->position += d;
        // Counted in 16-bit units: 4 bytes per frame move the pointer by 2 per frame.
        buffer += int64_t(bpf / 2) * d;
    }
    return 0;
}

int32_t MasterChainFill(EffectFillRecord* request)
{
    if (BytesPerFrame(request->format) < 0)
        return -1;
    // No master stretcher is at work until a stretch engine is registered
    // (MixExtensions.h): the mix is the effect's direct source.
    MasterStretchFill(request);
    return 1;
}

int32_t MixWithMasterChain(MixUnit* unit, MixCursor& cursor, int16_t* output, int16_t* trackBuffer,
    int16_t* objectBuffer, int32_t position, int32_t frames, int32_t offset, int32_t meterSlot)
{
    // Needs a cursor with a project, unlike MixTrackObjects, which checks for one.
    auto* master = static_cast<CAudioEffect*>(cursor.project->effectPair[0]);
    if (!master)
        return MixTrackObjects(unit, cursor, output, trackBuffer, objectBuffer, position, frames, offset, meterSlot);
    // The record lives in the effect's fill record (copied there), so a
    // stack record serves for the duration of this read.
    MixSourceRecord record { unit, &cursor, trackBuffer, objectBuffer, meterSlot, 1 };
    FillSourceDescription description {};
    static_assert(sizeof(MixSourceRecord) <= sizeof description.fields);
    std::memcpy(description.fields, &record, sizeof record);
    master->EnterLock(0);
    int32_t result = 0;
    // The effect is set up only when it is not yet playing, normally on the first block. The flag
    // is tested again below because the start may not have taken place.
    if (!master->HasFlags(EFFECT_LOCAL_PLAYING)) {
        master->SetFormat(4, 6);
        master->SetFormat(5, 6);
        if (master->SetFillSource(&description, kFillSourceMaster, position, MasterChainFill) == 0)
            master->LocalPlayStart();
    }
    if (master->HasFlags(EFFECT_LOCAL_PLAYING)) {
        EffectFillRecord* fill = master->GetFillRecord();
        if (master->HasFlags(EFFECT_HAS_ASYNCH_FILL_FUNC) && fill) {
            // The cursor and buffers change from block to block: refresh the
            // words the fill callback reads.
            std::memcpy(fill->description, &record, sizeof record);
            // Ties the read to this block's position, whatever the callback had advanced it to.
            fill->position = position;
            if (master->Read(output + 2 * int64_t(offset), 4 * frames, &description) == 0)
                result = 1;
        }
        // Stopping after a failed read clears the way for the next block to set the effect up
        // anew.
        if (!result) {
            master->LocalPlayStop();
            master->GlobalPlayStop();
        }
    }
    master->LeaveLock(0);
    return result;
}

} // namespace vistrel
