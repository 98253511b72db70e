/*
 * Supplies what a video-effect plug-in needs from its host: function tables, shared text buffers,
 * image descriptions and size-prefixed memory blocks. InitVideoFxCall points a call record at the
 * shared tables and buffers, and FillFxImage describes a picture buffer to the plug-in. Instance
 * data is made with PlugInAlloc, whose first four bytes hold the block's size; copying, saving and
 * freeing all rely on that word. The tables, buffers and image records exist once and are shared
 * by all calls.
 */
#include "video/transitions/VideoFxHost.h"

#include "engine/core/Memory.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

    constexpr int32_t kPlugInMemory = kMemPictureBlock;
    constexpr size_t kTextBytes = 260;

    int32_t HostCallback() { return 0; }
    void Nothing() { }
    void* MainWindowHandle() { return nullptr; }

    // Writes each source byte shifted right by one, as a signed byte, over
    // (destination bottom - 1) rows of destination row bytes.
    void HalfCopy(VideoFxImage** source, VideoFxImage** destination)
    {
        if (!source || !destination || !*source || !*destination)
            return;
        const VideoFxImage& d = **destination;
        // The count comes from the destination alone, so the source must hold at least as many
        // bytes. A bottom of 0 or 1 copies nothing.
        int64_t const count = int64_t(std::max(d.bottom - 1, 0)) * std::max(d.rowBytes, 0);
        auto const* from = reinterpret_cast<const int8_t*>((*source)->pixels);
        auto* to = reinterpret_cast<int8_t*>(d.pixels);
        if (!from || !to)
            return;
        for (int64_t i = 0; i < count; ++i)
            to[i] = int8_t(from[i] >> 1);
    }

    // Gives a fresh zeroed block and does not carry the old contents over. A handle whose block is
    // null stays null, and a failed allocation leaves it null after the old block is gone.
    void Replace(void** handle, uint32_t size)
    {
        if (!handle || !*handle)
            return;
        PlugInFree(*handle);
        *handle = PlugInAlloc(size);
    }

    // Returns 1 only if a new block was made; an empty handle and a failed allocation both give 0.
    int32_t ReplaceChecked(void** handle, uint32_t size)
    {
        if (!handle || !*handle)
            return 0;
        Replace(handle, size);
        return *handle ? 1 : 0;
    }

    uint32_t HandleSize(void** handle) { return handle ? ReadUInt32LE(*handle) : 0; }

    void FreeHandle(void** handle)
    {
        if (handle)
            PlugInFree(*handle);
    }

    // The host-owned slot of memory entry 4; a new allocation replaces the
    // block it held.
    void** AllocInSlot(uint32_t size)
    {
        static void* s_slot = nullptr;
        // Each call frees the block of the previous one and returns the same slot address, so a
        // handle kept from an earlier call now leads to the new block. The returned address is not
        // null even when the allocation failed; the slot then holds null.
        PlugInFree(s_slot);
        s_slot = PlugInAlloc(size);
        return &s_slot;
    }

    uint8_t* ImagePixels(VideoFxImage** image) { return image && *image ? (*image)->pixels : nullptr; }

    void ImageRegion(VideoFxImage** image, int32_t* rectangle)
    {
        if (!image || !*image || !rectangle)
            return;
        rectangle[0] = (*image)->left;
        rectangle[1] = (*image)->top;
        rectangle[2] = (*image)->right;
        rectangle[3] = (*image)->bottom;
    }

    int32_t ImageRowBytes(VideoFxImage** image) { return image && *image ? (*image)->rowBytes : 0; }

    struct SharedBlocks {
        VideoFxServices* services = nullptr;
        VideoFxFunctions* functions = nullptr;
        char* folder = nullptr;
        char* name = nullptr;
    };

    // Created once, kept until the program ends (the plug-ins may keep the
    // addresses).
    SharedBlocks& Shared()
    {
        static SharedBlocks s_blocks = [] {
            SharedBlocks b;
            // The initializers are positional, so their order must match the members of the table
            // that plug-ins call through.
            static VideoFxMemoryTable memory { PlugInAlloc, Replace, ReadUInt32LE, PlugInFree, AllocInSlot,
                ReplaceChecked, HandleSize, FreeHandle };
            static VideoFxWindowTable window { Nothing, MainWindowHandle };
            static VideoFxImageTable image { ImagePixels, ImageRegion, ImageRowBytes };
            static VideoFxFunctions functions { 1, 0, &memory, &window, &image };
            static VideoFxServices services {};
            services.fourteen = 14;
            services.halfCopy = HalfCopy;
            // Indexed: the block is packed, so no reference may bind to an entry.
            for (size_t i = 0; i < 8; ++i)
                services.nothing[i] = Nothing;
            static char folder[kTextBytes] = {};
            static char name[kTextBytes] = {};
            b.services = &services;
            b.functions = &functions;
            b.folder = folder;
            b.name = name;
            return b;
        }();
        return s_blocks;
    }

    // Rounds 24-bit rows up to a multiple of four: width 5 gives 15 bytes of pixels and 16 per
    // row. The 64-bit product keeps large widths from overflowing before the rounding.
    int32_t RowBytesOf(int32_t width) { return int32_t((int64_t(width) * 3 + 3) & ~int64_t(3)); }

} // namespace

