#include "imaging/JpegDecoder.h"

#include "imaging/BmpConvert.h"
#include "platform/ByteOrder.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <atomic>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>

namespace vistrel {

namespace {

    std::atomic<int64_t> s_pixelsDecoded { 0 };

    constexpr uint16_t kOrientationTag = 0x0112;

    // JPEG segments, and Exif data marked "MM", are big-endian.
    uint16_t LoadBe16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
    uint32_t LoadBe32(const uint8_t* p) { return (uint32_t(LoadBe16(p)) << 16) | LoadBe16(p + 2); }

    // Frame markers coded with Huffman tables: baseline, extended, progressive.
    bool IsHuffmanFrame(uint8_t marker) { return marker == 0xC0 || marker == 0xC1 || marker == 0xC2; }

    bool IsFrameMarker(uint8_t marker)
    {
        return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    }

    // Walks the segments before the picture data: `visit` gets each marker
    // and the bytes of its segment that the file holds (after the length),
    // and answers whether to go on. Stray bytes between segments are stepped
    // over as the decoder steps over them.
    template <class Visit> void WalkHeaderSegments(std::span<const uint8_t> file, Visit visit)
    {
        if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8)
            return;
        size_t pos = 2;
        while (pos + 2 <= file.size()) {
            if (file[pos] != 0xFF || file[pos + 1] == 0xFF) {
                ++pos; // a stray byte or a fill byte
                continue;
            }
            uint8_t const marker = file[pos + 1];
            if (marker == 0x00 || marker == 0xDA || marker == 0xD9)
                return;
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                pos += 2; // markers without a segment
                continue;
            }
            if (pos + 4 > file.size())
                return;
            size_t const length = LoadBe16(&file[pos + 2]);
            if (length < 2)
                return;
            size_t const begin = pos + 4;
            size_t const end = std::min(pos + 2 + length, file.size());
            if (!visit(marker, file.subspan(begin, end - begin)))
                return;
            pos += 2 + length;
        }
    }

    // The marker of the first frame header (SOFn); 0 when none comes before
    // the data or the end.
    uint8_t FrameMarker(std::span<const uint8_t> file)
    {
        uint8_t found = 0;
        WalkHeaderSegments(file, [&](uint8_t marker, std::span<const uint8_t>) {
            if (IsFrameMarker(marker))
                found = marker;
            return found == 0;
        });
        return found;
    }

    // The orientation an APP1 segment gives: 0 when it is no Exif segment,
    // else the value of IFD0's orientation tag, 1 when it has none or an
    // undefined one.
    int32_t ExifOrientation(std::span<const uint8_t> segment)
    {
        static constexpr uint8_t kExif[6] = { 'E', 'x', 'i', 'f', 0, 0 };
        if (segment.size() < sizeof kExif || std::memcmp(segment.data(), kExif, sizeof kExif) != 0)
            return 0;
        std::span<const uint8_t> const tiff = segment.subspan(sizeof kExif);
        if (tiff.size() < 8)
            return 1;
        bool const little = tiff[0] == 'I' && tiff[1] == 'I';
        if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
            return 1;
        auto read16 = [&](uint64_t at) { return little ? LoadLe16(&tiff[at]) : LoadBe16(&tiff[at]); };
        auto read32 = [&](uint64_t at) { return little ? LoadLe32(&tiff[at]) : LoadBe32(&tiff[at]); };
        if (read16(2) != 42)
            return 1;
        uint64_t const directory = read32(4);
        if (directory + 2 > tiff.size())
            return 1;
        uint32_t const entries = read16(directory);
        for (uint32_t i = 0; i < entries; ++i) {
            uint64_t const entry = directory + 2 + 12 * uint64_t(i);
            if (entry + 12 > tiff.size())
                break;
            if (read16(entry) != kOrientationTag)
                continue;
            uint32_t const type = read16(entry + 2);
            // SHORT as the standard has it; LONG as some writers have it.
            uint32_t const value = type == 3 ? read16(entry + 8) : type == 4 ? read32(entry + 8) : 0;
            return value >= 1 && value <= 8 ? int32_t(value) : 1;
        }
        return 1;
    }

    // Orientations turned as EXIF orientation 1 (none) when undefined.
    int32_t DefinedOrientation(int32_t orientation)
    {
        return orientation >= 1 && orientation <= 8 ? orientation : 1;
    }

    // The library's error manager: an error jumps back to the call that
    // started the library (no C++ object lives between the two), warnings
    // are not shown, and running out of data is remembered: the picture is
    // then not whole.
    struct ErrorManager {
        jpeg_error_mgr pub; // first: the library hands its address back
        std::jmp_buf jump;
        bool ranOut = false;
    };

    void JumpOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

    void NoteWarning(j_common_ptr info, int level)
    {
        if (level >= 0)
            return; // trace messages
        auto* errors = reinterpret_cast<ErrorManager*>(info->err);
        ++errors->pub.num_warnings;
        if (errors->pub.msg_code == JWRN_JPEG_EOF)
            errors->ranOut = true;
    }

    void ShowNothing(j_common_ptr) { }

    // One decompression of a file held in memory: its headers, then its
    // picture. Each call that runs the library sets the jump target itself.
    class Reader {
    public:
        explicit Reader(std::span<const uint8_t> file)
            : m_file(file)
        {
            m_info.err = jpeg_std_error(&m_errors.pub);
            m_errors.pub.error_exit = JumpOnError;
            m_errors.pub.emit_message = NoteWarning;
            m_errors.pub.output_message = ShowNothing;
            if (setjmp(m_errors.jump))
                return;
            jpeg_create_decompress(&m_info);
            m_created = true;
        }
        ~Reader()
        {
            if (m_created)
                jpeg_destroy_decompress(&m_info);
        }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        // The frame header's sides (the picture as stored).
        bool ReadHeader(JpegSize& stored)
        {
            if (!m_created || m_file.size() < 4 || m_file.size() > ULONG_MAX)
                return false;
            if (setjmp(m_errors.jump))
                return false;
            jpeg_mem_src(&m_info, m_file.data(), static_cast<unsigned long>(m_file.size()));
            if (jpeg_read_header(&m_info, TRUE) != JPEG_HEADER_OK)
                return false;
            if (m_info.image_width < 1 || m_info.image_height < 1 || m_info.image_width > INT32_MAX
                || m_info.image_height > INT32_MAX)
                return false;
            stored = { int32_t(m_info.image_width), int32_t(m_info.image_height) };
            m_headerRead = true;
            return true;
        }

        // Which scans a decode reads (ReadHeader first).
        void SetScans(JpegScans scans) { m_scans = scans; }

        // Decodes the picture as stored, at `scale`, into `height` rows of
        // `stride` bytes, bottom-up, blue-green-red; CMYK and YCCK pictures
        // are turned into RGB as djpeg turns them (the inverted CMYK print
        // programs write). False on an error or when the data ran out.
        bool Decode(JpegScale scale, uint8_t* pixels, int32_t width, int32_t height, int64_t stride)
        {
            if (!m_headerRead)
                return false;
            if (m_scans == JpegScans::FirstMeans && m_info.progressive_mode && scale.numerator == 1
                && scale.denominator == 8)
                return DecodeFirstMeans(pixels, width, height, stride);
            bool const cmyk = PrepareRows(pixels, width, height, stride);
            if (setjmp(m_errors.jump))
                return false;
            m_info.scale_num = unsigned(scale.numerator);
            m_info.scale_denom = unsigned(scale.denominator);
            m_info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
            jpeg_calc_output_dimensions(&m_info);
            if (m_info.output_width != JDIMENSION(width) || m_info.output_height != JDIMENSION(height)
                || m_info.output_components != (cmyk ? 4 : 3))
                return false;
            jpeg_start_decompress(&m_info);
            if (!ReadRows(cmyk, width))
                return false;
            jpeg_finish_decompress(&m_info);
            s_pixelsDecoded.fetch_add(int64_t(width) * height, std::memory_order_relaxed);
            return !m_errors.ranOut;
        }

    private:
        // Points m_rows at the picture's rows, bottom-up, and makes room for
        // a CMYK row; true when the file holds CMYK or YCCK.
        bool PrepareRows(uint8_t* pixels, int32_t width, int32_t height, int64_t stride)
        {
            bool const cmyk = m_info.jpeg_color_space == JCS_CMYK || m_info.jpeg_color_space == JCS_YCCK;
            m_rows.resize(size_t(height));
            for (int32_t y = 0; y < height; ++y)
                m_rows[size_t(y)] = pixels + int64_t(height - 1 - y) * stride;
            if (cmyk)
                m_cmyk.resize(4 * size_t(width));
            return cmyk;
        }

        // The output's rows into m_rows (a CMYK picture by way of m_cmyk,
        // turned into BGR row by row); false when the library gives none.
        bool ReadRows(bool cmyk, int32_t width)
        {
            while (m_info.output_scanline < m_info.output_height) {
                JDIMENSION const y = m_info.output_scanline;
                if (cmyk) {
                    JSAMPROW row = m_cmyk.data();
                    if (jpeg_read_scanlines(&m_info, &row, 1) != 1)
                        return false;
                    CmykToBgr(m_cmyk.data(), m_rows[y], width);
                } else if (jpeg_read_scanlines(&m_info, m_rows.data() + y, m_info.output_height - y) == 0) {
                    return false;
                }
            }
            return true;
        }

        // The side of the inverse transform the library runs on a block of
        // component `c` at the scale set (1 for one pixel a block; more
        // for a subsampled component, which it enlarges so).
        int ScaledBlockSide(int c) const
        {
#if JPEG_LIB_VERSION >= 70
            return m_info.comp_info[c].DCT_h_scaled_size;
#else
            return m_info.comp_info[c].DCT_scaled_size;
#endif
        }

        // Every component has had the coefficients its scaled transform
        // reads (the block means, and for an enlarged component the lowest
        // frequencies too), at least in a first approximation.
        bool HasEveryMean() const
        {
            // Position in the scans' (zigzag) order of each coefficient of
            // the upper-left 4 x 4 frequencies, row by row.
            static constexpr int kZigzag[4][4]
                = { { 0, 1, 5, 6 }, { 2, 4, 7, 13 }, { 3, 8, 12, 17 }, { 9, 11, 18, 24 } };
            if (!m_info.coef_bits)
                return false;
            for (int c = 0; c < m_info.num_components; ++c) {
                int const side = ScaledBlockSide(c);
                if (side < 1 || side > 4)
                    return false;
                for (int row = 0; row < side; ++row)
                    for (int column = 0; column < side; ++column)
                        if (m_info.coef_bits[c][kZigzag[row][column]] < 0)
                            return false;
            }
            return true;
        }

        // Decode of a progressive picture at 1/8: each 8 x 8 block becomes
        // one pixel of its mean (a subsampled component's block two or
        // four pixels a side, from its lowest frequencies), which the first
        // scans give but for their last bits, which later scans refine; the
        // scans of the detail, most of the file, are not decoded. Read in
        // the library's buffered mode up to the scan that completes the
        // first means. A file whose remaining bytes hold no end marker (FF
        // D9, which the coded data cannot hold) counts as cut short, as a
        // whole decode finds it.
        bool DecodeFirstMeans(uint8_t* pixels, int32_t width, int32_t height, int64_t stride)
        {
            bool const cmyk = PrepareRows(pixels, width, height, stride);
            if (setjmp(m_errors.jump))
                return false;
            m_info.scale_num = 1;
            m_info.scale_denom = 8;
            m_info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
            m_info.buffered_image = TRUE;
            // Smoothing guesses the missing detail of a block from its
            // neighbours; the 1/8 reduction keeps none of it.
            m_info.do_block_smoothing = FALSE;
            jpeg_calc_output_dimensions(&m_info);
            if (m_info.output_width != JDIMENSION(width) || m_info.output_height != JDIMENSION(height)
                || m_info.output_components != (cmyk ? 4 : 3))
                return false;
            jpeg_start_decompress(&m_info);
            int status = JPEG_SUSPENDED;
            do
                status = jpeg_consume_input(&m_info);
            while (status != JPEG_SUSPENDED && status != JPEG_REACHED_EOI
                && !(status == JPEG_SCAN_COMPLETED && HasEveryMean()));
            if (m_errors.ranOut || !HasEveryMean())
                return false;
            size_t const read = m_file.size() - m_info.src->bytes_in_buffer;
            if (status != JPEG_REACHED_EOI && !HasEndMarker(m_file.subspan(read)))
                return false;
            jpeg_start_output(&m_info, m_info.input_scan_number);
            if (!ReadRows(cmyk, width))
                return false;
            jpeg_finish_output(&m_info);
            jpeg_abort_decompress(&m_info);
            s_pixelsDecoded.fetch_add(int64_t(width) * height, std::memory_order_relaxed);
            return !m_errors.ranOut;
        }

        // An end-of-picture marker among `rest`: FF D9, which coded data
        // cannot hold (a coded FF is followed by 00 or a restart marker).
        static bool HasEndMarker(std::span<const uint8_t> rest)
        {
            for (size_t i = 0; i + 1 < rest.size(); ++i)
                if (rest[i] == 0xFF && rest[i + 1] == 0xD9)
                    return true;
            return false;
        }

        // Inverted CMYK (255 = no ink) to blue, green, red: each colour is
        // its ink's value times the black's, over 255, rounded.
        static void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, int32_t width)
        {
            for (int32_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
                unsigned const k = cmyk[3];
                bgr[0] = uint8_t((cmyk[2] * k + 127) / 255);
                bgr[1] = uint8_t((cmyk[1] * k + 127) / 255);
                bgr[2] = uint8_t((cmyk[0] * k + 127) / 255);
            }
        }

        std::span<const uint8_t> m_file;
        jpeg_decompress_struct m_info {};
        ErrorManager m_errors {};
        bool m_created = false;
        bool m_headerRead = false;
        JpegScans m_scans = JpegScans::All;
        std::vector<JSAMPROW> m_rows;
        std::vector<uint8_t> m_cmyk;
    };

    // Copies a 24-bit picture of `width` x `height` (rows bottom-up) turned
    // as EXIF orientation `orientation` says into `destination`, whose sides
    // are exchanged for orientations 5-8. With (x, y) counted from the top
    // left, the shown pixel (x, y) is the stored pixel:
    // 1 (x, y); 2 (W-1-x, y); 3 (W-1-x, H-1-y); 4 (x, H-1-y);
    // 5 (y, x); 6 (y, H-1-x); 7 (W-1-y, H-1-x); 8 (W-1-y, x).
    void OrientRows(const uint8_t* source, int32_t width, int32_t height, int64_t sourceStride,
        uint8_t* destination, int64_t destinationStride, int32_t orientation)
    {
        bool const transposed = orientation >= 5;
        int32_t const shownWidth = transposed ? height : width;
        int32_t const shownHeight = transposed ? width : height;
        // Byte offset of stored pixel (sx, sy), sy counted from the top.
        auto offset = [&](int64_t sx, int64_t sy) { return (height - 1 - sy) * sourceStride + 3 * sx; };
        // How sx and sy change as x grows by one.
        int64_t dsx = 0;
        int64_t dsy = 0;
        switch (orientation) {
        case 2:
        case 3:
            dsx = -1;
            break;
        case 5:
        case 8:
            dsy = 1;
            break;
        case 6:
        case 7:
            dsy = -1;
            break;
        default:
            dsx = 1;
            break;
        }
        int64_t const step = 3 * dsx - sourceStride * dsy;
        for (int32_t y = 0; y < shownHeight; ++y) {
            int64_t sx = 0; // the stored pixel of shown (0, y)
            int64_t sy = 0;
            switch (orientation) {
            case 2:
                sx = width - 1, sy = y;
                break;
            case 3:
                sx = width - 1, sy = height - 1 - y;
                break;
            case 4:
                sx = 0, sy = height - 1 - y;
                break;
            case 5:
                sx = y, sy = 0;
                break;
            case 6:
                sx = y, sy = height - 1;
                break;
            case 7:
                sx = width - 1 - y, sy = height - 1;
                break;
            case 8:
                sx = width - 1 - y, sy = 0;
                break;
            default:
                sx = 0, sy = y;
                break;
            }
            int64_t at = offset(sx, sy);
            uint8_t* d = destination + int64_t(shownHeight - 1 - y) * destinationStride;
            for (int32_t x = 0; x < shownWidth; ++x, at += step, d += 3)
                std::memcpy(d, source + at, 3);
        }
    }

    // Decodes at `scale` into rows of the picture as shown (`width` x
    // `height` after `orientation`), through a buffer of the stored rows
    // when the picture must be turned.
    bool DecodeShown(Reader& reader, JpegSize stored, JpegScale scale, int32_t orientation, uint8_t* pixels,
        int32_t width, int32_t height, int64_t stride)
    {
        JpegSize const scaled = ScaledJpegSize(stored, scale);
        JpegSize const shown = OrientedJpegSize(scaled, orientation);
        if (shown.width != width || shown.height != height)
            return false;
        if (DefinedOrientation(orientation) == 1)
            return reader.Decode(scale, pixels, scaled.width, scaled.height, stride);
        int64_t const storedStride = DIBRowStride(scaled.width, 24);
        std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[size_t(storedStride * scaled.height)]);
        if (!rows || !reader.Decode(scale, rows.get(), scaled.width, scaled.height, storedStride))
            return false;
        OrientRows(rows.get(), scaled.width, scaled.height, storedStride, pixels, stride, orientation);
        return true;
    }

    // DecodeJpegToFrameDIB with the orientation given.
    int32_t DecodeToFrameDIB(std::span<const uint8_t> file, JpegScale scale, int32_t orientation, PackedDIB*& out,
        JpegScans scans = JpegScans::All)
    {
        out = nullptr;
        // One decoder reads the headers once and decodes.
        Reader reader(file);
        JpegSize stored;
        if (!reader.ReadHeader(stored) || !JpegSizeFitsFile(file, stored))
            return 0;
        reader.SetScans(scans);
        JpegSize const size = OrientedJpegSize(ScaledJpegSize(stored, scale), orientation);
        PackedDIB* dib = nullptr;
        int32_t const bytes = AllocFrameDIB(dib, size.width, size.height, 24);
        if (!bytes)
            return 0;
        int32_t const stride = int32_t(DIBRowStride(size.width, 24));
        uint8_t* pixels = PackedDIBPixels(dib);
        if (!DecodeShown(reader, stored, scale, orientation, pixels, size.width, size.height, stride)) {
            FreeFrameDIB(dib);
            return 0;
        }
        // The decoder leaves the row padding as it was.
        size_t const rowBytes = 3 * size_t(size.width);
        if (size_t(stride) > rowBytes)
            for (int32_t row = 0; row < size.height; ++row)
                std::memset(pixels + int64_t(row) * stride + rowBytes, 0, size_t(stride) - rowBytes);
        out = dib;
        return bytes;
    }

} // namespace

