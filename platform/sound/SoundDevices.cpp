/*
 * Keeps the list of output devices in s_devices and answers lookups by index or GUID from it. The
 * list is built at the first lookup, from the ALSA PCM names or, with neither a card nor a default
 * PCM that opens, from the null device alone. An entry carries a function that makes its output,
 * so the output object comes into being when CreateSoundDevice calls it. No lock guards the list,
 * so calls must stay on one thread.
 */
#include "platform/sound/SoundDevices.h"

#include "platform/Digests.h"
#include "platform/sound/AlsaPcm.h"
#include "platform/sound/AlsaSoundOutput.h"
#include "platform/sound/SimulatedSoundOutput.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <set>

namespace vistrel::sound {

namespace {

    std::optional<std::vector<SoundDeviceEntry>> s_devices;

    bool DefaultPcmOpens()
    {
        snd_pcm_t* pcm = nullptr;
        // Non-blocking, so that a device in use makes the open fail instead of wait.
        if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
            return false;
        snd_pcm_close(pcm);
        return true;
    }

    bool HaveSoundCard()
    {
        // -1 asks for the first card; it stays -1 when there is none.
        int card = -1;
        return snd_card_next(&card) >= 0 && card >= 0;
    }

} // namespace

win::GUID SoundDeviceGuid(const std::string& name)
{
    std::array<uint8_t, 16> const d = Md5(name);
    uint8_t const* b = d.data();
    win::GUID g;
    // Digest bytes are taken low byte first on any host: 01 02 03 04 give 0x04030201. Another
    // order would change the GUIDs under which choices are stored.
    g.Data1 = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    g.Data2 = uint16_t(b[4] | b[5] << 8);
    g.Data3 = uint16_t(b[6] | b[7] << 8);
    std::copy(b + 8, b + 16, g.Data4);
    return g;
}

SoundDeviceEntry NullSoundDeviceEntry()
{
    return { kNullSoundDeviceName, SoundDeviceGuid(kNullSoundDeviceName), true,
        [] { return CreateSimulatedSoundOutput(kNullSoundDeviceName, ""); } };
}

SoundDeviceEntry FileSoundDeviceEntry(const std::string& wavePath)
{
    std::string const name = "File " + wavePath;
    return { name, SoundDeviceGuid(name), true, [name, wavePath] { return CreateSimulatedSoundOutput(name, wavePath); } };
}

SoundDeviceEntry AlsaSoundDeviceEntry(const std::string& pcmName)
{
    return { pcmName, SoundDeviceGuid(pcmName), false, [pcmName] { return CreateAlsaSoundOutput(pcmName); } };
}

void RefreshSoundDevices()
{
    std::vector<SoundDeviceEntry> list;
    if (!HaveSoundCard() && !DefaultPcmOpens()) {
        list.push_back(NullSoundDeviceEntry());
    } else {
        for (const std::string& name : AlsaPcmNames("Output"))
            list.push_back(AlsaSoundDeviceEntry(name));
    }
    // Replaces the entries behind references that SoundDevices handed out earlier, so do not keep
    // one across a refresh.
    s_devices = std::move(list);
}

const std::vector<SoundDeviceEntry>& SoundDevices()
{
    if (!s_devices)
        RefreshSoundDevices();
    return *s_devices;
}

bool OnlyNullSoundDevice()
{
    const auto& list = SoundDevices();
    // The name decides, not the simulated flag, which a file device has set too.
    return list.size() == 1 && list[0].name == kNullSoundDeviceName;
}

std::unique_ptr<SoundOutput> CreateSoundDevice(int32_t index)
{
    const auto& list = SoundDevices();
    if (index < 0 || size_t(index) >= list.size())
        return nullptr;
    return list[size_t(index)].create();
}

std::string SoundDeviceName(int32_t index)
{
    const auto& list = SoundDevices();
    if (index < 0 || size_t(index) >= list.size())
        return "device " + std::to_string(index);
    return list[size_t(index)].name;
}

int32_t FindSoundDevice(const win::GUID& guid)
{
    const auto& list = SoundDevices();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].guid == guid)
            return int32_t(i);
    return -1;
}

void SetSoundDevicesForTests(std::vector<SoundDeviceEntry> devices)
{
    if (devices.empty())
        s_devices.reset();
    else
        s_devices = std::move(devices);
}

} // namespace vistrel::sound
