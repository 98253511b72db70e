#pragma once
// Writes one Windows Media file: an ASF file through FFmpeg's asf muxer with
// a Windows Media Audio 2 stream (wmav2) and, for a profile with pictures, a
// Windows Media Video stream (wmv2), plus the clip's descriptive attributes.
// The muxer writes the file's index itself.
//
// The file is written under a temporary name beside its target and takes
// the target's name when Close completes it; a file given up (Abort, a
// failed Close, the writer destroyed while open) is removed and an earlier
// file of the target's name stays as it was.
//
// Input frames are packed pictures, 24-bit RGB rows bottom-up (or top-down
// with a negative height), 32-bit RGB, or 16-bit YUY2 rows top-down, scaled
// to the profile's size; input sound is interleaved 16-bit PCM of any rate
// and channel count, converted to the profile's.
//
// Thread: one caller at a time.

#include "imaging/PackedDIB.h"
#include "media/interfaces/ExportInterfaces.h"
#include "media/writers/wm/WindowsMediaProfiles.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vistrel {

/// The descriptive attributes of a clip; empty ones are not written.
struct WMAttributes {
    std::string title;
    std::string author;
    std::string copyright;
    std::string description;
};

class AsfFileWriter {
public:
    AsfFileWriter();
    ~AsfFileWriter();
    AsfFileWriter(const AsfFileWriter&) = delete;
    AsfFileWriter& operator=(const AsfFileWriter&) = delete;

    /// Creates the file at `path` for `profile`, taking sound in `input`
    /// (16-bit PCM). False (nothing left behind) when the folder cannot take
    /// the file or an encoder refuses the profile; `error` says why.
    bool Open(const std::string& path, const WMProfile& profile, const WAVEFORMATEX& input,
        const WMAttributes& attributes, std::string* error = nullptr);
    bool IsOpen() const;

    /// Encodes one frame at position `frameNumber` (in frames of the
    /// profile's rate). Nothing for a sound-only profile (true).
    bool WriteVideo(const PackedDIB* frame, uint32_t frameNumber);
    /// Encodes `frames` sample frames of the input format.
    bool WriteAudio(const int16_t* samples, int32_t frames);

    /// Drains the encoders, completes the file and gives it its name. False
    /// when the file could not be completed (it is then removed). A writer
    /// that is not open does nothing and answers false.
    bool Close();
    /// Gives the open file up and removes it.
    void Abort();

    /// Compressed bytes written so far.
    int64_t BytesWritten() const;

private:
    struct State;
    std::unique_ptr<State> m;
};

} // namespace vistrel
