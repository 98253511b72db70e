/*
 * Presents the rows of a FileListLocation to Qt views as a table of name, type and size, and
 * supplies icons, thumbnails, renaming and drag data. The rows stay in the location; the model
 * resets itself when the location signals a new or changed listing. In Large icons it takes
 * pictures from the thumbnail cache or requests them, and OnThumbnail repaints the cell once one
 * arrives. Pictures are keyed by path and not by row, so they survive a new listing.
 */
#include "explorer/list/FileListModel.h"

#include "explorer/FileListLocation.h"
#include "explorer/FileTypes.h"
#include "explorer/ItemKinds.h"
#include "explorer/ListImages.h"
#include "explorer/ThumbnailCache.h"
#include "explorer/Thumbnails.h"
#include "explorer/list/ListIcons.h"
#include "resources/StringTable.h"

#include <QBitmap>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace vistrel {

FileListModel::FileListModel(FileListLocation& location, QSize cell, QObject* parent)
    : QAbstractTableModel(parent)
    , m_location(location)
    , m_thumbnails(new ThumbnailCache(this))
    , m_cell(cell)
{
    connect(&m_location, &FileListLocation::Filled, this, &FileListModel::OnFilled);
    connect(&m_location, &FileListLocation::RowsChanged, this, &FileListModel::OnFilled);
    connect(m_thumbnails, &ThumbnailCache::ThumbnailReady, this, &FileListModel::OnThumbnail);
    connect(m_thumbnails, &ThumbnailCache::MediaLengthFound, this, &FileListModel::OnMediaLength);
}

FileListModel::~FileListModel() = default;

// The item belongs to the location's rows, so the pointer must not be kept across a new listing.
// Null for an invalid index or a row past the end, which the callers here use as their range test.
const ListedItem* FileListModel::Item(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= m_location.Rows().size())
        return nullptr;
    return m_location.Rows()[size_t(index.row())].get();
}

// Compares exact paths from the top and returns the first match, or an invalid index. Thumbnail
// results need this, as their row may have moved or gone since the request.
QModelIndex FileListModel::IndexOfPath(const std::string& path) const
{
    const ListRows& rows = m_location.Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i]->GetPath() == path)
            return index(int(i), 0);
    return {};
}

// Cell text and icons depend on the mode, hence the reset. Thumbnails are requested after
// m_viewMode is set, because RequestThumbnails returns at once outside Large icons.
void FileListModel::SetViewMode(int viewMode)
{
    if (viewMode == m_viewMode)
        return;
    beginResetModel();
    m_viewMode = viewMode;
    endResetModel();
    RequestThumbnails();
}

int FileListModel::PendingThumbnails() const { return m_thumbnails->PendingCount(); }

void FileListModel::OnFilled()
{
    // Requests for the previous rows are dropped first; those still needed are made again below.
    m_thumbnails->CancelPending();
    beginResetModel();
    // The pictures of rows listed again are kept (RequestThumbnails).
    std::map<std::string, ListPicture> shown;
    // The swap empties m_thumbnailOf while the old pictures stay at hand for reuse. Pictures of
    // rows that are gone are released with `shown` at the end.
    shown.swap(m_thumbnailOf);
    endResetModel();
    RequestThumbnails(&shown);
}

namespace {

    // A thumbnail as the list shows it: the cell's fill, around a picture
    // that does not cover the whole box, lets the list show through.
    QPixmap ListThumbnail(const QImage& image)
    {
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setMask(pixmap.createMaskFromColor(QColor(kThumbnailFill), Qt::MaskInColor));
        return pixmap;
    }

} // namespace

// `shown` holds the pictures of the previous listing, or is null when only the view mode changed.
// What the cache knows is used at once; the rest is requested and comes back through OnThumbnail.
void FileListModel::RequestThumbnails(std::map<std::string, ListPicture>* shown)
{
    if (m_viewMode != ViewLargeIcons)
        return;
    for (const auto& row : m_location.Rows()) {
        if (!IsFileKind(row->Kind()))
            continue;
        int const type = GetFileTypeCode(row->GetFileName());
        if (!IsThumbnailListType(type))
            continue;
        std::string const path = row->GetPath();
        if (std::optional<QImage> kept = m_thumbnails->Cached(path, type, m_cell)) {
            // A null image in the cache still counts as an answer: the file is not requested
            // again, and its row shows the type icon.
            if (!kept->isNull()) {
                auto const before = shown ? shown->find(path) : std::map<std::string, ListPicture>::iterator();
                // An equal cache key means the same image, so the finished pixmap is reused and
                // the mask need not be built again. The test of `shown` must come first, since
                // without it `before` is no usable iterator.
                if (shown && before != shown->end() && before->second.source == kept->cacheKey())
                    m_thumbnailOf[path] = before->second;
                else
                    m_thumbnailOf[path] = { ListThumbnail(*kept), kept->cacheKey() };
            }
            // -1 stands for no known length and must not overwrite the row's value.
            if (int const length = m_thumbnails->CachedLength(path, type, m_cell); length != -1)
                row->SetLength(length);
        } else {
            m_thumbnails->Request(path, type, m_cell);
        }
    }
}

// The picture is stored even when no row has the path now. Naming the decoration role alone tells
// the views that the text has not changed.
void FileListModel::OnThumbnail(const QString& path, const QImage& image)
{
    std::string const key = path.toStdString();
    m_thumbnailOf[key] = { ListThumbnail(image), image.cacheKey() };
    QModelIndex const at = IndexOfPath(key);
    if (at.isValid())
        emit dataChanged(at, at, { Qt::DecorationRole });
}

