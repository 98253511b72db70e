#include "engine/samples/TrackFiles.h"

#include "engine/core/FileIO.h"
#include "engine/core/Memory.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/PageCache.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/wave/WaveChunks.h"
#include "engine/wave/WaveFile.h"
#include "engine/wave/WaveMetadata.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace vistrel {

namespace {

    // The header FileSampleInfo writes: RIFF form, 16-byte "fmt " chunk,
    // "data" chunk header.
    constexpr int64_t kPlainHeaderBytes = 44;
    /// The buffer window of a track file: eight pages of the cache.
    constexpr win::LONG kTrackFileWindowBytes = 256 * 1024;

    std::string Hex(int32_t index)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(uint32_t(index)));
        return text;
    }

    std::string TrackExtension(
        int32_t index, int32_t sampleFlags, int32_t trackCount, std::string_view override)
    {
        if (!(sampleFlags & kSampleWaveHeader))
            return "S" + Hex(index) + std::string(kDegreeSign);
        if (!override.empty())
            return std::string(override);
        return trackCount == 1 ? std::string("WAV") : "WA" + Hex(index);
    }

    std::string OverviewExtension(int32_t index, bool marked)
    {
        return "H" + Hex(index) + (marked ? std::string(kDegreeSign) : std::string());
    }

    // The path field is a fixed 260-byte record field; a longer path cannot
    // be kept, so the track is refused rather than given a cut name that
    // would point at another file.
    bool NewExtension(SampleInfo* track, const std::string& path, const char* failure)
    {
        if (path.size() >= size_t(kTrackPathBytes)) {
            MessageBoxText(("The path of the track file is too long:\n" + path).c_str());
            return false;
        }
        auto* ext
            = static_cast<SIExtension*>(MyGlobalAllocMemPtr(int32_t(sizeof(SIExtension)), kMemSIExtension));
        if (!ext) {
            InternalError(failure, __FILE__, __LINE__);
            return false;
        }
        std::memcpy(ext->path, path.c_str(), path.size() + 1);
        track->extension = ext;
        return true;
    }

    void DropExtension(SampleInfo* track)
    {
        SIExtension* ext = track->extension;
        if (!ext)
            return;
        if (ext->file)
            MioClose(ext->file);
        MyGlobalFreeMem(ext, int32_t(sizeof(SIExtension)), kMemSIExtension);
        track->extension = nullptr;
    }

    void StoreWaveFormat(uint8_t* out, const WaveFormat& f)
    {
        StoreLe16(out + 0, f.formatTag);
        StoreLe16(out + 2, f.channels);
        StoreLe32(out + 4, f.samplesPerSecond);
        StoreLe32(out + 8, f.bytesPerSecond);
        StoreLe16(out + 12, f.blockAlign);
        StoreLe16(out + 14, f.bitsPerSample);
    }

    WaveFormat LoadWaveFormat(const uint8_t* in)
    {
        return { LoadLe16(in), LoadLe16(in + 2), LoadLe32(in + 4), LoadLe32(in + 8), LoadLe16(in + 12),
            LoadLe16(in + 14) };
    }

    void CloseOpenFile(SampleInfo* track, int messageId)
    {
        if (messageId)
            MessageBoxId(messageId, 0);
        DropExtension(track);
    }

} // namespace

uint16_t EffectiveWaveFormatTag(const uint8_t* bytes, int64_t byteCount)
{
    // An extensible format names its real format in the first word of its
    // sub-format GUID; the other twelve bytes are the fixed media-subtype tail.
    uint16_t const tag = LoadLe16(bytes);
    if (tag != kWaveFormatExtensible)
        return tag;
    static constexpr uint8_t kSubtypeTail[12]
        = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
    if (byteCount < kExtensibleFormatBytes || std::memcmp(bytes + 28, kSubtypeTail, 12) != 0)
        return tag;
    return uint16_t(LoadLe32(bytes + 24));
}

std::string BuildTrackFileName(std::string_view folder, std::string_view projektPath, int32_t index,
    int32_t sampleFlags, int32_t trackCount, std::string_view extensionOverride,
    std::string_view pathOverride)
{
    if (!pathOverride.empty())
        return std::string(pathOverride);
    PathParts parts = SplitFolderPath(folder);
    parts.name = SplitPath(projektPath).name;
    parts.extension = "." + TrackExtension(index, sampleFlags, trackCount, extensionOverride);
    return MakePath(parts);
}

