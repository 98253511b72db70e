/*
 * Turns picture files into 24-bit packed pictures and hangs them, with thumbnail, frame size and
 * aspect, on a project. A decode goes through Decode, which reuses or drops the picture held, then
 * LoadPictureFile, which probes the file and calls the reader for its kind, then FinishDecode,
 * which de-interlaces, turns and measures the result. The kPictureDisplayCopy flag, set while a
 * JPEG is loaded reduced, tells Decode and FinishDecode that the pixels are fewer than the frame
 * size says. DecodeJpegFileForSize does similar work without a project, and
 * CreatePictureProjectFromHeader makes a JPEG project with a thumbnail but no stored picture.
 */
#include "imaging/PictureDecoding.h"

#include "editing/Rud4Doc.h"

#include "engine/core/FileIO.h"
#include "engine/core/Memory.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "imaging/BmpConvert.h"
#include "imaging/BmpFile.h"
#include "imaging/DropThumbnailsAhead.h"
#include "imaging/JpegPrecision.h"
#include "imaging/PictureLoader.h"
#include "imaging/PictureProjects.h"
#include "imaging/Warp.h"
#include "platform/ByteOrder.h"
#include "platform/Text.h"
#include "platform/ui/WaitCursor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace vistrel {

namespace {

    constexpr uint16_t kFileTypeBM = 0x4D42;
    // The JPEG probe reads this much first; a frame header further in (after
    // large metadata) makes it read the whole file.
    constexpr int64_t kJpegProbeBytes = 65536;
    constexpr int32_t kThumbnailHeight = 72;
    constexpr int32_t kPictureLengthMs = 10000;
    // A picture file the JPEG layer or the picture loader cannot read: the
    // file's name and what is wrong with it.
    constexpr long kTextDamagedJpeg = 64862;
    constexpr long kTextJpegPrecision = 64863;
    constexpr long kTextUnreadablePicture = 64864;

    void ShowReadError(long id, const std::string& path)
    {
        MessageBoxText(FormatTableText(id, path.c_str()).c_str());
    }

    void ShowGraphicError(int32_t code)
    {
        char text[64];
        std::snprintf(text, sizeof text, "Graphic Error # %ld !", long(code));
        MessageBoxText(text);
    }

    bool HasPictureExtension(const std::string& path)
    {
        std::string const extension = SplitPath(path).extension;
        for (const char* known : { ".bmp", ".jpg", ".gif", ".png", ".tif" })
            if (strcasecmp(extension.c_str(), known) == 0)
                return true;
        return false;
    }

    bool IsBmpFile(win::HMMIO file, const std::string& path)
    {
        uint8_t head[14 + 40] = {};
        MioSeek(file, 0, 1);
        if (MioRead(file, head, 4, path.c_str(), false) != 4 || head[0] != 'B' || head[1] != 'M')
            return false;
        MioSeek(file, 0, 1);
        int64_t const got = MioRead(file, head, sizeof head, path.c_str(), false);
        // 18 bytes is the least that holds the header-size field, which sits at offset 14 and is 4
        // bytes long.
        if (got < 18)
            return false;
        uint32_t const headerSize = LoadLe32(head + 14);
        if (headerSize == 40)
            return true;
        // The older 12-byte core header counts as well, provided the file has at least the 26
        // bytes that both headers take.
        return headerSize == 12 && got >= 14 + 12;
    }

    // The first kJpegProbeBytes of the file (fewer when it is shorter).
    std::vector<uint8_t> ReadHead(win::HMMIO file, const std::string& path)
    {
        MioSeek(file, 0, 1);
        std::vector<uint8_t> head(static_cast<size_t>(kJpegProbeBytes));
        int64_t const got = MioRead(file, head.data(), kJpegProbeBytes, path.c_str(), false);
        // A negative result of a failed read becomes an empty vector; cast directly to size_t it
        // would ask for a huge size.
        head.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
        return head;
    }

