/*
 * Converts the in-memory state of a track, a project and an object to the fixed-offset byte
 * records of the project file and back. The Fill functions write a record, the Apply functions
 * read one into an existing structure, and the Default functions prepare records whose few
 * non-zero values keep a later Apply harmless. Offsets are literal numbers repeated on both sides,
 * so a writer and its reader have to change together. Mixer bytes of the project record travel
 * through a carried chunk held by the project, so they survive a load and save without being
 * interpreted here. For an object, switches and picture settings must be applied before the effect
 * values, because those earlier steps replace switches and clear parameters.
 */
#include "engine/projectfile/ProjectFileChunks.h"

#include "engine/core/FlagSet.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projectfile/ProjectFileChunksCarried.h"
#include "engine/projectfile/ProjectFileFormat.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/VideoService.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    // Words of a track's view record that the project record stores.
    constexpr int kViewTop = 4;
    constexpr int kViewBottom = 5;
    // The record gives this word and the next 64-bit slots, while a track holds them as 32-bit
    // words, so reading narrows them.
    constexpr int kViewFirstSample = 6;
    constexpr int kViewRightSample = 7;

    // The master mixer words of the project record (offsets 500 and 692) are
    // kept raw until audio playback owns the master mixer settings.
    constexpr win::FOURCC kProjektRecordId = win::MakeFourCC('P', 'R', 'O', 'I');
    // Key of the carried chunk that joins two separate ranges of the project record: 36 bytes from
    // offset 500, then 16 bytes from offset 692, 52 in all.
    constexpr win::FOURCC kMasterWordsType = win::MakeFourCC('m', 'a', 's', 't');
    constexpr size_t kMasterWordsBytes = 36;
    constexpr size_t kMasterFloatsBytes = 16;


    // The mixer's pan factor for a pan of -32768 to 32767: divided by 32767.
    float PanFactorOf(int32_t pan) { return float((double(pan) + 32768.0) * 0.00003051851); }

    // A key selects a word by key / 32 and a bit by key % 32, so key 42 is bit 10 of word 1. With
    // four words, keys run from 0 to 127.
    bool IsOn(const CFlagSet& set, int key) { return (set.GetWord(key / 32) >> (key % 32)) & 1u; }

    // Reads all four words, clears one bit and sets the whole set again, so the other switches
    // keep their state. Key 76 clears bit 12 of word 2.
    void SwitchOff(CFlagSet& set, int key)
    {
        uint32_t words[4];
        for (int i = 0; i < 4; ++i)
            words[i] = set.GetWord(i);
        words[key / 32] &= ~(1u << (key % 32));
        set.Init(words[0], words[1], words[2], words[3]);
    }

    // Ties a switch key to its bit in one of the older flag words. The same tables serve both
    // directions: saving turns switches into bits, loading turns bits into switches.
    struct KeyBit {
        int key;
        uint32_t bit;
    };
    // Bits that are not listed here pass through flags4 untouched in both directions.
    constexpr KeyBit kFourthFlagBits[] = { { 42, 0x2 }, { 43, 0x4 }, { 44, 0x8 }, { 45, 0x10 }, { 46, 0x20 },
        { 56, 0x80 }, { 57, 0x100 }, { 58, 0x200 }, { 29, 0x10000 }, { 30, 0x20000 }, { 31, 0x40000 },
        { 32, 0x80000 }, { 33, 0x100000 }, { 34, 0x200000 }, { 35, 0x400000 } };
    constexpr KeyBit kFurtherWordBits[] = { { 21, 0x1 }, { 22, 0x2 }, { 17, 0x4 }, { 20, 0x8 }, { 16, 0x10 },
        { 48, 0x20 }, { 49, 0x40 }, { 18, 0x400 }, { 19, 0x800 }, { 52, 0x8000 }, { 53, 0x10000 },
        { 55, 0x20000 }, { 54, 0x40000 } };
    // Parameter values that an older file's further-word bits imply.
    struct BitParam {
        uint32_t bit;
        int key;
        int32_t value;
    };
    // Used on loading alone: the older word says that an effect is on but not how strong it is, so
    // a set bit brings a fixed value, such as 14000 for key 16 when bit 0x10 is set.
    constexpr BitParam kFurtherWordParams[] = { { 0x2, 22, 12 }, { 0x1, 21, 12 }, { 0x8, 20, 15 },
        { 0x800, 19, 10 }, { 0x400, 18, 0 }, { 0x4, 17, 5 }, { 0x10, 16, 14000 } };

    // Older units of the converted fields: offset, key, scale, bias before
    // and factor after the scaling (trunc((v * scale + bias) * factor)).
    struct Converted {
        // Byte offset in the picture settings record, not an index. The formula takes a parameter
        // centred on 0 to the older unit: for key 23, -32768 gives -500 + 500 = 0, and 0 gives
        // 500.
        size_t offset;
        int key;
        double scale;
        double bias;
        double factor;
    };
    constexpr Converted kConverted[] = { { 72, 12, 0.030517578125, 0, 1 }, { 76, 15, 0.030517578125, 0, 1 },
        { 80, 14, 0.0054931640625, 0, 1 }, { 84, 13, 0.030517578125, 0, 1 },
        { 88, 23, 0.0152587890625, 500, 1 }, { 96, 19, 0.000762939453125, 25, 20 },
        { 108, 24, 0.000762939453125, 25, 20 }, { 112, 27, 0.000946044921875, 32, 15.873015873015873 },
        { 116, 26, 0.030517578125, 1000, 0.5 }, { 120, 25, 0.0038909912109375, 128, 3.9215686274509802 },
        { 124, 11, 0.0054931640625, 0, 1 } };

    // The value -1 means "not set" and passes through unscaled. The product is formed in 64 bits
    // so that it cannot overflow before the division, which truncates toward zero: 100 on a side
    // of 640 becomes 156 (156.25).
    int32_t ScaleLink(int32_t value, int32_t numerator, int32_t denominator)
    {
        return value == -1 ? -1 : int32_t(int64_t(value) * numerator / denominator);
    }

    // Thousandths of the frame back to pixels, to the nearest pixel: the
    // writer truncates pixels to thousandths, which are finer than a pixel,
    // so a rectangle read and written again keeps its stored numbers rather
    // than shrinking by a pixel on every load and save.
    int32_t LinkFromThousandths(int32_t value, int32_t size)
    {
        return value == -1 ? -1 : int32_t(std::lround(double(value) * size / 1000.0));
    }

} // namespace

