// The file list's mouse and keys on rows: a click on a file row previews
// it at once, a double click or Enter puts it into the slideshow (and
// stops the preview first), a double click on a folder or drive opens it.

#include "explorer/list/AppListView.h"

#include "explorer/FolderListing.h"
#include "explorer/ItemKinds.h"
#include "explorer/PathAbbreviation.h"
#include "explorer/RecentFolders.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/FtpClient.h"
#include "explorer/FtpDownloadProgress.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/FileListModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTimer>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListView>
#include <QTreeView>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

namespace vistrel {

namespace {

    // False without a host, so callers start the preview timer only for a preview that really
    // began.
    bool PreviewWith(ExplorerHost* host, const std::string& path)
    {
        return host && host->PreviewFile(path);
    }

    // The prefix is six characters long, and GetLocalCopyPath relies on that when it cuts the path
    // with substr(6).
    bool IsRemotePath(const std::string& path)
    {
        return QString::fromStdString(path).startsWith(QStringLiteral("ftp://"), Qt::CaseInsensitive);
    }

    // Empty without a host; GetLocalCopyPath then returns a bare file name, which is relative to
    // the current directory.
    std::string CacheFolder()
    {
        ExplorerHost* host = GetExplorerHost();
        return host ? host->InternetDirectory() : std::string();
    }

    // Folders, missing files and files of zero length fail the test; a symbolic link is judged by
    // its target.
    bool IsUsableFile(const std::string& path)
    {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    }

    // A track file of an audio-CD drive's folder: on no disc, its drive
    // holds the track.
    bool IsCdTrackFile(const std::string& path)
    {
        ExplorerHost* host = GetExplorerHost();
        if (!host)
            return false;
        // The parent path has no trailing slash and is compared exactly, so a drive is found only
        // if the host lists it in the same form.
        std::string const folder = std::filesystem::path(path).parent_path().string();
        std::vector<std::string> const drives = host->CdDrives();
        return std::find(drives.begin(), drives.end(), folder) != drives.end();
    }

} // namespace

std::string CAppListView::GetLocalCopyPath(const std::string& remotePath, const std::string& cacheFolder)
{
    if (!IsRemotePath(remotePath))
        return {};
    std::string name;
    for (char c : remotePath.substr(6))
        if (c != ' ')
            name += c;
    // The last dot is spared so that the copy keeps its file extension.
    size_t const lastDot = name.find_last_of('.');
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '.' && i != lastDot)
            name[i] = 'd';
        else if (name[i] == '/')
            name[i] = 's';
    }
    if (cacheFolder.empty())
        return name;
    // The separator follows the style of the folder: one that begins with "/" gets "/", others get
    // a backslash. None is added if the folder already ends with either.
    char const separator = cacheFolder.front() == '/' ? '/' : '\\';
    return cacheFolder.back() == '/' || cacheFolder.back() == '\\' ? cacheFolder + name : cacheFolder + separator + name;
}

// Returns the local path once the download is done or an existing copy was kept, and an empty
// string otherwise, also when the parent widget offers no connection. Callers have to test for
// empty.
std::string CAppListView::FetchRemoteFile(const std::string& path, int64_t expectedSize, bool showErrors)
{
    auto* host = qobject_cast<CResourceDisplay*>(parentWidget());
    FtpClient* connection = host ? host->GetFtpConnection() : nullptr;
    if (!connection)
        return {};
    std::string const local = GetLocalCopyPath(path, CacheFolder());
    // Off the interface thread, with the progress window and its Cancel;
    // the frame waits disabled.
    int const answer = DownloadWithProgress(*connection, path, local, false, expectedSize, showErrors, window());
    // Gives the keyboard back to the list after the progress window.
    setFocus();
    return answer == FtpDownloadDone || answer == FtpDownloadKept ? local : std::string();
}

