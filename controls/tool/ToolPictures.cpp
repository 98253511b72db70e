/*
 * Loads bitmap files once into a map keyed by resolved path, turns their magenta pixels
 * transparent and hands out shared images that controls blend onto a device context. The drawing
 * and background helpers below use no cache and work on whatever image or widget they are given.
 */
#include "controls/tool/ToolPictures.h"

#include "controls/SkinFiles.h"

#include <filesystem>
#include <map>

namespace vistrel {

namespace {

std::map<std::string, std::shared_ptr<const QImage>>& Cache()
{
    static std::map<std::string, std::shared_ptr<const QImage>> cache;
    return cache;
}

}  // namespace

QImage KeyMagenta(const QImage& image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xFF00FF)
                line[x] = 0;
    }
    return out;
}

std::shared_ptr<const QImage> LoadToolPicture(const std::string& relativeName)
{
    // The skin folder is filled from the shipped skin on first use.
    SkinFolder();
    std::filesystem::path path = ResolveProgramFile(relativeName);
    std::error_code ec;
    // With the error code a failed lookup counts as "not a file" instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        std::string name = relativeName;
        // Where a backslash is no path separator, filename() would return the whole name. After
        // the change "Bitmaps\\SpinUp_U.bmp" gives "SpinUp_U.bmp".
        for (char& c : name)
            if (c == '\\')
                c = '/';
        std::filesystem::path relative(name);
        // "Bitmaps/<file>" comes with the shipped skin.
        if (!relative.empty() && relative.begin() != relative.end())
            InstallShippedBitmap(relative.filename().string());
        path = ResolveProgramFile(relativeName);
    }
    const std::string key = path.string();
    if (auto it = Cache().find(key); it != Cache().end())
        return it->second;
    std::unique_ptr<SkinPicture> picture;
    // A failure is not cached, so the next request tries the file again.
    if (!LoadBitmapFile(relativeName, picture, true) || !picture || picture->IsEmpty())
        return nullptr;
    auto image = std::make_shared<const QImage>(KeyMagenta(picture->ToImage()));
    Cache()[key] = image;
    return image;
}

// Controls that already hold a picture keep it alive through their shared pointer; only later
// loads read the file again.
void ForgetToolPictures() { Cache().clear(); }

}  // namespace vistrel

#include "platform/gdi/DeviceContext.h"

#include <QPainter>

namespace vistrel {

void DrawToolPicture(gdi::DeviceContext& dc, const QImage* picture, const QRect& destination, const QRect& source,
                     bool smooth)
{
    if (!picture || picture->isNull() || destination.isEmpty() || source.isEmpty())
        return;
    QPainter& p = dc.Painter();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    p.drawImage(destination, *picture, source);
    dc.MarkDrawn(destination);
}

}  // namespace vistrel

#include "platform/ui/MessageWindow.h"

namespace vistrel {

QImage GrabParentBackground(const QWidget& control)
{
    QWidget* parent = control.parentWidget();
    if (!parent)
        return {};
    const QRect under = control.geometry();
    // geometry() is in the parent's coordinates, so it cuts the right part out of the parent's
    // image directly.
    if (auto* window = dynamic_cast<ui::MessageTarget*>(parent); window && !window->BackingImage().isNull())
        return window->BackingImage().copy(under);
    QImage copy(under.size(), QImage::Format_RGB32);
    copy.fill(parent->palette().color(QPalette::Window));
    // Without the DrawChildren flag the control itself is not rendered, which matters because
    // PaintKeyed calls this while painting.
    parent->render(&copy, QPoint(), QRegion(under), QWidget::DrawWindowBackground);
    return copy;
}

}  // namespace vistrel
