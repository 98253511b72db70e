/*
 * Walks a track's samples with a cursor that keeps one block's page attached and swaps it for a
 * neighbour's when it runs off an end. Creation links the pointer into its track's list, finds the
 * block, attaches the page and only then derives the addresses. Single samples and runs both leave
 * a block through NextPage, which has the old page's peaks built, releases the page and attaches
 * the next. When a move gets no page, block and addresses become null, and the accessors test for
 * that. Progress needs two flags, one engine-wide and one in the pointer.
 */
#include "engine/samples/VPointer.h"

#include "engine/samples/BlockEntry.h"
#include "engine/core/EngineState.h"
#include "engine/core/EscapeStopsProcessing.h"
#include "engine/core/Memory.h"
#include "engine/core/Messages.h"
#include "engine/samples/Overview.h"
#include "engine/samples/PageCache.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/ShellService.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    // Unlinks through `track`, so `track` and the list link must be set before this may run. It
    // releases no page: callers either never got one or called FreePage first.
    void Discard(VPointer* pointer)
    {
        RemoveNode(&pointer->node, &pointer->track->pointerCount);
        MyGlobalFreeMem(pointer, int32_t(sizeof(VPointer)), kMemVPointer);
    }


    // A pointer whose block could not be attached stands on nothing: its
    // accessors do nothing and freeing it releases no page.
    void StandOnNothing(VPointer* pointer)
    {
        pointer->block = nullptr;
        pointer->start = pointer->end = pointer->current = nullptr;
    }

    // Needs an attached page, because `memory` is read here. `size` counts bytes: 16384 samples of
    // 2 bytes put `end` at start + 32768. `current` keeps its old value, and the callers set it
    // afterwards.
    void StandOnBlock(VPointer* pointer)
    {
        pointer->start = static_cast<uint8_t*>(pointer->block->memory);
        pointer->end = pointer->start + pointer->block->size;
    }

    // Leaves the current block and attaches `next`; false (standing on
    // nothing) when no page can be had for it.
    bool ChangeBlock(VPointer* pointer, BlockEntry* next)
    {
        // The old page goes back while `block` still names the old block; after the assignment the
        // pointer would name a page it does not hold yet.
        FreePage(pointer);
        pointer->block = next;
        if (!AllocPage(pointer)) {
            StandOnNothing(pointer);
            return false;
        }
        StandOnBlock(pointer);
        return true;
    }

    bool ProgressRuns()
    {
        const EngineInfo* engine = Engine();
        return engine && engine->progressOn;
    }

    // After a page change: the pointer's bound progress follows its block;
    // a long process may be stopped there.
    void AdvanceProgress(const VPointer* pointer)
    {
        // EndProgress clears the engine's flag but not the pointer's, so both are asked before
        // drawing.
        if (pointer->progressFlag && pointer->block && ProgressRuns()) {
            Shell().DrawPointerProgress(*pointer, *pointer->block);
            PollEscapeDuringProcess();
        }
    }

    // The wave project whose track list holds `track`. Walks take no lock:
    // the lists change only on the user-interface thread, with playback
    // stopped.
    ProjektInfo* WaveProjektOf(const SampleInfo* track)
    {
        const EngineInfo* engine = Engine();
        if (!engine)
            return nullptr;
        // The casts from list node to record rely on the node being the first member of
        // ProjektInfo and SampleInfo. Tracks are compared by address; one found in no wave project
        // gives null.
        for (ListNode* p = FirstNode(&engine->waveProjekts); p; p = NextNode(p)) {
            auto* project = reinterpret_cast<ProjektInfo*>(p);
            for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
                if (reinterpret_cast<const SampleInfo*>(t) == track)
                    return project;
        }
        return nullptr;
    }

    // Needs a non-null `current`. Landing exactly on `end` already leaves the block: with 8 bytes
    // of 2-byte samples the fourth step reaches start + 8 and calls NextPage, which in the track's
    // last block goes back to start + 6.
    void StepOn(VPointer* pointer)
    {
        pointer->current += pointer->step;
        if (pointer->current >= pointer->end)
            NextPage(pointer);
    }

    // The fixed step must equal the track's width, so another width, or a null track, is refused
    // before anything is allocated. Position checks are left to CreateVPointer.
    VPointer* CreateTyped(SampleInfo* track, int64_t position, int32_t mode, int32_t step,
        const char* refusal, const char* sourceFile, long line)
    {
        if (!track || track->memBytesPerSample != step) {
            InternalError(refusal, __FILE__, __LINE__);
            return nullptr;
        }
        return CreateVPointer(track, position, mode, step, sourceFile, line);
    }

    // NaN compares false with both bounds and would come through unchanged, and converting NaN or
    // an out-of-range float to an integer is undefined, hence the separate test. With the 8-bit
    // bounds 200 gives 127 and -300 gives -128.
    float Clip(float value, float low, float high)
    {
        if (std::isnan(value))
            return 0.0f;
        return value < low ? low : value > high ? high : value;
    }

} // namespace

