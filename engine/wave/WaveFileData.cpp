/*
 * Moves sample data between a project's tracks and an open file, block by block, converting the
 * sample format on the way. A layout number selects the conversion and either single tracks or an
 * interleaved pair. Reading goes from file buffer through Decode to StoreBlock; writing goes from
 * LoadBlock through Encode to the file. A block lives in its own memory or in its track's file,
 * and small helpers hide which from the walks. The file must already stand at the sample data, and
 * reading 32-bit data also relies on the last probe's record.
 */
#include "engine/wave/WaveFileData.h"

#include "engine/samples/BlockEntry.h"
#include "engine/core/FileIO.h"
#include "engine/core/Memory.h"
#include "engine/core/Messages.h"
#include "engine/samples/PageCache.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/wave/WaveFile.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vistrel {

namespace {

    // A scratch buffer counted as temporary engine memory.
    class TempBuffer {
    public:
        // A size of 0 or less, or of 2147483647 and more, leaves the pointer null, so Data() must
        // be tested before use.
        explicit TempBuffer(int64_t bytes)
        {
            if (bytes > 0 && bytes < std::numeric_limits<int32_t>::max()) {
                m_size = int32_t(bytes);
                m_data = static_cast<uint8_t*>(MyGlobalAllocMemPtr(m_size, kMemTemporary));
            }
        }
        ~TempBuffer()
        {
            // Freeing takes the size and kind again, so m_size must stay what was allocated.
            if (m_data)
                MyGlobalFreeMem(m_data, m_size, kMemTemporary);
        }
        // A copy would free the same memory a second time.
        TempBuffer(const TempBuffer&) = delete;
        TempBuffer& operator=(const TempBuffer&) = delete;
        uint8_t* Data() const { return m_data; }

    private:
        uint8_t* m_data = nullptr;
        int32_t m_size = 0;
    };



    int32_t LargestBlock(const SampleInfo* track)
    {
        // Counted in bytes of the in-memory format. One set of buffers of this size serves a whole
        // walk; 0 means that there is nothing to move.
        int32_t largest = 0;
        for (ListNode* node = FirstNode(&track->blocks); node; node = NextNode(node))
            largest = std::max(largest, AsBlock(node)->size);
        return largest;
    }

    // "As stored" means the track's own file format: a 24-bit track keeps
    // floats in memory and three bytes per sample in its file.
    TrackConversion Resolve(const SampleInfo* track, TrackConversion conversion)
    {
        if (conversion != TrackConversion::AsStored)
            return conversion;
        // Only 3 bytes in the file against 4 in memory call for packing; a track with equal widths
        // goes out just as it lies in memory.
        return track->fileBytesPerSample == 3 && track->memBytesPerSample == 4 ? TrackConversion::Packed24
                                                                               : TrackConversion::None;
    }

    // Bytes of one sample in the file, or 0 when the conversion does not fit
    // the track's width.
    int32_t FileWidth(const SampleInfo* track, TrackConversion conversion)
    {
        int32_t const memBytes = track->memBytesPerSample;
        switch (conversion) {
        case TrackConversion::None:
            return memBytes;
        case TrackConversion::FlipSign8:
            return memBytes == 1 ? 1 : 0;
        case TrackConversion::SwapBytes16:
            return memBytes == 2 ? 2 : 0;
        case TrackConversion::Packed24:
            return memBytes == 4 ? 3 : 0;
        case TrackConversion::Int32ToFloat:
            return memBytes == 4 ? 4 : 0;
        // Resolve must have replaced this value before; the 0 makes the caller refuse the
        // transfer.
        case TrackConversion::AsStored:
            break;
        }
        return 0;
    }

    // Packed samples grow from 3 to 4 bytes from the front on, so `out` must not be the buffer
    // that `in` points to.
    void Decode(
        const uint8_t* in, int64_t samples, TrackConversion conversion, int32_t memBytes, uint8_t* out)
    {
        switch (conversion) {
        case TrackConversion::Packed24:
            for (int64_t i = 0; i < samples; ++i) {
                float const value = Unpack24(in + 3 * i);
                std::memcpy(out + 4 * i, &value, 4);
            }
            return;
        case TrackConversion::Int32ToFloat:
            for (int64_t i = 0; i < samples; ++i) {
                // Dividing by 2^31 brings the integers into the range -1.0 to 1.0: 1073741824
                // becomes 0.5. A double holds every 32-bit integer exactly, so rounding happens
                // only in the cast to float.
                float const value = float(double(int32_t(LoadLe32(in + 4 * i))) / 2147483648.0);
                std::memcpy(out + 4 * i, &value, 4);
            }
            return;
        default:
            std::memmove(out, in, size_t(samples * memBytes));
            if (conversion == TrackConversion::FlipSign8)
                FlipSign8(out, samples);
            else if (conversion == TrackConversion::SwapBytes16)
                SwapBytes16(out, samples * 2);
            return;
        }
    }

