#include "imaging/PictureFitting.h"

#include "engine/core/Memory.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureFileHeaders.h"
#include "imaging/PictureProjects.h"
#include "imaging/Scaling.h"
#include "imaging/ShrinkFilter.h"

#include "engine/core/FileIO.h"
#include "engine/core/Paths.h"

#include <cstring>
#include <strings.h>
#include <utility>

namespace vistrel {

namespace {

    int32_t s_frameWidth = 320;
    int32_t s_frameHeight = 240;
    double s_aspectX = 1.0;
    double s_aspectY = 1.0;
    int32_t s_offsetX = 0;
    int32_t s_offsetY = 0;

    // Whether the options turn the picture a quarter either way, swapping
    // its sides.
    bool QuarterTurned(uint32_t options)
    {
        uint32_t const rotation = options & kPictureRotationMask;
        return rotation == 0x10 || rotation == 0x30;
    }

    bool InBordersFolder(const ProjektInfo* project)
    {
        std::string const& borders = Settings().BorderDirectory;
        return !borders.empty() && strncasecmp(project->folder, borders.c_str(), borders.size()) == 0;
    }

    // The picture's width and height when it is fitted at all.
    bool FittedSides(const ProjektInfo* project, int32_t& w, int32_t& h)
    {
        if (!project || !IsPictureProjekt(project) || !project->picture || InBordersFolder(project))
            return false;
        w = DIBWidth(static_cast<const uint8_t*>(project->picture));
        h = DIBHeight(static_cast<const uint8_t*>(project->picture));
        return w != 0 && h != 0;
    }

    bool BaseRect(const ProjektInfo* project, const win::RECT* rect, win::RECT& out)
    {
        if (rect) {
            out = *rect;
            return true;
        }
        if (!project)
            return false;
        out = { 0, 0, s_frameWidth, s_frameHeight };
        return true;
    }

    win::RECT Centred(const win::RECT& base, int32_t width, int32_t height)
    {
        double const b = win::RectWidth(base);
        double const d = base.bottom - base.top;
        int32_t const left = base.left + int32_t((b + width) * 0.5 - width);
        int32_t const top = base.top + int32_t((d + height) * 0.5 - height);
        return { left, top, left + width, top + height };
    }

    // The size the picture file's whole picture has at the options'
    // rotation: the frame size when it is known, else the JPEG header's.
    bool FullSides(ProjektInfo* project, uint32_t options, int32_t& w, int32_t& h)
    {
        if (project->picture && !(project->pictureFlags & kPictureDisplayCopy)) {
            w = DIBWidth(static_cast<const uint8_t*>(project->picture));
            h = DIBHeight(static_cast<const uint8_t*>(project->picture));
            return true;
        }
        if (project->frameWidth > 0 && project->frameHeight > 0 && project->pictureOptions == options
            && !(project->pictureFlags & kPictureDisplayCopy)) {
            w = project->frameWidth;
            h = project->frameHeight;
            return true;
        }
        // Read once per file and kept while the file is unchanged: every
        // frame that places the picture comes here.
        JpegSize size;
        if (!StoredJpegFileSize(project->mediaFile, size)) {
            // Other files are always decoded whole, so the frame size of the
            // last decode with these options is the whole picture's even
            // while a display copy is held; without it the file would be
            // decoded again on every fit, freeing the copy a caller holds.
            if (project->frameWidth <= 0 || project->frameHeight <= 0 || project->pictureOptions != options)
                return false;
            w = project->frameWidth;
            h = project->frameHeight;
            return true;
        }
        bool const quarter = QuarterTurned(options);
        w = quarter ? size.height : size.width;
        h = quarter ? size.width : size.height;
        return true;
    }