VPointer* CreateVPointer(
    SampleInfo* track, int64_t position, int32_t mode, int32_t step, const char* sourceFile, long line)
{
    if (!track || position < 0 || position > track->length) {
        InternalError("AdressError in CreateVPointer", sourceFile, line);
        return nullptr;
    }
    // The length is accepted as a position but has no sample to stand on, so callers must be ready
    // for null even with a valid track. Position 0 of an empty track ends here too.
    if (position == track->length)
        return nullptr;
    auto* pointer = static_cast<VPointer*>(MyGlobalAllocMemPtr(int32_t(sizeof(VPointer)), kMemVPointer));
    if (!pointer) {
        InternalError("No memory for VPointer !", sourceFile, line);
        return nullptr;
    }
    // The pointer joins the track's list before the block is looked up, so every later failure can
    // go through Discard, which unlinks it from that list.
    pointer->track = track;
    AddTail(&track->pointers, &pointer->node, &track->pointerCount);
    BlockEntry* block = FindBlockEntry(track, position);
    if (!block) {
        InternalError("No FindBlockEntry for adress in CreateVPointer", sourceFile, line);
        Discard(pointer);
        return nullptr;
    }
    pointer->block = block;
    pointer->project = WaveProjektOf(track);
    // The mode has to be in place before AllocPage, since a write pointer's pages are marked dirty
    // as they are attached.
    pointer->mode = mode;
    pointer->step = step;
    pointer->progressFlag = 0;
    pointer->errorCount = 0;
    pointer->overviewPointer = nullptr;
    if (!AllocPage(pointer)) {
        Discard(pointer);
        return nullptr;
    }
    StandOnBlock(pointer);
    // The distance into the block is scaled to bytes: position 20000 in a block that starts at
    // sample 16384 with step 2 gives 3616 * 2 = 7232 bytes after `start`.
    pointer->current = pointer->start + (position - block->firstSample) * step;
    return pointer;
}

VPointer* CreateBytePointer(
    SampleInfo* track, int64_t position, int32_t mode, const char* sourceFile, long line)
{
    return CreateTyped(
        track, position, mode, 1, "Cannot allocate BytePointer for other sample", sourceFile, line);
}

VPointer* CreateShortPointer(
    SampleInfo* track, int64_t position, int32_t mode, const char* sourceFile, long line)
{
    return CreateTyped(
        track, position, mode, 2, "Cannot allocate ShortPointer for other sample", sourceFile, line);
}

VPointer* CreateFloatPointer(
    SampleInfo* track, int64_t position, int32_t mode, const char* sourceFile, long line)
{
    return CreateTyped(
        track, position, mode, 4, "Cannot allocate FloatPointer for other sample", sourceFile, line);
}