    // `in` can be a block's own memory, so every change is made in `out`. Int32ToFloat has no
    // inverse here and would be copied unchanged, which is why WriteTrackData refuses it
    // beforehand.
    void Encode(
        const uint8_t* in, int64_t samples, TrackConversion conversion, int32_t memBytes, uint8_t* out)
    {
        if (conversion == TrackConversion::Packed24) {
            PackFloatTo24(reinterpret_cast<const float*>(in), out, samples * 4);
            return;
        }
        std::memmove(out, in, size_t(samples * memBytes));
        if (conversion == TrackConversion::FlipSign8)
            FlipSign8(out, samples);
        else if (conversion == TrackConversion::SwapBytes16)
            SwapBytes16(out, samples * 2);
    }

    // The block's samples in the in-memory format: its own memory, or read
    // from the track's file into `scratch` (the file holds 8-bit samples
    // unsigned).
    const uint8_t* LoadBlock(SampleInfo* track, BlockEntry* block, uint8_t* scratch)
    {
        // Handed out without a copy, so the caller must not change the samples, and `scratch`
        // stays unused. Otherwise `scratch` must hold at least block->size bytes.
        if (block->flags & kBlockOwnsMemory)
            return static_cast<const uint8_t*>(block->memory);
        if (!ReadSampleData(track, scratch, block->size, block->physicalStart))
            return nullptr;
        if (track->memBytesPerSample == 1)
            FlipSign8(scratch, block->size);
        return scratch;
    }

    // Where decoded samples of the block go: its memory, or `scratch` to be
    // stored with StoreBlock.
    uint8_t* BlockTarget(BlockEntry* block, uint8_t* scratch)
    {
        return (block->flags & kBlockOwnsMemory) ? static_cast<uint8_t*>(block->memory) : scratch;
    }

    bool StoreBlock(SampleInfo* track, BlockEntry* block, uint8_t* samples)
    {
        // Decode has already written into this memory through BlockTarget, so nothing is left to
        // store.
        if (block->flags & kBlockOwnsMemory)
            return true;
        // Flips the caller's buffer in place to the unsigned form of the track's file; afterwards
        // it no longer holds in-memory samples.
        if (track->memBytesPerSample == 1)
            FlipSign8(samples, block->size);
        return WriteSampleData(track, samples, block->size, block->physicalStart, true) != 0;
    }

    // Reads `bytes`; once the file has come up short, the rest of the data is
    // silence without further reads, so a damaged file gives one report.
    struct FileReader {
        win::HMMIO file;
        const char* path;
        bool ended = false;

        void Read(uint8_t* buffer, int64_t bytes)
        {
            int64_t got = 0;
            if (!ended) {
                // A negative result counts as 0 bytes, which keeps the memset below in range. If
                // 4096 bytes are asked for and 1000 come, the other 3096 are cleared, and later
                // calls clear their whole buffer.
                got = std::max<int64_t>(0, MioRead(file, buffer, bytes, path, true));
                ended = got < bytes;
            }
            std::memset(buffer + got, 0, size_t(bytes - got));
        }
    };

    bool SamePair(const SampleInfo* first, const SampleInfo* second)
    {
        // A missing track ends in the same message. Equal block counts let the two lists be walked
        // in step and end together.
        if (first && second && first->length == second->length
            && first->memBytesPerSample == second->memBytesPerSample
            && first->blockCount == second->blockCount)
            return true;
        MessageBoxText("The two tracks differ in length or sample width.");
        return false;
    }

    // Interleaves (or splits) two runs of `samples` samples of `width` bytes.
    void Interleave(const uint8_t* a, const uint8_t* b, int64_t samples, int32_t width, uint8_t* out)
    {
        // With 2-byte samples, a's first goes to byte 0, b's first to 2, a's second to 4 and b's
        // second to 6. Split reads from the same places.
        for (int64_t i = 0; i < samples; ++i) {
            std::memcpy(out + (2 * i) * width, a + i * width, size_t(width));
            std::memcpy(out + (2 * i + 1) * width, b + i * width, size_t(width));
        }
    }
    void Split(const uint8_t* in, int64_t samples, int32_t width, uint8_t* a, uint8_t* b)
    {
        for (int64_t i = 0; i < samples; ++i) {
            std::memcpy(a + i * width, in + (2 * i) * width, size_t(width));
            std::memcpy(b + i * width, in + (2 * i + 1) * width, size_t(width));
        }
    }

