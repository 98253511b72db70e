#include "editing/PresetFiles.h"

#include "engine/core/FileIO.h"
#include "engine/projectfile/ProjectFileChunks.h"
#include "engine/projectfile/ProjectFileFormat.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/RubberCurves.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/EffectsService.h"
#include "engine/services/VideoService.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vistrel {

namespace {

    using win::MakeFourCC;

    constexpr int32_t kSoundSource = kSampleInMemory | kSampleInFile;

    enum class PresetKind { None, Audio, Other, Master };

    bool IsSoundSource(const PlayListEntry* object)
    {
        return object->sourceTrack && (object->sourceTrack->sampleFlags & kSoundSource);
    }

    class PresetReader {
    public:
        PresetReader(const std::string& path, win::HMMIO file, PlayListEntry* object)
            : m_path(path)
            , m_file(file)
            , m_object(object)
        {
        }

        // At most `bytes` of the chunk's data over what `record` holds.
        bool Over(const win::MMCKINFO& ck, uint8_t* record, int64_t bytes)
        {
            int64_t const wanted = std::min<int64_t>(ck.cksize, bytes);
            return MioRead(m_file, record, wanted, m_path.c_str(), true) == wanted;
        }

        // The whole data of the chunk; of a list, what follows its type word.
        bool All(const win::MMCKINFO& ck, std::vector<uint8_t>& data)
        {
            data.resize(ck.ckid == win::FOURCC_LIST ? (ck.cksize >= 4 ? ck.cksize - 4 : 0) : ck.cksize);
            return MioRead(m_file, data.data(), int64_t(data.size()), m_path.c_str(), true) == int64_t(data.size());
        }

        // Calls `each` for every chunk of `parent`; false when it or a read fails.
        template <typename Each> bool Walk(const win::MMCKINFO& parent, Each each)
        {
            win::MMCKINFO ck {};
            while (win::mmioDescend(m_file, &ck, &parent, 0) == 0) {
                if (!each(ck))
                    return false;
                if (win::mmioAscend(m_file, &ck, 0) != 0)
                    return false;
            }
            return true;
        }

        int Apply()
        {
            win::mmioSeek(m_file, 0, win::MMIO_SEEK_SET);
            win::MMCKINFO form {};
            form.fccType = MakeFourCC('A', 'U', 'F', 'X');
            if (win::mmioDescend(m_file, &form, nullptr, win::MMIO_FINDRIFF) == 0) {
                std::vector<uint8_t> data(form.cksize >= 4 ? form.cksize - 4 : 0);
                if (MioRead(m_file, data.data(), int64_t(data.size()), m_path.c_str(), true) != int64_t(data.size()))
                    return 0;
                Effects().ReadObjectAudioFxState(*m_object, data);
                return 1;
            }
            win::mmioSeek(m_file, 0, win::MMIO_SEEK_SET);
            form.fccType = MakeFourCC('P', 'R', 'D', 'L');
            if (win::mmioDescend(m_file, &form, nullptr, win::MMIO_FINDRIFF) != 0)
                return 1; // nothing to apply
            return Walk(form, [&](const win::MMCKINFO& ck) { return Chunk(ck); }) && !m_insertClip ? 1 : 0;
        }

    private:
        bool Header(const win::MMCKINFO& ck, PresetKind kind)
        {
            if (m_kind != PresetKind::None)
                return true;
            uint8_t header[kSlideshowHeaderBytes];
            StoreSlideshowHeader(SlideshowHeader {}, header);
            if (!Over(ck, header, sizeof header))
                return false;
            m_kind = kind;
            m_version = LoadSlideshowHeader(header).version;
            return true;
        }

        bool Chunk(const win::MMCKINFO& ck)
        {
            std::vector<uint8_t> data;
            if (ck.ckid == MakeFourCC('S', 'A', 'F', 'X'))
                return Header(ck, PresetKind::Audio);
            if (ck.ckid == MakeFourCC('S', '3', 'F', 'X') || ck.ckid == MakeFourCC('S', 'I', 'F', 'X')
                || ck.ckid == MakeFourCC('S', 'T', 'F', 'X'))
                return Header(ck, PresetKind::Other);
            if (ck.ckid == MakeFourCC('M', 'A', 'F', 'X')) {
                if (m_kind == PresetKind::None)
                    m_kind = PresetKind::Master;
                m_master = true;
                return true;
            }
            if (ck.ckid == MakeFourCC('S', 'C', 'O', 'I')) {
                // An insert clip places objects of its own; this reader does not.
                m_insertClip = true;
                return false;
            }
            if (ck.ckid != win::FOURCC_LIST)
                return true;
            if (ck.fccType == MakeFourCC('A', 'U', 'F', 'X')) {
                if (!m_master || !IsSoundSource(m_object))
                    return true;
                if (!All(ck, data))
                    return false;
                Effects().ReadObjectAudioFx(*m_object, data);
                return true;
            }
            if (ck.fccType == MakeFourCC('o', 'b', 'j', 's'))
                return Walk(ck, [&](const win::MMCKINFO& c) { return ObjectChunk(c); });
            return true;
        }

