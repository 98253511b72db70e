/*
 * Moves a video's import settings between the reader's settings interface, an in-memory record and
 * the byte chunk kept in the project. A record is either classified from a stream or read from a
 * chunk, its settings bytes are fetched when it has none, and it is later handed back to a stream
 * or written out. The record owns its settings bytes through a raw pointer, so pointer and size
 * must change together and the bytes must be freed before the record is deleted.
 */
#include "media/VideoImportProperties.h"

#include "engine/core/Memory.h"
#include "media/readers/VideoConversion.h"
#include "platform/com/ComPtr.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vistrel {

namespace {

    // Byte positions inside the stored record. The name may take 512 bytes from 332, so it ends
    // before 844, well short of the size at 1456.
    constexpr size_t kClassOffset = 324;
    constexpr size_t kFlagsOffset = 328;
    constexpr size_t kNameOffset = 332;
    constexpr size_t kSettingsSizeOffset = 1456;
    constexpr size_t kSettingsAddressOffset = 1464;

    // Writes the lowest byte first whatever the machine's own order: 1472, which is 0x5C0, becomes
    // C0 05 00 00.
    void Store32(uint8_t* p, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = uint8_t(v >> (8 * i));
    }
    // The top byte is widened to unsigned before its shift, because 0x80 shifted by 24 would not
    // fit a signed int.
    uint32_t Load32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

    // A null stream and a stream without the interface both give an empty pointer, so callers test
    // just the pointer.
    win::ComPtr<IOVStreamSettings> SettingsOf(IOVVideoStream* stream)
    {
        win::ComPtr<IOVStreamSettings> settings;
        if (stream)
            stream->QueryInterface(IID_IOVStreamSettings, settings.ReleaseAndGetVoidAddress());
        return settings;
    }

    int32_t SettingsBytes(const VideoImportProperties& r) { return int32_t(uint32_t(r.settingsSize)); }

} // namespace

// If the record cannot be allocated, the caller's pointer stays as it was. If GetInfo fails, the
// new record is still handed over, with class 0.
bool GetVideoImportProperties(VideoImportProperties** record, IOVVideoStream* stream)
{
    if (!record)
        return false;
    bool learnt = false;
    VideoImportProperties* r = *record;
    if (!r) {
        r = new (std::nothrow) VideoImportProperties {};
        if (!r)
            return false;
        if (stream) {
            VideoStreamInfo info {};
            if (stream->GetInfo(&info) == win::S_OK) {
                bool const tall = win::RectHeight(info.frameRect) >= 480;
                // DV is tested before the height, so it gets its class at any frame size. Other
                // AVI files need at least 480 rows for the large class.
                if (info.sourceKind == kSourceDvAvi) {
                    r->sourceClass = kSourceClassDirectShow;
                    r->handlingFlags = 8;
                } else if ((info.sourceKind == kSourceAvi || info.sourceKind == kSourceOwnFormat) && tall) {
                    r->sourceClass = kSourceClassLarge;
                    r->handlingFlags = 8;
                } else {
                    r->sourceClass = kSourceClassStandard;
                    r->handlingFlags = 1;
                }
                r->recordSize = kVideoImportPropertiesBytes;
                learnt = true;
            }
        }
    }
    if (stream && (!r->settings || SettingsBytes(*r) == 0)) {
        if (win::ComPtr<IOVStreamSettings> settings = SettingsOf(stream)) {
            uint64_t size = 0;
            // The first call asks only for the size. The upper bound is there because the
            // allocator takes a signed 32-bit count.
            if (settings->GetSettings(nullptr, &size, 0) == win::S_OK && uint32_t(size) != 0
                && uint32_t(size) < uint32_t(INT32_MAX)) {
                FreeVideoImportSettings(r);
                auto* bytes = static_cast<uint8_t*>(MyGlobalAllocMemPtr(int32_t(uint32_t(size)), kMemTemporary));
                if (bytes) {
                    r->settings = bytes;
                    r->settingsSize = uint32_t(size);
                    settings->GetSettings(bytes, &size, 0);
                    learnt = true;
                }
            }
        }
    }
    *record = r;
    return learnt;
}

