#pragma once
// Sample pointers: cursors that read and write a track's samples one by one.
// A pointer stands on one block of its track and keeps that block's memory
// attached (a page of the cache for a file track); it moves to the next or
// previous block when it runs off the current one. A pointer in overview
// mode writes the peaks of every page it leaves into the track's overview.
//
// Failures are internal errors reported with the source file and line the
// caller passed. Thread: the user-interface thread, and the audio refill
// under the engine lock; a pointer itself is used by one thread at a time.

#include "engine/core/Lists.h"

#include <cstdint>
#include <cstring>

namespace vistrel {

struct BlockEntry;
struct ProjektInfo;
struct SampleInfo;

/// Pointer modes.
constexpr int32_t kPointerRead = 0x1;
constexpr int32_t kPointerWrite = 0x2; ///< marks the pages it attaches dirty
constexpr int32_t kPointerOverview = 0x4; ///< keeps the overview current
/// Overruns a pointer may count silently; more are reported when it is freed.
constexpr int32_t kPointerErrorLimit = 200;

/// A sample pointer (memory type 10, cleared), kept in its track's pointer list.
struct VPointer {
    ListNode node; ///< link in the track's pointer list
    SampleInfo* track;
    BlockEntry* block; ///< current block
    int32_t step; ///< bytes per sample: 1, 2 or 4
    uint8_t* current; ///< current address inside the block's memory
    uint8_t* start; ///< start of the block's memory
    uint8_t* end; ///< start plus the block's size
    int32_t mode; ///< kPointerRead, kPointerWrite, kPointerOverview
    int64_t progressStart; ///< sample positions of a bound progress display
    int64_t progressEnd;
    int32_t progressFlag;
    int32_t errorCount; ///< tries to run past the first or last block
    ProjektInfo* project; ///< the wave project whose track list holds the track, or null
    VPointer* overviewPointer; ///< write pointer into the overview kept between pages
};

/// A pointer on sample `position` of `track` with `mode` and `step` bytes per
/// sample, its block attached. Null without a message at the track's length;
/// a negative or larger position reports "AdressError in CreateVPointer".
/// Null also when no memory or page can be had. May load a page; allocates.
VPointer* CreateVPointer(
    SampleInfo* track, int64_t position, int32_t mode, int32_t step, const char* sourceFile, long line);
/// CreateVPointer with step 1, 2 or 4, refused for a track of another width.
VPointer* CreateBytePointer(
    SampleInfo* track, int64_t position, int32_t mode, const char* sourceFile, long line);
VPointer* CreateShortPointer(
    SampleInfo* track, int64_t position, int32_t mode, const char* sourceFile, long line);
VPointer* CreateFloatPointer(
    SampleInfo* track, int64_t position, int32_t mode, const char* sourceFile, long line);
/// CreateVPointer with the track's own width.
VPointer* CreateSamplePointer(
    SampleInfo* track, int64_t position, int32_t mode, const char* sourceFile, long line);

/// Writes the current page's peaks into the overview (overview mode),
/// reports more than 200 overruns ("WriteErrors in NextPage", "ReadErrors in
/// NextPage" or "Bad Mode in NextPage"), releases the page and frees the
/// pointer. Null does nothing.
void FreeVPointer(VPointer* pointer, const char* sourceFile, long line);
void DeleteVPointer(VPointer* pointer, const char* sourceFile, long line);

/// Moves to the first sample of the next block (the previous block's last
/// sample for PrevPage). At the end (start) of the track the pointer stays
/// on the last (first) sample, counts an overrun and gives 0; 0 also when no
/// page can be attached. May load and write pages.
int NextPage(VPointer* pointer);
int PrevPage(VPointer* pointer);

/// Places the pointer on sample `position` of its track. 0 for a null
/// pointer, a position beyond the length, or no page.
int MovePointer(VPointer* pointer, int64_t position);

/// The current sample as a float (integers by their value), then one step
/// on; 0.0 for a null pointer.
inline float ReadFloatSample(VPointer* pointer);
/// Stores `value` at the current sample, then one step on. 8- and 16-bit
/// tracks clip to their range and cut the fraction toward zero; the rounded
/// form rounds 16-bit values to the nearest integer first.
inline void WriteFloatSample(VPointer* pointer, float value);
void WriteFloatSampleRounded(VPointer* pointer, float value);
/// One step on.
void SkipSample(VPointer* pointer);

// Run access: many samples in one call.
//
// These move `count` samples between the pointer and a caller's buffer with
// one loop per sample width, walking across block (page) boundaries inside
// the call. They give exactly what `count` calls of the per-sample accessors
// would, and leave the pointer where those calls would leave it: on the
// sample after the run, or, when the run ends at the track's last sample, on
// that sample with one overrun counted (see NextPage). A run never goes past
// the end of the track: the result is the number of samples transferred,
// which is less than `count` only when the track ends first (or a page
// cannot be attached); the rest of the buffer is left as it was.
// A null pointer, one standing on nothing and a count of 0 or less give 0.
//
// Values are those of the per-sample calls: integer tracks by their integer
// value (an 8-bit track gives -128..127, not scaled), float tracks as
// stored. Writing clips to the track's range and cuts fractions toward zero,
// as WriteFloatSample does (NaN stores 0).
//
// The pointer needs kPointerRead for reading and kPointerWrite for writing,
// as for the per-sample calls; the modes are not checked here.

/// Reads `count` samples as floats into `out`.
int64_t ReadFloatSamples(VPointer* pointer, float* out, int64_t count);
/// Writes `count` floats from `in`.
int64_t WriteFloatSamples(VPointer* pointer, const float* in, int64_t count);
/// Reads `count` samples as 16-bit integers into `out`: a 16-bit track as
/// stored, an 8-bit track by value, a float track clipped to -32768..32767
/// and cut toward zero (NaN gives 0).
int64_t ReadShortSamples(VPointer* pointer, int16_t* out, int64_t count);
/// Writes `count` 16-bit integers from `in`: an 8-bit track clips them to
/// -128..127, a float track stores their value.
int64_t WriteShortSamples(VPointer* pointer, const int16_t* in, int64_t count);

namespace detail {
    // The per-sample accessors at a block's last sample (and for a pointer
    // that stands on nothing): the full calls, which move on to the next
    // block.
    float ReadFloatSampleAndMove(VPointer* pointer);
    void WriteFloatSampleAndMove(VPointer* pointer, float value);

