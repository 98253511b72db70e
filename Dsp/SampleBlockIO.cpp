/*
 * Copies frames between tracks or plain memory and a float work buffer, converting scale and
 * sample format on the way. For tracks, both functions settle the layout (one interleaved track,
 * two mono tracks or one channel), clamp the start to the track and open BlockPointers there; the
 * loops then skip frames before that start, so pointers and positions advance together. The writer
 * adds gain, divisor and clipping, and stores 16-bit tracks mostly in runs through ScaleClipRound,
 * other cases sample by sample. The run flag is polled on the way, so clearing it can leave a
 * partial block.
 */
#include "Dsp/SampleBlockIO.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/KeepProcessing.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"

namespace vistrel {

namespace {

    // Relaxed order is enough for a flag that is just polled; no other data is read on the
    // strength of it.
    bool Running() { return KeepProcessing.load(std::memory_order_relaxed) != 0; }

    inline float Clip(float value, float low, float high)
    {
        // NaN fails both comparisons below and would reach the integer casts, where its conversion
        // is undefined.
        if (value != value) // NaN
            return 0.0f;
        return value < low ? low : value > high ? high : value;
    }

    // Frames (sample positions of one channel) of a track.
    int64_t TrackFrames(const SampleInfo* track)
    {
        // The length counts values over both channels: 2000 on a stereo track is 1000 frames.
        return track->channels == 2 ? track->length / 2 : track->length;
    }

    // value × g / divisor, clipped to low .. high (NaN gives 0) and rounded
    // to the nearest integer, halves away from zero, as the rounding
    // pointer stores it into a 16-bit track; written as selects so that the
    // loop is vector code. The clipped value lies well inside the range
    // where the cut toward zero and the difference to it are exact.
    void ScaleClipRound(const float* __restrict from, int64_t stepIn, int16_t* __restrict to, int64_t count,
        float g, float divisor, float low, float high)
    {
        for (int64_t k = 0; k < count; ++k) {
            float v = from[k * stepIn] * g / divisor;
            v = v == v ? v : 0.0f;
            v = std::min(std::max(v, low), high);
            // 2.5 is cut to 2 with rest 0.5 and becomes 3; -2.5 is cut to -2 with rest -0.5 and
            // becomes -3.
            int32_t const cut = int32_t(v);
            float const rest = v - float(cut);
            to[k] = int16_t(cut + (rest >= 0.5f) - (rest <= -0.5f));
        }
    }

