// Effects files of audio objects: the master's form ("PRDL" beginning with
// "MAFX", then the master pair's LIST "AUFX"), an object's form ("PRDL"
// beginning with the object preset header "SAFX", then the object's data
// with its pair's LIST "AUFX") and the oldest form, a RIFF "AUFX" holding
// the older state tables.

#include "AudioEffects/AudioObject.h"

#include "AudioEffects/EffectPersistence.h"
#include "AudioEffects/EffectRiff.h"
#include "AudioEffects/EffectStateTable.h"
#include "engine/projectfile/ObjectFiles.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace vistrel {

namespace {

    constexpr uint32_t kRiff = EffectFourCC('R', 'I', 'F', 'F');
    constexpr uint32_t kPrdl = EffectFourCC('P', 'R', 'D', 'L');
    constexpr uint32_t kMafx = EffectFourCC('M', 'A', 'F', 'X');
    constexpr uint32_t kSafx = EffectFourCC('S', 'A', 'F', 'X');

    uint32_t U32At(const std::vector<uint8_t>& b, size_t at)
    {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    }

    /// The form of an effects file: its type and the range of its chunks.
    struct EffectsForm {
        uint32_t type = 0;
        size_t begin = 0;
        size_t end = 0;
    };

    bool ReadForm(const char* path, std::vector<uint8_t>& bytes, EffectsForm& form)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        if (bytes.size() < 12 || U32At(bytes, 0) != kRiff)
            return false;
        size_t const size = U32At(bytes, 4);
        form.type = U32At(bytes, 8);
        form.begin = 12;
        form.end = size + 8 < bytes.size() ? size + 8 : bytes.size();
        return form.end >= form.begin;
    }

    /// Reads the LIST "AUFX" lists of `form` with `read`: every one directly
    /// in a "MAFX" form; in a "SAFX" form those directly inside its lists,
    /// until one read succeeds.
    bool ReadFormLists(const std::vector<uint8_t>& bytes, const EffectsForm& form,
        const std::function<bool(std::span<const uint8_t>, const EffectChunk&)>& read)
    {
        std::span<const uint8_t> const file(bytes);
        EffectChunkWalk walk(file, form.begin, form.end);
        EffectChunk first;
        if (!walk.Next(first))
            return false;
        if (first.Is(kMafx)) {
            bool any = false, ok = true;
            for (EffectChunk c; walk.Next(c);) {
                if (c.IsList(kAudioFxList)) {
                    any = true;
                    ok = read(file, c) && ok;
                }
            }
            return any && ok && !walk.Damaged();
        }
        if (first.Is(kSafx)) {
            for (EffectChunk c; walk.Next(c);) {
                if (c.id != kChunkList)
                    continue;
                EffectChunkWalk inner(file, c);
                for (EffectChunk l; inner.Next(l);)
                    if (l.IsList(kAudioFxList) && read(file, l))
                        return true;
            }
        }
        return false;
    }

    int32_t Written(int result) { return result == 1 ? 0 : -2; }

    /// Reads the effects file at `path`: a RIFF "AUFX" form whole with
    /// `readState`, a "PRDL" form's lists with `readList`.
    bool ReadEffectsFile(const char* path,
        const std::function<bool(const std::vector<uint8_t>&, const EffectChunk&)>& readState,
        const std::function<bool(std::span<const uint8_t>, const EffectChunk&)>& readList)
    {
        std::vector<uint8_t> bytes;
        EffectsForm form;
        if (!ReadForm(path, bytes, form))
            return false;
        if (form.type == kAudioFxList) {
            EffectChunk whole { kChunkList, kAudioFxList, form.begin, form.end - form.begin };
            return readState(bytes, whole);
        }
        if (form.type == kPrdl)
            return ReadFormLists(bytes, form, readList);
        return false;
    }

} // namespace

int32_t CMasterAudioObject::SaveEffectsFile(const char* path)
{
    if (!path || !owner)
        return -2;
    return Written(WriteFileReplacing(path, [&](win::HMMIO file, const std::string& name) {
        return WriteMasterEffectsFile(owner, name, file);
    }));
}

int32_t CMasterAudioObject::LoadEffectsFile(const char* path)
{
    if (!path || !owner)
        return -2;
    win::CriticalSectionGuard guard(lock);
    bool const ok = ReadEffectsFile(
        path,
        [this](const std::vector<uint8_t>& bytes, const EffectChunk& whole) {
            return ReadProjectAudioFxState(bytes, whole, owner);
        },
        [this](std::span<const uint8_t> file, const EffectChunk& list) { return ReadAudioFxList(file, list, owner); });
    UpdateStandardSlots(kAllStandardSlots, true);
    return ok ? 0 : -2;
}

int32_t CPlayListEntryAudioObject::SaveEffectsFile(const char* path)
{
    ProjektInfo* project = GetOwnerProjekt();
    if (!path || !owner || !project)
        return -2;
    SampleInfo* track = FindTrackOfEntryIn(project, owner);
    return Written(WriteFileReplacing(path, [&](win::HMMIO file, const std::string& name) {
        return WriteObjectPresetFile(project, track, owner, name, file, win::MakeFourCC('S', 'A', 'F', 'X'),
            kAudioPresetOptions, std::string());
    }));
}

int32_t CPlayListEntryAudioObject::LoadEffectsFile(const char* path)
{
    if (!path || !owner)
        return -2;
    win::CriticalSectionGuard guard(lock);
    bool const ok = ReadEffectsFile(
        path,
        [this](const std::vector<uint8_t>& bytes, const EffectChunk& whole) {
            return ReadObjectAudioFxState(bytes, whole, owner);
        },
        [this](std::span<const uint8_t> file, const EffectChunk& list) { return ReadObjectAudioFx(file, list, owner); });
    UpdateStandardSlots(kAllStandardSlots, true);
    return ok ? 0 : -2;
}

} // namespace vistrel
