/*
 * Reads a preset file and applies it to one object. ApplyFile opens the file, locks the engine and
 * runs a PresetReader, whose Apply tells three contents apart: a bare audio effect form, an object
 * preset whose chunks are copied into the object one by one, and an insert clip whose objects are
 * read as new ones. The object then takes the place of the clip's leader and the clip's other
 * objects are fitted to it. The header chunk must precede the chunks that depend on its version
 * and kind, and the clip header the clip's file table and objects.
 */
#include "editing/PresetFiles.h"

#include "editing/ObjectDrag.h"
#include "editing/ObjectFiles.h"
#include "engine/core/EngineState.h"
#include "engine/core/Messages.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projectfile/ObjectFiles.h"
#include "engine/projects/LinkIds.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/Objects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/ShellService.h"

#include "engine/core/FileIO.h"
#include "engine/projectfile/ProjectFileChunks.h"
#include "engine/projectfile/ProjectFileFormat.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/RubberCurves.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/EffectsService.h"
#include "engine/services/VideoService.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace vistrel {

namespace {

    using win::MakeFourCC;

    constexpr int32_t kPresetFileSoundSource = kSampleInMemory | kSampleInFile;
    // "The file %s is damaged and was not applied."
    constexpr long kDamagedPreset = 1849;

    // What the first header chunk names. Only Audio changes what is read later, by letting an
    // object's own audio effect list through; Other covers the three remaining header words, and
    // Master is set only when no header came before.
    enum class PresetKind { None, Audio, Other, Master };

