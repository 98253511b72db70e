#pragma once
// The explorer's file list: the items of one location in one of three
// views (Large icons with thumbnails, List, and Details with a header of
// Name, Type and Size), over the rows that FileListLocation lists and
// keeps current. A double click or Enter on a folder row opens it; the
// parent folder is one step up. The view per folder kind and the Details
// column widths come from the frame's ini section at creation and go back
// at destruction.
//
// Thread: the user-interface thread.

#include "explorer/AppPath.h"
#include "explorer/FileTypes.h"

#include <QSize>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

class QAbstractItemView;
class QListView;
class QStackedLayout;
class QTreeView;

namespace vistrel {

class FileListLocation;
class FileListModel;
class ListedItem;

/// The ini keys of the remembered views, in the order they are written.
extern const char* const kFolderViewKeys[10];
/// The ini keys of the Details column widths.
extern const char* const kColumnWidthKeys[3];

class CAppListView : public QWidget {
    Q_OBJECT
public:
    /// A list for the frame whose ini section is `section`, its skin scaled
    /// by `scaleX`, `scaleY`.
    CAppListView(const std::string& section, float scaleX, float scaleY, QWidget* parent = nullptr);
    /// Writes the views and column widths to the ini section.
    ~CAppListView() override;

    /// Shows `location` (see FileListLocation::ListFolder).
    void ListFolder(const xAppPath& location);
    /// Goes one level up; nothing at a drive root's parent that cannot be
    /// listed.
    void GoToParent();
    const xAppPath& CurrentFolder() const;
    /// 0 Details, 1 Large icons, 2 List.
    void SetViewMode(int viewMode);
    int ViewMode() const { return m_viewMode; }
    /// The paths of the selected rows in list order.
    std::vector<std::string> SelectedPaths() const;

    FileListModel& Model() { return *m_model; }
    FileListLocation& Location() { return *m_location; }
    /// The view that shows the rows now.
    QAbstractItemView* ActiveView() const;
    QTreeView* DetailsView() const { return m_details; }
    QListView* IconView() const { return m_icons; }
    int ColumnWidth(int column) const { return m_columnWidths[size_t(column)]; }

signals:
    /// The location shown changed (the pane host then couples the panes).
    void LocationChanged();

private:
    void OnActivated(const QModelIndex& index);
    void StoreColumnWidths();
    void ApplyStyle();

    std::string m_section;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    int m_viewMode = 1;
    std::array<int, 10> m_folderViews {};
    std::array<int, 3> m_columnWidths {};
    QSize m_iconSize { 48, 36 };
    QSize m_iconSpacing { 90, 74 };
    FileListLocation* m_location = nullptr;
    FileListModel* m_model = nullptr;
    QStackedLayout* m_stack = nullptr;
    QListView* m_icons = nullptr;
    QTreeView* m_details = nullptr;
};

} // namespace vistrel
