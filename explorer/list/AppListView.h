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
class QKeyEvent;
class QMouseEvent;
class QPoint;
class QListView;
class QStackedLayout;
class QTimer;
class QTreeView;
class QWheelEvent;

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

    /// The frame's skin scale changed: the header and fonts follow it.
    void SetScaleFactors(float scaleX, float scaleY);

    /// Shows `location` (see FileListLocation::ListFolder).
    void ListFolder(const xAppPath& location);
    /// The parent-folder button: the parent of the location shown (an FTP
    /// location never above its connection's folder); nothing for a
    /// named root.
    void GoToParentFolder();
    const xAppPath& CurrentFolder() const;
    /// 0 Details, 1 Large icons, 2 List: shown now and remembered for the
    /// special folder the location lies in (or as the default view).
    void SetViewMode(int viewMode);
    /// The remembered view of a special folder, else the default one.
    int RememberedView(int folderViewIndex) const { return m_folderViews[size_t(folderViewIndex)]; }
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

    // Row tests (row numbers in list order; false outside the rows).
    bool IsNamedRow(int row) const;
    bool IsDriveRow(int row) const;
    bool IsFileRow(int row) const;
    bool IsFolderRow(int row) const;
    /// The selected rows, each once, in the order they were selected (any
    /// cell of a row selects it).
    std::vector<int> SelectedRows() const;
    /// The focused row; -1 without one.
    int FocusedRow() const;
    /// The first selected row in list order; -1 without one.
    int FirstSelectedRow() const;
    /// A row whose name column equals `name` ignoring case.
    bool IsNameInList(const std::string& name) const;
    /// Selects and focuses the row named `name` (ignoring case) and
    /// scrolls it into view; false when there is none.
    bool SelectItemByName(const std::string& name);
    /// Adds `rows` to the selection and focuses the first.
    void SelectRows(const std::vector<int>& rows);

    // Navigation.
    /// A named row shows its location; a drive or folder row shows its
    /// path; file rows are not opened here.
    void OpenItem(int row);
    /// Backspace: one level up, the folder just left selected in its parent.
    void GoUpOneLevel();
    void GoToCurrentDriveRoot();
    /// Shows a typed path: one closing backslash goes (for texts longer
    /// than three characters); "ftp://" gives an FTP location, a leading
    /// backslash a network one. An empty text does nothing.
    void ShowPath(std::string text);
    /// Shows entry `index` of the recent-folder list (commands 3000 to 3015).
    void ShowRecentFolder(int index);

    // Item commands.
    /// Ctrl+C: the selected rows' paths in the order selected go to the
    /// clipboard as copied files.
    void CopySelection();
    /// Ctrl+P: a new numbered folder in the location shown, selected once
    /// the listing shows it.
    void NewFolder();
    /// Ctrl+Q: a bookmark button for the location shown on the frame's
    /// bookmark bar.
    void CreateLinkForFolder();
    /// Ctrl+V: the files on the clipboard are copied (moved when they were
    /// cut) into the location shown, asking before anything is replaced.
    void PasteFromClipboard();
    /// Del: the selected files and folders are deleted for good after the
    /// user confirmed; companion files are offered too.
    void DeleteSelection();
    /// The properties of the first selected row, else of the folder shown.
    void ShowProperties();
    /// The context menu at `point` of `view`'s viewport.
    void ShowContextMenu(QAbstractItemView* view, const QPoint& point);
    /// Alt+R: edits the focused file or folder row's name.
    void BeginRename();
    /// The end of a name edit of `row`: checks and renames the item (its
    /// companion files offered too); false when refused.
    bool RenameRow(int row, const std::string& newText);

    // Preview and insertion (through the program's explorer host).
    /// A click on a file row, or the focus moved onto one by an arrow key:
    /// the sound plays, the picture or video shows in the monitor; its
    /// folder goes to the front of the recent folders.
    void PreviewListFile(const std::string& path);
    /// A double click or Enter on a file row: the file goes into the
    /// active slideshow at the end of its track (a slideshow file opens).
    /// Empty and vanished files are left alone.
    void InsertItemsIntoArrangement(const std::string& path);
    /// Stops whatever a click started.
    void StopAllPreviews();
    /// While a preview runs, the list's preview timer ticks every 10 ms:
    /// each tick goes to the host (a video shows its next frame), until the
    /// host answers that nothing previews any more.
    void OnPreviewTimer();
    bool PreviewTimerActive() const;
    /// The local copy of a remote file: "ftp://" dropped, blanks removed,
    /// every '.' but the last turned into 'd' and every '/' into 's', in
    /// the folder for remote files (ftp://host/dir/a.b.mp3 gives
    /// hostsdirsadb.mp3). Empty for a path that is not remote.
    static std::string GetLocalCopyPath(const std::string& remotePath, const std::string& cacheFolder);
    /// Fetches a remote file into its local copy (the server's file of
    /// `expectedSize` bytes, -1 unknown) with the progress window, whose
    /// Cancel stops it; the local path, empty when it could not be fetched
    /// (reported with `showErrors`).
    std::string FetchRemoteFile(const std::string& path, int64_t expectedSize, bool showErrors = false);
    /// A click waits the double-click time before a remote file is fetched,
    /// so that a double click still inserts it: true while it waits.
    bool ClickWaiting() const { return m_clickWaiting; }

    /// Whether the file `path` of a newly placed object is one of at least
    /// three numbered variants of a sound-pool loop: it lies in the sound
    /// pools folder (or on a CD-ROM), its instrument folder is none of its
    /// pool's "InstrumentsWithoutHarmonies", and the rows of this list
    /// hold the names that differ from its name only in a last character
    /// 1, 2 and 3 (and in no other last character than 1 to 7).
    bool HasHarmonyVariants(const std::string& path);

    /// The command ids of this list.
    static constexpr int kCopyCommand = 33540;
    static constexpr int kNewFolderCommand = 33722;
    static constexpr int kCreateLinkCommand = 33712;
    static constexpr int kRenameCommand = 34018;
    static constexpr int kPasteCommand = 33700;
    static constexpr int kDeleteCommand = 34017;
    static constexpr int kPropertiesCommand = 34019;
    static constexpr int kDetailsCommand = 33532;
    static constexpr int kLargeIconsCommand = 33531;
    static constexpr int kListCommand = 33534;
    static constexpr int kFirstRecentFolderCommand = 3000;
    /// Runs one of the commands above; false for another id.
    bool OnCommand(int id);
    /// The commands on the focused local file: the editor, and a program
    /// the user picks; the file's path reaches it as one argument.
    static constexpr int kEditCommand = 34010;
    static constexpr int kOpenWithCommand = 34074;
    bool EditFocusedFile();
    bool OpenFocusedFileWith();
    /// Selection operations: every row, none, each toggled; the rows whose
    /// names a pattern of the folder ("*.jpg") finds ("*.*" and the like:
    /// every row), with the focused row losing its selection first; the
    /// first row whose name is or begins with `text` (ignoring case).
    void SelectAll();
    void DeselectAll();
    void InvertSelection();
    void SelectMatching(const std::string& pattern);
    void DeselectMatching(const std::string& pattern);
    void SelectByPrefix(const std::string& text);

    // The explorer frame's list commands (ListSortCommands.cpp).
    /// A click on column `column` (0 name, 1 type, 2 size, 1001 the date):
    /// the sort key turns as FileListLocation::SetSortColumn says; the
    /// selected rows stay selected.
    void SetSortColumn(int column);
    int SortKey() const;
    /// The user filter `index` (0 every file, 1 to 3 the user filters of
    /// the program) and a new listing.
    void SetFilterIndex(int index);
    int FilterIndex() const;
    /// The folder rows show the size of everything below them.
    void ComputeFolderSizes();
    /// A desktop shortcut to the focused file or folder row; false without
    /// one or when none could be made.
    bool CreateDesktopShortcut(bool leftButton);

    // The frame's skinned scroll bars (ListScrollBars.cpp): the list's own
    // bars stay hidden; the frame's horizontal bar and its right bar show
    // and move the rows.
    /// Range, thumb, page and value of both bars from the rows shown; the
    /// horizontal bar only in List view and while there is something to
    /// scroll. Nothing without a frame that has its bars.
    void UpdateFrameScrollBars();
    /// The rows follow the frame's horizontal / right bar.
    void ScrollToHorizontalValue();
    void ScrollToVerticalValue();

