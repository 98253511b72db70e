/*
 * Streams a playback unit's mix into a RIFF WAVE file and settles what becomes of that file
 * afterwards. OpenMixToFile writes the headers and leaves the "data" chunk open, WriteMixToFile
 * appends buffers to it, and CloseMixToFile completes the chunks before asking the user. The
 * handle and both open chunk records stay in the unit between these calls, so they must run in
 * that order on the same unit. The chosen name is remembered to seed the next save dialog.
 */
#include "audio/MixToFile.h"

#include "audio/PlaybackUnit.h"
#include "editing/DropFiles.h"
#include "editing/PlaceSources.h"
#include "engine/wave/MediaOpen.h"
#include "engine/core/FileIO.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/ControlsService.h"
#include "engine/wave/WaveChunks.h"
#include "engine/wave/WaveFile.h"
#include "platform/AtomicWrite.h"
#include "platform/ByteOrder.h"
#include "platform/ui/Requesters.h"
#include "resources/StringTable.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace vistrel {

namespace {

std::string s_lastKept;

// The answers of the keep question: the third button ends it with 5.
constexpr int kDeleteMix = 2;
constexpr int kLoadIntoSlideshow = 5;

// Fills one "%s" per value by plain search; a text with a single placeholder, like the cannot-open
// message, leaves `b` unused.
std::string Format2(std::string text, const std::string& a, const std::string& b)
{
    for (const std::string* value : { &a, &b }) {
        size_t const at = text.find("%s");
        if (at == std::string::npos)
            break;
        text.replace(at, 2, *value);
    }
    return text;
}

// Copies `from` into a new file beside `target` and renames it over
// `target`: the way across file systems, where no rename reaches.
bool CopyOver(const std::filesystem::path& from, const std::filesystem::path& target)
{
    // The same folder means the same file system, so the final rename works where the direct one
    // could not.
    std::filesystem::path const temporary = CreateTemporaryBeside(target);
    if (temporary.empty())
        return false;
    {
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        // Pushes the buffered bytes out now, so that a full disk shows in the state of `out`
        // tested below.
        out.flush();
        if (!in.good() && !in.eof()) {
            out.close();
            std::filesystem::remove(temporary);
            return false;
        }
        if (!out) {
            out.close();
            std::filesystem::remove(temporary);
            return false;
        }
    }
    return ReplaceWithTemporary(temporary, target);
}

// "Load into slideshow": a kept file whose name is open as a wave project
// moves on to the first free name "<name without extension><n>.wav"; the
// file then becomes a sound object of the slideshow where the played range
// began, as a dropped file does.
void LoadKeptMixIntoSlideshow(ProjektInfo* slideshow, std::filesystem::path target)
{
    if (FindOpenProjektForFile(target.string())) {
        std::filesystem::path stem = target;
        stem.replace_extension();
        std::filesystem::path free;
        // A candidate must be neither on disk nor open as a project: with "song.wav" open and
        // "song1.wav" on disk, the result is "song2.wav".
        for (int n = 1; n <= 1000 && free.empty(); ++n) {
            std::filesystem::path const candidate = stem.string() + std::to_string(n) + ".wav";
            if (!std::filesystem::exists(candidate) && !FindOpenProjektForFile(candidate.string()))
                free = candidate;
        }
        if (free.empty() || !KeepMixFile(target, free))
            return;
        target = free;
        s_lastKept = target.string();
    }
    std::string const path = target.string();
    InsertFileAtPosition(path, path.c_str(), 1, slideshow->markedRange.start, slideshow, kInsertAll, false, 0, 0);
}

} // namespace

// Built anew from the setting on each call, so the folder must stay the same from OpenMixToFile
// until CloseMixToFile has dealt with the file.
std::filesystem::path MixFilePath() { return std::filesystem::path(Settings().HDDirectory) / kMixFileName; }

const std::string& LastKeptMixFile() { return s_lastKept; }

