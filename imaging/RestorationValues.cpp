/*
 * Converts between the 0..100 control scale and signed effect parameters, and holds preset tables
 * whose packed bytes are control values or range codes. The conversions come in pairs that must
 * change together, because each way back allows for the truncation of the way there. Fine tuning
 * has its own pair, since its curve depends on which sharpness switch is on. Tables and formulas
 * keep no state; CopyRestorationValues alone writes to an object.
 */
#include "imaging/RestorationValues.h"

#include "editing/EffectParameters.h"
#include "engine/projects/PlayListEntry.h"

#include <cmath>
#include <numbers>

namespace vistrel {

namespace {

    // 1 / 653.35 rather than 1 / 655.35: with the truncations of both ways,
    // this factor is the one that gives every control value back.
    constexpr double kToControl = 0.001530573199663274;
    // 1 / 1310.7.
    constexpr double kSharpnessToControl = 0.0007629510948348211;

    // Cuts toward zero, so -0.5 becomes 0; that is how control value 50 yields parameter 0 for the
    // level effects.
    int32_t Trunc(double v) { return static_cast<int32_t>(v); }

    // The sharpness fine tuning passes through these parameter values where
    // its control reaches the whole picture (40 for smoothing, 90 for
    // sharpening).
    constexpr int32_t kWholePicture = -7068;

    constexpr RestorationPreset kBrightnessPresets[] = {
        { "User", kPresetUser },
        { "Darker", 30 },
        { "Slightly darker", 45 },
        { "Slightly brighter", 55 },
        { "Brighter", 70 },
    };
    // Byte 1 is the brightness range code. The order has to agree with BrightnessRangeEntry, which
    // returns positions in this table: 50 is entry 1, 34 entry 2, 18 entry 3.
    constexpr RestorationPreset kSelectivePresets[] = {
        { "Subjective Brightness", 55 | 2 << 8 },
        { "Selective: dark colors", 55 | 50 << 8 },
        { "Selective: medium colors", 55 | 34 << 8 },
        { "Selective: bright colors", 55 | 18 << 8 },
    };
    constexpr RestorationPreset kContrastPresets[] = {
        { "User", kPresetUser },
        { "Very low", 30 },
        { "Slightly lower", 45 },
        { "Slightly higher", 55 },
        { "Very high", 70 },
    };
    constexpr RestorationPreset kSaturationPresets[] = {
        { "User", kPresetUser },
        { "Black and white", 0 },
        { "Slightly lower", 45 },
        { "Slightly higher", 55 },
        { "Very high", 70 },
    };
    constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }
    constexpr RestorationPreset kColourPresets[] = {
        { "User", kPresetUser },
        { "Add red", Rgb(70, 50, 50) },
        { "Remove red", Rgb(40, 50, 50) },
        { "Add green", Rgb(50, 70, 50) },
        { "Remove green", Rgb(50, 40, 50) },
        { "Add blue", Rgb(50, 50, 70) },
        { "Remove blue", Rgb(50, 50, 40) },
    };
    // Byte 0 lies below 50 for smoothing and above it for sharpening; byte 1 is the fine-tuning
    // control value.
    constexpr RestorationPreset kSharpnessPresets[] = {
        { "User", kPresetUser },
        { "Remove noise weak", 40 | 10 << 8 },
        { "Weak blur", 40 | 50 << 8 },
        { "Remove noise", 30 | 10 << 8 },
        { "Blur", 30 | 50 << 8 },
        { "Sharpen image weak", 70 | 50 << 8 },
        { "Sharpen edges weak", 70 | 60 << 8 },
        { "Sharpen image", 90 | 50 << 8 },
        { "Sharpen edges", 90 | 60 << 8 },
    };

    // The closing 0 is part of the span handed out, so a loop over the span must stop at it.
    constexpr int kBrightnessEffects[] = { kRestoreBrightness, kRestoreBrightnessRange, 0 };
    constexpr int kSelectiveEffects[] = { kRestoreSelectiveBrightness, kRestoreBrightnessRange, 0 };
    constexpr int kContrastEffects[] = { kRestoreContrast, 0 };
    constexpr int kSaturationEffects[] = { kRestoreSaturation, 0 };
    constexpr int kColourEffects[] = { kRestoreRed, kRestoreGreen, kRestoreBlue, 0 };
    constexpr int kSharpnessEffects[] = { kRestoreSmoothing, kRestoreFineTuning, 0 };

