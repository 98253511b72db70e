/*
 * Probes WAVE files into one shared record and writes a wave project out as a WAVE file. The probe
 * checks the format, finds the samples and leaves the file positioned there, for readers that take
 * width, channels and format tag from the record. On the way out, export settles the name, saving
 * flushes cached pages and opens a temporary file, and the form writer puts out format, samples
 * and metadata in that order. A failed write comes back as 0, on which saving deletes the
 * temporary file.
 */
#include "engine/wave/WaveFile.h"

#include "engine/core/FileIO.h"
#include "engine/core/Messages.h"
#include "engine/samples/PageCache.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/TrackFiles.h"
#include "engine/samples/Tracks.h"
#include "engine/wave/WaveChunks.h"
#include "engine/wave/WaveFileData.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/WaveMetadata.h"
#include "engine/services/MediaService.h"
#include "platform/AtomicWrite.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <strings.h>
#include <system_error>

namespace vistrel {

namespace {



    // How a wave project goes into a WAVE file: the tracks written, the
    // channel count and the data layout.
    struct WaveShape {
        int32_t channels = 1;
        // 0 means that the first track's width has no layout; WriteWaveForm then refuses before
        // writing anything.
        int32_t layout = 0;
    };

    // A stereo first track is written alone; two mono tracks become the two
    // channels; otherwise the first track alone. Pairing a stereo track with
    // another would interleave interleaved data.
    WaveShape ShapeOf(const ProjektInfo* project)
    {
        SampleInfo* first = TrackAt(project, 0);
        SampleInfo* second = TrackAt(project, 1);
        bool const firstStereo = (first->sampleFlags & kSampleStereo) != 0;
        // Exactly two tracks make a pair: of three mono tracks only the first is written. Widths
        // and lengths are not compared here; WriteTrackPair does that, when the header is already
        // in the file.
        bool const pair
            = !firstStereo && project->trackCount == 2 && second && !(second->sampleFlags & kSampleStereo);
        WaveShape shape;
        // Channels and layout are chosen apart, because the layout only says how many tracks to
        // walk. A 16-bit stereo track gives 2 channels with kLayoutMono16, its samples being
        // interleaved already; two 16-bit mono tracks give 2 channels with kLayoutStereo16.
        shape.channels = (firstStereo || pair) ? 2 : 1;
        switch (first->bitsPerSample) {
        case 8:
            shape.layout = pair ? kLayoutStereo8 : kLayoutMono8;
            break;
        case 16:
            shape.layout = pair ? kLayoutStereo16 : kLayoutMono16;
            break;
        case 24:
            shape.layout = pair ? kLayoutStereo24 : kLayoutMono24;
            break;
        case 32:
            shape.layout = pair ? kLayoutStereo32 : kLayoutMono32;
            break;
        default:
            shape.layout = 0;
            break;
        }
        return shape;
    }

