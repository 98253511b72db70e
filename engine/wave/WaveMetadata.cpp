/*
 * Moves a project's markers, marked range, info texts and loop description between a ProjektInfo
 * and the chunks of a RIFF file. Writing goes through WriteChunk, which creates, fills and closes
 * one chunk at the current file position. Reading starts with DescendForm, which rewinds the file
 * and enters the form; ForEachChunk then hands the chunks in file order to a visitor that picks
 * them by id. Cue ids tie labels to markers, so the cue points have to be stored and read before
 * the label list. The two loop description converters keep the byte layout in one place.
 */
#include "engine/wave/WaveMetadata.h"

#include "engine/core/FileIO.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/wave/WaveChunks.h"
#include "engine/wave/WaveFile.h"
#include "engine/services/EditingService.h"
#include "platform/ByteOrder.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace vistrel {

namespace {

    using win::FOURCC;
    using win::MakeFourCC;

    // A second form type besides WAVE: ReadWaveMetadata and ReadLoopTempo fall back to it, and
    // ReadTextChunk accepts nothing else.
    constexpr FOURCC kPrdl = MakeFourCC('P', 'R', 'D', 'L');
    constexpr FOURCC kCue = MakeFourCC('c', 'u', 'e', ' ');
    constexpr FOURCC kSmpl = MakeFourCC('s', 'm', 'p', 'l');
    constexpr FOURCC kAdtl = MakeFourCC('a', 'd', 't', 'l');
    constexpr FOURCC kLabl = MakeFourCC('l', 'a', 'b', 'l');
    constexpr FOURCC kInfo = MakeFourCC('I', 'N', 'F', 'O');
    // The chunk that carries one loop description record of kLoopDescriptionBytes, laid out by
    // StoreLoopDescription.
    constexpr FOURCC kTavu = MakeFourCC('t', 'a', 'v', 'u');

    // The position in this table is the index into ProjektInfo::infoTexts, for writing and reading
    // alike. The order must therefore agree with kInfoName, kInfoCopyright and the other index
    // constants.
    constexpr std::array<FOURCC, kInfoTextCount> kInfoIds = {
        MakeFourCC('I', 'N', 'A', 'M'),
        MakeFourCC('I', 'C', 'M', 'T'),
        MakeFourCC('I', 'S', 'B', 'J'),
        MakeFourCC('I', 'K', 'E', 'Y'),
        MakeFourCC('I', 'S', 'F', 'T'),
        MakeFourCC('I', 'E', 'N', 'G'),
        MakeFourCC('I', 'T', 'C', 'H'),
        MakeFourCC('I', 'C', 'O', 'P'),
        MakeFourCC('I', 'A', 'R', 'T'),
    };

    // Record sizes of the standard chunks.
    constexpr int32_t kCuePointBytes = 24;
    // The loop count lies at offset 28 of this header, and the loop records follow it directly.
    constexpr int32_t kSamplerHeaderBytes = 36;
    // Within a loop record the start lies at offset 8 and the end at offset 12.
    constexpr int32_t kSampleLoopBytes = 24;
    constexpr int32_t kFormatBytesRead = 40;

    // The project keeps no beat unit of its own: its beats are quarter notes.
    constexpr int32_t kProjektBeatUnit = 4;


    // Takes an explicit length, so the source needs no terminator within it.
    template <size_t N> void CopyCut(char (&field)[N], const char* text, size_t length)
    {
        CopyTextField(field, N, std::string_view(text, length));
    }

    // Looks at no more than N - 1 characters, so a source without a terminator is still read
    // within bounds as long as it is at least that long.
    template <size_t N> void CopyCut(char (&field)[N], const char* text)
    {
        CopyCut(field, text, strnlen(text, N - 1));
    }

    // Gives false in every case, so that a caller can report the error and leave in one statement.
    bool FailMetadata(win::UINT error)
    {
        ShowMMIOError(error);
        return false;
    }

    // The size starts as 0 because it is not known yet; Ascend puts the real one into the header.
    // For a list the caller sets ck.fccType beforehand, which is left untouched here.
    bool Create(win::HMMIO file, win::MMCKINFO& ck, FOURCC id, win::UINT flags = 0)
    {
        ck.ckid = id;
        ck.cksize = 0;
        if (win::UINT error = win::mmioCreateChunk(file, &ck, flags))
            return FailMetadata(error);
        return true;
    }