int32_t OpenMixToFile(ProjektInfo* project, PlaybackUnit* unit)
{
    if (!unit)
        return -1;
    // Has to come before the create below: both mixes use the same path, and MMIO_CREATE empties a
    // file already there.
    if (unit->mixFile)
        CloseMixToFile(unit);
    (void)project;
    std::string path = MixFilePath().string();
    win::HMMIO file = MioOpen(path, win::MMIO_CREATE | win::MMIO_READWRITE, false);
    if (!file) {
        MessageBoxText(Format2(res::LoadString(1800).value_or("Cannot open file\n %s\n"), path, "").c_str());
        return -1;
    }
    unit->mixRiffChunk = win::MMCKINFO {};
    unit->mixRiffChunk.fccType = kWaveFormType;
    win::UINT error = win::mmioCreateChunk(file, &unit->mixRiffChunk, win::MMIO_CREATERIFF);
    win::MMCKINFO fmt {};
    // Each step runs only while `error` is zero, so the first failure skips the rest and reaches
    // the single cleanup below.
    if (!error) {
        fmt.ckid = kFmtChunkId;
        fmt.cksize = kWaveFormatBytes;
        error = win::mmioCreateChunk(file, &fmt, 0);
    }
    if (!error) {
        auto const channels = uint16_t(unit->channels);
        auto const bits = uint16_t(unit->bitsPerSample);
        uint8_t header[kWaveFormatBytes] = {};
        StoreLe16(header + 0, kWaveFormatPcm);
        StoreLe16(header + 2, channels);
        StoreLe32(header + 4, uint32_t(unit->sampleRate));
        // For 16-bit stereo at 44100 Hz this gives 16 * 44100 / 8 * 2 = 176400 bytes per second,
        // and the next field 16 / 8 * 2 = 4 bytes per frame.
        StoreLe32(header + 8, uint32_t(bits * unit->sampleRate / 8 * channels));
        StoreLe16(header + 12, uint16_t(bits / 8 * channels));
        StoreLe16(header + 14, bits);
        // A short write is reported by the writer; the file stays open.
        MioWrite(file, header, kWaveFormatBytes, path.c_str(), true);
        error = win::mmioAscend(file, &fmt, 0);
    }
    if (!error) {
        unit->mixDataChunk = win::MMCKINFO {};
        unit->mixDataChunk.ckid = kDataChunkId;
        error = win::mmioCreateChunk(file, &unit->mixDataChunk, 0);
    }
    if (error) {
        ShowMMIOError(error);
        MioClose(file);
        return int32_t(error);
    }
    // Set last, so that WriteMixToFile and CloseMixToFile never see a file whose headers failed.
    unit->mixFile = file;
    return 0;
}

void WriteMixToFile(PlaybackUnit* unit, const void* data, int32_t bytes)
{
    if (!unit || !unit->mixFile || !unit->mix.project || !(unit->mix.project->projektFlags & kProjektMixToFile))
        return;
    std::error_code error;
    std::filesystem::space_info const space = std::filesystem::space(Settings().HDDirectory, error);
    // A buffer of 8192 bytes needs more than 110592 bytes free. A skipped buffer leaves no silence
    // behind; later sound follows directly.
    if (error || int64_t(space.available) <= int64_t(bytes) + kMixFileSpareBytes)
        return;
    MioWrite(unit->mixFile, data, bytes, kMixFileName, true);
}

bool KeepMixFile(const std::filesystem::path& mixFile, const std::filesystem::path& target)
{
    std::error_code error;
    // A rename replaces the target in one step: the old file stays whole
    // until the new one is in its place.
    std::filesystem::rename(mixFile, target, error);
    if (!error)
        return true;
    if (error == std::errc::cross_device_link && CopyOver(mixFile, target)) {
        // A failed removal does not change the result, since the target is already complete.
        std::filesystem::remove(mixFile, error);
        return true;
    }
    MessageBoxText(Format2(res::LoadString(1798).value_or("File\n%s\n cannot be renamed to\n%s\n"), mixFile.string(),
        target.string())
                       .c_str());
    return false;
}

void CloseMixToFile(PlaybackUnit* unit)
{
    if (!unit || !unit->mixFile)
        return;
    win::HMMIO file = unit->mixFile;
    // Cleared before the chunks are completed and the dialogs open, so a write or a second close
    // arriving meanwhile returns at once.
    unit->mixFile = nullptr;
    // The data chunk lies inside the RIFF chunk, so it is completed first; each ascend writes the
    // final size into its chunk header.
    win::UINT error = win::mmioAscend(file, &unit->mixDataChunk, 0);
    if (!error)
        error = win::mmioAscend(file, &unit->mixRiffChunk, 0);
    if (error) {
        ShowMMIOError(error);
        MioClose(file);
        return;
    }
    MioClose(file);

    std::filesystem::path const mixPath = MixFilePath();
    int const choice = Controls().ThreeReq("The play session was successfully saved !\nDo you want to keep the file:",
        "Save file", "Delete", "Load into slideshow", nullptr, 0);
    if (choice == kDeleteMix) {
        std::error_code removeError;
        std::filesystem::remove(mixPath, removeError);
        return;
    }
    ui::FileDialogRequest request;
    request.open = false;
    request.title = res::LoadString(304).value_or("File name for wave file");
    request.filter = res::LoadString(1845).value_or("Wave files (*.wav)|*.wav|All files (*.*)|*.*||");
    std::filesystem::path const last(s_lastKept);
    request.folder = last.parent_path().string();
    request.fileName = last.filename().string();
    // The user confirms replacing a file that is there.
    request.flags = ui::OFN_OVERWRITEPROMPT;
    // After a cancel the mix stays under its working name only until the next OpenMixToFile
    // creates that file again.
    if (!ui::ShowFileDialog(request) || request.chosenPaths.empty())
        return;
    std::string target = request.chosenPaths.front();
    SetFileExtension(target, ".WAV", false);
    s_lastKept = target;
    // KeepMixFile stands first because every answer that gets here needs the move; loading follows
    // only when it succeeded.
    if (KeepMixFile(mixPath, target) && choice == kLoadIntoSlideshow && unit->mix.project)
        LoadKeptMixIntoSlideshow(unit->mix.project, target);
}

} // namespace vistrel
