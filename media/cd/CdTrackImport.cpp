/*
 * Finds the drive behind a track file and copies the track into a wave file that is opened as a
 * wave project. An import stops the preview, looks for a matching earlier copy, and only then
 * settles the file name and reads the disc. Failures end without a project, though the user may be
 * sent on to audio recording instead.
 */
#include "media/cd/CdTrackImport.h"

#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/ShellService.h"
#include "engine/wave/MediaOpen.h"
#include "media/cd/CdDialogs.h"
#include "media/cd/CdPreview.h"
#include "media/cd/CdTracks.h"
#include "media/cd/CdaFile.h"
#include "platform/cd/CdDrive.h"
#include "platform/ui/Requesters.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace vistrel {

namespace fs = std::filesystem;

namespace {

    constexpr int32_t kFlags2CdTrackRecords = 0x10;
    constexpr int32_t kRecordAudioCommand = 33315;

    std::string NormalTrackFolder(const fs::path& path) { return path.lexically_normal().string(); }

    // The open wave project `name` in `folder`.
    ProjektInfo* OpenWaveProjekt(const std::string& name, const fs::path& folder)
    {
        for (ListNode* n = FirstNode(&Engine()->waveProjekts); n; n = NextNode(n)) {
            ProjektInfo* p = AsProjekt(n);
            if (name == p->name && NormalTrackFolder(p->folder) == NormalTrackFolder(folder))
                return p;
        }
        return nullptr;
    }

    // The wave file of an earlier import of this track, opened, when its
    // length agrees with the track's within a second.
    ProjektInfo* EarlierImport(const fs::path& wave, int64_t trackMs, ProjektInfo* target)
    {
        std::error_code ec;
        if (!fs::exists(wave, ec))
            return nullptr;
        // Projects go by the ".HDP" name, so "Track02.WAV" is sought as "Track02.HDP"; one already
        // open is used before the wave file is opened again.
        ProjektInfo* project = OpenWaveProjekt(fs::path(wave).replace_extension(".HDP").filename().string(),
            wave.parent_path());
        if (!project)
            project = OpenFileAsProjekt(wave.string(), 0, target, true, 0, 0);
        // The rate is the divisor below, so a project without a positive one is turned down.
        if (!project || project->rate <= 0)
            return nullptr;
        int64_t const ms = int64_t(project->length) * 1000 / project->rate;
        // A project of 441000 samples at 44100 Hz lasts 10000 ms: it matches a track of 10999 ms,
        // but not one of 11000 ms.
        return std::llabs(ms - trackMs) < 1000 ? project : nullptr;
    }

} // namespace

// The parent folder is compared with the drive names first, so "/dev/sr0/Track02.cda" gives
// "/dev/sr0" without opening a disc. Otherwise the sectors stored in the file are compared with
// each drive's disc, and the first match wins. The result is empty when neither way finds a drive.
std::string CdTrackDrive(const std::string& path)
{
    std::vector<CdDriveConfig> const drives = SystemCdDrives();
    std::string const folder = NormalTrackFolder(fs::path(path).parent_path());
    for (const CdDriveConfig& d : drives)
        if (NormalTrackFolder(d.source) == folder)
            return d.source;
    // A track file of its own: the disc whose track of that number starts
    // and ends where the file says.
    int64_t start = 0, length = 0;
    if (!ReadCdaTrackSectors(path, &start, &length))
        return {};
    int32_t const number = TrackNumberFromCdaName(path);
    for (const CdDriveConfig& d : drives) {
        std::string error;
        std::unique_ptr<cd::Disc> disc = cd::Disc::Open(d.source, &error);
        cd::TrackInfo track;
        if (disc && disc->Present() && disc->Track(number, &track) && !track.data && track.start == start
            && track.length == length)
            return d.source;
    }
    return {};
}

// Returns milliseconds, or 1 rather than 0 when the drive or the track cannot be found.
int64_t GetCdTrackLengthViaMci(const std::string& path)
{
    std::string const drive = CdTrackDrive(path);
    if (drive.empty())
        return 1;
    std::string error;
    std::unique_ptr<cd::Disc> disc = cd::Disc::Open(drive, &error);
    cd::TrackInfo track;
    if (!disc || !disc->Track(TrackNumberFromCdaName(path), &track))
        return 1;
    return int64_t(track.length) * 1000 / cd::kFramesPerSecond;
}

ProjektInfo* ImportCdTrack(const std::string& path, ProjektInfo* target)
{
    StopCDAudio();
    fs::path const folder = Settings().HDDirectory;
    fs::path wave = folder / fs::path(path).filename().replace_extension(".WAV");
    int64_t const trackMs = GetCdaTrackLength(path);
    ProjektInfo* earlier = EarlierImport(wave, trackMs, target);
    if (earlier)
        return earlier;
    // This may put another name into the path, so everything below must use the path as it stands
    // after the call.
    if (!ChooseCdTrackWave(folder, wave))
        return nullptr;
    std::error_code ec;

    int32_t const number = TrackNumberFromCdaName(path);
    char title[64];
    std::snprintf(title, sizeof title, "Copying CD Track No. %ld", long(number));
    Shell().SetStatusText(title);
    std::string const drive = CdTrackDrive(path);
    // This value stands when no drive is found, because the copy is then never started.
    int32_t error = kCdErrorDriveNotFound;
    // The byte count is taken inside the block, as the writer is gone by the time the file is
    // removed or opened.
    int64_t bytes = 0;
    {
        CHDSave writer(wave.string());
        if (writer.Lasterror())
            error = kCdErrorGeneral;
        else if (!drive.empty())
            error = CopyCdTrack(drive, number, writer);
        bytes = writer.Bytes();
    }
    // A copy that reports success but wrote nothing counts as a read error, so an empty wave file
    // is not opened as a project.
    if (error == 0 && bytes == 0)
        error = kCdErrorReadError;
    if (error) {
        // What was copied of a failed track is no track: it goes.
        fs::remove(wave, ec);
        ShowCopyError(error);
        // After an abort by the user no alternative is offered. Choice 0 is "Record": it sets the
        // flag, then sends the record command, and the import still returns null.
        if (error != kCdErrorUserAbort
            && ui::ShowChoice(
                   "Error loading CD track.\nCD tracks can also be loaded using the audio capture dialog.", "",
                   { "Record", "Cancel" }, 0)
                == 0) {
            Settings().Flags2 |= kFlags2CdTrackRecords;
            Shell().SendViewCommand(target, kRecordAudioCommand);
        }
        return nullptr;
    }
    return OpenFileAsProjekt(wave.string(), 0, target, false, 0, 0);
}

} // namespace vistrel