VPointer* CreateSamplePointer(
    SampleInfo* track, int64_t position, int32_t mode, const char* sourceFile, long line)
{
    // Without a track the width is passed as 0 and never used, because CreateVPointer reports the
    // null track first.
    return CreateVPointer(track, position, mode, track ? track->memBytesPerSample : 0, sourceFile, line);
}

void FreeVPointer(VPointer* pointer, const char* sourceFile, long line)
{
    if (!pointer)
        return;
    // The peaks are taken first, while the samples are still attached and the overview pointer is
    // still open.
    BuildSubSampleForPage(pointer, false);
    if (pointer->overviewPointer) {
        // The overview pointer is a full VPointer, so the recursion releases its page and unlinks
        // it from its own track's list.
        FreeVPointer(pointer->overviewPointer, sourceFile, line);
        pointer->overviewPointer = nullptr;
    }
    // Up to 200 overruns stay silent; from 201 on there is one report per pointer. A mode with
    // both bits set is reported as a write error, since that bit is tested first.
    if (pointer->errorCount > kPointerErrorLimit) {
        const char* message = (pointer->mode & kPointerWrite) ? "WriteErrors in NextPage"
            : (pointer->mode & kPointerRead)                  ? "ReadErrors in NextPage"
                                                              : "Bad Mode in NextPage";
        InternalError(message, sourceFile, line);
    }
    FreePage(pointer);
    if (pointer->progressFlag)
        EndProgress();
    Discard(pointer);
}

void DeleteVPointer(VPointer* pointer, const char* sourceFile, long line)
{
    FreeVPointer(pointer, sourceFile, line);
}

int NextPage(VPointer* pointer)
{
    if (!pointer) {
        InternalError("No BP in NextPage", __FILE__, __LINE__);
        return 0;
    }
    if (!pointer->block)
        return 0;
    ListNode* next = NextNode(&pointer->block->node);
    if (!next) {
        // The caller has already moved one step past the end, so one step back puts the pointer on
        // the last sample again. Further reads there return that same sample and add one overrun
        // each.
        pointer->current -= pointer->step;
        ++pointer->errorCount;
        return 0;
    }
    // Peaks are built from the page being left, so this comes before ChangeBlock releases it.
    BuildSubSampleForPage(pointer, false);
    if (!ChangeBlock(pointer, AsBlock(next)))
        return 0;
    AdvanceProgress(pointer);
    pointer->current = pointer->start;
    return 1;
}

int PrevPage(VPointer* pointer)
{
    if (!pointer) {
        InternalError("No BP in PrevPage", __FILE__, __LINE__);
        return 0;
    }
    if (!pointer->block)
        return 0;
    ListNode* previous = PrevNode(&pointer->block->node);
    if (!previous) {
        // Here the caller has stepped below `start`, so the correction at the first block goes
        // forward by one step.
        pointer->current += pointer->step;
        ++pointer->errorCount;
        return 0;
    }
    BuildSubSampleForPage(pointer, false);
    if (!ChangeBlock(pointer, AsBlock(previous)))
        return 0;
    AdvanceProgress(pointer);
    // `end` is exclusive, so going backwards the walk resumes one step before it: with step 2 the
    // last sample begins at end - 2.
    pointer->current = pointer->end - pointer->step;
    return 1;
}

