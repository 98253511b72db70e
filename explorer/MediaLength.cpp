/*
 * Reads durations out of RIFF headers without decoding any sound. GetMediaLength picks a reader by
 * list type, turns its result into milliseconds and stores that negated. Each reader opens the
 * file itself, descends from the outer form to the chunk it needs, and returns -1 as soon as a
 * step fails. The handle is owned by a smart pointer, so the early returns close it too.
 */
#include "explorer/MediaLength.h"

#include "editing/TimeFormats.h"
#include "platform/ByteOrder.h"
#include "platform/win/Mmio.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>
#include <type_traits>

namespace vistrel {

namespace {

    struct MmioCloser {
        void operator()(win::HMMIO h) const { win::mmioClose(h); }
    };
    using MmioFile = std::unique_ptr<std::remove_pointer_t<win::HMMIO>, MmioCloser>;

    MmioFile OpenForReading(const std::string& path)
    {
        return MmioFile(win::mmioOpen(path.c_str(), win::MMIO_READ));
    }

    int64_t FileSize(const std::string& path)
    {
        struct stat st { };
        return stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
    }

    // Reads the first `count` bytes of the chunk the file is in; false when
    // the chunk or the file holds fewer.
    bool ReadChunkStart(win::HMMIO file, const win::MMCKINFO& chunk, uint8_t* bytes, int64_t count)
    {
        // Checking the chunk size first keeps a short chunk from being filled up with bytes of the
        // chunk that follows it.
        return int64_t(chunk.cksize) >= count && win::mmioRead(file, bytes, count) == count;
    }

    // WAVE format tags whose block alignment is one sample frame.
    constexpr uint16_t kFormatPcm = 1;
    constexpr uint16_t kFormatFloat = 3;
    constexpr uint16_t kFormatExtensible = 0xFFFE;

