/*
 * Renders an object's sound at a changed speed and pitch, one output block at a time.
 * StretchObjectBlock turns speed and pitch into the factors of one method, reads the source ahead
 * into the fetch ring, lets the beat tracker follow and has the core render the block. Ring,
 * engine and idle count live in a holder that hangs on the play state and is made on first use.
 * Values written to the engine's settings reach the core only through ApplyStretchSettings, so
 * each method sets its mode and pitch factor first and applies them afterwards.
 */
#include "tempo/ObjectStretcher.h"

#include "engine/core/Memory.h"
#include "engine/projects/ObjectPlayState.h"
#include "engine/projects/PlayListEntry.h"
#include "tempo/ObjectBeatAnalysis.h"
#include "tempo/StretchRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vistrel {

namespace {

    constexpr int32_t kIdleBlocks = 10;
    // Counted in values, two to a frame: the ring is kept 45000 frames ahead.
    constexpr int32_t kFetchLeadValues = 90000;
    constexpr float kRateJustAbove = 1.00001f;
    constexpr float kRateJustBelow = 0.999999f;

    ObjectStretcher* HolderOf(EntryPlayState* state) { return static_cast<ObjectStretcher*>(state->stretchEngine); }

    // The pitch factor is the inverse of the frequency ratio: +12 semitones give 0.5, -12 give 2.
    double SemitonePower(float pitch)
    {
        return pitch == 0.0f ? 1.0 : 1.0 / std::pow(std::pow(2.0, 1.0 / 12.0), double(pitch));
    }

    // Puts the core back to source position 0 while keeping the rate chosen for this block, which
    // the settings reset leaves alone. It runs after the method is chosen because it needs that
    // method's n.
    void RestartForBlock(ObjectStretcher& holder, EntryPlayState* state, int32_t v, int32_t n)
    {
        StretchEngine& engine = *holder.engine;
        StretchCore& core = engine.core;
        holder.ring->restartPending = 0;
        engine.settings.sampleRate = kStretchSampleRate;
        RestartStretchCore(&engine);
        core.source.srcStart = 0;
        core.outPos = core.nextOut = core.nextSrc = 0;
        core.source.valuesProduced = core.source.valuesConsumed = 0;
        core.source.valuesThisBlock = v;
        core.source.valuesNeeded = n;
        BeatTracker& tracker = core.tracker;
        tracker.historyIndex = 0;
        tracker.softFlag = 0;
        tracker.lastBeat = 0;
        tracker.analysis.lastRecordedBeat = 0;
        std::fill(tracker.beatRing, tracker.beatRing + 50, 0);
        if (core.beatList) {
            std::memset(core.beatList, 0, size_t(kBeatListCapacity + kStretchBeatSlack) * 4);
            // The restart above has emptied the beat list, so stored beats are copied in only now.
            // At most capacity - 1 are taken, which leaves a zero entry behind the last one.
            if (holder.beats)
                std::copy_n(holder.beats, std::clamp(holder.beatCount, 0, kBeatListCapacity - 1), core.beatList);
        }
        tracker.externalCount = 0;
        core.source.valuesFetched = 0;
        // The same sum as in the running case, with nothing consumed or fetched yet.
        core.source.fetchTarget = n + kFetchLeadValues;
        (void)state;
    }

} // namespace

// Buffer pointers are zeroed too, not freed, so an engine that owns buffers must go through
// FreeStretchEngineBuffers first.
void ClearStretchEngineState(StretchEngine* engine) { std::memset(static_cast<void*>(engine), 0, sizeof *engine); }

void InitStretchEngineDefaults(StretchEngine* engine)
{
    InitBeatTracker(engine->core.tracker);
    engine->core.tracker.sensitivity = 5.0f;
    engine->settings.sampleRate = kStretchSampleRate;
    engine->core.defaultGrain = kDefaultGrain;
    engine->core.source.srcEnd = engine->core.source.srcLength = kNoSourceLimit;
    engine->core.passThrough = 1;
    // SetStretchFactors divides by the pitch factor, so a cleared engine must not keep its 0.
    engine->core.pitchFactor = engine->core.rateFactor = engine->core.timeFactor = 1.0;
    engine->core.slicePitchFactor = 1.0;
}

void ConstructStretchEngine(StretchEngine* engine)
{
    ClearStretchEngineState(engine);
    InitStretchEngineDefaults(engine);
    ResetStretchSettings(engine);
}

// Leaves rate, pitch and mode untouched; a restart relies on this to keep the current rate.
void ResetStretchSettings(StretchEngine* engine)
{
    engine->settings.grainLength = kDefaultGrain;
    engine->settings.resamplerKind = kResamplerLinear;
    engine->settings.newResamplerKind = kResamplerLinear;
    engine->settings.word2 = 2;
}