win::HRESULT ApplyVideoImportProperties(IOVVideoStream* stream, const SlideshowFormat* slideshow,
                                        const VideoImportProperties* record)
{
    win::ComPtr<IOVStreamSettings> settings = SettingsOf(stream);
    if (!settings)
        return win::E_FAIL;
    if (record && record->settings && SettingsBytes(*record) != 0) {
        win::HRESULT const hr = settings->SetSettings(record->settings, uint32_t(record->settingsSize), 0);
        if (win::FAILED(hr))
            return hr;
    }
    if (!slideshow)
        return win::S_OK;
    win::BITMAPINFOHEADER header = ZeroHeader();
    header.biWidth = slideshow->width;
    header.biHeight = slideshow->height;
    StreamConfigureBlock block;
    // The block carries the address of a local header, which is valid only until this function
    // returns.
    block.frameHeader = &header;
    block.framesPerSecond = int32_t(slideshow->framesPerSecond);
    block.progress = slideshow->progress;
    return settings->Configure(&block);
}

void FreeVideoImportSettings(VideoImportProperties* record)
{
    if (!record)
        return;
    // The size is passed along with the pointer when freeing, so both are cleared only afterwards.
    if (record->settings)
        MyGlobalFreeMem(record->settings, SettingsBytes(*record), kMemTemporary);
    record->settings = nullptr;
    record->settingsSize = 0;
}

void DeleteVideoImportProperties(VideoImportProperties** record)
{
    if (!record || !*record)
        return;
    FreeVideoImportSettings(*record);
    delete *record;
    *record = nullptr;
}

std::vector<uint8_t> VideoImportPropertiesChunk(const VideoImportProperties& record)
{
    // A size without a pointer counts as 0, so nothing is copied from null.
    uint32_t const settingsBytes = record.settings ? uint32_t(record.settingsSize) : 0;
    std::vector<uint8_t> chunk(size_t(kVideoImportPropertiesBytes) + settingsBytes, 0);
    Store32(&chunk[4], uint32_t(record.recordSize));
    Store32(&chunk[kClassOffset], uint32_t(record.sourceClass));
    Store32(&chunk[kFlagsOffset], uint32_t(record.handlingFlags));
    std::memcpy(&chunk[kNameOffset], record.name.data(), std::min(record.name.size(), kVideoImportNameChars));
    Store32(&chunk[kSettingsSizeOffset], settingsBytes);
    Store32(&chunk[kSettingsAddressOffset], 0);
    if (settingsBytes)
        std::memcpy(&chunk[size_t(kVideoImportPropertiesBytes)], record.settings, settingsBytes);
    return chunk;
}

VideoImportProperties* ReadVideoImportPropertiesChunk(std::span<const uint8_t> chunk)
{
    auto* r = new (std::nothrow) VideoImportProperties {};
    if (!r)
        return nullptr;
    // Starting from zeros lets a short chunk load: fields beyond its end read as 0.
    uint8_t bytes[kVideoImportPropertiesBytes] = {};
    size_t const recordBytes = std::min(chunk.size(), size_t(kVideoImportPropertiesBytes));
    std::memcpy(bytes, chunk.data(), recordBytes);
    r->recordSize = int32_t(Load32(&bytes[4]));
    r->sourceClass = int32_t(Load32(&bytes[kClassOffset]));
    r->handlingFlags = int32_t(Load32(&bytes[kFlagsOffset]));
    const char* name = reinterpret_cast<const char*>(&bytes[kNameOffset]);
    r->name.assign(name, strnlen(name, kVideoImportNameChars));
    uint32_t const stored = Load32(&bytes[kSettingsSizeOffset]);
    size_t const remaining = chunk.size() - recordBytes;
    // The stored size is not relied on alone. A chunk of 1500 bytes has 28 left after the record,
    // so a stored size of 100 still copies 28.
    size_t const take = std::min<size_t>(remaining, stored);
    if (take > 0 && take < size_t(INT32_MAX)) {
        r->settings = static_cast<uint8_t*>(MyGlobalAllocMemPtr(int32_t(take), kMemTemporary));
        if (r->settings) {
            std::memcpy(r->settings, chunk.data() + recordBytes, take);
            r->settingsSize = take;
        }
    }
    return r;
}

} // namespace vistrel
