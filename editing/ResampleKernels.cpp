#include "editing/ResampleKernels.h"

#include "engine/core/KeepProcessing.h"
#include "engine/core/Lists.h"
#include "engine/samples/BlockEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace vistrel {

namespace {

    constexpr uint32_t kOne = 1u << 20; // one sample in 20-bit fixed point
    constexpr int64_t kPollSamples = 16384; // the cancel is polled this often

    // The kernels run on one value type per track width: whole sample
    // values (int32_t) for 8- and 16-bit tracks, in the fixed-point
    // arithmetic of those kernels, and the stored values (float) for float
    // tracks, with the same weights taken as fractions.
    template <typename T> inline T Read(VPointer* p)
    {
        if constexpr (std::is_same_v<T, float>)
            return ReadFloatSample(p);
        else
            return int32_t(ReadFloatSample(p));
    }
    inline void Write(VPointer* p, int32_t value) { WriteFloatSample(p, float(value)); }
    inline void Write(VPointer* p, float value) { WriteFloatSample(p, value); }

    constexpr float kWeightUnit = 1.0f / 32768.0f; // one in 1.15 fixed point

    // prev moved toward next by `weight` / 2^15.
    inline int32_t Interpolate(int32_t prev, int32_t next, int32_t weight)
    {
        return prev + int32_t((int64_t(next - prev) * weight) >> 15);
    }
    inline float Interpolate(float prev, float next, int32_t weight)
    {
        return prev + (next - prev) * (float(weight) * kWeightUnit);
    }

    // x and y weighted by the 1.15 weights wA and wB.
    inline int32_t Blend(int32_t x, int32_t y, uint32_t wA, uint32_t wB)
    {
        return int32_t((int64_t(wB >> 16) * y + int64_t(wA >> 16) * x) >> 15);
    }
    inline float Blend(float x, float y, uint32_t wA, uint32_t wB)
    {
        return (float(wB >> 16) * y + float(wA >> 16) * x) * kWeightUnit;
    }

    bool Cancelled() { return KeepProcessing.load(std::memory_order_relaxed) == 0; }

    // Both integer widths store whole sample values through the pointers;
    // the 8-bit kernels differ from the 16-bit ones only where their steps
    // say so.
    template <typename T> void CrossfadeSamples(VPointer* a, VPointer* b, VPointer* out, int64_t count)
    {
        if (count <= 0)
            return;
        uint32_t const step = uint32_t((uint64_t(1) << 31) / uint64_t(count));
        uint32_t wA = 1u << 31;
        uint32_t wB = 0;
        for (int64_t i = 0; i < count; ++i) {
            T const x = Read<T>(a);
            T const y = Read<T>(b);
            Write(out, Blend(x, y, wA, wB));
            wA -= step;
            wB += step;
        }
    }

    struct Pointers {
        VPointer* list[3] = {};
        ~Pointers()
        {
            for (VPointer* p : list)
                DeleteVPointer(p, __FILE__, __LINE__);
        }
        bool Open(VPointer*& p, SampleInfo* track, int32_t mode)
        {
            p = track && track->length > 0 ? CreateSamplePointer(track, 0, mode, __FILE__, __LINE__) : nullptr;
            for (VPointer*& slot : list)
                if (!slot) {
                    slot = p;
                    break;
                }
            return p != nullptr;
        }
    };

    int Channels(const SampleInfo* track) { return track->channels == 2 ? 2 : 1; }

    constexpr int64_t kRunSamples = 4096;

    // Runs as 16-bit integers where the track holds 8 or 16 bits (the same
    // values as Read and Write, without the float round trip), as floats
    // for float tracks.
    template <typename T> using StoredSample = std::conditional_t<std::is_same_v<T, float>, float, int16_t>;
    int64_t ReadRun(VPointer* p, int16_t* run, int64_t count) { return ReadShortSamples(p, run, count); }
    int64_t ReadRun(VPointer* p, float* run, int64_t count) { return ReadFloatSamples(p, run, count); }
    void WriteRun(VPointer* p, const int16_t* run, int64_t count) { WriteShortSamples(p, run, count); }
    void WriteRun(VPointer* p, const float* run, int64_t count) { WriteFloatSamples(p, run, count); }

    // Reads through `pointer` a run at a time: each value is the one Read
    // would give at that point, past the track's end its last sample again
    // (where the pointer stays), 0 for a pointer on nothing.
    template <typename T> class RunReader {
    public:
        explicit RunReader(VPointer* pointer)
            : m_pointer(pointer)
        {
        }
        T Next()
        {
            if (m_at == m_have) {
                m_have = std::max<int64_t>(ReadRun(m_pointer, m_run, kRunSamples), 0);
                m_at = 0;
                if (m_have == 0)
                    return T {};
            }
            return T(m_run[m_at++]);
        }

    private:
        VPointer* m_pointer;
        StoredSample<T> m_run[kRunSamples];
        int64_t m_at = 0;
        int64_t m_have = 0;
    };

