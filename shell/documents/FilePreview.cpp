#include "shell/documents/FilePreview.h"

#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "engine/core/FileIO.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/wave/SoundImport.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/MediaService.h"
#include "engine/services/VideoService.h"
#include "engine/wave/WaveFile.h"
#include "imaging/PictureDecoding.h"
#include "media/preview/MediaFilePreview.h"
#include "video/Titles.h"
#include "video/monitor/MediaPreview.h"
#include "video/monitor/TitlePreview.h"
#include "video/monitor/VideoMonitor.h"
#include "video/titles/TitleProjects.h"
#include "video/transitions/TransitionPreview.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/services/SubsystemServices.h"

#include <cstdio>
#include <filesystem>

namespace vistrel {

namespace {

    constexpr int32_t kTypeWave = 40;
    constexpr int32_t kTypeCompressedAudio = 105;
    constexpr int32_t kTypePicture = 51;

    bool ProjectPlays()
    {
        PlaybackUnit* unit = PlaybackUnitAt(0);
        return Playback().PlaybackActive() && unit && unit->playMode == kPlayProject;
    }

    bool PreviewWave(std::string path)
    {
        ProbedFile& probed = TheProbedFile();
        win::HMMIO file = MioOpen(path, 0, true);
        // A file that does not open was reported by MioOpen; nothing plays.
        if (!file)
            return false;
        if (ProbeWaveFile(file) != kTypeWave) {
            MioClose(file);
            return false;
        }
        int32_t const format = WavePreviewFormat(probed.channels, probed.bits);
        if (format < 0) {
            MioClose(file);
            return false;
        }
        int64_t const dataStart = MioSeek(file, 0, SEEK_CUR);
        MioClose(file);
        probed.typeId = format;
        probed.rate = SnapPreviewRate(probed.rate);
        int64_t const bytes = probed.length;
        int32_t const frameBytes = std::max(1, probed.bytesPerSample * probed.channels);
        probed.length /= frameBytes;
        // While a project plays, the preview leaves its sound alone.
        if (ProjectPlays())
            return true;
        // The playback unit reads the samples from a file of its own, placed
        // at the first sample, and closes it when it stops. A preview that
        // cannot start (the device said why) is no preview.
        std::FILE* source = std::fopen(path.c_str(), "rb");
        if (!source)
            return false;
        if (std::fseek(source, long(dataStart), SEEK_SET) != 0) {
            std::fclose(source);
            return false;
        }
        std::FILE* const sources[1] = { source };
        return StartSourcePlayback(nullptr, GetMainWindowHandle(), kPlayWaveFiles, probed.channels, probed.bits,
                   sources, 1, probed.rate, int32_t(bytes))
            != 0;
    }

    // A picture shows in the monitor: decoded as a picture project, drawn as
    // an object of its own into the monitor's frame, which keeps it shown.
    // The project goes again at once, so that nothing takes it up as the
    // source of a slide.
    bool PreviewPicture(const std::string& path)
    {
        ProbedFile& probed = TheProbedFile();
        probed.length = DefaultPictureLength(nullptr);
        Monitor().ToggleVideoMonitor(false);
        if (!VideoMonitor())
            return false;
        ProjektInfo* picture = CreatePictureProject(path, nullptr, 0);
        if (!picture)
            return false;
        SampleInfo* track = TrackAt(picture, 0);
        PlayListEntry* object = track ? CreatePlayListEntry(__FILE__, __LINE__, false) : nullptr;
        if (object) {
            object->start = 0;
            object->end = object->sourceEnd = track->length > 0 ? int32_t(std::min<int64_t>(track->length, INT32_MAX)) : probed.length;
            object->sourceProjekt = picture;
            object->sourceTrack = track;
            ++track->si_Users;
            VideoMonitor()->BlankMonitor();
            DrawObjectPreview(object, 0, 0);
            --track->si_Users;
            FreePlayListEntry(object);
        }
        DeleteProjekt(picture);
        return object != nullptr;
    }

    // A transition plays over the dummy pictures. The plug-in project is
    // needed only while the preview runs, which it does before returning.
    bool PreviewTransition(const std::string& path)
    {
        TheProbedFile().length = 44100;
        Monitor().ToggleVideoMonitor(false);
        ProjektInfo* plugIn = Video().LoadVideoEffectPlugIn(path, nullptr);
        if (!plugIn)
            return false;
        PreviewObject() = nullptr;
        PreviewTransitionInMonitor(plugIn, nullptr);
        DeleteProjekt(plugIn);
        return true;
    }