    // The pointers of one block: one on an interleaved stereo track, or one
    // on each mono track (the second absent for a single channel).
    struct BlockPointers {
        VPointer* a = nullptr;
        VPointer* b = nullptr;
        ~BlockPointers()
        {
            // Also releases the one pointer of a Make that failed halfway. A null b is normal
            // here, so DeleteVPointer has to accept null; a copy of this struct would delete the
            // pointers twice.
            DeleteVPointer(a, __FILE__, __LINE__);
            DeleteVPointer(b, __FILE__, __LINE__);
        }
        bool Make(const BlockIoArgs& args, bool interleaved, bool single, int64_t position, int32_t mode)
        {
            if (interleaved) {
                // An interleaved pointer counts values, so frame 100 starts at value 200.
                a = CreateSamplePointer(args.trackA, 2 * position, mode, __FILE__, __LINE__);
                return a != nullptr;
            }
            a = CreateSamplePointer(args.trackA, position, mode, __FILE__, __LINE__);
            if (!single && args.trackB)
                b = CreateSamplePointer(args.trackB, position, mode, __FILE__, __LINE__);
            return a && (single || b);
        }
    };

} // namespace

int ReadSampleBlockAsFloat(const BlockIoArgs& args)
{
    // Widened before subtracting, so distant 32-bit indices cannot overflow.
    int64_t const frames = int64_t(args.end) - args.first;
    float* const out = args.workBuffer;
    if (!out || frames <= 0)
        return 0;

    if (args.memoryMode == 1) {
        if (!args.memory) {
            std::memset(out, 0, size_t(frames) * 2 * sizeof(float));
            return 0;
        }
        for (int64_t j = 0; j < frames && Running(); ++j) {
            if (args.memoryIsFloat) {
                const float* m = static_cast<const float*>(args.memory);
                out[2 * j] = m[2 * j] * 32768.0f;
                out[2 * j + 1] = m[2 * j + 1] * 32768.0f;
            } else {
                int16_t pair[2];
                std::memcpy(pair, static_cast<const int16_t*>(args.memory) + 2 * j, sizeof pair);
                out[2 * j] = float(pair[0]);
                out[2 * j + 1] = float(pair[1]);
            }
        }
        return 1;
    }

    SampleInfo* const a = args.trackA;
    bool const single = args.singleChannelOrSkipFloor == 1;
    bool const interleaved = a && a->channels == 2;
    // An interleaved track fills pairs even when one channel is asked for; only a single mono
    // track packs one float a frame.
    int const stride = single && !interleaved ? 1 : 2;
    // Zeroed up front, so frames before the track, past the limit or not reached after a stop need
    // no further work.
    std::memset(out, 0, size_t(frames) * size_t(stride) * sizeof(float));
    if (!a)
        return 0;

    float const factor = a->memBytesPerSample == 4 && args.floatScaleOrSingleChannel == 1 ? 32768.0f : 1.0f;
    int64_t limit = std::min(args.sourceLength, TrackFrames(a));
    if (!interleaved && !single) {
        if (!args.trackB)
            return 0;
        limit = std::min(limit, TrackFrames(args.trackB));
    }
    int64_t const firstPosition = args.trackPosition + args.first;
    // With firstPosition -10 the pointers open at 0, the loop passes ten frames left as zeros, and
    // frame 10 takes position 0.
    int64_t const start = std::max<int64_t>(firstPosition, 0);
    if (start >= limit)
        return 1; // every frame lies before the start or past the end: zeros
    BlockPointers pointers;
    if (!pointers.Make(args, interleaved, single, start, kPointerRead))
        return 0;
    for (int64_t j = 0; j < frames && Running(); ++j) {
        int64_t const position = firstPosition + j;
        if (position < 0)
            continue;
        if (position >= limit)
            break;
        if (interleaved) {
            // Each read moves the pointer on one value, so left has to be fetched before right.
            out[2 * j] = ReadFloatSample(pointers.a) * factor;
            out[2 * j + 1] = ReadFloatSample(pointers.a) * factor;
        } else if (single) {
            out[j] = ReadFloatSample(pointers.a) * factor;
        } else {
            out[2 * j] = ReadFloatSample(pointers.a) * factor;
            out[2 * j + 1] = ReadFloatSample(pointers.b) * factor;
        }
    }
    return 1;
}

int64_t WriteFloatBlockToSample(const BlockIoArgs& args)
{
    int64_t const frames = int64_t(args.end) - args.first;
    const float* const in = args.workBuffer;
    if (!in || frames <= 0)
        return 0;
    float const g = float(std::pow(10.0, double(args.gainDb) * 0.05));

    if (args.memoryMode == 1) {
        if (!args.memory)
            return 0;
        int64_t j = 0;
        for (; j < frames && Running(); ++j) {
            if (args.memoryIsFloat) {
                float* m = static_cast<float*>(args.memory);
                m[2 * j] = in[2 * j] * g / 32768.0f;
                m[2 * j + 1] = in[2 * j + 1] * g / 32768.0f;
            } else {
                int16_t const pair[2] = { int16_t(Clip(in[2 * j] * g, -32767.0f, 32767.0f)),
                    int16_t(Clip(in[2 * j + 1] * g, -32767.0f, 32767.0f)) };
                std::memcpy(static_cast<int16_t*>(args.memory) + 2 * j, pair, sizeof pair);
            }
        }
        return j;
    }

    SampleInfo* const a = args.trackA;
    bool const single = args.floatScaleOrSingleChannel == 1;
    bool const interleaved = a && a->channels == 2;
    int const stride = single && !interleaved ? 1 : 2;
    bool const floatTrack = a && a->memBytesPerSample == 4;
    float divisor = args.divisor;
    // With the scaling flag a work value of 16384 becomes 0.5 on a float track (divisor 32768),
    // but stays 16384 in 16-bit memory. Without the flag the track takes values as they are, and
    // for memory 0.5 is multiplied up to 16384.
    if (floatTrack) {
        if (args.floatScale == 1)
            divisor = args.memory ? 1.0f : 32768.0f;
        else
            divisor = args.memory ? 1.0f / 32768.0f : 1.0f;
    }
    float const low = a && !floatTrack ? float(a->minValue) : -32768.0f;
    float const high = a && !floatTrack ? float(a->maxValue) : 32767.0f;

    if (args.memory) {
        // Input stride and output count differ for one channel of an interleaved layout: the left
        // value of each pair is taken and packed without gaps.
        int const values = single ? 1 : 2;
        auto* m = static_cast<int16_t*>(args.memory);
        int64_t j = 0;
        for (; j < frames && Running(); ++j)
            for (int c = 0; c < values; ++c) {
                auto const v = int16_t(Clip(in[stride * j + c] * g / divisor, low, high));
                std::memcpy(m + values * j + c, &v, sizeof v);
            }
        return j;
    }

    if (!a || (!interleaved && !single && !args.trackB))
        return 0;
    int64_t frameCount = TrackFrames(a);
    if (!interleaved && !single)
        frameCount = std::min(frameCount, TrackFrames(args.trackB));
    int64_t const firstPosition = args.trackPosition + args.first;
    // A skip floor of 99 opens the pointers at position 100 at the earliest; frames before the
    // start are not counted in the result.
    int64_t const start = std::max<int64_t>({ firstPosition, args.singleChannelOrSkipFloor + 1, 0 });
    if (start >= frameCount || start >= args.writeEnd)
        return 0;
    BlockPointers pointers;
    if (!pointers.Make(args, interleaved, single, start, kPointerRead | kPointerWrite | kPointerOverview))
        return 0;
    // An unwritten value still moves the pointer; otherwise later ones would land too early in the
    // track.
    auto put = [&](VPointer* p, float value, bool write) {
        if (write)
            WriteFloatSampleRounded(p, Clip(value * g / divisor, low, high));
        else
            SkipSample(p);
    };
    // 16-bit tracks take the written stretch in runs: each value is
    // scaled, clipped and rounded as the rounding pointer would, then the
    // run is stored a block at a time.
    bool const runs
        = !(interleaved && single) && pointers.a->step == 2 && (!pointers.b || pointers.b->step == 2);
    constexpr int64_t kRun = 1024;
    int16_t rounded[2 * kRun];
    auto scaled = [&](const float* from, int64_t stepIn, int64_t count) {
        ScaleClipRound(from, stepIn, rounded, count, g, divisor, low, high);
    };
    int64_t done = 0;
    for (int64_t j = 0; j < frames && Running(); ++j) {
        int64_t const position = firstPosition + j;
        if (position < start)
            continue;
        if (position >= args.writeEnd || position >= frameCount)
            break;
        bool const write = position >= args.writeStart;
        if (runs && write) {
            // The checks above leave each of these terms at least 1, so a run makes progress; kRun
            // keeps it within the rounded buffer, which holds 1024 stereo frames.
            int64_t const n = std::min({ kRun, frames - j, args.writeEnd - position, frameCount - position });
            if (interleaved) {
                scaled(in + 2 * j, 1, 2 * n);
                WriteShortSamples(pointers.a, rounded, 2 * n);
            } else {
                scaled(in + stride * j, stride, n);
                WriteShortSamples(pointers.a, rounded, n);
                if (!single) {
                    scaled(in + 2 * j + 1, 2, n);
                    WriteShortSamples(pointers.b, rounded, n);
                }
            }
            done += n;
            // The loop's own increment adds the last frame. The run flag is therefore polled once
            // per run, not once per frame.
            j += n - 1;
            continue;
        }
        if (interleaved) {
            put(pointers.a, in[2 * j], write);
            // The right channel keeps its old value, and the pointer moves past it to the next
            // left one.
            if (single)
                SkipSample(pointers.a);
            else
                put(pointers.a, in[2 * j + 1], write);
        } else {
            put(pointers.a, in[stride * j], write);
            if (!single)
                put(pointers.b, in[2 * j + 1], write);
        }
        // Frames passed over before writeStart count too: start 0, writeStart 50 and writeEnd 100
        // give 100 if track and block reach that far.
        ++done;
    }
    return done;
}

} // namespace vistrel
