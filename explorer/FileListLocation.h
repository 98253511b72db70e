#pragma once
// The location the file list shows and how the list follows it on disk:
// listing a location with its fall-backs, the rows of the listing, and the
// folder watcher whose change messages (32878) are coalesced into one
// refresh 250 ms after the last of a burst. A shown folder that vanishes
// is tested again 350 ms after the failed refresh and replaced by the
// root of the current drive.
//
// The file list window owns one and hands it the locations to show; the
// rows are read after each `Filled`.
//
// Thread: the user-interface thread; the watcher only posts to it.

#include "explorer/AppPath.h"
#include "explorer/Communication/LinkResult.h"
#include "explorer/FileTypes.h"
#include "explorer/FolderListing.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {

class xItemChangeThread;
struct FtpEntry;

/// Lists the server folder at an ftp:// address; false when it cannot.
using FtpLister = std::function<bool(const std::string& address, std::vector<FtpEntry>& entries)>;

class FileListLocation : public QObject {
    Q_OBJECT
public:
    explicit FileListLocation(SpecialFolders folders, QObject* parent = nullptr);
    ~FileListLocation() override;

    /// Shows `location`: nothing when it is already shown. When it cannot
    /// be read: an accessible drive root is shown empty; another drive
    /// root, and any location on the first listing, give way to the root
    /// of the current drive; later the previous location stays (and when
    /// that too cannot be read, the current drive root is shown). A named
    /// root is accepted whatever its filling gave. The location shown gets
    /// a watcher when it lies on a fixed or RAM drive.
    void ListFolder(const xAppPath& location);
    /// Empties and refills the rows for `location` (sorted by name)
    /// without changing the location shown; false when it cannot be read.
    /// "This Computer" lists the drives (the mount points); an FTP folder
    /// its folders and the files its patterns show.
    bool FillList(const xAppPath& location);
    /// Refills the location shown. When that fails the watcher ends and a
    /// local location is tested again 350 ms later.
    void RefreshList();
    /// A drive root always exists; another location when its folder can
    /// be read.
    static bool LocationExists(const xAppPath& location);

    const xAppPath& CurrentFolder() const { return m_currentFolder; }
    const ListRows& Rows() const { return m_rows; }
    /// What lists FTP locations (kind 18); without one they cannot be read.
    void SetFtpLister(FtpLister lister) { m_ftpLister = std::move(lister); }
    /// Whether a watcher follows the location shown.
    bool IsWatching() const { return m_changeThread != nullptr; }

    /// The order of the rows (SortKey). A listing sorts by name, or in the
    /// Details view by the key that view keeps.
    int SortKey() const { return m_sortKey; }
    /// Whether the Details view shows the rows.
    void SetDetailsView(bool details) { m_detailsView = details; }
    /// A click on column `column` (0 name, 1 type, 2 size, 1001 date): the
    /// key follows NextSortKey, the Details view keeps it, and the rows are
    /// sorted again.
    void SetSortColumn(int column);
    /// The user filter: 0 every file ("*.*"), 1 to 3 the user filter of
    /// that number. It applies where the per-folder patterns are off
    /// ("ShowAllFilesInExplorer"); a later listing uses it.
    void SetFilterIndex(int index) { m_filterIndex = index >= 0 && index <= 3 ? index : 0; }
    int FilterIndex() const { return m_filterIndex; }
    void SetUserFilters(const std::array<std::string, 3>& filters) { m_userFilters = filters; }
    /// The pattern of the user filter chosen ("*.*" for 0 or an empty one).
    std::string ActivePattern() const;
    /// Every folder row of a local location gets the size of all files
    /// below it (the Size column shows it); on a linked computer the far
    /// computer is asked, and each row gets its size when the answer comes.
    void ComputeFolderSizes();
    /// A location of a linked computer (kinds 5 and 8): the link itself
    /// asks for the far computer's drives, a drive or folder for its
    /// folders and then its files (through the active user filter). The
    /// list is empty until the answers come (TakeLinkResult). False without
    /// the link's client.
    bool RequestLinkListing(const xAppPath& location);
    /// An answer of the link's client for this list: drive rows (kind
    /// LinkDrive), folder rows (LinkFolder), file rows (LinkFile) or the
    /// size of a folder row. Answers for a location left since are dropped.
    void TakeLinkResult(const LinkResult& result);

signals:
    /// After every filling that succeeded (a listing or a refresh).
    void Filled();
    /// The rows stayed and changed in place: a new order, new sizes.
    void RowsChanged();

protected:
    bool event(QEvent* event) override;

private:
    void OnAccessTimer();

    SpecialFolders m_folders;
    xAppPath m_currentFolder;
    ListRows m_rows;
    bool m_firstListing = true;
    std::unique_ptr<xItemChangeThread> m_changeThread;
    QTimer m_refreshTimer;
    QTimer m_accessTimer;
    FtpLister m_ftpLister;
    int m_sortKey = SortNameUp;
    int m_detailsSortKey = SortNameUp;
    bool m_detailsView = false;
    int m_filterIndex = 0;
    std::array<std::string, 3> m_userFilters;
    uintptr_t m_linkListing = 0; ///< the number of the last listing
    std::string m_linkFolder; ///< the far folder of the last link listing
    uintptr_t m_linkRequestKey = uintptr_t(1) << 40; ///< folder size requests, apart from the listings
    std::map<uintptr_t, std::string> m_folderSizeRequests; ///< key -> folder row's path
};

} // namespace vistrel