    // The size of the JPEG file, read from its head or, when the frame
    // header lies further in, from the whole file.
    bool ReadJpegFileSize(win::HMMIO file, const std::string& path, JpegSize& size)
    {
        std::vector<uint8_t> const head = ReadHead(file, path);
        if (ReadJpegSize(head, size))
            return true;
        // A head shorter than the probe size was already the whole file, so reading again would
        // find nothing new. This test comes first so that an empty head is not indexed. FF D8 is
        // the marker a JPEG starts with, and without it the whole file is not read.
        if (int64_t(head.size()) < kJpegProbeBytes || head[0] != 0xFF || head[1] != 0xD8)
            return false;
        std::vector<uint8_t> whole;
        return ReadWholeFile(path, whole) && ReadJpegSize(whole, size);
    }

    bool IsJpegFile(win::HMMIO file, const std::string& path)
    {
        JpegSize size;
        return ReadJpegFileSize(file, path, size);
    }

    // A copy of the picture at the thumbnail height, its width from the
    // aspect of a picture of `w` x `h` (the picture's own sides, or the
    // whole picture's for one decoded reduced), memory type 19, resized with
    // linear interpolation.
    PackedDIB* MakePictureThumbnail(const PackedDIB* picture, int32_t w, int32_t h)
    {
        // The width follows from the fixed height of 72: a 6000 x 4000 picture gives 1.5 x 72 +
        // 0.1 = 108.1, cut to 108. The 0.1 keeps a product that falls just under a whole number
        // from losing a pixel. An unknown height gives 96 x 72.
        int32_t height = kThumbnailHeight;
        int32_t width = 0;
        if (h <= 0)
            width = height * 4 / 3;
        else
            width = int32_t(double(w) / double(h) * height + 0.1);
        // A picture more than about 80 times as tall as it is wide would get width 0. It becomes 1
        // pixel wide and as tall as its aspect asks, which may exceed 72: 10 x 1000 gives 1 x 100.
        if (width <= 0) {
            width = 1;
            height = w > 0 ? int32_t(double(h) / double(w)) : 1;
        }
        PackedDIB* thumbnail = nullptr;
        if (!AllocPackedDIB(thumbnail, width, std::max(height, 1), 24, kMemVideoCache))
            return nullptr;
        std::memcpy(thumbnail + 24, picture + 24, 8); // the resolution
        if (!IplResizeDIB(picture, thumbnail)) {
            FreePackedDIB(thumbnail, kMemVideoCache);
            return nullptr;
        }
        return thumbnail;
    }

    // The thumbnail of the picture, at the aspect of the frame size.
    void StoreProjectThumbnail(ProjektInfo* project, const PackedDIB* picture)
    {
        // The old thumbnail goes first, with the memory type MakePictureThumbnail allocates under.
        // If making the new one fails, the project is left with a null thumbnail. The frame size
        // must be set before this call, since it gives the aspect.
        if (project->thumbnail)
            FreePackedDIB(static_cast<PackedDIB*>(project->thumbnail), kMemVideoCache);
        project->thumbnail = picture ? MakePictureThumbnail(picture, project->frameWidth, project->frameHeight) : nullptr;
    }

    // After a load: de-interlace, rotate, sizes, thumbnail, options, aspect,
    // memory limit. `whole`, when given, is the whole picture's size at the
    // options' turn, kept as the frame size while a display copy is held.
    PackedDIB* FinishDecode(ProjektInfo* project, uint32_t options, JpegSize whole = {})
    {
        auto* picture = static_cast<PackedDIB*>(project->picture);
        // De-interlacing has to come before the turn: it works on stored rows, and after a quarter
        // turn the interlaced rows would be columns.
        if (picture && (options & kPictureDeinterlace))
            InterpolateOddRows(picture);
        // The shift turns the option bits into the rotation number: 0x10 becomes 1 and 0x30
        // becomes 3, the two quarter turns of RotatedPicture.
        RotatePicture(project, int32_t((options & kPictureRotationMask) >> 4));
        // Fetched again because a turn frees the old block and stores a new one; the earlier
        // pointer would dangle.
        picture = static_cast<PackedDIB*>(project->picture);
        bool const kept = picture && whole.width > 0 && whole.height > 0;
        // With a display copy the frame size is the whole picture's, so a 6000 x 4000 photo held
        // at 1500 x 1000 still reports 6000 x 4000. Otherwise the sides are those of the picture
        // after its turn. The thumbnail and the aspect below are computed from these fields, so
        // they must be set first.
        project->frameWidth = kept ? whole.width : picture ? DIBWidth(picture) : 0;
        project->frameHeight = kept ? whole.height : picture ? DIBHeight(picture) : 0;
        if (picture)
            StoreProjectThumbnail(project, picture);
        project->pictureOptions = options;
        project->aspect = picture && project->frameHeight != 0
            ? double(project->frameWidth) / double(project->frameHeight)
            : 1.0;
        EnforcePictureMemoryLimit(project);
        return GetProjectPicture(project);
    }