    // A title shows through an object of its own, which the monitor's
    // preview takes over and frees; the title project stays the preview's
    // until the next file is previewed, locked so that closing the unused
    // sources leaves it alone.
    bool PreviewTitle(const std::string& path)
    {
        PreviewState& state = ThePreviewState();
        TheProbedFile().length = DefaultTitleLength(nullptr);
        Monitor().ToggleVideoMonitor(false);
        ProjektInfo* title = CreateTitleProject(path, nullptr);
        if (!title)
            return false;
        state.previewProjekt = title;
        LockSample(FirstTrack(title));
        PlayListEntry* object = CreatePlayListEntry(__FILE__, __LINE__, false);
        if (!object)
            return false;
        object->start = 0;
        object->end = object->sourceEnd = DefaultTitleLength(title);
        object->sourceProjekt = title;
        object->sourceTrack = FirstTrack(title);
        LockSample(object->sourceTrack);
        object->flags4 |= kEntrySavesText;
        LoadTitleFile(object);
        PreviewMediaInMonitor(title, 0, object);
        return true;
    }

}  // namespace

void ReleasePreviewProjekt()
{
    StopTitlePreview();
    PreviewState& state = ThePreviewState();
    if (state.previewProjekt) {
        UnLockSample(FirstTrack(state.previewProjekt));
        DeleteProjekt(state.previewProjekt);
        state.previewProjekt = nullptr;
    }
}

PreviewState& ThePreviewState()
{
    static PreviewState state;
    return state;
}

int32_t WavePreviewFormat(int32_t channels, int32_t bits)
{
    if (bits > 16)
        return -1;
    if (channels == 1)
        return bits == 16 ? 11 : bits == 8 ? 17 : kTypeWave;
    if (channels == 2)
        return bits == 16 ? 10 : bits == 8 ? 16 : kTypeWave;
    return kTypeWave;
}

int32_t SnapPreviewRate(int32_t rate)
{
    for (int32_t snapped : { 44100, 48000, 22050, 24000 })
        if (rate >= snapped - 10 && rate <= snapped + 10)
            return snapped;
    return rate;
}

bool PreviewFile(const std::string& path)
{
    PreviewState& state = ThePreviewState();
    Monitor().HideMediaPlayer();
    bool const wasPreviewing = Playback().PlaybackActive() || MediaPreviewRunning();
    if (!ProjectPlays()) {
        StopMediaPreview();
        if (state.previewPlaybackState == 1)
            StopSourcePlayback();
        if (state.previewPlaybackState == 1 || state.previewPlaybackState == 2)
            state.previewPlaybackState = 0;
        state.startTime = 0;
        if (Playback().PlaybackActive())
            StopSourcePlayback();
    }
    if (path == state.lastPreviewFile && wasPreviewing) {
        state.lastPreviewFile.clear();
        return true;
    }
    ProbedFile& probed = TheProbedFile();
    probed.channels = 1;
    probed.bits = 16;
    probed.bytesPerSample = 2;
    probed.rate = 44100;
    probed.typeId = 0;
    probed.length = 44100;
    state.lastPreviewFile = path;
    ReleasePreviewProjekt();
    int32_t const type = GetFileTypeId(path);
    if (type != kFileTypeCdTrack)
        Media().StopCDAudio();
    switch (type) {
    case kTypeWave:
        return PreviewWave(path);
    case kTypePicture:
        return PreviewPicture(path);
    case kFileTypeVideoEffectPlugIn:
        return PreviewTransition(path);
    case kFileTypeTitle:
        return PreviewTitle(path);
    case kFileTypeTitlePreset:
        if (GetTitleFileKind(path) == 1)
            return PreviewTitle(path);
        [[fallthrough]];
    case 45:
    case kTypeCompressedAudio:
        // Sound plays through the playback units, a video's pictures show
        // in the monitor; while a project plays, its sound is left alone.
        if (ProjectPlays())
            return true;
        Monitor().ToggleVideoMonitor(false);
        return StartMediaPreview(path, GetMainWindowHandle());
    case kFileTypeMidi: {
        // The synthesizer renders the file; its sound plays through the
        // playback units like a wave file's.
        if (ProjectPlays())
            return true;
        ProjektInfo* active = GetActiveProjekt();
        std::string const wave = (std::filesystem::path(Settings().HDDirectory) / "MidiPreview.wav").string();
        if (Media().PlayMidiFile(path, active ? active->tempo : 120.0, wave) <= 0)
            return false;
        return PreviewWave(wave);
    }
    case kFileTypeCdTrack: {
        // A track plays on its drive, or its beginning, read from the disc,
        // through the playback units.
        if (ProjectPlays())
            return true;
        std::string const wave = (std::filesystem::path(Settings().HDDirectory) / "CdPreview.wav").string();
        int32_t const played = Media().ToggleCdTrack(path, wave);
        if (played == 2)
            return PreviewWave(wave);
        return played != 0;
    }
    case 49: case 50: case 103:
        // Object files and takes have no player of their own to preview
        // them with.
        MessageBoxText("Files of this kind have no preview.");
        return false;
    default:
        return true;
    }
}

}  // namespace vistrel
