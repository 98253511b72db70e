#pragma once
// The rows of the file list as a Qt item model, for the list's views: the
// Large icons and List views read column 0, Details reads the three
// columns Name, Type and Size. In Large icons view a picture, video or
// effect file shows its thumbnail once the thumbnail cache has made it (a
// type picture until then); every other row shows the picture of its kind.
// A video's media length, learnt while its thumbnail is made, goes to its
// row.
// File and folder rows can be dragged out of the list as a URI list, which
// the arranger view takes as files dropped onto it; the list's own format
// beside it tells a slideshow that the drop is the list's (placed from the
// list's selection with the list's rules) and not another program's.
//
// Thread: the user-interface thread.

#include <QAbstractTableModel>
#include <QIcon>
#include <QPixmap>
#include <QSize>

#include <functional>
#include <map>
#include <string>

namespace vistrel {

class FileListLocation;
class ListedItem;
class ThumbnailCache;

/// The private drag format of the file list's own drags (its data: the
/// dragged paths, one a line).
inline constexpr const char* kListDragFormat = "application/x-vistrel-file-list";

/// The view modes of the file list (persisted in the ini file).
enum ListViewMode : int { ViewDetails = 0, ViewLargeIcons = 1, ViewList = 2 };

class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    /// Shows the rows of `location` (not owned; it outlives the model) with
    /// thumbnail cells of `cell`.
    FileListModel(FileListLocation& location, QSize cell, QObject* parent = nullptr);
    ~FileListModel() override;

    /// The row's item; null outside the rows.
    const ListedItem* Item(const QModelIndex& index) const;
    /// The index of the row whose path is `path`; invalid when none.
    QModelIndex IndexOfPath(const std::string& path) const;

    void SetViewMode(int viewMode);
    int ViewMode() const { return m_viewMode; }
    QSize Cell() const { return m_cell; }
    /// Thumbnails asked for and not yet delivered.
    int PendingThumbnails() const;

    /// What renames a row when its name was edited (row, new text) and
    /// answers whether it was renamed.
    void SetRenamer(std::function<bool(int, const std::string&)> renamer) { m_renamer = std::move(renamer); }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// A drag out of the list carries a URI list and the list's own format.
    QStringList mimeTypes() const override;
    /// The files and folders of `indexes` as a URI list, each row once, in
    /// the list's order, and their paths in the list's own format; null when
    /// none of them is a file or a folder.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    void OnFilled();
    /// A row's thumbnail as the list shows it, and the key of the image it
    /// was made from: a folder listed again shows the same pixmaps (new ones
    /// would each take a place in Qt's pixmap cache as the view draws them).
    struct ListPicture {
        QPixmap pixmap;
        qint64 source = 0;
    };
    /// Asks for the thumbnails of the rows; `shown` holds the pictures of
    /// the rows listed before.
    void RequestThumbnails(std::map<std::string, ListPicture>* shown = nullptr);
    void OnThumbnail(const QString& path, const QImage& image);
    void OnMediaLength(const QString& path, int length);
    QIcon TypeIcon(const ListedItem& item, bool large) const;

    FileListLocation& m_location;
    ThumbnailCache* m_thumbnails;
    QSize m_cell;
    int m_viewMode = ViewLargeIcons;
    std::map<std::string, ListPicture> m_thumbnailOf;
    mutable std::map<std::pair<int, bool>, QIcon> m_typeIcons;
    std::function<bool(int, const std::string&)> m_renamer;
};

} // namespace vistrel