    // A CD sector (1/75 s) in samples at 44100 Hz.
    constexpr int64_t kSamplesPerSector = 588;
    constexpr double kCdRate = 44100.0;

} // namespace

// The size comes from the file system rather than the header, because the data chunk is later
// measured against it.
int64_t ReadWaveDurationMs(const std::string& path)
{
    const int64_t fileSize = FileSize(path);
    MmioFile file = OpenForReading(path);
    if (!file || fileSize < 0)
        return -1;
    win::MMCKINFO form {};
    form.fccType = win::MakeFourCC('W', 'A', 'V', 'E');
    if (win::mmioDescend(file.get(), &form, nullptr, win::MMIO_FINDRIFF) != 0)
        return -1;
    int64_t rate = -1, blockAlign = -1, dataBytes = -1;
    bool uncompressed = false;
    // Takes the format and data chunks in either order and stops once both are known. Running out
    // of chunks also ends the loop; the test after it then rejects whatever is still -1.
    while (rate < 0 || dataBytes < 0) {
        win::MMCKINFO chunk {};
        if (win::mmioDescend(file.get(), &chunk, &form, 0) != 0)
            break;
        // Only the first format chunk counts, and the same holds for the data chunk below; later
        // ones are skipped.
        if (chunk.ckid == win::MakeFourCC('f', 'm', 't', ' ') && rate < 0) {
            uint8_t format[16] = {};
            if (!ReadChunkStart(file.get(), chunk, format, sizeof format))
                return -1;
            const uint16_t tag = LoadLe16(format);
            uncompressed = tag == kFormatPcm || tag == kFormatFloat || tag == kFormatExtensible;
            rate = LoadLe32(format + 4);
            blockAlign = LoadLe16(format + 12);
        } else if (chunk.ckid == win::MakeFourCC('d', 'a', 't', 'a') && dataBytes < 0) {
            // A data chunk that claims more than the file holds (a
            // recording cut short, or a size never filled in) counts the
            // bytes that are there.
            dataBytes = std::clamp<int64_t>(fileSize - chunk.dwDataOffset, 0, int64_t(chunk.cksize));
        }
        // Moves past the rest of this chunk so that the next descend starts at the following one.
        // A failure here, as may happen after a data chunk cut short, still leaves the values read
        // so far usable.
        if (win::mmioAscend(file.get(), &chunk, 0) != 0)
            break;
    }
    // Also guards the division below against a block alignment of 0.
    if (!uncompressed || rate <= 0 || blockAlign <= 0 || dataBytes < 0)
        return -1;
    // The integer division drops an incomplete last frame. With 400002 data bytes, alignment 4 and
    // rate 44100 there are 100000 frames, which is 2267 ms.
    return int64_t(SamplesToMs(double(rate), double(dataBytes / blockAlign)));
}

int64_t ReadTakeLengthSamples(const std::string& path)
{
    MmioFile file = OpenForReading(path);
    if (!file)
        return -1;
    win::MMCKINFO form {};
    form.fccType = win::MakeFourCC('P', 'R', 'D', 'L');
    if (win::mmioDescend(file.get(), &form, nullptr, win::MMIO_FINDRIFF) != 0)
        return -1;
    win::MMCKINFO objects {};
    objects.fccType = win::MakeFourCC('o', 'b', 'j', 's');
    // Passing the enclosing chunk as parent confines each search to it, so an "objc" outside the
    // "objs" list is not picked up.
    if (win::mmioDescend(file.get(), &objects, &form, win::MMIO_FINDLIST) != 0)
        return -1;
    win::MMCKINFO core {};
    core.ckid = win::MakeFourCC('o', 'b', 'j', 'c');
    if (win::mmioDescend(file.get(), &core, &objects, win::MMIO_FINDCHUNK) != 0)
        return -1;
    // Start and end are the 64-bit words at 16 and 24 of the record.
    uint8_t record[32] = {};
    if (!ReadChunkStart(file.get(), core, record, sizeof record))
        return -1;
    const int64_t start = int64_t(LoadLe64(record + 16));
    const int64_t end = int64_t(LoadLe64(record + 24));
    int64_t length = 0;
    // Both words come straight from the file: a very negative start with a large end would
    // overflow a plain subtraction.
    if (end < start || __builtin_sub_overflow(end, start, &length))
        return -1;
    return length;
}

int64_t ReadCdaDurationMs(const std::string& path)
{
    MmioFile file = OpenForReading(path);
    if (!file)
        return -1;
    win::MMCKINFO form {};
    form.fccType = win::MakeFourCC('C', 'D', 'D', 'A');
    if (win::mmioDescend(file.get(), &form, nullptr, win::MMIO_FINDRIFF) != 0)
        return -1;
    win::MMCKINFO format {};
    format.ckid = win::MakeFourCC('f', 'm', 't', ' ');
    if (win::mmioDescend(file.get(), &format, &form, win::MMIO_FINDCHUNK) != 0)
        return -1;
    // The track length in sectors is the 32-bit word at 12.
    uint8_t track[16] = {};
    if (!ReadChunkStart(file.get(), format, track, sizeof track))
        return -1;
    const int64_t sectors = LoadLe32(track + 12);
    // Multiplying before dividing keeps the fraction until the end: 75 sectors give 75 * 588 *
    // 1000 / 44100 = 1000 ms. Even the largest 32-bit sector count fits in 64 bits here.
    return sectors * kSamplesPerSector * 1000 / int64_t(kCdRate);
}

int GetMediaLength(const std::string& path, int type)
{
    int64_t ms = -1;
    switch (type) {
    case 131: // ".cda"
        ms = ReadCdaDurationMs(path);
        break;
    case 187: { // ".tak"
        // A take from 44100 to 132300 has 88200 samples, so 2000 ms and a row value of -2000.
        const int64_t samples = ReadTakeLengthSamples(path);
        if (samples >= 0)
            ms = int64_t(SamplesToMs(kCdRate, double(samples)));
        break;
    }
    case 0: { // ".wav", and only a name that ends in it
        // A name under four characters leaves `end` empty, which fails the comparison and gives no
        // length.
        std::string end = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
        std::transform(
            end.begin(), end.end(), end.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (end == ".wav")
            ms = ReadWaveDurationMs(path);
        break;
    }
    default:
        break;
    }
    // The upper bound, about 24.8 days, makes the narrowing to int and the negation below free of
    // overflow.
    if (ms < 0 || ms > std::numeric_limits<int>::max())
        return kNoMediaLength;
    return -int(ms);
}

} // namespace vistrel