    // Writes through `pointer` a run at a time, as Write would one by one;
    // whatever is held is written when it is flushed or goes.
    template <typename T> class RunWriter {
    public:
        explicit RunWriter(VPointer* pointer)
            : m_pointer(pointer)
        {
        }
        ~RunWriter() { Flush(); }
        void Put(T value)
        {
            m_run[m_held++] = StoredSample<T>(value);
            if (m_held == kRunSamples)
                Flush();
        }
        void Flush()
        {
            if (m_held > 0)
                WriteRun(m_pointer, m_run, m_held);
            m_held = 0;
        }

    private:
        VPointer* m_pointer;
        StoredSample<T> m_run[kRunSamples];
        int64_t m_held = 0;
    };

    // The resampling loop over `n` destination samples from the current
    // positions of `r` (source) and `q` (destination). Both pointers move a
    // run at a time; `q` is up to date when the loop returns. False when the
    // run was cancelled before its end.
    template <typename T> bool ResampleRun(VPointer* r, VPointer* q, int channels, int64_t n, double x)
    {
        auto const step = uint32_t(std::trunc(double(kOne) / x));
        RunReader<T> in(r);
        RunWriter<T> out(q);
        T prev[2] = {};
        T next[2] = {};
        for (int c = 0; c < channels; ++c)
            prev[c] = in.Next();
        for (int c = 0; c < channels; ++c)
            next[c] = in.Next();
        int64_t const frames = channels == 1 ? n - 1 : n / 2;
        uint32_t acc = 0;
        for (int64_t f = 0; f < frames; ++f) {
            if ((f & (kPollSamples - 1)) == 0 && Cancelled())
                return false;
            acc += step;
            while (acc >= kOne) {
                acc -= kOne;
                for (int c = 0; c < channels; ++c) {
                    prev[c] = next[c];
                    next[c] = in.Next();
                }
            }
            auto const weight = int32_t(acc >> 5);
            for (int c = 0; c < channels; ++c)
                out.Put(Interpolate(prev[c], next[c], weight));
        }
        return true;
    }

    // The samples a resampling run writes into `destination`: every frame
    // but, for mono, the last sample, which keeps its value.
    int64_t ResampledSamples(const SampleInfo* source, const SampleInfo* destination)
    {
        return Channels(source) == 1 ? destination->length - 1 : destination->length / 2 * 2;
    }

    // A run that stopped early leaves blocks unwritten that were marked to
    // be overwritten whole (their pages were not read from the file): the
    // block `q` stands in is made silent from there on, as the new track's
    // file is, and the later ones are read from the file again when used.
    void UnmarkUnwrittenBlocks(SampleInfo* destination, VPointer* q)
    {
        if (q && q->block && (q->block->flags & kBlockOverwrite) && q->current && q->end > q->current)
            std::memset(q->current, 0, size_t(q->end - q->current));
        int64_t const at = q ? PointerPosition(q) : 0;
        for (ListNode* node = FirstNode(&destination->blocks); node; node = NextNode(node))
            if (AsBlock(node)->endSample > at || !q)
                AsBlock(node)->flags &= ~kBlockOverwrite;
    }

    template <typename T>
    void Resample(SampleInfo* source, SampleInfo* destination, int32_t part, int32_t parts, double x)
    {
        if (!source || !destination || !(x > 0.0))
            return;
        // The run writes the destination's blocks whole (all but a mono
        // track's last sample): a file track's pages need not be read
        // before they are overwritten.
        bool const marked = (destination->sampleFlags & kSampleInFile) != 0;
        if (marked)
            MarkBlockRange(destination, 0, ResampledSamples(source, destination));
        Pointers open;
        VPointer* q = nullptr;
        VPointer* r = nullptr;
        if (!open.Open(q, destination, kPointerRead | kPointerWrite) || !open.Open(r, source, kPointerRead)) {
            if (marked)
                UnmarkUnwrittenBlocks(destination, q);
            return;
        }
        StartPointerProgress(r, 0, source->length, kTextResampling, part, parts);
        if (!ResampleRun<T>(r, q, Channels(source), destination->length, x) && marked)
            UnmarkUnwrittenBlocks(destination, q);
    }