    // a + b and a - b kept within 32 bits (positions read from a file may
    // lie anywhere).
    int32_t Add(int64_t a, int64_t b) { return int32_t(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX)); }
    int32_t Sub(int64_t a, int64_t b) { return int32_t(std::clamp<int64_t>(a - b, INT32_MIN, INT32_MAX)); }

    bool IsSoundSource(const PlayListEntry* object)
    {
        return object->sourceTrack && (object->sourceTrack->sampleFlags & kPresetFileSoundSource);
    }

    // Reads one file for one target object and is used once. Its members carry what earlier chunks
    // told, such as version, kind and clip header, to the handling of later ones. It neither
    // closes the file nor owns the object.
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
            // The caller fills `record` with defaults or current values first. A chunk shorter
            // than the record replaces only its front: with 40 bytes in the file and 64 in the
            // record, the last 24 stay. A longer chunk is cut to the record.
            int64_t const wanted = std::min<int64_t>(ck.cksize, bytes);
            return MioRead(m_file, record, wanted, m_path.c_str(), true) == wanted;
        }

        // The whole data of the chunk; of a list, what follows its type word.
        bool All(const win::MMCKINFO& ck, std::vector<uint8_t>& data)
        {
            // mmioDescend has already read a list's type word, so it is not part of what is left:
            // a list of size 20 gives 16 bytes, one smaller than 4 gives none.
            data.resize(ck.ckid == win::FOURCC_LIST ? (ck.cksize >= 4 ? ck.cksize - 4 : 0) : ck.cksize);
            return MioRead(m_file, data.data(), int64_t(data.size()), m_path.c_str(), true) == int64_t(data.size());
        }

        // Calls `each` for every chunk of `parent`; false when it or a read fails.
        template <typename Each> bool Walk(const win::MMCKINFO& parent, Each each)
        {
            win::MMCKINFO ck {};
            // The search fails at the end of `parent`, which is the normal end of the loop and
            // counts as success.
            while (win::mmioDescend(m_file, &ck, &parent, 0) == 0) {
                if (!each(ck))
                    return false;
                // Ascending goes to the end of the chunk from wherever the callback stopped, so a
                // handler may read part of a chunk or nothing of it.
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
            // The whole form is checked before anything of it is applied.
            int64_t const fileSize = win::mmioSeek(m_file, 0, win::MMIO_SEEK_END);
            if (!Sound(form, fileSize)) {
                MessageBoxText(FormatTableText(kDamagedPreset, m_path.c_str()).c_str());
                return 0;
            }
            // Sound has moved the file position, so reading starts again behind the form's type
            // word, where the first chunk lies.
            win::mmioSeek(m_file, form.dwDataOffset + 4, win::MMIO_SEEK_SET);
            bool const read = Walk(form, [&](const win::MMCKINFO& ck) { return Chunk(ck); });
            if (!m_insertClip)
                return read ? 1 : 0;
            // FinishInsertClip fails only before it touches the target, so on failure only the
            // newly read objects have to go.
            if (!read || !FinishInsertClip()) {
                // Nothing of a clip that cannot be placed stays.
                for (PlayListEntry* e : m_newObjects)
                    RemoveObjectFromTrack(FindTrackOfEntryIn(m_slideshow, e), e);
                return 0;
            }
            return 1;
        }

    private:
        // True when every chunk of `parent`, and of the lists in it, lies
        // inside its parent and the file.
        bool Sound(const win::MMCKINFO& parent, int64_t fileSize)
        {
            int64_t const end = std::min<int64_t>(int64_t(parent.dwDataOffset) + parent.cksize, fileSize);
            if (int64_t(parent.dwDataOffset) + int64_t(parent.cksize) > fileSize)
                return false;
            // Only lists and the form begin with a type word, and it belongs to their data, so
            // their first chunk starts 4 bytes in.
            int64_t at = int64_t(parent.dwDataOffset) + (parent.ckid == win::FOURCC_LIST || parent.ckid == win::FOURCC_RIFF ? 4 : 0);
            while (at + 8 <= end) {
                uint8_t head[8];
                win::mmioSeek(m_file, at, win::MMIO_SEEK_SET);
                if (win::mmioRead(m_file, head, 8) != 8)
                    return false;
                win::MMCKINFO ck {};
                ck.ckid = MakeFourCC(char(head[0]), char(head[1]), char(head[2]), char(head[3]));
                ck.cksize = uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16
                    | uint32_t(head[7]) << 24;
                ck.dwDataOffset = uint32_t(at + 8);
                if (int64_t(ck.dwDataOffset) + int64_t(ck.cksize) > end)
                    return false;
                // Lists are checked to their full depth before later siblings; one too small for
                // its type word makes the file damaged.
                if (ck.ckid == win::FOURCC_LIST && (ck.cksize < 4 || !Sound(ck, fileSize)))
                    return false;
                // Chunks begin at even offsets, so odd data is followed by a pad byte: data at 20
                // with size 5 puts the next chunk at 26.
                at = int64_t(ck.dwDataOffset) + ck.cksize + (ck.cksize & 1);
            }
            return true;
        }

        // "SCOI": from here on the file is an insert clip, placed at the
        // target's track and start.
        bool ClipHeader(const win::MMCKINFO& ck)
        {
            m_slideshow = FindProjektOfEntry(m_object);
            if (!m_slideshow)
                return false;
            uint8_t record[kInsertHeaderBytes] = {};
            if (!Over(ck, record, sizeof record))
                return false;
            m_clipHeader = LoadInsertClipHeader(record);
            if (m_clipHeader.linkId == 0)
                return false;
            // Set only after the header is complete and has a link id. From here on file tables
            // and object lists are read as parts of the clip instead of being applied to the
            // target.
            m_insertClip = true;
            // The clip's link id stays unique to the objects about to be read.
            RenewLinkId(m_clipHeader.linkId);
            m_insertTrack = std::max(GetEntryTrackNum(m_slideshow, m_object), 0);
            m_insertPosition = m_object->start;
            int32_t position = m_insertPosition;
            // The clip keeps to the slideshow's tracks; it lands on the
            // target, which it replaces.
            ClampInsertTracks(m_slideshow, m_clipHeader, m_insertTrack, position);
            return true;
        }

        static void MoveToTrack(PlayListEntry* e, SampleInfo* from, SampleInfo* to)
        {
            if (!from || !to || from == to)
                return;
            RemoveNode(&e->node, &from->entryCount);
            InsertObjectSorted(e, to, false);
            ++from->redrawCounter;
            ++to->redrawCounter;
        }

        SampleInfo* TrackDown(SampleInfo* from, int32_t by) const
        {
            // Stops at the last track: with 8 tracks, 3 down from track 6 gives 7, not 9.
            int32_t const number = FindSampleInfoNum(m_slideshow, from);
            return TrackAt(m_slideshow, std::min(number + by, m_slideshow->trackCount - 1));
        }

        // The read clip takes the target's place: the target becomes the
        // clip's leader, the members follow its track, start and length,
        // and the members the target led before are removed.
        bool FinishInsertClip()
        {
            PlayListEntry* leader = nullptr;
            // Link kind 1 marks the leader and 0 its members. If several leaders were read, the
            // last one counts.
            for (PlayListEntry* e : m_newObjects)
                if (e->linkKind == 1)
                    leader = e;
            if (!leader)
                return false;
            // The leader leaves the list, so it is not handled as a member below; it only lends
            // its values and place and is removed further down.
            m_newObjects.erase(std::find(m_newObjects.begin(), m_newObjects.end(), leader));
            PlayListEntry& target = *m_object;

            // The members the target led until now.
            if (target.linkId != 0 && target.linkKind != 0) {
                // The old members are collected first and removed afterwards, because removing an
                // object while its list is walked would take away the node the walk continues
                // from.
                std::vector<std::pair<SampleInfo*, PlayListEntry*>> old;
                for (ListNode* t = FirstNode(&m_slideshow->tracks); t; t = NextNode(t))
                    for (ListNode* n = FirstNode(&reinterpret_cast<SampleInfo*>(t)->playList); n; n = NextNode(n)) {
                        PlayListEntry* e = AsEntry(n);
                        if (e != &target && e != leader && e->linkId == target.linkId && e->linkKind == 0
                            && std::find(m_newObjects.begin(), m_newObjects.end(), e) == m_newObjects.end())
                            old.push_back({ reinterpret_cast<SampleInfo*>(t), e });
                    }
                for (auto& [track, e] : old)
                    RemoveObjectFromTrack(track, e);
            }
            target.linkId = leader->linkId;
            target.linkKind = 1;

            // The leader's effects, switches, fades and curves.
            uint8_t record[kEffectValuesBytes];
            // The leader's values travel through the same records the file uses. One buffer serves
            // all three, so the picture settings and the switches may not grow past the size of
            // the effect values.
            FillPictureSettings(*leader, record);
            ApplyPictureSettings(target, record);
            FillEffectValues(*leader, record);
            // The record was just filled from an object in memory, so it has the current layout
            // whatever version the file has.
            ApplyEffectValues(target, record, kCurrentFileVersion);
            FillEffectSwitches(*leader, record);
            ApplyEffectSwitches(target, record);
            target.curveSwitches = leader->curveSwitches;
            target.activeCurve = leader->activeCurve;
            target.titleWord = leader->titleWord;
            target.fadeIn = leader->fadeIn;
            target.fadeOut = leader->fadeOut;
            // The target's own curves go first, so none of them stays beside the leader's.
            DeleteAllRubberCurves(&target);
            for (ListNode* n = FirstNode(&leader->curves); n; n = NextNode(n)) {
                const auto* curve = reinterpret_cast<const RubberCurve*>(n);
                if (RubberCurve* copy = NewRubberCurve(&target, curve->key))
                    CopyRubberCurve(copy, curve);
            }

            SampleInfo* targetTrack = FindTrackOfEntryIn(m_slideshow, &target);
            SampleInfo* leaderTrack = FindTrackOfEntryIn(m_slideshow, leader);
            // How many tracks the target lies below the leader. Target on track 5 and leader on 3
            // gives 2, and the members go down 2; target on 2 and leader on 4 gives -2, so the
            // target itself goes down to 4 and the members keep their tracks.
            int32_t d = FindSampleInfoNum(m_slideshow, targetTrack) - FindSampleInfoNum(m_slideshow, leaderTrack);
            if (d < 0) {
                MoveToTrack(&target, targetTrack, TrackDown(targetTrack, -d));
                d = 0;
            }
            // The same for time: a target at 1000 and a leader at 1500 give -500, which moves the
            // target to 1500 with its length kept, while a positive difference moves the members
            // later.
            int32_t s = Sub(target.start, leader->start);
            if (s < 0) {
                target.end = Sub(target.end, s);
                target.displayEnd = Sub(target.displayEnd, s);
                target.start = Sub(target.start, s);
                s = 0;
            }
            // The difference in length, applied to each member: a target of 8000 samples with a
            // leader of 5000 makes members 3000 longer. It is taken after the target's shift,
            // which does not alter its length.
            int32_t const e = Sub(int64_t(target.end) - target.start, int64_t(leader->end) - leader->start);
            leader->linkId = 0;
            leader->linkKind = 0;
            RemoveObjectFromTrack(leaderTrack, leader);
            for (PlayListEntry* member : m_newObjects) {
                if (member->linkKind != 0)
                    continue;
                if (d > 0) {
                    SampleInfo* from = FindTrackOfEntryIn(m_slideshow, member);
                    MoveToTrack(member, from, TrackDown(from, d));
                }
                member->start = Add(member->start, s);
                member->end = Add(member->end, s);
                member->displayEnd = Add(member->displayEnd, s);
                if (e != 0) {
                    // A shorter target can take off more than a member has: length 2000 with `e`
                    // of -3000 ends at its start with length 0, never before it.
                    member->end = std::max(Add(member->end, e), member->start);
                    member->displayEnd = std::max(Add(member->displayEnd, e), member->start);
                    member->sourceEnd = std::max(Add(member->sourceEnd, e), member->sourceStart);
                }
                member->flags |= kEntryChanged;
            }
            target.flags |= kEntryChanged;
            m_newObjects.clear();
            return true;
        }

        bool Header(const win::MMCKINFO& ck, PresetKind kind)
        {
            if (m_kind != PresetKind::None)
                return true;
            uint8_t header[kSlideshowHeaderBytes];
            // The default header lies under the file's, so a chunk too short to hold the version
            // gives the default one.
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
            if (ck.ckid == MakeFourCC('S', 'C', 'O', 'I'))
                return ClipHeader(ck);
            if (ck.ckid != win::FOURCC_LIST)
                return true;
            if (m_insertClip && ck.fccType == MakeFourCC('p', 'h', 'y', 's')) {
                // The engine's slideshows and wave projects lose their file table numbers first,
                // so that one left from another file is not taken for an entry of this clip's
                // table.
                for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
                    AsProjekt(n)->fileTableIndex = -1;
                for (ListNode* n = FirstNode(&Engine()->waveProjekts); n; n = NextNode(n))
                    AsProjekt(n)->fileTableIndex = -1;
                return ReadObjectFileTable(m_path, m_file, ck, m_slideshow);
            }
            if (m_insertClip && ck.fccType == MakeFourCC('o', 'b', 'j', 's')) {
                // Each list yields at most one new object, read at the clip's track and position
                // with the version from the header chunk.
                SampleInfo* track = TrackAt(m_slideshow, m_insertTrack);
                PlayListEntry* e = ReadObjects(
                    m_path, m_file, ck, track, m_slideshow, m_insertPosition, false, m_version, &m_clipHeader);
                // An object whose source is missing is left out.
                if (e)
                    m_newObjects.push_back(e);
                return true;
            }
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
            // Old numbers are converted before the range check, because the check is for the
            // present numbering.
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
                // The record starts with the object's present settings, so those that a shorter
                // chunk lacks keep their values. The effect values and switches below work the
                // same way.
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
                // A relative position of 0 or less is passed on as -1.0, while 0.25 goes through
                // unchanged. Points are appended in the order of the file.
                AppendRubberPoint(FindRubberCurve(&e, key, true), int32_t(p.position), p.value, p.state,
                    p.relativePosition > 0.0 ? p.relativePosition : -1.0);
                e.flags |= kEntryChanged;
            } else if (ck.ckid == win::FOURCC_LIST && ck.fccType == MakeFourCC('A', 'U', 'F', 'X')) {
                // Audio effects are taken only from a file whose first header is the audio one,
                // and only for a sound object; otherwise the list is skipped and the read goes on.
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
        ProjektInfo* m_slideshow = nullptr;
        InsertClipHeader m_clipHeader;
        int32_t m_insertTrack = 0;
        int32_t m_insertPosition = 0;
        // Only refers to the objects, which lie on the slideshow's tracks; the list serves to fit
        // them to the target or to remove them again.
        std::vector<PlayListEntry*> m_newObjects;
    };

} // namespace

