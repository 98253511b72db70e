/*
 * Builds the table of named picture effects that the benchmarks run and looks entries up by name.
 * Each entry pairs a name with a callable that changes a PlayListEntry passed by the caller, so
 * nothing touches an object until the caller invokes setup. Most entries turn on one switch
 * through At; those needing a curve, a flag or a second parameter have their own lambda. Entries
 * marked true at the end need the previous frame, and the still-photo job leaves them out of its
 * --list.
 */
#include "PictureEffectSetups.h"

#include "editing/EffectParameters.h"
#include "editing/RubberCurveEditing.h"
#include "engine/projects/PlayListEntry.h"
#include "video/VideoFields.h"
#include "video/effects/ObjectPictureEffects.h"
#include "video/effects/SpatialEffects.h"

namespace vistrel::bench {

namespace {

    /// Switch 74's value for the threshold 4 of the edge-preserving filters:
    /// (v + 32768) / 257.
    constexpr int32_t kSelectiveThreshold4 = 4 * 257 - 32768;

    // Turns the effect on and stores its value under the same key, so key must be a valid index
    // into effectParameters.
    void Switch(PlayListEntry& e, int key, int32_t value)
    {
        SetObjectEffectOn(&e, key);
        e.effectParameters[key] = value;
    }

    // The lambda captures key and value by copy because it outlives this call. The name is kept as
    // a bare pointer, so pass a string literal. needsPreviousFrame stays false.
    PictureEffectSetup At(const char* name, int key, int32_t value)
    {
        return { name, [key, value](PlayListEntry& e) { Switch(e, key, value); } };
    }

} // namespace

const std::vector<PictureEffectSetup>& PictureEffectSetups()
{
    // Built on the first call and never changed afterwards, so pointers to its entries stay valid
    // until the program's statics are destroyed.
    static std::vector<PictureEffectSetup> const setups = {
        // No effect: the job's fixed share (start-up, decoding, writing).
        { "None", [](PlayListEntry&) {} },
        // The object picture effects.
        { "Fade", [](PlayListEntry& e) { e.fadeIn = kEffectRate; } },
        { "BlendOriginal",
            [](PlayListEntry& e) {
                Switch(e, kParamInverse, 0);
                SetRubberCurveOn(&e, kParamBlendOriginal);
                // sourceStart is read when the setup runs, so set the object's source range first.
                AddRubberPoint(&e, kParamBlendOriginal, e.sourceStart, 0);
            } },
        At("Inverse", kParamInverse, 0),
        At("QuantizeWeak", kParamQuantizeWeak, 0),
        At("QuantizeStrong", kParamQuantizeStrong, 0),
        At("ColourShift1", kParamColourShift1, 0),
        At("ColourShift3", kParamColourShift3, 0),
        At("Brightness", kParamBrightness, 8000),
        At("Contrast", kParamContrast, 8000),
        At("Gamma", kParamGamma, 8000),
        { "ColourCorrection",
            [](PlayListEntry& e) {
                Switch(e, kParamCorrectionStrength, 8000);
                // Only the strength has its switch turned on; the angle is just a stored value.
                e.effectParameters[kParamCorrectionAngle] = 4000;
            } },
        At("ColourBalance", kParamRed, 10000),
        At("Saturation", kParamSaturation, 8000),
        At("ColorAngle", kParamColorAngle, 8000),
        At("Emboss", kParamEmboss, 0),
        At("Solarize", kParamSolarize, 0),
        At("Posterize", kParamPosterize, 0),
        At("Palette", kParamPalette, 0),
        // The greyscale flag is no effect switch: it runs with any effect.
        { "GreyscaleInverse",
            [](PlayListEntry& e) {
                VideoFlags(e) |= kVideoGreyscale;
                Switch(e, kParamInverse, 0);
            } },
        { "Echo", [](PlayListEntry& e) { Switch(e, kParamEcho, 0); }, true },
        { "DifferenceColouring", [](PlayListEntry& e) { Switch(e, kParamDifferenceColouring, 0); }, true },
        At("RowPairSmoothing", kParamRowPairSmoothing, 0),
        // The spatial effects.
        At("Dilate", kParamDilate, 0),
        At("Erosion", kParamErosion, 0),
        At("Sand", kParamSand, 0),
        At("Lense", kParamLense, 0),
        At("FishEye", kParamFishEye, 0),
        At("Whirlpool", kParamWhirlpool, 16000),
        At("Blur", kParamBlur, 0),
        { "BlurSelective",
            [](PlayListEntry& e) {
                Switch(e, kParamBlur, 0);
                // The constant is 1028 - 32768 = -31740, and (-31740 + 32768) / 257 gives back 4.
                Switch(e, kParamSelectiveFilter, kSelectiveThreshold4);
            } },
        At("Soften", kParamSoften, 0),
        { "SoftenSelective",
            [](PlayListEntry& e) {
                Switch(e, kParamSoften, 0);
                Switch(e, kParamSelectiveFilter, kSelectiveThreshold4);
            } },
        At("Mosaic", kParamMosaic, 0),
        At("Contour3x3", kParamContour3x3, 0),
        At("Contour5x5", kParamContour5x5, 0),
        At("ContourHorizontal", kParamContourHorizontal, 0),
        At("ContourVertical", kParamContourVertical, 0),
    };
    return setups;
}

const PictureEffectSetup* FindPictureEffectSetup(const std::string& name)
{
    // The comparison is by content and case-sensitive: "blur" does not find "Blur".
    for (const PictureEffectSetup& s : PictureEffectSetups())
        if (name == s.name)
            return &s;
    return nullptr;
}

} // namespace vistrel::bench
