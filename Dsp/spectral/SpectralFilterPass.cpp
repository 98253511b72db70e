/*
 * Filters sample data by cutting it into overlapping frames, scaling each frame's spectrum by the
 * editor's curves and adding the faded frames together again. RunSpectralPass picks the overlap
 * kind, settles the preview state and hands over to RunSimplePass or RunPrecisionFilter.
 * RunSimplePass reads a frame, filters each channel through ApplySpectralFrame when the drawable
 * filter is active, and stores the finished hop in the source or the preview block. The morphing
 * frame functions take their place between the start and end curves from t and T in s_pass, so T
 * has to be set before the first frame.
 */
#include "Dsp/spectral/SpectralFilterPass.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Dsp/FftPrimitives.h"
#include "Dsp/spectral/SpectralEditSettings.h"
#include "Dsp/spectral/WolaFilterBank.h"
#include "engine/core/KeepProcessing.h"
#include "engine/samples/VPointer.h"

namespace vistrel {

namespace {

    constexpr int32_t kFilterPassText = 1893;

    // Asked before each frame. A stop ends the pass between two frames with its result still 1,
    // and hops already written stay written.
    bool FilterPassRunning() { return KeepProcessing.load(std::memory_order_relaxed) != 0; }

    SpectralPassControl s_pass;

    /// The simple path's buffers, kept between preview blocks.
    struct SpectralFrameState {
        // n, kind and channels say what the buffers below were sized for; RunSimplePass rebuilds
        // them when one of the three differs.
        int32_t n = 0;
        int32_t kind = -1;
        int32_t channels = 0;
        std::vector<float> frame;
        // Per channel, the faded-out end of the last frame, waiting to be added to the start of
        // the next one.
        std::vector<std::vector<float>> tail;
        std::vector<float> io;
        int64_t nextFrame = 0; ///< where the next preview frame starts (kind 2)
    } s_frames;

    SpectralEditSettings& S() { return SpectralEditor().settings; }

    // The factor of bin i of the curve pair (`gain` in Edit_Mode 2, the
    // ratio target/analysis in Edit_Mode 3; 1 where nothing was analysed).
    float CurveFactor(const SpectralCurveSet& set, int32_t i)
    {
        if (S().Edit_Mode == 3) {
            float const a = set.analysis[size_t(i)];
            return a > 0.0f ? set.target[size_t(i)] / a : 1.0f;
        }
        return set.gain[size_t(i)];
    }

    // Real factors scale the real and imaginary parts alike, so magnitudes change and phases stay.
    // The loop ends at frame[n - 1]; the last pair, frame[n] and frame[n + 1], goes back unscaled.
    template <typename F> void MultiplyBins(float* frame, int32_t n, F factor)
    {
        ForwardRealFft(frame, n);
        for (int32_t i = 0; i < n / 2; ++i) {
            float const f = factor(i);
            frame[2 * i] *= f;
            frame[2 * i + 1] *= f;
        }
        InverseCcsFft(frame, n);
    }

    // The bin of the largest value of the curve (gain, or target in
    // Edit_Mode 3) over bins 1 .. N/2 - 6; the first maximum wins.
    int32_t PeakBin(const SpectralCurveSet& set, int32_t n)
    {
        const std::vector<float>& curve = S().Edit_Mode == 3 ? set.target : set.gain;
        // A flat curve gives bin 1, so two flat curves have equal peaks and MorphShift returns 0.
        int32_t best = 1;
        for (int32_t i = 1; i <= n / 2 - 6; ++i)
            if (curve[size_t(i)] > curve[size_t(best)])
                best = i;
        return best;
    }

    // Assigning a fresh state frees the vectors and also resets n and kind, which forces a rebuild
    // on the next run.
    void ReleaseFrameState() { s_frames = SpectralFrameState {}; }