    // The first two tracks of a project walked block by block together,
    // their samples interleaved in the file.
    int ReadTrackPair(ProjektInfo* project, win::HMMIO file, const char* path, TrackConversion conversion)
    {
        SampleInfo* a = TrackAt(project, 0);
        SampleInfo* b = TrackAt(project, 1);
        if (!SamePair(a, b))
            return 0;
        int32_t const width = FileWidth(a, conversion);
        int32_t const memBytes = a->memBytesPerSample;
        int64_t const largest = std::max(LargestBlock(a), LargestBlock(b));
        int64_t const fileBytes = largest / memBytes * width;
        TempBuffer pair(2 * fileBytes), fileA(fileBytes), fileB(fileBytes), scratchA(largest),
            scratchB(largest);
        // Width 0 covers a conversion that does not fit the track, and AsStored too, since reading
        // does not resolve it. Nothing has been read or stored by then.
        if (!width || !pair.Data() || !fileA.Data() || !fileB.Data() || !scratchA.Data() || !scratchB.Data())
            return 0;
        FileReader reader { file, path };
        ListNode* nodeB = FirstNode(&b->blocks);
        for (ListNode* nodeA = FirstNode(&a->blocks); nodeA && nodeB;
             nodeA = NextNode(nodeA), nodeB = NextNode(nodeB)) {
            BlockEntry* blockA = AsBlock(nodeA);
            BlockEntry* blockB = AsBlock(nodeB);
            // The first track's block gives the count for both, so blocks at the same place in the
            // two lists must be equally long.
            int64_t const samples = blockA->size / memBytes;
            reader.Read(pair.Data(), 2 * samples * width);
            // The channels are parted while still in the file's format, so that each can go
            // through the same Decode as a single track.
            Split(pair.Data(), samples, width, fileA.Data(), fileB.Data());
            uint8_t* targetA = BlockTarget(blockA, scratchA.Data());
            uint8_t* targetB = BlockTarget(blockB, scratchB.Data());
            Decode(fileA.Data(), samples, conversion, memBytes, targetA);
            Decode(fileB.Data(), samples, conversion, memBytes, targetB);
            // A failure leaves the earlier blocks of both tracks already overwritten.
            if (!StoreBlock(a, blockA, targetA) || !StoreBlock(b, blockB, targetB))
                return 0;
        }
        return 1;
    }

    int WriteTrackPair(ProjektInfo* project, win::HMMIO file, const char* path, TrackConversion conversion)
    {
        SampleInfo* a = TrackAt(project, 0);
        SampleInfo* b = TrackAt(project, 1);
        if (!SamePair(a, b))
            return 0;
        // Must come before FileWidth, which knows no width for AsStored. The first track decides
        // for both.
        conversion = Resolve(a, conversion);
        int32_t const width = FileWidth(a, conversion);
        int32_t const memBytes = a->memBytesPerSample;
        int64_t const largest = std::max(LargestBlock(a), LargestBlock(b));
        // For a 24-bit pair, a largest block of 65536 bytes is 16384 floats, or 49152 bytes once
        // packed to 3 bytes each.
        int64_t const fileBytes = largest / memBytes * width;
        TempBuffer pair(2 * fileBytes), fileA(fileBytes), fileB(fileBytes), scratchA(largest),
            scratchB(largest);
        if (!width || !pair.Data() || !fileA.Data() || !fileB.Data() || !scratchA.Data() || !scratchB.Data())
            return 0;
        ListNode* nodeB = FirstNode(&b->blocks);
        for (ListNode* nodeA = FirstNode(&a->blocks); nodeA && nodeB;
             nodeA = NextNode(nodeA), nodeB = NextNode(nodeB)) {
            BlockEntry* blockA = AsBlock(nodeA);
            BlockEntry* blockB = AsBlock(nodeB);
            int64_t const samples = blockA->size / memBytes;
            // Each track has its own scratch buffer, because both blocks must be at hand until
            // they are interleaved.
            const uint8_t* samplesA = LoadBlock(a, blockA, scratchA.Data());
            const uint8_t* samplesB = LoadBlock(b, blockB, scratchB.Data());
            if (!samplesA || !samplesB)
                return 0;
            Encode(samplesA, samples, conversion, memBytes, fileA.Data());
            Encode(samplesB, samples, conversion, memBytes, fileB.Data());
            Interleave(fileA.Data(), fileB.Data(), samples, width, pair.Data());
            int64_t const bytes = 2 * samples * width;
            // Anything short of the full count ends the walk; what was written so far stays in the
            // file for the caller to discard.
            if (MioWrite(file, pair.Data(), bytes, path, true) != bytes)
                return 0;
        }
        return 1;
    }

} // namespace