int ApplyPresetToEntry(const std::string& path, win::HMMIO file, PlayListEntry* object)
{
    if (!object || !file)
        return 0;
    int const result = PresetReader(path, file, object).Apply();
    // Redraws after a failure as well, for chunks applied before it may already have changed the
    // object.
    if (ProjektInfo* slideshow = FindProjektOfEntry(object))
        Shell().RedrawDirtyTrackViews(slideshow);
    return result;
}

namespace {

    int ApplyFile(PlayListEntry* object, const std::string& path, bool report)
    {
        if (!object)
            return 0;
        win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, report);
        if (!file)
            return 0;
        int result = 0;
        {
            // The guard ends with the inner block, so the file is closed without holding the lock.
            win::CriticalSectionGuard guard(EngineLock());
            result = ApplyPresetToEntry(path, file, object);
        }
        MioClose(file);
        return result;
    }

} // namespace

// The file itself decides what is applied, so this and ApplyVideoPresetFile do the same work for
// any kind of preset.
int ApplyPresetFile(PlayListEntry* object, const std::string& path, bool report)
{
    return ApplyFile(object, path, report);
}

int ApplyVideoPresetFile(PlayListEntry* object, const std::string& path, bool report)
{
    return ApplyFile(object, path, report);
}

int ApplyTitlePresetFile(PlayListEntry* object, const std::string& path, bool report)
{
    if (!object || !object->sourceTrack || !(object->sourceTrack->sampleFlags & kSampleTitle))
        return 0;
    return ApplyFile(object, path, report);
}

} // namespace vistrel
