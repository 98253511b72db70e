/*
 * Resamples the mixed audio block by block and regroups the result into video-frame lengths.
 * Feeding interpolates into outBuffer until `filled` reaches `target`; the frame is then read, and
 * ConsumeRateConverterFrame must follow before the next feed, which fails on a complete frame. A
 * surplus stays in the buffer and can already complete the next frame. The interpolator state
 * carries the last pair and the fraction from block to block, so the borders leave no jump.
 */
#include "media/export/ExportRateConverter.h"

#include "engine/core/Memory.h"

#include <cstring>
#include <new>

namespace vistrel {

namespace {

    // Writes to the record once both allocations have succeeded, so a failed growth leaves the old
    // buffers in place.
    bool AllocBuffers(ExportRateConverter& c, int32_t bytes)
    {
        auto* out = static_cast<int16_t*>(MyGlobalAllocMemPtr(bytes, kMemEffectBuffer));
        void* spare = MyGlobalAllocMemPtr(bytes, kMemEffectBuffer);
        if (!out || !spare) {
            if (out)
                MyGlobalFreeMem(out, bytes, kMemEffectBuffer);
            if (spare)
                MyGlobalFreeMem(spare, bytes, kMemEffectBuffer);
            return false;
        }
        std::memset(out, 0, size_t(bytes));
        std::memset(spare, 0, size_t(bytes));
        c.outBuffer = out;
        c.spareBuffer = spare;
        c.capacityBytes = bytes;
        return true;
    }

