/*
 * Keeps a picture in one memory block (40-byte header, colour table, 4 reserved bytes, pixel rows
 * with the bottom row first) and loads, joins, scales and draws it. The loaders check their
 * source, let Create lay out the block and then fill in table and rows. The drawing methods hand
 * header and rows to GDI directly, or build a temporary picture or bitmap first. The colour count
 * stored in the header decides where the rows begin and how large the block is, so it has to match
 * the layout. CDIB objects share one reference-counted capabilities object. The free functions
 * near the end work on GDI bitmaps and device contexts alone.
 */
#include "imaging/CDIB.h"

#include "engine/core/FileIO.h"
#include "engine/core/Memory.h"
#include "imaging/BmpConvert.h"
#include "imaging/BmpFile.h"
#include "imaging/JpegDecoder.h"
#include "imaging/PackedDIB.h"
#include "imaging/Scaling.h"
#include "imaging/Warp.h"
#include "platform/ByteOrder.h"
#include "platform/ui/ScreenSurface.h"
#include "platform/win/Library.h"
#include "resources/BitmapResources.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <span>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vistrel {

namespace {

    CSystemDrawCapabilities* s_capabilities = nullptr;

    // Rounds a row up to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes and get a stride
    // of 16. The 64-bit width keeps the product from overflowing.
    int32_t StrideOf(int64_t width, int32_t bits) { return int32_t((width * bits / 8 + 3) & ~int64_t(3)); }

    // Gives the block size in 64 bits, so that Create can compare it with INT32_MAX before
    // narrowing. The 44 is the 40-byte header plus the 4 reserved bytes: 2 x 2 pixels at 24 bits
    // without a table take 8 x 2 + 44 = 60 bytes.
    int64_t TotalSizeOf(int32_t width, int32_t height, int32_t bits, int32_t colors)
    {
        return int64_t(StrideOf(width, bits)) * height + 4 * int64_t(colors) + 44;
    }

} // namespace

// The step from 0 to 1 runs Init, so the system library is looked up for the first holder and not
// again for those that join it.
int32_t CSystemDrawCapabilities::AddRef()
{
    if (__atomic_add_fetch(&m_refs, 1, __ATOMIC_ACQ_REL) == 1)
        Init();
    return m_refs;
}

// The count is returned from a local because the object, m_refs included, is gone once the last
// holder has left. A result of 0 tells the caller to drop its pointer.
int32_t CSystemDrawCapabilities::Release()
{
    int32_t const left = __atomic_sub_fetch(&m_refs, 1, __ATOMIC_ACQ_REL);
    if (left == 0)
        delete this;
    return left;
}

// Looks up the two functions and unloads the library again. HasTransparentBlt and HasAlphaBlend
// just test the saved addresses for null. Without the library, 0 is returned and both fields stay
// as they were.
int32_t CSystemDrawCapabilities::Init()
{
    win::HMODULE library = win::LoadLibrary("Msimg32.dll");
    if (!library)
        return 0;
    m_transparentBlt = reinterpret_cast<void*>(win::GetProcAddress(library, "TransparentBlt"));
    m_alphaBlend = reinterpret_cast<void*>(win::GetProcAddress(library, "AlphaBlend"));
    win::FreeLibrary(library);
    return 1;
}

int32_t CSystemDrawCapabilities::HasTransparentBlt() { return m_transparentBlt ? 1 : 0; }
int32_t CSystemDrawCapabilities::HasAlphaBlend() { return m_alphaBlend ? 1 : 0; }

CDIB::CDIB()
{
    if (!s_capabilities)
        s_capabilities = new CSystemDrawCapabilities;
    m_caps = s_capabilities;
    m_caps->AddRef();
}

// Allocates a block of the same size, depth and colour count, which makes the total sizes equal,
// then copies header, table, reserved bytes and rows in one go. When the source is empty or Create
// fails, nothing is copied.
CDIB::CDIB(const CDIB& other)
    : CDIB()
{
    if (other.m_block && Create(other.GetWidth(), other.GetHeight(), other.GetBitCount(), int32_t(LoadLe32(other.m_block + 32))))
        std::memcpy(m_block, other.m_block, size_t(GetTotalSize()));
}

CDIB::~CDIB()
{
    Free();
    // Release has deleted the shared object when it returns 0, so the static pointer must be
    // cleared for the next CDIB to make a new one.
    if (m_caps && m_caps->Release() == 0)
        s_capabilities = nullptr;
}

