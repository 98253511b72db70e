#pragma once
// The per-video import settings: a class of the source (standard, large,
// DirectShow-read), handling flags, and the opaque settings bytes of a
// reader's settings interface. The project model stores the record in the
// chunk "vdpr" of the video's ".avd" companion file: the 1472-byte record,
// then the settings bytes.
// Thread: the user-interface thread.

#include "media/interfaces/VideoStream.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vistrel {

/// {8D69F388-7DC9-4DAA-9A35-A5CC3E309887}
constexpr win::IID IID_IOVStreamSettings
    = { 0x8D69F388, 0x7DC9, 0x4DAA, { 0x9A, 0x35, 0xA5, 0xCC, 0x3E, 0x30, 0x98, 0x87 } };

/// The settings interface an external reader may offer beside IOVVideoStream.
class IOVStreamSettings : public win::IUnknown {
public:
    /// With a null buffer only `*size` is set; else the buffer is filled.
    virtual win::HRESULT GetSettings(void* buffer, uint64_t* size, int32_t reserved) = 0;
    virtual win::HRESULT SetSettings(const void* buffer, uint64_t size, int32_t reserved) = 0;
    /// `parameters` is the 56-byte block of ApplyVideoImportProperties.
    virtual win::HRESULT Configure(void* parameters) = 0;

protected:
    ~IOVStreamSettings() = default;
};

/// Bytes of the record in the chunk.
constexpr int32_t kVideoImportPropertiesBytes = 1472;

constexpr int32_t kSourceClassStandard = 1;
constexpr int32_t kSourceClassLarge = 2;
constexpr int32_t kSourceClassDirectShow = 4;

struct VideoImportProperties {
    int32_t recordSize = kVideoImportPropertiesBytes;
    int32_t sourceClass = 0;
    int32_t handlingFlags = 0;
    uint64_t settingsSize = 0; ///< only the low 32 bits are used
    uint8_t* settings = nullptr; ///< engine memory of type 12, owned by the record
    std::string name; ///< the video's name as the user gave it, at most 512 characters
};
/// The longest name the record keeps.
constexpr size_t kVideoImportNameChars = 512;

/// The 56-byte parameter block of the settings interface's Configure, with
/// the addresses it carries. Pointers are 64-bit here, so the frame header
/// address sits at offset 32 and the progress callback at 56; the block is
/// 64 bytes.
struct StreamConfigureBlock {
    int32_t kind = 7;
    uint8_t reserved4[28] = {};
    win::BITMAPINFOHEADER* frameHeader = nullptr;
    uint8_t reserved40[8] = {};
    int32_t framesPerSecond = 0;
    int32_t reserved52 = 0;
    IOVUserInterfaceCallback* progress = nullptr;
};
static_assert(offsetof(StreamConfigureBlock, frameHeader) == 32);
static_assert(offsetof(StreamConfigureBlock, framesPerSecond) == 48);

/// Creates `*record` when empty (classified by the stream's GetInfo) and
/// fills its settings bytes from the stream's settings interface when it
/// has none. True when something new was learnt.
bool GetVideoImportProperties(VideoImportProperties** record, IOVVideoStream* stream);

/// What the slideshow hands to the stream's Configure.
struct SlideshowFormat {
    double framesPerSecond = 0.0;
    int32_t width = 320; ///< current frame size of the video output
    int32_t height = 240;
    IOVUserInterfaceCallback* progress = nullptr;
};

/// Hands stored settings and, when `slideshow` is given, the slideshow's
/// format to the stream. E_FAIL without a settings interface; a failure of
/// set settings is returned at once; else Configure's result (S_OK without
/// a slideshow).
win::HRESULT ApplyVideoImportProperties(IOVVideoStream* stream, const SlideshowFormat* slideshow,
                                        const VideoImportProperties* record);

/// Frees the settings bytes and the record; `*record` becomes null.
void DeleteVideoImportProperties(VideoImportProperties** record);
/// Frees only the settings bytes and clears their size and address.
void FreeVideoImportSettings(VideoImportProperties* record);

/// The chunk "vdpr": the 1472-byte record (the settings address written as
/// 0, since an address means nothing in a file; the name from offset 332,
/// ended by a zero byte) and the settings bytes.
std::vector<uint8_t> VideoImportPropertiesChunk(const VideoImportProperties& record);
/// Reads a chunk body into a new record: min(size, 1472) bytes of record,
/// then min(remaining, stored size) settings bytes when the chunk is longer
/// and the stored size is not 0. Null when memory runs out.
VideoImportProperties* ReadVideoImportPropertiesChunk(std::span<const uint8_t> chunk);

} // namespace vistrel
