#pragma once
// Clippings of picture and video objects: the rectangle of the source
// picture an object shows (in monitor frame pixels), turned into the
// object's movement parameters 6 "X-pos.", 7 "Y-pos.", 9 "Width" and
// 10 "Height" (parameter 8 "Zoom" is switched off). The clipping commands of
// the object menu, the check marks, and the rescaling when the monitor's
// frame size changes.
//
// The clipping rectangle lives in the object's link words 0..3 (x, y,
// width, height; width -1: none) and its percentages in the object's four
// floats (x and y of the free room, width and height of the fitted picture).
// Every parameter value written stays inside -32768..32767, and a clipping
// narrower or lower than 4 pixels is refused: the value a 1-pixel band
// would give does not fit a parameter.
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// Commands of the "Clipping" submenu: "Zoom * 2", "Zoom * 3", "Free",
/// "Fix proportions", "Reset".
constexpr int32_t kFirstClippingCommand = 33865;
constexpr int32_t kClippingCommandCount = 5;
/// Clipping modes of the monitor's mouse tool.
constexpr int kClippingModeNone = 0;
constexpr int kClippingModeFree = 2;
constexpr int kClippingModeProportional = 3;
/// The narrowest clipping side, in frame pixels.
constexpr int32_t kMinClippingSide = 4;

struct ClippingRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = -1; ///< -1: no clipping
    int32_t height = -1;
};
ClippingRect GetObjectClipping(const PlayListEntry& object);

/// Runs clipping command `index` (command - 33865) on `object` and the
/// selected objects of `project`.
void OnClippingCommand(PlayListEntry* object, ProjektInfo* project, int32_t index);
/// The check mark of command `index` for `object`.
bool OnUpdateClippingCommand(const PlayListEntry* object, int32_t index);

/// Applies the rectangle to every selected object of `project` whose source
/// kind is exactly video or picture. Nothing when either side is below 4.
void SetObjectClipping(ProjektInfo* project, int32_t x, int32_t y, int32_t width, int32_t height);
/// The same for one object from stored values with the fitted picture size.
void SetObjectClippingExact(PlayListEntry* object, float x, float y, float width, float height, float fittedWidth,
    float fittedHeight);
/// The same for `object` alone, whether selected or not.
void ClipObject(PlayListEntry& object, int32_t x, int32_t y, int32_t width, int32_t height);
/// A centred clipping of 1 / `factor` of the frame (factor >= 1).
void CenterClipping(ProjektInfo* project, double factor);
/// "Zoom * factor" on `object` alone: its movement switched off, a centred
/// clipping of 1 / `factor` of the frame (factor >= 1).
void CenterObjectClipping(PlayListEntry* object, double factor);
/// The uniform zoom factor of the clipping, or -1.
double GetClippingZoom(const PlayListEntry* object);
bool IsClippingFree(const PlayListEntry* object);
bool IsClippingProportional(const PlayListEntry* object);
/// Switches 9, 10, 6, 7, 8 off, parameters 9, 10, 6, 7, 8 set to 0.
void ResetObjectClipping(PlayListEntry* object);
/// Scales the clippings of the project's picture and video objects by the
/// change of the frame size.
void RescaleObjectClippings(ProjektInfo* project, int32_t oldWidth, int32_t oldHeight, int32_t newWidth,
    int32_t newHeight);

} // namespace vistrel
