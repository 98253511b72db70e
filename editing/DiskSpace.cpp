/*
 * Estimates the bytes a wave project takes on disk and compares them with the free bytes of the
 * drive. CheckDiskSpace turns the project description into a size, and ConfirmDiskSpace measures
 * the drive and asks the user when the space is short. A test can replace the measured value for
 * all folders.
 */
#include "editing/DiskSpace.h"

#include "editing/TimeFormats.h"
#include "engine/core/Messages.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace vistrel {

namespace {

    constexpr int64_t kSpareBytes = 1000;
    constexpr int64_t kSpaceWaveHeaderBytes = 36;
    constexpr int64_t kRiffBytesPerTrack = 40;
    constexpr long kShortOfSpace = 1987;
    constexpr long kContinue = 1827;
    constexpr long kCancel = 1948;
    constexpr int kContinueAnswer = 1;

    std::optional<int64_t> s_testFreeBytes;

} // namespace

int64_t WaveProjektByteSize(
    int32_t bytesPerSample, int32_t tracks, int64_t length, int32_t sampleFlags, bool withHeader)
{
    // For 2 bytes, 1 track and 1,000,000 samples in stereo this gives 4,000,000. The file-backed
    // share adds 31,250, the header 36 and the RIFF part 40: 4,031,326 in all.
    int64_t a = int64_t(bytesPerSample) * tracks * length;
    if (sampleFlags & kSampleStereo)
        a *= 2;
    // Returns before the header and RIFF amounts, which do not apply here: 4,000,000 becomes
    // 31,250 + 500,000 = 531,250.
    if (sampleFlags & kSampleKeepFile)
        return a / 128 + a / 8;
    if (sampleFlags & kSampleInFile)
        a += a / 128;
    if (withHeader)
        a += kSpaceWaveHeaderBytes;
    if ((sampleFlags & kSampleInFile) && (sampleFlags & kSampleWaveHeader))
        a += kRiffBytesPerTrack * tracks;
    return a;
}

int64_t ProjektByteSize(const ProjektInfo* project)
{
    if (!project)
        return 0;
    return WaveProjektByteSize(project->bytesPerSample, project->trackCount, project->length, project->sampleFlags,
        true);
}

int64_t GetDriveFreeBytes(const std::string& folder)
{
    if (s_testFreeBytes)
        return *s_testFreeBytes;
    std::error_code error;
    std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    // The folder of a new project may not exist yet: its nearest existing
    // parent is on the same drive.
    while (!path.empty() && !std::filesystem::exists(path, error) && path.has_parent_path()
        && path.parent_path() != path)
        path = path.parent_path();
    // space() sets the error anew, so whatever exists() left in it during the search does not
    // count.
    const std::filesystem::space_info info = std::filesystem::space(path, error);
    if (error)
        return -1;
    return int64_t(info.available);
}

void SetDriveFreeBytesForTests(std::optional<int64_t> bytes) { s_testFreeBytes = bytes; }

bool ConfirmDiskSpace(const std::string& folder, int64_t bytes)
{
    const int64_t free = GetDriveFreeBytes(folder);
    // 5000 bytes need 6000 free. An unreadable drive reports -1, which is too little for any size,
    // so the user is asked.
    if (bytes + kSpareBytes <= free)
        return true;
    // The drive letter of the message: the folder's first character.
    const char drive = folder.empty() ? '?' : char(std::toupper(static_cast<unsigned char>(folder[0])));
    const std::string text = FormatTableText(
        kShortOfSpace, drive, FormatNumberGrouped64(free).c_str(), FormatNumberGrouped64(bytes).c_str());
    return TwoRequesterText(text.c_str(), kContinue, kCancel) == kContinueAnswer;
}

int CheckDiskSpace(const ProjektInfo* project, const NewProjektInfo& info)
{
    const int64_t bytes = WaveProjektByteSize(
        BitsToMemBytes(info.bits), info.tracks, info.length, info.sampleFlags, project != nullptr);
    // A null folder is passed as an empty one, which is measured as the current directory.
    return ConfirmDiskSpace(info.folder ? info.folder : "", bytes) ? 1 : 0;
}

} // namespace vistrel
