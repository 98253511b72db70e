/*
 * Plays a video stream full screen to the sound of an audio file, again and again until Escape.
 * PlayVideoStreamFullScreen opens the audio as a project of its own, shows the first frame, waits
 * for Space, starts the sound and leaves the timing to PlayFramesOnSoundClock, which asks for
 * frames through a callback. The callback turns project positions into stream milliseconds and
 * scales the picture into one reused frame. Between runs the stream is restarted and the shared
 * stop marks are cleared.
 */
#include "video/fullscreen/FullScreenStreamPlayer.h"

#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "editing/Rud4Doc.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/VideoService.h"
#include "engine/wave/SoundImport.h"
#include "imaging/Scaling.h"
#include "imaging/VideoReader.h"
#include "platform/sound/SoundClock.h"
#include "platform/ui/KeyTracker.h"
#include "video/StopWatch.h"
#include "video/fullscreen/FullScreenClock.h"
#include "video/fullscreen/FullScreenPlayer.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>

namespace vistrel {

namespace {

    // The display-size frame the stream's frames are scaled into.
    constexpr int32_t kMemDisplayFrame = 19;

    struct DisplayFrameDeleter {
        void operator()(PackedDIB* frame) const noexcept { FreePackedDIB(frame, kMemDisplayFrame); }
    };
    using DisplayFrame = std::unique_ptr<PackedDIB, DisplayFrameDeleter>;

    bool EscapeAsked() { return (PlaybackUnitAt(0)->stopCause & kStopByEscape) != 0; }

    // The first frame waits: first until a held Space is let go, then until
    // Space is pressed (true) or Escape (false).
    bool WaitForSpace()
    {
        while (ui::IsKeyDown(ui::VK_SPACE) && !EscapeAsked())
            WaitOnSoundClock(10);
        // The answer is dropped on purpose: this uses up the press that was just let go, so that
        // only a new one starts the playback.
        ui::KeyPressedSinceLastPoll(ui::VK_SPACE);
        for (;;) {
            if (ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE))
                RequestFullScreenStop();
            // Tested before Space, so a stop wins when both keys came in the same turn. It also
            // catches a stop set while WaitOnSoundClock delivered events.
            if (EscapeAsked())
                return false;
            if (ui::KeyPressedSinceLastPoll(ui::VK_SPACE))
                return true;
            WaitOnSoundClock(10);
        }
    }

} // namespace

VideoFileStream::VideoFileStream(std::string path)
    : m_path(std::move(path))
    , m_reader(CreateVideoReader(m_path))
{
    // Without a reader, or when the file cannot be opened, the stream stays closed and FrameAt
    // gives null.
    m_open = m_reader && m_reader->Open(m_path, 0, nullptr, 0.0);
}

VideoFileStream::~VideoFileStream()
{
    if (m_reader)
        m_reader->Close();
}

const PackedDIB* VideoFileStream::FrameAt(int64_t timeMs) { return m_open ? m_reader->GetFrame(timeMs) : nullptr; }

void VideoFileStream::Restart()
{
    if (!m_reader)
        return;
    // Closing and opening again puts the reader back at the start of the file. If the opening
    // fails, FrameAt gives null from then on.
    m_reader->Close();
    m_open = m_reader->Open(m_path, 0, nullptr, 0.0);
}

void PlayVideoStreamFullScreen(ProjektInfo* project, FullScreenStream* stream, const std::string& audioPath)
{
    if (!project || !stream)
        return;
    CloseUnusedProjekts();
    ProjektInfo* audio = OpenPreviewProjekt(audioPath, true);
    SampleInfo* track = audio ? FirstTrack(audio) : nullptr;
    if (!track)
        return;
    // Held until the unlock at the end, which is reached whether or not the display could be
    // opened.
    LockSample(track);

    // A QPointer turns null if the widget is destroyed during the playback, so no dangling pointer
    // reaches CloseFullScreenDisplay.
    QPointer<QWidget> const previous = QApplication::activeWindow();
    std::unique_ptr<FullScreenWindow> window;
    if (OpenFullScreenDisplay(window) == 0) {
        PlaybackState& state = ThePlaybackState();
        state.fullScreenPlaying = true;
        FullScreenRun run;
        run.start = project->markedRange.start;
        run.end = std::min<double>(project->length, project->markedRange.end);
        run.length = project->length;
        run.rate = audio->rate;
        run.frameLength = FullScreenFrameLength(audio->rate, Video().ProgramFrameRate());
        // The sound plays from 0 while the run counts project positions. With a marked start of
        // 88200, play position 44100 stands for 132300.
        run.positionOffset = project->markedRange.start;
        ResetVideoStopWatches();
        StopPlayback();
        int32_t const savedFlags = audio->projektFlags;
        audio->projektFlags |= kProjektFullScreenPlaying;
        // The sound is the whole file, from its start.
        audio->markedRange.start = 0;
        audio->markedRange.end = audio->length;

        FullScreenMode const mode = StoredFullScreenMode();
        DisplayFrame display;
        // Without a first picture no frame is allocated, the loop below is not entered and the
        // window closes again.
        if (stream->FrameAt(0)) {
            PackedDIB* frame = nullptr;
            AllocPackedDIB(frame, mode.width, mode.height, 24, kMemDisplayFrame);
            display.reset(frame);
        }
        auto frameAt = [&](int32_t time) -> const PackedDIB* {
            // Stream time counts from the marked start: at 44100 samples per second, start 88200
            // and time 132300 give 1000 ms. The product is taken in 64 bits, and a rate of 0
            // cannot divide.
            int64_t const ms = int64_t(time - run.start) * 1000 / std::max(1, project->rate);
            const PackedDIB* frame = stream->FrameAt(ms);
            if (!frame || !ScaleDIBIntoRect(frame, display.get(), 0, 0, mode.width, mode.height))
                return nullptr;
            return display.get();
        };
        // A stop left over from an earlier playback would make WaitForSpace return false at once.
        state.stopRequest = 0;
        PlaybackUnitAt(0)->stopCause = 0;
        while (display) {
            if (const PackedDIB* first = frameAt(int32_t(run.start)))
                window->PresentFullScreenFrame(first);
            if (!WaitForSpace())
                break;
            StartProjektPlayback(audio, 0);
            PlayFramesOnSoundClock(*window, run, frameAt);
            // Read before the stop cause is cleared below; a run that simply reached its end goes
            // round again and waits for Space.
            if (EscapeAsked())
                break;
            // Another run from the start.
            if (state.playing)
                StopPlayback();
            stream->Restart();
            state.stopRequest = 0;
            PlaybackUnitAt(0)->stopCause = 0;
        }
        // The window is closed before the frame it was showing is freed, and the audio project
        // gets its flags back only after the sound has stopped.
        CloseFullScreenDisplay(window, previous);
        display.reset();
        state.fullScreenPlaying = false;
        if (state.playing)
            StopPlayback();
        audio->projektFlags = savedFlags;
    }
    UnLockSample(track);
}

} // namespace vistrel