int32_t CDIB::GetWidth() const { return m_block ? DIBWidth(m_block) : 0; }
int32_t CDIB::GetHeight() const { return m_block ? DIBHeight(m_block) : 0; }
int32_t CDIB::GetBitCount() const { return m_block ? DIBBitCount(m_block) : 0; }
int32_t CDIB::GetStride() const { return StrideOf(GetWidth(), GetBitCount()); }
int32_t CDIB::GetImageSize() const { return GetStride() * GetHeight(); }
// Must agree with TotalSizeOf, because Free passes this value as the size of the allocation.
// Width, height, depth and colour count in the header therefore may not change while the block is
// held. Without a block the result is 44.
int32_t CDIB::GetTotalSize() const
{
    return GetImageSize() + 4 * int32_t(m_block ? LoadLe32(m_block + 32) : 0) + 44;
}

// Gives the number of colours the header implies, with a stored count of 0 standing for the full
// table of the depth, such as 256 at 8 bits. This can differ from the entries present in the
// block: Pixels and GetTotalSize go by the stored count itself. A 12-byte header has its depth at
// offset 10.
int32_t CDIB::GetNumColors() const
{
    if (!m_block)
        return 0;
    int32_t bits = GetBitCount();
    if (LoadLe32(m_block) == 12)
        bits = LoadLe16(m_block + 10);
    else if (LoadLe32(m_block + 32))
        return int32_t(LoadLe32(m_block + 32));
    return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
}

// Points to the bottom row, after the header, the table and the 4 reserved bytes. With 256 colours
// this is offset 44 + 1024 = 1068.
uint8_t* CDIB::Pixels() const
{
    return m_block ? m_block + 44 + 4 * size_t(LoadLe32(m_block + 32)) : nullptr;
}

// Replaces the picture with a new block of the given shape. The old block is freed after the new
// one is ready, so a refused shape or a failed allocation leaves the old picture in place.
// Negative heights are refused, which keeps the rows bottom-up. The depth is taken as given.
int32_t CDIB::Create(int32_t width, int32_t height, int32_t bitCount, int32_t colors)
{
    if (width < 0 || height < 0 || colors < 0 || colors > 256)
        return 0;
    int64_t const total = TotalSizeOf(width, height, bitCount, colors);
    if (total > INT32_MAX)
        return 0;
    auto* block = static_cast<uint8_t*>(MyGlobalAllocMemPtr(int32_t(total), kMemDibObject));
    if (!block)
        return 0;
    // Clears the header, the table and the reserved bytes but not the rows, so the caller has to
    // write these before they are read.
    std::memset(block, 0, 44 + 4 * size_t(colors));
    StoreLe32(block, 40);
    StoreLe32(block + 4, uint32_t(width));
    StoreLe32(block + 8, uint32_t(height));
    StoreLe16(block + 12, 1);
    StoreLe16(block + 14, uint16_t(bitCount));
    StoreLe32(block + 20, uint32_t(StrideOf(width, bitCount) * int64_t(height)));
    StoreLe32(block + 32, uint32_t(colors));
    Free();
    m_block = block;
    return 1;
}

void CDIB::Free()
{
    if (!m_block)
        return;
    // The size comes from the header inside the block, so it has to be worked out while the block
    // still exists.
    MyGlobalFreeMem(m_block, GetTotalSize(), kMemDibObject);
    m_block = nullptr;
}

// Copies a block that already has this class's layout, reserved bytes included. `block` must be
// readable for the total size that its own width, height, depth and colour count give.
int32_t CDIB::CreateFromBlock(const uint8_t* block)
{
    if (!block || !Create(DIBWidth(block), DIBHeight(block), DIBBitCount(block), int32_t(LoadLe32(block + 32))))
        return 0;
    std::memcpy(m_block, block, size_t(GetTotalSize()));
    return 1;
}