void SwapBytes16(void* buffer, int64_t byteCount)
{
    auto* p = static_cast<uint8_t*>(buffer);
    // An odd last byte stays as it is: 5 bytes are two swapped pairs and one left over.
    for (int64_t i = 0; i + 1 < byteCount; i += 2)
        std::swap(p[i], p[i + 1]);
}

void FlipSign8(void* buffer, int64_t byteCount)
{
    auto* p = static_cast<uint8_t*>(buffer);
    // Adding 128 modulo 256 is its own inverse, so one function serves both directions: 200
    // becomes 72 and 72 becomes 200 again, while the unsigned midpoint 128 becomes 0.
    for (int64_t i = 0; i < byteCount; ++i)
        p[i] = uint8_t(p[i] + 128);
}

// Widens in place. The packed samples must lie at the end of the buffer, in its last three
// quarters, and byteCount is the size of the finished floats.
void Unpack24ToFloat(void* buffer, int64_t byteCount)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t const count = byteCount / 4;
    // For 16 bytes, count is 4 and the packed data fills bytes 4 to 15. Sample 0 is read from 4 to
    // 6 and written to 0 to 3, sample 1 read from 7 to 9 and written to 4 to 7. Going forward, a
    // write never reaches a sample still to be read.
    const uint8_t* packed = bytes + count;
    for (int64_t i = 0; i < count; ++i) {
        float const value = Unpack24(packed + 3 * i);
        std::memcpy(bytes + 4 * i, &value, 4);
    }
}

void PackFloatTo24(const float* floats, uint8_t* output, int64_t byteCount)
{
    // byteCount is the size of the floats, not of the result: 4096 bytes are 1024 samples, for
    // which `output` needs 3072.
    for (int64_t i = 0; i < byteCount / 4; ++i) {
        float value;
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(floats) + 4 * i, 4);
        Pack24(value, output + 3 * i);
    }
}

int ReadTrackData(SampleInfo* track, win::HMMIO file, const char* path, TrackConversion conversion)
{
    // An outside file need not use the track's own format, so the caller must name the conversion.
    if (!track || conversion == TrackConversion::AsStored)
        return 0;
    int32_t const width = FileWidth(track, conversion);
    int32_t const memBytes = track->memBytesPerSample;
    int64_t const largest = LargestBlock(track);
    if (!width)
        return 0;
    // An empty track is a success. Without this test its 0-byte buffers would have null data and
    // be taken for a failure below.
    if (largest == 0)
        return 1;
    TempBuffer fileBuffer(largest / memBytes * width), scratch(largest);
    if (!fileBuffer.Data() || !scratch.Data())
        return 0;
    FileReader reader { file, path };
    for (ListNode* node = FirstNode(&track->blocks); node; node = NextNode(node)) {
        BlockEntry* block = AsBlock(node);
        int64_t const samples = block->size / memBytes;
        // A short file is no failure: the missing part is cleared, and the function still gives 1.
        reader.Read(fileBuffer.Data(), samples * width);
        uint8_t* target = BlockTarget(block, scratch.Data());
        Decode(fileBuffer.Data(), samples, conversion, memBytes, target);
        if (!StoreBlock(track, block, target))
            return 0;
    }
    return 1;
}

int WriteTrackData(SampleInfo* track, win::HMMIO file, const char* path, TrackConversion conversion)
{
    // Int32ToFloat only makes sense for reading, since memory holds floats already. The null test
    // also catches a missing second track passed in by kLayoutTrackAfterTrack.
    if (!track || conversion == TrackConversion::Int32ToFloat)
        return 0;
    conversion = Resolve(track, conversion);
    int32_t const width = FileWidth(track, conversion);
    int32_t const memBytes = track->memBytesPerSample;
    int64_t const largest = LargestBlock(track);
    if (!width)
        return 0;
    if (largest == 0)
        return 1;
    TempBuffer fileBuffer(largest / memBytes * width), scratch(largest);
    if (!fileBuffer.Data() || !scratch.Data())
        return 0;
    for (ListNode* node = FirstNode(&track->blocks); node; node = NextNode(node)) {
        BlockEntry* block = AsBlock(node);
        int64_t const samples = block->size / memBytes;
        const uint8_t* samplesIn = LoadBlock(track, block, scratch.Data());
        if (!samplesIn)
            return 0;
        Encode(samplesIn, samples, conversion, memBytes, fileBuffer.Data());
        int64_t const bytes = samples * width;
        if (MioWrite(file, fileBuffer.Data(), bytes, path, true) != bytes)
            return 0;
    }
    return 1;
}