    // Leaving a chunk that was just written makes mmioAscend correct the size in its header and
    // pad an odd length to an even one. A created chunk or list without this call keeps the size
    // 0.
    bool Ascend(win::HMMIO file, win::MMCKINFO& ck)
    {
        if (win::UINT error = win::mmioAscend(file, &ck, 0))
            return FailMetadata(error);
        return true;
    }

    // A short write counts as a failure, not only a write that stores nothing.
    bool Write(win::HMMIO file, const void* bytes, int64_t count, const char* path)
    {
        return MioWrite(file, bytes, count, path, true) == count;
    }

    // The steps stop at the first failure, so after a false the chunk may exist in the file
    // unfinished and with its size not yet corrected.
    bool WriteChunk(win::HMMIO file, FOURCC id, const void* bytes, int64_t count, const char* path)
    {
        win::MMCKINFO ck {};
        return Create(file, ck, id) && Write(file, bytes, count, path) && Ascend(file, ck);
    }

    // Reads up to `count` bytes of the current chunk into a zeroed buffer.
    std::vector<uint8_t> ReadUpTo(win::HMMIO file, const win::MMCKINFO& ck, int64_t count)
    {
        // The buffer has the full `count` bytes even when the chunk is shorter, so callers may
        // load fields at fixed offsets without checking the chunk size. Bytes that the chunk or
        // the file does not supply stay zero.
        std::vector<uint8_t> bytes(size_t(std::max<int64_t>(count, 0)), 0);
        int64_t const wanted = std::min<int64_t>(ck.cksize, count);
        if (wanted > 0)
            win::mmioRead(file, bytes.data(), wanted);
        return bytes;
    }

    // The text of at most 400 bytes of a chunk starting at `skip`, as UTF-8:
    // files from other programs hold Windows-1252 texts.
    std::string ReadText(win::HMMIO file, const win::MMCKINFO& ck, int64_t skip)
    {
        // Reading begins at the current file position, and `skip` counts from there. The strnlen
        // below bounds the text because a chunk need not end with a zero byte.
        std::vector<uint8_t> const bytes = ReadUpTo(file, ck, skip + kMaxMetadataTextBytes);
        auto const* text = reinterpret_cast<const char*>(bytes.data() + skip);
        return DecodeFileText(std::string_view(text, strnlen(text, kMaxMetadataTextBytes)));
    }

    // Positions the file inside its RIFF form `type` from the start.
    bool DescendForm(win::HMMIO file, win::MMCKINFO& form, FOURCC type)
    {
        // Rewinding first lets a caller try one form type and then another on the same open file.
        if (MioSeek(file, 0, 1) != 0)
            return false;
        form = {};
        form.fccType = type;
        return win::mmioDescend(file, &form, nullptr, win::MMIO_FINDRIFF) == 0;
    }

    // Visits every chunk of `parent` from the current position; the visitor
    // gives false to stop. Ends at the parent's end or at a chunk that cannot
    // be stepped over.
    template <typename Visit> void ForEachChunk(win::HMMIO file, const win::MMCKINFO& parent, Visit&& visit)
    {
        // The visitor may read as much or as little of a chunk as it likes, or walk a nested list,
        // because mmioAscend goes to the chunk's end from the offset and size in `ck`. When the
        // visitor gives false, the file stays inside that chunk.
        for (;;) {
            win::MMCKINFO ck {};
            if (win::mmioDescend(file, &ck, &parent, 0))
                return;
            if (!visit(ck))
                return;
            if (win::mmioAscend(file, &ck, 0))
                return;
        }
    }

    // Collects pointers only; the entries still belong to the list. WriteMarkerChunks needs the
    // number of entries before it writes and goes through them twice.
    std::vector<PlayListEntry*> Entries(const ListHeader& list)
    {
        std::vector<PlayListEntry*> entries;
        for (ListNode* node = FirstNode(&list); node; node = NextNode(node))
            entries.push_back(AsEntry(node));
        return entries;
    }