// Local files are previewed at once. A remote file is too if it is an ".mp3" with a matching copy
// in the cache folder; otherwise the click is stored and OnRemoteClickTimer decides between
// preview and insertion.
void CAppListView::PreviewListFile(const std::string& path)
{
    if (!IsRemotePath(path)) {
        if (PreviewWith(GetExplorerHost(), path))
            m_previewTimer->start();
        return;
    }
    // A remote sound already copied (of the server file's size) plays at once.
    const ListedItem* item = m_model->Item(m_model->IndexOfPath(path));
    int64_t const size = item && item->GetFindData() ? int64_t(item->GetFindData()->size) : -1;
    std::string const local = GetLocalCopyPath(path, CacheFolder());
    // With a known server size the copy must have exactly that size, so a copy of 3000 bytes for a
    // file of 5000 is fetched again. With size -1 any non-empty copy is accepted.
    struct stat info {};
    if (QString::fromStdString(path).endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive) && IsUsableFile(local)
        && ::stat(local.c_str(), &info) == 0 && (size < 0 || int64_t(info.st_size) == size)) {
        if (PreviewWith(GetExplorerHost(), local))
            m_previewTimer->start();
        return;
    }
    // Otherwise the file is fetched once the double-click time is over.
    m_waitingPath = path;
    m_waitingSize = size;
    // While this is set, OnViewMouse only notes a double click in m_doubleClickSeen. A newer
    // remote click overwrites the stored path and restarts the interval.
    m_clickWaiting = true;
    m_doubleClickSeen = false;
    m_clickTimer->start(QApplication::doubleClickInterval());
}

void CAppListView::OnRemoteClickTimer()
{
    m_clickWaiting = false;
    std::string const path = m_waitingPath;
    // The waiting state is taken into locals and reset before the slow download or insertion, so
    // it cannot affect the next click.
    bool const insert = m_doubleClickSeen;
    m_doubleClickSeen = false;
    if (insert) {
        InsertItemsIntoArrangement(path);
        return;
    }
    std::string const local = FetchRemoteFile(path, m_waitingSize);
    if (local.empty())
        return;
    if (PreviewWith(GetExplorerHost(), local))
        m_previewTimer->start();
}

void CAppListView::StopAllPreviews()
{
    if (ExplorerHost* host = GetExplorerHost())
        host->StopAllPreviews();
}

// Keeps running while TickPreview returns true. StopAllPreviews does not touch the timer; it ends
// here, at the next tick that finds no host or gets false.
void CAppListView::OnPreviewTimer()
{
    ExplorerHost* host = GetExplorerHost();
    if (!host || !host->TickPreview())
        m_previewTimer->stop();
}

bool CAppListView::PreviewTimerActive() const { return m_previewTimer && m_previewTimer->isActive(); }

// Fetches a remote file first, then hands the local one to the host. A failed fetch gives an empty
// path, which is not a usable file, so nothing is inserted.
void CAppListView::InsertItemsIntoArrangement(const std::string& path)
{
    ExplorerHost* host = GetExplorerHost();
    if (!host)
        return;
    std::string file = path;
    if (IsRemotePath(path)) {
        const ListedItem* item = m_model->Item(m_model->IndexOfPath(path));
        file = FetchRemoteFile(path, item && item->GetFindData() ? int64_t(item->GetFindData()->size) : -1, true);
    }
    if (!IsUsableFile(file) && !IsCdTrackFile(file))
        return;
    // Comes after the file test, so a file that cannot be inserted leaves a running preview alone.
    host->StopAllPreviews();
    host->InsertFileIntoArrangement(file);
}

// Returning true keeps the event from the view; false lets the view go on with its own selecting
// and dragging. A double click arrives as press, release, double click, release: the first press
// previews, the double click stores the path, and the last release inserts it.
bool CAppListView::OnViewMouse(QAbstractItemView* view, QMouseEvent* event)
{
    // A double-clicked file goes in when the button is let go where it was
    // pressed; moved beyond the drag distance first, the press starts a drag
    // of the file instead, whose drop places it.
    if (event->type() == QEvent::MouseMove) {
        // The distance is the sum of both axes: with a drag distance of 10, a move of 6 across and
        // 5 down counts as 11 and drops the stored path.
        if (!m_doubleClickedPath.empty()
            && (event->position().toPoint() - m_doubleClickPoint).manhattanLength()
                >= QApplication::startDragDistance())
            m_doubleClickedPath.clear();
        return false;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        // The member is emptied before the insertion, which may take a while for a remote file, so
        // the same path cannot be inserted twice.
        std::string const path = std::move(m_doubleClickedPath);
        m_doubleClickedPath.clear();
        if (!path.empty())
            InsertItemsIntoArrangement(path);
        return false;
    }
    // Drops a path left over from a double click whose release never arrived here.
    if (event->type() == QEvent::MouseButtonPress)
        m_doubleClickedPath.clear();
    QModelIndex const at = view->indexAt(event->position().toPoint());
    const ListedItem* item = m_model->Item(at);
    if (!item)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        if (!IsFileKind(item->Kind()))
            return false;
        std::string const path = item->GetPath();
        PreviewListFile(path);
        AddRecentFolder(TheRecentFolders(), path);
        view->setFocus(Qt::MouseFocusReason);
        return false;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        // While a click waits, the double click only says so.
        if (m_clickWaiting && IsFileKind(item->Kind())) {
            // OnRemoteClickTimer will now insert the file instead of previewing it.
            // m_doubleClickedPath stays empty, so the release that follows does not insert it a
            // second time.
            m_doubleClickSeen = true;
            return true;
        }
        if (IsFileKind(item->Kind())) {
            m_doubleClickedPath = item->GetPath();
            m_doubleClickPoint = event->position().toPoint();
            return true;
        }
        if (IsFolderKind(item->Kind()) || IsDriveKind(item->Kind()) || IsNamedKind(item->Kind())) {
            OpenItem(at.row());
            return true;
        }
    }
    return false;
}