void FileListModel::OnMediaLength(const QString& path, int length)
{
    QModelIndex const at = IndexOfPath(path.toStdString());
    if (at.isValid())
        m_location.Rows()[size_t(at.row())]->SetLength(length);
}

// Rows have no children. Answering 0 for a valid parent keeps the tree view from treating each row
// as a branch with the whole list beneath it.
int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_location.Rows().size());
}

int FileListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

// Each icon is drawn once per group and size and then shared by the rows of that group. Rows that
// are not files pass -1 as their type.
QIcon FileListModel::TypeIcon(const ListedItem& item, bool large) const
{
    int const type = IsFileKind(item.Kind()) ? GetFileTypeCode(item.GetFileName()) : -1;
    ListIconGroup const group = ListIconGroupOf(item.Kind(), type);
    auto key = std::make_pair(int(group), large);
    auto found = m_typeIcons.find(key);
    if (found == m_typeIcons.end())
        found = m_typeIcons.emplace(key, QIcon(DrawListIcon(group, large ? m_cell : QSize(16, 16)))).first;
    return found->second;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    const ListedItem* item = Item(index);
    if (!item)
        return {};
    switch (role) {
    // Editing is for the name column alone, and falling through starts the editor with the text
    // the cell shows.
    case Qt::EditRole:
        if (index.column() != 0)
            return {};
        [[fallthrough]];
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (role == Qt::ToolTipRole)
            return QString::fromStdString(item->GetPath());
        // A row without find data has no file entry to take its name from, so it shows its label.
        if (index.column() == 0 && !item->GetFindData())
            return QString::fromStdString(item->Label());
        return QString::fromStdString(GetCellText(*item, index.column(), m_viewMode));
    case Qt::DecorationRole: {
        if (index.column() != 0)
            return {};
        bool const large = m_viewMode == ViewLargeIcons;
        // Until a thumbnail arrives, or when there is none, the row falls back to its type icon at
        // the same cell size.
        if (large) {
            auto found = m_thumbnailOf.find(item->GetPath());
            if (found != m_thumbnailOf.end())
                return QIcon(found->second.pixmap);
        }
        return TypeIcon(*item, large);
    }
    case Qt::TextAlignmentRole:
        if (index.column() == 2)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::UserRole:
        return QString::fromStdString(item->GetPath());
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range test also guards the index into kTitles.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2)
        return {};
    static const uint32_t kTitles[] = { 2263, 2264, 2265 };  // "Name", "Type", "Size"
    return QString::fromStdString(res::StringOrError(kTitles[section]));
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    const ListedItem* item = Item(index);
    if (!item)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only files and folders can be dragged; the drive, network and
    // connection rows cannot.
    if (IsFileKind(item->Kind()) || IsFolderKind(item->Kind()))
        flags |= Qt::ItemIsDragEnabled;
    // The name of a file or folder can be edited (the list's rename
    // command opens the editor).
    if (index.column() == 0 && (IsFileKind(item->Kind()) || IsFolderKind(item->Kind())))
        flags |= Qt::ItemIsEditable;
    return flags;
}

// The model changes nothing itself: the renamer does the work, and its result tells the view
// whether the edit was accepted.
bool FileListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || index.column() != 0 || !Item(index) || !m_renamer)
        return false;
    return m_renamer(index.row(), value.toString().toStdString());
}

QStringList FileListModel::mimeTypes() const
{
    return { QStringLiteral("text/uri-list"), QString::fromLatin1(kListDragFormat) };
}

QMimeData* FileListModel::mimeData(const QModelIndexList& indexes) const
{
    // The views hand one index per selected cell (three per row in Details),
    // in the order of selecting.
    std::vector<int> rows;
    for (const QModelIndex& index : indexes)
        if (Item(index))
            rows.push_back(index.row());
    // std::unique removes only neighbouring duplicates, so sorting comes first. Selecting row 4
    // and then row 2 in Details gives 4, 4, 4, 2, 2, 2, which becomes 2, 4 and puts the drag in
    // list order.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<QUrl> urls;
    QStringList paths;
    for (int row : rows) {
        const ListedItem* item = Item(index(row, 0));
        if (!IsFileKind(item->Kind()) && !IsFolderKind(item->Kind()))
            continue;
        QString const path = QString::fromStdString(item->GetPath());
        paths.push_back(path);
        // fromLocalFile would turn an FTP address into a local path, so remote items are made into
        // URLs directly.
        if (path.startsWith(QStringLiteral("ftp://"), Qt::CaseInsensitive))
            urls.push_back(QUrl(path));
        else
            urls.push_back(QUrl::fromLocalFile(path));
    }
    // With null the view starts no drag, as when only drive rows are selected.
    if (urls.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    // Carries the same items as the URLs, in the same order, as plain paths with one per line. The
    // caller owns the returned object.
    data->setData(QString::fromLatin1(kListDragFormat), paths.join(QLatin1Char('\n')).toUtf8());
    return data;
}

// Offering copy alone means a drop cannot end as a move, after which the view would try to remove
// the dragged rows.
Qt::DropActions FileListModel::supportedDragActions() const { return Qt::CopyAction; }

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_FileListModel.cpp"