    int Fail(win::UINT error)
    {
        ShowMMIOError(error);
        return 0;
    }

} // namespace

ProbedFile& TheProbedFile()
{
    // The values follow the field order of ProbedFile. ResetProbedFile repeats them, so a change
    // to a default or a field belongs in both places.
    static ProbedFile probed { 0, 8, 1, 1, 0, 22050, 0, kWaveFormatPcm };
    return probed;
}

void ResetProbedFile() { TheProbedFile() = ProbedFile { 0, 8, 1, 1, 0, 22050, 0, kWaveFormatPcm }; }

int64_t GetProbedFileLength() { return TheProbedFile().length; }

void SetProbedFileLength(int64_t length) { TheProbedFile().length = length; }

int64_t GetProbedSampleCount()
{
    const ProbedFile& p = TheProbedFile();
    int64_t const channels = p.channels ? p.channels : 2;
    int64_t bytes = p.bytesPerSample;
    // Without a stored width the bits choose one: 8 bits give 1 byte, 12 give 2 and 24 give 4.
    if (!bytes && p.bits > 0 && p.bits <= 32)
        bytes = p.bits <= 8 ? 1 : p.bits <= 16 ? 2 : 4;
    if (!bytes)
        bytes = 2;
    return p.length / (channels * bytes);
}

int32_t ProbeWaveFile(win::HMMIO file)
{
    if (!file)
        return 0;
    win::MMCKINFO form {};
    form.fccType = kWaveFormType;
    if (win::mmioDescend(file, &form, nullptr, win::MMIO_FINDRIFF))
        return 0;
    win::MMCKINFO fmt {};
    fmt.ckid = kFmtChunkId;
    if (win::mmioDescend(file, &fmt, &form, win::MMIO_FINDCHUNK)) {
        MessageBoxId(1810, 0);
        return 0;
    }
    // A chunk shorter than the 16-byte format, or one the file cuts short,
    // cannot be read.
    std::array<uint8_t, kExtensibleFormatBytes> bytes {};
    // A longer chunk is read only up to 40 bytes; a 16-byte one leaves the rest of the array zero,
    // and the tag lookup is passed the real count.
    int64_t const wanted = std::min<int64_t>(fmt.cksize, kExtensibleFormatBytes);
    if (fmt.cksize < kWaveFormatBytes || win::mmioRead(file, bytes.data(), wanted) != wanted) {
        MessageBoxId(1972, 0);
        return 0;
    }
    uint16_t const tag = EffectiveWaveFormatTag(bytes.data(), wanted);
    if (tag != kWaveFormatPcm && tag != kWaveFormatFloat)
        return 0;
    int32_t const channels = LoadLe16(bytes.data() + 2);
    uint32_t const fileRate = LoadLe32(bytes.data() + 4);
    int32_t const bits = LoadLe16(bytes.data() + 14);
    // Tested while still unsigned: the upper limit keeps out rates that would turn negative in the
    // record's int32_t.
    if (!WaveRatePlayable(fileRate)) {
        MessageBoxText(("The sample rate of this WAVE file (" + std::to_string(fileRate)
            + " Hz) cannot be played: rates from " + std::to_string(kLowestPlayableRate) + " to "
            + std::to_string(kHighestPlayableRate) + " Hz can.")
                .c_str());
        return 0;
    }
    if (channels < 1 || channels > 2) {
        MessageBoxText("Only mono and stereo WAVE files can be read.");
        return 0;
    }
    bool const widthKnown
        = tag == kWaveFormatFloat ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!widthKnown) {
        MessageBoxText("The sample format of this WAVE file cannot be read.");
        return 0;
    }
    // Leaves the format chunk, wherever reading stopped in it, so that the search goes on at the
    // next chunk header. A data chunk in front of the format chunk is therefore not found.
    win::mmioAscend(file, &fmt, 0);
    win::MMCKINFO data {};
    data.ckid = kDataChunkId;
    if (win::mmioDescend(file, &data, &form, win::MMIO_FINDCHUNK)) {
        MessageBoxId(1971, 0);
        return 0;
    }
    // A data chunk may claim more than a cut file holds; only what is there
    // can be read.
    int64_t const fileEnd = win::mmioSeek(file, 0, win::MMIO_SEEK_END);
    // Measuring moved the position to the end; importers expect it at the first sample.
    win::mmioSeek(file, data.dwDataOffset, win::MMIO_SEEK_SET);
    // With data at offset 44, a file of 1044 bytes and a claimed size of 4000, the length is 1000.
    int64_t const length = std::clamp<int64_t>(fileEnd - data.dwDataOffset, 0, data.cksize);

    // Earlier refusals leave the previous record untouched, while an empty data chunk fails only
    // after the record has been overwritten. Callers must therefore go by the return value and not
    // by typeId.
    ProbedFile& p = TheProbedFile();
    p.bits = bits;
    p.channels = channels;
    p.rate = int32_t(fileRate);
    p.bytesPerSample = BitsToMemBytes(bits);
    p.formatTag = tag;
    p.sampleFlags = kSampleWaveHeader | (channels == 1 ? kSampleOneChannel : kSampleStereo);
    p.length = length;
    p.typeId = kFileTypeWave;
    if (data.cksize == 0) {
        MessageBoxId(1896, 0);
        return 0;
    }
    return kFileTypeWave;
}

