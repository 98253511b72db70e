/*
 * Pulls decoded sound from a DirectShowAudioReader in blocks of up to 5000 bytes and writes it
 * through an ImportWriter into the single track of a new project. ExtendImportProject lengthens
 * that project on the way and at the end sets it to the frames really written.
 * ImportCompressedMedia stands in front and tries a conversion to video before it falls back to
 * the sound. The writer counts single values while projects count frames, so the channel count
 * converts between the two. No pointer may be open on a track while it is resized.
 */
#include "media/import/CompressedAudioImport.h"

#include "audio/PlaybackControl.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Objects.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/TrackFiles.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"
#include "engine/services/PicturesService.h"
#include "engine/wave/SoundImport.h"
#include "imaging/VideoProjects.h"
#include "media/helpers/MediaHelpers.h"
#include "media/import/DirectShowAudioReader.h"
#include "media/import/WindowsMediaToAvi.h"
#include "media/ovv/JpegVideoStream.h"
#include "media/preview/MediaFilePreview.h"
#include "media/registry/FileImportController.h"
#include "platform/Text.h"
#include "platform/ui/KeyTracker.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vistrel {

namespace {

    constexpr int32_t kCompressedTextImporting = 1899;
    constexpr int32_t kReadBufferBytes = 5000;

    // The list nodes are the SampleInfo records themselves, hence the cast. The walk cannot be
    // stopped from inside, and the next node is read only after the visit, so a visit must not
    // remove its track.
    template <typename Visit> void ForEachTrack(ProjektInfo* project, Visit&& visit)
    {
        for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node))
            visit(reinterpret_cast<SampleInfo*>(node));
    }

    // Without a controller no file counts as the own format and the import goes ahead. Otherwise
    // both the returned value and the module id have to match.
    bool IsOwnVideoFormat(const std::string& path)
    {
        CFileImportController* controller = ImportController();
        if (!controller)
            return false;
        win::GUID module {};
        return controller->FindModuleForFile(path.c_str(), &module, 0) == 45 && module == kOvvImportModuleId;
    }

    // The key is polled first, so a press made while another window is in front is used up here
    // and does not end the import later.
    bool EscapePressed() { return ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE) && IsOwnWindowForeground(); }

    /// Writes decoded 16-bit values into the one track of the import
    /// project, growing the project as they come.
    class ImportWriter {
    public:
        ImportWriter(ProjektInfo* project, int32_t channels)
            : m_project(project)
            , m_channels(channels)
            , m_track(FirstTrack(project))
        {
        }
        ~ImportWriter() { Release(); }

        /// False when the project could not grow (or no pointer could be
        /// had): the import ends with what it has.
        bool Write(const int16_t* values, int64_t count)
        {
            while (count > 0) {
                // Both numbers count values of all channels: a stereo track of 44100 frames has
                // room for 88200. After a successful Grow the loop comes back here to work the
                // room out anew.
                int64_t const room = m_track->length - m_written;
                if (room <= 0) {
                    if (!Grow())
                        return false;
                    continue;
                }
                // The pointer is made only when there is something to write, at the current
                // position: for the first value and again after each Grow, which let the old one
                // go.
                if (!m_pointer) {
                    m_pointer = CreateShortPointer(m_track, m_written, kPointerWrite, __FILE__, __LINE__);
                    if (!m_pointer)
                        return false;
                }
                int64_t const n = std::min(room, count);
                int64_t const done = WriteShortSamples(m_pointer, values, n);
                m_written += done;
                values += done;
                count -= done;
                // A short write ends the import, but the values that did go in are already counted
                // in m_written and are kept.
                if (done < n)
                    return false;
            }
            return true;
        }

        int64_t Written() const { return m_written; }
        void Release()
        {
            FreeVPointer(m_pointer, __FILE__, __LINE__);
            m_pointer = nullptr;
        }

    private:
        /// One second more (the pointer is let go first: a track is resized
        /// without pointers on it).
        bool Grow()
        {
            Release();
            // At a rate of 44100 a project of 88200 frames grows to 132300. The minimum of one
            // frame makes each growth a real one even with a rate of 0.
            int64_t const frames = m_project->length + std::max<int64_t>(m_project->rate, 1);
            return ExtendImportProject(m_project, frames);
        }

        ProjektInfo* m_project;
        int32_t m_channels;
        SampleInfo* m_track;
        VPointer* m_pointer = nullptr;
        int64_t m_written = 0;
    };

} // namespace

