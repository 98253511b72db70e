/*
 * Turns paths into several clipboard formats, gathers them in one QMimeData and hands that to the
 * system clipboard. The byte helpers build the DROPFILES block piece by piece, so its layout does
 * not depend on the machine's byte order. The clipboard takes ownership of the data object, which
 * is why it is filled completely before it is released.
 */
#include "explorer/ExplorerClipboard.h"

#include "platform/ui/ClipboardFormats.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QList>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace vistrel {

const char* const kDropFilesMimeType = "application/x-vistrel-dropfiles";

namespace {

    // Lowest byte first: 20 becomes 14 00 00 00 in hex.
    void PutLe32(std::vector<uint8_t>& bytes, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
    }

    // A character outside the basic plane is two QChars, a surrogate pair, and so takes four
    // bytes. The closing zero is two bytes wide as well.
    void PutUtf16(std::vector<uint8_t>& bytes, const QString& text)
    {
        for (QChar c : text) {
            bytes.push_back(uint8_t(c.unicode()));
            bytes.push_back(uint8_t(c.unicode() >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
    }

    QList<QUrl> UrlsOf(const std::vector<std::string>& paths)
    {
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
        return urls;
    }

    QByteArray CopiedFiles(const std::vector<std::string>& paths, bool copy)
    {
        QByteArray text = copy ? "copy" : "cut";
        for (const QUrl& url : UrlsOf(paths))
            text += "\n" + url.toEncoded();
        return text;
    }

    QByteArray AsBytes(const std::vector<uint8_t>& block)
    {
        return QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size()));
    }

} // namespace

QString FileNameMimeType()
{
    const std::string name = ui::ClipboardFormatName(ui::RegisterClipboardFormat("FileName"));
    return QStringLiteral("application/x-vistrel-format;name=") + QString::fromStdString(name);
}

std::vector<uint8_t> BuildDropFiles(const std::vector<std::string>& paths, uint32_t x, uint32_t y)
{
    if (paths.empty())
        return {};
    std::vector<uint8_t> block;
    // Five fields of four bytes make the 20-byte header, so the names start right behind it. For
    // the one path "/a" the block has 20 + 4 + 2 + 2 = 28 bytes: header, two characters, the
    // name's end and the list's end.
    PutLe32(block, 20);
    PutLe32(block, x);
    PutLe32(block, y);
    PutLe32(block, 0);
    PutLe32(block, 1);
    for (const std::string& path : paths)
        PutUtf16(block, QString::fromStdString(path));
    block.push_back(0);
    block.push_back(0);
    return block;
}

bool PutPathsOnClipboard(const std::vector<xAppPath>& items, bool copy)
{
    if (items.empty())
        return false;
    std::vector<std::string> paths;
    for (const xAppPath& item : items)
        paths.push_back(item.Path());
    auto data = std::make_unique<QMimeData>();
    data->setUrls(UrlsOf(paths));
    data->setData("x-special/gnome-copied-files", CopiedFiles(paths, copy));
    data->setData(kDropFilesMimeType,
        AsBytes(BuildDropFiles(paths, copy ? kCopyMarker : kCutMarker, uint32_t(items.front().Kind()))));
    QGuiApplication::clipboard()->setMimeData(data.release());
    return true;
}

void AddFileToDataSource(const std::string& path, QMimeData& data)
{
    // The block starts zero-filled and takes at most 260 path bytes, so the last byte stays zero
    // and ends even a path that was cut.
    QByteArray block(261, '\0');
    std::copy_n(path.data(), std::min<size_t>(path.size(), 260), block.data());
    data.setData(FileNameMimeType(), block);
    // The point 0, 0 matches neither marker, so the block reads as a plain drop.
    data.setData(kDropFilesMimeType, AsBytes(BuildDropFiles({ path }, 0, 0)));
}

void PutFileOnClipboard(const std::string& path)
{
    auto data = std::make_unique<QMimeData>();
    AddFileToDataSource(path, *data);
    data->setUrls(UrlsOf({ path }));
    data->setData("x-special/gnome-copied-files", CopiedFiles({ path }, true));
    QGuiApplication::clipboard()->setMimeData(data.release());
}

} // namespace vistrel