int64_t JpegPixelsDecoded() { return s_pixelsDecoded.load(std::memory_order_relaxed); }

int32_t ReadJpegOrientation(std::span<const uint8_t> file)
{
    int32_t orientation = 0;
    WalkHeaderSegments(file, [&](uint8_t marker, std::span<const uint8_t> segment) {
        if (marker == 0xE1)
            orientation = ExifOrientation(segment);
        return orientation == 0;
    });
    return DefinedOrientation(orientation);
}

JpegSize OrientedJpegSize(JpegSize stored, int32_t orientation)
{
    if (DefinedOrientation(orientation) >= 5)
        return { stored.height, stored.width };
    return stored;
}

bool ReadJpegSize(std::span<const uint8_t> file, JpegSize& out)
{
    Reader reader(file);
    JpegSize stored;
    if (!reader.ReadHeader(stored))
        return false;
    out = OrientedJpegSize(stored, ReadJpegOrientation(file));
    return true;
}

JpegSize ScaledJpegSize(JpegSize full, JpegScale scale)
{
    auto scaled = [&](int32_t side) {
        return int32_t((int64_t(side) * scale.numerator + scale.denominator - 1) / scale.denominator);
    };
    return { scaled(full.width), scaled(full.height) };
}

JpegScale JpegScaleForTarget(JpegSize full, int32_t targetWidth, int32_t targetHeight)
{
    JpegScale best;
    if (targetWidth <= 0 || targetHeight <= 0)
        return best;
    for (int32_t denominator : { 2, 4, 8 }) {
        JpegSize const s = ScaledJpegSize(full, { 1, denominator });
        if (s.width < targetWidth || s.height < targetHeight)
            break;
        best = { 1, denominator };
    }
    return best;
}