std::string BuildTrackFileNameFromPath(
    std::string_view path, int32_t index, int32_t sampleFlags, int32_t trackCount)
{
    PathParts parts = SplitPath(path);
    parts.extension = "." + TrackExtension(index, sampleFlags, trackCount, {});
    return MakePath(parts);
}

std::string BuildOverviewPath(
    std::string_view folder, std::string_view projektPath, int32_t index, bool marked)
{
    return BuildPath(folder, SplitPath(projektPath).name + "." + OverviewExtension(index, marked));
}

std::string BuildOverviewFileName(std::string_view path, int32_t index, bool marked)
{
    PathParts parts = SplitPath(path);
    parts.extension = "." + OverviewExtension(index, marked);
    return MakePath(parts);
}

bool TrackLengthFits(const SampleInfo* track, int64_t length)
{
    if (length > std::numeric_limits<int32_t>::max()) {
        MessageBoxText("The track would hold more samples than a track can hold.");
        return false;
    }
    bool const wave = (track->sampleFlags & kSampleWaveHeader) && !(track->sampleFlags & kSampleKeepFile);
    if (!wave || !track->extension)
        return true;
    int64_t const dataOffset
        = track->extension->dataOffset > 0 ? track->extension->dataOffset : kPlainHeaderBytes;
    int64_t const dataBytes = length * track->fileBytesPerSample;
    // The RIFF size word counts everything behind its own 8-byte header,
    // including the pad byte of odd data and the extra bytes.
    int64_t const formBytes = dataOffset - 8 + dataBytes + (dataBytes & 1) + track->extension->extraByteCount;
    if (formBytes > int64_t(std::numeric_limits<uint32_t>::max())) {
        MessageBoxText("The track would pass the 4 GB limit of a WAVE file.");
        return false;
    }
    return true;
}

// Opens the track's file with `openFlags`, takes the sample format and
// lays out the file blocks for `length` samples. On failure the file part is
// dropped again and false is given.
static bool AttachTrackFile(SampleInfo* track, const std::string& path, win::DWORD openFlags, bool report,
    int32_t sampleFlags, int32_t bits, int64_t length)
{
    SIExtension* ext = track->extension;
    std::string name = path;
    ext->file = MioOpen(name, openFlags, report);
    if (!ext->file) {
        DropExtension(track);
        return false;
    }
    // Pages written one after another reach the file several to a system
    // call through a wide window (whole pages are read straight into the
    // page; the window's memory is taken only when a write first needs it).
    // Without it the file still works through the default.
    win::mmioSetBuffer(ext->file, nullptr, kTrackFileWindowBytes, 0);
    track->sampleFlags = sampleFlags & ~kSampleOpenExisting;
    track->channels = (sampleFlags & kSampleStereo) ? 2 : 1;
    int32_t const memBytes = BitsToMemBytes(bits);
    SetSampleFormat(track, bits, memBytes);
    if (!TrackLengthFits(track, length) || !AllocFileSampleBlocks(track, memBytes, length)) {
        DropExtension(track);
        return false;
    }
    return true;
}

