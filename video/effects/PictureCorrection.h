#pragma once
// The picture correction side file: corrections made in an outside picture
// editor, kept in "<picture name>.jpx" beside the picture as an ini file,
// turned into effect parameters, a clipping and a rotation of the object
// that shows the picture when it is inserted into a slideshow. The file is
// read, never written.
//
// Thread: the user-interface thread. Reads the file through the ini layer;
// a missing or damaged file, section or key changes nothing of its part.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;

/// Applies the side file of the object's picture, when the object's source
/// is a picture with a project and the file exists: "BrightnessTrafos"
/// "Brightness", "Gamma" (and then "SelBrightness" "Type") and "Contrast",
/// "ColorCorrection" "Strength" and "Angle", the "Detail" clipping
/// fractions and its "Rotation" of 90, 180 or 270 degrees.
void LoadVideoRestorationSettings(PlayListEntry* object);

/// The entry read as text of at most 10 characters (`defaultText` when
/// missing) and converted to a number; text that is not a finite number
/// reads as 0.
double ReadProfileNumber(const char* section, const char* key, const char* defaultText, const char* fileName);

/// Nothing when `value` equals `reference`; otherwise the value, clamped to
/// -32768..32767 (above 32766 becomes 32767), is stored as parameter `key`
/// and its switch turned on.
void SetParameterIfNotZero(PlayListEntry* object, int32_t key, double value, double reference);

} // namespace vistrel