    // The effects whose control runs linearly over the whole parameter range.
    bool IsLevelEffect(int effect)
    {
        switch (effect) {
        case kRestoreBrightness:
        case kRestoreSelectiveBrightness:
        case kRestoreContrast:
        case kRestoreSaturation:
        case kRestoreRed:
        case kRestoreGreen:
        case kRestoreBlue:
            return true;
        default:
            return false;
        }
    }

    // The lists differ in one place: 78 has just its parameter copied, 77 just its switch.
    constexpr int kCopiedParameters[] = { 12, 13, 15, 19, 26, 65, 66, 67, 74, 75, 76, 78, 79 };
    constexpr int kCopiedSwitches[] = { 12, 13, 15, 19, 26, 65, 66, 67, 74, 75, 76, 77, 79 };

} // namespace

int32_t RestorationParameter(int effect, int32_t s)
{
    if (IsLevelEffect(effect))
        return Trunc(s * 655.35 - 32768.0);
    switch (effect) {
    case kRestoreSmoothing:
        // Meant for s from 0 to 50: 40 gives 13107 - 32767.5, cut to -19660. Above 50 the result
        // drops below -32768.
        return Trunc((50 - s) * 1310.7 - 32767.5);
    case kRestoreSharpening:
        return Trunc((s - 50) * 1310.7 - 32767.5);
    default:
        return s;
    }
}

int32_t RestorationControl(int effect, int32_t v)
{
    // Control value 70 is stored as 13106, its half cut off. Dividing by 655.35 would then give
    // 69.999 and read back 69; the larger factor gives 70.2 and so 70.
    if (IsLevelEffect(effect))
        return Trunc((v + 32768.0) * kToControl);
    switch (effect) {
    case kRestoreSmoothing:
        // The extra 0.5 absorbs the truncation: -19660 gives 50.5 - 10.0008, cut to 40.
        return Trunc(50.5 - (v + 32768.0) * kSharpnessToControl);
    case kRestoreSharpening:
        return Trunc((v + 32768.0) * kSharpnessToControl + 50.5);
    default:
        return v;
    }
}

int32_t MapLinear(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    if (a == b || e < a || e > b)
        return -1;
    // The product is a 32-bit one by design; the ranges used here keep it
    // well inside.
    int32_t const product = (e - a) * (d - c);
    // A negative result is cut upward: with a..b = 0..40, c..d = -32768..-7068 and e = 40 this is
    // -7067.5, which becomes -7067.
    return Trunc(double(product) / double(b - a) + 0.5 + c);
}

int32_t FineTuningParameter(int32_t s, bool smoothingOn, bool sharpeningOn, int currentSharpness)
{
    // Smoothing is tested first and wins if both switches are on. Above 50 the value stays at
    // 32767.
    if (smoothingOn) {
        if (s <= 40)
            return MapLinear(0, 40, -32768, kWholePicture, s);
        if (s <= 50)
            return MapLinear(40, 50, kWholePicture, 32767, s);
        return 32767;
    }
    if (sharpeningOn) {
        if (s <= 50)
            return -32768;
        if (s <= 90)
            return MapLinear(50, 90, -32768, kWholePicture, s);
        return MapLinear(90, 100, kWholePicture, 32767, s);
    }
    return currentSharpness == kRestoreSmoothing ? 32767 : -32767;
}

int32_t FineTuningControl(int32_t v, bool smoothingOn, bool sharpeningOn)
{
    // Control value 40 (90 with sharpening) is stored as -7067, just past the end of the lower
    // piece, where MapLinear would return -1. The upper piece takes it: 10 / 39835 + 40.5 is cut
    // to 40.
    if (smoothingOn)
        return v >= kWholePicture + 1 ? MapLinear(kWholePicture, 32767, 40, 50, v)
                                      : MapLinear(-32768, kWholePicture, 0, 40, v);
    if (sharpeningOn)
        return v >= kWholePicture + 1 ? MapLinear(kWholePicture, 32767, 90, 100, v)
                                      : MapLinear(-32768, kWholePicture, 50, 90, v);
    return kRestoreNeutral;
}