int32_t CDIB::ReadBMP(win::HMMIO file)
{
    // The old picture goes first, so it is lost even when the read fails.
    Free();
    if (!file)
        return 0;
    // The file may stand anywhere: the length is the distance between two positions, and the file
    // is moved back to the first of them before reading.
    int64_t const start = MioSeek(file, 0, 2);
    int64_t const end = MioSeek(file, 0, 3);
    MioSeek(file, start, 1);
    int64_t const bytes = std::min<int64_t>(end - start, int64_t(INT32_MAX) + 65536);
    if (start < 0 || bytes < 14)
        return 0;
    // Every byte is read over, so the buffer is not cleared first.
    std::unique_ptr<uint8_t[]> const data = std::make_unique_for_overwrite<uint8_t[]>(size_t(bytes));
    if (MioRead(file, data.get(), bytes, "", false) != bytes)
        return 0;
    return TakeBmpFile({ data.get(), size_t(bytes) });
}

// Frees the old picture before the lookup, so an unknown id leaves the object empty. LoadResource
// by itself keeps the old picture until Create replaces it.
int32_t CDIB::LoadFromResource(uint32_t id)
{
    Free();
    return LoadResource(res::BitmapResourceName(id));
}

int32_t CDIB::TakeBmpFile(std::span<const uint8_t> data)
{
    // The rows are checked where they lie in the file's bytes and copied
    // once, into the block.
    BmpView bmp;
    if (ReadBmpView(data, bmp) != BmpStatus::Ok)
        return 0;
    const uint8_t* header = bmp.header.data();
    if (DIBCompression(header) != win::BI_RGB) {
        // Bit fields have no place in the block: such pictures become 24 bits.
        PackedDIB* converted = ConvertDIBTo24(bmp.header, bmp.pixels);
        if (!converted)
            return 0;
        // ConvertDIBTo24 returns its rows bottom-up at 24 bits without a table, which is the
        // layout created here, so one copy is enough. The converted picture is freed whether or
        // not Create succeeds.
        int32_t const ok = Create(DIBWidth(converted), DIBHeight(converted), 24, 0);
        if (ok)
            std::memcpy(Pixels(), PackedDIBPixels(converted), DIBSizeImage(converted));
        FreeFrameDIB(converted);
        return ok;
    }
    int32_t const width = DIBWidth(header);
    int32_t const signedHeight = DIBHeight(header);
    int32_t const height = std::abs(signedHeight);
    int32_t const colors = int32_t(LoadLe32(header + 32));
    if (!Create(width, height, DIBBitCount(header), colors))
        return 0;
    // Create leaves the resolution at zero, so it has to be brought over separately.
    std::memcpy(m_block + 24, header + 24, 8); // resolution
    std::memcpy(m_block + 40, header + 40, 4 * size_t(colors));
    int64_t const stride = GetStride();
    if (signedHeight > 0) {
        std::memcpy(Pixels(), bmp.pixels.data(), size_t(stride * height));
        return 1;
    }
    // A negative height means that the file stores its top row first, while the block has the
    // bottom row first. With a height of 3, block rows 0, 1, 2 take file rows 2, 1, 0.
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(Pixels() + row * stride, bmp.pixels.data() + (height - 1 - row) * stride, size_t(stride));
    return 1;
}

// Decodes into the block's own rows. The size is read and checked against the file before memory
// is allocated for it, and a failure up to that point keeps the old picture. A decode that fails
// later returns 0 with the old picture already replaced.
int32_t CDIB::ReadJPEG(const std::string& path)
{
    std::vector<uint8_t> file;
    JpegSize size;
    if (!ReadWholeFile(path, file) || !ReadJpegSize(file, size) || !JpegSizeFitsFile(file, size))
        return 0;
    if (!Create(size.width, size.height, 24, 0))
        return 0;
    return DecodeJpegInto(file, {}, Pixels(), size.width, size.height, GetStride()) ? 1 : 0;
}

