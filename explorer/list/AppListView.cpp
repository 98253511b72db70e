/*
 * Shows the items of one location through two Qt views, an icon view and a tree view, stacked in
 * one widget over a single model and a single selection. FileListLocation supplies the rows,
 * FileListModel turns them into cells, and ShowViewMode decides which view is on top and how it is
 * laid out. A change of folder passes through ListFolder, which stops previews, brings back the
 * view remembered for that kind of folder and then emits LocationChanged. Views and column widths
 * are read from the host's ini section in the constructor and written back in the destructor, so
 * in between they live in m_folderViews and m_columnWidths.
 */
#include "explorer/list/AppListView.h"

#include "controls/SkinFiles.h"
#include "explorer/FileListLocation.h"
#include "explorer/FolderListing.h"
#include "explorer/ItemKinds.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/frame/FramePlacement.h"
#include "explorer/list/FileListModel.h"
#include "explorer/list/FolderViews.h"
#include "explorer/list/HeaderCtrlEx.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

namespace vistrel {

// The position of a key is the index into m_folderViews, and FolderViewForChange and
// FolderViewForListing return such positions. Entry 0 also gives the view a new list starts in.
// Reordering the keys would pair remembered views with other folders.
const char* const kFolderViewKeys[10] = { "Default View", "View for AFX Directory", "View for IFX Directory",
    "View for Synth Directory", "View for Takes Directory", "View for Slides Directory",
    "View for Titles Directory", "View for Border Directory", "View for 3DAFX Directory",
    "View for Visuals Directory" };

// Keys count from 1, columns from 0: "Width of Column 1" belongs to column 0, the name.
const char* const kColumnWidthKeys[3] = { "Width of Column 1", "Width of Column 2", "Width of Column 3" };

namespace {

    /// The preview timer's period.
    constexpr int kPreviewTimerMs = 10;

    // Large icons: every cell as large as the grid, so that a long name
    // wraps onto a second line under its picture instead of being cut.
    class IconCellDelegate final : public QStyledItemDelegate {
    public:
        using QStyledItemDelegate::QStyledItemDelegate;
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
        {
            // The icon view serves List mode too, where the grid size is unset, so the normal hint
            // applies there. With a grid of 90 x 74 the cell becomes 86 x 70, which leaves 4
            // pixels between neighbours.
            auto* view = qobject_cast<const QListView*>(option.widget);
            if (view && view->viewMode() == QListView::IconMode && view->gridSize().isValid())
                return view->gridSize() - QSize(4, 4);
            return QStyledItemDelegate::sizeHint(option, index);
        }
    };


    // True when the skin has the key. ApplyStyle ignores the result and relies on `rect` keeping
    // its preset values when the key is missing.
    bool SkinRect(const char* key, win::RECT& rect)
    {
        return GetSkinRect("INPUT_SECTION", key, rect, 1, 0) != 0;
    }

