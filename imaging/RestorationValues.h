#pragma once
// The picture restoration settings of a picture or video object: how a
// control value of the restoration pages (0..100, 50 neutral) becomes one of
// the object's effect parameters and back, the sharpness fine tuning that
// depends on which sharpness effect is on, the preset choices of the pages,
// the colour tint point, the size of the restoration preview, and the copy
// of the restoration settings from one object to another.
//
// Everything here but CopyRestorationValues is pure arithmetic on values.
// Thread: any; CopyRestorationValues on the user-interface thread.

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <span>

namespace vistrel {

struct PlayListEntry;

/// The effect numbers the restoration edits (parameter and static switch).
constexpr int kRestoreBrightness = 12;
constexpr int kRestoreSaturation = 13;
constexpr int kRestoreContrast = 15;
constexpr int kRestoreSmoothing = 19;
constexpr int kRestoreSharpening = 26;
constexpr int kRestoreRed = 65;
constexpr int kRestoreGreen = 66;
constexpr int kRestoreBlue = 67;
constexpr int kRestoreFineTuning = 74;
constexpr int kRestoreBrightnessRange = 75;
constexpr int kRestoreSelectiveBrightness = 76;
constexpr int kRestoreAntiFlicker = 77;
constexpr int kRestoreTintHue = 78;
constexpr int kRestoreTintStrength = 79;

/// The control's neutral value and its range.
constexpr int32_t kRestoreNeutral = 50;
constexpr int32_t kRestoreControlMax = 100;

/// The parameter for control value `s` of effect `effect`: for 12, 13, 15,
/// 65, 66, 67 and 76 trunc(s x 655.35 - 32768); for 19 (smoothing)
/// trunc((50 - s) x 1310.7 - 32767.5); for 26 (sharpening)
/// trunc((s - 50) x 1310.7 - 32767.5). Any other effect: `s` itself.
int32_t RestorationParameter(int effect, int32_t s);
/// The control value of parameter `v` of effect `effect`, the inverse of
/// RestorationParameter: every s from 0 to 100 (for 19 from 0 to 50, for
/// 26 from 50 to 100) reads back as itself. Any other effect: `v`.
int32_t RestorationControl(int effect, int32_t v);

/// trunc((e - a) x (d - c) / (b - a) + 0.5 + c), the product in 32-bit
/// integers; -1 when `e` lies outside a..b or a = b.
int32_t MapLinear(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);

/// Parameter 74 for fine-tuning control value `s`: with switch 19 on a
/// curve from planes (0) through the whole picture (40..50); with switch 26
/// on from the whole picture (50..90) to edges (100); with neither on
/// 32767 when `currentSharpness` is 19, else -32767.
int32_t FineTuningParameter(int32_t s, bool smoothingOn, bool sharpeningOn, int currentSharpness);
/// The fine-tuning control value of parameter 74 `v` under the switches;
/// 50 with neither on.
int32_t FineTuningControl(int32_t v, bool smoothingOn, bool sharpeningOn);

/// One choice of a preset box: its text and its values, byte 0 for the
/// box's first effect, byte 1 for its second and byte 2 for its third.
struct RestorationPreset {
    const char* text;
    uint32_t packed;
};
/// The preset box ids.
constexpr int kPresetBrightness = 1082;
constexpr int kPresetSelectiveBrightness = 1237;
constexpr int kPresetContrast = 1083;
constexpr int kPresetSaturation = 1084;
constexpr int kPresetColours = 1085;
constexpr int kPresetSharpness = 1192;
/// The packed value of the "User" choice that every box but 1237 begins
/// with; it matches no key and applies nothing.
constexpr uint32_t kPresetUser = 0xFFFFFFFF;
/// The string-table id of "User".
constexpr long kPresetUserText = 39999;

/// The choices of box `box` in their order (empty for an unknown box).
std::span<const RestorationPreset> RestorationPresets(int box);
/// The effects a box's bytes go to, in byte order; 0 ends the list. The
/// sharpness box names 19 for whichever sharpness effect the dialog drives.
std::span<const int> RestorationPresetEffects(int box);
/// The index of the first choice of `box` whose packed value is `key`, else 0.
int MatchingRestorationPreset(int box, uint32_t key);
/// The entry box 1237 shows for brightness range code `code`: 18 gives 3,
/// 34 gives 2, 50 gives 1, anything else 0.
int BrightnessRangeEntry(int32_t code);

/// The colour tint from the colour table's point (first coordinate `y`,
/// second `x`, both -255..255): hue = trunc(atan2(y, x) x 32768 / pi),
/// strength = trunc(sqrt(x^2 + y^2) x 128). The tint is on when the strength
/// exceeds 256.
struct RestorationTint {
    int32_t hue;
    int32_t strength;
};
RestorationTint TintFromPoint(int32_t y, int32_t x);
bool TintIsOn(int32_t strength);
/// The table's point for a tint: first = trunc(s x sin(h x pi / 32768) / 128),
/// second = trunc(s x cos(h x pi / 32768) / 128).
struct TintPoint {
    int32_t first;
    int32_t second;
};
TintPoint PointFromTint(int32_t hue, int32_t strength);

/// The preview rectangle about centre (`cx`, `cy`) for a source of aspect
/// `aspect` (width / height): at most 360 x 288, keeping the aspect (see
/// the .cpp for the rounding).
win::RECT RestorationPreviewRect(int32_t cx, int32_t cy, double aspect);

/// Copies parameters 12, 13, 15, 19, 26, 65, 66, 67, 74, 75, 76, 78 and 79,
/// switches 12, 13, 15, 19, 26, 65, 66, 67, 74, 75, 76, 77 and 79, and the
/// picture flag word (with the interlace bit) from `source` to
/// `destination`. Nothing else of either object changes.
void CopyRestorationValues(PlayListEntry& destination, const PlayListEntry& source);

} // namespace vistrel