    void FreeBuffers(ExportRateConverter& c)
    {
        if (c.outBuffer)
            MyGlobalFreeMem(c.outBuffer, c.capacityBytes, kMemEffectBuffer);
        if (c.spareBuffer)
            MyGlobalFreeMem(c.spareBuffer, c.capacityBytes, kMemEffectBuffer);
        c.outBuffer = nullptr;
        c.spareBuffer = nullptr;
        c.capacityBytes = 0;
    }

} // namespace

int32_t FrameBlockLength(int64_t framesDone, double perFrame, int64_t totalOut)
{
    // The length comes from the running total, so rounding errors do not add up. With 1601.6016
    // pairs per frame the first is int(1602.10) = 1602, the second int(3203.20 - 1602 + 0.5) =
    // 1601, the third int(4804.80 - 3203 + 0.5) = 1602.
    return int32_t(double(framesDone + 1) * perFrame - double(totalOut) + 0.5);
}

win::HRESULT InitRateConverter(ExportRateConverter& c, int32_t inRate, int32_t outRate, double framesPerSecond,
    int32_t bitsPerSample, int32_t channels)
{
    if (bitsPerSample != 16 || channels != 2 || inRate <= 0 || outRate <= 0 || !(framesPerSecond > 0))
        return win::E_FAIL;
    // Frees what an earlier setup left, so the record must be default-initialised or come from
    // such a setup.
    DestroyRateConverter(c);
    c.inRate = inRate;
    c.outRate = outRate;
    c.framesPerSecond = framesPerSecond;
    c.bitsPerSample = bitsPerSample;
    c.channels = channels;
    c.ratio = double(outRate) / double(inRate);
    // From 44100 to 48000 Hz the ratio is about 1.088 and the step 60211, a little under one input
    // pair per output pair.
    c.step = int32_t(65536.0 / c.ratio);
    c.samplesPerFrame = double(outRate) / framesPerSecond;
    // A step cut down to 0 would never advance the position, and InterpolatePairs would not
    // return.
    if (!(c.ratio > 0) || !(c.samplesPerFrame > 0) || c.step <= 0)
        return win::E_FAIL;
    // Twice a frame at four bytes per pair: 1920 pairs per frame give 1921 x 8 = 15368 bytes, room
    // for 3842 pairs.
    if (!AllocBuffers(c, int32_t(c.samplesPerFrame + 1) * 8))
        return win::E_FAIL;
    c.framesDone = 0;
    c.totalOut = 0;
    c.filled = 0;
    c.target = FrameBlockLength(0, c.samplesPerFrame, 0);
    c.state = new (std::nothrow) InterpolatorState {};
    return c.state ? win::S_OK : win::E_FAIL;
}

int32_t MaxPairsFor(const InterpolatorState& state, int32_t count, int32_t step)
{
    // The position runs from its current value to at most count x 65536
    // above 65536 before the last pair is taken; one output per step.
    int64_t const span = int64_t(count) * 65536 + 65536 - state.position;
    return step > 0 ? int32_t(span / step + 2) : 0;
}

int32_t InterpolatePairs(InterpolatorState& s, int32_t count, int32_t step)
{
    int32_t produced = 0;
    int32_t p = s.position;
    int32_t n = count;
    const int16_t* src = s.source;
    int16_t* dst = s.destination;
    if (n <= 0)
        return 0;
    for (;;) {
        // The return comes before `src` is read again, since the pair after the last belongs to
        // the next block. With a step above 65536 the saved position may still be 65536 or more,
        // and the next call goes on skipping from there. The start value 65536 makes the very
        // first pair `previous` before anything is written.
        while (p >= 65536) {
            p -= 65536;
            s.previous[0] = src[0];
            s.previous[1] = src[1];
            src += 2;
            if (--n == 0) {
                s.source = src;
                s.destination = dst;
                s.position = p;
                return produced;
            }
        }
        // The product needs 64 bits, as both factors can reach 65535. Halfway, at p = 32768, 100
        // and 200 give 150.
        int32_t const l = s.previous[0] + int32_t((int64_t(p) * (int32_t(src[0]) - s.previous[0])) >> 16);
        int32_t const r = s.previous[1] + int32_t((int64_t(p) * (int32_t(src[1]) - s.previous[1])) >> 16);
        dst[0] = int16_t(l);
        dst[1] = int16_t(r);
        dst += 2;
        ++produced;
        p += step;
    }
}

win::HRESULT FeedRateConverter(ExportRateConverter& c, const int16_t* input, int32_t bytes)
{
    if (!input || bytes <= 0 || !c.outBuffer || !c.spareBuffer || !c.state || !(c.ratio > 0)
        || !(c.samplesPerFrame > 0) || c.filled >= c.target)
        return win::E_FAIL;
    int32_t const pairs = bytes / 4;
    // The buffer holds about two frames; a block longer than a frame plus a
    // surplus could write past it, so it grows to what this block can give.
    int64_t const needed = (int64_t(c.filled) + MaxPairsFor(*c.state, pairs, c.step)) * 4;
    if (needed > c.capacityBytes) {
        if (needed > INT32_MAX / 2)
            return win::E_FAIL;
        int16_t* old = c.outBuffer;
        void* oldSpare = c.spareBuffer;
        int32_t const oldBytes = c.capacityBytes;
        if (!AllocBuffers(c, int32_t(needed))) {
            c.outBuffer = old;
            c.spareBuffer = oldSpare;
            c.capacityBytes = oldBytes;
            return win::E_FAIL;
        }
        std::memcpy(c.outBuffer, old, size_t(c.filled) * 4);
        MyGlobalFreeMem(old, oldBytes, kMemEffectBuffer);
        MyGlobalFreeMem(oldSpare, oldBytes, kMemEffectBuffer);
    }
    c.state->source = input;
    c.state->destination = c.outBuffer + 2 * c.filled;
    c.filled += InterpolatePairs(*c.state, pairs, c.step);
    return c.filled < c.target ? 1 : 0;
}

const int16_t* RateConverterFrameData(const ExportRateConverter& c)
{
    return c.filled >= c.target ? c.outBuffer : nullptr;
}

int32_t RateConverterFrameLength(const ExportRateConverter& c) { return c.filled >= c.target ? c.target : 0; }

void ConsumeRateConverterFrame(ExportRateConverter& c)
{
    // With 1700 pairs filled and a target of 1602, the 98 left over move to the front; memmove, as
    // the ranges may overlap.
    if (c.filled > c.target) {
        std::memmove(c.outBuffer, c.outBuffer + 2 * c.target, size_t(c.filled - c.target) * 4);
        c.filled -= c.target;
    } else {
        c.filled = 0;
    }
    // Both counters advance first, because FrameBlockLength is asked for the frame that follows.
    ++c.framesDone;
    c.totalOut += c.target;
    c.target = FrameBlockLength(c.framesDone, c.samplesPerFrame, c.totalOut);
}

void DestroyRateConverter(ExportRateConverter& c)
{
    FreeBuffers(c);
    delete c.state;
    c.state = nullptr;
}

} // namespace vistrel