int MovePointer(VPointer* pointer, int64_t position)
{
    // A negative position would place the pointer before its block's memory.
    if (!pointer || position < 0 || position > pointer->track->length)
        return 0;
    // A pointer moving on (a reader going through the track) finds its block
    // from the one it stands on: the blocks lie in order, so none before it
    // can hold the position, and a long track's list is not walked from
    // its head for every move.
    BlockEntry* block = nullptr;
    // `endSample` is exclusive, so the first block whose end exceeds the position holds it: for
    // 20000, a block ending at 16384 is passed over and one ending at 32768 is taken. A backward
    // move, or a pointer standing on nothing, searches through the track instead, so a pointer
    // that lost its page can be placed again.
    if (pointer->block && position >= pointer->block->firstSample) {
        for (ListNode* node = &pointer->block->node; node && !block; node = NextNode(node))
            if (AsBlock(node)->endSample > position)
                block = AsBlock(node);
    } else {
        block = FindBlockEntry(pointer->track, position);
    }
    if (!block) {
        InternalError("No BlockEntry for adress in MovePointer", __FILE__, __LINE__);
        return 0;
    }
    // Runs even when the target is the block already attached: its page is released and attached
    // again. On failure the pointer stands on nothing, whereas a position without a block leaves
    // it where it was.
    if (!ChangeBlock(pointer, block))
        return 0;
    pointer->current = pointer->start + (position - block->firstSample) * pointer->step;
    return 1;
}

namespace detail {

    float ReadFloatSampleAndMove(VPointer* pointer)
    {
        if (!pointer || !pointer->current)
            return 0.0f;
        float value;
        switch (pointer->step) {
        case 1:
            value = float(int8_t(*pointer->current));
            break;
        case 2: {
            int16_t sample;
            std::memcpy(&sample, pointer->current, 2);
            value = float(sample);
            break;
        }
        default:
            std::memcpy(&value, pointer->current, 4);
            break;
        }
        // The value is taken before the step, because StepOn may release the page it came from.
        StepOn(pointer);
        return value;
    }

    void WriteFloatSampleAndMove(VPointer* pointer, float value)
    {
        if (!pointer || !pointer->current)
            return;
        switch (pointer->step) {
        case 1:
            *pointer->current = uint8_t(int8_t(Clip(value, -128.0f, 127.0f)));
            break;
        case 2: {
            // Clipping comes before the cast, which cuts toward zero: -1.7 stores -1 and 40000
            // stores 32767.
            auto const sample = int16_t(Clip(value, -32768.0f, 32767.0f));
            std::memcpy(pointer->current, &sample, 2);
            break;
        }
        // A float track stores the value untouched: no clipping, and NaN stays NaN.
        default:
            std::memcpy(pointer->current, &value, 4);
            break;
        }
        StepOn(pointer);
    }

} // namespace detail

namespace {

    // The sample kernels of the run access: one plain loop per width and
    // direction, over samples that lie inside one block.

    void BytesToFloats(const uint8_t* from, float* to, int64_t n)
    {
        auto const* in = reinterpret_cast<const int8_t*>(from);
        for (int64_t i = 0; i < n; ++i)
            to[i] = float(in[i]);
    }

    void ShortsToFloats(const uint8_t* from, float* to, int64_t n)
    {
        auto const* in = reinterpret_cast<const int16_t*>(from);
        for (int64_t i = 0; i < n; ++i)
            to[i] = float(in[i]);
    }

    void FloatsToFloats(const uint8_t* from, float* to, int64_t n) { std::memcpy(to, from, size_t(n) * 4); }

    void FloatsToBytes(const float* from, uint8_t* to, int64_t n)
    {
        auto* out = reinterpret_cast<int8_t*>(to);
        for (int64_t i = 0; i < n; ++i)
            out[i] = int8_t(Clip(from[i], -128.0f, 127.0f));
    }

    void FloatsToShorts(const float* from, uint8_t* to, int64_t n)
    {
        auto* out = reinterpret_cast<int16_t*>(to);
        for (int64_t i = 0; i < n; ++i)
            out[i] = int16_t(Clip(from[i], -32768.0f, 32767.0f));
    }

    void FloatsToFloatsOut(const float* from, uint8_t* to, int64_t n) { std::memcpy(to, from, size_t(n) * 4); }

    // The sign is kept and nothing is scaled: a stored -128 becomes -128, not -32768.
    void BytesToShorts(const uint8_t* from, int16_t* to, int64_t n)
    {
        auto const* in = reinterpret_cast<const int8_t*>(from);
        for (int64_t i = 0; i < n; ++i)
            to[i] = in[i];
    }