    // Writes the marked range, the cue points and the marker names, in this order. The labels
    // refer to the ids given out while the cue points are built, so the two steps cannot be
    // swapped.
    bool WriteMarkerChunks(ProjektInfo* project, win::HMMIO file, const char* path)
    {
        // One header and one loop record, 36 + 24 = 60 bytes, with the loop count 1 at offset 28.
        // The marked range is that single loop, and fields not set here stay zero.
        uint8_t sampler[kSamplerHeaderBytes + kSampleLoopBytes] = {};
        StoreLe32(sampler + 28, 1);
        StoreLe32(sampler + kSamplerHeaderBytes + 8, uint32_t(project->markedRange.start));
        StoreLe32(sampler + kSamplerHeaderBytes + 12, uint32_t(project->markedRange.end));
        if (!WriteChunk(file, kSmpl, sampler, sizeof sampler, path))
            return false;

        std::vector<PlayListEntry*> const markers = Entries(project->markers);
        // A 32-bit count followed by 24 bytes for each marker: two markers take 4 + 2 * 24 = 52
        // bytes. Without markers the chunk is still written, holding just the count 0.
        std::vector<uint8_t> cue(4 + kCuePointBytes * markers.size(), 0);
        StoreLe32(cue.data(), uint32_t(markers.size()));
        for (size_t i = 0; i < markers.size(); ++i) {
            uint8_t* point = cue.data() + 4 + kCuePointBytes * i;
            // Renumbers the project's own entry, replacing the id it had after reading. The label
            // loop below relies on this number.
            markers[i]->cueId = int32_t(i);
            StoreLe32(point, uint32_t(i));
            // The position is stored twice, here and at offset 20; ReadWaveMetadata takes it from
            // offset 4.
            StoreLe32(point + 4, uint32_t(markers[i]->start));
            StoreLe32(point + 8, kDataChunkId);
            StoreLe32(point + 20, uint32_t(markers[i]->start));
        }
        if (!WriteChunk(file, kCue, cue.data(), int64_t(cue.size()), path))
            return false;

        win::MMCKINFO list {};
        list.fccType = kAdtl;
        if (!Create(file, list, win::FOURCC_LIST, win::MMIO_CREATELIST))
            return false;
        for (PlayListEntry* marker : markers) {
            size_t const nameBytes = strnlen(marker->name, sizeof marker->name - 1);
            // The id, the name and a terminating zero: a name of 5 characters gives 4 + 5 + 1 = 10
            // bytes.
            std::vector<uint8_t> label(4 + nameBytes + 1, 0);
            StoreLe32(label.data(), uint32_t(marker->cueId));
            std::memcpy(label.data() + 4, marker->name, nameBytes);
            if (!WriteChunk(file, kLabl, label.data(), int64_t(label.size()), path))
                return false;
        }
        // Closes the list itself; its size can be settled only after the last label is in place.
        return Ascend(file, list);
    }

    // The semitone offset of a key letter.
    int32_t SemitonesOfKey(char key)
    {
        // The offsets count from C, which gets 0; A is taken from the octave below, hence -3 and
        // not 9.
        switch (key) {
        case 'A':
            return -3;
        case 'D':
            return 2;
        case 'E':
            return 4;
        case 'F':
            return 5;
        case 'G':
            return 7;
        default:
            return 0;
        }
    }

    // Both strings must match in full; a text that merely contains one of the lines does not
    // count.
    bool IsMakerCopyright(const char* text)
    {
        return std::strcmp(text, kMakerCopyrightLines[0]) == 0
            || std::strcmp(text, kMakerCopyrightLines[1]) == 0;
    }

    // Accepts null so that the result of a search by id can be passed on directly: a label whose
    // id belongs to no entry is dropped.
    void NameEntry(PlayListEntry* entry, const std::string& text)
    {
        if (entry)
            CopyCut(entry->name, text.c_str(), text.size());
    }

} // namespace

// `bytes` must have room for kLoopDescriptionBytes. Clearing it first gives a defined value to
// bytes that no field covers. The numbers are stored one by one as little-endian, so the record
// does not depend on how the compiler lays out the struct.
void StoreLoopDescription(const LoopDescription& loop, uint8_t* bytes)
{
    std::memset(bytes, 0, kLoopDescriptionBytes);
    std::memcpy(bytes, loop.leadingBytes, 4);
    StoreLe32(bytes + 4, uint32_t(loop.valueA));
    StoreLe32(bytes + 8, uint32_t(loop.valueB));
    StoreLe32(bytes + 12, uint32_t(loop.valueC));
    StoreLe32(bytes + 16, uint32_t(loop.tempo));
    StoreLe32(bytes + 20, uint32_t(loop.tempoFraction));
    StoreLe32(bytes + 24, uint32_t(loop.beatsPerBar));
    StoreLe32(bytes + 28, uint32_t(loop.beatUnit));
    std::memcpy(bytes + 32, loop.middleBytes, 2);
    std::memcpy(bytes + 34, loop.keyText, kLoopKeyTextBytes);
    std::memcpy(bytes + 64, loop.secondText, kLoopSecondTextBytes);
    std::memcpy(bytes + 94, loop.thirdText, kLoopThirdTextBytes);
}

