/*
 * Mixes the two channels of a stereo buffer into each other by a variable share, from a plain sum
 * to the pure difference. ParametersChanged turns the parameter values into a width and two gains,
 * and ProcessBlock works from those three under the same lock, so they stay fixed within a buffer.
 * While the scope context is active, the processed frames also go to its buffer, in the layout
 * that DrawGraphicContext plots. The control positions map 0 .. 240 onto the same parameters in
 * both directions.
 */
#include "AudioEffects/Enhancer.h"

#include "AudioEffects/AudioEffectState.h"
#include "platform/gdi/Pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace vistrel {

namespace {

    struct EnhancerPreset {
        const char* name;
        float values[3]; ///< enhance, left vol, right volume
    };

    // The volumes act before the mixing. "Side signal left" sets the right volume to its minimum,
    // which mutes that input, so at full width the left output is 4/3 l and the right one -4/3 l.
    constexpr EnhancerPreset kEnhancerPresets[] = {
        { "None", { 100, 0, 0 } },
        { "Wide", { 140, 0, 0 } },
        { "Narrow", { 50, 0, 0 } },
        { "Left loud", { 100, 6, 0 } },
        { "Right loud", { 100, 0, 6 } },
        { "Left quiet", { 100, -6, 0 } },
        { "Right quiet", { 100, 0, -6 } },
        { "Mono", { 0, 0, 0 } },
        { "Karaoke", { 200, 0, 0 } },
        { "Side signal left", { 200, 0, -50 } },
        { "Side signal right", { 200, -50, 0 } },
        { "", { 0, 0, 0 } },
        { "", { 0, 0, 0 } },
    };

    constexpr int32_t kScopeKey = 0;
    constexpr int32_t kScopeBytes = 2048;
    constexpr int32_t kScopeFrames = kScopeBytes / 4;
    constexpr double kLimit16 = 32735.0;

    // A float output as the scope keeps it; beyond full scale it stays at
    // the edge.
    int16_t ScopeValue(float value) { return int16_t(std::trunc(std::clamp(value * 32768.0f, -32768.0f, 32767.0f))); }

} // namespace

CEnhancer::CEnhancer(bool withDefinitions)
    : CAudioEffect(FXSW_OFF, FXF_READ | FXF_IN_PLACE | FXF_STEREO)
{
    if (withDefinitions)
        DefineFrom(100.0f);
    Reset();
    for (const EnhancerPreset& p : kEnhancerPresets)
        AddPresetValues(p.name, p.values, 3);
}

void CEnhancer::DefineFrom(float enhanceDefault)
{
    AddParameter(kEnhance, "enhance", 0.0f, 200.0f, enhanceDefault);
    AddParameter(kEnhancerLeftVol, "left vol", -50.0f, 6.0f, 0.0f);
    AddParameter(kEnhancerRightVol, "right volume", -50.0f, 6.0f, 0.0f);
}

// The base adds no parameters here, so they are added once, with the other default. Its Reset and
// its presets have already run by then.
CKaraoke::CKaraoke()
    : CEnhancer(false)
{
    DefineFrom(200.0f);
}

int32_t CEnhancer::InitGraphicContexts()
{
    AddGraphicContext(kScopeKey, 1, kScopeBytes);
    return 0;
}

int32_t CEnhancer::DrawGraphicContext(void* deviceContext, const win::RECT* rect, void* data)
{
    if (!deviceContext || !rect || !data)
        return AFX_ERR_NULL;
    int32_t cx = 0, cy = 0, dx = 1, dy = 1;
    if (rect->top < rect->bottom && rect->left < rect->right) {
        // A rectangle one pixel high or wide still has a half of at least 1.
        int32_t const halfHeight = std::max<int32_t>((rect->bottom - rect->top) / 2, 1);
        int32_t const halfWidth = std::max<int32_t>((rect->right - rect->left) / 2, 1);
        cx = rect->left + halfWidth;
        cy = rect->top + halfHeight;
        // A step is the number of sample units per pixel. With a half width of 100, dx is 655, and
        // a frame with left 0 and right 32767 lands 50 pixels right of the centre. An empty
        // rectangle keeps steps of 1, so the divisions below still work.
        dy = 65536 / halfHeight;
        dx = 65536 / halfWidth;
    }
    auto* surface = static_cast<gdi::PixelTarget*>(deviceContext);
    const auto* frames = static_cast<const int16_t*>(data);
    for (int32_t f = 0; f < kScopeFrames; ++f) {
        int32_t const left = frames[2 * f];
        int32_t const right = frames[2 * f + 1];
        surface->SetPixel(cx + (right - left) / dx, cy - (left + right) / dy, win::RGB(255, 10, 10));
    }
    return AFX_ERR_FAILED;
}

