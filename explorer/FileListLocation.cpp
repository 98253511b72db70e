/*
 * Fills the rows of a file list from whatever source a location names: an FTP lister, a linked
 * computer, the mounted drives, an audio CD or a local folder. ListFolder decides which location
 * to settle on and gives it a watcher; FillList does the reading and clears the old rows first,
 * even if the reading then fails. Rows from a link arrive after FillList has returned, as events
 * matched to their request by number. Change messages, the refresh timer and RefreshList form the
 * loop that keeps a watched folder current.
 */
#include "explorer/FileListLocation.h"

#include "explorer/ChangeThreads.h"
#include "explorer/Communication/LinkRegistry.h"
#include "explorer/Communication/XferClient.h"
#include "explorer/FtpClient.h"
#include "explorer/ItemKinds.h"
#include "explorer/PathHelpers.h"
#include "explorer/PathQueries.h"
#include "explorer/frame/ExplorerHost.h"
#include "platform/desktop/DriveType.h"
#include "engine/core/ProgramSettings.h"
#include "platform/ui/Requesters.h"
#include "resources/StringTable.h"

#include <algorithm>

#include "platform/ui/MessageWindow.h"

#include <dirent.h>
#include <strings.h>

namespace vistrel {

namespace {
    constexpr int kRefreshDelayMs = 250;