// The counterpart of StoreLoopDescription, with the same offsets; a change to one needs the same
// change in the other. `bytes` must hold the full record, which ReadUpTo ensures by filling up a
// short chunk with zeros.
LoopDescription LoadLoopDescription(const uint8_t* bytes)
{
    LoopDescription loop {};
    std::memcpy(loop.leadingBytes, bytes, 4);
    loop.valueA = int32_t(LoadLe32(bytes + 4));
    loop.valueB = int32_t(LoadLe32(bytes + 8));
    loop.valueC = int32_t(LoadLe32(bytes + 12));
    loop.tempo = int32_t(LoadLe32(bytes + 16));
    loop.tempoFraction = int32_t(LoadLe32(bytes + 20));
    loop.beatsPerBar = int32_t(LoadLe32(bytes + 24));
    loop.beatUnit = int32_t(LoadLe32(bytes + 28));
    std::memcpy(loop.middleBytes, bytes + 32, 2);
    // Each text ends inside its field, whatever the file holds.
    std::memcpy(loop.keyText, bytes + 34, kLoopKeyTextBytes - 1);
    std::memcpy(loop.secondText, bytes + 64, kLoopSecondTextBytes - 1);
    std::memcpy(loop.thirdText, bytes + 94, kLoopThirdTextBytes - 1);
    return loop;
}

// Appends the chunks at the current position, so the file must already stand where the form's next
// chunk belongs. Gives 1 when everything was written and 0 at the first failure, with the earlier
// chunks left in the file.
int WriteWaveMetadata(ProjektInfo* project, win::HMMIO file, const char* path, bool withMarkers)
{
    if (!project || !file)
        return 0;
    if (withMarkers && !WriteMarkerChunks(project, file, path))
        return 0;

    win::MMCKINFO list {};
    list.fccType = kInfo;
    if (!Create(file, list, win::FOURCC_LIST, win::MMIO_CREATELIST))
        return 0;
    for (int i = 0; i < kInfoTextCount; ++i) {
        const char* text = project->infoTexts[i];
        size_t const length = strnlen(text, kInfoTextBytes - 1);
        // An empty text gets no chunk. The stored size includes the terminating zero: "Mix file"
        // takes 8 + 1 = 9 bytes.
        if (length > 0 && !WriteChunk(file, kInfoIds[size_t(i)], text, int64_t(length + 1), path))
            return 0;
    }
    if (!Ascend(file, list))
        return 0;

    // Works on a copy, so the project's own loop description keeps its beat values while the file
    // gets the project's current ones.
    LoopDescription loop = project->loopDescription;
    loop.beatsPerBar = project->beatsPerBar;
    loop.beatUnit = kProjektBeatUnit;
    uint8_t bytes[kLoopDescriptionBytes];
    StoreLoopDescription(loop, bytes);
    return WriteChunk(file, kTavu, bytes, kLoopDescriptionBytes, path) ? 1 : 0;
}