    void ShortsToShorts(const uint8_t* from, int16_t* to, int64_t n) { std::memcpy(to, from, size_t(n) * 2); }

    void StoredFloatsToShorts(const uint8_t* from, int16_t* to, int64_t n)
    {
        auto const* in = reinterpret_cast<const float*>(from);
        for (int64_t i = 0; i < n; ++i)
            to[i] = int16_t(Clip(in[i], -32768.0f, 32767.0f));
    }

    void ShortsToBytes(const int16_t* from, uint8_t* to, int64_t n)
    {
        auto* out = reinterpret_cast<int8_t*>(to);
        for (int64_t i = 0; i < n; ++i) {
            int16_t const v = from[i];
            // Whole numbers need only the range check, done before narrowing: 300 stores 127,
            // where a bare cast would wrap to 44.
            out[i] = int8_t(v < -128 ? -128 : v > 127 ? 127 : v);
        }
    }

    void ShortsToShortsOut(const int16_t* from, uint8_t* to, int64_t n) { std::memcpy(to, from, size_t(n) * 2); }

    void ShortsToStoredFloats(const int16_t* from, uint8_t* to, int64_t n)
    {
        auto* out = reinterpret_cast<float*>(to);
        for (int64_t i = 0; i < n; ++i)
            out[i] = float(from[i]);
    }

    // Walks `count` samples block by block; `kernel(current, done, n)`
    // transfers n samples that lie inside the current block. At the block's
    // end the pointer moves on as the per-sample calls do; when it cannot
    // (track end, no page) the run stops there.
    template <typename Kernel> int64_t Run(VPointer* pointer, int64_t count, Kernel kernel)
    {
        if (!pointer || !pointer->current || count <= 0)
            return 0;
        int64_t done = 0;
        while (done < count) {
            // Whole samples left in the block. For count 10 with 4 left, the first pass moves 4
            // and the next takes up to 6 from the following block, with done = 4 as the offset
            // into the caller's buffer.
            int64_t const inBlock = (pointer->end - pointer->current) / pointer->step;
            int64_t const n = std::min(count - done, inBlock);
            // Without this a block with no whole sample left would loop forever.
            if (n <= 0)
                break;
            kernel(pointer->current, done, n);
            done += n;
            pointer->current += n * pointer->step;
            // Tested even when the run is complete, so a run ending at a block's end leaves the
            // pointer on the next block. At the track's end NextPage steps back and counts one
            // overrun, and `done` still includes the last sample.
            if (pointer->current >= pointer->end && !NextPage(pointer))
                break;
        }
        return done;
    }

} // namespace

int64_t ReadFloatSamples(VPointer* pointer, float* out, int64_t count)
{
    if (!pointer)
        return 0;
    // The kernel is picked once per call, so the sample loops carry no branch on the width. Run
    // checks for null as well, but `step` is read before it is called.
    switch (pointer->step) {
    case 1:
        return Run(pointer, count, [out](uint8_t* at, int64_t done, int64_t n) { BytesToFloats(at, out + done, n); });
    case 2:
        return Run(pointer, count, [out](uint8_t* at, int64_t done, int64_t n) { ShortsToFloats(at, out + done, n); });
    default:
        return Run(pointer, count, [out](uint8_t* at, int64_t done, int64_t n) { FloatsToFloats(at, out + done, n); });
    }
}

int64_t WriteFloatSamples(VPointer* pointer, const float* in, int64_t count)
{
    if (!pointer)
        return 0;
    switch (pointer->step) {
    case 1:
        return Run(pointer, count, [in](uint8_t* at, int64_t done, int64_t n) { FloatsToBytes(in + done, at, n); });
    case 2:
        return Run(pointer, count, [in](uint8_t* at, int64_t done, int64_t n) { FloatsToShorts(in + done, at, n); });
    default:
        return Run(pointer, count, [in](uint8_t* at, int64_t done, int64_t n) { FloatsToFloatsOut(in + done, at, n); });
    }
}