bool JpegSizeFitsFile(std::span<const uint8_t> file, JpegSize size)
{
    if (size.width < 1 || size.width > kMaxDIBSide || size.height < 1 || size.height > kMaxDIBSide)
        return false;
    if (!IsHuffmanFrame(FrameMarker(file)))
        return true;
    return uint64_t(size.width) * uint64_t(size.height) <= uint64_t(file.size()) * 512;
}

bool DecodeJpegInto(std::span<const uint8_t> file, JpegScale scale, uint8_t* pixels, int32_t width,
    int32_t height, int32_t stride)
{
    if (!pixels || width <= 0 || height <= 0 || stride < 3 * int64_t(width) || file.size() > ULONG_MAX)
        return false;
    Reader reader(file);
    JpegSize stored;
    return reader.ReadHeader(stored)
        && DecodeShown(reader, stored, scale, ReadJpegOrientation(file), pixels, width, height, stride);
}

int32_t DecodeJpegToFrameDIB(std::span<const uint8_t> file, JpegScale scale, PackedDIB*& out)
{
    return DecodeToFrameDIB(file, scale, ReadJpegOrientation(file), out);
}

int32_t DecodeJpegToFrameDIB(std::span<const uint8_t> file, JpegScale scale, JpegScans scans, PackedDIB*& out)
{
    return DecodeToFrameDIB(file, scale, ReadJpegOrientation(file), out, scans);
}