// x is the rate, that is 1 / speed. In grain mode the pitch factor is an input and must be set
// before the call, except under forceTimeOne, where x replaces it.
void SetStretchFactors(StretchCore* core, StretchSettings* settings, double x)
{
    if (settings->grainLength < 200)
        settings->grainLength = kDefaultGrain;
    core->resamplerKind = settings->resamplerKind;
    core->newResamplerKind = settings->newResamplerKind;
    int32_t const rate = settings->sampleRate > 0 ? settings->sampleRate : kStretchSampleRate;
    // The grain length is stated for kStretchSampleRate and scaled to the actual rate, in 64 bits
    // so that the product cannot overflow.
    core->grainLength = int32_t(int64_t(rate) * settings->grainLength / kStretchSampleRate);
    if (core->stretchMode == kStretchGrains) {
        core->slicePitchFactor = 1.0;
        if (core->forceTimeOne) {
            core->pitchFactor = core->rateFactor = core->timeFactor = x;
        } else {
            core->rateFactor = x;
            // Resampling by the pitch factor changes the duration as well, so the time factor
            // makes up the rest: speed 2 at +12 semitones gives 0.5 / 0.5 = 1, no time stretching
            // at all.
            core->timeFactor = x / core->pitchFactor;
        }
    } else {
        core->rateFactor = core->timeFactor = x;
    }
}

void ApplyStretchSettings(StretchEngine* engine)
{
    StretchCore& core = engine->core;
    SetStretchFactors(&core, &engine->settings, engine->settings.rate);
    core.source.blockSize = core.blockValues / 2;
    SetStretchFactors(&core, &engine->settings, engine->settings.rate);
}

// Drops positions, source limits and found beats, but not the factors. The grain length is taken
// from the settings, which must therefore be valid already.
void ResetStretchCoreState(StretchEngine* engine)
{
    StretchCore& core = engine->core;
    core.source.srcStart = 0;
    core.outPos = core.nextOut = core.nextSrc = 0;
    core.source.srcEnd = core.source.srcLength = kNoSourceLimit;
    core.defaultGrain = kDefaultGrain;
    ResetStretchCore(&core, engine->settings.grainLength);
    std::fill(core.tracker.beatRing, core.tracker.beatRing + 50, 0);
    if (core.beatList)
        std::memset(core.beatList, 0, size_t(kBeatListCapacity + kStretchBeatSlack) * 4);
    core.tracker.externalCount = 0;
    core.tracker.externalCapacity = kBeatListCapacity;
    core.defaultGrain = kDefaultGrain;
    core.tracker.sensitivity = 50.0f;
}

// The settings come first because the factors and the core reset read them; they are applied once
// more at the end, on the reset core.
void RestartStretchCore(StretchEngine* engine)
{
    ResetStretchSettings(engine);
    SetStretchFactors(&engine->core, &engine->settings, engine->settings.rate);
    ResetStretchCoreState(engine);
    ApplyStretchSettings(engine);
}

void FreeStretchEngineBuffers(StretchEngine* engine) { ReleaseStretchCoreBuffers(&engine->core); }

void CreateObjectStretcher(EntryPlayState* state)
{
    auto* holder = static_cast<ObjectStretcher*>(MyGlobalAllocMemPtr(sizeof(ObjectStretcher), kMemBeatAnalysisCleared));
    if (!holder)
        return;
    // Stored before its parts are made, so that DestroyObjectStretcher can free a holder whose
    // ring or engine failed. Such a holder also stays in place, and later blocks return 0 instead
    // of allocating again.
    state->stretchEngine = holder;
    holder->ring = static_cast<FetchRing*>(MyGlobalAllocMemPtr(sizeof(FetchRing), kMemBeatAnalysisCleared));
    // The sample format is fixed here for the ring's whole life.
    if (holder->ring)
        ConstructFetchRing(holder->ring, state->sampleFormat == 0 ? kFetchRing16 : kFetchRingFloat);
    holder->engine = static_cast<StretchEngine*>(MyGlobalAllocMemPtr(sizeof(StretchEngine), kMemBeatAnalysisCleared));
    if (holder->engine)
        ConstructStretchEngine(holder->engine);
    holder->created = 1;
}

// Accepts null and half-built holders. The inner buffers go before the structures that point to
// them.
void DestroyStretcherHandle(void* handle)
{
    auto* holder = static_cast<ObjectStretcher*>(handle);
    if (!holder)
        return;
    if (holder->ring) {
        FreeFetchRing(holder->ring);
        MyGlobalFreeMem(holder->ring, sizeof(FetchRing), kMemBeatAnalysisCleared);
    }
    if (holder->engine) {
        FreeStretchEngineBuffers(holder->engine);
        MyGlobalFreeMem(holder->engine, sizeof(StretchEngine), kMemBeatAnalysisCleared);
    }
    MyGlobalFreeMem(holder, sizeof(ObjectStretcher), kMemBeatAnalysisCleared);
}