// The record must have room for kTrackSettingsBytes. The mixer block is addressed by byte offsets,
// so its layout has to match the kMix constants.
void FillTrackSettings(const SampleInfo& track, uint8_t* record)
{
    std::memset(record, 0, kTrackSettingsBytes);
    const auto* mix = reinterpret_cast<const uint8_t*>(track.mixSettings);
    // This raw copy includes the pan factor at offset 12, which is written over below, so the copy
    // has to come first.
    std::memcpy(record, mix + kMixWordsOffset, 36);
    // A reader never takes the pan factor from the file: it derives it from
    // the pan, and every track it reads gets state bit 0x1. Writing both as
    // a reader will hold them makes a saved file load and save to the same
    // bytes; nothing that a reader takes changes.
    PutF32(record, 12, PanFactorOf(track.pan));
    PutI32(record, 36, track.volume);
    PutI32(record, 40, track.state | kTrackStateRead);
    PutText(record, 44, 40, track.label);
    PutI32(record, 84, GetI32(mix, kMixInputOffset));
    PutI32(record, 88, GetI32(mix, kMixOutputOffset));
    PutI32(record, 92, GetI32(mix, kMixSendOffset));
    PutI32(record, 96, GetI32(mix, kMixSendOffset + 4));
    PutF32(record, 100, float(track.pan));
    // The equaliser bands lie 16 bytes apart in the mixer block, but the record packs the first 4
    // bytes of each at 104, 108 and 112.
    for (int band = 0; band < 3; ++band)
        std::memcpy(record + 104 + band * 4, mix + kMixEqualiserOffset + band * 16, 4);
    for (int i = 0; i < 4; ++i)
        PutI32(record, 116 + size_t(i) * 4, int32_t(track.effectSwitches.GetWord(i)));
    PutI32(record, 132, track.effectId);
}

// Everything is zero except the pan, which is taken from the track itself, so applying this record
// leaves an ordinary pan as it was, unless the version is 1, which resets it.
void DefaultTrackSettings(const SampleInfo& track, uint8_t* record)
{
    std::memset(record, 0, kTrackSettingsBytes);
    PutF32(record, 100, float(track.pan));
}

