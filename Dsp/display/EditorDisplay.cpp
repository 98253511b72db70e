/*
 * Prepares a dialog's display and keeps the filter volume and the dehisser threshold in step with
 * the parameter store. Values are read from the store by id and copied or worked into the engine's
 * shared settings and buffers. The volume is not kept apart from the filter curve:
 * ApplyFilterVolume scales the curve by the ratio of new to stored gain, so the stored gain must
 * match what the curve holds. ResetFilterVolume relies on this to return to unity.
 */
#include "Dsp/display/EditorDisplay.h"

#include "Dsp/display/CurveEditor.h"
#include "Dsp/display/SpectrumScales.h"
#include "Dsp/restoration/FFTRestorationEngine.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

    // 0x0000FF becomes (255, 0, 0), which is red, because the low byte holds the red part.
    QColor Colour(uint32_t colorRef)
    {
        // Windows colour references (0x00BBGGRR; a 0x02 high byte marks a
        // palette-relative colour, drawn the same here).
        return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
    }

    DisplayPen SolidPen(uint32_t colorRef) { return DisplayPen { Colour(colorRef), 1 }; }

    // With both modes set the dehisser wins, so LoadEditorDisplaySettings then takes its dehisser
    // branch.
    bool FilterMode(const CFFTRestorationEngine& e) { return e.controlState && e.controlState->filterMode && !e.controlState->dehisserMode; }

} // namespace

void SetUpEditorDisplay(CFFTRestorationEngine& engine, const QRect& area, int32_t sampleRate)
{
    // For an empty area the fixed left and right apply, while top and bottom keep their earlier
    // values.
    GraphRect& r = *engine.graphRect;
    r.left = 35;
    r.right = 310;
    if (!area.isEmpty()) {
        r.left = int16_t(area.left());
        r.top = int16_t(area.top());
        r.right = int16_t(area.left() + area.width());
        r.bottom = int16_t(area.top() + area.height());
    }
    DisplayPens& p = *engine.displayPens;
    p.backgroundBrush = Colour(0x000000);
    // Rows are the three curve sets; within a set the order is analysis, spectrum, gain, as the
    // painters index the pens.
    uint32_t const curves[9] = { 0x0000FF, 0x00FFFF, 0x02FFFF00, 0x02FF0000, 0x02FFFF00, 0x0200FFFF, 0x020000FF,
        0x0200FFFF, 0x02FFFF00 };
    for (int set = 0; set < 3; ++set)
        for (int c = 0; c < 3; ++c)
            p.curves[set][c] = SolidPen(curves[set * 3 + c]);
    r.gainTextColour = Colour(0x008000);
    p.grid = SolidPen(0x404040);
    p.frame = SolidPen(0xC0C0C0);
    p.margin = SolidPen(0xC0C0C0);
    p.marginBrush = Colour(0xC0C0C0);
    SpectrumSettings& s = *engine.spectrumSettings;
    r.hzLabels = s.editorKind == 2 ? 9 : 6;
    r.noteLabels = 12;
    r.levelLabels = 6;
    r.gainLabels = 8;
    engine.spectrumBuffers->levelFactor = 1.1f;
    // Without a stream object the draw mode stays as it was; a stream that is not real-time gets
    // bars and no mouse drawing.
    if (engine.streamState && !engine.streamState->realtime) {
        s.drawMode = 2;
        engine.spectrumBuffers->drawing = 0;
    }
    // The frequency axes divide by the rate, so it is kept at 1 or more.
    engine.spectrumGeometry->sampleRate = sampleRate > 0 ? sampleRate : 1;
}

void SetWindowModeByPrecision(CFFTRestorationEngine& engine, int32_t code)
{
    int32_t mode = 0;
    switch (code) {
    case 1: mode = 8; break;
    case 2: mode = 3; break;
    case 3: mode = 7; break;
    case 4: mode = 4; break;
    case 6: mode = 6; break;
    case 8: mode = 9; break;
    default: return;
    }
    engine.spectrumSettings->windowMode = mode;
}

void LoadEditorDisplaySettings(CFFTRestorationEngine& engine)
{
    CFFTParameterStore& store = *engine.paramStore;
    SpectrumSettings& s = *engine.spectrumSettings;
    if (FilterMode(engine)) {
        s.filterLevel = store.GetValue(kFilterLevelId);
        s.scrollX = store.GetValue(kFilterScrollXId);
        s.scrollY = store.GetValue(kFilterScrollYId);
        s.zoomX = int16_t(store.GetValue(kFilterZoomXId));
        s.drawMode = int16_t(store.GetValue(kFilterDrawModeId));
        s.labelMode = int16_t(store.GetValue(kFilterNoteLabelsId));
        s.frequencyScale = int16_t(store.GetValue(kFilterFrequencyScaleId));
        s.levelScale = int16_t(store.GetValue(kFilterLevelScaleId));
    } else if (engine.controlState && engine.controlState->dehisserMode) {
        s.dehisserStrength = store.GetValue(kDehisserStrengthId);
        SetWindowModeByPrecision(engine, int32_t(store.GetValue(kDehisserFilterModeId)));
        s.drawMode = int16_t(store.GetValue(kFilterDrawModeId));
        s.frequencyScale = int16_t(store.GetValue(kFilterFrequencyScaleId));
        s.levelScale = int16_t(store.GetValue(kFilterLevelScaleId));
    }
}

