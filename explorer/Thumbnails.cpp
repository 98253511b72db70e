/*
 * Makes a cell-sized RGB32 image for a file, choosing the source of the picture by list type.
 * MakeThumbnail is the entry: picture files and side pictures go through ThumbnailFromPicture,
 * which loads them reduced and has DrawPictureThumbnail fit them into the cell; video frames come
 * from the registered source and join at that same drawing step; a take's stored picture is drawn
 * here directly. A result code travels back beside the image, and the output image is written just
 * before ThumbnailMade is returned. The state shared between threads is the video source, held
 * behind a lock.
 */
#include "explorer/Thumbnails.h"

#include "explorer/ListImages.h"
#include "explorer/TakeThumbnail.h"
#include "imaging/JpegDecoder.h"

#include <QImageReader>
#include <QPainter>

#include <mutex>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

namespace vistrel {

namespace {

    constexpr int kPictureWidth = 48;
    constexpr int kPictureHeight = 36;

    // Decides by content, so a JPEG under another extension still takes the reducing decoder. The
    // size test comes first because the three bytes are indexed directly.
    bool IsJpegData(const std::vector<uint8_t>& bytes)
    {
        return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
    }

    QImage DecodeReducedJpeg(const std::vector<uint8_t>& bytes, QSize target)
    {
        JpegSize full;
        // Both checks come before the row buffer is sized from the header's numbers.
        if (!ReadJpegSize(bytes, full) || !JpegSizeFitsFile(bytes, full))
            return {};
        const JpegScale scale = JpegScaleForTarget(full, target.width(), target.height());
        const JpegSize size = ScaledJpegSize(full, scale);
        // DIB rows are padded to a multiple of four bytes: 50 pixels take 150 bytes but a stride
        // of 152. Rows must therefore be stepped by stride, not by width times three.
        const int32_t stride = int32_t(DIBRowStride(size.width, 24));
        std::vector<uint8_t> rows(size_t(stride) * size_t(size.height));
        if (!DecodeJpegInto(bytes, scale, rows.data(), size.width, size.height, stride))
            return {};
        QImage picture(size.width, size.height, QImage::Format_RGB32);
        for (int y = 0; y < size.height; ++y) {
            // Rows come bottom-up, blue first.
            const uint8_t* src = rows.data() + size_t(stride) * size_t(size.height - 1 - y);
            auto* dst = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < size.width; ++x, src += 3)
                dst[x] = qRgb(src[2], src[1], src[0]);
        }
        return picture;
    }

    bool FileExists(const std::string& path)
    {
        // The overload with an error code answers false on failure instead of throwing; a folder
        // also counts as no file.
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
    }

} // namespace

QRect ThumbnailPictureRect(QSize cell)
{
    // A cell of 100 x 75 gives 48 x 36 at 26, 19; a cell of 40 x 30 is filled whole from 0, 0.
    const int width = std::min(cell.width(), kPictureWidth);
    const int height = std::min(cell.height(), kPictureHeight);
    return QRect((cell.width() - width) / 2, (cell.height() - height) / 2, width, height);
}

QRect FitPictureInto(const QRect& box, QSize picture)
{
    if (picture.isEmpty() || box.isEmpty())
        return box;
    // The larger of the two reductions that keep the picture in the box.
    double const scale = std::min(double(box.width()) / picture.width(), double(box.height()) / picture.height());
    // A 3000 x 4000 photo in a 48 x 36 box has scale 0.009 and becomes 27 x 36, 10 pixels from the
    // left. The lower clamp keeps a very flat picture visible: 10000 x 10 would otherwise round to
    // a height of 0.
    int const width = std::clamp(int(std::lround(picture.width() * scale)), 1, box.width());
    int const height = std::clamp(int(std::lround(picture.height() * scale)), 1, box.height());
    return QRect(box.x() + (box.width() - width) / 2, box.y() + (box.height() - height) / 2, width, height);
}

