/*
 * Tests an input device by opening it with a callback that does nothing and closing it at once;
 * when that fails it builds the message for the user.
 */
#include "audio/InputDeviceProbe.h"

#include "engine/core/Messages.h"
#include "platform/sound/SoundInput.h"
#include "platform/sound/SoundInputDevices.h"

#include <memory>

namespace vistrel {

namespace {
    constexpr long kTextCannotOpenInput = 1809;
    constexpr long kTextNoCaptureDevice = 64865;
    constexpr size_t kMaxReason = 300;
}

bool ProbeInputDevice(int32_t device, int32_t rate, int32_t channels, std::string& text)
{
    text.clear();
    if (sound::SoundInputDevices().empty()) {
        text = TableText(kTextNoCaptureDevice);
        return false;
    }
    // This reason stands when no device object is created; Open is handed the string for a reason
    // of its own.
    std::string error = "There is no such device.";
    std::unique_ptr<sound::SoundInput> input = sound::CreateSoundInputDevice(device);
    if (input && input->Open({ channels, rate, 16 }, [](void*, int32_t, bool) {}, error)) {
        input->Close();
        return true;
    }
    std::string const name = sound::SoundInputDeviceName(device);
    text = FormatTableText(kTextCannotOpenInput, name.c_str(), error.substr(0, kMaxReason).c_str());
    return false;
}

} // namespace vistrel
