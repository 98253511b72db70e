#pragma once
// What video projects ask of a video file reader: open a file for 24-bit
// frames, tell its frame size, rate and length, and hand out the frame at a
// time. The readers themselves belong to the media import subsystem, which
// registers a factory here at start-up (it makes one reader per file from
// the import module that takes the file). Without a factory no reader can be
// made, so no video project can be created.
//
// Thread: the user-interface thread.

#include "imaging/PackedDIB.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vistrel {

struct ProjektInfo;

/// What a reader reports of its stream.
struct VideoReaderInfo {
    int32_t width = 0; ///< from the stream's frame rectangle
    int32_t height = 0;
    double framesPerSecond = 0.0;
    uint32_t kind = 0; ///< the reader's source kind word
};

/// The import module a reader's stream comes from: its identifier and name
/// as its plug-in description gives them.
struct VideoReaderModule {
    win::GUID id {};
    std::string name;
};

/// One open (or openable) reader of one file.
class VideoFrameReader {
public:
    virtual ~VideoFrameReader() = default;
    /// Hands the stored import properties of `video` (may be null) and the
    /// frame rate `referenceFps` (0: none) to the reader, opens `path` for
    /// 24-bit RGB with `decodeFlags` and starts it. False, closed, when any
    /// step fails.
    virtual bool Open(const std::string& path, uint32_t decodeFlags, ProjektInfo* video, double referenceFps) = 0;
    /// Stops and closes the stream; closing a closed reader does nothing.
    virtual void Close() = 0;
    /// The stream's information; false when the reader cannot tell.
    virtual bool GetInfo(VideoReaderInfo& info) = 0;
    /// The end of the stream's time range in milliseconds; false when
    /// unknown.
    virtual bool TimeRangeEndMs(int64_t& ms) = 0;
    /// The frame at `ms` milliseconds: a picture owned by the reader, valid
    /// until the next GetFrame or Close; null when the stream gives none.
    virtual PackedDIB* GetFrame(int64_t ms) = 0;
    /// The frame on screen at `us` microseconds: the one whose time from its
    /// start to the next frame's start holds `us`. The default asks GetFrame
    /// for the millisecond `us` falls in, rounded up (a reader timing its
    /// frames in milliseconds starts a frame on one).
    virtual PackedDIB* GetFrameAtUs(int64_t us) { return GetFrame(us >= 0 ? (us + 999) / 1000 : -(-us / 1000)); }
    /// The frame at `ms` as the reader holds it, unconverted (a DV reader's
    /// decoder output), for an export that copies it directly: owned by the
    /// reader like GetFrame's. Null when the reader gives none; a reader
    /// that keeps no frame of its own gives none.
    virtual PackedDIB* GetFrameAsHeld(int64_t) { return nullptr; }
    /// Takes the reader's import properties into `video` (creating its
    /// record when it has none). True when they were created or changed.
    virtual bool RefreshImportProperties(ProjektInfo* video) = 0;
    /// The two flag words of the import properties of `video` (its source
    /// class and its handling flags); false when it has none.
    virtual bool ImportPropertyFlags(const ProjektInfo* video, int32_t& first, int32_t& second) = 0;
    /// Frees the import properties record of `video` (with the project).
    virtual void FreeImportProperties(ProjektInfo* video) = 0;
    /// The import module of the stream, from its plug-in description; false
    /// when the stream offers none.
    virtual bool ImportModule(VideoReaderModule&) { return false; }
};

/// Makes readers; registered by the media import subsystem.
class VideoReaderFactory {
public:
    virtual ~VideoReaderFactory() = default;
    /// A new, unopened reader from the import module that takes the file at
    /// `path`, or null when no module does.
    virtual std::unique_ptr<VideoFrameReader> CreateReader(const std::string& path) = 0;
    /// The body of the "vdpr" chunk of the video's companion file for the
    /// import properties of `video`: the record, then its settings block.
    /// Empty when it has none (always so for the default: a factory whose
    /// readers keep no import properties).
    virtual std::vector<uint8_t> ImportPropertiesChunk(const ProjektInfo* video);
    /// Replaces the import properties of `video` by those of a "vdpr" body.
    /// False, nothing changed, when they were not taken (the default takes
    /// none).
    virtual bool TakeImportPropertiesChunk(ProjektInfo* video, std::span<const uint8_t> chunk);
    /// Frees the import properties of `video`; the default has none to free.
    virtual void FreeImportProperties(ProjektInfo* video);
};

/// Bytes of the import properties record at the start of a "vdpr" body; a
/// longer body carries a settings block after it.
constexpr size_t kImportPropertiesRecordBytes = 1472;

/// Registers `factory` (not owned; it must outlive its registration). Null
/// removes it.
void RegisterVideoReaderFactory(VideoReaderFactory* factory);
/// A new reader for `path`, or null (no factory, or no module takes it).
std::unique_ptr<VideoFrameReader> CreateVideoReader(const std::string& path);
/// The registered factory's import-property calls (nothing without one).
std::vector<uint8_t> VideoImportPropertiesChunk(const ProjektInfo* video);
bool TakeVideoImportPropertiesChunk(ProjektInfo* video, std::span<const uint8_t> chunk);
void FreeVideoImportProperties(ProjektInfo* video);

} // namespace vistrel