// There is one set of three image records for the whole program. Filling them again overwrites the
// previous description, so a caller fills them just before each plug-in call.
VideoFxImages& SharedFxImages()
{
    static VideoFxImage s_images[3] = {};
    static VideoFxImages s_shared { &s_images[0], &s_images[1], &s_images[2] };
    return s_shared;
}

void InitVideoFxCall(VideoFxCall& call)
{
    // Zeroing also drops any instance data pointer without freeing it, so a record that owns data
    // must go through FreeInstanceData first.
    std::memset(&call, 0, sizeof call);
    call.hostCallback = HostCallback;
    call.services = Shared().services;
    call.functions = Shared().functions;
    call.pluginFolder = Shared().folder;
    call.objectName = Shared().name;
}

char* PlugInFolderBuffer() { return Shared().folder; }
char* ObjectNameBuffer() { return Shared().name; }

// Width, height and row size describe the whole picture, while the region only marks the part to
// work on. The depth is set to 24 whatever the picture says, so the pixels must be in that format.
void FillFxImage(VideoFxImage& image, const PackedDIB* picture, uint8_t* pixels, const win::RECT& region)
{
    image = VideoFxImage {};
    image.left = region.left;
    image.top = region.top;
    image.right = region.right;
    image.bottom = region.bottom;
    image.width = picture ? DIBWidth(picture) : 0;
    image.height = picture ? DIBHeight(picture) : 0;
    image.rowBytes = RowBytesOf(image.width);
    image.bitsPerPixel = 24;
    image.pixels = pixels;
}

// Here the image is the region itself, for pixels that hold nothing else: left 10 and right 30
// give a width of 20 and 60 bytes per row.
void FillFxImageForRegion(VideoFxImage& image, const PackedDIB* picture, uint8_t* pixels, const win::RECT& region)
{
    FillFxImage(image, picture, pixels, region);
    image.width = region.right - region.left;
    image.height = region.bottom - region.top;
    image.rowBytes = RowBytesOf(image.width);
}

void* PlugInAlloc(uint32_t size)
{
    // The size includes its own four-byte word, so anything smaller cannot hold it; the upper
    // bound is the allocator's signed size parameter. A request for 20 leaves 16 usable bytes
    // after the word.
    if (size < 4 || size > uint32_t(INT32_MAX))
        return nullptr;
    void* block = MyGlobalAllocMemPtr(int32_t(size), kPlugInMemory);
    if (!block)
        return nullptr;
    std::memset(block, 0, size);
    StoreLe32(static_cast<uint8_t*>(block), size);
    return block;
}

void PlugInFree(void* block)
{
    // The size handed back to the allocator is read from the block, so code that fills a block
    // must leave its first four bytes alone.
    if (block)
        MyGlobalFreeMem(block, int32_t(ReadUInt32LE(block)), kPlugInMemory);
}

uint32_t ReadUInt32LE(const void* block) { return block ? LoadLe32(static_cast<const uint8_t*>(block)) : 0; }

void CopyInstanceData(VideoFxCall& destination, const VideoFxCall& source)
{
    // Copying a record onto itself has to stop here, since the next step would free the very data
    // to be copied.
    if (&destination == &source)
        return;
    FreeInstanceData(destination);
    uint32_t const size = ReadUInt32LE(source.instanceData);
    // A source without data leaves the destination empty, its old data already freed.
    if (size < 4)
        return;
    destination.instanceData = PlugInAlloc(size);
    if (destination.instanceData)
        std::memcpy(destination.instanceData, source.instanceData, size);
}

std::vector<uint8_t> InstanceDataBytes(const VideoFxCall& call)
{
    uint32_t const size = ReadUInt32LE(call.instanceData);
    if (size < 4)
        return {};
    auto const* bytes = static_cast<const uint8_t*>(call.instanceData);
    return std::vector<uint8_t>(bytes, bytes + size);
}

void SetInstanceData(VideoFxCall& call, std::span<const uint8_t> bytes)
{
    // The old data is freed before the bytes are read, so the span must not point into this
    // record's own instance data.
    FreeInstanceData(call);
    if (bytes.size() < 4)
        return;
    call.instanceData = PlugInAlloc(uint32_t(bytes.size()));
    if (call.instanceData) {
        // The size word is the block's own, whatever the bytes say.
        std::memcpy(static_cast<uint8_t*>(call.instanceData) + 4, bytes.data() + 4, bytes.size() - 4);
    }
}

void FreeInstanceData(VideoFxCall& call)
{
    PlugInFree(call.instanceData);
    // With the pointer cleared, a repeated call does nothing, because PlugInFree ignores null.
    call.instanceData = nullptr;
}

} // namespace vistrel