// Overwrites the track's mixer words, volume, state, label, routing, pan, switches and effect id.
// The pan has to be final before the factor is derived from it near the end.
void ApplyTrackSettings(SampleInfo& track, const uint8_t* record, int32_t version)
{
    auto* mix = reinterpret_cast<uint8_t*>(track.mixSettings);
    std::memcpy(mix + kMixWordsOffset, record, 36);
    track.volume = GetI32(record, 36);
    track.state = GetI32(record, 40);
    CopyFieldText(track.label, sizeof track.label, record, 44, 40);
    PutI32(mix, kMixInputOffset, GetI32(record, 84));
    PutI32(mix, kMixOutputOffset, GetI32(record, 88));
    PutI32(mix, kMixSendOffset, GetI32(record, 92));
    PutI32(mix, kMixSendOffset + 4, GetI32(record, 96));
    const float pan = GetF32(record, 100);
    // Converting a float outside the 32-bit range to an integer is undefined in C++, so such
    // values become 0. A NaN fails both comparisons and also ends up as 0.
    track.pan = (pan > -2147483648.0f && pan < 2147483648.0f) ? int32_t(pan) : 0;
    for (int band = 0; band < 3; ++band)
        std::memcpy(mix + kMixEqualiserOffset + band * 16, record + 104 + band * 4, 4);
    if (version == 1)
        track.pan = 0;
    // Replaces the factor copied from the file with the 36 raw bytes. A pan of -32768 gives 0, 0
    // gives about 1 and 32767 about 2.
    PutF32(mix, kMixWordsOffset + 12, PanFactorOf(track.pan));
    track.effectSwitches.Init(uint32_t(GetI32(record, 116)), uint32_t(GetI32(record, 120)),
        uint32_t(GetI32(record, 124)), uint32_t(GetI32(record, 128)));
    track.effectId = GetI32(record, 132);
}

// Fills a record of kProjektRecordBytes; bytes not set below stay zero. `savedAt` goes into the
// slot that ApplyProjektRecord reads as the modification time.
void FillProjektRecord(const ProjektInfo& project, int32_t savedAt, uint8_t* record)
{
    std::memset(record, 0, kProjektRecordBytes);
    PutI32(record, 0, project.viewCount);
    PutI32(record, 4, project.currentView);
    // The kept display type wins over the current one once it has been set, as it is after
    // loading. Values above 1 are written as 0, so a type of 2 is saved as 0.
    const int32_t displayType = project.displayTypeKept ? project.keptDisplayType : project.displayType;
    PutI32(record, 8, displayType > 1 ? 0 : displayType);
    PutI32(record, 12, project.showGrid);
    PutI32(record, 16, project.secondDisplaySwitch);
    PutI32(record, 20, project.rate);
    PutI32(record, 24, project.beatsPerBar);
    PutI32(record, 28, project.gridDivision);
    PutF32(record, 32, float(project.tempo));
    PutI32(record, 36, project.tickBase);
    PutI32(record, 40, int32_t(project.gridLength));
    PutI32(record, 44, project.gridOffset);
    PutU16(record, 48, uint16_t(project.gridSwitch));
    PutU16(record, 50, uint16_t(project.snapMode));
    PutI32(record, 52, project.wordAfterSnapMode);
    PutI32(record, 56, project.timeFormat);
    PutI32(record, 84, project.wordBeforeFlags);
    // The views come from the first track alone, and ApplyProjektRecord gives them to every track.
    // Without tracks the slots stay zero. Each view takes a 32-byte slot, of which 24 bytes are
    // used.
    if (const SampleInfo* first = FirstTrack(&project)) {
        for (int v = 0; v < kProjektViewCount; ++v) {
            const int32_t* view = first->views[v];
            const size_t at = 88 + size_t(v) * 32;
            PutI32(record, at, view[kViewTop]);
            PutI32(record, at + 4, view[kViewBottom]);
            PutI64(record, at + 8, view[kViewFirstSample]);
            PutI64(record, at + 16, view[kViewRightSample]);
        }
    }
    PutI32(record, 188, project.projektFlags);
    PutI32(record, 196, project.wordAfterGridOffset);
    PutF64(record, 472, 1.0);
    PutI32(record, 480, project.created);
    PutI32(record, 484, savedAt);
    PutI32(record, 488, project.volumeChoice);
    if (const CarriedChunk* master
        = FindCarriedChunk(AsCarriedChunks(project.carriedChunks), kProjektRecordId, kMasterWordsType)) {
        // The carried chunk must hold the full 52 bytes, which is the size ApplyProjektRecord
        // stores: the first 36 go to offset 500 and the remaining 16 to offset 692.
        std::memcpy(record + 500, master->data.data(), kMasterWordsBytes);
        std::memcpy(record + 692, master->data.data() + kMasterWordsBytes, kMasterFloatsBytes);
    }
    // The master block playback keeps (its switches, gains and levels)
    // over what the file gave.
    if (project.kind == kProjektSlideshow)
        Audio().MasterMixWords(project, record + 500);
    PutI32(record, 536, project.wordE);
    PutText(record, 540, kProjektShortTextBytes, project.shortText);
    PutText(record, 556, kProjektLongTextBytes, project.longText);
    PutI32(record, 684, project.firstVisibleTrack[0]);
    PutI32(record, 688, project.trackSpan[0]);
    PutI32(record, 708, project.wordF);
    PutI32(record, 712, project.wordG);
    // The frame rate is the video service's program-wide setting, not a field of the project.
    PutF64(record, 720, Video().ProgramFrameRate());
}

