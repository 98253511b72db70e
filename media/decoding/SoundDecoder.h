#pragma once
// The one decoding core behind every reader of sound: FFmpeg's demuxer and
// decoder reading the first decodable sound stream of a file, handing out
// its samples piece by piece as interleaved 16-bit PCM at the stream's own
// sample rate. Mono stays mono; anything with more channels is mixed down to
// stereo; float and planar decoders are converted.
//
// Opening decodes up to the first piece of sound, so that the format handed
// out is the one the decoder really delivers (a container's header may say
// otherwise). The duration is what the container says and may be an
// estimate from the bit rate: callers take it as a first size and a
// progress range, never as a limit.
// Thread: one thread at a time per decoder.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {

class SoundDecoder {
public:
    enum class Opened {
        Sound, ///< the format is known and the first piece waits
        NoSound, ///< the file opens but has no decodable sound stream (or it holds no samples)
        Failed, ///< the file does not open, or decoding failed
    };
    enum class Step {
        More, ///< a piece of samples was appended (it may be empty)
        End, ///< the stream ended; nothing more comes
        Failed, ///< reading or decoding failed
    };

    SoundDecoder();
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    Opened Open(const std::string& path);
    void Close();
    bool IsOpen() const;

    /// 1 or 2.
    int32_t Channels() const;
    int32_t Rate() const;
    /// The sound stream's duration in microseconds as the container states
    /// or estimates it; 0 when unknown.
    int64_t DurationUs() const;

    /// Decodes the next packet of the stream and appends its samples
    /// (interleaved 16-bit, native order) to `out`.
    Step Decode(std::vector<uint8_t>& out);

    /// How far the reading is, by the time of the last packet read against
    /// the duration: 16.16 fixed point (0x10000 = all); 0 without duration.
    int64_t FractionDone() const;

private:
    struct State;
    std::unique_ptr<State> m;
};

} // namespace vistrel