    // True when the small picture decoded from the file's embedded JPEG
    // (already turned by the file's orientation) stands as the photo does
    // and has its proportions (within 1 %).
    bool EmbeddedPictureHasShapeOf(std::span<const uint8_t> file, const PackedDIB* picture)
    {
        JpegSize photo;
        if (!ReadJpegSize(file, photo))
            return false;
        double const width = DIBWidth(picture);
        double const height = DIBHeight(picture);
        if (width <= 0 || height <= 0)
            return false;
        // The quotient of the two aspects is 1 for equal shapes. An embedded 160 x 120 against a
        // 6000 x 4000 photo gives 1.333 / 1.5 = 0.89 and is refused; so is a lying 160 x 107
        // against an upright 4000 x 6000 photo, at about 2.24.
        double const shape = (width / height) / (double(photo.width) / double(photo.height));
        return shape > 0.99 && shape < 1.01;
    }

    // ReadJpegPicture on the file's bytes, read already.
    bool ReadJpegBytes(std::span<const uint8_t> file, PackedDIB*& picture, int32_t& size, uint32_t options,
        JpegScale scale, JpegScans scans = JpegScans::All)
    {
        picture = nullptr;
        size = 0;
        // The quick way tries the small embedded JPEG and ignores `scale` for it. When there is
        // none, it does not decode or its shape differs, control falls through to the main
        // picture, so a quick request can still return the full photo.
        if (options & kPictureQuick) {
            size_t offset = 0;
            size_t length = 0;
            if (FindEmbeddedJpeg(file, offset, length)) {
                // Stored as the file's own picture is: it takes the file's
                // orientation.
                size = DecodeJpegToFrameDIB(file.subspan(offset, length), {}, ReadJpegOrientation(file), picture);
                // It stands for the photo only where it has the photo's
                // shape: a tool that turns a portrait's pixels upright
                // leaves the small picture lying as the camera made it.
                if (picture && !EmbeddedPictureHasShapeOf(file, picture)) {
                    // The refused picture is freed and both results cleared before the main decode
                    // below stores its own block in `picture`; otherwise the small one would leak.
                    FreeFrameDIB(picture);
                    picture = nullptr;
                    size = 0;
                }
                if (picture)
                    return true;
            }
        }
        size = DecodeJpegToFrameDIB(file, scale, scans, picture);
        return picture != nullptr;
    }