int32_t PrepareThresholdDisplay(CFFTRestorationEngine& engine)
{
    CFFTParameterStore& store = *engine.paramStore;
    float const* analysis = store.GetDenoiserBufferByName("Analysebuffer");
    SpectrumBuffers& b = *engine.spectrumBuffers;
    if (!analysis || !b.spectrum1 || !b.curve2)
        return 0;
    int const half = engine.spectrumSettings->fftSize / 2;
    // The shortest array limits the loop, while the return value stays N/2 even when fewer bins
    // were filled.
    int const count = std::min({ half, store.GetDenoiserBufferEntries(13), b.bufferLength });
    // A strength of 50 gives k = 9, so an analysis value of 12 leaves 3 and one of 5 becomes
    // 0.0001. A strength of 0 gives k = 0.
    float const k = std::pow(10.0f, store.GetValue(0) * 0.02f) - 1.0f;
    float const low = store.GetLevelRange("SpektrMin");
    for (int i = 0; i < count; ++i) {
        float const v = analysis[i] - k;
        b.spectrum1[i] = v > 0.0f ? v : 0.0001f;
        b.curve2[i] = k + low;
    }
    return half;
}

void ApplyFilterVolume(CFFTRestorationEngine& engine)
{
    CFFTParameterStore& store = *engine.paramStore;
    float level = store.GetValue(kFilterLevelId);
    float previous = store.GetValue(kFilterPreviousLevelId);
    // A stored 0 counts as unity, since this value divides the new gain below.
    if (previous == 0.0f)
        previous = 1.0f;
    float const clamped = std::clamp(level, -40.0f, 20.0f);
    if (clamped != level) {
        level = clamped;
        store.SetValue(kFilterLevelId, level, false);
    }
    float const gain = level >= 0.0f ? std::pow(10.0f, level * 0.05f) : std::pow(10.0f, (level - 1.0f) * 0.05f);
    if (gain == previous)
        return;
    float* curve = store.GetFilterBuffer(kFilterCurveBufferId, 0);
    float const* analysis = store.GetDenoiserBufferByName("Analysebuffer");
    SpectrumBuffers& b = *engine.spectrumBuffers;
    // Leaving before the gain is stored keeps curve and stored gain matched, and the next call can
    // apply the full ratio.
    if (!curve || !analysis || !b.spectrum1)
        return;
    int const n = engine.spectrumSettings->fftSize;
    int const curveEntries = std::min(n, store.GetFilterBufferEntries(kFilterCurveBufferId));
    // Going from 0 dB to 20 dB multiplies the curve by 10; going back multiplies it by 0.1, so a
    // drawn shape survives volume changes.
    float const f = gain / previous;
    if (f != 1.0f)
        for (int i = 0; i < curveEntries; ++i)
            curve[i] *= f;
    store.SetValue(kFilterPreviousLevelId, gain, false);
    b.previousFilterVolume = gain;
    // Unlike the curve, which is scaled over up to N entries, the product is refreshed for at most
    // N/2 bins.
    int const half = std::min({ n / 2, curveEntries, store.GetDenoiserBufferEntries(13), b.bufferLength });
    for (int i = 0; i < half; ++i)
        b.spectrum1[i] = analysis[i] * curve[i];
}

void ResetFilterVolume(CFFTRestorationEngine& engine)
{
    engine.spectrumBuffers->previousFilterVolume = 1.0f;
    // The level must be in the store first, because ApplyFilterVolume reads it from there.
    engine.paramStore->SetValue(kFilterLevelId, 0.0f, false);
    engine.spectrumSettings->filterLevel = 0.0f;
    ApplyFilterVolume(engine);
    if (engine.spectrumBuffers->ready) {
        ClearDrawnPoints(engine);
        SpectrumBuffers& b = *engine.spectrumBuffers;
        b.strokeStartX = b.strokeX = b.lastX = b.lastY = 0;
        b.hasLast = 0;
        b.drawing = 0;
    }
}

void InitRealtimeEditorSettings(CFFTRestorationEngine& engine)
{
    CFFTParameterStore& store = *engine.paramStore;
    SpectrumSettings& s = *engine.spectrumSettings;
    SetEngineFftSize(engine, 2048);
    engine.spectrumBuffers->displayFftSize = 2048;
    store.SetValue(6, 0.0f, false);
    store.SetValue(kFilterBypassId, 0.0f, false);
    store.SetValue(11, 0.0f, false);
    s.filterApply = 2;
    s.gainTop = 30.0f;
    s.gainBottom = -114.0f;
    s.gainTop = 32.0f;
    s.gainBottom = -91.0f;
    s.grid = 2;
    s.curveDisplay = 3;
    s.offsetY = int16_t(1000.0f - store.GetValue(kFilterScrollYId));
    s.zoomY = 1000.0f - store.GetValue(kFilterCurveScrollYId);
    s.spectrumTarget = 1;
    // This makes the floor in ApplyCurveStroke equal to 1.
    s.floorLevel = -120;
    store.SetLevelRange("SpektrMin", 10.0f);
    store.SetLevelRange("SpektrMax", 9900.0f);
}

} // namespace vistrel
