#pragma once
// The list of sound output devices. The device setting of the program is an
// index into it. It holds the ALSA playback PCMs, sorted by name, with
// "default" always among them; when the system has no sound card and its
// default PCM cannot be opened it holds only the null device
// (SimulatedSoundOutput.h), so that the program still plays and can say
// that nothing is heard. Each entry has a GUID derived from its name, the
// key under which a chosen device is stored in the settings.
//
// Thread: the user-interface thread.

#include "platform/sound/SoundOutput.h"
#include "platform/win/WinTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vistrel::sound {

struct SoundDeviceEntry {
    std::string name;
    win::GUID guid;
    bool simulated = false; ///< the null device (or a test's device)
    std::function<std::unique_ptr<SoundOutput>()> create;
};

/// The device list, built on first use.
const std::vector<SoundDeviceEntry>& SoundDevices();
/// Builds the list again from what ALSA reports.
void RefreshSoundDevices();
/// True when the list holds only the null device (no sound card).
bool OnlyNullSoundDevice();
/// A new output on device `index`; null when there is no such device.
std::unique_ptr<SoundOutput> CreateSoundDevice(int32_t index);
/// The name of device `index`, or "device <index>" when there is none.
std::string SoundDeviceName(int32_t index);
/// The index of the device whose GUID is `guid`, or -1.
int32_t FindSoundDevice(const win::GUID& guid);

/// The GUID derived from a device name (MD5 of the name's bytes).
win::GUID SoundDeviceGuid(const std::string& name);

/// Entries for tests: a null device (manual clock when the clock is manual)
/// and a file device writing `wavePath`.
SoundDeviceEntry NullSoundDeviceEntry();
SoundDeviceEntry FileSoundDeviceEntry(const std::string& wavePath);
SoundDeviceEntry AlsaSoundDeviceEntry(const std::string& pcmName);
/// Replaces the list (tests); an empty list makes the next use rebuild it.
void SetSoundDevicesForTests(std::vector<SoundDeviceEntry> devices);

} // namespace vistrel::sound