    // The rectangle to fit into (the project's or `rect`), and the picture's
    // sides as shown: `size` chooses the width and height inside the base,
    // which are centred in it. {-1,-1,-1,-1} without a base; the base itself
    // when the picture's sides are unknown.
    template <class ChooseSize>
    win::RECT FitInside(const ProjektInfo* project, const win::RECT* rect, ChooseSize size)
    {
        win::RECT base;
        if (!BaseRect(project, rect, base))
            return { -1, -1, -1, -1 };
        int32_t w = 0;
        int32_t h = 0;
        if (!FittedSides(project, w, h))
            return base;
        auto const [width, height] = size(base, w, h);
        return Centred(base, width, height);
    }

} // namespace

void SetPictureFrameSize(int32_t width, int32_t height)
{
    s_frameWidth = width;
    s_frameHeight = height;
}

void SetPictureAspectFactors(double horizontal, double vertical)
{
    s_aspectX = horizontal;
    s_aspectY = vertical;
}

void SetPictureDisplayOffset(int32_t x, int32_t y)
{
    s_offsetX = x;
    s_offsetY = y;
}

win::RECT FitRectToPicture(const ProjektInfo* project, const win::RECT* rect)
{
    return FitInside(project, rect, [](const win::RECT& base, int32_t w, int32_t h) {
        int64_t const b = win::RectWidth(base);
        int64_t const d = base.bottom - base.top;
        if (b * h < d * w)
            return std::pair { int32_t(b), int32_t(double(b) / w * h + 0.5) };
        return std::pair { int32_t(double(d) / h * w + 0.5), int32_t(d) };
    });
}

win::RECT FitPictureRect(const ProjektInfo* project, const win::RECT* rect)
{
    return FitInside(project, rect, [](const win::RECT& base, int32_t w, int32_t h) {
        double const b = win::RectWidth(base);
        double const d = base.bottom - base.top;
        if (d * w * s_aspectX > b * h * s_aspectY)
            return std::pair { int32_t(b), int32_t(b / (w * s_aspectX) * s_aspectY * h + 0.5) };
        return std::pair { int32_t(w * (d / (h * s_aspectY) * s_aspectX) + 0.5), int32_t(d) };
    });
}

win::RECT FitPictureToFrame(const ProjektInfo* project, bool withOffset)
{
    win::RECT const frame { 0, 0, s_frameWidth, s_frameHeight };
    win::RECT r = FitRectToPicture(project, &frame);
    if (withOffset) {
        r.left += s_offsetX;
        r.right += s_offsetX;
        r.top += s_offsetY;
        r.bottom += s_offsetY;
    }
    return r;
}

PackedDIB* ScaledPicture(const PackedDIB* source, int32_t width, int32_t height, bool fast, int32_t& size)
{
    size = 0;
    if (!source || width <= 0 || height <= 0)
        return nullptr;
    PackedDIB* copy = nullptr;
    size = AllocFrameDIB(copy, width, height, 24);
    if (!size)
        return nullptr;
    // The scalers write every pixel of the rectangle, which is the whole
    // copy: from a 24-bit picture only the row padding is cleared beforehand
    // (the bilinear scaler draws nothing from other depths).
    int64_t const stride = DIBRowStride(width, 24);
    size_t const rowBytes = 3 * size_t(width);
    if (DIBBitCount(source) != 24)
        std::memset(PackedDIBPixels(copy), 0, size_t(size - 40));
    else if (size_t(stride) > rowBytes)
        for (int32_t row = 0; row < height; ++row)
            std::memset(PackedDIBPixels(copy) + row * stride + rowBytes, 0, size_t(stride) - rowBytes);
    // The smooth way shrinks a low-passed copy, so that detail finer than
    // the copy can hold does not fold back into false patterns.
    PackedDIB* smoothed = nullptr;
    ShrinkFilter const shrink
        = ShrinkFilterFor(double(DIBWidth(source)) / width, double(DIBHeight(source)) / height);
    if (!fast && DIBBitCount(source) == 24 && shrink.Needed())
        smoothed = ShrinkSmoothed(source, shrink);
    const PackedDIB* from = smoothed ? smoothed : source;
    int const scaled = fast ? StretchDIBTo24(source, copy, 0, 0, width, height)
                            : ScaleDIB24(from, PackedDIBPixels(from), copy, PackedDIBPixels(copy), 0, 0,
                                  width, height);
    FreeFrameDIB(smoothed);
    if (!scaled) {
        FreeFrameDIB(copy);
        size = 0;
        return nullptr;
    }
    return copy;
}

bool MakeDisplayPicture(ProjektInfo* project, int32_t width, int32_t height, bool fast)
{
    if (!project || !project->picture || width <= 0 || height <= 0)
        return false;
    int32_t size = 0;
    PackedDIB* copy = ScaledPicture(static_cast<PackedDIB*>(project->picture), width, height, fast, size);
    if (!copy)
        return false;
    if (project->pictureSize > 0)
        FreeProjectPicture(project);
    project->pictureFlags |= kPictureDisplayCopy;
    SetProjectPicture(project, copy, size);
    return true;
}

namespace {

    // The size a picture is decoded at to cover `base`, each side at least
    // the base's: a JPEG file reduced by its decoder as far as that allows
    // (the whole picture at most), any other picture whole. False while the
    // whole picture's size is unknown without a decode.
    bool CoveringSize(
        ProjektInfo* project, uint32_t options, const win::RECT& base, int32_t& width, int32_t& height)
    {
        JpegSize full;
        if (!StoredJpegFileSize(project->mediaFile, full))
            return FullSides(project, options, width, height);
        bool const quarter = QuarterTurned(options);
        int32_t const b = win::RectWidth(base);
        int32_t const d = base.bottom - base.top;
        JpegSize const decoded
            = ScaledJpegSize(full, JpegScaleForTarget(full, quarter ? d : b, quarter ? b : d));
        width = quarter ? decoded.height : decoded.width;
        height = quarter ? decoded.width : decoded.height;
        return true;
    }