// With the ranges set in DefineFrom the result is -12 .. 6 dB: 18 dB over 240 positions.
void CEnhancer::LevelRange(float& low, float& high)
{
    float leftMin = 0, leftMax = 0, rightMin = 0, rightMax = 0, defaultValue = 0;
    GetParameterInfo(kEnhancerLeftVol, &leftMin, &leftMax, &defaultValue);
    GetParameterInfo(kEnhancerRightVol, &rightMin, &rightMax, &defaultValue);
    low = std::max({ -12.0f, leftMin, rightMin });
    high = std::min({ 6.0f, leftMax, rightMax });
}

const int32_t* CEnhancer::SetControlPosition(int32_t axis, float position)
{
    float minimum = 0, maximum = 0, defaultValue = 0;
    if (axis == 0 && GetParameterInfo(kEnhance, &minimum, &maximum, &defaultValue)) {
        controlPosition0 = position;
        SetParameterValue(kEnhance, minimum + (maximum - minimum) * position / 240.0f, true, false);
        // The effect owns the returned list, which ends with -1. The next call for axis 0 or 1
        // frees it, so a caller must not keep the pointer.
        delete[] controlIndexes;
        controlIndexes = new int32_t[2] { kEnhance, -1 };
        return controlIndexes;
    }
    if (axis != 1)
        return CAudioEffect::SetControlPosition(axis, position);
    controlPosition1 = position;
    float low = 0, high = 0;
    LevelRange(low, high);
    float const level = low + (high - low) * position / 240.0f;
    float left = GetParameterValue(kEnhancerLeftVol);
    float right = GetParameterValue(kEnhancerRightVol);
    // The louder channel takes the new level and the other moves by the same number of dB.
    // Position 160 is 0 dB, so left 6 and right 0 become left 0 and right -6. Equal volumes take
    // the second branch and stay equal.
    if (left > right) {
        right += level - left;
        left = level;
    } else {
        left += level - right;
        right = level;
    }
    SetParameterValue(kEnhancerLeftVol, left, true, false);
    SetParameterValue(kEnhancerRightVol, right, true, false);
    delete[] controlIndexes;
    controlIndexes = new int32_t[3] { kEnhancerLeftVol, kEnhancerRightVol, -1 };
    return controlIndexes;
}

float CEnhancer::GetControlPosition(int32_t axis)
{
    float minimum = 0, maximum = 0, defaultValue = 0;
    if (axis == 0) {
        if (!GetParameterInfo(kEnhance, &minimum, &maximum, &defaultValue) || maximum == minimum)
            return 0.0f;
        return std::trunc((GetParameterValue(kEnhance) - minimum) * 240.0f / (maximum - minimum));
    }
    if (axis != 1)
        return 0.0f;
    float low = 0, high = 0;
    LevelRange(low, high);
    if (high <= low)
        return 0.0f;
    // Volumes below the axis range report its lower end: both at -20 dB give position 0. At 0 dB
    // the result is 12 x 240 / 18 = 160, the inverse of SetControlPosition.
    float const louder = std::clamp(
        std::max(GetParameterValue(kEnhancerLeftVol), GetParameterValue(kEnhancerRightVol)), low, high);
    return std::trunc((louder - low) * 240.0f / (high - low));
}

bool CEnhancer::IsActive()
{
    // Exact comparison works here: "enhance" 100 gives a width of exactly 0, and 0 dB gives a gain
    // of exactly 1.
    if (m_width == 0.0f && m_leftGain == 1.0f && m_rightGain == 1.0f)
        return false;
    return IsOn(false) && !IsBypassed(false);
}

