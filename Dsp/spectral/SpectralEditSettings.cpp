/*
 * Keeps the spectral editor's single settings and curve state and does the arithmetic on it. Per
 * bin, analysis times gain gives the target, and the edit mode decides whether the gain or the
 * target is recomputed from the other two. ResizeSpectralCurves has to come first, because the
 * curve operations leave the curves alone while curvesAllocated is false. A preset stores the
 * settings and the gains but no targets; loading rebuilds the targets from the analysis in memory
 * and asks for a new analysis when the settings differ from the last snapshot.
 */
#include "Dsp/spectral/SpectralEditSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Dsp/spectral/SpectralFilterPass.h"
#include "Dsp/spectral/WolaFilterBank.h"
#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"

namespace vistrel {

namespace {

    constexpr const char* kSection = "Spektral-Filter-Parameter";

    SpectralEditorState s_editor;

    void InitialiseSet(SpectralCurveSet& set, int32_t n)
    {
        set.analysis.assign(size_t(n), 0.0f);
        set.gain.assign(size_t(n), 1.0f);
        set.target.assign(size_t(n), 0.0f);
    }

    // Bins in use: a real signal's FFT of size N is covered by its lower N/2 bins, so the loops
    // stop here although the arrays hold N entries.
    int32_t Half() { return s_editor.curveSize / 2; }