// Fills the project from the file and gives 1 even when no known chunk turns up; 0 means a missing
// argument or neither form type. The resets to -1 come before the form is looked for, so they
// remain in the project after a failure too.
int ReadWaveMetadata(ProjektInfo* project, win::HMMIO file, const char* path)
{
    if (!project || !file)
        return 0;
    project->loopDescription.valueA = -1;
    project->loopDescription.valueB = -1;
    project->loopDescription.valueC = -1;
    project->loopKey = -1;
    project->loopVariant = -1;

    win::MMCKINFO form {};
    if (!DescendForm(file, form, kWaveFormType) && !DescendForm(file, form, kPrdl))
        return 0;

    bool loopRead = false;
    bool makerCopyright = false;
    ForEachChunk(file, form, [&](const win::MMCKINFO& ck) {
        if (ck.ckid == kCue) {
            std::vector<uint8_t> const head = ReadUpTo(file, ck, 4);
            // A count is never more than the chunk can hold.
            int64_t const room = ck.cksize >= 4 ? (int64_t(ck.cksize) - 4) / kCuePointBytes : 0;
            // A stored count of 1000 in a chunk of 52 bytes becomes min(1000, (52 - 4) / 24) = 2.
            // A chunk shorter than 4 bytes gives 0 points.
            int64_t const count = std::min<int64_t>(LoadLe32(head.data()), room);
            for (int64_t i = 0; i < count; ++i) {
                uint8_t point[kCuePointBytes];
                if (win::mmioRead(file, point, kCuePointBytes) != kCuePointBytes)
                    break;
                auto const id = int32_t(LoadLe32(point));
                uint32_t const position = LoadLe32(point + 4);
                // Project positions are signed 32-bit values; a larger one would turn negative, so
                // that cue point is left out and the next one is tried.
                if (position > uint32_t(std::numeric_limits<int32_t>::max()))
                    continue;
                char name[16];
                // The id serves as the name until a label with the same id replaces it. 16
                // characters hold the longest 32-bit number, 11 with its sign, and the terminator.
                std::snprintf(name, sizeof name, "%ld", long(id));
                if (PlayListEntry* marker
                    = Editing().NewCursorEntry(project, int32_t(position), name, nullptr))
                    marker->cueId = id;
            }
        } else if (ck.ckid == win::FOURCC_LIST && ck.fccType == kInfo) {
            ForEachChunk(file, ck, [&](const win::MMCKINFO& sub) {
                auto const found = std::find(kInfoIds.begin(), kInfoIds.end(), sub.ckid);
                if (found == kInfoIds.end() || sub.cksize == 0)
                    return true;
                auto const index = size_t(found - kInfoIds.begin());
                std::string const text = ReadText(file, sub, 0);
                SetInfoText(project->infoTexts[index], text.c_str());
                if (index == kInfoCopyright)
                    makerCopyright = IsMakerCopyright(project->infoTexts[index]);
                return true;
            });
        } else if (ck.ckid == win::FOURCC_LIST && ck.fccType == kAdtl) {
            ForEachChunk(file, ck, [&](const win::MMCKINFO& sub) {
                if (sub.ckid != kLabl || sub.cksize < 4)
                    return true;
                std::vector<uint8_t> const head = ReadUpTo(file, sub, 4);
                auto const id = int32_t(LoadLe32(head.data()));
                // The 4 bytes of the id have been read, so the file already stands at the text and
                // only the remaining size may be read: a label of 10 bytes leaves 6. The copy
                // keeps `sub` intact, whose size is still needed to step over the chunk.
                win::MMCKINFO rest = sub;
                rest.cksize = sub.cksize - 4;
                std::string const text = ReadText(file, rest, 0);
                NameEntry(FindMarkerById(project, id), text);
                // A label is applied to a marker and also to a range with the same id, since the
                // two lists are searched separately.
                NameEntry(FindRangeById(project, id), text);
                return true;
            });
        } else if (ck.ckid == kTavu) {
            std::vector<uint8_t> const bytes = ReadUpTo(file, ck, kLoopDescriptionBytes);
            ApplyLoopInfo(project, LoadLoopDescription(bytes.data()), path);
            loopRead = true;
        } else if (ck.ckid == kSmpl) {
            std::vector<uint8_t> const head = ReadUpTo(file, ck, kSamplerHeaderBytes);
            int64_t const room = ck.cksize >= uint32_t(kSamplerHeaderBytes)
                ? (int64_t(ck.cksize) - kSamplerHeaderBytes) / kSampleLoopBytes
                : 0;
            int64_t const count = std::min<int64_t>(LoadLe32(head.data() + 28), room);
            for (int64_t i = 0; i < count; ++i) {
                uint8_t loop[kSampleLoopBytes];
                if (win::mmioRead(file, loop, kSampleLoopBytes) != kSampleLoopBytes)
                    break;
                // Each record overwrites the one before it, so the last loop in the file becomes
                // the marked range.
                project->markedRange.start = int32_t(LoadLe32(loop + 8));
                project->markedRange.end = int32_t(LoadLe32(loop + 12));
            }
        }
        // "plst" and every other chunk are stepped over whole.
        return true;
    });
    if (loopRead && makerCopyright)
        project->projektFlags |= kProjektLoop;
    return 1;
}