int WriteWaveForm(ProjektInfo* project, win::HMMIO file, const char* path)
{
    if (!project || !file || project->trackCount < 1)
        return 0;
    if (project->kind != kProjektWave) {
        MessageBoxText("Only wave projects can be written as WAVE files.");
        return 0;
    }
    SampleInfo* first = TrackAt(project, 0);
    WaveShape const shape = ShapeOf(project);
    if (!shape.layout) {
        MessageBoxText("NOT YET IMPLEMENTED");
        return 0;
    }
    int64_t const fileBytes = first->fileBytesPerSample;
    // A stereo track's length counts the samples of both channels. At 16 bits, a stereo track of
    // length 2000 and two mono tracks of length 1000 both come to 1000 * 2 * 2 = 4000 bytes.
    int64_t const frames = (first->sampleFlags & kSampleStereo) ? first->length / 2 : first->length;
    int64_t const dataBytes = frames * shape.channels * fileBytes;
    // The RIFF sizes are 32-bit; leave room for the header and metadata.
    if (dataBytes > int64_t(std::numeric_limits<uint32_t>::max()) - (int64_t(1) << 20)) {
        MessageBoxText("The project is too long for a WAVE file.");
        return 0;
    }

    // This chunk stays open around all the others; the last mmioAscend goes back and writes its
    // size, so the file must be seekable.
    win::MMCKINFO form {};
    form.fccType = kWaveFormType;
    if (win::UINT error = win::mmioCreateChunk(file, &form, win::MMIO_CREATERIFF))
        return Fail(error);
    // 32-bit tracks hold floats: they are written with the float tag (the
    // integer tag would make every reader take the float bits for integers)
    // and with the extension size word (0) that a format other than integer
    // PCM carries, 18 bytes in all.
    bool const isFloat = first->bitsPerSample == 32;
    int const formatBytes = isFloat ? kWaveFormatBytes + 2 : kWaveFormatBytes;
    win::MMCKINFO fmt {};
    fmt.ckid = kFmtChunkId;
    fmt.cksize = uint32_t(formatBytes);
    if (win::UINT error = win::mmioCreateChunk(file, &fmt, 0))
        return Fail(error);
    uint8_t header[kWaveFormatBytes + 2] = {};
    auto const channels = uint32_t(shape.channels);
    auto const rate = uint32_t(project->rate);
    StoreLe16(header + 0, isFloat ? kWaveFormatFloat : kWaveFormatPcm);
    StoreLe16(header + 2, uint16_t(channels));
    StoreLe32(header + 4, rate);
    // Bytes per second: 16-bit stereo at 44100 Hz gives 2 * 44100 * 2 = 176400, with a frame size
    // of 4 at offset 12.
    StoreLe32(header + 8, uint32_t(uint64_t(fileBytes) * rate * channels));
    StoreLe16(header + 12, uint16_t(fileBytes * channels));
    StoreLe16(header + 14, uint16_t(first->bitsPerSample));
    if (MioWrite(file, header, formatBytes, path, true) != formatBytes)
        return 0;
    if (win::UINT error = win::mmioAscend(file, &fmt, 0))
        return Fail(error);

    // The size is left at 0 and filled in by mmioAscend from what was really written; dataBytes
    // serves only for the limit above.
    win::MMCKINFO data {};
    data.ckid = kDataChunkId;
    if (win::UINT error = win::mmioCreateChunk(file, &data, 0))
        return Fail(error);
    if (!WriteProjektSampleData(project, file, shape.layout, path))
        return 0;
    if (win::UINT error = win::mmioAscend(file, &data, 0))
        return Fail(error);
    // Belongs after the data chunk is left and before the form is, so that the metadata chunks
    // follow the data and count in the RIFF size.
    if (!WriteWaveMetadata(project, file, path, true))
        return 0;
    if (win::UINT error = win::mmioAscend(file, &form, 0))
        return Fail(error);
    return 1;
}

int SaveProjektAsWave(const std::string& path, ProjektInfo* project)
{
    if (!project || path.empty())
        return 0;
    if (IsCdRomPath(path)) {
        MessageBoxText(FormatTableText(kTextCdRomPath, path.c_str()).c_str());
        return 0;
    }
    // Blocks without memory of their own are read from the track files later, so changes still
    // held in cached pages must reach those files first.
    WriteAllPagesForProjekt(project);
    std::filesystem::path temporary;
    int const fd = CreateOpenTemporaryBeside(path, &temporary);
    if (fd < 0) {
        MessageBoxText(FormatTableText(1800, path.c_str()).c_str());
        return 0;
    }
    // Written through the descriptor of the file we made, never reopened by
    // its name, where another program may have put something else.
    std::string const name = temporary.string();
    win::HMMIO file = MioOpenDescriptor(fd, name, win::MMIO_READWRITE, true);
    if (!file) {
        std::error_code error;
        std::filesystem::remove(temporary, error);
        return 0;
    }
    int ok = WriteWaveForm(project, file, name.c_str());
    // Closed after a failure too, and before the rename. A failing close spoils the result, since
    // buffered bytes may reach the file only then.
    if (MioClose(file) != 0)
        ok = 0;
    if (!ok) {
        std::error_code error;
        std::filesystem::remove(temporary, error);
        return 0;
    }
    if (!ReplaceWithTemporary(temporary, path)) {
        MessageBoxText(FormatTableText(1798, name.c_str(), path.c_str()).c_str());
        return 0;
    }
    return 1;
}

int ExportWaveFile(ProjektInfo* project, std::string* pathOut, const std::string& path)
{
    SampleInfo* first = project ? TrackAt(project, 0) : nullptr;
    if (!first)
        return 0;
    int32_t const bits = first->bitsPerSample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        MessageBoxId(1796, 0);
        return 0;
    }
    std::string target = path;
    if (target.empty()) {
        std::string folder = Settings().ExportDirectory;
        std::string fileName = SplitPath(project->name).name + ".WAV";
        // Returns before pathOut is set, so an unchanged string is what tells a cancelled dialog
        // from a save.
        if (!FileDialogById(target, 323, &folder, &fileName, 1845, 0))
            return 1;
        if (strcasecmp(SplitPath(target).extension.c_str(), ".wav") != 0)
            SetFileExtension(target, ".WAV", true);
    }
    if (pathOut)
        *pathOut = target;
    return SaveProjektAsWave(target, project);
}

} // namespace vistrel