// Supplies values that ApplyProjektRecord can take without disturbing the project: the visible
// span covers all tracks, and the frame rate of -1.0 fails its "greater than 0" test, so the
// program's rate stays. The 16 bytes at 692 keep what the carried chunk holds.
void DefaultProjektRecord(const ProjektInfo& project, uint8_t* record)
{
    std::memset(record, 0, kProjektRecordBytes);
    PutI32(record, 536, 1);
    PutI32(record, 688, project.trackCount);
    if (const CarriedChunk* master
        = FindCarriedChunk(AsCarriedChunks(project.carriedChunks), kProjektRecordId, kMasterWordsType))
        std::memcpy(record + 692, master->data.data() + kMasterWordsBytes, kMasterFloatsBytes);
    PutF64(record, 720, -1.0);
}

// The tracks must already be in the project, because views and header flags are written into each
// of them and the visible range is checked against the track count. Returns whether any of the 36
// mixer bytes at offset 500 is non-zero, whatever the project's kind.
bool ApplyProjektRecord(ProjektInfo& project, const uint8_t* record, bool halved)
{
    project.viewCount = GetI32(record, 0);
    project.currentView = GetI32(record, 4);
    project.displayType = GetI32(record, 8);
    // Marking the type as kept makes FillProjektRecord write the loaded type back, even if the
    // current display type changes in the meantime.
    project.keptDisplayType = project.displayType;
    project.displayTypeKept = true;
    project.showGrid = GetI32(record, 12);
    project.secondDisplaySwitch = GetI32(record, 16);
    project.rate = GetI32(record, 20);
    // Rates of 22050 and below are left alone, so 44100 becomes 22050 and 22050 stays.
    if (halved && project.rate > 22050)
        project.rate /= 2;
    // A stored 0 means "not given" for this field, the grid division and the tick base, and is
    // replaced by a default so that it does not remain as a zero count.
    project.beatsPerBar = GetI32(record, 24) ? GetI32(record, 24) : 4;
    project.gridDivision = GetI32(record, 28) ? GetI32(record, 28) : 4;
    // Anything else (0 from older writers, a damaged file) would reach the
    // bar and grid arithmetic unchecked.
    const double tempo = double(GetF32(record, 32));
    // Written as a positive range test so that a NaN, which fails every comparison, also falls
    // back to the default.
    project.tempo = (tempo >= kMinTempo && tempo <= kMaxTempo) ? tempo : kDefaultTempo;
    project.tickBase = GetI32(record, 36) ? GetI32(record, 36) : 96;
    project.gridLength = double(GetI32(record, 40));
    project.gridOffset = GetI32(record, 44);
    project.gridSwitch = int16_t(GetU16(record, 48));
    project.snapMode = int16_t(GetU16(record, 50));
    project.wordAfterSnapMode = GetI32(record, 52);
    project.timeFormat = GetI32(record, 56);
    project.wordBeforeFlags = GetI32(record, 84);
    project.projektFlags = GetI32(record, 188);
    project.wordAfterGridOffset = GetI32(record, 196);
    // Both bits must be set; either 0x10 or 0x20 alone does not keep the track headers.
    const bool keepHeaders = (project.projektFlags & 0x30) == 0x30;
    for (ListNode* node = FirstNode(&project.tracks); node; node = NextNode(node)) {
        auto* track = reinterpret_cast<SampleInfo*>(node);
        for (int v = 0; v < kProjektViewCount; ++v) {
            const size_t at = 88 + size_t(v) * 32;
            track->views[v][kViewTop] = GetI32(record, at);
            track->views[v][kViewBottom] = GetI32(record, at + 4);
            track->views[v][kViewFirstSample] = int32_t(GetI64(record, at + 8));
            track->views[v][kViewRightSample] = int32_t(GetI64(record, at + 16));
        }
        if (keepHeaders)
            track->state |= kTrackKeepHeader;
    }
    project.created = GetI32(record, 480);
    project.modified = GetI32(record, 484);
    const int32_t volumeChoice = GetI32(record, 488);
    project.volumeChoice = (volumeChoice >= 0 && volumeChoice <= 3) ? volumeChoice : 0;

    // Rebuilds the 52-byte chunk in the order in which FillProjektRecord takes it apart.
    uint8_t master[kMasterWordsBytes + kMasterFloatsBytes];
    std::memcpy(master, record + 500, kMasterWordsBytes);
    std::memcpy(master + kMasterWordsBytes, record + 692, kMasterFloatsBytes);
    const bool anyMaster
        = std::any_of(std::begin(master), std::end(master), [](uint8_t b) { return b != 0; });
    CarriedChunks* holder = AsCarriedChunks(project.carriedChunks);
    // An all-zero block does not create a holder, but an existing holder is updated even with
    // zeros, so values from earlier do not survive and get saved again.
    if (anyMaster || holder) {
        if (!holder)
            project.carriedChunks = holder = CreateCarriedChunks();
        SetCarriedChunk(*holder, kProjektRecordId, kMasterWordsType, master);
    }
    // Looks at the 36 bytes at offset 500 without the 16 at 692. When they are all zero the audio
    // service is not called and keeps its present mixer settings.
    const bool switches
        = std::any_of(record + 500, record + 500 + kMasterWordsBytes, [](uint8_t b) { return b != 0; });
    if (project.kind == kProjektSlideshow && switches)
        Audio().ApplyMasterMixWords(project, record + 500);

    project.wordE = GetI32(record, 536);
    CopyFieldText(project.shortText, sizeof project.shortText, record, 540, kProjektShortTextBytes);
    CopyFieldText(project.longText, sizeof project.longText, record, 556, kProjektLongTextBytes);
    const int32_t trackCount = project.trackCount;
    int32_t first = GetI32(record, 684);
    // Keeps the visible range within the tracks that exist. With 5 tracks, a stored first track of
    // 7 becomes 0, and a first track of 2 with a span of 2 gets a span of 5, because the span has
    // to be greater than the first track.
    if (first < 0 || first > trackCount - 1)
        first = 0;
    int32_t span = GetI32(record, 688);
    if (span > trackCount || span <= first)
        span = trackCount;
    project.firstVisibleTrack[0] = first;
    project.trackSpan[0] = span;
    project.wordF = GetI32(record, 708);
    project.wordG = GetI32(record, 712);
    const double frameRate = GetF64(record, 720);
    // The rate is set for the whole program, so only a slideshow may change it, and only with a
    // value between 0 and 500, both excluded. The -1.0 of a default record and a NaN are ignored.
    if (project.kind == kProjektSlideshow && frameRate > 0.0 && frameRate < 500.0)
        Video().SetProgramFrameRate(frameRate);
    // FIXME: the mixer window is brought up to date here once audio playback
    // registers its service.
    return switches;
}

