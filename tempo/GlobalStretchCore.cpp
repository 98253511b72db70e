/*
 * Owns the single stretch core record and brings it into a known state for beat analysis or the
 * BPM Finder. Clearing releases memory, zeroes the core and then sets defaults; the BPM Finder
 * setup only overwrites a few fields on top of that. The input buffers belong to the record, and
 * the tracker merely borrows pointers to the first two, so allocating and freeing have to update
 * both places.
 */
#include "tempo/GlobalStretchCore.h"

#include "engine/core/Memory.h"
#include "engine/projects/ProjektInfo.h"
#include "tempo/TempoEstimation.h"

#include <cstring>
#include <memory>

namespace vistrel {

namespace {
    GlobalStretchCore& Storage()
    {
        // Large (the core's slice table): kept on the heap for the program's life.
        static auto* record = new GlobalStretchCore;
        return *record;
    }
} // namespace

GlobalStretchCore& TheGlobalStretchCore() { return Storage(); }

void ClearGlobalStretchCore()
{
    GlobalStretchCore& g = Storage();
    // Both releases come before the memset, which would otherwise wipe the pointers to memory
    // still held.
    FreeBeatInputBuffers();
    ReleaseStretchCoreBuffers(&g.core);
    g.source = g.destination = nullptr;
    // Only the plain core is zeroed as bytes. The record also holds a std::vector, which must not
    // be overwritten this way.
    std::memset(static_cast<void*>(&g.core), 0, sizeof g.core);
    g.readCounters[0] = g.readCounters[1] = 0;
    g.runningCounters[0] = g.runningCounters[1] = 0;
    // The tracker setup and the defaults below have to follow the memset or they would be lost.
    InitBeatTracker(g.core.tracker);
    ClearTempoAnalysis(g.core.tracker, g.core.tracker.analysis);
    g.core.defaultGrain = kDefaultGrain;
    g.core.tracker.externalCapacity = kBeatListCapacity;
    g.core.tracker.sensitivity = 50.0f;
    g.core.blockValues = kAnalysisBlockFrames;
    g.core.tracker.analysisBlock = kAnalysisBlockFrames;
    g.core.source.srcEnd = kNoSourceLimit;
    g.core.source.srcLength = kNoSourceLimit;
    g.core.pitchFactor = g.core.currentPitchFactor = g.core.previousPitchFactor = 1.0;
    g.core.rateFactor = g.core.timeFactor = g.core.slicePitchFactor = 1.0;
}

void SetupBpmFinderCore(ProjektInfo* source, ProjektInfo* destination)
{
    GlobalStretchCore& g = Storage();
    g.source = source;
    g.destination = destination;
    g.core.stretchMode = kStretchGrains;
    int32_t const rate = source && source->rate > 0 ? source->rate : kStretchSampleRate;
    // Integer division: 44100 gives a grain of 900 frames, 48000 gives 979.
    g.core.grainLength = rate / 49;
    g.core.pitchFactor = g.core.timeFactor = 1.0;
    g.readCounters[0] = g.readCounters[1] = 0;
    g.runningCounters[0] = g.runningCounters[1] = 0;
}

bool AllocBeatInputBuffers()
{
    GlobalStretchCore& g = Storage();
    int32_t const block = g.core.tracker.analysisBlock > 0 ? g.core.tracker.analysisBlock : kAnalysisBlockFrames;
    int32_t const floats = 4 * block;
    // Buffers that are too small for the tracker's block length are all replaced; the free also
    // empties savedMarkers. At 16000 frames each buffer holds 64000 floats.
    if (g.inputBuffers[0] && g.inputBufferFloats < floats)
        FreeBeatInputBuffers();
    bool ok = true;
    for (float*& buffer : g.inputBuffers) {
        if (!buffer) {
            buffer = static_cast<float*>(MyGlobalAllocMemPtr(floats * int32_t(sizeof(float)), kMemBeatAnalysis));
            if (buffer)
                std::memset(buffer, 0, size_t(floats) * sizeof(float));
        }
        // A failed buffer does not stop the loop. The ones obtained stay, and a later call tries
        // only those still null.
        ok = ok && buffer;
    }
    g.inputBufferFloats = floats;
    g.core.tracker.blockBuffer = g.inputBuffers[0];
    g.core.tracker.previousBlockBuffer = g.inputBuffers[1];
    return ok;
}

void FreeBeatInputBuffers()
{
    GlobalStretchCore& g = Storage();
    for (float*& buffer : g.inputBuffers) {
        if (buffer)
            MyGlobalFreeMem(buffer, g.inputBufferFloats * int32_t(sizeof(float)), kMemBeatAnalysis);
        buffer = nullptr;
    }
    g.core.tracker.blockBuffer = g.core.tracker.previousBlockBuffer = nullptr;
    // clear() alone keeps the capacity; shrink_to_fit asks for the memory back.
    g.savedMarkers.clear();
    g.savedMarkers.shrink_to_fit();
}

void ResetGlobalBeatCore(int32_t mode)
{
    GlobalStretchCore& g = Storage();
    g.runningCounters[0] = g.runningCounters[1] = 0;
    AllocBeatInputBuffers();
    ResetBeatTracker(g.core.tracker, mode);
    g.core.tracker.beatCursor = 0;
}

} // namespace vistrel
