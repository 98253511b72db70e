/*
 * Carries picture corrections from an ini file beside the picture over to the object that shows
 * it. LoadVideoRestorationSettings finds the file through SideFileOf and works through its groups
 * of entries; most numbers pass from ReadProfileNumber to SetParameterIfNotZero, while the colour
 * correction is read as integers and stored directly. A missing entry reads as 0, which also means
 * "no correction", so the object keeps what it had.
 */
#include "video/effects/PictureCorrection.h"

#include "editing/EffectParameters.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "platform/win/Profile.h"
#include "video/PictureClipping.h"
#include "video/VideoFields.h"
#include "video/effects/ObjectPictureEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace vistrel {
namespace {

// The side file's name: the picture's name with its extension replaced by
// "jpx", in the picture's folder.
std::filesystem::path SideFileOf(const ProjektInfo& project)
{
    std::filesystem::path name(project.name);
    std::filesystem::path const folder(project.folder);
    // A relative name without a project folder stays relative, so it resolves against the current
    // directory.
    if (!name.is_absolute() && !folder.empty())
        name = folder / name;
    name.replace_extension("jpx");
    return name;
}

} // namespace

double ReadProfileNumber(const char* section, const char* key, const char* defaultText, const char* fileName)
{
    char text[11] = {};
    win::GetPrivateProfileString(section, key, defaultText, text, sizeof text, fileName);
    char* end = nullptr;
    double const value = std::strtod(text, &end);
    // Text without a number already gives 0 from strtod; this test catches "inf", "nan" and
    // overflow such as "1e999".
    return std::isfinite(value) ? value : 0;
}

void SetParameterIfNotZero(PlayListEntry* object, int32_t key, double value, double reference)
{
    if (!object || value == reference)
        return;
    // Clamped while still a double, because converting an out-of-range double to an integer is
    // undefined.
    int32_t v = int32_t(std::clamp(value, -32768.0, 32767.0));
    if (v > 32766)
        v = 32767;
    object->effectParameters[key] = v;
    SetObjectEffectOn(object, key);
}

void LoadVideoRestorationSettings(PlayListEntry* object)
{
    if (!object || !object->sourceProjekt || !(SourceKind(object) & kSamplePicture))
        return;
    std::filesystem::path const file = SideFileOf(*object->sourceProjekt);
    // With the error code the test does not throw; a failed query counts as no file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return;
    std::string const path = file.string();
    const char* name = path.c_str();

    // Truncation comes before the comparison with 0, so an entry of 0.7 counts as unset.
    SetParameterIfNotZero(object, kParamBrightness, std::trunc(ReadProfileNumber("BrightnessTrafos", "Brightness", "0", name)), 0);
    double const gamma = std::trunc(ReadProfileNumber("BrightnessTrafos", "Gamma", "0", name));
    SetParameterIfNotZero(object, kParamGamma, gamma, 0);
    if (gamma != 0)
        SetParameterIfNotZero(object, kParamBrightnessCurveType, std::trunc(ReadProfileNumber("SelBrightness", "Type", "0", name)), 0);
    SetParameterIfNotZero(object, kParamContrast, std::trunc(ReadProfileNumber("BrightnessTrafos", "Contrast", "0", name)), 0);

    int32_t const strength = int32_t(win::GetPrivateProfileInt("ColorCorrection", "Strength", 0, name));
    int32_t const angle = int32_t(win::GetPrivateProfileInt("ColorCorrection", "Angle", 0, name));
    // The angle is stored even when 0, but only together with a positive strength, whose switch
    // serves both.
    if (strength > 0) {
        object->effectParameters[kParamCorrectionStrength] = strength;
        object->effectParameters[kParamCorrectionAngle] = angle;
        SetObjectEffectOn(object, kParamCorrectionStrength);
    }

    double const left = ReadProfileNumber("Detail", "Left", "0", name);
    double const right = ReadProfileNumber("Detail", "Right", "0", name);
    double const top = ReadProfileNumber("Detail", "Top", "0", name);
    double const bottom = ReadProfileNumber("Detail", "Bottom", "0", name);
    // Without any detail entry the picture is shown whole, as it was: the
    // object's movement is left alone.
    if (left != 0 || right != 0 || top != 0 || bottom != 0) {
        double w = right - left, h = bottom - top;
        // Avoids dividing by zero: with only Left and Right given, h becomes 1 and the height
        // stays unscaled.
        if (w == 0)
            w = 1.0;
        if (h == 0)
            h = 1.0;
        // Offset and scale map the detail onto 0..1: Left 0.25 and Right 0.75 give w = 0.5, offset
        // -0.5 and scale 2, so 0.25 lands on 0 and 0.75 on 1.
        SetObjectClippingExact(object, float(-left / w), float(-top / h), float(1 / w), float(1 / h), 1.0f, 1.0f);
    }

    double const rotation = ReadProfileNumber("Detail", "Rotation", "0", name);
    uint8_t quarter = 0;
    if (rotation == 90)
        quarter = 1;
    else if (rotation == 180)
        quarter = 2;
    else if (rotation == 270)
        quarter = 3;
    // Any other angle leaves the flags untouched; here only the rotation bits are replaced.
    if (quarter)
        object->pictureFlags = uint8_t((object->pictureFlags & ~kEntryPictureRotationMask) | quarter);
}

} // namespace vistrel