    // Limits the value as long before narrowing it. A Mode of 65538 therefore becomes 3; cast to
    // int16_t first, it would wrap to 2 and pass as valid.
    template <typename T> T Clamp(long v, long lo, long hi) { return T(std::clamp(v, lo, hi)); }

} // namespace

SpectralEditorState& SpectralEditor() { return s_editor; }

// A power of two has a single bit set, so n & (n - 1) is 0; for 1536 it leaves 1024 and the size
// is refused.
bool IsSpectralResolution(int64_t n) { return n >= 256 && n <= 131072 && (n & (n - 1)) == 0; }

void ApplySpectralDefaults(int32_t kind)
{
    // Vol is carried over the reset; the remaining settings fall back to the struct's
    // initialisers, with four of them changed for the vocoder.
    float const vol = s_editor.settings.Vol;
    SpectralEditSettings d;
    if (kind == kSpectralVocoder) {
        d.Resolution = 2048;
        d.Morph_Mode = 1;
        d.Filter_Precision = 7;
        d.Filter_Precision_Realtime = 7;
    }
    d.Vol = vol;
    s_editor.settings = d;
    s_editor.editorKind = kind;
    // The index counts the accepted sizes from 256 upwards: 256 gives 0, 1024 gives 2 and 2048
    // gives 3.
    s_editor.resolutionIndex = int32_t(std::log2(double(d.Resolution))) - 8;
}

SpectralCurveSet& CurveSet(int32_t mode) { return s_editor.sets[mode >= 1 && mode <= 3 ? mode - 1 : 0]; }

SpectralCurveSet& CurrentCurveSet() { return CurveSet(s_editor.settings.Mode); }

// Keeps a curve's shape over frequency when the bin count changes: going up repeats old bins,
// going down averages groups of them. Note the parameter order: the inputs come gain first, the
// outputs target first. The upper half of the new arrays keeps the neutral values, gain 1 and
// target 0.
void ResampleSpectralCurve(const std::vector<float>& oldGain, const std::vector<float>& oldTarget,
    std::vector<float>& newTarget, std::vector<float>& newGain, int32_t newSize)
{
    int32_t const oldSize = int32_t(oldGain.size());
    newGain.assign(size_t(newSize), 1.0f);
    newTarget.assign(size_t(newSize), 0.0f);
    if (oldSize <= 0)
        return;
    double const r = double(newSize) / double(oldSize);
    int32_t const oldHalf = oldSize / 2, newHalf = newSize / 2;
    if (r >= 1.0) {
        // From 1024 to 4096 repeat is 4, so new bins 0 to 3 copy old bin 0 and new bin 2047 copies
        // old bin 511. The min keeps p inside the used half.
        int32_t const repeat = std::max(1, int32_t(std::trunc(r)));
        for (int32_t i = 0; i < newHalf; ++i) {
            int32_t const p = std::min(i / repeat, oldHalf - 1);
            newGain[size_t(i)] = oldGain[size_t(p)];
            newTarget[size_t(i)] = oldTarget[size_t(p)];
        }
    } else {
        // From 4096 to 1024 g is 4, so new bin 1 is the mean of old bins 4 to 7. The sums are
        // double and are rounded to float once, after the division.
        int32_t const g = std::max(1, int32_t(std::trunc(1.0 / r)));
        for (int32_t i = 0; i < newHalf; ++i) {
            double sg = 0.0, st = 0.0;
            for (int32_t k = 0; k < g; ++k) {
                size_t const p = size_t(std::min(i * g + k, oldHalf - 1));
                sg += oldGain[p];
                st += oldTarget[p];
            }
            newGain[size_t(i)] = float(sg / g);
            newTarget[size_t(i)] = float(st / g);
        }
    }
}

void ResizeSpectralCurves()
{
    int32_t const n = s_editor.settings.Resolution;
    if (!IsSpectralResolution(n))
        return;
    // The first allocation starts from neutral curves. It is also taken after FreeSpectralBuffers,
    // which clears curvesAllocated, so earlier gains do not come back by themselves.
    if (!s_editor.curvesAllocated) {
        s_editor.previewBlock.assign(size_t(kSpectralPreviewFloats), 0.0f);
        for (SpectralCurveSet& set : s_editor.sets)
            InitialiseSet(set, n);
        s_editor.curveSize = n;
        s_editor.previousResolution = n;
        s_editor.curvesAllocated = true;
        s_editor.firstAllocationPending = false;
        return;
    }
    if (s_editor.curveSize == n)
        return;
    for (SpectralCurveSet& set : s_editor.sets) {
        std::vector<float> gain, target;
        ResampleSpectralCurve(set.gain, set.target, target, gain, n);
        set.gain.swap(gain);
        set.target.swap(target);
        // The analysis is a measurement at one resolution, so it is zeroed instead of resampled.
        // Until a new analysis and a derive call have run, the resampled target does not equal
        // analysis times gain.
        set.analysis.assign(size_t(n), 0.0f);
    }
    s_editor.previousResolution = s_editor.curveSize;
    s_editor.curveSize = n;
}

void FreeSpectralBuffers()
{
    // While a pass runs nothing is released and the allocated flag stays set.
    if (s_editor.passRunning)
        return;
    for (SpectralCurveSet& set : s_editor.sets)
        set = SpectralCurveSet {};
    s_editor.previewBlock = {};
    // Assigning {} to a vector selects the initializer-list overload, which may keep the capacity;
    // this call asks for the memory back.
    s_editor.previewBlock.shrink_to_fit();
    FreeSpectralFrameState();
    FreeWolaFilterBanks();
    s_editor.curvesAllocated = false;
    // Size 0 makes Half() return 0, in step with the emptied arrays.
    s_editor.curveSize = 0;
}

// Call this after the analysis, the gains or the targets have changed. In edit mode 3 the target
// leads and the gain follows: analysis 0.5 and target 1.0 give gain 2. In the other modes the gain
// leads, and analysis 0.5 with gain 2 gives target 1.0.
void DeriveCurvesForEditMode()
{
    if (!s_editor.curvesAllocated)
        return;
    int32_t const half = Half();
    if (s_editor.settings.Edit_Mode == 3) {
        SpectralCurveSet& st = CurveSet(1);
        for (int32_t i = 0; i < half; ++i) {
            size_t const b = size_t(i);
            // A static gain of exactly 1 marks the bin as not drawn, and this one test decides for
            // all three sets. The exact comparison works because neutral bins are assigned the
            // literal 1.0f.
            if (st.gain[b] == 1.0f) {
                for (SpectralCurveSet& set : s_editor.sets)
                    set.target[b] = set.analysis[b];
                continue;
            }
            // Where nothing was analysed the gain stays 1 and the target
            // follows the analysis.
            for (SpectralCurveSet& set : s_editor.sets) {
                if (set.analysis[b] > 0.0f)
                    set.gain[b] = set.target[b] / set.analysis[b];
                else {
                    set.gain[b] = 1.0f;
                    set.target[b] = set.analysis[b];
                }
            }
        }
    } else {
        for (SpectralCurveSet& set : s_editor.sets)
            for (int32_t i = 0; i < half; ++i)
                set.target[size_t(i)] = set.gain[size_t(i)] * set.analysis[size_t(i)];
    }
}

void DeriveStaticTarget()
{
    if (!s_editor.curvesAllocated)
        return;
    SpectralCurveSet& st = CurveSet(1);
    for (int32_t i = 0; i < Half(); ++i) {
        size_t const b = size_t(i);
        // The test for a positive analysis guards the division. Bins that fail any of the three
        // conditions take their target from the gain, even in edit mode 3.
        if (s_editor.settings.Edit_Mode == 3 && st.gain[b] != 1.0f && st.analysis[b] > 0.0f)
            st.gain[b] = st.target[b] / st.analysis[b];
        else
            st.target[b] = st.analysis[b] * st.gain[b];
    }
}

void ResetGainCurve()
{
    if (!s_editor.curvesAllocated)
        return;
    SpectralCurveSet& set = CurrentCurveSet();
    for (int32_t i = 0; i < Half(); ++i) {
        set.target[size_t(i)] = set.analysis[size_t(i)];
        set.gain[size_t(i)] = 1.0f;
    }
}

void InvertGainCurve()
{
    if (!s_editor.curvesAllocated)
        return;
    SpectralCurveSet& set = CurrentCurveSet();
    for (int32_t i = 0; i < Half(); ++i) {
        float& g = set.gain[size_t(i)];
        // A gain of 4 becomes 0.25. A gain of 0 has no inverse and becomes 1, so inverting twice
        // does not bring a muted bin back to 0.
        g = g != 0.0f ? 1.0f / g : 1.0f;
        set.target[size_t(i)] = set.analysis[size_t(i)] * g;
    }
    // Runs last because it sums the targets just written; it may lower the gains below the plain
    // inverse.
    PreventClipping();
}

void AnalysisToFilter()
{
    if (!s_editor.curvesAllocated)
        return;
    SpectralCurveSet& cur = CurrentCurveSet();
    // The gains must be complete before the targets are formed. In the current set the target
    // becomes the square of the analysis, so 0.5 gives 0.25; the other two sets keep their gains.
    for (int32_t i = 0; i < Half(); ++i)
        cur.gain[size_t(i)] = cur.analysis[size_t(i)];
    for (SpectralCurveSet& set : s_editor.sets)
        for (int32_t i = 0; i < Half(); ++i)
            set.target[size_t(i)] = set.analysis[size_t(i)] * set.gain[size_t(i)];
    PreventClipping();
}

// The gain curves already contain the factor Volold, so it is divided out before the new one goes
// in, and repeated calls do not add up. Going from 20 dB to 0 dB divides by 10 and multiplies by
// 1. Volold has to be stored after the loop, which still needs the old factor.
void ApplyVolumeCorrection()
{
    SpectralEditSettings& s = s_editor.settings;
    float const a = float(std::pow(10.0, double(s.Vol) * 0.05));
    if (s_editor.curvesAllocated) {
        float const old = s.Volold != 0.0f ? s.Volold : 1.0f;
        for (SpectralCurveSet& set : s_editor.sets)
            for (int32_t i = 0; i < Half(); ++i) {
                set.gain[size_t(i)] = set.gain[size_t(i)] / old * a;
                set.target[size_t(i)] = set.analysis[size_t(i)] * set.gain[size_t(i)];
            }
    }
    s.Volold = a;
}

// Compares summed magnitudes, not single bins, and can only attenuate. The reference is the larger
// of the analysis sums of sets 1 and 3, whichever set is current. With Vol at 0, a target sum of 8
// against a reference of 4 gives scale 0.5, and the whole target is halved.
void PreventClipping()
{
    if (!s_editor.curvesAllocated)
        return;
    SpectralCurveSet& set = CurrentCurveSet();
    double const v = std::pow(10.0, double(s_editor.settings.Vol) * 0.05);
    double sum = 0.0, rs = 0.0, re = 0.0;
    for (int32_t i = 0; i < Half(); ++i) {
        // The volume factor is taken out of the sum, so a wanted boost does not count as excess:
        // at 20 dB a target sum of 40 is compared as 4.
        sum += set.target[size_t(i)] / v;
        rs += CurveSet(1).analysis[size_t(i)];
        re += CurveSet(3).analysis[size_t(i)];
    }
    double const r = std::max(rs, re);
    // Without a target or an analysis there is nothing to scale against.
    if (sum <= 0.0 || r <= 0.0 || r / sum >= 1.0)
        return;
    float const scale = float(r / sum);
    for (int32_t i = 0; i < Half(); ++i) {
        size_t const b = size_t(i);
        set.target[b] *= scale;
        // The gain is recomputed to keep analysis times gain equal to the scaled target. Without
        // analysis no quotient exists, so the gain stays and the target falls back to the
        // analysis.
        if (set.analysis[b] > 0.0f)
            set.gain[b] = set.target[b] / set.analysis[b];
        else
            set.target[b] = set.analysis[b];
    }
}

void SnapshotSpectralSettings() { s_editor.snapshot = s_editor.settings; }

bool SpectralSettingsChanged()
{
    const SpectralEditSettings& a = s_editor.settings;
    const SpectralEditSettings& b = s_editor.snapshot;
    // Scroll positions are compared as whole numbers, so 600.2 and 600.9 count as equal. Volold
    // and Filter_Precision_Realtime are not compared.
    return a.Resolution != b.Resolution || a.Analyse_Precision != b.Analyse_Precision || a.Morph_Mode != b.Morph_Mode
        || a.Drawmode != b.Drawmode || a.Freq_lin_vs_log != b.Freq_lin_vs_log || a.dB_lin_vs_log != b.dB_lin_vs_log
        || long(a.Scrollx) != long(b.Scrollx) || long(a.Scrolly) != long(b.Scrolly) || a.Zoomx != b.Zoomx
        || a.Zoomy != b.Zoomy || a.Zoomy_Filter != b.Zoomy_Filter || a.Analyse_Accuracy != b.Analyse_Accuracy
        || a.Notes_vs_kHz != b.Notes_vs_kHz || a.Threshold != b.Threshold || a.Max_Range != b.Max_Range
        || a.Min_Range != b.Min_Range || a.Channels != b.Channels || a.Gitter != b.Gitter
        || a.Number_Figures != b.Number_Figures || a.Filter_Precision != b.Filter_Precision
        || a.Anal_Frames != b.Anal_Frames || a.Mode != b.Mode || a.Vol != b.Vol || a.Edit_Mode != b.Edit_Mode;
}

std::string SpectralPresetPath(const std::string& folder, const char* extension)
{
    std::filesystem::path const dir = folder.empty() ? ProgramFolder() / "fx-preset" : std::filesystem::path(folder);
    return (dir / (std::string("fftfilt") + extension)).string();
}

bool SaveSpectralPreset(const std::string& folder)
{
    const SpectralEditSettings& s = s_editor.settings;
    std::string const tfi = SpectralPresetPath(folder, ".tfi");
    std::error_code ec;
    // The error_code overload does not throw; a folder that could not be made shows up when the
    // files are written.
    std::filesystem::create_directories(std::filesystem::path(tfi).parent_path(), ec);
    // The section is written anew, so that the keys stand in their order.
    win::WritePrivateProfileString(kSection, nullptr, nullptr, tfi.c_str());
    bool ok = true;
    auto put = [&](const char* key, long value) {
        char text[32];
        std::snprintf(text, sizeof text, "%ld", value);
        // The write stands before && ok, so the remaining keys are still written after one has
        // failed.
        ok = win::WritePrivateProfileString(kSection, key, text, tfi.c_str()) && ok;
    };
    put("Resolution", s.Resolution);
    put("Mode", s.Mode);
    put("Analyse_Precision", s.Analyse_Precision);
    put("Morph_Mode", s.Morph_Mode);
    put("Drawmode", s.Drawmode);
    put("Notes_vs_kHz", s.Notes_vs_kHz);
    put("Threshold", s.Threshold);
    put("Freq_lin_vs_log", s.Freq_lin_vs_log);
    put("dB_lin_vs_log", s.dB_lin_vs_log);
    put("Edit_Mode", s.Edit_Mode);
    put("Max_Range", s.Max_Range);
    put("Min_Range", s.Min_Range);
    put("Channels", s.Channels);
    put("Gitter", s.Gitter);
    put("Number_Figures", s.Number_Figures);
    put("Filter_Precision", s.Filter_Precision);
    put("Filter_Precision_Realtime", s.Filter_Precision_Realtime);
    put("Analyse_Accuracy", s.Analyse_Accuracy);
    put("Scrollx", long(s.Scrollx));
    put("Scrolly", long(s.Scrolly));
    put("Zoomx", s.Zoomx);
    put("Zoomy", s.Zoomy);
    put("Zoomy_Filter", long(s.Zoomy_Filter));
    put("Anal_Frames", s.Anal_Frames);
    put("Vol", long(s.Vol));
    char volold[64];
    // Volold is a linear factor, often a fraction, and is therefore written as decimal text
    // instead of through put.
    std::snprintf(volold, sizeof volold, "%lf", double(s.Volold));
    ok = win::WritePrivateProfileString(kSection, "Volold", volold, tfi.c_str()) && ok;

    std::ofstream out(SpectralPresetPath(folder, ".tfix"), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    int32_t const half = s.Resolution / 2;
    for (const SpectralCurveSet& set : s_editor.sets) {
        // Bins the set does not have are written as gain 1, so the file has a fixed layout of
        // three blocks in set order. At resolution 1024 a block is 512 floats or 2048 bytes.
        std::vector<float> gain(size_t(half), 1.0f);
        for (int32_t i = 0; i < half && size_t(i) < set.gain.size(); ++i)
            gain[size_t(i)] = set.gain[size_t(i)];
        out.write(reinterpret_cast<const char*>(gain.data()), std::streamsize(half) * 4);
    }
    return ok && bool(out);
}

bool LoadSpectralPreset(const std::string& folder, void (*reanalyse)())
{
    SpectralEditSettings& s = s_editor.settings;
    std::string const tfi = SpectralPresetPath(folder, ".tfi");
    if (!std::filesystem::exists(tfi))
        return false;
    const char* f = tfi.c_str();
    // The current value serves as the default, so a missing key leaves its setting unchanged. The
    // cast through int32_t keeps entries such as a Threshold of -120 negative even if the call
    // returns them unsigned.
    auto get = [&](const char* key, long current) {
        return long(int32_t(win::GetPrivateProfileInt(kSection, key, int(current), f)));
    };
    // A resolution sizes arrays and transforms: only the sizes the editor
    // offers are taken.
    long const resolution = get("Resolution", s.Resolution);
    if (IsSpectralResolution(resolution))
        s.Resolution = int32_t(resolution);
    s.Analyse_Precision = Clamp<int16_t>(get("Analyse_Precision", s.Analyse_Precision), 0, 2);
    s.Morph_Mode = Clamp<int16_t>(get("Morph_Mode", s.Morph_Mode), 1, 4);
    s.Drawmode = Clamp<int16_t>(get("Drawmode", s.Drawmode), 1, 2);
    s.Mode = Clamp<int16_t>(get("Mode", s.Mode), 1, 3);
    s.Notes_vs_kHz = Clamp<int16_t>(get("Notes_vs_kHz", s.Notes_vs_kHz), 1, 2);
    s.Threshold = Clamp<int16_t>(get("Threshold", s.Threshold), -200, 100);
    s.Freq_lin_vs_log = Clamp<int16_t>(get("Freq_lin_vs_log", s.Freq_lin_vs_log), 1, 2);
    s.dB_lin_vs_log = Clamp<int16_t>(get("dB_lin_vs_log", s.dB_lin_vs_log), 1, 2);
    s.Edit_Mode = Clamp<int16_t>(get("Edit_Mode", s.Edit_Mode), 1, 3);
    s.Max_Range = Clamp<int16_t>(get("Max_Range", s.Max_Range), -50, 200);
    s.Min_Range = Clamp<int16_t>(get("Min_Range", s.Min_Range), -200, 0);
    s.Channels = Clamp<int16_t>(get("Channels", s.Channels), 1, 3);
    s.Gitter = Clamp<int16_t>(get("Gitter", s.Gitter), 1, 2);
    s.Number_Figures = Clamp<int16_t>(get("Number_Figures", s.Number_Figures), 1, 3);
    s.Filter_Precision = Clamp<int32_t>(get("Filter_Precision", s.Filter_Precision), 0, 10);
    s.Filter_Precision_Realtime = Clamp<int32_t>(get("Filter_Precision_Realtime", s.Filter_Precision_Realtime), 0, 10);
    s.Analyse_Accuracy = Clamp<int16_t>(get("Analyse_Accuracy", s.Analyse_Accuracy), 1, 2);
    s.Zoomx = Clamp<int16_t>(get("Zoomx", s.Zoomx), 0, 1000);
    s.Zoomy = Clamp<int16_t>(get("Zoomy", s.Zoomy), 0, 1000);
    s.Zoomy_Filter = float(std::clamp(get("Zoomy_Filter", long(s.Zoomy_Filter)), 0L, 1000L));
    s.Scrollx = float(std::clamp(get("Scrollx", long(s.Scrollx)), 0L, 1000L));
    s.Scrolly = float(std::clamp(get("Scrolly", long(s.Scrolly)), 0L, 1000L));
    s.Anal_Frames = Clamp<int16_t>(get("Anal_Frames", s.Anal_Frames), 0, 60);
    char text[64];
    win::GetPrivateProfileString(kSection, "Vol", "0.0", text, sizeof text, f);
    s.Vol = std::clamp(float(std::atof(text)), -40.0f, 20.0f);
    win::GetPrivateProfileString(kSection, "Volold", "1.0", text, sizeof text, f);
    float const volold = float(std::atof(text));
    // ApplyVolumeCorrection divides by this factor, so zero, negative and non-finite entries are
    // replaced by 1.
    s.Volold = std::isfinite(volold) && volold > 0.0f ? volold : 1.0f;

    s_editor.resolutionIndex = int32_t(std::log2(double(s.Resolution))) - 8;
    // Must follow the new Resolution and precede the reading of the gains, whose loops run to
    // Resolution / 2.
    ResizeSpectralCurves();
    if (!s_editor.curvesAllocated)
        return true;
    int32_t const half = s.Resolution / 2;
    std::ifstream in(SpectralPresetPath(folder, ".tfix"), std::ios::binary);
    // A missing gain file is no failure: the gains in memory stay and the settings still count as
    // loaded.
    if (in) {
        for (SpectralCurveSet& set : s_editor.sets) {
            // Reading into a temporary keeps a short file from leaving a half-filled set; that set
            // and the ones after it keep their gains. The static_cast is needed because
            // gain(size_t(half)) would declare a function.
            std::vector<float> gain(static_cast<size_t>(half));
            if (!in.read(reinterpret_cast<char*>(gain.data()), std::streamsize(half) * 4))
                break;
            for (int32_t i = 0; i < half; ++i)
                if (std::isfinite(gain[size_t(i)]))
                    set.gain[size_t(i)] = gain[size_t(i)];
        }
    }
    for (SpectralCurveSet& set : s_editor.sets)
        for (int32_t i = 0; i < half; ++i)
            set.target[size_t(i)] = set.analysis[size_t(i)] * set.gain[size_t(i)];
    if (s.Edit_Mode == 3) {
        // PreventClipping works on the set that Mode selects, so Mode is stepped through all
        // three. It must be restored before SpectralSettingsChanged, which compares it.
        int16_t const mode = s.Mode;
        for (int16_t m = 1; m <= 3; ++m) {
            s.Mode = m;
            PreventClipping();
        }
        s.Mode = mode;
    }
    if (SpectralSettingsChanged()) {
        // The new analysis has to be in place before the curves are derived from it.
        if (reanalyse)
            reanalyse();
        s_editor.wholeRangeAnalysed = false;
        DeriveCurvesForEditMode();
    }
    return true;
}

} // namespace vistrel