void DestroyObjectStretcher(EntryPlayState* state)
{
    DestroyStretcherHandle(state->stretchEngine);
    // A null handle makes the next block build a new stretcher.
    state->stretchEngine = nullptr;
}

// Only the ring is reset here; the core follows in the next StretchObjectBlock, which finds
// restartPending set.
void ResetStretcherHandle(void* handle)
{
    auto* holder = static_cast<ObjectStretcher*>(handle);
    if (holder && holder->ring)
        ResetFetchRing(holder->ring);
}

void ResetObjectStretcher(EntryPlayState* state) { ResetStretcherHandle(state->stretchEngine); }

// Returns the number of values in the output block, or 0 when the stretcher or its buffers cannot
// be had. Throughout, v counts output values and n the source values used for them, both channels
// together.
int32_t StretchObjectBlock(EntryPlayState* state, PlayListEntry* object)
{
    // A second pass happens only after the beat analysis, which destroys the stretcher and starts
    // the block over.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // 1. The amounts within their limits; speed 0 plays as 1.
        float speed = state->speed == 0.0 ? 1.0f : std::clamp(float(std::fabs(state->speed)), kStretchMinSpeed, kStretchMaxSpeed);
        float const pitch = std::clamp(state->pitch, -kStretchPitchBound, kStretchPitchBound);
        // 3. The engine, made on first use.
        if (!state->stretchEngine)
            CreateObjectStretcher(state);
        ObjectStretcher* holder = HolderOf(state);
        if (!holder || !holder->engine || !holder->ring || (!holder->ring->buffer16 && !holder->ring->bufferFloat))
            return 0;
        // 2. Blocks that change nothing count towards idleness.
        if (speed == 1.0f && pitch == 0.0f) {
            // The eleventh unchanged block in a row clears the active mark; a single changed one
            // sets it again.
            if (++holder->idleBlocks > kIdleBlocks)
                holder->active = 0;
        } else {
            holder->idleBlocks = 0;
            holder->active = 1;
        }
        bool const sixteenBit = state->sampleFormat == 0;
        // 4096 bytes are 2048 values in 16 bits, or 1024 in float.
        int32_t const v = state->outputBytes / (sixteenBit ? 2 : 4);
        StretchEngine& engine = *holder->engine;
        StretchCore& core = engine.core;
        StretchSettings& settings = engine.settings;
        FetchRing& ring = *holder->ring;
        // 4. The core's source and the rate; a rate just off 1 is kept
        // far enough from it for the grain steps.
        core.sixteenBit = sixteenBit ? 1 : 0;
        core.stretchLevel = holder->stretchLevel;
        core.source.fetchRing = &ring;
        core.source.playState = state;
        core.source.useRing = 1;
        float rate = 1.0f / speed;
        if (pitch == 1.0f || rate != 1.0f) {
            if (rate >= 1.0f && rate <= 1.00001f)
                rate = kRateJustAbove;
            else if (rate >= 0.999999f && rate < 1.0f)
                rate = kRateJustBelow;
        }
        // 5. Defaults: grains at the rate.
        settings.pitch = pitch;
        settings.settingsMode = 1;
        settings.rate = rate;
        core.stretchMode = kStretchGrains;
        core.forceTimeOne = 0;
        core.pitchFactor = 1.0;
        // Blocks of the playback buffer, or larger ones of an offline run.
        core.blockValues = std::max(GetPlayBufferSamples(), v);
        ApplyStretchSettings(&engine);
        // Provisional: each method below replaces n with its own figure.
        int32_t n = int32_t(v * core.timeFactor);
        if (state->refill) {
            state->inputBuffer = nullptr;
            state->inputBytes = 0;
            state->refill(state);
        }
        // 6. The method.
        int32_t flags = state->stretchKind;
        bool analysisNeeded = false;
        // Slices take their pitch from slicePitchFactor, so pitchFactor stays 1 and the time
        // factor equals the rate. At speed 2, 2048 output values need 2048 / 0.5 = 4096 source
        // values.
        auto beatSlices = [&] {
            settings.settingsMode = 3;
            core.stretchMode = kStretchBeatSlices;
            core.pitchFactor = 1.0;
            core.slicePitchFactor = SemitonePower(pitch);
            ApplyStretchSettings(&engine);
            core.slicePitchFactor = SemitonePower(pitch);
            n = int32_t(v / core.timeFactor);
        };
        // The order of these tests matters: the first two may rewrite flags to grains, and the
        // grain test further down then picks that up.
        if (flags & kStretchMethodPitch) {
            if (core.stretchLevel < 2)
                flags = kStretchMethodGrains;
            else
                beatSlices();
        }
        if (flags & kStretchMethodBeatSlices) {
            // Below level 2, slices need a beat list already found plausible. An object judged
            // implausible stays with grains, since the analysis is not repeated.
            bool const analysed = object && (object->flags2 & kEntryBeatsAnalysed) && (object->flags2 & kEntryBeatsPlausible);
            if (analysed || core.stretchLevel >= 2) {
                beatSlices();
            } else {
                analysisNeeded = true;
                flags = kStretchMethodGrains;
            }
        }
        if (flags & kStretchMethodGrains) {
            settings.settingsMode = 1;
            core.stretchMode = kStretchGrains;
            core.pitchFactor = core.slicePitchFactor = SemitonePower(pitch);
            ApplyStretchSettings(&engine);
            // At speed 2, 2048 output values take 4096 source values at pitch 0, but 2048 at +12
            // semitones, where the time factor is 1.
            n = int32_t(std::lround(v / core.timeFactor));
        }
        if (flags & kStretchMethodResample) {
            // All three factors become the rate, so pitch follows speed as on a tape and the pitch
            // setting has no effect.
            core.forceTimeOne = 1;
            settings.settingsMode = 1;
            core.pitchFactor = core.slicePitchFactor = rate;
            core.stretchMode = kStretchGrains;
            ApplyStretchSettings(&engine);
            n = int32_t(v / rate);
        }
        if (core.pitchFactor != 1.0)
            core.passThrough = 0;
        // 7. How far to fetch ahead.
        core.source.playBufferValues = GetPlayBufferSamples();
        if (!ring.restartPending) {
            // Slices count their progress in values, grains in source frames, hence the doubling.
            // With nextSrc 10000, 100000 values fetched and n 4096, the target is 20000 - 100000 +
            // 4096 + 90000 = 14096.
            int32_t const base = (flags & kStretchMethodBeatSlices) ? core.source.valuesConsumed : 2 * core.nextSrc;
            core.source.fetchTarget = base - core.source.valuesFetched + n + kFetchLeadValues;
        }
        // 8. A reset ring restarts the core.
        if (ring.restartPending)
            RestartForBlock(*holder, state, v, n);
        // 9. The one analysis of an object's beats, then the block again.
        if (analysisNeeded && object && !(object->flags2 & kEntryBeatsAnalysed) && attempt == 0) {
            // The analysis reads the source through this same play state, so its position is saved
            // and put back.
            int32_t const saved[2] = { state->counters[0], state->counters[1] };
            if (AnalyseObjectBeats(&engine, object))
                object->flags2 |= kEntryBeatsPlausible;
            else
                object->flags2 &= ~kEntryBeatsPlausible;
            // Set for either verdict, so that the costly run happens once per object.
            object->flags2 |= kEntryBeatsAnalysed;
            ResetFetchRing(&ring);
            // ring, core and the other references into the holder are dead from here on; the next
            // pass fetches them anew.
            DestroyObjectStretcher(state);
            state->counters[0] = saved[0];
            state->counters[1] = saved[1];
            continue;
        }
        // 10. The ring ahead of the output.
        int32_t const fillTo = core.source.valuesFetched / 2 + core.source.fetchTarget / 2;
        MarkerBeats markers {};
        if (fillTo > ring.fetchedEnd)
            ReadFetchRing(&ring, nullptr, nullptr, ring.fetchedEnd, fillTo - ring.fetchedEnd, state, 0, &markers);
        // 11. The beat tracker follows the new frames.
        if ((core.stretchLevel < 2 || core.stretchMode == kStretchGrains) && core.source.fetchTarget > 0)
            FeedStretchTracker(&engine, core.source.valuesFetched / 2, core.source.fetchTarget / 2);
        // This brings valuesFetched to the consumed position plus n plus the lead. A negative
        // target lowers it, with nothing read or tracked.
        core.source.valuesFetched += core.source.fetchTarget;
        // 12. The block.
        if (n > 0 && v > 0) {
            // A block larger than any before needs larger buffers.
            if (2 * core.blockValues + 1000 > core.bufferValues && !AllocStretchBuffers(&core))
                return 0;
            core.source.valuesThisBlock = v;
            core.source.valuesNeeded = n;
            int32_t const limit = int32_t(core.source.playBufferValues * 4 + 10);
            // Just one output pointer is set, matching the sample format; the length is given in
            // frames.
            ProcessStretchBlock(&core, sixteenBit ? nullptr : static_cast<float*>(state->output),
                sixteenBit ? static_cast<int16_t*>(state->output) : nullptr, v / 2, limit);
            core.source.valuesProduced += v;
            core.source.valuesConsumed += n;
        }
        return v;
    }
    return 0;
}

} // namespace vistrel