    // Skin colours come as rectangles: left is red, top green, right blue, and bottom is not used.
    // { 28, 29, 32, 0 } gives rgb(28,29,32).
    QString Rgb(const win::RECT& r)
    {
        return QStringLiteral("rgb(%1,%2,%3)").arg(r.left).arg(r.top).arg(r.right);
    }

} // namespace

CAppListView::CAppListView(const std::string& section, float scaleX, float scaleY, QWidget* parent)
    : QWidget(parent)
    , m_section(section)
    , m_scaleX(scaleX)
    , m_scaleY(scaleY)
{
    m_folderViews.fill(1);
    // The host may be null. The list then starts with view 1, the scaled default widths and empty
    // special folders, and the destructor writes nothing.
    ExplorerHost* host = GetExplorerHost();
    win::RECT r;
    if (SkinRect("LV_ICON_SIZE", r))
        m_iconSize = QSize(r.left, r.top);
    // The skin gives the gap between pictures, the grid needs the whole cell: a picture of 48 x 36
    // with a gap of 42 x 38 makes cells of 90 x 74. This has to follow the reading of the icon
    // size.
    if (SkinRect("LV_ICON_SPACING", r))
        m_iconSpacing = m_iconSize + QSize(r.left, r.top);

    // Remembered views and the Details column widths.
    static const int kDefaultWidths[3] = { 200, 60, 118 };
    for (size_t i = 0; i < 10; ++i)
        m_folderViews[i] = host ? host->GetIniInt(m_section.c_str(), kFolderViewKeys[i], 1) : 1;
    for (size_t i = 0; i < 3; ++i) {
        // Only the defaults are scaled; a width found in the ini section is taken as pixels. At a
        // scale of 1.5 the defaults become 300, 90 and 177.
        int const fallback = int(float(kDefaultWidths[i]) * m_scaleX);
        m_columnWidths[i] = host ? host->GetIniInt(m_section.c_str(), kColumnWidthKeys[i], fallback) : fallback;
    }
    m_viewMode = m_folderViews[0];
    // The ini value can be any number. Just the current mode is corrected here; m_folderViews
    // keeps the values as read, which is why ApplyFolderView tests the range again.
    if (m_viewMode < 0 || m_viewMode > 2)
        m_viewMode = 1;

    m_folders = host ? host->Folders() : SpecialFolders {};
    m_location = new FileListLocation(m_folders, this);
    m_model = new FileListModel(*m_location, m_iconSize, this);
    m_model->SetViewMode(m_viewMode);

    m_icons = new QListView(this);
    m_icons->setModel(m_model);
    m_icons->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_icons->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_icons->setDragEnabled(true);
    m_icons->setResizeMode(QListView::Adjust);
    m_icons->setUniformItemSizes(true);
    m_icons->setItemDelegate(new IconCellDelegate(m_icons));
    m_icons->setFrameShape(QFrame::NoFrame);
    m_details = new QTreeView(this);
    m_details->setModel(m_model);
    // One selection model for both views, so that SelectRows and the currentChanged connection
    // below work whichever view is shown. It must come after setModel, which gives the tree view a
    // selection model of its own.
    m_details->setSelectionModel(m_icons->selectionModel());
    m_details->setRootIsDecorated(false);
    m_details->setItemsExpandable(false);
    m_details->setUniformRowHeights(true);
    m_details->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_details->setDragEnabled(true);
    m_details->setFrameShape(QFrame::NoFrame);
    // The header painted from the skin, with the list's bold caption font.
    auto* header = new CHeaderCtrlEx(m_details);
    m_details->setHeader(header);
    header->setStretchLastSection(false);
    header->LoadHeaderSkin(m_scaleX, m_scaleY);
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { SetSortColumn(column); });
    // Widths are kept by the header, so they are set after setHeader has put the new one in place.
    for (int c = 0; c < 3; ++c)
        m_details->setColumnWidth(c, m_columnWidths[size_t(c)]);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_icons);
    m_stack->addWidget(m_details);
    ApplyStyle();
    ConnectFrameScrollBars();
    // m_viewMode already has this value, so ShowViewMode sees no departure from Details and does
    // not read widths back from the new header.
    ShowViewMode(m_viewMode);

    // Mouse and keys on rows are the list's own (ListPreview.cpp,
    // ListCommands.cpp); names are edited only through the rename command.
    for (QAbstractItemView* view : { static_cast<QAbstractItemView*>(m_icons), static_cast<QAbstractItemView*>(m_details) }) {
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->installEventFilter(this);
        // Keys arrive at the view itself, mouse and drag events at its viewport, so the filter has
        // to sit on both.
        view->viewport()->installEventFilter(this);
        view->setProperty("vistrelOwnKeys", true); // its keys come before the main window's
        // Without tracking, moves arrive only while a button is held, and the status line could
        // not follow the pointer.
        view->viewport()->setMouseTracking(true);
        view->viewport()->setAcceptDrops(true);
    }
    connect(m_icons->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) { OnCurrentChanged(current); });
    m_clickTimer = new QTimer(this);
    m_clickTimer->setSingleShot(true);
    connect(m_clickTimer, &QTimer::timeout, this, &CAppListView::OnRemoteClickTimer);
    m_previewTimer = new QTimer(this);
    m_previewTimer->setInterval(kPreviewTimerMs);
    connect(m_previewTimer, &QTimer::timeout, this, &CAppListView::OnPreviewTimer);
    m_model->SetRenamer([this](int row, const std::string& text) { return RenameRow(row, text); });
    // The model connected itself to Filled in its own constructor, and Qt calls slots in the order
    // of connection. The model has therefore been reset before this scrolls and selects; a
    // selection made earlier would be lost in the reset.
    connect(m_location, &FileListLocation::Filled, this, [this] {
        if (m_location->Rows().empty())
            return;
        ActiveView()->scrollToTop();
        OnFilledSelect();
    });
}