QImage LoadReducedPicture(const std::string& path, QSize target)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
        return {};
    if (IsJpegData(bytes))
        return DecodeReducedJpeg(bytes, target);
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    // Reduced in its own shape to the smallest size that still covers the
    // target.
    if (reader.canRead() && target.isValid()) {
        // A 4000 x 2000 picture for a 48 x 36 target is read at 72 x 36. When the reader can't
        // tell the size beforehand, the target itself is used.
        QSize const full = reader.size();
        reader.setScaledSize(full.isValid() ? full.scaled(target, Qt::KeepAspectRatioByExpanding) : target);
    }
    QImage picture = reader.read();
    return picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
}

QImage DrawPictureThumbnail(const QImage& picture, QSize cell)
{
    QImage image(cell, QImage::Format_RGB32);
    image.fill(kThumbnailFill);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(FitPictureInto(ThumbnailPictureRect(cell), picture.size()), picture);
    return image;
}

int ThumbnailFromPicture(const std::string& path, QSize cell, QImage& out)
{
    if (cell.isEmpty())
        return NoThumbnail;
    // The file is tested before decoding so that a missing file and an undecodable one give
    // different codes.
    if (!FileExists(path))
        return ThumbnailNoProject;
    const QImage picture = LoadReducedPicture(path, ThumbnailPictureRect(cell).size());
    if (picture.isNull())
        return ThumbnailNoPicture;
    out = DrawPictureThumbnail(picture, cell);
    return ThumbnailMade;
}

namespace {

    std::mutex s_videoSourceLock;
    VideoFrameSource s_videoSource;

    VideoFrameSource CurrentVideoSource()
    {
        // Hands out a copy, so the lock is not held while a frame is read. A call already under
        // way may thus still run a source that has just been replaced.
        std::lock_guard<std::mutex> lock(s_videoSourceLock);
        return s_videoSource;
    }

} // namespace

int64_t VideoThumbnailPosition(int64_t lengthMs) { return std::min<int64_t>(lengthMs / 2, 1000); }

void RegisterVideoFrameSource(VideoFrameSource source)
{
    std::lock_guard<std::mutex> lock(s_videoSourceLock);
    s_videoSource = std::move(source);
}

int MakeThumbnail(const std::string& path, int type, QSize cell, QImage& out, int* length)
{
    if (type >= 35 && type <= 93) {
        VideoFrameSource const source = CurrentVideoSource();
        if (!source || cell.isEmpty())
            return NoThumbnail;
        int64_t lengthMs = -1;
        QImage frame;
        int const result = source(path, lengthMs, frame);
        // A length counts even if no frame followed, so this precedes the result check. The
        // starting -1 is refused when the source left it alone, and the upper limit keeps the cast
        // in range; 2500 ms is stored as -2500.
        if (length && result != ThumbnailNoProject && result != ThumbnailNoLength && lengthMs >= 0
            && lengthMs <= std::numeric_limits<int>::max())
            *length = -int(lengthMs);
        if (result != ThumbnailMade)
            return result;
        if (frame.isNull())
            return ThumbnailNoPicture;
        out = DrawPictureThumbnail(frame, cell);
        return ThumbnailMade;
    }
    if (type >= 98 && type <= 127)
        return ThumbnailFromPicture(path, cell, out);
    if (HasSidePicture(type)) {
        const std::string side = MakeSidePath(path, "Icons", "jpg");
        if (FileExists(side))
            return ThumbnailFromPicture(side, cell, out);
        // The slash stays with the folder: "/a/b/x" gives "/a/b/". A bare name gives an empty
        // folder, so the fallback stays relative too.
        const size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        const std::string fallback = MakeSidePath(folder + "_default_", "Icons", "jpg");
        if (FileExists(fallback))
            return ThumbnailFromPicture(fallback, cell, out);
        return NoThumbnail;
    }
    if (type == 187) {
        if (cell.isEmpty())
            return NoThumbnail;
        QImage stored;
        if (!ReadTakeThumbnail(path, stored))
            return NoThumbnail;
        QImage image(cell, QImage::Format_RGB32);
        image.fill(kThumbnailFill);
        // The stored picture is stretched to this fixed rectangle without centring. The temporary
        // painter ends with the statement, so the image is complete before it is handed out.
        QPainter(&image).drawImage(QRect(0, 0, kPictureWidth, kPictureHeight), stored);
        out = image;
        return ThumbnailMade;
    }
    return NoThumbnail;
}

} // namespace vistrel