// Works on all tracks or none: the tracks already resized are remembered and set back to the old
// length when a later one fails, and the project's own length changes only after the last success.
// It also shortens, which the import uses to cut the unused end.
bool ExtendImportProject(ProjektInfo* project, int64_t frames)
{
    if (!project || frames < 0)
        return false;
    int64_t bytesPerFrame = 0;
    ForEachTrack(project, [&](SampleInfo* track) {
        // One stereo track of 2-byte samples makes 4 bytes a frame, so kImportByteLimit allows
        // 535000000 frames. A channel count or sample size of 0 counts as 1.
        bytesPerFrame += int64_t(std::max(track->channels, 1)) * std::max(track->fileBytesPerSample, 1);
    });
    // The second test keeps the count within the 32-bit project length it is stored in below.
    if (frames * bytesPerFrame > kImportByteLimit || frames > INT32_MAX)
        return false;
    int64_t const oldFrames = project->length;
    bool resized = true;
    std::vector<SampleInfo*> done;
    ForEachTrack(project, [&](SampleInfo* track) {
        // The walk goes on after a failure, so the remaining tracks are passed over here.
        if (!resized)
            return;
        int64_t const channels = std::max(track->channels, 1);
        if (SetSampleSize(project, track, frames * channels) != 1) {
            resized = false;
            return;
        }
        done.push_back(track);
    });
    if (!resized) {
        for (SampleInfo* track : done)
            SetSampleSize(project, track, oldFrames * std::max(track->channels, 1));
        return false;
    }
    // The new samples are all to be written: no page of them needs reading.
    if (frames > oldFrames)
        MarkProjektRange(project, oldFrames, frames);
    project->length = int32_t(frames);
    ++project->changeCounter;
    return true;
}