// Collects display texts without touching a project. Fields whose chunk is absent keep what the
// caller put in them. The length depends on the format chunk coming before the data chunk;
// otherwise channels and fileBytes are still 0 and no length is set.
int ReadWaveInfo(WaveFileInfo& info, win::HMMIO file, const char* /*path*/)
{
    win::MMCKINFO form {};
    if (!file || !DescendForm(file, form, kWaveFormType))
        return 0;
    int32_t rate = 0;
    int32_t channels = 0;
    int32_t fileBytes = 0;
    ForEachChunk(file, form, [&](const win::MMCKINFO& ck) {
        if (ck.ckid == kFmtChunkId) {
            std::vector<uint8_t> const bytes = ReadUpTo(file, ck, kFormatBytesRead);
            channels = LoadLe16(bytes.data() + 2);
            rate = int32_t(LoadLe32(bytes.data() + 4));
            int32_t const bits = LoadLe16(bytes.data() + 14);
            info.formatText = FormatTableText(channels == 2 ? 2445 : 2442, long(rate), long(bits));
            // The length counts the samples of the file, whose width for 24
            // bits differs from the width in memory.
            fileBytes = bits >= 1 && bits <= 32 ? (bits + 7) / 8 : 0;
        } else if (ck.ckid == kDataChunkId && channels > 0 && fileBytes > 0) {
            // For 529200 bytes of 24-bit stereo: 529200 / 2 / 3 = 88200 samples, which at a rate
            // of 44100 gives "2.000 sec.".
            int64_t const samples = int64_t(ck.cksize) / channels / fileBytes;
            double const seconds = rate > 0 ? double(samples) / rate : 0.0;
            char text[64];
            std::snprintf(text, sizeof text, "%5.3f sec.", seconds);
            info.lengthText = text;
        } else if (ck.ckid == win::FOURCC_LIST && ck.fccType == kInfo) {
            ForEachChunk(file, ck, [&](const win::MMCKINFO& sub) {
                if (sub.ckid == kInfoIds[kInfoName])
                    info.name = ReadText(file, sub, 0);
                else if (sub.ckid == kInfoIds[kInfoCopyright])
                    info.copyright = ReadText(file, sub, 0);
                else if (sub.ckid == kInfoIds[kInfoSoftware])
                    info.software = ReadText(file, sub, 0);
                else if (sub.ckid == kInfoIds[kInfoComment])
                    info.comment = ReadText(file, sub, 0);
                return true;
            });
        } else if (ck.ckid == kTavu) {
            std::vector<uint8_t> const bytes = ReadUpTo(file, ck, kLoopDescriptionBytes);
            LoopDescription const loop = LoadLoopDescription(bytes.data());
            info.key = loop.keyText;
            char text[64];
            std::snprintf(text, sizeof text, "%g", LoopTempoValue(&loop));
            info.tempoText = text;
        }
        return true;
    });
    return 1;
}