// A parameter's key is also its position, at key * 4, so renumbering keys would change the file
// format. The record needs kEffectParameterCount * 4 bytes.
void FillEffectValues(const PlayListEntry& entry, uint8_t* record)
{
    for (int key = 0; key < kEffectParameterCount; ++key)
        PutI32(record, size_t(key) * 4, entry.effectParameters[key]);
}

// Apply the switches first: the move to key 76 below tests and changes them, and a later
// ApplyEffectSwitches or ApplyPictureSettings would replace the set and undo that change.
void ApplyEffectValues(PlayListEntry& entry, const uint8_t* record, int32_t version)
{
    for (int key = 0; key < kEffectParameterCount; ++key)
        entry.effectParameters[key] = GetI32(record, size_t(key) * 4);
    if (!IsScaledVersion(version)) {
        // Versions that are not scaled hold these three in a range ten times as wide, measured
        // from -32768. A stored 0 becomes 32768 / 10 - 32768 = -29492, while -32768 stays the
        // same.
        for (int key : { 8, 9, 10 })
            entry.effectParameters[key] = (entry.effectParameters[key] + 32768) / 10 - 32768;
    }
    // Bit 0x2 of parameter 75 marks an object whose value under key 12 belongs under key 76. Value
    // and switch move together, and since switch 76 is then on, the move is not made a second
    // time.
    if ((entry.effectParameters[75] & 0x2) && !IsOn(entry.effectSwitches, 76)) {
        entry.effectParameters[76] = entry.effectParameters[12];
        entry.effectParameters[12] = 0;
        entry.effectSwitches.SetBit(76);
        SwitchOff(entry.effectSwitches, 12);
    }
    entry.flags |= kEntryChanged;
}