    // True when one step from the current sample stays inside the block
    // (never for a pointer standing on nothing: its addresses are null).
    inline bool StepStaysInBlock(const VPointer* pointer)
    {
        return pointer && pointer->end - pointer->current > pointer->step;
    }

    inline float ClipSample(float value, float low, float high)
    {
        if (value != value) // NaN
            return 0.0f;
        return value < low ? low : value > high ? high : value;
    }
} // namespace detail

// Inside a block the per-sample accessors are inline; only the step off a
// block's end takes the call.

inline float ReadFloatSample(VPointer* pointer)
{
    // The room for one step is checked on the addresses as numbers: a
    // pointer standing on nothing (null addresses) takes the full call too.
    if (!pointer
        || reinterpret_cast<std::uintptr_t>(pointer->current) + std::uintptr_t(pointer->step)
            >= reinterpret_cast<std::uintptr_t>(pointer->end)) [[unlikely]]
        return detail::ReadFloatSampleAndMove(pointer);
    uint8_t* const at = pointer->current;
    int32_t const step = pointer->step;
    pointer->current = at + step;
    if (step == 2) [[likely]] {
        int16_t sample;
        std::memcpy(&sample, at, 2);
        return float(sample);
    }
    if (step == 1)
        return float(int8_t(*at));
    float value;
    std::memcpy(&value, at, 4);
    return value;
}

inline void WriteFloatSample(VPointer* pointer, float value)
{
    if (!detail::StepStaysInBlock(pointer)) {
        detail::WriteFloatSampleAndMove(pointer, value);
        return;
    }
    switch (pointer->step) {
    case 1:
        *pointer->current = uint8_t(int8_t(detail::ClipSample(value, -128.0f, 127.0f)));
        break;
    case 2: {
        auto const sample = int16_t(detail::ClipSample(value, -32768.0f, 32767.0f));
        std::memcpy(pointer->current, &sample, 2);
        break;
    }
    default:
        std::memcpy(pointer->current, &value, 4);
        break;
    }
    pointer->current += pointer->step;
}

/// The sample position the pointer stands on.
int64_t PointerPosition(const VPointer* pointer);

/// String-table texts of the progress displays started here.
constexpr int32_t kTextCalculatingDisplayData = 1894;
constexpr int32_t kTextCalculatingDistortion = 1904;

/// Binds a status-line progress to `pointer`: sets the engine's progress
/// flag, stores [start, end) (sample positions of the track) in the pointer,
/// sets its progress flag and asks the shell to start the progress with the
/// string-table text `textId` (the flags go to the shell unused). Every later
/// block change of the pointer draws the progress up to the new block;
/// freeing the pointer ends it. Nothing for a null pointer. Thread: the
/// user-interface thread only, like every progress call here.
void StartPointerProgress(
    VPointer* pointer, int64_t start, int64_t end, int32_t textId, int32_t flagA, int32_t flagB);
/// The same on the engine's own progress record, for work without a pointer.
void StartProgress(int64_t start, int64_t end, int32_t textId, int32_t flagA, int32_t flagB);
/// Draws the engine's own progress up to `position`; nothing while no
/// progress runs.
void ShowProgress(int64_t position);
/// Clears the engine's progress flag and restores the status line.
void EndProgress();
/// StartPointerProgress over [start, start + length) with text 1904
/// "Calculating distortion...".
void StartDistortionProgress(VPointer* pointer, int64_t start, int64_t length, int32_t flagA, int32_t flagB);

} // namespace vistrel