    // Common path of both project decodes; a target width of 0 asks for the whole picture. Null
    // means no project, a file that did not open or a load that failed, and by then a picture held
    // before may already be gone.
    PackedDIB* Decode(ProjektInfo* project, uint32_t options, int32_t targetWidth, int32_t targetHeight)
    {
        if (!project)
            return nullptr;
        if (project->picture) {
            // The held picture is reused when no target size is asked for, it is not a display
            // copy, and it was not loaded quick while the caller now wants the full one. Other
            // option bits are not compared here, so a changed rotation alone does not cause a
            // reload.
            bool const requick = (project->pictureOptions & kPictureQuick) && !(options & kPictureQuick);
            bool const display = project->pictureFlags & kPictureDisplayCopy;
            if (!requick && !display && targetWidth <= 0)
                return GetProjectPicture(project);
            FreeProjectPicture(project);
            // The alpha plane belongs to the picture being dropped. The readers set a plane only
            // when the file brings one, so an old plane left here would stay beside the new
            // picture.
            FreeProjectAlphaPlane(project);
        }
        // Cleared before loading because the JPEG branch of LoadPictureFile only sets it for a
        // reduced decode; a flag from an earlier load must not survive a full one.
        project->pictureFlags &= ~kPictureDisplayCopy;
        if (!project->mediaFile[0])
            CopyTextField(project->mediaFile, sizeof project->mediaFile, BuildPath(project->folder, project->name));
        std::string path = project->mediaFile;
        win::HMMIO file = MioOpen(path, win::MMIO_READ, true);
        if (!file)
            return nullptr;
        bool const loaded = LoadPictureFile(project, file, path, options, targetWidth, targetHeight);
        // A display copy leaves the frame size at the whole picture's, so
        // that the object's size does not depend on where it was shown.
        JpegSize whole;
        if (loaded && (project->pictureFlags & kPictureDisplayCopy) && ReadJpegFileSize(file, path, whole)) {
            // The size read from the file does not know the options' turn, while FinishDecode
            // stores it next to a turned picture, so quarter turns exchange the sides here.
            uint32_t const rotation = options & kPictureRotationMask;
            if (rotation == 0x10 || rotation == 0x30)
                std::swap(whole.width, whole.height);
        }
        // Closed before the result is tested, so that a failed load releases the file too. The
        // size read above still needed it open.
        MioClose(file);
        if (!loaded)
            return nullptr;
        return FinishDecode(project, options, whole);
    }

} // namespace

PictureKind ProbePictureFile(win::HMMIO file, const std::string& path)
{
    if (!file)
        return PictureKind::None;
    if (IsBmpFile(file, path))
        return PictureKind::Bmp;
    // A BMP is recognised by content whatever its name; the other kinds must carry a known
    // extension before the costlier probes run. JPEG is tested by content as well, so a JPEG named
    // .png is still found as one, and the toolkit is asked last.
    if (!HasPictureExtension(path))
        return PictureKind::None;
    if (IsJpegFile(file, path))
        return PictureKind::Jpeg;
    PictureFileInfo info;
    if (GetPictureFileInfo(path, info) == ToolkitStatus::Success)
        return PictureKind::Toolkit;
    return PictureKind::None;
}

bool ReadBmpPicture(ProjektInfo* project, const std::string& path)
{
    if (!project || path.empty()) {
        ShowGraphicError(kGraphicErrorNoProject);
        return false;
    }
    ui::WaitCursor wait;
    BmpPicture bmp;
    BmpStatus const status = ReadBmpFile(path, bmp);
    if (status != BmpStatus::Ok) {
        ShowGraphicError(int32_t(status));
        return false;
    }
    int32_t const width = DIBWidth(bmp.header.data());
    // A negative height marks a BMP stored top row first; the byte size needs the plain row count.
    int32_t const height = std::abs(DIBHeight(bmp.header.data()));
    // Computed in 64 bits: 101 x 50 pixels have rows of 303 bytes padded to 304, so 40 + 304 x 50
    // = 15240. The range test below comes before the narrowing cast, so an oversized picture is
    // refused before any allocation.
    int64_t const size = 40 + DIBRowStride(width, 24) * height;
    if (size > INT32_MAX || !AllocProjectPicture(project, int32_t(size))) {
        ShowGraphicError(kGraphicErrorNoMemory);
        return false;
    }
    std::span<uint8_t> destination(static_cast<uint8_t*>(project->picture), size_t(size));
    // A failed conversion takes the allocated block off the project again, so that later calls do
    // not find a picture without valid pixels. It is reported under the same code as lack of
    // memory.
    if (ConvertDIBTo24Into(destination, bmp.header, bmp.pixels) == 0) {
        FreeProjectPicture(project);
        ShowGraphicError(kGraphicErrorNoMemory);
        return false;
    }
    return true;
}