int ReadProjektSampleData(ProjektInfo* project, win::HMMIO file, int32_t layout, const char* path)
{
    SampleInfo* first = TrackAt(project, 0);
    if (!first)
        return 0;
    switch (layout) {
    // In reading, a stereo layout still fills a single track: interleaved file data becomes an
    // interleaved stereo track. Only the pair layouts spread the data over two tracks.
    case 2:
    case kLayoutFirstTrack:
    case kLayoutStereo16:
    case kLayoutMono16:
    case 13:
        return ReadTrackData(first, file, path, TrackConversion::None);
    // The second track's data starts where the first's ends, so it is read only after the first
    // has succeeded.
    case kLayoutTrackAfterTrack:
        return ReadTrackData(first, file, path, TrackConversion::None)
            && ReadTrackData(TrackAt(project, 1), file, path, TrackConversion::None);
    case kLayoutBytePairs:
        return ReadTrackPair(project, file, path, TrackConversion::None);
    case kLayoutSwappedWordPairs:
        return ReadTrackPair(project, file, path, TrackConversion::SwapBytes16);
    case kLayoutSwappedWords:
        return ReadTrackData(first, file, path, TrackConversion::SwapBytes16);
    case kLayoutStereo8:
    case kLayoutMono8:
        return ReadTrackData(first, file, path, TrackConversion::FlipSign8);
    // The choice rests on the shared probe record, so the last probe must have been of this very
    // file.
    case kLayoutStereo32:
    case kLayoutMono32:
        // 32-bit files hold floats or integers; memory always holds floats.
        return ReadTrackData(first, file, path,
            TheProbedFile().formatTag == kWaveFormatFloat ? TrackConversion::None
                                                          : TrackConversion::Int32ToFloat);
    case kLayoutStereo24:
    case kLayoutMono24:
        return ReadTrackData(first, file, path, TrackConversion::Packed24);
    default:
        MessageBoxText("Modus nicht implementiert");
        return 0;
    }
}

int WriteProjektSampleData(ProjektInfo* project, win::HMMIO file, int32_t layout, const char* path)
{
    SampleInfo* first = TrackAt(project, 0);
    if (!first)
        return 0;
    switch (layout) {
    // AsStored lets one call serve several widths: a 24-bit track is packed to 3 bytes, the others
    // go out as they lie in memory.
    case 3:
    case 4:
    case kLayoutFirstTrack:
    case kLayoutMono16:
    case 13:
    case 30:
    case kLayoutMono32:
    case kLayoutMono24:
        return WriteTrackData(first, file, path, TrackConversion::AsStored);
    case kLayoutTrackAfterTrack:
        return WriteTrackData(first, file, path, TrackConversion::AsStored)
            && WriteTrackData(TrackAt(project, 1), file, path, TrackConversion::AsStored);
    // Unlike in reading, these stereo layouts join two mono tracks. A single stereo track is
    // written through the mono layout of its width.
    case kLayoutStereo16:
    case kLayoutBytePairs:
    case kLayoutStereo32:
    case kLayoutStereo24:
        return WriteTrackPair(project, file, path, TrackConversion::AsStored);
    case kLayoutSwappedWordPairs:
        return WriteTrackPair(project, file, path, TrackConversion::SwapBytes16);
    case kLayoutSwappedWords:
        return WriteTrackData(first, file, path, TrackConversion::SwapBytes16);
    // WAVE files hold 8-bit samples unsigned and memory holds them signed; AsStored would copy
    // them without the change.
    case kLayoutStereo8:
        return WriteTrackPair(project, file, path, TrackConversion::FlipSign8);
    case kLayoutMono8:
        return WriteTrackData(first, file, path, TrackConversion::FlipSign8);
    default:
        MessageBoxText("NOT YET IMPLEMENTED");
        return 0;
    }
}

} // namespace vistrel
