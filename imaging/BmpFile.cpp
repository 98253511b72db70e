/*
 * Turns the bytes of a bitmap file into one uniform form: a 40-byte header, then a table of 4-byte
 * colour entries or three masks, and the pixel rows. ReadBmpFile loads the bytes, ReadBmp adds a
 * copy of the rows, and both rest on ReadBmpView, which does the parsing. There the header is
 * widened or cut first, its sizes are bounded next, and those sizes then locate the table and the
 * rows. The result is handed over in the last step, after CheckDIBSource has accepted it, so an
 * error leaves the caller's object untouched.
 */
#include "imaging/BmpFile.h"

#include "imaging/BmpConvert.h"
#include "imaging/PackedDIB.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace vistrel {

namespace {

    constexpr size_t kFileHeaderBytes = 14;
    constexpr size_t kCoreHeaderBytes = 12;
    constexpr size_t kInfoHeaderBytes = win::kBitmapInfoHeaderBytes;
    constexpr uint16_t kFileTypeBM = 0x4D42;
    // OS/2 core headers carry no resolution; 2953 pixels per metre is 75 dpi.
    constexpr uint32_t kCoreResolution = 2953;

    // The later Windows headers begin with the 40-byte one and go on with the
    // red, green and blue masks (52 bytes), the alpha mask (56), the colour
    // space (108) and the colour profile (124).
    constexpr size_t kMasksInHeaderBytes = 52;

    bool KnownHeaderSize(uint32_t size)
    {
        return size == kCoreHeaderBytes || size == kInfoHeaderBytes || size == kMasksInHeaderBytes || size == 56
            || size == 108 || size == 124;
    }

    BmpStatus FromCheck(DIBCheck check)
    {
        switch (check) {
        case DIBCheck::Ok:
            return BmpStatus::Ok;
        case DIBCheck::ShortHeader:
            return BmpStatus::BadHeaderSize;
        case DIBCheck::BadSize:
            return BmpStatus::BadSize;
        case DIBCheck::UnsupportedDepth:
            return BmpStatus::UnsupportedDepth;
        case DIBCheck::Compressed:
            return BmpStatus::Compressed;
        case DIBCheck::ShortColorTable:
            return BmpStatus::ShortColorTable;
        case DIBCheck::ShortPixels:
            return BmpStatus::ShortPixels;
        }
        return BmpStatus::BadHeaderSize;
    }

} // namespace