bool ReadJpegPicture(const std::string& path, PackedDIB*& picture, int32_t& size, uint32_t options, JpegScale scale)
{
    // Cleared here too, because ReadJpegBytes is not reached when the file cannot be read, and the
    // caller must still see null and 0.
    picture = nullptr;
    size = 0;
    std::vector<uint8_t> file;
    return ReadWholeFile(path, file) && ReadJpegBytes(file, picture, size, options, scale);
}

bool ReadToolkitPicture(ProjektInfo* project, const std::string& path)
{
    if (!project)
        return false;
    ToolkitBitmap bitmap;
    if (LoadPictureBitmap(path, bitmap) != ToolkitStatus::Success) {
        ShowReadError(kTextUnreadablePicture, path);
        return false;
    }
    // Packed pictures store the bottom row first, so the bitmap is brought to that order before
    // anything is taken from it; the alpha plane extracted next then has the same row order as the
    // pixels.
    bool loaded = SetViewPerspective(bitmap, ViewPerspective::BottomLeft) == ToolkitStatus::Success;
    ToolkitBitmap alpha;
    bool keepAlpha = false;
    // The alpha must be taken before the conversion to 24 bits, which leaves no fourth byte. A
    // plane reported empty is not kept, and the picture then loads without alpha.
    if (bitmap.bitsPerPixel == 32 && GetBitmapAlpha(bitmap, alpha) == ToolkitStatus::Success)
        keepAlpha = !IsPlaneEmpty(alpha);
    if (loaded && bitmap.bitsPerPixel != 24)
        loaded = ConvertBitmapTo24(bitmap) == ToolkitStatus::Success;
    if (!loaded)
        return false;
    PackedDIB* picture = LeadBitmapToFrameDIB(bitmap);
    if (!picture)
        return false;
    SetProjectPicture(project, picture, int32_t(bitmap.data.size()) + 40);
    if (keepAlpha) {
        // The picture is already stored, so failing to build the plane does not fail the load. The
        // size field is -1 with a plane and 0 without; it is not a byte count.
        project->alphaPlane = LeadBitmapToFrameDIB(alpha);
        project->alphaPlaneSize = project->alphaPlane ? -1 : 0;
    }
    return true;
}

bool LoadPictureFile(ProjektInfo* project, win::HMMIO file, const std::string& path, uint32_t options,
    int32_t targetWidth, int32_t targetHeight)
{
    switch (ProbePictureFile(file, path)) {
    case PictureKind::Bmp:
        return ReadBmpPicture(project, path);
    case PictureKind::Jpeg: {
        // The file is read once: its header gives the reduction, its bytes
        // are decoded.
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(path, bytes)) {
            ShowReadError(kTextUnreadablePicture, path);
            return false;
        }
        JpegScale scale;
        // A reduction is looked for only with a full target size and without the quick option. If
        // the header gives no size, `scale` keeps its default and the decode below decides whether
        // the file is readable.
        if (targetWidth > 0 && targetHeight > 0 && !(options & kPictureQuick)) {
            JpegSize full;
            if (ReadJpegSize(bytes, full)) {
                // The target describes the picture after the options' turn, but the scale is
                // chosen against the unturned file. For a quarter turn, a target of 300 x 200 is
                // therefore looked up as 200 x 300.
                if ((options & kPictureRotationMask) == 0x10 || (options & kPictureRotationMask) == 0x30)
                    std::swap(targetWidth, targetHeight);
                scale = JpegScaleForTarget(full, targetWidth, targetHeight);
                // A denominator of 1 is the whole picture, which Decode may reuse later; anything
                // else is marked so that the next request decodes anew.
                if (scale.denominator != 1)
                    project->pictureFlags |= kPictureDisplayCopy;
            }
        }
        PackedDIB* picture = nullptr;
        int32_t size = 0;
        if (!ReadJpegBytes(bytes, picture, size, options, scale)) {
            // No picture was stored, so the mark set above is taken back.
            project->pictureFlags &= ~kPictureDisplayCopy;
            ShowReadError(kTextDamagedJpeg, path);
            return false;
        }
        SetProjectPicture(project, picture, size);
        return true;
    }
    case PictureKind::Toolkit:
        return ReadToolkitPicture(project, path);
    case PictureKind::None: {
        if (!file)
            break;
        // A JPEG of deeper samples than the JPEG layer reads is no picture to
        // the probe; the user learns why it cannot be read.
        std::vector<uint8_t> head(64 * 1024);
        MioSeek(file, 0, 1);
        int64_t const got = MioRead(file, head.data(), int64_t(head.size()), path.c_str(), false);
        head.resize(size_t(std::max<int64_t>(got, 0)));
        int32_t const precision = JpegSamplePrecision(head);
        // Precisions 0 and 8 pass without a message; another depth, such as 12 bits, is named to
        // the user. The load fails either way.
        if (precision != 0 && precision != 8)
            MessageBoxText(FormatTableText(kTextJpegPrecision, path.c_str(), long(precision)).c_str());
        break;
    }
    }
    return false;
}

