#include "editing/QuickAudioPresets.h"

#include "editing/DocumentWindowService.h"
#include "editing/PresetFiles.h"
#include "editing/SelectionCommands.h"
#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/core/Lists.h"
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
#include <filesystem>
#include <system_error>
#include <vector>

namespace vistrel {

namespace {

    namespace fs = std::filesystem;

    // The folder of shipped quick presets holding `name`: beside the
    // program file, in its "../share/vistrel", then the one the build made.
    fs::path ShippedQuickPreset(const std::string& name)
    {
        std::vector<fs::path> folders;
        std::error_code ec;
        if (fs::path const exe = fs::read_symlink("/proc/self/exe", ec); !ec) {
            folders.push_back(exe.parent_path() / "fx-preset");
            folders.push_back(exe.parent_path().parent_path() / "share" / "vistrel" / "fx-preset");
        }
#ifdef VISTREL_SHIPPED_FX_PRESETS
        folders.emplace_back(VISTREL_SHIPPED_FX_PRESETS);
#endif
        for (const fs::path& folder : folders)
            if (fs::is_regular_file(folder / name, ec))
                return folder / name;
        return {};
    }

} // namespace

bool InstallShippedQuickPreset(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return false;
    fs::path const target = ProgramFolder() / "fx-preset" / name;
    std::error_code ec;
    if (fs::exists(target, ec))
        return true;
    fs::path const shipped = ShippedQuickPreset(name);
    if (shipped.empty())
        return false;
    fs::create_directories(target.parent_path(), ec);
    // Copied beside the target and renamed, so that a copy cut short never
    // stands in for the preset.
    fs::path const part = target.string() + ".part";
    if (!fs::copy_file(shipped, part, fs::copy_options::overwrite_existing, ec)) {
        fs::remove(part, ec);
        return false;
    }
    fs::rename(part, target, ec);
    if (ec)
        fs::remove(part, ec);
    return !ec;
}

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
    std::string const name = fs::path(path).filename().string();
    // A preset the skin names and the program folder lacks comes from the
    // shipped ones; one that cannot be opened is reported.
    InstallShippedQuickPreset(name);
    win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, !name.empty());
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
    // The rendering takes its own undo copy while the effects are still on
    // the object, a state the user never sees: it gives way to the copy of
    // the finished command, so that one undo returns to the sound before.
    ListNode* const headBefore = FirstNode(&project->undoList);
    Effects().BakeObjectEffects(project, object);
    if (ListNode* head = FirstNode(&project->undoList); head && head != headBefore && project->redoCount == 0
        && !(AsProjekt(head)->undoFlags & kUndoCopyHeld))
        DeleteUndoProjekt(AsProjekt(head), project);
    CreateUndoProjekt(project);
}

} // namespace vistrel