signals:
    /// The location shown changed (the pane host then couples the panes).
    void LocationChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// The rows moved (keys, selection, a new listing): the bars follow.
    void FollowViewScroll();
    /// Hides the views' own bars and lets the frame's follow them.
    void ConnectFrameScrollBars();
    /// The wheel steps the frame's bars three times.
    bool OnViewWheel(QWheelEvent* event);
    bool OnViewKey(QKeyEvent* event);
    /// The keys the list carries out itself, ahead of the main window's accelerators.
    static bool TakesViewKey(const QKeyEvent& event);
    bool OnViewMouse(QAbstractItemView* view, QMouseEvent* event);
    /// The end of a click's wait on a remote file: fetched, then previewed,
    /// or inserted when a double click came meanwhile.
    void OnRemoteClickTimer();
    /// The pointer over a row puts its full path into the status line;
    /// off the rows the line is emptied once.
    void ShowHoverStatus(QAbstractItemView* view, QPoint point);
    void OnCurrentChanged(const QModelIndex& current);
    void OnFilledSelect();
    bool ClipboardHasFiles() const;
    /// Drag enter, move and drop on a view: files of other programs are
    /// taken (ListForeignDrops.cpp); everything else is refused.
    bool OnForeignDrag(QAbstractItemView* view, QEvent* event);
    /// The path of the focused row when it is a file of a local folder.
    std::string FocusedLocalFile() const;
    void SetRowsSelected(const std::vector<int>& rows, bool selected);
    std::vector<int> RowsMatching(const std::string& pattern) const;
    void StoreColumnWidths();
    /// Shows the rows in `viewMode` without remembering it.
    void ShowViewMode(int viewMode);
    /// Shows the view remembered for the location just listed.
    void ApplyFolderView();
    void ApplyStyle();

    std::string m_section;
    SpecialFolders m_folders;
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
    std::string m_selectAfterRefresh;
    bool m_renameFromCommand = false;
    bool m_arrowKeyMoving = false;
    int m_lastHoverRow = -1;
    bool m_clickWaiting = false;
    bool m_doubleClickSeen = false;
    /// The file of a double click, added when its button is let go; a drag
    /// from the double click's press forgets it.
    std::string m_doubleClickedPath;
    QPoint m_doubleClickPoint;
    std::string m_waitingPath;
    int64_t m_waitingSize = -1;
    QTimer* m_clickTimer = nullptr;
    QTimer* m_previewTimer = nullptr;
    bool m_statusShown = false;
    /// Set while the rows follow the frame's bars.
    bool m_scrollingFromFrame = false;
    QSize m_lastSize;
    // The "InstrumentsWithoutHarmonies" of the pool looked at last.
    std::vector<std::string> m_noHarmonyPatterns;
    std::string m_noHarmonyPool;
};

} // namespace vistrel
