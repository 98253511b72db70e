#pragma once
// Whether a recording can start on an input device: the device is opened in
// the recording's format and closed again at once, so that a caller learns
// of a device that cannot record before it starts anything that goes with
// the recording (playback along with it).
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

/// True when input device `device` opens for `channels` x 16 bits at
/// `rate`. Otherwise false with `text` holding what the user is told:
/// message 1809 with the device's name and the reason, or, when there is no
/// device at all, that the computer has no capture device.
bool ProbeInputDevice(int32_t device, int32_t rate, int32_t channels, std::string& text);

} // namespace vistrel