    bool IsFtpAddress(const std::string& text)
    {
        return text.size() >= 6 && strncasecmp(text.c_str(), "ftp://", 6) == 0;
    }
    constexpr int kAccessRetryMs = 350;
    constexpr uint64_t kCdaFileBytes = 44; ///< a track file: RIFF header and "fmt " chunk
}

FileListLocation::FileListLocation(SpecialFolders folders, QObject* parent)
    : QObject(parent)
    , m_folders(std::move(folders))
{
    // Precise timers: a coarse one may fire up to 5% early.
    m_refreshTimer.setTimerType(Qt::PreciseTimer);
    // Starting a running timer begins its wait anew, which event() relies on: changes at 0, 100
    // and 200 ms lead to one refresh at about 450 ms.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(kRefreshDelayMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &FileListLocation::RefreshList);
    m_accessTimer.setTimerType(Qt::PreciseTimer);
    m_accessTimer.setSingleShot(true);
    m_accessTimer.setInterval(kAccessRetryMs);
    connect(&m_accessTimer, &QTimer::timeout, this, &FileListLocation::OnAccessTimer);
}

// Link requests carry this object's address and are answered later, so the requester has to be
// withdrawn before the object goes.
FileListLocation::~FileListLocation() { ForgetLinkRequester(this); }

void FileListLocation::ListFolder(const xAppPath& location)
{
    if (!m_currentFolder.IsEmpty() && m_currentFolder == location)
        return;
    xAppPath filled = location;
    // Special roots skip all the fall-backs: even when FillList gives false they become the
    // current location, with an empty list.
    if (!FillList(filled) && !filled.IsSpecialRoot()) {
        if (filled.IsDriveRoot()) {
            if (!IsFolderAccessible(filled.Path())) {
                filled = GetCurrentDriveRoot();
                FillList(filled);
            }
        } else if (m_firstListing || m_currentFolder.IsEmpty()) {
            filled = GetCurrentDriveRoot();
            FillList(filled);
        } else {
            // A folder that is gone: the user may try it again; the list
            // stays where it was.
            if (!filled.IsUncShare() && !IsFtpAddress(filled.Path())) {
                std::string const text = res::StringOrError(2271) + ":\n'" + location.Path() + "'";
                // The retry is queued so that it runs after this call has put the previous
                // location back; called directly, its outcome would be overwritten by the
                // assignments below. With this object as context, Qt drops the call if the object
                // is destroyed first.
                if (ui::ShowMessageBox(text, res::StringOrError(2569), ui::MB_RETRYCANCEL | ui::MB_ICONSTOP)
                    == ui::IDRETRY)
                    QMetaObject::invokeMethod(this, [this, location] { ListFolder(location); }, Qt::QueuedConnection);
            }
            // The failed attempt has already cleared the rows, so the previous location must be
            // read again, not merely kept.
            filled = m_currentFolder;
            if (!FillList(filled)) {
                filled = GetCurrentDriveRoot();
                FillList(filled);
            }
        }
    }
    m_currentFolder = filled;
    // The file manager's last folder, kept with the program settings (a
    // linked computer's folder is gone with its link).
    if (m_currentFolder.Kind() != SerialLink && m_currentFolder.Kind() != TcpIpLink)
        Settings().ImportDirectory2 = m_currentFolder.Path();
    // The old watcher ends whatever the new location is, so none survives for a folder already
    // left. A new one is kept only if it really watches, because IsWatching() just tests the
    // pointer.
    m_changeThread.reset();
    if (m_currentFolder.IsFixedDrive()) {
        auto watcher = std::make_unique<xItemChangeThread>(m_currentFolder.Path(), this, 0);
        if (watcher->IsWatching())
            m_changeThread = std::move(watcher);
    }
    m_firstListing = false;
}

// The first branch that fits the location decides the result; only the CD query, when it gives
// false, falls through to the plain folder listing. Every return of false leaves the list empty,
// and each success emits Filled once.
bool FileListLocation::FillList(const xAppPath& location)
{
    // Answers of a link still on their way belong to the listing before.
    ++m_linkListing;
    // Without their keys, late size answers find nothing in TakeLinkResult and cannot touch the
    // new rows.
    m_folderSizeRequests.clear();
    m_rows.clear();
    // Outside the Details view each filling goes back to name order; only Details carries a chosen
    // key from one folder to the next.
    m_sortKey = m_detailsView ? m_detailsSortKey : SortNameUp;
    bool const showAllFiles = Settings().ShowAllFilesInExplorer != 0;
    if (location.Kind() == FtpConnection && !location.IsSpecialRoot()) {
        // An FTP folder: its folders, then the files its patterns show; a
        // folder without entries cannot be entered.
        std::vector<FtpEntry> entries;
        // The lister is tested before the call because a std::function without a target throws
        // when called.
        if (!m_ftpLister || !m_ftpLister(location.Path(), entries) || entries.empty())
            return false;
        const auto patterns = GetListPatterns(location, ActivePattern(), showAllFiles, m_folders);
        for (const FtpEntry& entry : entries) {
            auto data = NewFindData(entry.name);
            data->size = entry.size > 0 ? uint64_t(entry.size) : 0;
            // Folders are added before the patterns are looked at, so "*.wav" hides other files
            // but never a sub-folder.
            if (entry.folder) {
                data->attributes |= FILE_ATTRIBUTE_DIRECTORY;
                m_rows.push_back(std::make_unique<ListedItem>(location.Path(), std::move(data), 0, -1));
                continue;
            }
            bool const shown = std::any_of(patterns.begin(), patterns.end(),
                [&](const std::string& pattern) { return MatchWildcard(pattern, entry.name, false); });
            if (shown)
                m_rows.push_back(std::make_unique<ListedItem>(location.Path(), std::move(data), 0, -1));
        }
        SortListRows(m_rows, m_sortKey);
        emit Filled();
        return true;
    }
    if (location.Kind() == SerialLink || location.Kind() == TcpIpLink)
        return RequestLinkListing(location);
    if (location.IsSpecialRoot() && location.Path() == "Remote Connection") {
        m_rows.push_back(std::make_unique<ListedItem>("Serial Link", SerialLink, 0));
        m_rows.push_back(std::make_unique<ListedItem>("Tcp/ip Link", TcpIpLink, 0));
        SortListRows(m_rows, m_sortKey);
        emit Filled();
        return true;
    }
    if (location.IsSpecialRoot() && location.Path() == "This Computer") {
        // One row per drive: the mount points.
        std::vector<std::string> roots;
        GetLogicalDriveRoots(roots);
        // These rows are not sorted: the mount points keep the order they came in, and the CD
        // drives follow them.
        for (const std::string& root : roots)
            m_rows.push_back(std::make_unique<ListedItem>(root, nullptr, 0, -1));
        // Audio CDs have no file system to mount: their drives come from
        // the CD drive list.
        if (ExplorerHost* host = GetExplorerHost())
            for (const std::string& drive : host->CdDrives())
                m_rows.push_back(
                    std::make_unique<ListedItem>(drive, nullptr, ImageForDriveType(desktop::DRIVE_CDROM), -1));
        emit Filled();
        return true;
    }
    if (location.IsSpecialRoot() || !location.IsLocal())
        return false;
    // The folder of an audio-CD drive: a track file for each audio track.
    std::vector<std::pair<std::string, int64_t>> tracks;
    if (ExplorerHost* host = GetExplorerHost(); host && host->ListCdTracks(location.Path(), tracks)) {
        for (const auto& [name, ms] : tracks) {
            auto data = NewFindData(name);
            data->size = kCdaFileBytes;
            // The track's value goes in negated, 180000 as -180000, where FTP and drive rows pass
            // -1.
            m_rows.push_back(std::make_unique<ListedItem>(location.Path(), std::move(data), 0, int(-ms)));
        }
        SortListRows(m_rows, m_sortKey);
        emit Filled();
        return true;
    }
    const auto patterns = GetListPatterns(location, ActivePattern(), showAllFiles, m_folders);
    if (!ListLocalFolder(location, patterns, m_folders, m_rows)) {
        m_rows.clear();
        return false;
    }
    SortListRows(m_rows, m_sortKey);
    emit Filled();
    return true;
}

void FileListLocation::SetSortColumn(int column)
{
    // The next key depends on the current one as well as on the column. Outside Details it lasts
    // only until the next FillList.
    m_sortKey = NextSortKey(m_sortKey, column);
    if (m_detailsView)
        m_detailsSortKey = m_sortKey;
    SortListRows(m_rows, m_sortKey);
    emit RowsChanged();
}

std::string FileListLocation::ActivePattern() const
{
    if (m_filterIndex < 1 || m_filterIndex > 3 || m_userFilters[size_t(m_filterIndex - 1)].empty())
        return "*.*";
    return m_userFilters[size_t(m_filterIndex - 1)];
}

// Local sizes are worked out within the call, which returns only when every folder row is
// measured, and one RowsChanged follows. On a link the call only sends requests; TakeLinkResult
// then fills in each answer with a RowsChanged of its own.
void FileListLocation::ComputeFolderSizes()
{
    int const kind = m_currentFolder.Kind();
    if ((kind == SerialLink || kind == TcpIpLink) && !m_currentFolder.IsSpecialRoot()) {
        // The far computer counts; each answer fills its folder's row.
        xXferClient* client = GetLinkClientOfKind(kind);
        if (!client)
            return;
        for (const auto& row : m_rows)
            if (IsFolderKind(row->Kind())) {
                uintptr_t const key = ++m_linkRequestKey;
                // The key is recorded before the request goes out, so that its answer can be
                // matched. The first key is 1099511627777, far away from the listing numbers,
                // which count up from 1.
                m_folderSizeRequests[key] = row->GetPath();
                client->RequestFolderSize(this, key, row->GetPath());
            }
        return;
    }
    if (!m_currentFolder.IsLocal())
        return;
    for (const auto& row : m_rows)
        if (IsFolderKind(row->Kind()))
            row->SetSizeText(FormatGroupedSize(GetFolderSize(row->GetPath())));
    emit RowsChanged();
}

// Relies on FillList having just cleared the rows and raised m_linkListing; called on its own, it
// would add the new answers to the rows already there.
bool FileListLocation::RequestLinkListing(const xAppPath& location)
{
    // The answers come later, each tagged with this listing's number, so
    // that the answers for a location already left are dropped.
    m_linkFolder = location.Path();
    xXferClient* client = GetLinkClientOfKind(location.Kind());
    if (location.IsSpecialRoot()) {
        // The link itself: its far computer's drives.
        if (client)
            client->RequestAvailableDrives(this, m_linkListing);
        emit Filled();
        return true;
    }
    if (!client)
        return false;
    std::string const pattern = ActivePattern();
    // Both requests carry the same listing number. Over TCP/IP the folders are asked for with
    // "*.*" whatever the filter, while a serial link gets the active pattern.
    client->RequestFoldersWithin(this, m_linkListing, location.Path(),
        location.Kind() == TcpIpLink ? std::string("*.*") : pattern);
    client->RequestFilesWithin(this, m_linkListing, location.Path(), pattern);
    emit Filled();
    return true;
}

void FileListLocation::TakeLinkResult(const LinkResult& result)
{
    // Size answers are handled first because their keys come from another counter and would fail
    // the listing check below.
    if (result.message == kLinkFolderSizeMessage) {
        auto request = m_folderSizeRequests.find(result.key);
        if (request == m_folderSizeRequests.end())
            return;
        // The path is copied because erasing the entry destroys the string. The entry goes even
        // when the answer reports failure.
        std::string const path = request->second;
        m_folderSizeRequests.erase(request);
        if (!result.ok)
            return;
        for (const auto& row : m_rows)
            if (row->GetPath() == path)
                row->SetSizeText(FormatGroupedSize(result.value));
        emit RowsChanged();
        return;
    }
    // Once listing 8 has replaced listing 7, an answer tagged 7 stops here.
    if (result.key != m_linkListing || !result.ok)
        return;
    std::string const& folder = m_linkFolder;
    switch (result.message) {
    case kLinkDrivesMessage:
        for (const std::string& drive : result.drives)
            m_rows.push_back(std::make_unique<ListedItem>(drive, LinkDrive, 0));
        break;
    case kLinkFoldersMessage:
    case kLinkFilesMessage:
        // Folders and files of one listing come as separate answers, so rows are appended and the
        // whole list is sorted after the switch.
        for (const LinkEntry& entry : result.entries) {
            auto data = NewFindData(entry.name);
            data->size = entry.folder ? 0 : entry.size;
            data->lastWriteTime = entry.lastWriteTime;
            if (entry.folder)
                data->attributes |= FILE_ATTRIBUTE_DIRECTORY;
            m_rows.push_back(
                std::make_unique<ListedItem>(folder, entry.folder ? LinkFolder : LinkFile, std::move(data)));
        }
        break;
    default:
        return;
    }
    SortListRows(m_rows, m_sortKey);
    emit RowsChanged();
}

void FileListLocation::RefreshList()
{
    // A direct call also covers the changes still waiting for the timer, so the pending refresh is
    // cancelled.
    m_refreshTimer.stop();
    if (FillList(m_currentFolder))
        return;
    m_changeThread.reset();
    if (m_currentFolder.IsLocal())
        m_accessTimer.start();
}

void FileListLocation::OnAccessTimer()
{
    // Going through ListFolder makes the drive root the current folder in full: it is saved in the
    // settings and may get a watcher.
    if (!LocationExists(m_currentFolder))
        ListFolder(GetCurrentDriveRoot());
}

bool FileListLocation::LocationExists(const xAppPath& location)
{
    // A drive root passes without being opened, so a drive that cannot be read at the moment does
    // not count as gone.
    if (location.IsDriveRoot())
        return true;
    DIR* dir = opendir(location.Path().c_str());
    if (!dir)
        return false;
    closedir(dir);
    return true;
}

bool FileListLocation::event(QEvent* event)
{
    if (event->type() == LinkResultEvent::EventType()) {
        if (std::unique_ptr<LinkResult> result = static_cast<LinkResultEvent*>(event)->Take())
            TakeLinkResult(*result);
        return true;
    }
    if (event->type() == ui::MessageEvent::EventType()) {
        auto* message = static_cast<ui::MessageEvent*>(event);
        if (message->message == kItemChangeMessage) {
            // Every change restarts the wait, so a burst gives one refresh.
            m_refreshTimer.start();
            return true;
        }
    }
    return QObject::event(event);
}

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_FileListLocation.cpp"
