#pragma once
// Collecting the display devices and display modes offered for full-screen
// playback into singly linked lists, in the order they are offered. Both
// callbacks answer 1 (go on with the enumeration).
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <memory>
#include <optional>
#include <string>

namespace vistrel {

struct DisplayDeviceNode {
    std::optional<win::GUID> guid; ///< none: the primary display
    std::string description;
    std::string driverName;
    std::unique_ptr<DisplayDeviceNode> next;
};

struct DisplayModeNode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::unique_ptr<DisplayModeNode> next;
};

/// What the enumeration tells of one mode.
struct DisplayModeDescription {
    int width = 0;
    int height = 0;
    uint32_t pixelFormatFlags = 0; ///< 0x40: an RGB format
    int bitsPerPixel = 0;
};

/// The pixel-format flag of RGB modes.
constexpr uint32_t kPixelFormatRgb = 0x40;

/// Appends {a copy of the GUID or none, description, driver name} to `list`.
int CollectDisplayDevice(const win::GUID* guid, const char* description, const char* driverName,
    std::unique_ptr<DisplayDeviceNode>& list);

/// Appends {width, height, bits} to `list` for an RGB mode of more than 14
/// bits per pixel; other modes are skipped.
int CollectDisplayMode(const DisplayModeDescription& mode, std::unique_ptr<DisplayModeNode>& list);

} // namespace vistrel