std::span<const RestorationPreset> RestorationPresets(int box)
{
    switch (box) {
    case kPresetBrightness:
        return kBrightnessPresets;
    case kPresetSelectiveBrightness:
        return kSelectivePresets;
    case kPresetContrast:
        return kContrastPresets;
    case kPresetSaturation:
        return kSaturationPresets;
    case kPresetColours:
        return kColourPresets;
    case kPresetSharpness:
        return kSharpnessPresets;
    default:
        return {};
    }
}

std::span<const int> RestorationPresetEffects(int box)
{
    switch (box) {
    case kPresetBrightness:
        return kBrightnessEffects;
    case kPresetSelectiveBrightness:
        return kSelectiveEffects;
    case kPresetContrast:
        return kContrastEffects;
    case kPresetSaturation:
        return kSaturationEffects;
    case kPresetColours:
        return kColourEffects;
    case kPresetSharpness:
        return kSharpnessEffects;
    default:
        return {};
    }
}

int MatchingRestorationPreset(int box, uint32_t key)
{
    std::span<const RestorationPreset> const presets = RestorationPresets(box);
    // A result of 0 also stands for no match. That is "User" in most boxes but a real choice in
    // the selective one.
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].packed == key)
            return int(i);
    return 0;
}

int BrightnessRangeEntry(int32_t code)
{
    switch (code) {
    case 18:
        return 3;
    case 34:
        return 2;
    case 50:
        return 1;
    default:
        return 0;
    }
}

RestorationTint TintFromPoint(int32_t y, int32_t x)
{
    return { Trunc(std::atan2(double(y), double(x)) * 32768.0 / std::numbers::pi),
        Trunc(std::sqrt(double(x) * x + double(y) * y) * 128.0) };
}

// 256 is a distance of 2 from the table's centre, so point (2, 0) is off and (3, 0), with 384, is
// on.
bool TintIsOn(int32_t strength) { return strength > 256; }

TintPoint PointFromTint(int32_t hue, int32_t strength)
{
    double const angle = hue * std::numbers::pi / 32768.0;
    // Both ways truncate, so a coordinate can come back one nearer to zero: (3, 4) becomes hue
    // 6711 and strength 640, which gives (2, 4).
    return { Trunc(strength * std::sin(angle) / 128.0), Trunc(strength * std::cos(angle) / 128.0) };
}

win::RECT RestorationPreviewRect(int32_t cx, int32_t cy, double aspect)
{
    // Wide pictures fill the width and lose rows top and bottom, tall ones
    // fill the height and lose columns; m is the loss on each side.
    if (aspect >= 4.0 / 3.0) {
        // At 16:9 m is (288 - 202.5) / 2 = 42.75, cut to 42, which leaves 360 x 204.
        int32_t const m = Trunc((288.0 - 360.0 / aspect) * 0.5);
        return { cx - 180, cy - 144 + m, cx + 180, cy + 144 - m };
    }
    int32_t const m = Trunc((360.0 - aspect * 288.0) * 0.5);
    return { cx - 180 + m, cy - 144, cx + 180 - m, cy + 144 };
}

void CopyRestorationValues(PlayListEntry& destination, const PlayListEntry& source)
{
    for (int k : kCopiedParameters)
        destination.effectParameters[k] = source.effectParameters[k];
    for (int k : kCopiedSwitches) {
        // The clearing branch matters as much as the setting one: a switch that is on only in the
        // destination has to go off.
        if (IsObjectEffectOn(&source, k))
            SetObjectEffectOn(&destination, k);
        else
            ClearObjectEffectOn(&destination, k);
    }
    // Replaces the whole word instead of merging it, so flags set only in the destination are
    // lost.
    destination.pictureFlags = source.pictureFlags;
}

} // namespace vistrel