// Joins the given rows to the bottom of this picture, or takes them as the whole picture when
// there is none yet. Width, depth and colour count must match, and the colour table of the result
// comes from `header`. A null header adds nothing and counts as success.
int32_t CDIB::AppendRows(const uint8_t* header, const uint8_t* pixels)
{
    if (!header)
        return 1;
    int32_t const width = DIBWidth(header);
    int32_t const bits = DIBBitCount(header);
    int32_t const colors = int32_t(LoadLe32(header + 32));
    int32_t const height = DIBHeight(header);
    if (width < 0 || height < 0 || colors < 0 || colors > 256)
        return 0;
    if (m_block && (width != GetWidth() || bits != GetBitCount() || colors != int32_t(LoadLe32(m_block + 32))))
        return 0;
    // Without separate rows, they are expected behind the header in this class's own layout, past
    // the table and the reserved bytes.
    if (!pixels)
        pixels = header + 44 + 4 * size_t(colors);
    int32_t const ownHeight = GetHeight();
    CDIB stacked;
    if (!stacked.Create(width, height + ownHeight, bits, colors))
        return 0;
    std::memcpy(stacked.m_block + 40, header + 40, 4 * size_t(colors));
    int64_t const below = int64_t(StrideOf(width, bits)) * height;
    int64_t const above = int64_t(GetImageSize());
    if (below == 0 && above == 0)
        return 0;
    // The first rows in memory are the lowest in the picture, so the new rows go in front and the
    // old ones follow. Adding 4 rows to 10 puts the old bottom row at index 4.
    std::memcpy(stacked.Pixels(), pixels, size_t(below));
    if (above)
        std::memcpy(stacked.Pixels() + below, Pixels(), size_t(above));
    // Both copies are finished by now, so the rows passed in may belong to this very picture.
    // After Free the swap leaves `stacked` with no block to release.
    Free();
    std::swap(m_block, stacked.m_block);
    return 1;
}

// A null pointer is an error, but an empty picture is not: its null block reaches AppendRows as a
// null header and gives 1.
int32_t CDIB::Append(const CDIB* other)
{
    if (!other)
        return 0;
    return AppendRows(other->m_block, other->Pixels());
}

// Scales into a separate picture and swaps it in at the end, so a failed Create or a failed
// scaling leaves the current one unchanged. Depth and colour table are carried over.
int32_t CDIB::Resize(int32_t width, int32_t height)
{
    if (!m_block)
        return 0;
    CDIB resized;
    int32_t const colors = int32_t(LoadLe32(m_block + 32));
    if (!resized.Create(width, height, GetBitCount(), colors))
        return 0;
    std::memcpy(resized.m_block + 40, m_block + 40, 4 * size_t(colors));
    if (!ScaleDIB24(m_block, Pixels(), resized.m_block, resized.Pixels(), 0, 0, width, height))
        return 0;
    Free();
    std::swap(m_block, resized.m_block);
    return 1;
}

int32_t CDIB::DrawDIBits(win::HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
    int sourceWidth, int sourceHeight)
{
    if (!m_block)
        return 0;
    // The colour table directly follows the header for the GDI layer; the
    // reserved bytes lie after it.
    std::lock_guard<std::recursive_mutex> const lock(win::DrawDibLock());
    return win::StretchDIBits(dc, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, Pixels(),
        m_block, win::DIB_RGB_COLORS, win::SRCCOPY);
}

// Stretches the full picture extent into the target when `whole` is set. Otherwise the source part
// has the size of the target and is drawn without scaling.
int32_t CDIB::DrawPart(win::HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, bool whole)
{
    return DrawDIBits(dc, x, y, width, height, sourceX, sourceY, whole ? GetWidth() : width,
        whole ? GetHeight() : height);
}

