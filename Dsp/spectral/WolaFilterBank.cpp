/*
 * Filters audio through long overlapping windows, with the drawn curve or as a vocoder, offline
 * into the source or block by block for the preview. RunPrecisionFilter drives it: a hop of input
 * enters a ring, WolaFold gathers a windowed stretch into one FFT-sized frame, the frame is
 * processed, WolaUnfold adds it to the output ring, and the hop that no later frame touches is
 * taken out. A bank must be prepared and then primed before its output has the right scale. Banks,
 * vocoder state, preview ring and step count are file statics that carry a preview from call to
 * call.
 */
#include "Dsp/spectral/WolaFilterBank.h"

#include <algorithm>
#include <cmath>

#include "Dsp/FftPrimitives.h"
#include "Dsp/HammingHalfWindow.h"
#include "Dsp/spectral/SpectralEditSettings.h"
#include "Dsp/spectral/SpectralFilterPass.h"
#include "Dsp/spectral/VocoderCarrierSettings.h"
#include "engine/core/KeepProcessing.h"
#include "engine/samples/VPointer.h"

namespace vistrel {

namespace {

    constexpr double kPi = 3.14159265358979323846;
    constexpr int32_t kFilteringText = 1893;
    // The level itself cancels out: priming stores the response to it in norm, and TakeFinished
    // divides by that response and multiplies by the level.
    constexpr float kPrimeLevel = 100000.0f;

    // Polled once per step of the pass. When the flag drops to 0 the loop ends, finished output is
    // still flushed, and the result stays 1.
    bool Running() { return KeepProcessing.load(std::memory_order_relaxed) != 0; }

    WolaFilterBank s_modulator;
    WolaFilterBank s_carrierBank;
    // Doubles as the carrier's write position: ReadCarrierInput stores at s_steps * h, so this
    // must equal the pass's own step when it is called.
    int64_t s_steps = 0;

    /// The vocoder's run state.
    struct VocoderRun {
        std::vector<float> previous; ///< envelope of the previous frame
        std::vector<float> tilt;
        std::vector<float> m;
        bool first = true;
        VocoderNoise noise;
        int64_t pulseCounter = 0;
        int64_t carrierPosition = 0;
        std::vector<float> carrierBlock;
    } s_vocoder;

    /// The preview's state of the precision path.
    struct PreviewRing {
        std::vector<float> ring; ///< 131072 floats, interleaved
        int64_t written = 0; ///< floats written since the start
        int64_t read = 0; ///< floats taken since the start
        int64_t sourcePosition = 0; ///< next modulator frame to read
        int64_t emitPosition = 0; ///< output frames emitted
    } s_preview;

    // Wraps an absolute position into a ring, also below zero, where % alone would give a negative
    // index: x = -5 with size 8 gives -5, then 3. Early frames do reach back before position 0.
    size_t Ring(int64_t x, size_t size)
    {
        int64_t const m = int64_t(size);
        return size_t(((x % m) + m) % m);
    }

    // Solves the small system g y = b in place (partial pivoting); false
    // when it is singular.
    bool SolveSmall(std::vector<double>& g, std::vector<double>& b, size_t n)
    {
        for (size_t c = 0; c < n; ++c) {
            size_t pivot = c;
            for (size_t r = c + 1; r < n; ++r)
                if (std::abs(g[r * n + c]) > std::abs(g[pivot * n + c]))
                    pivot = r;
            // Checked after the pivot search, so it fails only when the rest of the column is
            // practically zero. By then g and b may be partly eliminated and are of no further use
            // to the caller.
            if (std::abs(g[pivot * n + c]) < 1e-300)
                return false;
            if (pivot != c) {
                for (size_t k = 0; k < n; ++k)
                    std::swap(g[c * n + k], g[pivot * n + k]);
                std::swap(b[c], b[pivot]);
            }
            for (size_t r = c + 1; r < n; ++r) {
                double const f = g[r * n + c] / g[c * n + c];
                for (size_t k = c; k < n; ++k)
                    g[r * n + k] -= f * g[c * n + k];
                b[r] -= f * b[c];
            }
        }
        // Back substitution from the last row up; b[k] for k > c already holds solved values, so
        // the solution replaces b.
        for (size_t c = n; c-- > 0;) {
            double v = b[c];
            for (size_t k = c + 1; k < n; ++k)
                v -= g[c * n + k] * b[k];
            b[c] = v / g[c * n + c];
        }
        return true;
    }