void FillEffectSwitches(const PlayListEntry& entry, uint8_t* record)
{
    for (int i = 0; i < 4; ++i)
        PutI32(record, size_t(i) * 4, int32_t(entry.effectSwitches.GetWord(i)));
}

// Replaces all four words, so switches set earlier on the object are lost.
void ApplyEffectSwitches(PlayListEntry& entry, const uint8_t* record)
{
    entry.effectSwitches.Init(uint32_t(GetI32(record, 0)), uint32_t(GetI32(record, 4)),
        uint32_t(GetI32(record, 8)), uint32_t(GetI32(record, 12)));
    entry.flags |= kEntryChanged;
}

// Writes the object in the older form, with flag bits, thousandths and converted units, and adds
// the complete switch words at offset 184. A parameter whose switch is off leaves its converted
// field at zero.
void FillPictureSettings(const PlayListEntry& entry, uint8_t* record)
{
    std::memset(record, 0, kPictureSettingsBytes);
    const CFlagSet& on = entry.effectSwitches;
    const int32_t* param = entry.effectParameters;
    uint32_t fourth = entry.flags4;
    for (const KeyBit& kb : kFourthFlagBits)
        if (IsOn(on, kb.key))
            fourth |= kb.bit;
    uint32_t further = uint32_t(entry.furtherWords[1]);
    for (const KeyBit& kb : kFurtherWordBits)
        if (IsOn(on, kb.key))
            further |= kb.bit;
    PutI32(record, 0, int32_t(fourth));
    PutI32(record, 4, entry.furtherWords[0]);
    PutI32(record, 8, int32_t(further));
    PutI32(record, 12, ScaleLink(entry.linkWords[0], 1000, kPictureFrameWidth));
    PutI32(record, 16, ScaleLink(entry.linkWords[1], 1000, kPictureFrameHeight));
    PutI32(record, 20, ScaleLink(entry.linkWords[2], 1000, kPictureFrameWidth));
    PutI32(record, 24, ScaleLink(entry.linkWords[3], 1000, kPictureFrameHeight));
    for (int i = 0; i < 9; ++i)
        PutI32(record, 28 + size_t(i) * 4, entry.pictureSettings[i]);
    PutF32(record, 64, float(GetEntrySpeed(&entry)));
    // With switch 12 on, a parameter of 16384 is stored as 16384 * 0.030517578125 = 500; the
    // conversion to an integer truncates toward zero.
    for (const Converted& c : kConverted)
        if (IsOn(on, c.key))
            PutI32(record, c.offset, int32_t((param[c.key] * c.scale + c.bias) * c.factor));
    for (int i = 0; i < 4; ++i)
        PutF32(record, 128 + size_t(i) * 4, entry.floats[i]);
    PutI32(record, 144, entry.pictureSettings[9]);
    PutI32(record, 148, entry.pictureSettings[10]);
    // The two groups are stored in swapped order: settings 15 to 18 come first at offset 152, then
    // 11 to 14 at 168. ApplyPictureSettings relies on the same order.
    for (int i = 0; i < 4; ++i) {
        PutI32(record, 152 + size_t(i) * 4, entry.pictureSettings[15 + i]);
        PutI32(record, 168 + size_t(i) * 4, entry.pictureSettings[11 + i]);
        PutI32(record, 184 + size_t(i) * 4, int32_t(on.GetWord(i)));
    }
    PutF32(record, 200, entry.curveFloat);
}

