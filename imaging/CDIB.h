#pragma once
// The bitmap object of the user-interface code: a device-independent picture
// held in one block (40-byte header, biClrUsed colour-table entries, 4
// reserved bytes, pixel rows bottom-up padded to 4 bytes; memory type 41),
// read from BMP or JPEG files, stacked, resized, turned grey and drawn into
// device contexts of the GDI layer (platform/gdi/Gdi.h).
// Thread: the user-interface thread; DrawDIBits takes the DrawDib lock.

#include "platform/gdi/Gdi.h"
#include "platform/win/Mmio.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vistrel {

/// What the system's drawing library offers: one record for the process,
/// made with the first CDIB and gone with the last.
class CSystemDrawCapabilities {
public:
    virtual ~CSystemDrawCapabilities() = default;
    virtual int32_t AddRef();
    virtual int32_t Release();
    /// Looks up "TransparentBlt" and "AlphaBlend" in "Msimg32.dll"; 0 when the
    /// library is missing (always here: it is a Windows library).
    virtual int32_t Init();
    virtual int32_t HasTransparentBlt();
    virtual int32_t HasAlphaBlend();

private:
    int32_t m_refs = 0;
    void* m_transparentBlt = nullptr;
    void* m_alphaBlend = nullptr;
};

class CDIB {
public:
    CDIB();
    CDIB(const CDIB& other);
    CDIB& operator=(const CDIB&) = delete;
    virtual ~CDIB();

    virtual int32_t GetWidth() const;
    virtual int32_t GetHeight() const;
    virtual int32_t GetBitCount() const;
    virtual int32_t GetStride() const;
    virtual int32_t GetImageSize() const;
    virtual int32_t GetTotalSize() const;
    virtual int32_t GetNumColors() const;
    virtual int32_t Create(int32_t width, int32_t height, int32_t bitCount, int32_t colors);
    virtual void Free();
    virtual int32_t CreateFromBlock(const uint8_t* block);
    /// Reads a BMP file from the file's current position through the
    /// system's validated BMP reader; top-down rows are stored bottom-up,
    /// bit-field pictures become 24 bits. 1, or 0 with the object empty.
    virtual int32_t ReadBMP(win::HMMIO file);
    /// Takes a whole BMP file held in memory as ReadBMP takes one read from
    /// a file. 1, or 0 with the object empty.
    int32_t TakeBmpFile(std::span<const uint8_t> data);
    /// Loads the program's bitmap resource `name` ("#478" for a number;
    /// resources/BitmapResources.h): a picture of its width, height, depth
    /// and colour count with its header, colour table and pixel rows. An
    /// OS/2 core header becomes a 40-byte one with 4-byte colours. 1, or 0
    /// (picture as it was) when the resource is missing, is no uncompressed
    /// bottom-up picture, is shorter than its header says, or memory runs
    /// out.
    virtual int32_t LoadResource(const std::string& name);
    virtual int32_t ReadJPEG(const std::string& path);
    /// Reads the program's bitmap resource `id` (resources/BitmapResources.h)
    /// as ReadBMP reads a file. 1, or 0 with the object empty when the
    /// resource is missing or the picture cannot be made.
    int32_t LoadFromResource(uint32_t id);
    virtual int32_t AppendRows(const uint8_t* header, const uint8_t* pixels);
    virtual int32_t Append(const CDIB* other);
    virtual int32_t Resize(int32_t width, int32_t height);
    virtual int32_t DrawDIBits(win::HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
        int sourceWidth, int sourceHeight);
    virtual int32_t DrawPart(win::HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, bool whole);
    virtual int32_t Draw(win::HDC dc, int x, int y);
    virtual void DrawScaled(win::HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
        int sourceWidth, int sourceHeight);
    /// Draws the picture resized to `width` x `height` at (x, y) by the
    /// image-processing resize (IplResizeDIB); 24-bit pictures only.
    virtual void DrawResized(win::HDC dc, int x, int y, int width, int height);
    virtual void DrawTransparent(win::HDC dc, int x, int y, win::COLORREF key);
    virtual void DrawKeyed(win::HDC dc, int x, int y, int sourceX, int sourceY, int sourceWidth, int sourceHeight,
        win::COLORREF key);
    virtual void DrawGrey(win::HDC dc, int x, int y);
    /// Draws the picture 1:1 at (x, y) of the screen (platform/ui/
    /// ScreenSurface.h): an 8-bit picture in grey (DrawGrey), others as they
    /// are (Draw). Nothing without a screen.
    virtual void DrawOnScreen(int x, int y);
    virtual void ConvertColors(int32_t kind);

    /// The block (null when empty) and its pixel rows.
    const uint8_t* Block() const { return m_block; }
    uint8_t* Pixels() const;

private:

    uint8_t* m_block = nullptr;
    CSystemDrawCapabilities* m_caps = nullptr;
};

/// A new bitmap holding a copy of `rect` of the context (its clip box when
/// null); null for an empty rectangle or a failed clip box.
win::HBITMAP CopyDCRectToBitmap(win::HDC dc, const win::RECT* rect);

/// Copies `sourceRect` of the bitmap into `destinationRect` of the context:
/// BitBlt when both have the same size, else StretchBlt in colour-on-colour
/// mode. The GDI result; 0 without a memory context.
win::BOOL BlitBitmapToDC(win::HDC dc, const win::RECT& destinationRect, win::HBITMAP bitmap,
    const win::RECT& sourceRect);

/// Fills `info` (40 bytes) with a 24-bit header of the bitmap's size and
/// gives a 24-bit DIB section holding a copy of the bitmap, its rows in
/// `*bits`; null for a null bitmap or when the section cannot be made.
win::HBITMAP BitmapToDIBSection(win::HBITMAP bitmap, uint8_t* info, void** bits);

/// Copies the header's width x height pixels from the source bitmap into
/// the destination through two memory contexts; the BitBlt result.
win::BOOL CopyBitmapToBitmap(win::HBITMAP source, const uint8_t* header, win::HBITMAP destination);

/// Deletes the bitmap when it is not null.
void DeleteGdiObject(win::HBITMAP bitmap);

/// Draws the bitmap at (x, y) leaving its pixels of the key colour
/// transparent (the mask method with monochrome masks).
void DrawTransparentBitmap(win::HDC dc, win::HBITMAP bitmap, int x, int y, win::COLORREF key);

} // namespace vistrel