// Loads a resource that starts at the picture header, with no file header before it, and has its
// rows right behind the table. The lengths are checked before Create, so a refused resource leaves
// the current picture alone.
int32_t CDIB::LoadResource(const std::string& name)
{
    std::span<const uint8_t> const bytes = res::FindBitmapResource(name);
    if (bytes.size() < 12)
        return 0;
    uint32_t const headerSize = LoadLe32(bytes.data());
    bool const core = headerSize == 12;
    if (!core && (headerSize != 40 || bytes.size() < 40))
        return 0;
    int32_t const width = core ? LoadLe16(bytes.data() + 4) : int32_t(LoadLe32(bytes.data() + 4));
    int32_t const height = core ? LoadLe16(bytes.data() + 6) : int32_t(LoadLe32(bytes.data() + 8));
    int32_t const bits = LoadLe16(bytes.data() + (core ? 10 : 14));
    // Compressed and bit-field pictures have no place in the block's layout.
    if (!core && LoadLe32(bytes.data() + 16) != 0)
        return 0;
    if (width <= 0 || height <= 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return 0;
    // The colour count as GetNumColors reads it from the resource's header.
    uint32_t const used = core ? 0 : LoadLe32(bytes.data() + 32);
    // Large counts are cut to 257, which still fails the limit of 256 below. Without the cut, a
    // count of 4294967295 would become -1 in 32 signed bits.
    int32_t const colors = used ? int32_t(std::min<uint32_t>(used, 257)) : bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    size_t const entryBytes = core ? 3 : 4;
    // The resource has no reserved bytes. With a 40-byte header and 256 colours its rows start at
    // 40 + 1024 = 1064, while those of the block start at 1068.
    size_t const pixelOffset = headerSize + entryBytes * size_t(colors);
    size_t const imageBytes = size_t(StrideOf(width, bits)) * size_t(height);
    if (colors > 256 || bytes.size() < pixelOffset + imageBytes)
        return 0;
    if (!Create(width, height, bits, colors))
        return 0;
    if (!core) {
        // The resource's header, but with the layout of our block: its
        // size, image size and colour count stay the ones Create wrote.
        uint8_t kept[12];
        // The resource may store a colour count of 0 for a full table. If that replaced the 256
        // written by Create, Pixels would point into the table and Free would pass a wrong size.
        std::memcpy(kept, m_block + 20, 4);
        std::memcpy(kept + 4, m_block + 32, 4);
        std::memcpy(m_block, bytes.data(), 40);
        std::memcpy(m_block + 20, kept, 4);
        std::memcpy(m_block + 32, kept + 4, 4);
    }
    for (int32_t i = 0; i < colors; ++i) {
        const uint8_t* entry = bytes.data() + headerSize + entryBytes * size_t(i);
        uint8_t* out = m_block + 40 + 4 * size_t(i);
        out[0] = entry[0];
        out[1] = entry[1];
        out[2] = entry[2];
        out[3] = core ? 0 : entry[3];
    }
    std::memcpy(Pixels(), bytes.data() + pixelOffset, imageBytes);
    return 1;
}

void CDIB::DrawOnScreen(int x, int y)
{
    std::unique_ptr<gdi::DeviceContext> screen = ui::GetScreenDC();
    if (!screen)
        return;
    // Pictures of 8 bits go through DrawGrey, which shows the pixel values as grey levels and does
    // not consult the colour table.
    if (GetBitCount() == 8)
        DrawGrey(screen.get(), x, y);
    else
        Draw(screen.get(), x, y);
}

int32_t CDIB::Draw(win::HDC dc, int x, int y)
{
    return DrawDIBits(dc, x, y, GetWidth(), GetHeight(), 0, 0, GetWidth(), GetHeight());
}

// Scales the picture, or the given part of it, into a temporary 24-bit picture and draws that at
// its own size. If the scaling fails nothing is drawn, and the temporary picture is still freed.
void CDIB::DrawScaled(win::HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
    int sourceHeight)
{
    if (width <= 0 || height <= 0 || !m_block)
        return;
    PackedDIB* scaled = nullptr;
    if (!AllocPackedDIB(scaled, width, height, 24, kMemConversion))
        return;
    bool const whole = sourceX == 0 && sourceY == 0 && sourceWidth == GetWidth() && sourceHeight == GetHeight();
    int const ok = whole ? ScaleDIB24(m_block, Pixels(), scaled, PackedDIBPixels(scaled), 0, 0, width, height)
                         : ScaleDIB24FromRect(m_block, Pixels(), scaled, PackedDIBPixels(scaled), 0, 0, width,
                               height, sourceX, sourceY, sourceWidth, sourceHeight);
    if (ok)
        win::DrawDibDraw(dc, x, y, width, height, scaled, PackedDIBPixels(scaled));
    FreePackedDIB(scaled, kMemConversion);
}

void CDIB::DrawTransparent(win::HDC dc, int x, int y, win::COLORREF key)
{
    if (!m_block)
        return;
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(dc, GetWidth(), GetHeight());
    if (!bitmap)
        return;
    // SetDIBits needs a bitmap that is not selected into a device context, so the rows are filled
    // in before DrawTransparentBitmap selects it.
    win::SetDIBits(dc, bitmap, 0, uint32_t(GetHeight()), Pixels(), m_block, win::DIB_RGB_COLORS);
    DrawTransparentBitmap(dc, bitmap, x, y, key);
    win::DeleteObject(bitmap);
}

// Draws a part of a 24-bit picture pixel by pixel and leaves out those equal to `key`. Other
// depths are drawn as a plain rectangle without regard to the key. For 24 bits, a source width or
// height of -1 means that of the picture.
void CDIB::DrawKeyed(win::HDC dc, int x, int y, int sourceX, int sourceY, int sourceWidth, int sourceHeight,
    win::COLORREF key)
{
    if (GetBitCount() != 24) {
        DrawPart(dc, x, y, sourceWidth, sourceHeight, sourceX, sourceY, false);
        return;
    }
    if (sourceWidth == -1)
        sourceWidth = GetWidth();
    if (sourceHeight == -1)
        sourceHeight = GetHeight();
    // The sums are 64-bit so that large arguments cannot wrap past the test. A part that reaches
    // outside the picture is not clipped but skipped entirely.
    if (sourceX < 0 || sourceY < 0 || sourceWidth < 0 || sourceHeight < 0
        || int64_t(sourceX) + sourceWidth > GetWidth() || int64_t(sourceY) + sourceHeight > GetHeight())
        return;
    int64_t const stride = GetStride();
    for (int32_t i = 0; i < sourceHeight; ++i) {
        // `sourceY` counts from the bottom, as the rows are stored that way.
        const uint8_t* row = Pixels() + (sourceY + i) * stride + 3 * int64_t(sourceX);
        for (int32_t j = 0; j < sourceWidth; ++j) {
            const uint8_t* p = row + 3 * j;
            if (p[0] == win::GetBValue(key) && p[1] == win::GetGValue(key) && p[2] == win::GetRValue(key))
                continue;
            // Turns the row order round for the screen: with a source height of 3, row 0 lands on
            // y + 2 and row 2 on y.
            win::SetPixel(dc, x + j, y + sourceHeight - 1 - i, win::RGB(p[2], p[1], p[0]));
        }
    }
}

// Draws a grey version and leaves the picture itself unchanged. At 24 bits a copy is converted,
// and at 8 bits the pixel values become grey levels, so 200 gives 200, 200, 200 whatever the
// colour table says. Other depths are drawn in their own colours.
void CDIB::DrawGrey(win::HDC dc, int x, int y)
{
    if (GetBitCount() == 24) {
        CDIB grey(*this);
        grey.ConvertColors(1);
        grey.Draw(dc, x, y);
    } else if (GetBitCount() == 8) {
        CDIB grey;
        if (!grey.Create(GetWidth(), GetHeight(), 24, 0))
            return;
        for (int32_t row = 0; row < GetHeight(); ++row) {
            const uint8_t* s = Pixels() + int64_t(row) * GetStride();
            uint8_t* d = grey.Pixels() + int64_t(row) * grey.GetStride();
            for (int32_t column = 0; column < GetWidth(); ++column)
                std::memset(d + 3 * column, s[column], 3);
        }
        grey.Draw(dc, x, y);
    } else {
        Draw(dc, x, y);
    }
}

// Changes a 24-bit picture in place, with no way back. Kind 1 sets the three bytes of a pixel to
// their mean, rounded down: 30, 60, 91 gives 181 / 3 = 60. Kind 2 halves them, so 255 becomes 127.
// Other kinds and depths do nothing.
void CDIB::ConvertColors(int32_t kind)
{
    if (GetBitCount() != 24 || (kind != 1 && kind != 2))
        return;
    for (int32_t row = 0; row < GetHeight(); ++row) {
        uint8_t* p = Pixels() + int64_t(row) * GetStride();
        for (int32_t column = 0; column < GetWidth(); ++column, p += 3) {
            if (kind == 1)
                std::memset(p, (p[0] + p[1] + p[2]) / 3, 3);
            else
                p[0] >>= 1, p[1] >>= 1, p[2] >>= 1;
        }
    }
}

// Draws a bitmap so that the target shows through where the bitmap has the colour `key`. Two
// one-bit masks separate key pixels from the rest, and the result is put together off screen. The
// bitmap must not be selected into another device context, since GDI allows just one at a time.
void DrawTransparentBitmap(win::HDC dc, win::HBITMAP bitmap, int x, int y, win::COLORREF key)
{
    int width = 0;
    int height = 0;
    if (!win::GetBitmapSize(bitmap, width, height))
        return;
    win::HDC picture = win::CreateCompatibleDC(dc);
    win::HDC mask = win::CreateCompatibleDC(dc);
    win::HDC inverse = win::CreateCompatibleDC(dc);
    win::HDC work = win::CreateCompatibleDC(dc);
    win::HDC saved = win::CreateCompatibleDC(dc);
    win::HBITMAP maskBitmap = win::CreateBitmap(width, height, 1, 1, nullptr);
    win::HBITMAP inverseBitmap = win::CreateBitmap(width, height, 1, 1, nullptr);
    win::HBITMAP workBitmap = win::CreateCompatibleBitmap(dc, width, height);
    win::HBITMAP savedBitmap = win::CreateCompatibleBitmap(dc, width, height);
    win::HBITMAP oldPicture = win::SelectObject(picture, bitmap);
    win::HBITMAP oldMask = win::SelectObject(mask, maskBitmap);
    win::HBITMAP oldInverse = win::SelectObject(inverse, inverseBitmap);
    win::HBITMAP oldWork = win::SelectObject(work, workBitmap);
    win::HBITMAP oldSaved = win::SelectObject(saved, savedBitmap);
    win::SetMapMode(picture, win::GetMapMode(dc));

    // The steps below blacken the key pixels in the caller's bitmap itself, so its contents are
    // saved here and copied back at the end.
    win::BitBlt(saved, 0, 0, width, height, picture, 0, 0, win::SRCCOPY);
    win::COLORREF const background = win::SetBkColor(picture, key);
    // In a copy from colour to one bit, GDI turns pixels of the source's background colour white
    // and the others black. With `key` as background, the mask is white exactly where the target
    // should show.
    win::BitBlt(mask, 0, 0, width, height, picture, 0, 0, win::SRCCOPY);
    // Has to come before `inverse` is combined into `picture`: a copy from one bit to colour
    // paints white bits in the background colour of the destination, which must not be the key by
    // then.
    win::SetBkColor(picture, background);
    win::BitBlt(inverse, 0, 0, width, height, mask, 0, 0, win::NOTSRCCOPY);

    win::BitBlt(work, 0, 0, width, height, dc, x, y, win::SRCCOPY);
    // For a key pixel, the target stays in `work` and `picture` becomes black. For another pixel,
    // `work` becomes black and `picture` keeps its colour. The OR that follows therefore picks the
    // right one of the two.
    win::BitBlt(work, 0, 0, width, height, mask, 0, 0, win::SRCAND);
    win::BitBlt(picture, 0, 0, width, height, inverse, 0, 0, win::SRCAND);
    win::BitBlt(work, 0, 0, width, height, picture, 0, 0, win::SRCPAINT);
    // The target is written once, with the finished result, so no half-built state appears on it.
    win::BitBlt(dc, x, y, width, height, work, 0, 0, win::SRCCOPY);
    win::BitBlt(picture, 0, 0, width, height, saved, 0, 0, win::SRCCOPY);

    // A bitmap cannot be deleted while it is selected into a device context, so the old ones go
    // back in first. This also releases the caller's bitmap.
    win::SelectObject(picture, oldPicture);
    win::SelectObject(mask, oldMask);
    win::SelectObject(inverse, oldInverse);
    win::SelectObject(work, oldWork);
    win::SelectObject(saved, oldSaved);
    for (win::HBITMAP b : { maskBitmap, inverseBitmap, workBitmap, savedBitmap })
        win::DeleteObject(b);
    for (win::HDC c : { picture, mask, inverse, work, saved })
        win::DeleteDC(c);
}

} // namespace vistrel