// Gives the length in whole bars, -1 when no loop description follows both the format and the data
// chunk, and 0 when the file is refused or its format values are unusable. The caller must set
// dataSize, blockAlign and rate of `info` to -1 beforehand, because that value marks what has not
// been found yet.
int32_t ReadLoopFileInfo(win::HMMIO file, const char* /*path*/, int32_t* tempo, LoopFileInfo* info)
{
    win::MMCKINFO form {};
    if (!file || !info || !DescendForm(file, form, kWaveFormType))
        return 0;
    // The visitor's false only ends the scan; these two flags tell the code after it whether it
    // ended by success or by refusal.
    bool complete = false;
    bool refused = false;
    LoopDescription loop {};
    ForEachChunk(file, form, [&](const win::MMCKINFO& ck) {
        if (ck.ckid == kFmtChunkId) {
            uint8_t bytes[kFormatBytesRead] = {};
            int64_t const wanted = std::min<int64_t>(ck.cksize, kFormatBytesRead);
            // The size test comes first: a PCM format record has at least 16 bytes, and a shorter
            // read means that the file ends inside the chunk.
            if (ck.cksize < 16 || win::mmioRead(file, bytes, wanted) != wanted) {
                MessageBoxId(1972, 0);
                refused = true;
                return false;
            }
            if (LoadLe16(bytes) != kWaveFormatPcm) {
                refused = true;
                return false;
            }
            info->blockAlign = LoadLe16(bytes + 12);
            info->rate = int32_t(LoadLe32(bytes + 4));
        } else if (ck.ckid == kDataChunkId) {
            // Capping at the largest int32 keeps a huge size from turning negative, and above all
            // from becoming -1, which stands for "not found".
            info->dataSize
                = int32_t(std::min<uint32_t>(ck.cksize, uint32_t(std::numeric_limits<int32_t>::max())));
        } else if (ck.ckid == kTavu) {
            std::vector<uint8_t> const bytes = ReadUpTo(file, ck, kLoopDescriptionBytes);
            loop = LoadLoopDescription(bytes.data());
            // A loop description that comes before the format or data chunk does not end the scan;
            // only a later one can complete it.
            if (info->dataSize != -1 && info->blockAlign != -1 && info->rate != -1) {
                complete = true;
                return false;
            }
        }
        return true;
    });
    if (refused)
        return 0;
    if (!complete)
        return -1;
    // Set before the format values are tested, so the tempo and the loop description are delivered
    // even when the result is 0 because of a bad block size or rate.
    if (tempo)
        *tempo = loop.tempo;
    info->loop = loop;
    if (info->blockAlign <= 0 || info->rate <= 0)
        return 0;
    int64_t const frames = int64_t(info->dataSize) / info->blockAlign;
    int64_t const ms = frames * 1000 / info->rate;
    // A bar of four beats lasts 4 * 60000 / tempo ms, hence 240000. For 88200 frames at 44100 and
    // tempo 120: ms = 2000 and bars = 2001 * 120 / 240000 = 1.0005, rounded to 1. The added
    // millisecond makes up for the division above rounding down.
    info->bars = float(double(ms + 1) * loop.tempo / 240000.0);
    return int32_t(std::lround(info->bars));
}

// Falls back to 120 when there is no path, no readable file, no known form or no loop description.
// The first description found decides, and only its whole-number tempo is used; LoopTempoValue is
// the one that adds the fraction.
double ReadLoopTempo(const std::string& path)
{
    if (path.empty())
        return 120.0;
    win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, false);
    if (!file)
        return 120.0;
    double tempo = 120.0;
    win::MMCKINFO form {};
    if (DescendForm(file, form, kWaveFormType) || DescendForm(file, form, kPrdl)) {
        ForEachChunk(file, form, [&](const win::MMCKINFO& ck) {
            if (ck.ckid != kTavu)
                return true;
            std::vector<uint8_t> const bytes = ReadUpTo(file, ck, kLoopDescriptionBytes);
            tempo = LoadLoopDescription(bytes.data()).tempo;
            return false;
        });
    }
    MioClose(file);
    return tempo;
}

// Reads tempoFraction as the digits after the decimal point.
double LoopTempoValue(const LoopDescription* loop)
{
    if (!loop)
        return 0.0;
    if (loop->tempoFraction <= 0)
        return loop->tempo;
    double power = 10.0;
    // Finds the first power of ten above the fraction: 5 keeps 10 and adds 0.5, 25 reaches 100 and
    // adds 0.25. The comparison includes equality so that 10 is divided by 100 and adds 0.1, not
    // 1.
    while (power <= loop->tempoFraction)
        power *= 10.0;
    return loop->tempo + loop->tempoFraction / power;
}

// Copies the texts and the whole description in any case; the key, semitones and variant are set
// only when the key text is exactly one character. Otherwise they keep their former values, which
// are -1 for key and variant when ReadWaveMetadata calls.
void ApplyLoopInfo(ProjektInfo* project, const LoopDescription& loop, const char* path)
{
    if (!project)
        return;
    CopyCut(project->loopKeyText, loop.keyText);
    CopyCut(project->loopSecondText, loop.secondText);
    CopyCut(project->loopThirdText, loop.thirdText);
    project->loopDescription = loop;
    if (strnlen(loop.keyText, kLoopKeyTextBytes) != 1)
        return;
    // Counts from A, so 'A' gives 0 and 'C' gives 2.
    project->loopKey = loop.keyText[0] - 'A';
    project->loopSemitones = SemitonesOfKey(loop.keyText[0]);
    std::string const name = SplitPath(path ? path : "").name;
    if (name.empty())
        return;
    char const last = name.back();
    // The last character of the file name selects the variant, counted from 0: '1' and 'a' both
    // give 0, '3' and 'c' both give 2. A '0' gives -1, the same value as no variant, and other
    // characters change nothing.
    if (last >= '0' && last <= '9')
        project->loopVariant = last - '1';
    else if (last >= 'a' && last <= 'g')
        project->loopVariant = last - 'a';
}