int64_t ReadShortSamples(VPointer* pointer, int16_t* out, int64_t count)
{
    if (!pointer)
        return 0;
    switch (pointer->step) {
    case 1:
        return Run(pointer, count, [out](uint8_t* at, int64_t done, int64_t n) { BytesToShorts(at, out + done, n); });
    case 2:
        return Run(pointer, count, [out](uint8_t* at, int64_t done, int64_t n) { ShortsToShorts(at, out + done, n); });
    default:
        return Run(pointer, count,
            [out](uint8_t* at, int64_t done, int64_t n) { StoredFloatsToShorts(at, out + done, n); });
    }
}

int64_t WriteShortSamples(VPointer* pointer, const int16_t* in, int64_t count)
{
    if (!pointer)
        return 0;
    switch (pointer->step) {
    case 1:
        return Run(pointer, count, [in](uint8_t* at, int64_t done, int64_t n) { ShortsToBytes(in + done, at, n); });
    case 2:
        return Run(pointer, count, [in](uint8_t* at, int64_t done, int64_t n) { ShortsToShortsOut(in + done, at, n); });
    default:
        return Run(pointer, count,
            [in](uint8_t* at, int64_t done, int64_t n) { ShortsToStoredFloats(in + done, at, n); });
    }
}

void WriteFloatSampleRounded(VPointer* pointer, float value)
{
    // Rounding comes before the clip in WriteFloatSample: 1.7 stores 2 instead of 1, and -2.5
    // stores -3, since std::round sends halves away from zero. 8-bit tracks are still cut.
    if (pointer && pointer->step == 2 && !std::isnan(value))
        value = std::round(value);
    WriteFloatSample(pointer, value);
}

void SkipSample(VPointer* pointer)
{
    if (pointer && pointer->current)
        StepOn(pointer);
}

int64_t PointerPosition(const VPointer* pointer)
{
    if (!pointer || !pointer->block)
        return 0;
    // Inverse of the address calculation in MovePointer: 7232 bytes at step 2 in a block starting
    // at 16384 give 16384 + 3616 = 20000.
    return pointer->block->firstSample + (pointer->current - pointer->start) / pointer->step;
}

void StartPointerProgress(
    VPointer* pointer, int64_t start, int64_t end, int32_t textId, int32_t flagA, int32_t flagB)
{
    EngineInfo* engine = Engine();
    if (!pointer || !engine)
        return;
    // There is one flag for the whole engine, so a second progress shares it, and ending either
    // one stops the drawing of both.
    engine->progressOn = 1;
    pointer->progressStart = start;
    pointer->progressEnd = end;
    pointer->progressFlag = 1;
    Shell().StartStatusProgress(textId, flagA, flagB);
}

void StartProgress(int64_t start, int64_t end, int32_t textId, int32_t flagA, int32_t flagB)
{
    EngineInfo* engine = Engine();
    if (!engine)
        return;
    // No pointer is bound here, so the caller has to call EndProgress itself.
    engine->progressOn = 1;
    engine->progressStart = start;
    engine->progressEnd = end;
    Shell().StartStatusProgress(textId, flagA, flagB);
}

void ShowProgress(int64_t position)
{
    if (ProgressRuns()) {
        Shell().DrawProgressMark(position);
        PollEscapeDuringProcess();
    }
}

void EndProgress()
{
    // The status bar is repainted even without an engine record or a running progress.
    if (EngineInfo* engine = Engine())
        engine->progressOn = 0;
    Shell().RepaintStatusBar();
}

void StartDistortionProgress(VPointer* pointer, int64_t start, int64_t length, int32_t flagA, int32_t flagB)
{
    // The end is exclusive: start 1000 and length 500 give 1500.
    StartPointerProgress(pointer, start, start + length, kTextCalculatingDistortion, flagA, flagB);
}

} // namespace vistrel
