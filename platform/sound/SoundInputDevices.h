#pragma once
// The list of sound input devices; the record device setting of the program
// is an index into it. It holds "default" and the ALSA capture PCMs from the
// device hints, sorted by name. Tests replace it (a file-fed device, or an
// ALSA PCM of their own configuration).
//
// Thread: the user-interface thread.

#include "platform/sound/SoundInput.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vistrel::sound {

struct SoundInputEntry {
    std::string name;
    std::function<std::unique_ptr<SoundInput>()> create;
};

/// The device list, built on first use.
const std::vector<SoundInputEntry>& SoundInputDevices();
/// A new input on device `index`; null when there is no such device.
std::unique_ptr<SoundInput> CreateSoundInputDevice(int32_t index);
/// The name of device `index`, or "" when there is none.
std::string SoundInputDeviceName(int32_t index);

SoundInputEntry AlsaSoundInputEntry(const std::string& pcmName);
/// A file-fed device; `rates` the sample rates it records (any when empty).
SoundInputEntry FileSoundInputEntry(const std::string& rawPath, std::vector<int32_t> rates = {});
/// Replaces the list (tests); an empty list makes the next use rebuild it.
void SetSoundInputDevicesForTests(std::vector<SoundInputEntry> devices);

} // namespace vistrel::sound
