#include "media/ovv/JpegFrameCoding.h"

#include "media/ovv/JpgPerformanceLog.h"
#include "video/PerformanceMeter.h"

#include "imaging/JpegDecoder.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <span>
#include <vector>

namespace vistrel {

namespace {

    // The library's error manager: an error jumps back to the call that
    // started the library; nothing is printed.
    struct ErrorManager {
        jpeg_error_mgr pub; // first: the library hands its address back
        std::jmp_buf jump;
    };

    void JumpOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
    void ShowNothing(j_common_ptr) { }

    // The destination manager and the record it writes into, side by side,
    // so that the callbacks find the record from the library's pointer.
    struct Destination {
        jpeg_destination_mgr pub; // first
        JpegMemoryDestination* memory;
    };

    JpegMemoryDestination& MemoryOf(j_compress_ptr info)
    {
        return *reinterpret_cast<Destination*>(info->dest)->memory;
    }

    // Room for the picture's bytes after the reserve; a block that is
    // already large enough is kept.
    void InitDestination(j_compress_ptr info)
    {
        JpegMemoryDestination& memory = MemoryOf(info);
        int64_t const needed = int64_t(memory.reserve) + int64_t(info->image_width) * info->image_height * 3;
        if (memory.capacity < needed) {
            std::free(memory.data);
            memory.data = static_cast<uint8_t*>(std::malloc(size_t(needed)));
            memory.capacity = memory.data ? needed : 0;
            if (!memory.data)
                ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
        }
        info->dest->next_output_byte = memory.data + memory.reserve;
        info->dest->free_in_buffer = size_t(memory.capacity - memory.reserve);
        memory.used = 0;
        memory.state = 2;
    }

    // The block is full: it doubles, keeping what was written, so that a
    // stream larger than the picture's own bytes (a tiny or very noisy
    // frame at high quality) still fits.
    boolean GrowDestination(j_compress_ptr info)
    {
        JpegMemoryDestination& memory = MemoryOf(info);
        int64_t const old = memory.capacity;
        int64_t const grown = old * 2;
        auto* data = static_cast<uint8_t*>(std::realloc(memory.data, size_t(grown)));
        if (!data)
            ERREXIT1(info, JERR_OUT_OF_MEMORY, 1);
        memory.data = data;
        memory.capacity = grown;
        memory.used = old;
        info->dest->next_output_byte = data + old;
        info->dest->free_in_buffer = size_t(grown - old);
        return TRUE;
    }

    void TermDestination(j_compress_ptr info)
    {
        JpegMemoryDestination& memory = MemoryOf(info);
        memory.used = info->dest->next_output_byte - memory.data;
        memory.state = 3;
    }

    // One compression. Only plain data lives in this frame, so the error
    // jump skips no destructor.
    bool Compress(jpeg_compress_struct& info, ErrorManager& errors, Destination& destination, JSAMPROW* rows,
        int32_t width, int32_t height, int32_t quality)
    {
        info.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = JumpOnError;
        errors.pub.output_message = ShowNothing;
        volatile bool created = false; // read after the jump
        if (setjmp(errors.jump)) {
            if (created)
                jpeg_destroy_compress(&info);
            return false;
        }
        jpeg_create_compress(&info);
        created = true;
        destination.pub.init_destination = InitDestination;
        destination.pub.empty_output_buffer = GrowDestination;
        destination.pub.term_destination = TermDestination;
        info.dest = &destination.pub;
        info.image_width = JDIMENSION(width);
        info.image_height = JDIMENSION(height);
        info.input_components = 3;
        info.in_color_space = JCS_EXT_BGR;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, quality, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height)
            jpeg_write_scanlines(&info, rows + info.next_scanline, info.image_height - info.next_scanline);
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        return true;
    }

} // namespace

void FreeJpegCodecState(JpegCodecState& state)
{
    if (state.destination) {
        std::free(state.destination->data);
        state.destination->state = 0;
        delete state.destination;
        state.destination = nullptr;
    }
    FreeFrameDIB(state.decoded);
    state.decoded = nullptr;
}

int32_t EncodeJpegFrame(JpegCodecState& state, uint8_t** out, int64_t* byteCount, const uint8_t* header,
    const uint8_t* pixels, int32_t quality, int32_t, int32_t)
{
    if (!out || !byteCount || !header || !pixels || *byteCount < 0 || *byteCount > INT32_MAX)
        return 0;
    int32_t const width = DIBWidth(header);
    int32_t const signedHeight = DIBHeight(header);
    // Sides beyond what JPEG can hold are the library's to refuse.
    if (width <= 0 || signedHeight == 0 || signedHeight == INT32_MIN || DIBBitCount(header) != 24)
        return 0;
    int32_t const height = signedHeight < 0 ? -signedHeight : signedHeight;
    if (!state.destination) {
        state.destination = new (std::nothrow) JpegMemoryDestination();
        if (!state.destination)
            return 0;
    }
    state.destination->reserve = int32_t(*byteCount);

    // Scanline 0 is the top row: the last stored row of a bottom-up picture.
    int64_t const stride = DIBRowStride(width, 24);
    std::vector<JSAMPROW> rows(static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        int64_t const stored = signedHeight > 0 ? height - 1 - y : y;
        rows[size_t(y)] = const_cast<JSAMPROW>(pixels + stored * stride);
    }
    jpeg_compress_struct info {};
    ErrorManager errors {};
    Destination destination {};
    destination.memory = state.destination;
    CFilePerformanceMeter* meter = JpgEncodingLog();
    if (meter)
        meter->Start();
    bool const compressed = Compress(info, errors, destination, rows.data(), width, height, std::clamp(quality, 1, 100));
    if (meter)
        meter->Stop();
    if (!compressed)
        return 0;
    *out = state.destination->data;
    *byteCount = state.destination->used - state.destination->reserve;
    return 1;
}

int32_t DecodeJpegFrame(JpegCodecState& state, const uint8_t* bytes, int64_t byteCount, PackedDIB** out)
{
    if (!bytes || !out || byteCount <= 0)
        return 0;
    std::span<const uint8_t> const file(bytes, size_t(byteCount));
    JpegSize size;
    if (!ReadJpegSize(file, size) || !JpegSizeFitsFile(file, size))
        return 0;
    if (!state.decoded || DIBWidth(state.decoded) != size.width || DIBHeight(state.decoded) != size.height) {
        FreeFrameDIB(state.decoded);
        state.decoded = nullptr;
        if (AllocFrameDIB(state.decoded, size.width, size.height, 24) == 0)
            return 0;
    }
    if (!DecodeJpegInto(file, JpegScale {}, PackedDIBPixels(state.decoded), size.width, size.height,
            int32_t(DIBRowStride(size.width, 24))))
        return 0;
    *out = state.decoded;
    return 1;
}

int32_t DecodeJpegFile(PackedDIB*& out, const std::filesystem::path& path)
{
    out = nullptr;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
        return 0;
    JpegCodecState state;
    PackedDIB* picture = nullptr;
    if (DecodeJpegFrame(state, bytes.data(), int64_t(bytes.size()), &picture) == 1) {
        out = state.decoded;
        state.decoded = nullptr;
    }
    FreeJpegCodecState(state);
    return out ? 1 : 0;
}

} // namespace vistrel
