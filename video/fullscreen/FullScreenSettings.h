#pragma once
// The display of full-screen playback: which screen and which mode. The
// screens Qt reports are the display devices (the primary screen is stored
// as none, any other by a GUID made from its name); FullScreenSetup.h lets
// the user choose the device and the mode. The choice is kept in the
// program profile, section "Setup": "DDDeviceGUID" (text, empty for the
// primary screen), "DDExclSurfaceWidth", "DDExclSurfaceHeight",
// "DDExclSurfaceBpp".
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <optional>
#include <string>

class QScreen;

namespace vistrel {

/// "%x-%x-%x-%x-%x": Data1, Data2, Data3, then Data4 as two 32-bit
/// little-endian words, lower-case hexadecimal without leading zeros.
std::string GuidToDeviceText(const win::GUID& guid);
/// Reads the text back ("%x-%hx-%hx-%x-%x"); none for an empty or malformed
/// text.
std::optional<win::GUID> DeviceTextToGuid(const std::string& text);

/// The GUID of a screen (none for the primary screen).
std::optional<win::GUID> ScreenGuid(const QScreen* screen);

/// The screen named by "DDDeviceGUID", or the primary screen when it is
/// empty or names no screen that is there now.
QScreen* StoredFullScreenScreen();

} // namespace vistrel
