/*
 * Builds a ten-band equaliser out of ten parametric ones that it owns. Parameter i is the gain of
 * band i: ParametersChanged passes it on as that band's damping, while frequency and quality are
 * set once in the constructor. Play starts and stops are forwarded to the bands, and the local
 * start also gives them the sample format. ProcessInPlace then gathers the active bands and runs
 * them in series over the buffer, under the lock that parameter changes take too.
 */
#include "AudioEffects/GraphicEQ.h"

#include "AudioEffects/ParametricEQ.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <new>

namespace vistrel {

namespace {

    struct GraphicPreset {
        const char* name;
        float gains[10];
    };

    // Persisted by name and position in stored presets: never reorder.
    constexpr GraphicPreset kGraphicPresets[] = {
        { "None", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "Loudness", { 3.3f, 3.3f, 1.5f, 0, 0, 0, 1.5f, 1.5f, 3.3f, 5.2f } },
        { "Hifi", { 4.3f, 3.3f, 0, 0, 0, 0, 0, 0, 3.3f, 5.2f } },
        { "Air", { 0, 0, 0, 0, 0, 0, 0, 0, 5.2f, 7.3f } },
        { "Max Bass", { 5.2f, 5.2f, 2.5f, 0, 0, 0, 0, 0, 0, 0 } },
        { "Super Woofer", { 9.3f, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "Phone", { -12.5f, -12.5f, -12.5f, 0, 7.3f, 8.8f, 7.3f, 0, -12.5f, -12.5f } },
        { "Heavy", { 0, 0, 3.3f, 5.2f, 6.3f, 6.3f, 4.3f, 0, 0, 0 } },
        { "Voice Only", { -12.5f, -12.5f, 0, 1.9f, 3.3f, 2.8f, 2.8f, 0, -2.9f, -12.5f } },
        { "Bass Only", { 0, 0, -5.8f, -12.5f, -12.5f, -12.5f, -12.5f, -12.5f, -12.5f, -12.5f } },
        { "Bass Res", { 0, 6.8f, 1.9f, 0, 0, 0, 0, 0, 0, 0 } },
        { "Bass Smooth", { 4.8f, -1.2f, -4.2f, 0, 0, 0, 0, 0, 0, 0 } },
        { "Treble", { 0, 0, 0, 0, 0, 0, 1, 3, 5.2f, 0 } },
        { "Mid Suppress", { 0, 0, 0, -2.9f, -7.6f, -5.5f, -1.8f, 0, 0, 0 } },
        { "Mid Boost", { 0, 0, 1.3f, 3.3f, 3, 1.3f, 0, 0, 0, 0 } },
    };

} // namespace

CGraphicEQ::CGraphicEQ()
    : CAudioEffect(FXSW_OFF, FXF_READ | FXF_IN_PLACE)
{
    for (int32_t i = 0; i < 10; ++i) {
        // A failed allocation leaves a null band. Processing and parameter changes skip it, but
        // the play starts and stops report AFX_ERR_FAILED.
        CParametricEQ* band = new (std::nothrow) CParametricEQ(true);
        m_bands[i] = band;
        if (band) {
            // The band's frequency parameter is logarithmic: 200 Hz would be stored as 1 and 2 kHz
            // as 2.
            band->SetParameterValue(kEqFrequency, std::log10(kGraphicEqFrequencies[i] / 20.0f), false, false);
            band->SetParameterValue(kEqQuality, 1.0f, IsOn(false), false);
        }
        char name[24];
        std::snprintf(name, sizeof name, "eq band %d", int(i));
        AddParameter(i, name, -12.5f, 12.5f, 0.0f);
    }
    float minimum = 0, maximum = 0, defaultValue = 0;
    // Presets are added only once parameter 0 can be read back, so they never refer to parameters
    // that do not exist.
    if (GetParameterInfo(0, &minimum, &maximum, &defaultValue))
        for (const GraphicPreset& p : kGraphicPresets)
            AddPresetValues(p.name, p.gains, 10);
    Reset();
}

CGraphicEQ::~CGraphicEQ()
{
    for (CParametricEQ*& band : m_bands) {
        if (band)
            band->Release();
        band = nullptr;
    }
}

CParametricEQ* CGraphicEQ::Band(int32_t index) const { return index >= 0 && index < 10 ? m_bands[index] : nullptr; }

bool CGraphicEQ::IsActive()
{
    if (IsBypassed(false) || !IsOn(false))
        return false;
    // One active band is enough. Switched on but without an active band, the equaliser counts as
    // inactive.
    for (CParametricEQ* band : m_bands)
        if (band && band->IsActive())
            return true;
    return false;
}

int32_t CGraphicEQ::OnGlobalPlayStart()
{
    for (CParametricEQ* band : m_bands)
        if (int32_t const r = band ? band->GlobalPlayStart() : AFX_ERR_FAILED)
            return r;
    return 0;
}

int32_t CGraphicEQ::OnGlobalPlayStop()
{
    for (CParametricEQ* band : m_bands)
        if (int32_t const r = band ? band->GlobalPlayStop() : AFX_ERR_FAILED)
            return r;
    return 0;
}

int32_t CGraphicEQ::OnLocalPlayStart()
{
    int32_t kind = 1, channels = 2;
    GetFormat(3, &kind);
    GetFormat(2, &channels);
    // Relies on each stereo format constant being 2 above its mono one. A channel count other than
    // 2 is treated as mono.
    int32_t const format = (kind == 2 ? kFormatFloatMono : kFormatInt16Mono) + (channels == 2 ? 2 : 0);
    for (CParametricEQ* band : m_bands) {
        if (!band)
            return AFX_ERR_FAILED;
        // The bands must know the format before their local start, so both settings come first.
        band->SetFormat(4, format);
        band->SetFormat(5, format);
        if (int32_t const r = band->LocalPlayStart())
            return r;
    }
    return 0;
}

int32_t CGraphicEQ::OnLocalPlayStop()
{
    for (CParametricEQ* band : m_bands)
        if (int32_t const r = band ? band->LocalPlayStop() : AFX_ERR_FAILED)
            return r;
    return 0;
}

void CGraphicEQ::ProcessInPlace(void* buffer, int32_t bytes)
{
    if (!buffer || bytes < 4)
        return;
    // Held for the whole buffer, so a gain changed through ParametersChanged takes effect between
    // buffers and the list of active bands stays valid.
    std::lock_guard<win::CriticalSection> guard(m_lock);
    CParametricEQ* active[10];
    int32_t count = 0;
    for (CParametricEQ* band : m_bands)
        if (band && band->IsActive())
            active[count++] = band;
    // In one pass over the buffer: what each band's ProcessInPlace in turn
    // gives, at a fraction of the time.
    CParametricEQ::ProcessInSeries(active, count, buffer, bytes);
}

// Does not check the index; the callers pass 0 .. 9.
void CGraphicEQ::UpdateBand(int32_t index)
{
    if (CParametricEQ* band = m_bands[index])
        band->SetParameterValue(kEqDamping, GetParameterValue(index), true, false);
}

int32_t CGraphicEQ::ParametersChanged(int32_t index)
{
    std::lock_guard<win::CriticalSection> guard(m_lock);
    // An index of -1 refreshes all ten bands. Any other index outside 0 .. 9 changes nothing and
    // still returns 1.
    if (index == -1) {
        for (int32_t i = 0; i < 10; ++i)
            UpdateBand(i);
    } else if (index >= 0 && index < 10) {
        UpdateBand(index);
    }
    return 1;
}

} // namespace vistrel
