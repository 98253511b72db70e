/*
 * Keeps one shared list of sound inputs, each a name paired with a function that creates the
 * input. Both index lookups go through SoundInputDevices, which fills the list from the ALSA
 * capture names on demand. Listing a device opens nothing; its input is created only when its
 * function is called.
 */
#include "platform/sound/SoundInputDevices.h"

#include "platform/sound/AlsaSoundInput.h"
#include "platform/sound/FileSoundInput.h"

#include <optional>

namespace vistrel::sound {

namespace {
    std::optional<std::vector<SoundInputEntry>> s_inputDevices;
}

SoundInputEntry AlsaSoundInputEntry(const std::string& pcmName)
{
    // The name is captured by value because the entry outlives the caller's reference.
    return { pcmName, [pcmName] { return CreateAlsaSoundInput(pcmName); } };
}

SoundInputEntry FileSoundInputEntry(const std::string& rawPath, std::vector<int32_t> rates)
{
    std::string const name = "File " + rawPath;
    return { name, [name, rawPath, rates] { return CreateFileSoundInput(name, rawPath, rates); } };
}

const std::vector<SoundInputEntry>& SoundInputDevices()
{
    // An empty list counts as not built, so when ALSA names no device the next call asks again.
    if (!s_inputDevices || s_inputDevices->empty()) {
        std::vector<SoundInputEntry> list;
        for (const std::string& name : AlsaCaptureNames())
            list.push_back(AlsaSoundInputEntry(name));
        s_inputDevices = std::move(list);
    }
    return *s_inputDevices;
}

std::unique_ptr<SoundInput> CreateSoundInputDevice(int32_t index)
{
    const auto& list = SoundInputDevices();
    if (index < 0 || size_t(index) >= list.size())
        return nullptr;
    return list[size_t(index)].create();
}

std::string SoundInputDeviceName(int32_t index)
{
    const auto& list = SoundInputDevices();
    if (index < 0 || size_t(index) >= list.size())
        return {};
    return list[size_t(index)].name;
}

void SetSoundInputDevicesForTests(std::vector<SoundInputEntry> devices)
{
    if (devices.empty())
        s_inputDevices.reset();
    else
        s_inputDevices = std::move(devices);
}

} // namespace vistrel::sound