// Shows the shortened path of the row under the pointer. A point on no row blanks the status text,
// but only if this list had set it, so text from elsewhere is not wiped.
void CAppListView::ShowHoverStatus(QAbstractItemView* view, QPoint point)
{
    ExplorerHost* host = GetExplorerHost();
    QModelIndex const at = view->indexAt(point);
    const ListedItem* item = m_model->Item(at);
    if (!item) {
        if (m_statusShown && host)
            host->SetStatusText("");
        m_statusShown = false;
        m_lastHoverRow = -1;
        return;
    }
    // Mouse moves within the same row end here and do not set the text again.
    if (at.row() == m_lastHoverRow && m_statusShown)
        return;
    m_lastHoverRow = at.row();
    if (host) {
        host->SetStatusText(AbbreviatePath(item->GetPath(), 70, false));
        m_statusShown = true;
    }
}

// Serves both views through one filter. Mouse, wheel, drag and menu events are watched on the
// viewport, keys on the view itself.
bool CAppListView::eventFilter(QObject* watched, QEvent* event)
{
    for (QAbstractItemView* view : { static_cast<QAbstractItemView*>(m_icons), static_cast<QAbstractItemView*>(m_details) }) {
        if (watched == view->viewport()
            && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove
                || event->type() == QEvent::Drop))
            return OnForeignDrag(view, event);
        // Does not return: the same move goes on to OnViewMouse below, which needs it for the drag
        // distance.
        if (watched == view->viewport() && event->type() == QEvent::MouseMove)
            ShowHoverStatus(view, static_cast<QMouseEvent*>(event)->position().toPoint());
        // The point (-1, -1) lies outside the viewport and so hits no row, which clears the hover
        // text.
        if (watched == view->viewport() && event->type() == QEvent::Leave)
            ShowHoverStatus(view, QPoint(-1, -1));
        if (watched == view->viewport()
            && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick
                || event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove))
            return OnViewMouse(view, static_cast<QMouseEvent*>(event));
        if (watched == view->viewport() && event->type() == QEvent::ContextMenu) {
            ShowContextMenu(view, static_cast<QContextMenuEvent*>(event)->pos());
            return true;
        }
        // Accepting the override makes Qt deliver the key to the view as a normal key press,
        // handled below, instead of firing a shortcut bound to it.
        if (watched == view && event->type() == QEvent::ShortcutOverride
            && TakesViewKey(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        if (watched == view && event->type() == QEvent::KeyPress)
            return OnViewKey(static_cast<QKeyEvent*>(event));
        if (watched == view->viewport() && event->type() == QEvent::Wheel)
            return OnViewWheel(static_cast<QWheelEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

// The flag is good for one change and is reset before the preview. Mouse clicks move the current
// row too, but OnViewMouse has already previewed the file then; without the flag it would be
// previewed twice.
void CAppListView::OnCurrentChanged(const QModelIndex& current)
{
    // The focus moved onto a file row by an arrow key previews it.
    if (!m_arrowKeyMoving)
        return;
    m_arrowKeyMoving = false;
    const ListedItem* item = m_model->Item(current);
    if (item && IsFileKind(item->Kind()))
        PreviewListFile(item->GetPath());
}

} // namespace vistrel