namespace vistrel {

void CDIB::DrawResized(win::HDC dc, int x, int y, int width, int height)
{
    if (!m_block || GetBitCount() != 24 || width <= 0 || height <= 0)
        return;
    PackedDIB* copy = nullptr;
    PackedDIB* resized = nullptr;
    // The rows move into a PackedDIB because IplResizeDIB takes its source and its target in that
    // form. Both pointers start as null and are tested separately below, so `copy` is also freed
    // when the second allocation fails.
    if (AllocPackedDIB(copy, GetWidth(), GetHeight(), 24, kMemDib)
        && AllocPackedDIB(resized, width, height, 24, kMemDib)) {
        std::memcpy(PackedDIBPixels(copy), Pixels(), size_t(GetImageSize()));
        if (IplResizeDIB(copy, resized))
            win::DrawDibDraw(dc, x, y, width, height, resized, PackedDIBPixels(resized));
    }
    if (resized)
        FreePackedDIB(resized, kMemDib);
    if (copy)
        FreePackedDIB(copy, kMemDib);
}

// Copies an area of a device context into a new bitmap, which the caller has to delete. A null
// `rect` stands for the clip box. An empty area gives null.
win::HBITMAP CopyDCRectToBitmap(win::HDC dc, const win::RECT* rect)
{
    win::RECT area {};
    if (rect)
        area = *rect;
    else if (win::GetClipBox(dc, &area) == 0)
        return nullptr;
    int const width = win::RectWidth(area);
    int const height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return nullptr;
    win::HDC memory = win::CreateCompatibleDC(dc);
    if (!memory)
        return nullptr;
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(dc, width, height);
    if (bitmap) {
        win::HBITMAP const old = win::SelectObject(memory, bitmap);
        win::BitBlt(memory, 0, 0, width, height, dc, area.left, area.top, win::SRCCOPY);
        win::SelectObject(memory, old);
    }
    win::DeleteDC(memory);
    return bitmap;
}

// Copies directly when both rectangles have the same size and stretches otherwise. COLORONCOLOR
// drops surplus rows and columns instead of combining them, and this mode stays set on `dc`
// afterwards.
win::BOOL BlitBitmapToDC(win::HDC dc, const win::RECT& destinationRect, win::HBITMAP bitmap,
    const win::RECT& sourceRect)
{
    win::HDC memory = win::CreateCompatibleDC(dc);
    if (!memory)
        return 0;
    win::HBITMAP const old = win::SelectObject(memory, bitmap);
    win::SetStretchBltMode(dc, win::COLORONCOLOR);
    int const width = win::RectWidth(destinationRect);
    int const height = destinationRect.bottom - destinationRect.top;
    int const sourceWidth = win::RectWidth(sourceRect);
    int const sourceHeight = sourceRect.bottom - sourceRect.top;
    win::BOOL const result = width == sourceWidth && height == sourceHeight
        ? win::BitBlt(dc, destinationRect.left, destinationRect.top, width, height, memory, sourceRect.left,
              sourceRect.top, win::SRCCOPY)
        : win::StretchBlt(dc, destinationRect.left, destinationRect.top, width, height, memory, sourceRect.left,
              sourceRect.top, sourceWidth, sourceHeight, win::SRCCOPY);
    win::SelectObject(memory, old);
    win::DeleteDC(memory);
    return result;
}

// Copies a bitmap into a new 24-bit section whose pixels can be reached through `bits`. `info`
// needs room for the 40-byte header written here. The pixel memory belongs to the section and ends
// with it, which is why `bits` is set back to null when the copy fails.
win::HBITMAP BitmapToDIBSection(win::HBITMAP bitmap, uint8_t* info, void** bits)
{
    int width = 0;
    int height = 0;
    if (!info || !bits || !win::GetBitmapSize(bitmap, width, height))
        return nullptr;
    InitDIB24Header(info, width, height);
    win::HBITMAP section = win::CreateDIBSection(nullptr, info, win::DIB_RGB_COLORS, bits);
    if (!section)
        return nullptr;
    if (!CopyBitmapToBitmap(bitmap, info, section)) {
        win::DeleteObject(section);
        *bits = nullptr;
        return nullptr;
    }
    return section;
}

// Takes just the size from `header`, with the sign of the height ignored so that top-down pictures
// work too. Neither bitmap may be selected into a device context elsewhere during the call.
win::BOOL CopyBitmapToBitmap(win::HBITMAP source, const uint8_t* header, win::HBITMAP destination)
{
    if (!header)
        return 0;
    win::HDC from = win::CreateCompatibleDC(nullptr);
    win::HDC to = win::CreateCompatibleDC(nullptr);
    win::BOOL result = 0;
    if (from && to) {
        win::HBITMAP const oldFrom = win::SelectObject(from, source);
        win::HBITMAP const oldTo = win::SelectObject(to, destination);
        result = win::BitBlt(to, 0, 0, DIBWidth(header), std::abs(DIBHeight(header)), from, 0, 0, win::SRCCOPY);
        win::SelectObject(from, oldFrom);
        win::SelectObject(to, oldTo);
    }
    if (from)
        win::DeleteDC(from);
    if (to)
        win::DeleteDC(to);
    return result;
}

void DeleteGdiObject(win::HBITMAP bitmap)
{
    if (bitmap)
        win::DeleteObject(bitmap);
}

} // namespace vistrel