        // A curve key of the file, as this version numbers them; -1 when it
        // names no effect parameter.
        int32_t CurveKey(int32_t key) const
        {
            if (HasOldCurveKeys(m_version))
                key = ConvertOldCurveKey(key);
            return key >= 0 && key < kEffectParameterCount ? key : -1;
        }

        // The chunks of an object preset's object list, applied to the object.
        bool ObjectChunk(const win::MMCKINFO& ck)
        {
            PlayListEntry& e = *m_object;
            std::vector<uint8_t> data;
            if (ck.ckid == MakeFourCC('o', 'b', 'j', 'c')) {
                ObjectRecord defaults;
                defaults.activeCurve = -1;
                uint8_t record[kObjectRecordBytes] = {};
                StoreObjectRecord(defaults, record);
                if (!Over(ck, record, sizeof record))
                    return false;
                ObjectRecord const r = LoadObjectRecord(record);
                e.curveSwitches.Init(r.curveSwitches[0], r.curveSwitches[1], r.curveSwitches[2], r.curveSwitches[3]);
                e.activeCurve = r.activeCurve;
                e.fadeIn = int32_t(r.fadeIn);
                e.fadeOut = int32_t(r.fadeOut);
                e.titleWord = r.titleWord;
            } else if (ck.ckid == MakeFourCC('o', 'e', 'f', 'f')) {
                uint8_t record[kPictureSettingsBytes];
                FillPictureSettings(e, record);
                if (!Over(ck, record, sizeof record))
                    return false;
                ApplyPictureSettings(e, record);
            } else if (ck.ckid == MakeFourCC('o', 'e', 'f', 'a')) {
                uint8_t record[kEffectValuesBytes];
                FillEffectValues(e, record);
                if (!Over(ck, record, sizeof record))
                    return false;
                ApplyEffectValues(e, record, m_version);
            } else if (ck.ckid == MakeFourCC('o', 'e', 'f', 'c')) {
                uint8_t record[kEffectSwitchesBytes];
                FillEffectSwitches(e, record);
                if (!Over(ck, record, sizeof record))
                    return false;
                ApplyEffectSwitches(e, record);
            } else if (ck.ckid == MakeFourCC('t', 'i', 't', 'l')) {
                uint8_t record[kTitleRecordBytes] = {};
                if (!Over(ck, record, sizeof record))
                    return false;
                Video().ReadTitleRecord(e, record);
            } else if (ck.ckid == MakeFourCC('o', 'r', 'u', 'l')) {
                uint8_t record[kCurveRecordBytes];
                StoreCurveRecord(CurveRecord { 0, -1 }, record);
                if (!Over(ck, record, sizeof record))
                    return false;
                CurveRecord const r = LoadCurveRecord(record);
                int32_t const key = CurveKey(r.key);
                if (key < 0)
                    return true;
                // The curve starts afresh, with the file's word.
                DeleteRubberCurve(&e, key);
                if (RubberCurve* curve = NewRubberCurve(&e, key))
                    curve->furtherWord = r.furtherWord;
            } else if (ck.ckid == MakeFourCC('o', 'r', 'u', 'p')) {
                uint8_t record[kCurvePointBytes];
                StoreCurvePointRecord(CurvePointRecord {}, record);
                if (!Over(ck, record, sizeof record))
                    return false;
                CurvePointRecord const p = LoadCurvePointRecord(record);
                int32_t const key = CurveKey(p.key);
                if (key < 0)
                    return true;
                AppendRubberPoint(FindRubberCurve(&e, key, true), int32_t(p.position), p.value, p.state,
                    p.relativePosition > 0.0 ? p.relativePosition : -1.0);
                e.flags |= kEntryChanged;
            } else if (ck.ckid == win::FOURCC_LIST && ck.fccType == MakeFourCC('A', 'U', 'F', 'X')) {
                if (m_kind != PresetKind::Audio || !IsSoundSource(m_object))
                    return true;
                if (!All(ck, data))
                    return false;
                Effects().ReadObjectAudioFx(e, data);
            }
            return true;
        }

        const std::string& m_path;
        win::HMMIO m_file;
        PlayListEntry* m_object;
        PresetKind m_kind = PresetKind::None;
        int32_t m_version = 0;
        bool m_master = false;
        bool m_insertClip = false;
    };

} // namespace

int ApplyPresetToEntry(const std::string& path, win::HMMIO file, PlayListEntry* object)
{
    if (!object || !file)
        return 0;
    return PresetReader(path, file, object).Apply();
}

} // namespace vistrel
