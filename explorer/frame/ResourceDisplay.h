#pragma once
// The client area of an explorer frame: two panes side by side, each an
// explorer view chosen by the frame's ini section ("LeftPane",
// "RightPane": 0 folder tree, 1 file list, 2 bookmark bar; by default the
// bookmark bar left and the file list right), showing the folders kept in
// "LeftPanePath" and "RightPanePath". The panes are coupled: a folder
// chosen in one is shown in the other when their kinds differ. The kinds
// and folders are written back when the pane host goes.
//
// The drive bookmarks ("DriveBookmarks") and user filters ("UserFilters")
// are read by the first pane host of the run and kept for the others.
//
// Thread: the user-interface thread.

#include "explorer/AppPath.h"
#include "explorer/FtpClient.h"

#include <QWidget>

#include <array>
#include <string>

namespace vistrel {

class CAppListView;
class CAppTreeView;
class CDirectoryView;

/// The pane kinds.
enum PaneKind : int { PaneTree = 0, PaneList = 1, PaneBookmarks = 2 };

/// The bookmarks and user filters of the running program.
const std::array<std::string, 10>& DriveBookmarkList();
const std::array<std::string, 3>& UserFilterList();
/// Replaces the user filters of the running program.
void SetUserFilterList(const std::array<std::string, 3>& filters);

class CResourceDisplay : public QWidget {
    Q_OBJECT
public:
    explicit CResourceDisplay(QWidget* parent = nullptr);
    /// Saves the pane kinds and, for input frame 0, the folders.
    ~CResourceDisplay() override;

    void SetScaleFactors(float x, float y);
    /// Builds the panes of the frame with input index `frameIndex`.
    void BuildPanes(int frameIndex);

    const std::string& SectionName() const { return m_sectionName; }
    int LeftPaneKind() const { return m_leftPaneKind; }
    int RightPaneKind() const { return m_rightPaneKind; }
    /// The pane at `column` (0 left, 1 right); null when it is empty.
    QWidget* Pane(int column) const { return column == 0 ? m_left : m_right; }
    CAppListView* GetListPane() const;
    CDirectoryView* GetBookmarkPane() const;
    CAppTreeView* GetTreePane() const;
    /// The FTP connection of the panes; null while none is open. An ftp://
    /// location shown in the list opens one to its server (as an anonymous
    /// user) when none is open to that server.
    FtpClient* GetFtpConnection() { return m_ftp.IsOpen() ? &m_ftp : nullptr; }
    /// When no FTP connection is open, asks for a site with the FTP site
    /// dialog (FtpDlg.h), which opens the connection; 1 when it did, 0 when
    /// the user cancelled or a connection was open already.
    int ConnectFtp();
    void CloseFtp() { m_ftp = FtpClient(); }
    /// The folder of pane `column` read by its kind; empty (kind -1) when
    /// the pane has none.
    xAppPath GetPaneFolder(int column) const;
    /// Reads each pane's folder into the kept paths.
    void SyncPanePaths();
    /// Makes each pane show its kept path.
    void ApplyPanePaths();
    /// Each pane sets up the frame's scroll bar(s) it drives.
    void SyncFrameScrollBars();

    /// Builds the panes of a frame of its own (the explorer child frame):
    /// kinds, section and folders as given.
    void BuildPanesOf(const std::string& section, int leftKind, int rightKind, const xAppPath& leftPath,
        const xAppPath& rightPath);
    /// Puts a new view of `kind` in place of the pane at `column`.
    void ReplacePane(int column, int kind);
    int LeftWidth() const { return m_leftWidth; }
    void SetLeftWidth(int width);
    /// The folders the panes showed when last synchronised.
    const xAppPath& KeptPath(int column) const { return column == 0 ? m_leftPath : m_rightPath; }
    void SetKeptPath(int column, const xAppPath& path) { (column == 0 ? m_leftPath : m_rightPath) = path; }

signals:
    /// A pane changed its folder (after the panes were coupled).
    void PaneFolderChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* CreatePane(int kind);
    void OnPaneChanged(QWidget* pane);
    void LayoutPanes();
    bool ListFtpFolder(const std::string& address, std::vector<FtpEntry>& entries);

    std::string m_sectionName;
    int m_frameIndex = -1;
    int m_leftPaneKind = 1;
    int m_rightPaneKind = 0;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    int m_leftWidth = 196;
    xAppPath m_leftPath;
    xAppPath m_rightPath;
    QWidget* m_left = nullptr;
    QWidget* m_right = nullptr;
    FtpClient m_ftp;
};

} // namespace vistrel