// Restores the switches and the older fields, then derives parameters 6, 7, 9 and 10 from the four
// link words. The converted fields are not read back. Apply the effect values afterwards, since
// this function clears or overwrites several parameters.
void ApplyPictureSettings(PlayListEntry& entry, const uint8_t* record)
{
    CFlagSet& on = entry.effectSwitches;
    int32_t* param = entry.effectParameters;
    // Has to come before the bit tables: it replaces the whole set, and the older flag bits then
    // add switches to it.
    on.Init(uint32_t(GetI32(record, 184)), uint32_t(GetI32(record, 188)), uint32_t(GetI32(record, 192)),
        uint32_t(GetI32(record, 196)));
    entry.flags4 = uint32_t(GetI32(record, 0));
    for (const KeyBit& kb : kFourthFlagBits)
        if (entry.flags4 & kb.bit)
            on.SetBit(kb.key);
    entry.furtherWords[0] = GetI32(record, 4);
    entry.furtherWords[1] = GetI32(record, 8);
    const auto further = uint32_t(entry.furtherWords[1]);
    for (const KeyBit& kb : kFurtherWordBits)
        if (further & kb.bit)
            on.SetBit(kb.key);
    for (const BitParam& bp : kFurtherWordParams)
        if (further & bp.bit)
            param[bp.key] = bp.value;
    const int32_t w = kPictureFrameWidth;
    const int32_t h = kPictureFrameHeight;
    entry.linkWords[0] = LinkFromThousandths(GetI32(record, 12), w);
    entry.linkWords[1] = LinkFromThousandths(GetI32(record, 16), h);
    entry.linkWords[2] = LinkFromThousandths(GetI32(record, 20), w);
    entry.linkWords[3] = LinkFromThousandths(GetI32(record, 24), h);
    for (int i = 0; i < 9; ++i)
        entry.pictureSettings[i] = GetI32(record, 28 + size_t(i) * 4);
    SetEntrySpeed(&entry, double(GetF32(record, 64)));
    for (int i = 0; i < 4; ++i)
        entry.floats[i] = GetF32(record, 128 + size_t(i) * 4);
    entry.pictureSettings[9] = GetI32(record, 144);
    entry.pictureSettings[10] = GetI32(record, 148);
    for (int i = 0; i < 4; ++i) {
        entry.pictureSettings[15 + i] = GetI32(record, 152 + size_t(i) * 4);
        entry.pictureSettings[11 + i] = GetI32(record, 168 + size_t(i) * 4);
    }
    entry.curveFloat = GetF32(record, 200);

    // These are the keys of kConverted, whose fields in the record are rounded older units. They
    // start from 0 here, and ApplyEffectValues can then supply the exact values.
    for (int key : { 11, 12, 13, 14, 15, 19, 23, 24, 25, 26, 27 })
        param[key] = 0;
    const int32_t l1 = entry.linkWords[0];
    const int32_t l2 = entry.linkWords[1];
    const int32_t l3 = entry.linkWords[2];
    const int32_t l4 = entry.linkWords[3];
    // Integer arithmetic truncating toward zero; a zero divisor leaves the
    // parameter alone (a damaged file must not stop the load).
    if (l3 != -1) {
        on.SetBit(9);
        // Maps 0 to the frame width onto the parameter range: 0 gives -32768, half the width gives
        // 32767 - 32768 = -1 and the full width 32767.
        param[9] = int32_t(int64_t(l3) * 65535 / w - 32768);
    }
    if (l4 != -1) {
        on.SetBit(10);
        param[10] = int32_t(int64_t(l4) * 65535 / h - 32768);
    }
    if (l1 != -1 && int64_t(l3) + w != 0) {
        on.SetBit(6);
        // The position is taken as a share of the width enlarged by the third link word. With that
        // word at 0, a first word of 0 gives -32768 and one equal to the width gives 32767. The
        // product is formed in 64 bits because it can exceed 32.
        param[6] = int32_t((int64_t(l3) + l1) * 65535 / (int64_t(l3) + w) - 32768);
    }
    if (l2 != -1 && int64_t(h) + l4 != 0) {
        on.SetBit(7);
        // The vertical direction is reversed: with the fourth link word at 0, a second word of 0
        // gives 32767 and one equal to the frame height gives -32768.
        param[7] = int32_t((int64_t(h) - l2) * 65535 / (int64_t(h) + l4) - 32768);
    }
    entry.flags |= kEntryChanged;
}

} // namespace vistrel