CAppListView::~CAppListView()
{
    // A name editor still open commits as it goes: nothing is renamed then.
    m_clickTimer = new QTimer(this);
    m_clickTimer->setSingleShot(true);
    connect(m_clickTimer, &QTimer::timeout, this, &CAppListView::OnRemoteClickTimer);
    // With no renamer FileListModel::setData returns false, so a late commit cannot call into a
    // list that is being destroyed.
    m_model->SetRenamer({});
    // Widths dragged since Details was opened are still only in the header. In the other views
    // ShowViewMode has already stored them.
    if (m_viewMode == ViewDetails)
        StoreColumnWidths();
    if (ExplorerHost* host = GetExplorerHost()) {
        for (size_t i = 0; i < 10; ++i)
            if (m_folderViews[i] != 1)
                host->WriteIniInt(m_section.c_str(), kFolderViewKeys[i], m_folderViews[i]);
        for (size_t i = 0; i < 3; ++i)
            if (m_columnWidths[i] != 0)
                host->WriteIniInt(m_section.c_str(), kColumnWidthKeys[i], m_columnWidths[i]);
    }
}

void CAppListView::ApplyStyle()
{
    win::RECT back { 28, 29, 32, 0 }, text { 232, 233, 235, 0 }, selected { 255, 255, 255, 0 };
    SkinRect("LV_COLOR_BKG", back);
    SkinRect("LV_COLOR_TEXT", text);
    SkinRect("LV_COLOR_TEXTSEL", selected);
    win::RECT fontHeight { 12, 0, 0, 0 };
    SkinRect("LV_FONTHEIGHT", fontHeight);
    // Rounded to the nearest pixel and never below 9: a height of 12 gives 15 at a scale of 1.25,
    // and at 0.5 the 6 is raised to 9.
    int const pixels = std::max(9, int(float(fontHeight.left) * m_scaleY + 0.5f));
    // The first arg call fills %1 to %3 together, and the second fills the lowest marker left, %4.
    // The order of the two calls matters.
    setStyleSheet(QStringLiteral(
        "QListView, QTreeView { background: %1; color: %2; border: none; font-family: 'Liberation Sans';"
        " font-size: %4px; outline: 0; }"
        "QListView::item:selected, QTreeView::item:selected { background: #2F7FE0; color: %3; }"
        "QListView::item:hover, QTreeView::item:hover { background: #3A3E44; }"
        "QScrollBar { background: #1C1D20; width: 10px; height: 10px; }"
        "QScrollBar::handle { background: #3A3E44; border-radius: 4px; min-height: 20px; min-width: 20px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }")
                      .arg(Rgb(back), Rgb(text), Rgb(selected))
                      .arg(pixels));
    QFont listFont(QStringLiteral("Liberation Sans"));
    listFont.setPixelSize(pixels);
    listFont.setBold(true);
    m_details->header()->setFont(listFont);
}

// Called with unchanged factors it does nothing, which spares a reload of the skin and a new style
// sheet. Column widths keep their pixels.
void CAppListView::SetScaleFactors(float scaleX, float scaleY)
{
    if (scaleX == m_scaleX && scaleY == m_scaleY)
        return;
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    if (auto* header = qobject_cast<CHeaderCtrlEx*>(m_details->header()))
        header->LoadHeaderSkin(m_scaleX, m_scaleY);
    ApplyStyle();
}

// A mode outside 0 to 2 is ignored, so nothing invalid enters m_folderViews from here. The slot
// depends on the folder shown at the time of the call.
void CAppListView::SetViewMode(int viewMode)
{
    if (viewMode < 0 || viewMode > 2)
        return;
    ShowViewMode(viewMode);
    m_folderViews[size_t(FolderViewForChange(CurrentFolder().Path(), m_folders))] = viewMode;
}