int32_t DecodeJpegToFrameDIB(
    std::span<const uint8_t> file, JpegScale scale, int32_t orientation, PackedDIB*& out)
{
    return DecodeToFrameDIB(file, scale, DefinedOrientation(orientation), out);
}

bool FindEmbeddedJpeg(std::span<const uint8_t> file, size_t& offset, size_t& length)
{
    size_t const n = file.size();
    size_t pos = 0;
    auto isMarker
        = [&](size_t at, uint8_t second) { return at + 1 < n && file[at] == 0xFF && file[at + 1] == second; };
    // The picture's own start.
    while (pos + 1 < n && !isMarker(pos, 0xD8))
        ++pos;
    if (pos + 1 >= n)
        return false;
    pos += 2;
    // A second start before any end.
    size_t start = 0;
    for (;;) {
        if (pos + 1 >= n)
            return false;
        if (file[pos] == 0xFF) {
            if (file[pos + 1] == 0xD9)
                return false;
            if (file[pos + 1] == 0xD8) {
                start = pos;
                break;
            }
            pos += 2;
        } else {
            ++pos;
        }
    }
    pos = start + 2;
    for (;;) {
        if (pos + 1 >= n)
            return false;
        if (file[pos] == 0xFF) {
            if (file[pos + 1] == 0xD9) {
                offset = start;
                length = pos + 2 - start;
                return true;
            }
            pos += 2;
        } else {
            ++pos;
        }
    }
}

bool ReadJpegFileSize(const std::filesystem::path& path, JpegSize& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> head(65536);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    if (ReadJpegSize(head, out))
        return true;
    if (head.size() < 65536 || head[0] != 0xFF || head[1] != 0xD8)
        return false;
    std::vector<uint8_t> whole;
    return ReadWholeFile(path, whole) && ReadJpegSize(whole, out);
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out)
{
    std::error_code error;
    uint64_t const bytes = std::filesystem::file_size(path, error);
    if (error || bytes > uint64_t(INT32_MAX))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> data(static_cast<size_t>(bytes));
    if (bytes && !in.read(reinterpret_cast<char*>(data.data()), std::streamsize(bytes)))
        return false;
    out = std::move(data);
    return true;
}

} // namespace vistrel