// Makes a turned copy that the caller owns and leaves the source as it is. Rotation 1 is a quarter
// turn clockwise, 2 a half turn and 3 a quarter turn counter-clockwise, with rows counted from the
// bottom. Other numbers, a picture that is not 24-bit and a height of 0 or less give null with
// size 0.
PackedDIB* RotatedPicture(const PackedDIB* source, int32_t rotation, int32_t& size)
{
    size = 0;
    if (!source || DIBBitCount(source) != 24 || DIBHeight(source) <= 0 || rotation < 1 || rotation > 3)
        return nullptr;
    int32_t const w = DIBWidth(source);
    int32_t const h = DIBHeight(source);
    bool const quarter = rotation != 2;
    PackedDIB* rotated = nullptr;
    size = AllocFrameDIB(rotated, quarter ? h : w, quarter ? w : h, 24);
    if (!size)
        return nullptr;
    // The header comes from the source, sides exchanged for quarter turns.
    std::memcpy(rotated + 16, source + 16, 24);
    // The copied image size is the source's, and row padding changes with the sides: 5 x 2 pixels
    // take 2 rows of 16 bytes, 32 in all, but turned to 2 x 5 they take 5 rows of 8, which is 40.
    StoreLe32(rotated + 20, uint32_t(size - 40));
    int64_t const sourceStride = DIBRowStride(w, 24);
    int64_t const destinationStride = DIBRowStride(DIBWidth(rotated), 24);
    const uint8_t* s = PackedDIBPixels(source);
    uint8_t* d = PackedDIBPixels(rotated);
    // The loop writes pixels only, so this is what gives the padding at the row ends a defined
    // value.
    std::memset(d, 0, size_t(size - 40));
    for (int32_t row = 0; row < h; ++row) {
        const uint8_t* sourceRow = s + row * sourceStride;
        for (int32_t column = 0; column < w; ++column) {
            int32_t destinationRow = 0;
            int32_t destinationColumn = 0;
            switch (rotation) {
            // With a source 3 wide and 2 high, the bottom-right pixel (row 0, column 2) lands at
            // row 0, column 0, the bottom-left corner.
            case 1: // destination (i, j) = source (j, W - 1 - i)
                destinationRow = w - 1 - column;
                destinationColumn = row;
                break;
            case 2: // destination (H - 1 - i, W - 1 - j) = source (i, j)
                destinationRow = h - 1 - row;
                destinationColumn = w - 1 - column;
                break;
            default: // destination (i, j) = source (H - 1 - j, i)
                destinationRow = column;
                destinationColumn = h - 1 - row;
                break;
            }
            std::memcpy(d + destinationRow * destinationStride + 3 * int64_t(destinationColumn),
                sourceRow + 3 * int64_t(column), 3);
        }
    }
    return rotated;
}

