/*
 * Measures 16-bit stereo blocks and passes their peaks on as slots per ring buffer, as timed
 * events in the engine's queue and as a running master maximum in decibels. QueueBlockPeaks cuts a
 * block into slices, has MeasurePeaks read each one and hands the levels to QueuePeakEvent, which
 * appends under the queue lock. FinishMasterBlock runs after mixing: it applies the master chain,
 * keeps the unit's silent flag current and then meters the result, with clip counts overriding
 * measured levels.
 */
#include "audio/PeakMetering.h"

#include "audio/ArrangementMixer.h"
#include "audio/MixHelpers.h"
#include "audio/MixSettings.h"
#include "audio/MixUnit.h"
#include "audio/MixingState.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Pools.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/PeakPositionListEntry.h"
#include "engine/samples/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vistrel {

namespace {
    float s_holdLeftDb = -100.0f;
    float s_holdRightDb = -100.0f;
    bool s_mixerWindowOpen = false;

    // The added 0.1 keeps the logarithm finite at slot 0, which gives about -110 dB and so stays
    // below the -100 dB the holds start from; 32767 gives about 0 dB.
    float LevelDb(int32_t slot) { return float(20.0 * std::log10((double(slot) + 0.1) / 32767.0)); }
}

win::CriticalSection& PlayQueueLock()
{
    static win::CriticalSection lock;
    return lock;
}

float& MasterPeakHoldLeftDb() { return s_holdLeftDb; }
float& MasterPeakHoldRightDb() { return s_holdRightDb; }

void ResetMasterPeakHold()
{
    s_holdLeftDb = -100.0f;
    s_holdRightDb = -100.0f;
}

bool IsMixerWindowOpen() { return s_mixerWindowOpen; }
void SetMixerWindowOpen(bool open) { s_mixerWindowOpen = open; }

void MeasurePeaks(const int16_t* buffer, int32_t frames, int32_t* left, int32_t* right, int32_t step) noexcept
{
    int32_t l = *left, r = *right;
    for (int32_t i = 0; i < frames; ++i) {
        const int16_t* f = buffer + int64_t(i) * step;
        l = std::max(l, std::min(std::abs(int32_t(f[0])), 32767));
        r = std::max(r, std::min(std::abs(int32_t(f[1])), 32767));
    }
    *left = l;
    *right = r;
}

bool IsBlockSilent(const int16_t* buffer, int32_t channels, int32_t frames, int32_t frameIndex) noexcept
{
    (void)channels;
    const int16_t* p = buffer + 2 * int64_t(frameIndex);
    for (int64_t i = 0; i < 2 * int64_t(frames); ++i)
        if (p[i] != 0)
            return false;
    return true;
}

void QueuePeakEvent(MixUnit*, int32_t time, int32_t left, int32_t right, int32_t track)
{
    EngineInfo* engine = Engine();
    if (!engine || engine->peakQueueCount > kPeakQueueLimit)
        return;
    win::CriticalSectionGuard guard(PlayQueueLock());
    PeakPositionListEntry* entry = CreatePeakPositionListEntry(__FILE__, __LINE__);
    if (!entry)
        return;
    // The entry is linked before its fields are set. The lock must therefore be held to the end of
    // the function, or the draining thread could read a half-filled event.
    AddTail(&engine->peakQueue, &entry->node, &engine->peakQueueCount);
    entry->time = time;
    entry->leftPeak = left;
    entry->rightPeak = right;
    entry->track = track;
}

