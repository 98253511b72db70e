#include "media/cd/CdPreview.h"

#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "media/cd/CdTrackImport.h"
#include "media/cd/CdTracks.h"
#include "media/cd/CdaFile.h"
#include "platform/cd/CdDrive.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace vistrel {

namespace {

    // The preview reads at most this much of a track that its drive cannot
    // play, so that it starts at once.
    constexpr int32_t kPreviewFrames = 60 * cd::kFramesPerSecond;

    struct CdPreviewState {
        std::string lastPath; ///< the track file played last
        std::string playingDrive; ///< the drive that plays it; empty when none does
    };

    CdPreviewState& State()
    {
        static CdPreviewState state;
        return state;
    }

    // The first minute of the track (all of it when `whole` is set) into
    // the preview wave file.
    bool ReadPreviewWave(cd::Disc* disc, int32_t start, int32_t length, const std::string& wavePath, bool whole = false)
    {
        if (wavePath.empty())
            return false;
        CHDSave writer(wavePath);
        if (writer.Lasterror())
            return false;
        CDAC copier(disc, &writer, start, whole ? length : std::min(length, kPreviewFrames));
        copier.Copy();
        return copier.Lasterror() == 0 && writer.Bytes() > 0;
    }

} // namespace

CdPreviewResult PlayCdTrack(const std::string& path, const std::string& wavePath, bool whole)
{
    CdPreviewState& state = State();
    std::string const track = path.empty() ? state.lastPath : path;
    if (track.empty())
        return CdPreviewResult::Failed;
    std::string const drive = CdTrackDrive(track);
    std::string error;
    std::unique_ptr<cd::Disc> disc = drive.empty() ? nullptr : cd::Disc::Open(drive, &error);
    cd::TrackInfo info;
    if (!disc || !disc->Track(TrackNumberFromCdaName(track), &info) || info.data)
        return CdPreviewResult::Failed;
    state.lastPath = track;
    // The drive plays on after the disc is closed, until it is stopped or
    // the disc ends.
    if (disc->Play(info.start, info.length)) {
        state.playingDrive = drive;
        return CdPreviewResult::OnDrive;
    }
    return ReadPreviewWave(disc.get(), info.start, info.length, wavePath, whole) ? CdPreviewResult::WaveWritten
                                                                                  : CdPreviewResult::Failed;
}

void RememberCdTrack(const std::string& path) { State().lastPath = path; }

bool StopCDAudio()
{
    CdPreviewState& state = State();
    if (state.playingDrive.empty())
        return true;
    std::string error;
    std::unique_ptr<cd::Disc> disc = cd::Disc::Open(state.playingDrive, &error);
    if (disc && disc->Stop())
        state.playingDrive.clear();
    return state.playingDrive.empty();
}

CdPreviewResult ToggleCdTrack(const std::string& path, const std::string& wavePath)
{
    CdPreviewState& state = State();
    bool const same = QString::fromStdString(path).compare(QString::fromStdString(state.lastPath), Qt::CaseInsensitive) == 0;
    if (state.playingDrive.empty() || !same) {
        StopCDAudio();
        return PlayCdTrack(path, wavePath);
    }
    StopCDAudio();
    return CdPreviewResult::Stopped;
}

bool CdAudioPlaying() { return !State().playingDrive.empty(); }

bool PlayCdFrames(const std::string& drive, int32_t start, int32_t length, const std::string& wavePath)
{
    std::string error;
    std::unique_ptr<cd::Disc> disc = cd::Disc::Open(drive, &error);
    if (!disc)
        return false;
    if (disc->Play(start, length))
        return true;
    return ReadPreviewWave(disc.get(), start, length, wavePath) && PlayCdPreviewWave(wavePath);
}

bool PlayCdPreviewWave(const std::string& wavePath)
{
    constexpr long kHeaderBytes = 44;
    std::error_code ec;
    auto const size = int64_t(std::filesystem::file_size(wavePath, ec));
    if (ec || size <= kHeaderBytes)
        return false;
    std::FILE* source = std::fopen(wavePath.c_str(), "rb");
    if (!source)
        return false;
    if (std::fseek(source, kHeaderBytes, SEEK_SET) != 0) {
        std::fclose(source);
        return false;
    }
    // The unit reads from the file from here on and closes it when it stops.
    StopSourcePlayback();
    std::FILE* const sources[1] = { source };
    return StartSourcePlayback(nullptr, nullptr, kPlayWaveFiles, 2, 16, sources, 1, 44100,
               int32_t(std::min<int64_t>(size - kHeaderBytes, INT32_MAX)))
        != 0;
}

} // namespace vistrel
