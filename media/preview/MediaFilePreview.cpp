/*
 * Previews one media file at a time, with picture and sound, picture alone or sound alone.
 * StartMediaPreview builds the preview, the playback unit pulls its sound through
 * ReadPreviewAudioBuffer, and TickMediaPreview, called repeatedly, draws the frames due and
 * notices the end. When there is sound, PlayedMs drives the picture, so both follow one clock. The
 * functions share s_preview, which must be in place before playback starts and is given up only
 * after playback has been stopped or has ended.
 */
#include "media/preview/MediaFilePreview.h"

#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "engine/services/MediaService.h"
#include "engine/wave/WaveFile.h"
#include "media/import/DirectShowAudioReader.h"
#include "media/preview/DSVideoStream.h"
#include "platform/sound/SoundClock.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace vistrel {

namespace {

    std::unique_ptr<MediaPreview> s_preview;
    // The furthest sound position seen so far; PlayedMs counts on from it once playback is over.
    int64_t s_playedMs = 0;
    int64_t s_playedAt = 0; ///< sound clock reading of s_playedMs

    bool PreviewPlays()
    {
        // Unit 0 serves other play modes too, so the mode is compared as well; otherwise stopping
        // a preview could stop playback that is not its own.
        PlaybackUnit* unit = PlaybackUnitAt(0);
        return ThePlaybackState().playing && unit && unit->playMode == kPlayMediaPreview;
    }

    /// Starts the preview's sound on unit 0; the probed-file state
    /// describes it to the rest of the program.
    bool PlaySound(MediaPreview& preview, void* callbackWindow)
    {
        AudioReaderFormat format;
        preview.reader->GetAudioFormat(&format);
        preview.format = format.format;
        preview.reader->SetReaderTimeFormat(kReaderTimeMedia);
        ProbedFile& probed = TheProbedFile();
        int32_t const rate = int32_t(format.format.nSamplesPerSec);
        // The duration counts units of 100 ns, 10,000,000 to the second: 30,000,000 at 44100 Hz
        // gives 132300 samples. An unknown duration becomes length 0.
        probed.length = format.duration > 0 ? format.duration * rate / 10000000 : 0;
        probed.rate = rate;
        probed.channels = format.format.nChannels;
        probed.bits = format.format.wBitsPerSample;
        probed.bytesPerSample = probed.bits / 8;
        probed.typeId = kFileTypeCompressedAudio;
        // The filler and the playing flag are set before playback starts, because
        // ReadPreviewAudioBuffer delivers nothing while `playing` is false.
        RegisterPlayModeFiller(kPlayMediaPreview, ReadPreviewAudioBuffer);
        preview.playing = true;
        s_playedMs = 0;
        s_playedAt = sound::SoundClockMs();
        // INT32_MAX stands in for a length, so the end comes from the filler returning 0 and not
        // from a sample count.
        return StartSourcePlayback(nullptr, callbackWindow, kPlayMediaPreview, probed.channels, probed.bits, nullptr,
                   0, rate, INT32_MAX)
            != 0;
    }

    /// Milliseconds the preview's sound has played; once it ended, where
    /// it ended.
    int64_t PlayedMs()
    {
        PlaybackUnit* unit = PlaybackUnitAt(0);
        if (PreviewPlays() && unit) {
            PlayClock const& clock = ThePlayClock();
            // The last reported position carried on by the ticks since that report: 1200 ms
            // reported at tick 5000 and read at tick 5030 gives 1230.
            int64_t const ms = int64_t(PlayClockTicks()) + clock.playedMs - clock.reportTime;
            // Never falls back when a new report lies behind the estimate, so the picture does not
            // jump backwards.
            s_playedMs = std::max<int64_t>(s_playedMs, ms);
            s_playedAt = sound::SoundClockMs();
            return s_playedMs;
        }
        // The sound ended before the picture: the time goes on from there.
        return s_playedMs + std::max<int64_t>(sound::SoundClockMs() - s_playedAt, 0);
    }

} // namespace

MediaPreview::MediaPreview() = default;
MediaPreview::~MediaPreview() = default;

MediaPreview* CurrentMediaPreview() { return s_preview.get(); }

bool MediaPreviewRunning()
{
    // A picture keeps the preview running after its sound has ended; a sound-only preview runs
    // just as long as unit 0 plays it.
    return s_preview && s_preview->playing && (s_preview->video || PreviewPlays());
}

