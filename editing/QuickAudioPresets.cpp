#include "editing/QuickAudioPresets.h"

#include "editing/DocumentWindowService.h"
#include "editing/PresetFiles.h"
#include "editing/SelectionCommands.h"
#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/EffectsService.h"
#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"

#include <array>
#include <cstdio>

namespace vistrel {

std::string QuickAudioPresetPath(const std::string& skinFile, uint32_t id)
{
    char key[16];
    std::snprintf(key, sizeof key, "AudioFX_%02d", int(id - kFirstQuickAudioPreset + 1));
    std::array<char, 256> value {};
    if (!skinFile.empty())
        win::GetPrivateProfileString("AUDIO_FX_PRESET", key, "", value.data(), win::DWORD(value.size()),
            skinFile.c_str());
    return (ProgramFolder() / "fx-preset").string() + "/" + value.data();
}

void ApplyQuickAudioPreset(ProjektInfo* project, uint32_t id)
{
    PlayListEntry* object = GetCurrentObject(project);
    if (!object || !object->sourceTrack || !(object->sourceTrack->sampleFlags & (kSampleInMemory | kSampleInFile)))
        return;
    std::string const path = QuickAudioPresetPath(DocumentWindows().SkinDescriptionFile(), id);
    win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, false);
    if (!file)
        return;
    if (Audio().IsPlaying()) {
        Audio().StopPlayback();
        Audio().ClearSpaceStopLatch();
    }
    {
        win::CriticalSectionGuard guard(EngineLock());
        ApplyPresetToEntry(path, file, object);
    }
    MioClose(file);
    Effects().BakeObjectEffects(project, object);
    CreateUndoProjekt(project);
}

} // namespace vistrel
