#pragma once
// Choosing the display of full-screen playback: the screens Qt reports are
// the display devices, and each offers the usual frame sizes up to its own
// size (and its own size) at 8, 15, 16, 24 and 32 bits, of which the
// collection keeps the RGB modes of more than 14 bits. The user picks a
// device (only when there are two or more) and a mode; the choice goes to
// the program profile, section "Setup" (FullScreenSettings.h).
//
// Thread: the user-interface thread.

#include "controls/dialogs/DisplayEnumeration.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QScreen;

namespace vistrel {

/// The choice while it is made; lives only during SetupFullScreenDisplay.
struct FullScreenSettings {
    QScreen* display = nullptr; ///< the loaded device
    std::optional<win::GUID> deviceGuid; ///< none: the primary screen
    std::unique_ptr<DisplayModeNode> modes;
    std::unique_ptr<DisplayDeviceNode> devices;
    int32_t height = 240;
    int32_t width = 320;
    int32_t depth = 32;
    int32_t loaded = 0; ///< 1 when the device could be loaded; only then the choice is written back
};

/// The result of a display device that is not there.
constexpr win::HRESULT kNoDisplayDevice = win::HRESULT(0x88760235u);

/// Appends every screen to `list`: its GUID (none for the primary screen),
/// its name (with its model when known) and the platform's name.
void EnumerateDisplayDevices(std::unique_ptr<DisplayDeviceNode>& list);

/// Appends the modes `screen` offers to `list`, smallest first.
void EnumerateDisplayModes(const QScreen* screen, std::unique_ptr<DisplayModeNode>& list);

/// The screen of `guid` (the primary screen for none); null when it is not
/// there.
QScreen* DisplayDeviceScreen(const std::optional<win::GUID>& guid);

/// The error text of a failing display step: an empty text, then
/// "\r\nError Code: %lx - %li \n line %i" (the result, its low 16 bits,
/// the step's line value).
std::string DisplayErrorText(win::HRESULT result, int line);

/// Runs the choice: the stored device and mode are loaded, the device is
/// asked for when there are two or more, then the mode. 0 when the user
/// cancelled a dialog, else 1 (also after a display error, which is shown).
/// Whenever the stored device could be loaded, "DDDeviceGUID",
/// "DDExclSurfaceWidth", "DDExclSurfaceHeight" and "DDExclSurfaceBpp" are
/// written, after a cancel too (the loaded values then), so that the next
/// full-screen playback does not ask again.
int32_t SetupFullScreenDisplay();

} // namespace vistrel