    // The size FitProjectPictureToRect shows the picture at, from the file's
    // whole picture without decoding it; false when that size is unknown
    // without a decode (not a JPEG) or there is no base. `options` without
    // kPictureCovering, which `covering` stands for.
    bool FittedSize(ProjektInfo* project, uint32_t options, bool covering, const win::RECT* rect,
        int32_t& width, int32_t& height)
    {
        win::RECT base;
        if (!BaseRect(project, rect, base))
            return false;
        if (covering)
            return CoveringSize(project, options, base, width, height);
        int32_t w = 0;
        int32_t h = 0;
        if (!FullSides(project, options, w, h))
            return false;
        int64_t const b = win::RectWidth(base);
        int64_t const d = base.bottom - base.top;
        width = int32_t(b);
        height = int32_t(d);
        if (!InBordersFolder(project) && w > 0 && h > 0) {
            if (b * h < d * w)
                height = int32_t(double(b) / w * h + 0.5);
            else
                width = int32_t(double(d) / h * w + 0.5);
        }
        return true;
    }

    bool HoldsDisplayCopy(const ProjektInfo* project, int32_t width, int32_t height)
    {
        auto* current = static_cast<const PackedDIB*>(project->picture);
        return current && (project->pictureFlags & kPictureDisplayCopy) && DIBWidth(current) == width
            && DIBHeight(current) == height;
    }

    bool HoldsWholePicture(const ProjektInfo* project, uint32_t options)
    {
        return project->picture && !(project->pictureFlags & kPictureDisplayCopy)
            && (project->pictureOptions & ~kPicturePinned) == (options & ~kPicturePinned);
    }

} // namespace

PackedDIB* FitProjectPictureToRect(ProjektInfo* project, uint32_t options, const win::RECT* rect, bool fast)
{
    if (!project)
        return nullptr;
    bool const covering = options & kPictureCovering;
    options &= ~kPictureCovering;
    if (options & kPictureUnfitted)
        return DecodeProjectPicture(project, options);
    win::RECT base;
    if (!BaseRect(project, rect, base))
        return nullptr;
    int32_t width = 0;
    int32_t height = 0;
    if (!FittedSize(project, options, covering, rect, width, height)) {
        // Not a JPEG: decode whole and fit what was decoded.
        if (!DecodeProjectPicture(project, options)
            || !FittedSize(project, options, covering, rect, width, height))
            return nullptr;
    }
    if (HoldsDisplayCopy(project, width, height))
        return GetProjectPicture(project);
    // A covering copy is a decoded picture as it is: the whole one when it
    // is held.
    if (covering && HoldsWholePicture(project, options))
        return GetProjectPicture(project);
    // A whole picture decoded already is scaled from; otherwise the file is
    // decoded straight at a reduced size.
    if (!HoldsWholePicture(project, options) && !DecodeProjectPictureForSize(project, options, width, height))
        return nullptr;
    auto* current = static_cast<PackedDIB*>(project->picture);
    if (!covering && (DIBWidth(current) != width || DIBHeight(current) != height)) {
        if (!MakeDisplayPicture(project, width, height, fast))
            return nullptr;
        EnforcePictureMemoryLimit(project);
    }
    return GetProjectPicture(project);
}

bool PlanFittedPictureDecode(ProjektInfo* project, uint32_t options, const win::RECT* rect, bool fast,
    FittedPictureOrder& order)
{
    bool const covering = options & kPictureCovering;
    options &= ~kPictureCovering;
    if (!project || (options & (kPictureUnfitted | kPictureQuick)))
        return false;
    int32_t width = 0;
    int32_t height = 0;
    if (!FittedSize(project, options, covering, rect, width, height) || width <= 0 || height <= 0
        || HoldsDisplayCopy(project, width, height) || HoldsWholePicture(project, options))
        return false;
    // Decode's own path to the file.
    std::string path
        = project->mediaFile[0] ? std::string(project->mediaFile) : BuildPath(project->folder, project->name);
    win::HMMIO file = MioOpen(path, win::MMIO_READ, false);
    if (!file)
        return false;
    bool const jpeg = ProbePictureFile(file, path) == PictureKind::Jpeg;
    MioClose(file);
    if (!jpeg)
        return false;
    order = { path, options, width, height, fast };
    return true;
}

PackedDIB* DecodeFittedPicture(const FittedPictureOrder& order)
{
    PackedDIB* decoded = DecodeJpegFileForSize(order.path, order.options, order.width, order.height);
    if (!decoded || (DIBWidth(decoded) == order.width && DIBHeight(decoded) == order.height))
        return decoded;
    int32_t size = 0;
    PackedDIB* fitted = ScaledPicture(decoded, order.width, order.height, order.fast, size);
    FreeFrameDIB(decoded);
    return fitted;
}

} // namespace vistrel