bool RotatePicture(ProjektInfo* project, int32_t rotation)
{
    // Having nothing to turn counts as success; false means that the turned copy could not be
    // made.
    if (!project || !project->picture || rotation < 1 || rotation > 3)
        return true;
    int32_t size = 0;
    PackedDIB* rotated = RotatedPicture(static_cast<PackedDIB*>(project->picture), rotation, size);
    if (!rotated)
        return false;
    // The old picture is freed only once the turned one exists, so a failure leaves the project
    // with its unturned picture.
    FreeProjectPicture(project);
    SetProjectPicture(project, rotated, size);
    return true;
}

void InterpolateOddRows(PackedDIB* picture)
{
    if (!picture || DIBBitCount(picture) != 24 || DIBHeight(picture) <= 0)
        return;
    int32_t const height = DIBHeight(picture);
    int64_t const stride = DIBRowStride(DIBWidth(picture), 24);
    size_t const rowBytes = 3 * size_t(DIBWidth(picture));
    uint8_t* pixels = PackedDIBPixels(picture);
    // Odd rows are rebuilt from the even rows beside them, which are not changed, so the work can
    // be done in place. A last row with an odd number has no neighbour above and stays: with 6
    // rows, rows 1 and 3 are rewritten and row 5 is kept.
    for (int32_t row = 1; row + 1 < height; row += 2) {
        const uint8_t* below = pixels + (row - 1) * stride;
        const uint8_t* above = pixels + (row + 1) * stride;
        uint8_t* d = pixels + row * stride;
        // The sum is formed as int and cannot overflow a byte; the half is cut, so 10 and 13 give
        // 11. Row padding is left alone.
        for (size_t i = 0; i < rowBytes; ++i)
            d[i] = uint8_t((below[i] + above[i]) >> 1);
    }
}

int32_t DefaultPictureLength(const ProjektInfo* project)
{
    if (!project)
        project = CurrentProjekt;
    if (!project)
        return kDefaultPictureSamples;
    // Ten seconds in samples: a rate of 44100 gives 441000. The product is taken in 64 bits
    // because rates above 214748 would overflow 32.
    return int32_t(int64_t(project->rate) * kPictureLengthMs / 1000);
}

JpegSize ThumbnailDecodeSize(JpegSize whole)
{
    if (whole.width <= 0 || whole.height <= 0)
        return {};
    // The same formula as in MakePictureThumbnail, so that the decode target matches the thumbnail
    // made from it: 4000 x 3000 gives 96 x 72. An invalid size returns 0 x 0, which
    // DecodeJpegFileForSize takes as a request for no reduction.
    int32_t const width = int32_t(double(whole.width) / double(whole.height) * kThumbnailHeight + 0.1);
    return { std::max(width, 1), kThumbnailHeight };
}

PackedDIB* DecodeJpegFileForSize(
    const std::string& path, uint32_t options, int32_t width, int32_t height, JpegScans scans)
{
    // LoadPictureFile's JPEG branch and FinishDecode's turns, on a picture
    // of its own.
    std::vector<uint8_t> bytes;
    // Quick requests are refused, since ReadJpegBytes could answer them with the embedded picture.
    // Unlike LoadPictureFile, this function itself shows no message on failure; the caller gets
    // null, or a picture it must free with FreeFrameDIB.
    if ((options & kPictureQuick) || !ReadWholeFile(path, bytes))
        return nullptr;
    JpegScale scale;
    if (width > 0 && height > 0) {
        JpegSize full;
        if (ReadJpegSize(bytes, full)) {
            if ((options & kPictureRotationMask) == 0x10 || (options & kPictureRotationMask) == 0x30)
                std::swap(width, height);
            scale = JpegScaleForTarget(full, width, height);
        }
    }
    PackedDIB* picture = nullptr;
    int32_t size = 0;
    if (!ReadJpegBytes(bytes, picture, size, options, scale, scans))
        return nullptr;
    if (options & kPictureDeinterlace)
        InterpolateOddRows(picture);
    int32_t const rotation = int32_t((options & kPictureRotationMask) >> 4);
    if (rotation >= 1 && rotation <= 3) {
        int32_t rotatedSize = 0;
        PackedDIB* rotated = RotatedPicture(picture, rotation, rotatedSize);
        // The unturned picture is freed whether or not the turn succeeded; after a failure
        // `rotated` is null and so is the result.
        FreeFrameDIB(picture);
        picture = rotated;
    }
    return picture;
}