int32_t CEnhancer::ParametersChanged(int32_t)
{
    std::lock_guard<win::CriticalSection> guard(m_lock);
    float const leftVol = GetParameterValue(kEnhancerLeftVol);
    float const rightVol = GetParameterValue(kEnhancerRightVol);
    float leftMin = 0, leftMax = 0, rightMin = 0, rightMax = 0, enhanceMin = 0, enhanceMax = 0, d = 0;
    bool const leftRange = GetParameterInfo(kEnhancerLeftVol, &leftMin, &leftMax, &d) != 0;
    bool const rightRange = leftRange && GetParameterInfo(kEnhancerRightVol, &rightMin, &rightMax, &d) != 0;
    bool const enhanceRange = rightRange && GetParameterInfo(kEnhance, &enhanceMin, &enhanceMax, &d) != 0;
    // The lowest volume gives a gain of 0, true silence, where -50 dB would still leave about
    // 0.003. A range that cannot be read leaves the old gain in place.
    if (leftRange)
        m_leftGain = leftVol > leftMin ? std::pow(10.0f, 0.05f * leftVol) : 0.0f;
    if (rightRange)
        m_rightGain = rightVol > rightMin ? std::pow(10.0f, 0.05f * rightVol) : 0.0f;
    m_width = 0.0f;
    if (!enhanceRange || enhanceMax == enhanceMin)
        return 0;
    // Over the range 0 .. 200, a value of 0 gives -1, 100 gives 0, 140 gives 0.4 and 200 gives 1.
    m_width = 2.0f * GetParameterValue(kEnhance) / (enhanceMax - enhanceMin) - 1.0f;
    return 1;
}

int32_t CEnhancer::ProcessBlock(void* buffer, int32_t bytes)
{
    int32_t kind = 1, channels = 2;
    GetFormat(3, &kind);
    GetFormat(2, &channels);
    if (!buffer || bytes < 4 || channels != 2 || (kind != 1 && kind != 2))
        return AFX_ERR_FAILED;
    if (!IsActive())
        return 0;
    std::lock_guard<win::CriticalSection> guard(m_lock);
    // Each output is its own channel plus g times the other, scaled by n. Width 1 gives g = -1 and
    // n = 4/3, so left becomes (l - r) x 4/3 and a signal equal in both channels vanishes. Width
    // -1 gives g = 1 and n = 2/3, so both outputs are (l + r) x 2/3.
    double const g = -double(m_width);
    double const n = 1.0 - g / 3.0;
    bool const isFloat = kind == 2;
    int32_t const frames = bytes / (isFloat ? 8 : 4);
    bool const scope = IsContextActive(kScopeKey);
    int32_t scopeBytes = 0;
    auto* scopeBuffer = scope ? static_cast<int16_t*>(GetContextBuffer(kScopeKey, &scopeBytes)) : nullptr;
    int32_t const scopeFrames = scopeBuffer ? std::min(scopeBytes / 4, kScopeFrames) : 0;
    if (isFloat) {
        auto* p = static_cast<float*>(buffer);
        for (int32_t f = 0; f < frames; ++f) {
            double const l = double(p[2 * f]) * m_leftGain;
            double const r = double(p[2 * f + 1]) * m_rightGain;
            p[2 * f] = float((l + g * r) * n);
            p[2 * f + 1] = float((r + g * l) * n);
            if (f < scopeFrames) {
                scopeBuffer[2 * f] = ScopeValue(p[2 * f]);
                scopeBuffer[2 * f + 1] = ScopeValue(p[2 * f + 1]);
            }
        }
        return 0;
    }
    auto* p = static_cast<int16_t*>(buffer);
    for (int32_t f = 0; f < frames; ++f) {
        double const l = std::trunc(double(p[2 * f]) * m_leftGain);
        double const r = std::trunc(double(p[2 * f + 1]) * m_rightGain);
        // Opposite full-scale samples at width 1 reach about 87380, so the limit must come before
        // the conversion to 16 bits. The float path has no such limit; only its scope copy is
        // clamped.
        p[2 * f] = int16_t(std::trunc(std::clamp((l + g * r) * n, -kLimit16, kLimit16)));
        p[2 * f + 1] = int16_t(std::trunc(std::clamp((r + g * l) * n, -kLimit16, kLimit16)));
    }
    // Copied after the loop so that the scope shows the output. A buffer shorter than the scope
    // leaves the rest of the old picture in place.
    if (scopeBuffer)
        std::memcpy(scopeBuffer, buffer, size_t(std::min(scopeFrames * 4, bytes)));
    return 0;
}

} // namespace vistrel
