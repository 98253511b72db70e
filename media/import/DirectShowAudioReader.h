#pragma once
// The reader of compressed sound (MP3, Windows Media Audio, AAC, Vorbis,
// AIFF, the sound of video files) for the import and the media-file
// preview: it decodes the file's primary sound stream into 16-bit PCM at
// the stream's own rate, mono or stereo (more channels are mixed down), and
// fills a buffer the caller attaches, one buffer per read.
//
// The duration is the container's, in units of 100 ns, and may be an
// estimate; a stream whose container states none reports the no-duration
// switch. Reads go on until the decoder runs dry, whatever the duration.
// Thread: one thread at a time per reader.

#include "media/decoding/SoundDecoder.h"
#include "media/interfaces/ExportInterfaces.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

/// Time formats of SetReaderTimeFormat.
constexpr int32_t kReaderTimeMedia = 1; ///< units of 100 ns
constexpr int32_t kReaderTimeFrame = 2; ///< sample frames

/// What GetAudioFormat reports.
struct AudioReaderFormat {
    WAVEFORMATEX format {}; ///< PCM: tag 1, channels, rate, bytes a second, block align, 16 bits, extra 0
    int32_t hasClock = 0; ///< the stream runs on a clock of its own: never, decoding is as fast as it goes
    int64_t duration = 0; ///< 100 ns units; 0 without duration
};

class DirectShowAudioReader {
public:
    /// Closes what is open and opens `path`: 0 on success, 1 when the file
    /// has no decodable sound or does not open.
    int32_t OpenAudioFile(const std::string& path);
    /// 1 for a null record, else 0.
    int32_t GetAudioFormat(AudioReaderFormat* out) const;
    /// Reads go into `buffer` of `bytes` bytes (the caller's) in `format`,
    /// which must be the reader's own; 1 when nothing is open, the buffer
    /// is missing or the format is another.
    int32_t AttachAudioBuffer(int32_t bytes, uint8_t* buffer, const WAVEFORMATEX& format);
    /// Fills the attached buffer: 0 with the bytes delivered (the rest of
    /// the buffer zero), or 1 with 0 bytes at the end of the stream or on a
    /// failure.
    int32_t ReadAudioBuffer(int32_t* delivered);
    /// 0 for kReaderTimeMedia and kReaderTimeFrame (remembered), else 1.
    int32_t SetReaderTimeFormat(int32_t format);
    int32_t TimeFormat() const { return m_timeFormat; }
    /// The current read position and the stop position (the duration) in
    /// the remembered time format.
    int64_t CurrentPosition() const;
    int64_t StopPosition() const;
    void CloseAudioReader();

    bool NoDuration() const { return m_noDuration; }

private:
    int64_t FromFrames(int64_t frames) const;

    SoundDecoder m_decoder;
    WAVEFORMATEX m_format {};
    int64_t m_duration = 0;
    bool m_noDuration = true;
    int32_t m_timeFormat = kReaderTimeFrame;
    uint8_t* m_buffer = nullptr;
    int32_t m_bufferBytes = 0;
    std::vector<uint8_t> m_pending; ///< decoded, not yet handed out
    size_t m_pendingAt = 0;
    int64_t m_framesRead = 0;
    bool m_ended = false;
};

} // namespace vistrel