// Leaves the present view alone when the remembered number is out of range, which a value from the
// ini section can be.
void CAppListView::ApplyFolderView()
{
    int const viewMode = m_folderViews[size_t(FolderViewForListing(CurrentFolder().Path(), m_folders))];
    if (viewMode >= 0 && viewMode <= 2)
        ShowViewMode(viewMode);
}

void CAppListView::ShowViewMode(int viewMode)
{
    // Leaving Details is the moment to save widths the user dragged, because entering it again
    // sets the columns from m_columnWidths.
    if (m_viewMode == ViewDetails && viewMode != ViewDetails)
        StoreColumnWidths();
    m_viewMode = viewMode;
    m_location->SetDetailsView(viewMode == ViewDetails);
    // Resets the model when the mode differs, and a reset clears the selection in both views.
    m_model->SetViewMode(viewMode);
    if (viewMode == ViewDetails) {
        for (int c = 0; c < 3; ++c)
            m_details->setColumnWidth(c, m_columnWidths[size_t(c)]);
        m_stack->setCurrentWidget(m_details);
        UpdateFrameScrollBars();
        return;
    }
    if (viewMode == ViewLargeIcons) {
        m_icons->setViewMode(QListView::IconMode);
        m_icons->setFlow(QListView::LeftToRight);
        m_icons->setWrapping(true);
        m_icons->setIconSize(m_iconSize);
        m_icons->setGridSize(m_iconSpacing);
        m_icons->setWordWrap(true);
        m_icons->setTextElideMode(Qt::ElideRight);
    } else {
        m_icons->setViewMode(QListView::ListMode);
        m_icons->setFlow(QListView::TopToBottom);
        m_icons->setWrapping(true);
        m_icons->setIconSize(QSize(16, 16));
        // An invalid size switches the grid off, so rows take their own height; IconCellDelegate
        // recognises List mode by it as well.
        m_icons->setGridSize(QSize());
    }
    m_icons->setMovement(QListView::Static);
    // Has to follow setMovement, since Static movement turns dragging off.
    m_icons->setDragEnabled(true);
    // Setting the view mode and movement takes drops away; files of other
    // programs are dropped here (ListForeignDrops.cpp).
    m_icons->viewport()->setAcceptDrops(true);
    m_stack->setCurrentWidget(m_icons);
    UpdateFrameScrollBars();
}

// A hidden column reports a width of 0. Skipping it keeps the last real width, so the column does
// not come back with no width.
void CAppListView::StoreColumnWidths()
{
    for (int c = 0; c < 3; ++c) {
        int const width = m_details->columnWidth(c);
        if (width != 0)
            m_columnWidths[size_t(c)] = width;
    }
}

QAbstractItemView* CAppListView::ActiveView() const
{
    return m_viewMode == ViewDetails ? static_cast<QAbstractItemView*>(m_details) : m_icons;
}

void CAppListView::ListFolder(const xAppPath& location)
{
    // A copy is needed, because the next call changes the location that CurrentFolder refers to.
    // Comparing afterwards means that listing the same folder again stops no preview, changes no
    // view and emits nothing.
    xAppPath const before = m_location->CurrentFolder();
    m_location->ListFolder(location);
    if (!(m_location->CurrentFolder() == before)) {
        // What a click in the previous folder started ends with it.
        StopAllPreviews();
        ApplyFolderView();
        // Emitted last, so that receivers find the new folder in its own view.
        emit LocationChanged();
    }
}

const xAppPath& CAppListView::CurrentFolder() const { return m_location->CurrentFolder(); }

// SelectedRows answers in the order of selecting; sorting the row numbers turns that into list
// order. Rows that no longer have an item are left out.
std::vector<std::string> CAppListView::SelectedPaths() const
{
    std::vector<std::string> paths;
    std::vector<int> rows = SelectedRows();
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
        if (const ListedItem* item = m_model->Item(m_model->index(row, 0)))
            paths.push_back(item->GetPath());
    return paths;
}

// NoUpdate moves the focus without touching the selection just made. The focus goes to the first
// entry of `rows` as passed, not to the topmost row, and stays where it was when `rows` is empty.
void CAppListView::SelectRows(const std::vector<int>& rows)
{
    SetRowsSelected(rows, true);
    if (!rows.empty())
        m_icons->selectionModel()->setCurrentIndex(m_model->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
}

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_AppListView.cpp"
