#pragma once
// Reading the undecoded samples of one stream of a media file in file order,
// as the container holds them (a DV frame, a block of PCM sound ...), for
// copying without decoding.
// Thread: one thread at a time per reader.

#include <cstdint>
#include <memory>
#include <string>

namespace vistrel {

/// One sample as stored; `data` belongs to the reader and stays valid until
/// its next Next or Close.
struct MediaPacket {
    const uint8_t* data = nullptr;
    int32_t size = 0;
    int64_t startTime = 0; ///< 100 ns from the start of the stream
    int64_t endTime = 0; ///< 100 ns; the start when the container states no length
    bool keyFrame = false;
};

enum class PacketStream { FirstVideo, FirstAudio };

class MediaPacketReader {
public:
    MediaPacketReader();
    ~MediaPacketReader();
    MediaPacketReader(const MediaPacketReader&) = delete;
    MediaPacketReader& operator=(const MediaPacketReader&) = delete;

    /// Opens `path` and chooses its first stream of the kind asked for; false
    /// (and closed) when the file does not open or has no such stream.
    bool Open(const std::string& path, PacketStream which);
    void Close();
    bool IsOpen() const;

    /// FFmpeg's name of the chosen stream's codec ("dvvideo", "pcm_s16le" ...).
    std::string CodecName() const;
    /// The chosen stream's index in the file.
    int32_t StreamIndex() const;

    /// The next sample of the chosen stream: 1 with `packet` filled, 0 at the
    /// end of the stream, -1 when the file cannot be read further.
    int Next(MediaPacket& packet);

private:
    struct State;
    std::unique_ptr<State> m;
};

} // namespace vistrel