PackedDIB* DecodeProjectPicture(ProjektInfo* project, uint32_t options) { return Decode(project, options, 0, 0); }

PackedDIB* DecodeProjectPictureForSize(ProjektInfo* project, uint32_t options, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return DecodeProjectPicture(project, options);
    return Decode(project, options, width, height);
}

ProjektInfo* CreatePictureProject(const std::string& path, ProjektInfo* reference, uint32_t options)
{
    std::string const name = GetFileNameOfPath(path);
    std::string const folder = GetFolderOfPath(path);
    ProjektInfo* project = CreateStillMediaProjekt(name, folder, DefaultPictureLength(reference), kPictureSampleFlag,
                                                   reference ? reference->rate : 44100, path);
    if (!project)
        return nullptr;
    // Decoding proves the file readable and fills in the thumbnail, frame size and aspect. A
    // project whose picture cannot be decoded is deleted again.
    if (!DecodeProjectPicture(project, options)) {
        DeleteProjekt(project);
        return nullptr;
    }
    // The quick picture has served its purpose once the fields above are filled; its pixels are
    // dropped and a later decode loads them anew.
    if (options & kPictureQuick)
        FreeProjectPicture(project);
    project->pictureOptions = options;
    return project;
}

ProjektInfo* CreatePictureProjectFromHeader(const std::string& path, ProjektInfo* reference, uint32_t options)
{
    if (options & kPictureQuick)
        return CreatePictureProject(path, reference, options);
    std::string openPath = path;
    win::HMMIO file = MioOpen(openPath, win::MMIO_READ, true);
    if (!file)
        return nullptr;
    JpegSize size;
    // Both calls need the open file, which is closed before any return below. Files that are not
    // JPEG, or whose size cannot be read, take the ordinary way with a full decode.
    bool const jpeg = ProbePictureFile(file, path) == PictureKind::Jpeg && ReadJpegFileSize(file, path, size);
    MioClose(file);
    if (!jpeg)
        return CreatePictureProject(path, reference, options);
    // The sides the whole decode gives: turned by the file's orientation
    // (ReadJpegSize) and by the options.
    if ((options & kPictureRotationMask) == 0x10 || (options & kPictureRotationMask) == 0x30)
        std::swap(size.width, size.height);
    // The thumbnail is made from the strongest reduction that still covers
    // it, decoded as the whole picture is (the file's and the options'
    // turns, de-interlacing); within a drop, decoded ahead.
    JpegSize const thumbnail = ThumbnailDecodeSize(size);
    PackedDIB* reduced = DecodeThumbnailSource(path, options, thumbnail.width, thumbnail.height);
    if (!reduced) {
        ShowReadError(kTextDamagedJpeg, path);
        return nullptr;
    }
    // The aspect comes from the whole picture's sides, not from the reduced ones, which are
    // rounded to whole pixels and would shift it slightly.
    PackedDIB* made = MakePictureThumbnail(reduced, size.width, size.height);
    FreeFrameDIB(reduced);
    if (!made)
        return nullptr;
    std::string const name = GetFileNameOfPath(path);
    std::string const folder = GetFolderOfPath(path);
    ProjektInfo* project = CreateStillMediaProjekt(name, folder, DefaultPictureLength(reference), kPictureSampleFlag,
                                                   reference ? reference->rate : 44100, path);
    if (!project) {
        // No project has taken the thumbnail yet, so it must be freed here, with the memory type
        // it was allocated under.
        FreePackedDIB(made, kMemVideoCache);
        return nullptr;
    }
    // From here on the project owns the thumbnail. These fields are set by hand because
    // FinishDecode does not run on this path, and the reduced picture is not stored.
    project->thumbnail = made;
    project->frameWidth = size.width;
    project->frameHeight = size.height;
    project->pictureOptions = options;
    project->aspect = double(size.width) / double(size.height);
    return project;
}

} // namespace vistrel
