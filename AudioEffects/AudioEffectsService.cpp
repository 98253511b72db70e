#include "AudioEffects/AudioEffectsService.h"

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/AudioFXMainTavu.h"
#include "AudioEffects/MasterFFTFilter.h"
#include "AudioEffects/EffectPairs.h"
#include "AudioEffects/EffectPersistence.h"
#include "AudioEffects/EffectStateTable.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/EffectsService.h"

namespace vistrel {

namespace {

    // The list's contents: what follows the 12 bytes of "LIST", size and type.
    std::vector<uint8_t> ListContents(const EffectRiffWriter& file)
    {
        if (file.bytes.size() <= 12)
            return {};
        return std::vector<uint8_t>(file.bytes.begin() + 12, file.bytes.end());
    }

    class AudioEffectsService final : public EffectsService {
    public:
        void FreeObjectFxPair(PlayListEntry& entry) override
        {
            if (ObjectFxPair(entry))
                vistrel::FreeObjectFxPair(&entry);
            else
                EffectsService::FreeObjectFxPair(entry);
        }

        void* CopyEffectPair(const void* pair, int32_t slotCount, int32_t mode) override
        {
            if (slotCount != kEffectPairCount)
                return EffectsService::CopyEffectPair(pair, slotCount, mode);
            return CloneEffectArray(static_cast<CAudioEffect* const*>(pair), slotCount, uint32_t(mode));
        }

        bool ReadObjectAudioFx(PlayListEntry& entry, std::span<const uint8_t> listData) override
        {
            return vistrel::ReadObjectAudioFx(listData, WholeList(listData), &entry);
        }

        std::vector<uint8_t> ObjectAudioFxBytes(const PlayListEntry& entry, uint32_t options) override
        {
            if (!ObjectFxPair(entry))
                return EffectsService::ObjectAudioFxBytes(entry, options);
            EffectRiffWriter file;
            if (!WriteObjectAudioFx(file, entry))
                return {};
            return ListContents(file);
        }

        bool ReadObjectAudioFxState(PlayListEntry& entry, std::span<const uint8_t> data) override
        {
            return vistrel::ReadObjectAudioFxState(data, WholeList(data), &entry);
        }

        bool ReadProjectAudioFx(ProjektInfo& project, std::span<const uint8_t> listData) override
        {
            bool const created = !ProjectFxPair(project);
            if (created)
                CreateEmptyProjectFxPair(&project);
            bool const ok = vistrel::ReadProjectAudioFx(listData, WholeList(listData), &project);
            if (!ok)
                vistrel::FreeProjectFxPair(&project);
            return ok;
        }

        std::vector<uint8_t> ProjectAudioFxBytes(const ProjektInfo& project) override
        {
            EffectRiffWriter file;
            if (!WriteProjectAudioFx(file, const_cast<ProjektInfo&>(project)))
                return {};
            return ListContents(file);
        }

        void FreeProjectFxPair(ProjektInfo& project) override { vistrel::FreeProjectFxPair(&project); }
        void EditMasterFFTFilter(ProjektInfo* project) override { vistrel::EditMasterFFTFilter(project); }

        bool RenderObjectEffects(ProjektInfo* projekt, PlayListEntry* object, bool whole) override
        {
            return ApplyObjectEffects(projekt, object, whole);
        }

        bool ObjectHasActiveTailEffect(const PlayListEntry& object) override
        {
            CAudioEffect** pair = ObjectFxPair(object);
            if (!pair)
                return false;
            for (int32_t i = 0; i < kEffectPairCount; ++i)
                if (ChainHasActiveTailEffect(pair[i]))
                    return true;
            return false;
        }

        bool BakeObjectEffects(ProjektInfo* project, PlayListEntry* object) override
        {
            return ApplyObjectEffectsToSource(project, object);
        }
    };

    AudioEffectsService s_service;

} // namespace

void InstallAudioEffectsService(bool install) { RegisterEffectsService(install ? &s_service : nullptr); }

} // namespace vistrel