int FileSampleInfo(ProjektInfo* /*project*/, SampleInfo* track, int64_t length, int32_t bits,
    const std::string& path, int32_t sampleFlags)
{
    if (!NewExtension(track, path, "Error in FileSampleInfo"))
        return 0;
    if (!AttachTrackFile(
            track, path, win::MMIO_CREATE | win::MMIO_READWRITE, false, sampleFlags, bits, length))
        return 0;
    SIExtension* ext = track->extension;

    if (sampleFlags & kSampleWaveHeader) {
        // The rate is still 0 here: the creator sets it after the track
        // exists, and UpdateWaveHeader writes the final format.
        uint16_t const channels = (sampleFlags & kSampleStereo) ? 2
            : (sampleFlags & kSampleOneChannel)                 ? 1
                                                                : 0;
        WaveFormat& f = ext->format;
        f.formatTag = kWaveFormatPcm;
        f.channels = channels;
        f.samplesPerSecond = uint32_t(track->sampleRate);
        f.bytesPerSecond = uint32_t(int64_t(channels) * track->sampleRate * track->fileBytesPerSample);
        f.blockAlign = uint16_t(int64_t(channels) * track->fileBytesPerSample);
        f.bitsPerSample = uint16_t(track->bitsPerSample);
        ext->riffChunk = {};
        ext->riffChunk.fccType = kWaveFormType;
        win::UINT error = win::mmioCreateChunk(ext->file, &ext->riffChunk, win::MMIO_CREATERIFF);
        if (!error) {
            ext->fmtChunk = {};
            ext->fmtChunk.ckid = kFmtChunkId;
            ext->fmtChunk.cksize = kWaveFormatBytes;
            error = win::mmioCreateChunk(ext->file, &ext->fmtChunk, 0);
        }
        if (!error) {
            uint8_t bytes[kWaveFormatBytes];
            StoreWaveFormat(bytes, f);
            if (win::mmioWrite(ext->file, bytes, kWaveFormatBytes) != kWaveFormatBytes)
                error = win::MMIOERR_CANNOTWRITE;
        }
        if (!error)
            error = win::mmioAscend(ext->file, &ext->fmtChunk, 0);
        if (!error) {
            ext->dataChunk = {};
            ext->dataChunk.ckid = kDataChunkId;
            error = win::mmioCreateChunk(ext->file, &ext->dataChunk, 0);
        }
        if (error)
            ShowMMIOError(error);
        else
            ext->dataOffset = ext->dataChunk.dwDataOffset;
    }

    if (!(sampleFlags & kSampleKeepFile)) {
        int64_t const size = ext->dataOffset + length * track->fileBytesPerSample;
        if (SetFileSizeReopen(ext->file, size, ext->path, false) != size
            || !FillEightBitSilence(track, 0, length)) {
            DropExtension(track);
            return 0;
        }
        ext->position = 0;
    }
    return 1;
}

int FillEightBitSilence(SampleInfo* track, int64_t from, int64_t to)
{
    if (!track || track->fileBytesPerSample != 1 || !track->extension || !track->extension->file
        || (track->sampleFlags & kSampleKeepFile) || to <= from)
        return 1;
    std::vector<uint8_t> const silence(size_t(std::min<int64_t>(to - from, 1 << 20)), 0x80);
    // Filling is not a change of the user's samples.
    int32_t const written = track->extension->samplesWritten;
    for (int64_t at = from; at < to;) {
        int64_t const n = std::min<int64_t>(to - at, int64_t(silence.size()));
        if (!WriteSampleFileAt(track, silence.data(), at, n, true))
            return 0;
        at += n;
    }
    track->extension->samplesWritten = written;
    return 1;
}

int OpenFileSampleInfo(SampleInfo* track, int64_t length, int32_t bits, const std::string& named,
    int32_t sampleFlags, bool report)
{
    // A track file's name is derived from its project's ("x.WAV" of
    // "x.HDP"); the file itself may have been named in another case.
    const std::string path = ExistingCaseOf(named);
    if (!NewExtension(track, path, "No SI->si_Extension"))
        return 0;
    if (!AttachTrackFile(track, path, win::MMIO_READWRITE, report, sampleFlags, bits, length))
        return 0;
    SIExtension* ext = track->extension;
    ext->openedExisting = 1;
    ext->fileBytesAtOpen = MioSeek(ext->file, 0, 3);
    MioSeek(ext->file, 0, 1);
    ext->position = 0;
    if (!(sampleFlags & kSampleWaveHeader) || (sampleFlags & kSampleKeepFile))
        return 1;

    ext->riffChunk = {};
    ext->riffChunk.fccType = kWaveFormType;
    if (win::UINT error = win::mmioDescend(ext->file, &ext->riffChunk, nullptr, win::MMIO_FINDRIFF)) {
        ShowMMIOError(error);
        CloseOpenFile(track, 0);
        return 0;
    }
    ext->fmtChunk = {};
    ext->fmtChunk.ckid = kFmtChunkId;
    if (win::mmioDescend(ext->file, &ext->fmtChunk, &ext->riffChunk, win::MMIO_FINDCHUNK)) {
        CloseOpenFile(track, 1810);
        return 0;
    }
    std::array<uint8_t, kExtensibleFormatBytes> bytes {};
    int64_t const wanted = std::min<int64_t>(ext->fmtChunk.cksize, kExtensibleFormatBytes);
    if (win::mmioRead(ext->file, bytes.data(), wanted) != wanted) {
        CloseOpenFile(track, 1972);
        return 0;
    }
    ext->format = LoadWaveFormat(bytes.data());
    uint16_t const tag = EffectiveWaveFormatTag(bytes.data(), wanted);
    if (tag != kWaveFormatPcm && tag != kWaveFormatFloat) {
        CloseOpenFile(track, 1895);
        return 0;
    }
    win::mmioAscend(ext->file, &ext->fmtChunk, 0);
    ext->dataChunk = {};
    ext->dataChunk.ckid = kDataChunkId;
    if (win::mmioDescend(ext->file, &ext->dataChunk, &ext->riffChunk, win::MMIO_FINDCHUNK)) {
        CloseOpenFile(track, 1971);
        return 0;
    }
    if (ext->dataChunk.cksize == 0) {
        CloseOpenFile(track, 1896);
        return 0;
    }
    ext->dataOffset = ext->dataChunk.dwDataOffset;
    return 1;
}

