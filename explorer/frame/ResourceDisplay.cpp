/*
 * Owns two child views and a kept path for each, and carries folders between them. BuildPanes
 * (from the ini section) or BuildPanesOf (from arguments) creates the views and hands them their
 * paths. When a view reports a change, OnPaneChanged reads its folder, gives it to both sides if
 * their kinds differ, and emits PaneFolderChanged. The destructor reads the folders back once more
 * and saves them. The host count, bookmarks and user filters are shared by all hosts.
 */
#include "explorer/frame/ResourceDisplay.h"

#include "controls/SkinFiles.h"
#include "explorer/frame/DirectoryView.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/frame/FramePlacement.h"
#include "explorer/FileListLocation.h"
#include "explorer/FtpDlg.h"
#include "explorer/list/AppListView.h"
#include "explorer/tree/AppTreeView.h"

#include <QPainter>

namespace vistrel {

namespace {
    // The number of living hosts: raised in the constructor, lowered at the end of the destructor.
    // BuildPanes reads the shared lists from the ini file only while it is 1.
    int s_paneHosts = 0;
    std::array<std::string, 10> s_driveBookmarks;
    std::array<std::string, 3> s_userFilters;

    // The marker of a pane that shows nothing.
    const char* const kEmptyListMarker = "X:\\EmptyListviewPathForNotExistingSoundpool\\F4AA8840-25EA-11d6-9008-0080AD8CCC8B";
}

const std::array<std::string, 10>& DriveBookmarkList() { return s_driveBookmarks; }
const std::array<std::string, 3>& UserFilterList() { return s_userFilters; }
void SetUserFilterList(const std::array<std::string, 3>& filters) { s_userFilters = filters; }

CResourceDisplay::CResourceDisplay(QWidget* parent)
    : QWidget(parent)
{
    ++s_paneHosts;
    // What shows between and around the panes: the skin's line colour.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x3B, 0x3F, 0x45));
    setPalette(palette);
    setAutoFillBackground(true);
    // Provisional: BuildPanes and BuildPanesOf set the final section name before they create
    // panes, which receive it in their constructors.
    m_sectionName = "Input Section " + std::to_string(s_paneHosts);
}

// The folders must be read while the views still exist. The views are deleted here and not left to
// QWidget, whose destructor runs after the members are gone; the list's FTP callback uses m_ftp of
// this object.
CResourceDisplay::~CResourceDisplay()
{
    SyncPanePaths();
    // Remote, network and FTP folders are not remembered.
    for (xAppPath* path : { &m_leftPath, &m_rightPath })
        if (!path->IsEmpty() && !path->IsLocal())
            *path = GetCurrentDriveRoot();
    if (ExplorerHost* host = GetExplorerHost()) {
        host->WriteIniInt(m_sectionName.c_str(), "LeftPane", m_leftPaneKind);
        host->WriteIniInt(m_sectionName.c_str(), "RightPane", m_rightPaneKind);
        // The same two frames whose folders BuildPanes reads. A host set up only by BuildPanesOf
        // keeps index -1 and saves just its pane kinds.
        if (m_frameIndex == 0 || m_frameIndex == 2) {
            host->WriteIniString(m_sectionName.c_str(), "LeftPanePath", m_leftPath.Path().c_str());
            host->WriteIniString(m_sectionName.c_str(), "RightPanePath", m_rightPath.Path().c_str());
        }
    }
    // The panes write their own keys as they go, before the count drops.
    delete m_left;
    delete m_right;
    --s_paneHosts;
}

void CResourceDisplay::SetScaleFactors(float x, float y)
{
    m_scaleX = x;
    m_scaleY = y;
    // The frame is placed anew when the monitor beside it opens or moves:
    // the list's header and fonts follow the new scale.
    if (CAppListView* list = GetListPane())
        list->SetScaleFactors(x, y);
}

// Expects a host without panes, as it sets m_left and m_right without deleting earlier views;
// BuildPanesOf does replace them. Call SetScaleFactors first, because the left width and the new
// views take the scale from here.
void CResourceDisplay::BuildPanes(int frameIndex)
{
    ExplorerHost* host = GetExplorerHost();
    m_frameIndex = frameIndex;
    m_sectionName = "Input Section " + std::to_string(frameIndex);
    // Points into m_sectionName, so that string must not change while `section` is in use.
    const char* section = m_sectionName.c_str();
    if (s_paneHosts == 1 && host) {
        for (int i = 0; i < 10; ++i)
            s_driveBookmarks[size_t(i)] = host->GetIniString("DriveBookmarks", ("Bookmark" + std::to_string(i)).c_str(), "C:\\");
        for (int i = 0; i < 3; ++i) {
            std::string filter = host->GetIniString("UserFilters", ("Filter" + std::to_string(i)).c_str(), "*.*");
            s_userFilters[size_t(i)] = filter.empty() ? "*.*" : filter;
        }
    }
    // Without a host, and for frames other than 0 and 2, both paths keep the marker.
    // ApplyPanePaths is then skipped below and the views are given no folder.
    std::string leftFolder = kEmptyListMarker, rightFolder = kEmptyListMarker;
    if (host && (frameIndex == 0 || frameIndex == 2)) {
        std::string const fallback = StripTrailingBackslash(frameIndex == 0 ? host->ExportDirectory() : host->Folders().audioEffects);
        leftFolder = host->GetIniString(section, "LeftPanePath", fallback.c_str());
        rightFolder = host->GetIniString(section, "RightPanePath", fallback.c_str());
    }
    m_leftPaneKind = host ? host->GetIniInt(section, "LeftPane", PaneBookmarks) : PaneBookmarks;
    m_rightPaneKind = host ? host->GetIniInt(section, "RightPane", PaneList) : PaneList;
    m_leftPath = xAppPath(leftFolder, 0);
    m_rightPath = xAppPath(rightFolder, 0);

    win::RECT background { 0, 0, 200, 300 };
    GetSkinRect("INPUT_SECTION", "DIR_BKG", background, 1, 0);
    win::RECT const scaled = ScaleSkinRect(background, m_scaleX, m_scaleY);
    // A background 200 wide at scale 1 gives 196, the same as the member's initial value. This is
    // the wished width; LayoutPanes may use less.
    m_leftWidth = std::max(0, int(scaled.right - scaled.left) - 4);

    m_left = CreatePane(m_leftPaneKind);
    m_right = CreatePane(m_rightPaneKind);
    LayoutPanes();
    if (m_rightPath.Path() != kEmptyListMarker)
        ApplyPanePaths();
    if (m_right)
        m_right->setFocus(Qt::OtherFocusReason);
}

// An unknown kind gives null, which leaves that side empty; the layout and the path methods cope
// with a null pane. Each connection captures its own view, so that OnPaneChanged can tell which
// side reported.
QWidget* CResourceDisplay::CreatePane(int kind)
{
    QWidget* pane = nullptr;
    if (kind == PaneList) {
        auto* list = new CAppListView(m_sectionName, m_scaleX, m_scaleY, this);
        connect(list, &CAppListView::LocationChanged, this, [this, list] { OnPaneChanged(list); });
        list->Location().SetFtpLister(
            [this](const std::string& address, std::vector<FtpEntry>& entries) { return ListFtpFolder(address, entries); });
        pane = list;
    } else if (kind == PaneBookmarks) {
        auto* bar = new CDirectoryView(m_sectionName, m_scaleX, m_scaleY, this);
        connect(bar, &CDirectoryView::LocationChosen, this, [this, bar] { OnPaneChanged(bar); });
        pane = bar;
    } else if (kind == PaneTree) {
        auto* tree = new CAppTreeView(this);
        tree->SetPaneHost(this);
        connect(tree, &CAppTreeView::LocationChanged, this, [this, tree] { OnPaneChanged(tree); });
        pane = tree;
    }
    // Qt does not show a child by itself when it is added to a parent that is already visible.
    if (pane)
        pane->show();
    return pane;
}

bool CResourceDisplay::ListFtpFolder(const std::string& address, std::vector<FtpEntry>& entries)
{
    std::string const server = FtpClient::ServerOf(address);
    if (server.empty())
        return false;
    // Folders on one server share the connection. For another server a local client is opened
    // first and replaces m_ftp only on success, so a failed attempt leaves the old connection in
    // place.
    if (!m_ftp.IsOpen() || FtpClient::ServerOf(m_ftp.SiteUrl()) != server) {
        FtpClient opened;
        if (!opened.OpenUrl(address, "", ""))
            return false;
        m_ftp = opened;
    }
    return m_ftp.List(address, entries);
}

int CResourceDisplay::ConnectFtp()
{
    if (m_ftp.IsOpen())
        return 0;
    return ConnectFtpSite(m_ftp, window());
}

// When both panes are of the same kind, the order of the tests decides: the list getter prefers
// the right pane, the bookmark and tree getters the left one.
CAppListView* CResourceDisplay::GetListPane() const
{
    if (m_rightPaneKind == PaneList)
        return qobject_cast<CAppListView*>(m_right);
    if (m_leftPaneKind == PaneList)
        return qobject_cast<CAppListView*>(m_left);
    return nullptr;
}

CDirectoryView* CResourceDisplay::GetBookmarkPane() const
{
    if (m_rightPaneKind == PaneBookmarks && m_leftPaneKind != PaneBookmarks)
        return qobject_cast<CDirectoryView*>(m_right);
    if (m_leftPaneKind == PaneBookmarks)
        return qobject_cast<CDirectoryView*>(m_left);
    return nullptr;
}

CAppTreeView* CResourceDisplay::GetTreePane() const
{
    if (m_leftPaneKind == PaneTree)
        return qobject_cast<CAppTreeView*>(m_left);
    if (m_rightPaneKind == PaneTree)
        return qobject_cast<CAppTreeView*>(m_right);
    return nullptr;
}

xAppPath CResourceDisplay::GetPaneFolder(int column) const
{
    QWidget* pane = Pane(column);
    if (auto* tree = qobject_cast<CAppTreeView*>(pane))
        return tree->GetCurrentLocation();
    if (auto* list = qobject_cast<CAppListView*>(pane))
        return list->CurrentFolder();
    if (auto* bar = qobject_cast<CDirectoryView*>(pane)) {
        // A bar without a current button location gives an empty path, which OnPaneChanged takes
        // as "nothing to pass on".
        std::string const path = bar->GetCurrentButtonLocation();
        return path.empty() ? xAppPath() : xAppPath(path, 0);
    }
    return {};
}

// A missing pane leaves its kept path alone, but a pane that has no folder replaces it with an
// empty one.
void CResourceDisplay::SyncPanePaths()
{
    if (m_left)
        m_leftPath = GetPaneFolder(0);
    if (m_right)
        m_rightPath = GetPaneFolder(1);
}

void CResourceDisplay::ApplyPanePaths()
{
    // An empty side fails all three casts and is passed over.
    for (int column : { 0, 1 }) {
        const xAppPath& path = column == 0 ? m_leftPath : m_rightPath;
        QWidget* pane = Pane(column);
        if (auto* list = qobject_cast<CAppListView*>(pane))
            list->ListFolder(path);
        else if (auto* bar = qobject_cast<CDirectoryView*>(pane))
            bar->SelectButtonByPath(path.Path());
        else if (auto* tree = qobject_cast<CAppTreeView*>(pane))
            tree->SelectLocation(path);
    }
}

void CResourceDisplay::SyncFrameScrollBars()
{
    for (QWidget* pane : { m_left, m_right }) {
        if (auto* list = qobject_cast<CAppListView*>(pane))
            list->UpdateFrameScrollBars();
        else if (auto* tree = qobject_cast<CAppTreeView*>(pane))
            tree->SyncFrameScrollBar();
        else if (auto* bar = qobject_cast<CDirectoryView*>(pane))
            bar->SyncFrameScrollBar();
    }
}

void CResourceDisplay::OnPaneChanged(QWidget* pane)
{
    int const column = pane == m_left ? 0 : 1;
    xAppPath const folder = GetPaneFolder(column);
    // Two panes of the same kind, such as two lists, browse independently. Otherwise both kept
    // paths take the folder, and the pane that reported the change is given it again as well. The
    // signal below is sent in either case.
    if (!folder.IsEmpty() && m_leftPaneKind != m_rightPaneKind) {
        m_leftPath = folder;
        m_rightPath = folder;
        ApplyPanePaths();
    }
    emit PaneFolderChanged();
}

void CResourceDisplay::resizeEvent(QResizeEvent*) { LayoutPanes(); }

void CResourceDisplay::LayoutPanes()
{
    // A 2-pixel border around each pane, the split bar of 3 pixels between.
    int const border = 2, bar = 3;
    // The left side gets at most half the width, while m_leftWidth keeps the wish for when the
    // window grows. At a width of 500 and a wish of 196, the left pane covers 2 to 194 and the
    // right one 201 to 498; at a width of 300 the left side shrinks to 150.
    int const leftWidth = std::min(m_leftWidth, std::max(0, width() / 2));
    if (m_left)
        m_left->setGeometry(border, border, std::max(0, leftWidth - 2 * border), std::max(0, height() - 2 * border));
    int const rightX = leftWidth + bar;
    if (m_right)
        m_right->setGeometry(rightX + border, border, std::max(0, width() - rightX - 2 * border),
            std::max(0, height() - 2 * border));
    update();
}

// Can be called again on the same host: the old views are deleted and the new ones are given the
// paths passed in.
void CResourceDisplay::BuildPanesOf(const std::string& section, int leftKind, int rightKind, const xAppPath& leftPath,
    const xAppPath& rightPath)
{
    m_sectionName = section;
    m_leftPaneKind = leftKind;
    m_rightPaneKind = rightKind;
    m_leftPath = leftPath;
    m_rightPath = rightPath;
    delete m_left;
    delete m_right;
    m_left = CreatePane(leftKind);
    m_right = CreatePane(rightKind);
    LayoutPanes();
    ApplyPanePaths();
}

// The kind must change together with the view, because the pane getters look at the kind before
// they cast. The new view is not given the kept path; that takes a call of ApplyPanePaths, and
// SyncPanePaths beforehand if the old view's folder is to carry over.
void CResourceDisplay::ReplacePane(int column, int kind)
{
    QWidget*& pane = column == 0 ? m_left : m_right;
    delete pane;
    pane = nullptr;
    (column == 0 ? m_leftPaneKind : m_rightPaneKind) = kind;
    pane = CreatePane(kind);
    LayoutPanes();
}

void CResourceDisplay::SetLeftWidth(int width)
{
    m_leftWidth = std::max(0, width);
    LayoutPanes();
}

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_ResourceDisplay.cpp"