    template <typename T>
    void TimeStretch(SampleInfo* source, SampleInfo* destination, int32_t part, int32_t parts, double x, bool wide)
    {
        if (!source || !destination || !(x > 0.0) || x > 250.0)
            return;
        int const channels = Channels(source);
        bool const stereo = channels == 2;
        int64_t const grain = kStretchGrain * channels;
        auto const f = uint64_t(std::trunc(x * double(kOne)));
        int64_t const n = source->length;
        // Whole frames only: an odd stereo length would put the tail's
        // channels on the wrong sides.
        auto const outLen = std::min<int64_t>(int64_t(std::trunc(double(n) * x)), destination->length) & ~int64_t(stereo);
        int64_t const advance = stereo ? 2 : 1;
        Pointers open;
        VPointer* q = nullptr;
        VPointer* r = nullptr;
        VPointer* s = nullptr;
        if (!open.Open(q, destination, kPointerRead | kPointerWrite) || !open.Open(r, source, kPointerRead)
            || !open.Open(s, source, kPointerRead))
            return;
        StartPointerProgress(r, 0, n, kTextResampling, part, parts);
        // No grain fits into a source this short: it is resampled to the
        // output length instead, so nothing is read before its start.
        if (n <= grain) {
            if (outLen > 0)
                ResampleRun<T>(r, q, channels, outLen + (stereo ? 0 : 1), x);
            return;
        }
        int64_t in = 0;
        int64_t out = 0;
        int64_t pending = 0;
        uint64_t acc = 0;
        auto carry = [&](uint64_t add) {
            acc += add;
            if (acc >= kOne) {
                pending += int64_t(acc >> 20);
                acc &= kOne - 1;
            }
        };
        bool stopped = false;
        if (f > kOne) {
            uint64_t const inc = f - kOne;
            while (in < n) {
                if (out >= outLen || (((in / advance) & (kPollSamples - 1)) == 0 && Cancelled())) {
                    stopped = true;
                    break;
                }
                if (pending > grain) {
                    pending = std::min({ pending, outLen - out, n - in });
                    if (stereo)
                        pending &= ~int64_t(1);
                    if (pending > 0) {
                        if (!MovePointer(s, std::max<int64_t>(0, in - pending)))
                            return;
                        CrossfadeSamples<T>(r, s, q, pending);
                        if (!MovePointer(r, in))
                            return;
                        out += pending;
                    }
                    pending = 0;
                } else {
                    for (int64_t k = 0; k < advance; ++k)
                        Write(q, Read<T>(r));
                    in += advance;
                    out += advance;
                }
                carry(inc * uint64_t(advance));
            }
        } else {
            auto const inc = uint64_t(uint32_t(int64_t(std::trunc(double(kOne) / x)) - int64_t(kOne)));
            while (in < n) {
                if (out >= outLen || (((in / advance) & (kPollSamples - 1)) == 0 && Cancelled())) {
                    stopped = true;
                    break;
                }
                if (pending > grain) {
                    if (!wide && (in + 2 * pending > n || out + pending > outLen)) {
                        stopped = true;
                        break;
                    }
                    pending = std::min({ pending, outLen - out, n - in });
                    if (stereo)
                        pending &= ~int64_t(1);
                    if (pending > 0) {
                        if (in + pending >= n || !MovePointer(s, in + pending)) {
                            stopped = true;
                            break;
                        }
                        CrossfadeSamples<T>(r, s, q, pending);
                        in += 2 * pending;
                        if (in < n && !MovePointer(r, in))
                            return;
                        out += pending;
                    }
                    uint64_t const total = acc + uint64_t(pending) * inc;
                    pending = int64_t(total >> 20);
                    acc = total & (kOne - 1);
                } else {
                    for (int64_t k = 0; k < advance; ++k)
                        Write(q, Read<T>(r));
                    in += advance;
                    out += advance;
                    carry(inc * uint64_t(advance));
                }
            }
        }
        if (stopped || !wide || out >= outLen)
            return;
        // The tail: the last output grain is rewritten as a blend from the
        // source's last grain into the material that ends the output, so
        // that the output ends with the source's last sample. Positions are
        // clamped at the track starts.
        int64_t const g = std::min(grain, out);
        int64_t const from = std::max<int64_t>(0, out + n - outLen - g);
        if (g <= 0 || !MovePointer(q, out - g) || !MovePointer(r, n - g) || !MovePointer(s, from))
            return;
        CrossfadeSamples<T>(r, s, q, g);
        for (int64_t k = out; k < outLen; ++k)
            Write(q, Read<T>(s));
    }

} // namespace

void Crossfade16(VPointer* a, VPointer* b, VPointer* out, int64_t count)
{
    CrossfadeSamples<int32_t>(a, b, out, count);
}

void Crossfade8(VPointer* a, VPointer* b, VPointer* out, int64_t count)
{
    CrossfadeSamples<int32_t>(a, b, out, count);
}

void ResampleSample16(SampleInfo* source, SampleInfo* destination, int32_t part, int32_t parts, double x)
{
    Resample<int32_t>(source, destination, part, parts, x);
}

void ResampleSample8(SampleInfo* source, SampleInfo* destination, int32_t part, int32_t parts, double x)
{
    Resample<int32_t>(source, destination, part, parts, x);
}

void ResampleSampleFloat(SampleInfo* source, SampleInfo* destination, int32_t part, int32_t parts, double x)
{
    Resample<float>(source, destination, part, parts, x);
}

void TimeStretchSample16(SampleInfo* source, SampleInfo* destination, int32_t part, int32_t parts, double x)
{
    TimeStretch<int32_t>(source, destination, part, parts, x, true);
}

void TimeStretchSample8(SampleInfo* source, SampleInfo* destination, int32_t part, int32_t parts, double x)
{
    TimeStretch<int32_t>(source, destination, part, parts, x, false);
}

void TimeStretchSampleFloat(SampleInfo* source, SampleInfo* destination, int32_t part, int32_t parts, double x)
{
    TimeStretch<float>(source, destination, part, parts, x, true);
}

} // namespace vistrel