void QueueBlockPeaks(MixUnit* unit, const int16_t* buffer, int32_t frameOffset, int32_t frames,
    int32_t* peakLeftSlot, int32_t* peakRightSlot, int32_t track, int32_t timeShift, SampleInfo* trackRecord)
{
    (void)trackRecord;
    if (track >= 0 && unit->project && unit->project->kind == kProjektSlideshow && !IsMixerWindowOpen())
        return;
    if (frames < 5)
        return;
    // For example, 1024 frames give 16 slices of 64, while 99 frames are measured as one slice.
    int32_t slice = frames / 16;
    int32_t slices = 16;
    if (frames < 100) {
        slice = frames;
        slices = 1;
    }
    double const speed = MixerGlobals().playSpeed;
    // With timeShift equal to the block length, as the master stage passes it, the first slice
    // starts one block before samplesSent.
    double t = double(unit->samplesSent - timeShift);
    int32_t L = 0, R = 0;
    const int16_t* p = buffer + 2 * int64_t(frameOffset);
    for (int32_t s = 0; s < slices; ++s, p += 2 * int64_t(slice)) {
        int32_t l = 0, r = 0;
        MeasurePeaks(p, slice, &l, &r, 2);
        *peakLeftSlot = std::max(*peakLeftSlot, l);
        *peakRightSlot = std::max(*peakRightSlot, r);
        L = std::max(L, l);
        R = std::max(R, r);
        if (speed != 0.0) {
            // Both branches move forward by slice / |speed|, truncated at each step: 64 frames at
            // speed 1.5 or -1.5 take the time from 0 to 42, then to 84.
            t = std::trunc(speed > 0 ? t + slice / speed : t - slice / speed);
            QueuePeakEvent(unit, int32_t(t), L, R, track);
        }
    }
}

void ClearTrackPeakSlots(const MixCursor& cursor, ProjektInfo* project, int32_t meterSlot)
{
    if (meterSlot < 0 || !project)
        return;
    for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n)) {
        // The cast relies on the list node lying at the very start of SampleInfo.
        auto* track = reinterpret_cast<SampleInfo*>(n);
        if (!TrackPlaysOnCursor(cursor, *track))
            continue;
        TrackMixSettings& mix = TrackMix(*track);
        mix.peakLeft[meterSlot] = 0;
        mix.peakRight[meterSlot] = 0;
    }
}

int32_t FinishMasterBlock(MixUnit* unit, const MixCursor& cursor, int16_t* buffer, int32_t frames, int32_t meterSlot)
{
    // Sound in the input clears the flag before the chain runs; it is set again further down only
    // when the output is zero too. An effect tail thus keeps the chain running after its input has
    // gone quiet.
    if ((unit->flags & kMixUnitSilentBlock) && !IsBlockSilent(buffer, 2, frames, 0))
        unit->flags &= ~kMixUnitSilentBlock;
    MasterMixSettings& master = MasterSlotsOf(cursor.project);
    // Silence after silence passes the master by, unless an aux reverb
    // still rings: its tail may come back later than the next block (a
    // click in a room longer than a short block).
    if (!(master.flags & kMasterProcessingOff)
        && (!(unit->flags & kMixUnitSilentBlock) || AuxReverbRinging()))
        ProcessMasterChain(buffer, frames);
    if (!(unit->flags & kMixUnitSilentBlock) && IsBlockSilent(buffer, 2, frames, 0))
        unit->flags |= kMixUnitSilentBlock;
    // Taken after the master chain, so clips counted there are included.
    ClipCounters const clips = TheClipCounters();
    if (meterSlot < 0)
        return 1;
    int32_t& slotL = master.peakLeft[meterSlot];
    int32_t& slotR = master.peakRight[meterSlot];
    int32_t const now = int32_t(unit->samplesSent);
    if (clips.left && clips.right) {
        slotL = slotR = kPeakClipped;
        QueuePeakEvent(unit, now, kPeakClipped, kPeakClipped, -1);
        return 1;
    }
    if (clips.left)
        QueuePeakEvent(unit, now, kPeakClipped, 0, -1);
    else if (clips.right)
        QueuePeakEvent(unit, now, 0, kPeakClipped, -1);
    QueueBlockPeaks(unit, buffer, 0, frames, &slotL, &slotR, -1, frames, nullptr);
    // Written after QueueBlockPeaks has raised the slots, so the clip mark replaces the measured
    // level.
    if (clips.left)
        slotL = kPeakClipped;
    if (clips.right)
        slotR = kPeakClipped;
    s_holdLeftDb = std::max(s_holdLeftDb, LevelDb(slotL));
    s_holdRightDb = std::max(s_holdRightDb, LevelDb(slotR));
    return 1;
}

} // namespace vistrel