    // With a window longer than the FFT the folding lets samples N apart
    // into the same bin; the synthesis window is moved, per output phase,
    // as little as it takes for those terms to cancel over the frames
    // (where the overlap leaves the freedom for it, kinds 5, 7 and 8), so
    // that the bank gives its input back exactly.
    void CancelFoldingAliases(const std::vector<double>& a, std::vector<double>& s, int32_t n, int32_t k, int32_t h)
    {
        for (int32_t r = 0; r < h; ++r) {
            std::vector<int32_t> positions;
            // Starts at the lowest position of this phase that is not below -k: with k = 7, h = 4,
            // r = 1 it is 1 - 2 * 4 = -7, followed by -3, 1 and 5.
            for (int32_t p = r - ((r + k) / h) * h; p <= k; p += h)
                if (p >= -k)
                    positions.push_back(p);
            size_t const count = positions.size();
            std::vector<std::vector<double>> rows;
            // Each m other than 0 sets one condition: the sum of a[p + m * n] * s[p] over the
            // phase's positions must be zero, because input m * n samples away shares the fold
            // cell. A shift that meets no window weight sets none.
            for (int32_t m = -(2 * k) / n - 1; m <= (2 * k) / n + 1; ++m) {
                if (m == 0)
                    continue;
                std::vector<double> row(count, 0.0);
                bool any = false;
                for (size_t i = 0; i < count; ++i) {
                    int32_t const q = positions[i] + m * n;
                    if (q >= -k && q <= k && a[size_t(q + k)] != 0.0) {
                        row[i] = a[size_t(q + k)];
                        any = true;
                    }
                }
                if (any)
                    rows.push_back(row);
            }
            // The window can only move while there are fewer conditions than positions; as many
            // independent conditions as positions would force it to zero.
            if (rows.empty() || rows.size() >= count)
                continue;
            size_t const nr = rows.size();
            std::vector<double> g(nr * nr, 0.0), y(nr, 0.0);
            double trace = 0.0;
            for (size_t i = 0; i < nr; ++i) {
                for (size_t j = 0; j < nr; ++j)
                    for (size_t c = 0; c < count; ++c)
                        g[i * nr + j] += rows[i][c] * rows[j][c];
                trace += g[i * nr + i];
                for (size_t c = 0; c < count; ++c)
                    y[i] += rows[i][c] * s[size_t(positions[c] + k)];
            }
            // A tiny lift of the diagonal, relative to the trace, keeps the system solvable when
            // conditions nearly depend on each other, whatever the scale of the window.
            for (size_t i = 0; i < nr; ++i)
                g[i * nr + i] += 1e-13 * trace;
            if (!SolveSmall(g, y, nr))
                continue;
            std::vector<double> moved(count);
            double before = 0.0, after = 0.0;
            for (size_t c = 0; c < count; ++c) {
                // Subtracts the part of s that lies along the conditions, which is the smallest
                // change in the least-squares sense that meets them.
                double v = s[size_t(positions[c] + k)];
                for (size_t i = 0; i < nr; ++i)
                    v -= rows[i][c] * y[i];
                moved[c] = v;
                before += s[size_t(positions[c] + k)] * a[size_t(positions[c] + k)];
                after += v * a[size_t(positions[c] + k)];
            }
            // A phase whose own gain would vanish keeps its window.
            if (std::abs(after) < 1e-3 * std::abs(before))
                continue;
            for (size_t c = 0; c < count; ++c)
                s[size_t(positions[c] + k)] = moved[c];
        }
    }

    // Rebuilds only when size, kind or channel count changed, and leaves the bank untouched for a
    // kind without a layout. It does not fill norm, so a bank whose output is taken must go
    // through PrimeWolaFilterBank next.
    bool PrepareBank(WolaFilterBank& bank, int32_t kind, int32_t n, int32_t channels)
    {
        WolaLayout const l = WolaLayoutOf(kind, n);
        if (l.M <= 0)
            return false;
        if (bank.N == n && bank.kind == kind && bank.channels == channels && !bank.a.empty())
            return true;
        bank = WolaFilterBank {};
        bank.N = n;
        bank.M = l.M;
        bank.H = l.H;
        bank.V = l.V;
        bank.K = (l.M - 1) / 2;
        bank.kind = kind;
        bank.channels = channels;
        for (int32_t c = 0; c < 2; ++c) {
            bank.in[c].assign(4 * size_t(bank.M), 0.0f);
            bank.out[c].assign(4 * size_t(bank.M), 0.0f);
            // The two extra floats make room for n / 2 + 1 complex pairs, the spectrum the FFT
            // writes in place.
            bank.fold[c].assign(size_t(n) + 2, 0.0f);
        }
        BuildWolaWindows(bank);
        return true;
    }