// The reader is opened and its buffer attached before a project is made, so an unreadable file
// leaves no project behind; once the project exists, the failing ways out delete it. The two
// output values are filled before that point and may be set even when null comes back.
ProjektInfo* ImportCompressedAudio(const std::string& path, int32_t* length, int32_t* channelsOut)
{
    if (IsOwnVideoFormat(path))
        return nullptr;
    DirectShowAudioReader reader;
    if (reader.OpenAudioFile(path) != 0)
        return nullptr;
    AudioReaderFormat format;
    reader.GetAudioFormat(&format);
    std::vector<uint8_t> buffer(kReadBufferBytes);
    if (reader.AttachAudioBuffer(kReadBufferBytes, buffer.data(), format.format) != 0)
        return nullptr;
    int32_t const channels = format.format.nChannels;
    int32_t const rate = int32_t(format.format.nSamplesPerSec);
    // A stated duration is the first size (it may be an estimate); without
    // one the project starts empty and grows a second at a time.
    int64_t expected = format.duration > 0 ? format.duration * rate / 10000000 : 0;
    // Two bytes a value: the limit is 1070000000 frames in mono and 535000000 in stereo, both
    // within the 32-bit lengths used below. A stated 30000000 units (3 seconds) at 44100 gives an
    // expected size of 132300 frames.
    int64_t const byteLimitFrames = kImportByteLimit / (int64_t(channels) * 2);
    expected = std::clamp<int64_t>(expected, 0, byteLimitFrames);
    // Only the first size; a successful import overwrites it at the end with the decoded length.
    if (length)
        *length = int32_t(expected);
    if (channelsOut)
        *channelsOut = channels;

    std::string const folder = Settings().HDDirectory;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::string name = GetFileNameOfPath(path);
    SetExtHDP(name, true);
    NewProjektInfo info;
    InitNewProjektInfo(&info);
    info.length = int32_t(expected);
    info.bits = 16;
    info.sampleFlags = channels == 2 ? (kSampleInFile | kSampleWaveHeader | kSampleStereo)
                                     : (kSampleInFile | kSampleWaveHeader);
    info.name = name.c_str();
    info.folder = folder.c_str();
    info.rate = rate;
    info.kind = kProjektWave;
    info.tracks = 1;
    info.windowFlag = 1;
    ProjektInfo* project = CreateProjekt(&info, 0);
    if (!project)
        return nullptr;
    project->rate = rate;
    if (expected > 0)
        MarkProjektRange(project, 0, expected);

    // The progress runs over the stated length; a longer stream holds it at
    // its end.
    int64_t const progressEnd = std::max<int64_t>(expected, 1);
    StartProgress(0, progressEnd, kCompressedTextImporting, 0, 0);
    // A press before the import began is not meant for it.
    ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE);
    bool writing = true;
    int64_t kept = 0;
    {
        ImportWriter writer(project, channels);
        while (writing) {
            int32_t delivered = 0;
            // The reader answers the end of the stream and a decoding failure alike, so either one
            // ends the loop and what came before is kept.
            if (reader.ReadAudioBuffer(&delivered) != 0 || delivered <= 0)
                break;
            // Bytes become 16-bit values: a full buffer of 5000 bytes holds 2500 values, which are
            // 1250 stereo frames.
            writing = writer.Write(reinterpret_cast<const int16_t*>(buffer.data()), delivered / 2);
            ShowProgress(std::min(progressEnd, writer.Written() / channels));
            if (EscapePressed())
                break;
        }
        // The pointer has to go before ExtendImportProject resizes the track below; the count of
        // written values outlives it.
        writer.Release();
        kept = writer.Written();
    }
    EndProgress();
    reader.CloseAudioReader();

    // The length is what was decoded, in whole frames.
    int64_t const frames = kept / channels;
    // This call mostly shortens: a stereo project grown to 132300 frames that received 200000
    // values is cut to 100000 frames. A stream that gave no whole frame leaves no project.
    if (frames <= 0 || !ExtendImportProject(project, frames)) {
        DeleteProjekt(project);
        return nullptr;
    }
    // The header is written only now that the final length is set.
    ForEachTrack(project, [&](SampleInfo* track) { UpdateWaveHeader(project, track, -1); });
    project->dataChanged = 1;
    project->hasFileName = 1;
    if (!SaveWaveProjektIfFlagged(project)) {
        DeleteProjekt(project);
        return nullptr;
    }
    if (length)
        *length = project->length;
    return project;
}

ProjektInfo* ImportCompressedMedia(
    const std::string& path, int32_t* length, int32_t* channels, ProjektInfo* slideshow, int32_t)
{
    StopMediaPreview();
    if (IsVideoContainerFile(path.c_str())) {
        std::string avi = path;
        SetExtAVI(avi, true);
        // Stays at normal speed when the conversion has no time span to measure and leaves the
        // factor alone.
        double factor = 1.0;
        if (ConvertWindowsMediaToAvi(path, avi, &factor)) {
            ProjektInfo* video = Pictures().CreateVideoProject(avi, slideshow, 0);
            if (!video)
                return nullptr;
            // The AVI holds every frame at 15 a second: played at the
            // factor, the clip keeps the length and speed it was shot at.
            SetVideoFrameRateFactor(slideshow, video, factor);
            video->projektFlags |= kProjektConverted;
            // The project notes the file the user chose, not the AVI made from it.
            CopyTextField(video->mediaFile, sizeof video->mediaFile, path);
            return video;
        }
        // Reached when the file is no Windows Media file or its conversion gave no frames, for
        // instance after a refused overwrite. The sound alone is then imported if it can be
        // decoded.
        if (!CanDecodeCompressedAudio(path.c_str()))
            return nullptr;
    }
    return ImportCompressedAudio(path, length, channels);
}

} // namespace vistrel