// A null text leaves the field as it was, whereas an empty one clears it. Returns the number of
// bytes kept.
int32_t SetInfoText(char (&field)[kInfoTextBytes], const char* text)
{
    if (!text)
        return 0;
    size_t const length = Utf8CutLength(text, kMaxMetadataTextBytes);
    std::memcpy(field, text, length);
    // Clearing the rest also supplies the terminator, which requires kInfoTextBytes to be larger
    // than the longest text kept. It leaves no remains of a longer earlier text behind, which
    // matters because CopyInfoTexts copies whole fields.
    std::memset(field + length, 0, kInfoTextBytes - length);
    return int32_t(length);
}

void SetDefaultInfoTexts(ProjektInfo* project)
{
    if (!project)
        return;
    SetInfoText(project->infoTexts[kInfoSoftware], "Created with ORVEL Cantrel");
    SetInfoText(project->infoTexts[kInfoName], "Mix file");
    // The description holds whole beats per minute, so the cast drops a fraction: 120.5 becomes
    // 120.
    project->loopDescription.tempo = int32_t(project->tempo);
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
        auto* track = reinterpret_cast<SampleInfo*>(t);
        for (ListNode* e = FirstNode(&track->playList); e; e = NextNode(e)) {
            const PlayListEntry* entry = AsEntry(e);
            // The first selected entry that has a source project, in track order and then play
            // list order, supplies both values; the return ends both loops. Without such an entry
            // they stay as they are.
            if ((entry->flags & kEntrySelected) && entry->sourceProjekt) {
                project->loopDescription.valueA = entry->sourceProjekt->loopDescription.valueA;
                project->loopDescription.valueB = entry->sourceProjekt->loopDescription.valueB;
                return;
            }
        }
    }
}

// Copies the texts alone; the loop description of the target is not changed. The test for the same
// project also keeps memcpy from getting overlapping memory.
void CopyInfoTexts(ProjektInfo* target, const ProjektInfo* source)
{
    if (!target || !source || target == source)
        return;
    std::memcpy(target->infoTexts, source->infoTexts, sizeof target->infoTexts);
}

// Gives an empty string when the file cannot be opened, has another form type or lacks the chunk.
// The bytes are returned as stored, without the decoding that ReadText does.
std::string ReadTextChunk(const std::string& path, win::FOURCC chunkId)
{
    win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, false);
    if (!file)
        return {};
    std::string text;
    win::MMCKINFO form {};
    if (DescendForm(file, form, kPrdl)) {
        win::MMCKINFO ck {};
        ck.ckid = chunkId;
        if (win::mmioDescend(file, &ck, &form, win::MMIO_FINDCHUNK) == 0) {
            // A description is a line or two; a larger chunk is cut.
            constexpr int64_t kLargestText = 65536;
            std::vector<uint8_t> const bytes = ReadUpTo(file, ck, kLargestText);
            auto const* chars = reinterpret_cast<const char*>(bytes.data());
            // The limit is the buffer size, since a text that fills the chunk may have no
            // terminating zero.
            text.assign(chars, strnlen(chars, bytes.size()));
        }
    }
    MioClose(file);
    return text;
}

// The first match in list order wins when ids occur twice. The entry still belongs to the
// project's list, and null means that there is none.
PlayListEntry* FindMarkerById(const ProjektInfo* project, int32_t cueId)
{
    if (!project)
        return nullptr;
    for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node))
        if (AsEntry(node)->cueId == cueId)
            return AsEntry(node);
    return nullptr;
}

// The same search over the ranges, whose ids may coincide with those of markers.
PlayListEntry* FindRangeById(const ProjektInfo* project, int32_t cueId)
{
    if (!project)
        return nullptr;
    for (ListNode* node = FirstNode(&project->ranges); node; node = NextNode(node))
        if (AsEntry(node)->cueId == cueId)
            return AsEntry(node);
    return nullptr;
}

} // namespace vistrel