int UpdateWaveHeader(ProjektInfo* project, SampleInfo* track, int64_t end)
{
    if (project && (project->projektFlags & kProjektNoHeaderUpdate))
        return 1;
    if (!track || !(track->sampleFlags & kSampleWaveHeader) || (track->sampleFlags & kSampleKeepFile)
        || (track->state & kTrackKeepHeader) || !track->extension || !track->extension->file)
        return 1;
    SIExtension* ext = track->extension;
    // A file that was there before the track is the user's: merely opening,
    // playing or closing it must leave every byte as it was.
    if (ext->openedExisting && !ext->samplesWritten && MioSeek(ext->file, 0, 3) == ext->fileBytesAtOpen)
        return 1;
    int64_t const dataEnd = ext->dataOffset + track->length * track->fileBytesPerSample;
    int64_t const target = (end == -1 || dataEnd < end) ? dataEnd : end;
    if (MioSeek(ext->file, target, 1) != target)
        MessageBoxText("Seek error");

    // The chunks are marked as created so that ascending writes their sizes:
    // an opened file's data chunk changes size with the track as well.
    ext->dataChunk.dwFlags |= win::MMIO_DIRTY;
    if (win::UINT error = win::mmioAscend(ext->file, &ext->dataChunk, 0)) {
        ShowMMIOError(error);
        return 0;
    }
    if (project)
        WriteWaveMetadata(project, ext->file, ext->path, true);
    if (ext->extraBytes && ext->extraByteCount > 0)
        win::mmioWrite(ext->file, ext->extraBytes, ext->extraByteCount);
    ext->riffChunk.dwFlags |= win::MMIO_DIRTY;
    if (win::UINT error = win::mmioAscend(ext->file, &ext->riffChunk, 0))
        ShowMMIOError(error);
    // The chunks that followed the data before (an opened file's old
    // metadata, or a longer earlier form) are replaced, not left as a tail
    // that the sizes no longer cover.
    int64_t const formEnd = MioSeek(ext->file, 0, 2);
    if (formEnd > 0 && MioSeek(ext->file, 0, 3) > formEnd)
        SetFileSizeReopen(ext->file, formEnd, ext->path, true);
    if (!ext->file)
        return 0;

    WaveFormat& f = ext->format;
    if (!ext->openedExisting && f.formatTag != kWaveFormatExtensible)
        f.formatTag = track->bitsPerSample == 32 ? kWaveFormatFloat : kWaveFormatPcm;
    f.channels = uint16_t(track->channels);
    f.samplesPerSecond = uint32_t(track->sampleRate);
    f.bytesPerSecond = uint32_t(int64_t(track->channels) * track->sampleRate * track->fileBytesPerSample);
    f.blockAlign = uint16_t(track->channels * track->fileBytesPerSample);
    f.bitsPerSample = uint16_t(track->bitsPerSample);
    uint8_t bytes[kWaveFormatBytes];
    StoreWaveFormat(bytes, f);
    if (MioSeek(ext->file, ext->fmtChunk.dwDataOffset, 1) == ext->fmtChunk.dwDataOffset)
        win::mmioWrite(ext->file, bytes, kWaveFormatBytes);
    // A completed header means a file that other programs can read as it is.
    win::mmioFlush(ext->file);
    ext->position = 0;
    ext->samplesWritten = 0;
    ext->fileBytesAtOpen = MioSeek(ext->file, 0, 3);
    return 1;
}

} // namespace vistrel
