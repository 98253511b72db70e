/*
 * Averages the magnitude spectrum of a wave, or of the selected object's part of its source, into
 * the analysis curve of a curve set. AnalyseProjektRange turns the project and the editor's Mode
 * into a source, a start and a length; RunSpectralAnalysis checks the length, clears the curve and
 * picks the channels; AnalyseSpectrum reads, windows and transforms the frames. Settings and the
 * curves' lowest and highest value live in the shared SpectralEditor state, so the order of runs
 * matters: Mode 1 restarts the minimum, other modes extend it.
 */
#include "Dsp/spectral/SpectralAnalysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Dsp/FftPrimitives.h"
#include "Dsp/spectral/SpectralEditSettings.h"
#include "editing/ArrangementQueries.h"
#include "engine/core/KeepProcessing.h"
#include "engine/core/Messages.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/VPointer.h"

namespace vistrel {

const char* const kSpectralRangeTooShort = "Sample or Range not long enough! Please increase the lenght! ";
const char* const kSpectralRangeTooShortLower
    = "Sample or Range not long enough! Please choose lower resolution or increase the lenght! ";

namespace {

    constexpr double kSpectrumPi = 3.14159265358979323846;
    constexpr int32_t kSpectrumFreehandText = 110;

    bool SpectrumRunning() { return KeepProcessing.load(std::memory_order_relaxed) != 0; }

} // namespace

// Counts the whole hops in a range and decides whether the rest gets a frame of its own. With
// Resolution 2048 and length 5000, precision 1 gives 4 frames and no partial one, precision 2
// gives 19 and a partial one, the default 2 and a partial one. Resolution must not be 0, as it
// divides the length.
SpectralAnalysisFrames SpectralAnalysisLayout(int64_t length)
{
    const SpectralEditSettings& s = SpectralEditor().settings;
    int32_t const n = s.Resolution;
    SpectralAnalysisFrames f;
    int64_t remainder = 0;
    switch (s.Analyse_Precision) {
    case 1:
        f.frames = 2 * length / n;
        f.hop = n / 2;
        remainder = (2 * length) % n;
        f.partial = remainder != 0 && f.frames <= 2;
        break;
    case 2:
        f.frames = 8 * length / n;
        f.hop = n / 8;
        remainder = (8 * length) % n;
        f.partial = remainder != 0;
        break;
    default:
        f.frames = length / n;
        f.hop = n;
        remainder = length % n;
        f.partial = remainder != 0 && f.frames <= 5;
        break;
    }
    return f;
}

int AnalyseSpectrum(const SpectralSource& source, int32_t channel, int64_t start, int64_t length,
    SpectralCurveSet& set, bool firstOfTwo, bool bothChannels)
{
    SpectralEditorState& editor = SpectralEditor();
    const SpectralEditSettings& s = editor.settings;
    int32_t const n = s.Resolution;
    int32_t const half = n / 2;
    // A curve with too little room is left alone, and this is not reported as a failure.
    if (int32_t(set.analysis.size()) < n)
        return 1;
    SpectralAnalysisFrames const layout = SpectralAnalysisLayout(length);
    int64_t const total = layout.frames + (layout.partial ? 1 : 0);
    std::vector<float> frame(size_t(n) + 2), pair(size_t(n) * size_t(source.channels));
    StartProgress(0, std::max<int64_t>(layout.frames, 1), kSpectrumFreehandText, 0, 0);
    int result = 1;
    for (int64_t k = 0; k < total && SpectrumRunning(); ++k) {
        int64_t const at = start + k * layout.hop;
        // Samples of this frame that lie inside the range; the others are set to zero although
        // they are read. With n = 2048, hop 2048 and length 5000, the third frame starts at 4096
        // and keeps 904.
        int32_t const count = int32_t(std::clamp<int64_t>(start + length - at, 0, n));
        if (!ReadSpectralFrames(source, at, n, pair.data())) {
            result = 0;
            break;
        }
        for (int32_t i = 0; i < n; ++i)
            frame[size_t(i)] = i < count ? pair[size_t(i * source.channels + std::min(channel, source.channels - 1))]
                                         : 0.0f;
        // The transform of the previous frame left its bin n/2 in these two extra floats.
        frame[size_t(n)] = frame[size_t(n) + 1] = 0.0f;
        if (s.Analyse_Accuracy == 2)
            for (int32_t i = 0; i < n; ++i)
                frame[size_t(i)] *= float((1.0 - std::cos(2.0 * kSpectrumPi * i / (n - 1))) * 0.5);
        ShowProgress(k);
        ForwardRealFft(frame.data(), n);
        for (int32_t b = 0; b <= half && b < n; ++b) {
            float const re = frame[size_t(2 * b)], im = frame[size_t(2 * b + 1)];
            set.analysis[size_t(b)] += std::sqrt(re * re + im * im);
        }
    }
    EndProgress();
    if (result == 0)
        return 0;
    // Written as a negated comparison so that a NaN becomes 1 as well.
    for (int32_t b = 0; b <= half && b < n; ++b)
        if (!(set.analysis[size_t(b)] > 1.0f))
            set.analysis[size_t(b)] = 1.0f;
    // The first of two channels stops here with raw sums; the second call adds to them and scales
    // both together.
    if (firstOfTwo)
        return 1;
    // Divided by the full frame count F (the partial frame is not counted).
    double const frames = double(std::max<int64_t>(layout.frames, 1)) * (bothChannels ? 2.0 : 1.0);
    // At n = 2048 with 2 full frames and both channels, a sum of 8192 is divided by 4 and by 2048
    // and times 100 gives 100.
    for (int32_t b = 0; b <= half && b < n; ++b)
        set.analysis[size_t(b)] = float(set.analysis[size_t(b)] / frames / n * 100.0);
    // Bin 0 and the topmost bins stay out of the extremes. The maximum is carried over from
    // earlier runs and can only grow in this loop.
    for (int32_t b = 1; b <= half - 3; ++b)
        editor.analysisMax = std::max(editor.analysisMax, set.analysis[size_t(b)]);
    // Starting from the maximum lets the loop below find a new minimum; in other modes the earlier
    // minimum stays in the comparison.
    if (s.Mode == 1)
        editor.analysisMin = editor.analysisMax;
    for (int32_t b = 1; b <= half - 3; ++b)
        editor.analysisMin = std::min(editor.analysisMin, set.analysis[size_t(b)]);
    if (editor.analysisMax < editor.analysisMin)
        editor.analysisMax = 2.0f * editor.analysisMin;
    return 1;
}

int RunSpectralAnalysis(const SpectralSource& source, int64_t start, int64_t length, SpectralCurveSet& set)
{
    const SpectralEditSettings& s = SpectralEditor().settings;
    int32_t const n = s.Resolution;
    int64_t const shortest = s.Analyse_Precision == 1 ? n / 2 : 3 * int64_t(n) / 4;
    // At n = 2048 the limit is 1024 samples with precision 1 and 1536 otherwise; resolutions below
    // 2048 are not checked. A refused range returns 1 and leaves the curve as it was.
    if (length < shortest && n >= 2048) {
        if (n == 2048)
            MessageBoxText(s.Analyse_Precision == 1
                    ? "Sample or Range not long enough!  Please increase the lenght! "
                    : kSpectralRangeTooShort);
        else
            MessageBoxText(kSpectralRangeTooShortLower);
        return 1;
    }
    // AnalyseSpectrum only adds, so the curve is cleared once here and not between the two
    // channels.
    std::fill(set.analysis.begin(), set.analysis.end(), 0.0f);
    if (source.channels == 1)
        return AnalyseSpectrum(source, 0, start, length, set, false, false);
    switch (s.Channels) {
    case 1:
        return AnalyseSpectrum(source, 0, start, length, set, false, false);
    case 2:
        return AnalyseSpectrum(source, 1, start, length, set, false, false);
    default:
        if (!AnalyseSpectrum(source, 0, start, length, set, true, false))
            return 0;
        return AnalyseSpectrum(source, 1, start, length, set, false, true);
    }
}

int AnalyseProjektRange(ProjektInfo* project, double seconds)
{
    if (!project)
        return 0;
    SpectralEditorState& editor = SpectralEditor();
    ProjektInfo* wave = project;
    int64_t start = 0, range = project->length;
    if (project->kind == kProjektSlideshow) {
        PlayListEntry* object = GetSelectedObject(project, nullptr);
        if (!object || !object->sourceProjekt)
            return 0;
        wave = object->sourceProjekt;
        start = object->sourceStart;
        // An object whose end lies before its start counts as empty.
        range = std::max(0, object->sourceEnd - object->sourceStart);
    }
    // Must come before the analysis, which skips a curve shorter than the resolution.
    ResizeSpectralCurves();
    if (!editor.curvesAllocated)
        return 1;
    SpectralSource const source = SpectralSourceOf(wave);
    if (source.channels == 0)
        return 0;
    int64_t const wanted = int64_t(seconds * (wave->rate > 0 ? wave->rate : editor.sampleRate));
    int64_t length = range;
    // Mode 2 measures the beginning of the range and mode 3 its end, each at most half of it, so
    // with a nonzero time they do not overlap. At a rate of 44100, 0.5 seconds is 22050 samples; a
    // range of 30000 limits this to 15000, and mode 3 starts at 15000. A time of 0 means the whole
    // range, except in mode 3, where it gives length 0.
    switch (editor.settings.Mode) {
    case 2:
        if (seconds != 0.0)
            length = std::min(wanted, range / 2);
        break;
    case 3:
        length = std::min(wanted, range / 2);
        start += range - length;
        break;
    default:
        if (seconds != 0.0 && wanted < range)
            length = wanted;
        break;
    }
    return RunSpectralAnalysis(source, start, length, CurrentCurveSet());
}

void AnalyseSpectralSets(ProjektInfo* project)
{
    SpectralEditSettings& s = SpectralEditor().settings;
    int16_t const mode = s.Mode;
    // Mode is changed in the shared settings because AnalyseProjektRange reads it there. Mode 1
    // has to run first, as it restarts the minimum that the other two extend. Results are not
    // checked, so a failed run does not stop the next.
    s.Mode = 1;
    // Anal_Frames is taken as a time in seconds here.
    AnalyseProjektRange(project, s.Anal_Frames);
    s.Mode = 2;
    AnalyseProjektRange(project, 0.5);
    s.Mode = 3;
    AnalyseProjektRange(project, 0.5);
    s.Mode = mode;
}

} // namespace vistrel