void StopMediaPreview()
{
    if (!s_preview)
        return;
    // Stopped first, while the reader that the filler uses still exists.
    if (PreviewPlays())
        StopSourcePlayback();
    s_preview.reset();
}

void StopVideoPreview()
{
    if (PreviewPlays())
        StopSourcePlayback();
    if (s_preview && s_preview->video)
        s_preview.reset();
}

bool StartMediaPreview(const std::string& path, void* callbackWindow, std::function<void(const QImage&)> sink)
{
    if (s_preview) {
        // Worked out before the stop, which destroys the preview being compared. Starting the
        // running file again therefore only stops it and returns false; any other file replaces
        // it.
        bool const toggle = MediaPreviewRunning() && s_preview->fileName == path;
        StopMediaPreview();
        if (toggle)
            return false;
    }
    auto preview = std::make_unique<MediaPreview>();
    preview->fileName = path;
    auto video = std::make_unique<DSVideoStream>();
    if (sink)
        video->SetPictureSink(std::move(sink));
    if (video->Open(path, true) == 0) {
        preview->video = std::move(video);
        if (preview->video->HasSound()) {
            // The sound is read through its own reader, separate from the picture's decoder. If it
            // does not open, the picture plays silently by the sound clock.
            auto reader = std::make_unique<DirectShowAudioReader>();
            if (reader->OpenAudioFile(path) == 0)
                preview->reader = std::move(reader);
        }
        s_preview = std::move(preview);
        MediaPreview& current = *s_preview;
        current.playing = true;
        if (current.reader) {
            // Failed playback costs only the sound: the reader goes and the video keeps its
            // default clock.
            if (!PlaySound(current, callbackWindow))
                current.reader.reset();
            else
                current.video->SetClock(PlayedMs);
        }
        // Open took its origin from the sound clock, whose readings have nothing to do with
        // PlayedMs, so the origin is taken anew after the clock was exchanged.
        int64_t const start = 0;
        current.video->SetPosition(&start);
        current.video->DrawNextFrame();
        return true;
    }
    // The file has no video that opens, so it is tried as sound alone; here a failure to play ends
    // the preview altogether.
    auto reader = std::make_unique<DirectShowAudioReader>();
    if (reader->OpenAudioFile(path) != 0)
        return false;
    preview->reader = std::move(reader);
    s_preview = std::move(preview);
    if (!PlaySound(*s_preview, callbackWindow)) {
        s_preview.reset();
        return false;
    }
    return true;
}

int32_t ReadPreviewAudioBuffer(PlaybackUnit* unit, uint8_t* buffer, int32_t bytes)
{
    MediaPreview* preview = s_preview.get();
    // Silence first, so a partly filled buffer or an early return plays no leftover data.
    std::memset(buffer, 0, size_t(std::max(bytes, 0)));
    if (!preview || !preview->reader || !preview->playing)
        return 0;
    int32_t delivered = 0;
    if (preview->reader->AttachAudioBuffer(bytes, buffer, preview->format) == 0
        && preview->reader->ReadAudioBuffer(&delivered) == 0 && delivered > 0) {
        // The position counts sample frames: 4096 bytes of 16-bit stereo (4 bytes a frame) advance
        // it by 1024. The lower bound of 1 avoids a division by zero.
        if (unit)
            unit->mix.position += delivered / std::max<int32_t>(1, preview->format.nBlockAlign);
        return 1;
    }
    // The end of the sound: this buffer (silent) is the last; the unit ends
    // the playback when it comes back. A picture goes on to its own end.
    preview->reader.reset();
    // Clearing the flag lets the next TickMediaPreview drop a sound-only preview.
    if (!preview->video)
        preview->playing = false;
    return 0;
}

bool TickMediaPreview()
{
    MediaPreview* preview = s_preview.get();
    if (!preview)
        return false;
    if (!preview->video) {
        // A sound preview is over once its playback ended.
        if (!preview->playing || (!preview->reader && !PreviewPlays())) {
            s_preview.reset();
            return false;
        }
        return true;
    }
    if (!preview->playing)
        return false;
    // Also reached at the end of the picture, where sound that is still playing is stopped with
    // it.
    if (preview->video->DrawNextFrame() != 0) {
        StopMediaPreview();
        return false;
    }
    return true;
}

} // namespace vistrel