BmpStatus ReadBmpView(std::span<const uint8_t> file, BmpView& out)
{
    if (file.size() < kFileHeaderBytes)
        return BmpStatus::ShortFileHeader;
    if (LoadLe16(file.data()) != kFileTypeBM)
        return BmpStatus::NotBmp;
    uint64_t const pixelOffset = LoadLe32(file.data() + 10);
    if (file.size() < kFileHeaderBytes + 4)
        return BmpStatus::ShortInfoHeader;
    const uint8_t* info = file.data() + kFileHeaderBytes;
    uint32_t const headerSize = LoadLe32(info);
    if (!KnownHeaderSize(headerSize))
        return BmpStatus::BadHeaderSize;
    // Later reads through `info` stay within `headerSize` bytes, so this one test covers them, the
    // masks at offset 40 of a longer header included.
    if (file.size() < kFileHeaderBytes + headerSize)
        return BmpStatus::ShortInfoHeader;

    uint8_t header[kInfoHeaderBytes] = {};
    bool const core = headerSize == kCoreHeaderBytes;
    // A core header has 16-bit fields: width at 4, height at 6, planes at 8 and depth at 10. The
    // last two go to offsets 12 and 14 of the widened header.
    if (core) {
        InitDIB24Header(header, LoadLe16(info + 4), LoadLe16(info + 6));
        StoreLe16(header + 12, LoadLe16(info + 8));
        StoreLe16(header + 14, LoadLe16(info + 10));
        StoreLe32(header + 24, kCoreResolution);
        StoreLe32(header + 28, kCoreResolution);
    } else {
        std::memcpy(header, info, kInfoHeaderBytes);
        // CheckDIBSource refuses a biSize other than 40, so a longer header must state its new
        // length after the cut.
        StoreLe32(header, kInfoHeaderBytes);
    }

    int32_t const width = DIBWidth(header);
    // Widened before abs, because the lowest 32-bit height, -2147483648, has no positive 32-bit
    // counterpart.
    int64_t const height = std::abs(int64_t(DIBHeight(header)));
    int32_t const bits = DIBBitCount(header);
    if (width < 1 || width > kMaxDIBSide || height < 1 || height > kMaxDIBSide)
        return BmpStatus::BadSize;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return BmpStatus::UnsupportedDepth;
    uint32_t const compression = DIBCompression(header);
    bool const bitFields = compression == win::BI_BITFIELDS && (bits == 16 || bits == 32);
    if (compression != win::BI_RGB && !bitFields)
        return BmpStatus::Compressed;
    // The bounds above still allow too much: 32767 x 32767 at 32 bits has a stride of 131068 and
    // needs 4294705156 bytes, which is past INT32_MAX and is refused.
    int64_t const imageBytes = DIBRowStride(width, bits) * height;
    if (imageBytes > INT32_MAX)
        return BmpStatus::BadSize;
    StoreLe32(header + 20, uint32_t(imageBytes));

    // The colour table (4-byte entries, 3-byte ones after a core header) or
    // the masks follow the header.
    uint64_t const tableStart = kFileHeaderBytes + headerSize;
    std::vector<uint8_t> block(header, header + kInfoHeaderBytes);
    uint64_t tableEnd = tableStart;
    if (bits <= 8) {
        uint64_t const entries = DIBNumColors(header);
        size_t const entryBytes = core ? 3 : 4;
        // Sixteen entries end at 26 + 16 x 3 = 74 after a core header, and at 54 + 16 x 4 = 118
        // after a 40-byte one.
        tableEnd = tableStart + entries * entryBytes;
        if (tableEnd > file.size())
            return BmpStatus::ShortColorTable;
        StoreLe32(block.data() + 32, uint32_t(entries));
        // The zero fill supplies the fourth byte of an entry, since the loop copies three bytes
        // whichever entry size the file has.
        block.resize(kInfoHeaderBytes + 4 * entries, 0);
        for (uint64_t i = 0; i < entries; ++i)
            std::memcpy(
                block.data() + kInfoHeaderBytes + 4 * i, file.data() + tableStart + i * entryBytes, 3);
    } else {
        StoreLe32(block.data() + 32, 0);
        block.resize(kInfoHeaderBytes + (bitFields ? 12 : 0), 0);
        if (bitFields && headerSize >= kMasksInHeaderBytes) {
            // The header holds the masks itself.
            std::memcpy(block.data() + kInfoHeaderBytes, info + kInfoHeaderBytes, 12);
        } else if (bitFields) {
            // Some writers set bit fields but start the pixels right after the
            // header; the words there are pixels, not masks.
            bool const masksPresent = pixelOffset == 0 || pixelOffset >= tableStart + 12;
            // After a 40-byte header the table starts at 54, so pixel offsets 1 to 65 mean no
            // masks, while 0 or anything from 66 up means masks.
            if (masksPresent) {
                if (tableStart + 12 > file.size())
                    return BmpStatus::ShortColorTable;
                std::memcpy(block.data() + kInfoHeaderBytes, file.data() + tableStart, 12);
                tableEnd = tableStart + 12;
            } else {
                uint32_t const masks16[3] = { 0x7C00, 0x03E0, 0x001F };
                uint32_t const masks32[3] = { 0xFF0000, 0x00FF00, 0x0000FF };
                for (int i = 0; i < 3; ++i)
                    StoreLe32(block.data() + kInfoHeaderBytes + 4 * i, bits == 16 ? masks16[i] : masks32[i]);
            }
        }
    }

    uint64_t const pixelStart = pixelOffset ? pixelOffset : tableEnd;
    // The first test keeps the unsigned subtraction in the second from wrapping.
    if (pixelStart > file.size() || file.size() - pixelStart < uint64_t(imageBytes))
        return BmpStatus::ShortPixels;
    std::span<const uint8_t> const pixels = file.subspan(size_t(pixelStart), size_t(imageBytes));
    BmpStatus const status = FromCheck(CheckDIBSource(block, pixels));
    if (status != BmpStatus::Ok)
        return status;
    // `pixels` still points into `file`, so the caller has to keep those bytes alive while the
    // view is in use.
    out.header = std::move(block);
    out.pixels = pixels;
    return BmpStatus::Ok;
}

BmpStatus ReadBmp(std::span<const uint8_t> file, BmpPicture& out)
{
    BmpView view;
    BmpStatus const status = ReadBmpView(file, view);
    if (status != BmpStatus::Ok)
        return status;
    out.header = std::move(view.header);
    out.pixels.assign(view.pixels.begin(), view.pixels.end());
    return BmpStatus::Ok;
}

BmpStatus ReadBmpFile(const std::filesystem::path& path, BmpPicture& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return BmpStatus::NoFile;
    std::error_code ec;
    uint64_t const fileBytes = std::filesystem::file_size(path, ec);
    if (ec)
        return BmpStatus::NoFile;
    // Accepted pixel data stays below 2 GiB, so nothing beyond that (and the
    // largest headers and table before it) is ever needed.
    uint64_t const readBytes = std::min<uint64_t>(fileBytes, uint64_t(INT32_MAX) + 65536);
    std::vector<uint8_t> bytes(static_cast<size_t>(readBytes));
    // A read that comes up short sets the stream's fail bit and ends as NoFile. An empty file
    // reads its zero bytes successfully and is then refused as ShortFileHeader.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(readBytes)))
        return BmpStatus::NoFile;
    return ReadBmp(bytes, out);
}

} // namespace vistrel