    void ClearRings(WolaFilterBank& bank)
    {
        for (int32_t c = 0; c < 2; ++c) {
            std::fill(bank.in[c].begin(), bank.in[c].end(), 0.0f);
            std::fill(bank.out[c].begin(), bank.out[c].end(), 0.0f);
        }
    }

    // Takes the H finished samples of channel c from p - K, normalised;
    // their cells are cleared.
    void TakeFinished(WolaFilterBank& bank, int32_t c, int64_t p, float* dst, int32_t stride)
    {
        std::vector<float>& out = bank.out[size_t(c)];
        // The next frame begins at p + H - K, so the H cells from p - K have received their last
        // contribution. Clearing them is essential, since WolaUnfold adds to whatever the ring
        // holds when it comes round again.
        size_t at = Ring(p - bank.K, out.size());
        for (int32_t k = 0; k < bank.H; ++k) {
            dst[size_t(k) * size_t(stride)] = out[at] / bank.norm[size_t(k)] * kPrimeLevel;
            out[at] = 0.0f;
            if (++at == out.size())
                at = 0;
        }
    }

    // The carrier samples for one step: the carrier project (looping) x
    // the sample factor, plus noise and pulses.
    void ReadCarrierInput(const SpectralSource& carrier, int32_t channels, int32_t h)
    {
        VocoderCarrierSettings const& vc = VocoderCarrier();
        int32_t const cc = std::max(carrier.channels, 1);
        std::vector<float>& block = s_vocoder.carrierBlock;
        block.assign(size_t(h) * size_t(cc), 0.0f);
        // An empty carrier must skip the loop: with end 0, take would stay 0 and done would never
        // reach h. The block then stays silent and only noise and pulses sound.
        if (carrier.channels > 0 && carrier.end > 0) {
            int32_t done = 0;
            while (done < h) {
                if (s_vocoder.carrierPosition >= carrier.end)
                    s_vocoder.carrierPosition = 0;
                int32_t const take = int32_t(std::min<int64_t>(h - done, carrier.end - s_vocoder.carrierPosition));
                ReadSpectralFrames(carrier, s_vocoder.carrierPosition, take, block.data() + size_t(done) * cc);
                s_vocoder.carrierPosition += take;
                done += take;
            }
        }
        int32_t const period = VocoderPulsePeriod(vc.pitch);
        for (int32_t k = 0; k < h; ++k) {
            int64_t const inPeriod = s_vocoder.pulseCounter % period;
            // High for the first half of the period, both ends included: a period of 100 gives 51
            // high samples and 49 low ones.
            float const pulse = inPeriod <= period / 2 ? 35000.0f : 0.0f;
            ++s_vocoder.pulseCounter;
            for (int32_t c = 0; c < channels; ++c) {
                // A mono carrier feeds both channels alike.
                float x = block[size_t(k) * cc + size_t(std::min(c, cc - 1))] * float(vc.sampleFactor);
                if (vc.noiseFactor > 0.0)
                    x += float(s_vocoder.noise.Next() * vc.noiseFactor);
                if (vc.pulseFactor > 0.0)
                    x += float(vc.pulseFactor) * pulse;
                // The same ring position as the modulator's sample of this step, so that both
                // banks can be folded around one p.
                s_carrierBank.in[c][Ring(s_steps * int64_t(h) + k, s_carrierBank.in[c].size())] = x;
            }
        }
    }

} // namespace

WolaLayout WolaLayoutOf(int32_t kind, int32_t n)
{
    WolaLayout l;
    switch (kind) {
    case 3:
        l = { n, 0, 3, 3 };
        break;
    case 4:
        l = { n - 1, 0, 4, 2 };
        break;
    case 5:
        l = { 4 * n - 1, 0, 7, n > 8192 ? 2 : 3 };
        break;
    case 7:
        l = { 4 * n, 0, 8, 3 };
        break;
    case 8:
        l = { 2 * n, 0, 4, 2 };
        break;
    case 10:
        l = { int32_t(1.5 * n - 1), 0, 2, n > 8192 ? 2 : 3 };
        break;
    default:
        return WolaLayout {};
    }
    // Integer division: kind 7 at n = 2048 has M = 8192 and H = 8193 / 8 = 1024, kind 5 has M =
    // 8191 and H = 8192 / 7 = 1170.
    l.H = (l.M + 1) / l.V;
    return l;
}

void BuildWolaWindows(WolaFilterBank& bank)
{
    int32_t const k = bank.K;
    std::vector<float> hamming(2 * size_t(k) + 1);
    HammingHalfWindow(hamming.data() + k, k);
    bank.a.assign(2 * size_t(k) + 1, 0.0f);
    bank.s.assign(2 * size_t(k) + 1, 0.0f);
    std::vector<double> a(2 * size_t(k) + 1), s(2 * size_t(k) + 1);
    double sum = 0.0;
    for (int32_t j = -k; j <= k; ++j) {
        double const x = kPi * j;
        // The sinc crosses zero at multiples of N, which keeps the folded neighbours of the centre
        // small; at j = N / 2 it is about 0.637. The centre is set apart because x is 0 there.
        double const sincN = j == 0 ? 1.0 : bank.N * std::sin(x / bank.N) / x;
        a[size_t(j + k)] = hamming[size_t(j + k)] * sincN;
        sum += a[size_t(j + k)];
    }
    if (sum == 0.0)
        sum = 1.0;
    for (int32_t j = -k; j <= k; ++j) {
        // The analysis window is scaled to sum to 2 and the synthesis window takes the inverse
        // factor, so their product does not depend on sum.
        a[size_t(j + k)] *= 2.0 / sum;
        double const x = kPi * j;
        double const sincH = j == 0 ? 1.0 : bank.H * std::sin(x / bank.H) / x;
        s[size_t(j + k)] = hamming[size_t(j + k)] * sincH * sum / 2.0;
    }
    // Only a window longer than the FFT puts several samples into one fold cell. This runs in
    // double precision, before the windows are rounded to float.
    if (bank.M > bank.N)
        CancelFoldingAliases(a, s, bank.N, k, bank.H);
    for (size_t i = 0; i < a.size(); ++i) {
        bank.a[i] = float(a[i]);
        bank.s[i] = float(s[i]);
    }
}

void WolaFold(WolaFilterBank& bank, int32_t c, int64_t p)
{
    float* fold = bank.fold[size_t(c)].data();
    const std::vector<float>& in = bank.in[size_t(c)];
    std::fill(fold, fold + bank.N + 2, 0.0f);
    int32_t const n = bank.N;
    size_t const size = in.size();
    // A sample's cell is its absolute position modulo N, not its place in the window: with N = 8
    // and a window starting at position 3, positions 3 and 11 both add to cell 3. WolaUnfold uses
    // the same mapping, so folding and unfolding stay aligned at any hop.
    size_t f = Ring(p - bank.K, size_t(n));
    size_t r = Ring(p - bank.K, size);
    const float* a = bank.a.data();
    const float* source = in.data();
    // In runs that reach neither ring's end, so that each run is one
    // straight loop; every fold entry still sums its terms in window order.
    size_t const total = 2 * size_t(bank.K) + 1;
    for (size_t j = 0; j < total;) {
        size_t const run = std::min({ total - j, size_t(n) - f, size - r });
        float* to = fold + f;
        const float* from = source + r;
        const float* weights = a + j;
        for (size_t i = 0; i < run; ++i)
            to[i] += from[i] * weights[i];
        j += run;
        f = f + run == size_t(n) ? 0 : f + run;
        r = r + run == size ? 0 : r + run;
    }
}

void WolaUnfold(WolaFilterBank& bank, int32_t c, int64_t p)
{
    const float* fold = bank.fold[size_t(c)].data();
    std::vector<float>& out = bank.out[size_t(c)];
    int32_t const n = bank.N;
    size_t const size = out.size();
    size_t f = Ring(p - bank.K, size_t(n));
    size_t r = Ring(p - bank.K, size);
    const float* s = bank.s.data();
    float* target = out.data();
    size_t const total = 2 * size_t(bank.K) + 1;
    for (size_t j = 0; j < total;) {
        size_t const run = std::min({ total - j, size_t(n) - f, size - r });
        float* to = target + r;
        const float* from = fold + f;
        const float* weights = s + j;
        for (size_t i = 0; i < run; ++i)
            to[i] += from[i] * weights[i];
        j += run;
        f = f + run == size_t(n) ? 0 : f + run;
        r = r + run == size ? 0 : r + run;
    }
}

void PrimeWolaFilterBank(WolaFilterBank& bank)
{
    ClearRings(bank);
    bank.norm.assign(size_t(bank.H), 1.0f);
    std::fill(bank.in[0].begin(), bank.in[0].end(), kPrimeLevel);
    // Enough steps that every finished sample has all its frames.
    int64_t const steps = (2 * int64_t(bank.K) + 1) / bank.H + 3;
    std::vector<float> taken(size_t(bank.H));
    for (int64_t step = 0; step < steps; ++step) {
        int64_t const p = step * bank.H + bank.H - 1 - bank.K;
        WolaFold(bank, 0, p);
        WolaUnfold(bank, 0, p);
        std::vector<float>& out = bank.out[0];
        for (int32_t k = 0; k < bank.H; ++k) {
            size_t const at = Ring(p - bank.K + k, out.size());
            taken[size_t(k)] = out[at];
            out[at] = 0.0f;
        }
    }
    // A phase with no response gets 1, which spares TakeFinished a division by zero. Channel 0 is
    // enough because both channels share the windows.
    for (int32_t k = 0; k < bank.H; ++k)
        bank.norm[size_t(k)] = taken[size_t(k)] != 0.0f ? taken[size_t(k)] : 1.0f;
    ClearRings(bank);
}

// Replaces bins by straight lines between band means, in place. The first bands are bins 0 to 7
// with centre 4, then 7 to 14 with centre 11. Bins before the first centre and after the last keep
// their values.
void SmoothSpectralEnvelope(float* m, int32_t n, int32_t)
{
    int32_t const half = n / 2;
    double w = 8.0;
    int32_t c = 8;
    int32_t bandStart = 0;
    int32_t previousCentre = -1;
    float previousMean = 0.0f;
    while (bandStart + c <= half) {
        int32_t const last = bandStart + c - 1;
        int32_t const centre = last - 3;
        double sum = 0.0;
        for (int32_t i = bandStart; i <= last; ++i)
            sum += m[i];
        float const mean = float(sum / c);
        if (previousCentre >= 0)
            for (int32_t i = previousCentre + 1; i < centre; ++i)
                m[i] = previousMean + (mean - previousMean) * float(i - previousCentre) / float(centre - previousCentre);
        m[centre] = mean;
        previousCentre = centre;
        previousMean = mean;
        // The next band starts three bins past the centre, beyond anything written so far, so its
        // mean is taken from unsmoothed values.
        bandStart = last;
        // The width grows as a double; multiplying the truncated count would stick at 8, since 8 *
        // 1.09 truncates to 8 again.
        w *= 1.09;
        c = int32_t(w);
    }
}

void ApplyVocoderFrame(float* modulator, float* carrier, int32_t n)
{
    int32_t const half = n / 2;
    ForwardRealFft(modulator, n);
    ForwardRealFft(carrier, n);
    std::vector<float>& m = s_vocoder.m;
    m.resize(size_t(half));
    for (int32_t i = 0; i < half; ++i) {
        float const re = std::trunc(modulator[2 * i]), im = std::trunc(modulator[2 * i + 1]);
        m[size_t(i)] = std::sqrt(re * re + im * im) * 0.005f;
    }
    // Done before smoothing, so the lowest bins also stop lifting the first band's mean.
    for (int32_t i = 0; i < 3 && i < half; ++i)
        m[size_t(i)] = 0.000001f;
    SmoothSpectralEnvelope(m.data(), n, 4);
    // The first frame becomes its own predecessor, so the envelope starts at full height instead
    // of fading in from zero.
    if (s_vocoder.first || s_vocoder.previous.size() != size_t(half)) {
        s_vocoder.first = false;
        s_vocoder.previous = m;
        s_vocoder.tilt.resize(size_t(half));
        // Rises evenly in decibels from 0 at bin 0 towards 55 at the top; halfway it is 27.5 dB, a
        // factor of about 23.7.
        for (int32_t i = 0; i < half; ++i)
            s_vocoder.tilt[size_t(i)] = float(std::pow(10.0, 0.05 * 55.0 * i / half));
    }
    float const c = float(VocoderSmoothingCoefficient(VocoderCarrier().smoothing));
    const SpectralCurveSet& st = CurveSet(1);
    for (int32_t i = 0; i < half; ++i) {
        float const env = c * s_vocoder.previous[size_t(i)] + (1.0f - c) * m[size_t(i)];
        s_vocoder.previous[size_t(i)] = env;
        // The cap of 2.5 applies before the drawn gain, so the curve can still raise a bin above
        // it. Bins past the end of the curve count as 1.
        float const g = std::min(s_vocoder.tilt[size_t(i)] * env, 2.5f)
            * (size_t(i) < st.gain.size() ? st.gain[size_t(i)] : 1.0f);
        modulator[2 * i] = g * carrier[2 * i];
        modulator[2 * i + 1] = g * carrier[2 * i + 1];
    }
    modulator[2 * half] = modulator[2 * half + 1] = 0.0f;
    InverseCcsFft(modulator, n);
}

int RunPrecisionFilter(const SpectralSource& source, const SpectralSource& carrier, int64_t start, int64_t length,
    int32_t kind)
{
    SpectralEditorState& editor = SpectralEditor();
    SpectralPassControl& pass = SpectralPass();
    int32_t const n = editor.settings.Resolution;
    int32_t const channels = source.channels;
    bool const vocoder = editor.editorKind == kSpectralVocoder;
    bool const preview = pass.preview;
    // A preview continues from the statics unless it is told to start or the size, kind or channel
    // count no longer fits the bank. Freed banks have N = 0 and so start afresh as well.
    bool const starting = pass.state == kPassStart || pass.state == kPassSingleRun || pass.state == kPassFreed
        || s_modulator.N != n || s_modulator.kind != kind || s_modulator.channels != channels;
    if (starting) {
        // A kind without a layout ends here with 1, with nothing read or written.
        if (!PrepareBank(s_modulator, kind, n, channels))
            return 1;
        PrimeWolaFilterBank(s_modulator);
        if (vocoder) {
            if (!PrepareBank(s_carrierBank, kind, n, channels))
                return 0;
            ClearRings(s_carrierBank);
        }
        s_steps = 0;
        s_vocoder.first = true;
        s_vocoder.noise = VocoderNoise {};
        s_vocoder.pulseCounter = 0;
        s_vocoder.carrierPosition = 0;
        s_preview = PreviewRing {};
        s_preview.ring.assign(size_t(kSpectralPreviewFloats), 0.0f);
        if (preview)
            pass.state = kPassRunning;
    }
    WolaFilterBank& bank = s_modulator;
    int32_t const h = bank.H;
    // Offline the reading starts a lead before the range; what lies past the
    // range end reads as silence.
    SpectralSource input = source;
    // The lead fills the overlap with real material before the first wanted sample. Near the
    // beginning it is shorter: with start = 10000 and M = 8192 it is 10000, not 32768.
    int64_t const lead = std::min<int64_t>(start, 4 * int64_t(bank.M));
    int64_t readStart = start - lead;
    int64_t const rangeEnd = start + length;
    if (!preview)
        input.end = std::min(source.end, rangeEnd);
    int64_t const frameCount = std::max<int64_t>(length * bank.V / bank.M - 1, 1);
    pass.T = float(frameCount);
    std::vector<float> io(size_t(h) * size_t(channels));
    std::vector<float> done(size_t(h) * size_t(channels));
    // Finished output is gathered and written in larger pieces.
    std::vector<float> pending;
    int64_t pendingStart = 0;
    int result = 1;
    // A failed write sets result to 0, which also ends the main loop.
    auto flush = [&]() {
        if (!pending.empty() && !preview) {
            if (!WriteSpectralFrames(source, pendingStart, int32_t(pending.size() / size_t(channels)), pending.data()))
                result = 0;
        }
        pending.clear();
    };
    if (!preview) {
        StartProgress(0, frameCount, kFilteringText, 0, 0);
        s_steps = 0;
    }
    int64_t const wantFloats = preview ? int64_t(pass.previewFrames) * channels : 0;
    int64_t step = preview ? s_steps : 0;
    while (Running() && result) {
        if (preview) {
            if (s_preview.written - s_preview.read >= wantFloats)
                break;
        }
        if (preview && s_preview.sourcePosition >= source.end)
            s_preview.sourcePosition = 0;
        int64_t const readPos = preview ? s_preview.sourcePosition : readStart + step * h;
        // The modulator: H new samples per channel into the input rings; the
        // preview goes on from the source's start when it reaches its end.
        int32_t const head = preview ? int32_t(std::min<int64_t>(h, source.end - readPos)) : h;
        if (!ReadSpectralFrames(input, readPos, head, io.data())
            || (head < h && !ReadSpectralFrames(input, 0, h - head, io.data() + size_t(head) * channels))) {
            result = 0;
            break;
        }
        int64_t const ringBase = step * h;
        for (int32_t c = 0; c < channels; ++c) {
            std::vector<float>& ring = bank.in[size_t(c)];
            size_t at = Ring(ringBase, ring.size());
            for (int32_t k = 0; k < h; ++k) {
                ring[at] = io[size_t(k * channels + c)];
                if (++at == ring.size())
                    at = 0;
            }
        }
        if (vocoder)
            ReadCarrierInput(carrier, channels, h);
        // Centres the frame so that its last window sample, p + K, is the newest one in the ring.
        int64_t const p = ringBase + h - 1 - bank.K;
        for (int32_t c = 0; c < channels; ++c) {
            WolaFold(bank, c, p);
            if (c == 1)
                pass.t -= 1.0f;
            if (vocoder) {
                WolaFold(s_carrierBank, c, p);
                // In any other mode the modulator's fold passes on unprocessed, while the carrier
                // still advances.
                if (editor.settings.Mode == 1)
                    ApplyVocoderFrame(bank.fold[c].data(), s_carrierBank.fold[c].data(), n);
            } else {
                ApplySpectralFrame(bank.fold[c].data(), n);
            }
            WolaUnfold(bank, c, p);
            TakeFinished(bank, c, p, done.data() + c, channels);
        }
        ++step;
        s_steps = step;
        // The finished samples belong at source position readPos - (p - K)
        // shifted: ring position p - K corresponds to readPos + (p - K - ringBase).
        int64_t const outPos = readPos + (p - bank.K - ringBase);
        if (preview) {
            // With end 10000, readPos 9500 and h 1024, head is 500, the other 524 frames come from
            // the start, and reading goes on at 524.
            s_preview.sourcePosition = head < h ? h - head : readPos + h;
            for (int32_t k = 0; k < h; ++k) {
                // Drops output from before the first input sample. With h = 1024 and K = 4095,
                // steps 0 to 5 yield nothing and step 6 yields one frame.
                if (p - bank.K + k < 0)
                    continue;
                for (int32_t c = 0; c < channels; ++c) {
                    s_preview.ring[Ring(s_preview.written, s_preview.ring.size())]
                        = std::clamp(done[size_t(k * channels + c)], -32768.0f, 32767.0f);
                    ++s_preview.written;
                }
            }
            continue;
        }
        ShowProgress(step);
        int64_t const first = std::max(outPos, start);
        int64_t const last = std::min(outPos + h, rangeEnd);
        // Lead-in and overshoot are cut off here. Consecutive steps yield adjoining frames, so one
        // start position is enough for the whole pending piece.
        for (int64_t x = first; x < last; ++x) {
            if (pending.empty())
                pendingStart = x;
            for (int32_t c = 0; c < channels; ++c)
                pending.push_back(done[size_t((x - outPos) * channels + c)]);
        }
        if (pending.size() >= size_t(65536) * size_t(channels))
            flush();
        if (outPos + h >= rangeEnd)
            break;
    }
    flush();
    if (preview) {
        // One block from the ring's read position into the linear buffer.
        std::vector<float>& block = editor.previewBlock;
        // If the loop was stopped early the rest of the block is silence, and read does not
        // overtake written.
        for (int64_t i = 0; i < wantFloats && size_t(i) < block.size(); ++i) {
            block[size_t(i)] = s_preview.written > s_preview.read ? s_preview.ring[Ring(s_preview.read, s_preview.ring.size())] : 0.0f;
            if (s_preview.written > s_preview.read)
                ++s_preview.read;
        }
    } else {
        EndProgress();
        if (pass.state == kPassSingleRun)
            FreeWolaFilterBanks();
    }
    return result;
}

// Leaves s_steps alone, so WolaStepsRun still reports the count after a single run has freed its
// banks.
void FreeWolaFilterBanks()
{
    s_modulator = WolaFilterBank {};
    s_carrierBank = WolaFilterBank {};
    s_vocoder = VocoderRun {};
    s_preview = PreviewRing {};
}

int64_t WolaStepsRun() { return s_steps; }

} // namespace vistrel