    // The simple overlap-add pass (kinds 0 to 2).
    int RunSimplePass(const SpectralSource& source, int64_t start, int64_t length, int32_t kind)
    {
        SpectralEditorState& editor = SpectralEditor();
        int32_t const n = S().Resolution;
        int32_t const channels = source.channels;
        // With n = 2048 the kinds 0, 1 and 2 advance by 1792, 1536 and 1024 samples and fade over
        // the remaining 256, 512 and 1024. The ramp is never longer than the hop, so a tail is
        // used up within one hop.
        int32_t const hop = kind == 0 ? 7 * n / 8 : kind == 1 ? 3 * n / 4 : n / 2;
        int32_t const ramp = n - hop;
        // Offline runs are always single: they start with empty tails and keep nothing for a later
        // call.
        bool const single = s_pass.state == kPassSingleRun || !s_pass.preview;
        if (s_frames.n != n || s_frames.kind != kind || s_frames.channels != channels || s_pass.state == kPassStart
            || single) {
            ReleaseFrameState();
            s_frames.n = n;
            s_frames.kind = kind;
            s_frames.channels = channels;
            s_frames.frame.assign(size_t(n) + 2, 0.0f);
            s_frames.tail.assign(size_t(channels), std::vector<float>(size_t(n), 0.0f));
            s_frames.io.assign(size_t(n) * size_t(channels), 0.0f);
            s_frames.nextFrame = start;
        }
        int64_t const requestedStart = start, requestedLength = length;
        int64_t readStart = start, readLength = length;
        if (single && !(s_pass.preview && kind == 2)) {
            // Starts one hop early (two for kind 2), so that the first requested sample already
            // has the fade-out of an earlier frame to add. Hops that end before the request are
            // computed but not stored.
            int64_t const lead = kind == 0 ? 7 * int64_t(n) / 8 : kind == 1 ? 3 * int64_t(n) / 4 : n;
            readStart = start - lead;
            readLength = length
                + (kind == 0 ? 3 * int64_t(n) / 2 : kind == 1 ? (s_pass.preview ? lead : 3 * int64_t(n) / 2) : 2 * n);
        }
        // A continuing kind 2 preview picks up at the hop after the last one processed, where the
        // kept tail belongs.
        if (s_pass.preview && kind == 2 && !single)
            readStart = s_frames.nextFrame;
        int64_t frames = kind == 0 ? int64_t(1.25 * double(readLength) / n)
            : kind == 1            ? int64_t(1.5 * double(readLength) / n)
                                   : 2 * readLength / n;
        if (s_pass.preview && kind == 2)
            frames = (start + length - readStart + hop - 1) / hop;
        // T counts frames over the requested length, without the lead: 44100 samples at kind 0 and
        // n = 2048 give trunc(26.9) = 26.
        s_pass.T = float(kind == 0 ? std::trunc(1.25 * double(requestedLength) / n)
                : kind == 1        ? std::trunc(1.5 * double(requestedLength) / n)
                                   : double(2 * requestedLength / n));
        s_pass.firstReadPosition = readStart;
        s_pass.framesProcessed = 0;
        if (s_pass.state == kPassStart)
            s_pass.state = kPassRunning;
        std::vector<float> out(size_t(hop) * size_t(channels));
        bool const offline = !s_pass.preview;
        if (offline)
            StartProgress(0, std::max<int64_t>(frames, 1), kFilterPassText, 0, 0);
        int result = 1;
        float* frame = s_frames.frame.data();
        for (int64_t f = 0; f < frames && FilterPassRunning(); ++f) {
            int64_t const p = readStart + f * hop;
            if (!ReadSpectralFrames(source, p, n, s_frames.io.data())) {
                result = 0;
                break;
            }
            for (int32_t c = 0; c < channels; ++c) {
                for (int32_t i = 0; i < n; ++i)
                    frame[i] = s_frames.io[size_t(i * channels + c)];
                // The spectrum needs two floats more than the signal; they are cleared because the
                // previous channel's transform used the same buffer.
                frame[n] = frame[n + 1] = 0.0f;
                // Both channels of a frame see the same dynamic time.
                if (c == 1)
                    s_pass.t -= 1.0f;
                if (editor.editorKind == kSpectralDrawableFilter)
                    ApplySpectralFrame(frame, n);
                // Fade-in and the previous frame's fade-out add up to 1 at every sample: with ramp
                // 256, sample 64 gets 64/256 here and its tail carries 192/256. A changed window
                // has to keep that sum, or the level ripples at each hop.
                for (int32_t i = 0; i < ramp; ++i) {
                    frame[i] *= float(i) / float(ramp);
                    frame[n - 1 - i] *= float(i + 1) / float(ramp);
                }
                std::vector<float>& tail = s_frames.tail[size_t(c)];
                for (int32_t i = 0; i < hop; ++i)
                    out[size_t(i * channels + c)] = tail[size_t(i)] + frame[i];
                std::fill(tail.begin(), tail.end(), 0.0f);
                for (int32_t i = hop; i < n; ++i)
                    tail[size_t(i - hop)] = frame[i];
            }
            ++s_pass.framesProcessed;
            // The hop samples now finished belong at p.
            int64_t const first = std::max(p, requestedStart);
            int64_t const end = std::min(p + hop, requestedStart + requestedLength);
            if (p >= requestedStart - hop && first < end) {
                if (offline) {
                    // The write ends at p + hop at the latest, just where the next frame begins to
                    // read, so no frame reads samples this pass has already filtered.
                    if (!WriteSpectralFrames(source, first, int32_t(end - first), out.data() + (first - p) * channels)) {
                        result = 0;
                        break;
                    }
                } else {
                    std::vector<float>& block = editor.previewBlock;
                    for (int64_t x = first; x < end; ++x)
                        for (int32_t c = 0; c < channels; ++c) {
                            size_t const at = size_t((x - requestedStart) * channels + c);
                            // The preview block may be shorter than the requested range; samples
                            // past its end are dropped.
                            if (at < block.size())
                                block[at] = std::clamp(out[size_t((x - p) * channels + c)], -32767.0f, 32767.0f);
                        }
                }
            }
            s_frames.nextFrame = p + hop;
            if (offline)
                ShowProgress(f);
        }
        if (offline)
            EndProgress();
        if (single)
            ReleaseFrameState();
        return result;
    }

} // namespace

SpectralPassControl& SpectralPass() { return s_pass; }

void ApplyStaticCurve(float* frame, int32_t n)
{
    const SpectralCurveSet& set = CurveSet(1);
    MultiplyBins(frame, n, [&](int32_t i) { return CurveFactor(set, i); });
}

void ApplyMorphLinear(float* frame, int32_t n)
{
    // Every morph call advances the dynamic time, and RunSimplePass takes one step back before the
    // second channel. From t = 1 both channels of the first frame are thus filtered at t = 2.
    s_pass.t += 1.0f;
    const SpectralCurveSet& a = CurveSet(2);
    const SpectralCurveSet& e = CurveSet(3);
    float const w = s_pass.T > 0.0f ? s_pass.t / s_pass.T : 0.0f;
    MultiplyBins(frame, n, [&](int32_t i) {
        float const s = CurveFactor(a, i);
        return s + w * (CurveFactor(e, i) - s);
    });
}

int32_t MorphShift(int32_t n)
{
    int32_t const c = PeakBin(CurveSet(2), n);
    int32_t const e = PeakBin(CurveSet(3), n);
    // Equal peaks or an empty range would lead to a division by zero below.
    if (c == e || s_pass.T <= 0.0f)
        return 0;
    // This is t * (c - e) / T rounded to the nearest bin, positive when the peak moves down. Peaks
    // 100 and 60 with T = 40 and t = 10 give a shift of 10.
    return int32_t(std::floor(double(s_pass.t) / (double(s_pass.T) / double(c - e)) + 0.5));
}

void ApplyMorphShift(float* frame, int32_t n)
{
    s_pass.t += 1.0f;
    const SpectralCurveSet& a = CurveSet(2);
    const SpectralCurveSet& e = CurveSet(3);
    int32_t const shift = MorphShift(n);
    float const w = s_pass.T > 0.0f ? s_pass.t / s_pass.T : 0.0f;
    MultiplyBins(frame, n, [&](int32_t i) {
        // Only the end curve is read at the shifted bin; the start curve stays in place. Where the
        // shifted index leaves 1 .. n/2 - 1, the blend goes towards factor 1.
        int32_t const j = i + shift;
        float const u = j > 0 && j < n / 2 ? CurveFactor(e, j) : 1.0f;
        float const s = CurveFactor(a, i);
        return s + w * (u - s);
    });
}

void ApplyMorphShiftOnly(float* frame, int32_t n)
{
    s_pass.t += 1.0f;
    const SpectralCurveSet& a = CurveSet(2);
    int32_t const shift = MorphShift(n);
    MultiplyBins(frame, n, [&](int32_t i) {
        // The end curve matters here only through its peak in MorphShift. With a shift of 10, bin
        // 90 takes the start curve's factor of bin 100; bins shifted out of range keep their own
        // factor.
        int32_t const j = i + shift;
        return CurveFactor(a, j > 0 && j < n / 2 ? j : i);
    });
}

void ApplyMorphPeaks(float* frame, int32_t n)
{
    // Magnitude x (r + t(q - r)/T) with the input bin's phase is the linear
    // blend; the analysis arrays stay as measured.
    ApplyMorphLinear(frame, n);
}

void ApplySpectralFrame(float* frame, int32_t n)
{
    if (S().Mode == 1) {
        ApplyStaticCurve(frame, n);
        return;
    }
    switch (S().Morph_Mode) {
    case 2:
        ApplyMorphShift(frame, n);
        break;
    case 3:
        ApplyMorphShiftOnly(frame, n);
        break;
    case 4:
        ApplyMorphPeaks(frame, n);
        break;
    default:
        ApplyMorphLinear(frame, n);
        break;
    }
}

int RunSpectralPass(const SpectralSource& source, const SpectralSource& carrier, int64_t start, int64_t length)
{
    SpectralEditorState& editor = SpectralEditor();
    // Nothing to filter counts as done, and the pass state stays untouched. SpectralSourceOf
    // reports a project without a usable track as 0 channels.
    if (!editor.curvesAllocated || source.channels == 0 || length <= 0)
        return 1;
    int32_t kind = s_pass.preview ? S().Filter_Precision_Realtime : S().Filter_Precision;
    // At 4096, for example, the preview then advances by 2048 samples a frame instead of 3584.
    if (s_pass.preview && kind == 0 && S().Resolution > 2048)
        kind = 2;
    if (s_pass.preview) {
        // Another kind has another hop and ramp, so old tails no longer fit; kPassStart makes
        // RunSimplePass drop them. The value -1 means that no preview has run yet.
        if (s_pass.previousPreviewKind != -1 && s_pass.previousPreviewKind != kind)
            s_pass.state = kPassStart;
        s_pass.previousPreviewKind = kind;
        // A preview that moved backwards (a loop, a restart) begins the
        // dynamic filter at its start curve again.
        if ((S().Filter_Precision_Realtime == 0 || S().Filter_Precision_Realtime == 2)
            && s_pass.previewPosition < s_pass.lastPreviewPosition)
            s_pass.t = 1.0f;
        s_pass.lastPreviewPosition = s_pass.previewPosition;
    }
    editor.passRunning = true;
    int result;
    if (kind >= 3)
        result = RunPrecisionFilter(source, carrier, start, length, kind);
    else
        result = RunSimplePass(source, start, length, kind);
    editor.passRunning = false;
    return result;
}

void FreeSpectralFrameState() { ReleaseFrameState(); }

} // namespace vistrel
