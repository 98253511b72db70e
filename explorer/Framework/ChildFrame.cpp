/*
 * Runs the two-pane explorer window from opening to closing. CExplorerDocTemplate creates a
 * CChildFrame, prepares its document, builds both panes from the frame's ini section and only then
 * activates it. Commands from the context menu pass through CChildFrame::OnCommand, which tries
 * its own ids, then the document, then the pane host's commands, stopping at the first that
 * accepts. SavePlacement writes the geometry, pane kinds and paths back to the same section once,
 * on close or destruction, for the next frame of that name.
 */
#include "explorer/Framework/ChildFrame.h"

#include "engine/core/ProgramSettings.h"
#include "engine/services/ShellService.h"
#include "explorer/FileOperations.h"
#include "explorer/Framework/NetworkEnumerator.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "platform/ProgramFolder.h"
#include "platform/desktop/DriveType.h"
#include "platform/ui/Requesters.h"
#include "resources/StringTable.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace vistrel {

namespace {

int s_documents = 0;
// Counts the live frames and also supplies the number in a new frame's section name.
int s_frames = 0;

std::string WithoutFinalBackslash(std::string path, bool onlyWhenLonger)
{
    // A lone "/" is kept, since removing it would leave no path. With onlyWhenLonger, texts of up
    // to three characters are kept too, so "C:\" stays a root while "C:\Takes\" loses its end.
    if (!path.empty() && (path.back() == '\\' || (path.back() == '/' && path.size() > 1))
        && (!onlyWhenLonger || path.size() > 3))
        path.pop_back();
    return path;
}

// The context menu of the frame: the commands a two-pane explorer offers.
struct MenuEntry {
    int id;
    // Null marks a separator; the id of such an entry is not used.
    const char* text;
};
// The order here is the order in the menu. Each id is used for the enabled state, the check mark
// and the call to OnCommand.
const MenuEntry kMenu[] = {
    {kCmdNewFile, "New File"},
    {kCmdNewFolder, "New Folder"},
    {kCmdCopyToOtherPane, "Copy to Other Pane"},
    {kCmdMoveToOtherPane, "Move to Other Pane"},
    {kCmdDelete, "Delete"},
    {0, nullptr},
    {kCmdCopyToClipboard, "Copy"},
    {kCmdCutToClipboard, "Cut"},
    {kCmdPaste, "Paste"},
    {kCmdSelectAll, "Select All"},
    {kCmdInvertSelection, "Invert Selection"},
    {0, nullptr},
    {kCmdCompareLists, "Compare Lists"},
    {kCmdCopyChangedToRight, "Copy Changed Files Left to Right"},
    {kCmdCopyChangedToLeft, "Copy Changed Files Right to Left"},
    {kCmdSyncLeftToRightNewer, "Copy Newer Files Left to Right"},
    {kCmdSyncRightToLeftNewer, "Copy Newer Files Right to Left"},
    {kCmdSyncBothNewer, "Synchronise Both Folders"},
    {kCmdSameFolder, "Compare Paths"},
    {0, nullptr},
    {kCmdSwapPanes, "Swap Panes"},
    {kCmdTogglePaneKindAlways, "Tree / List"},
    {kCmdSplitHalf, "Split Half"},
    {kCmdSplitOneThird, "Split One Third"},
    {kCmdRefreshAll, "Refresh"},
    {kCmdEditUserFilters, "User Filters..."},
    {0, nullptr},
    {kCmdSortByName, "Sort by Name"},
    {kCmdSortByType, "Sort by Type"},
    {kCmdSortBySize, "Sort by Size"},
    {kCmdSortByDate, "Sort by Date"},
    {kCmdFilterAll, "All Files"},
    {kCmdFilter1, "User Filter 1"},
    {kCmdFilter2, "User Filter 2"},
    {kCmdFilter3, "User Filter 3"},
    {kCmdFolderSizes, "Folder Sizes"},
    {kCmdDesktopShortcut, "Shortcut on the Desktop"},
    {kCmdCommandPrompt, "Terminal Here"},
};

} // namespace

std::string ChildFrameTooltip(int id)
{
    std::string text;
    switch (id) {
    case 22757:
    case 22758:
    case 22767:
    case 22768:
    case 22769:
    case 22770:
    case 22772:
    case 22778:
    case 22809:
    case 33659:
    case 33660:
        // An id without a text in the string table gives an empty tip, which callers must expect.
        text = res::LoadString(uint32_t(id)).value_or("");
        // Only what follows the last line feed is kept: "Open the folder\nFolder" becomes
        // "Folder". A text without a line feed is used whole.
        if (const size_t newline = text.rfind('\n'); newline != std::string::npos)
            text = text.substr(newline + 1);
        break;
    case 22811:
        text = Settings().UserImportDirectory1;
        break;
    case 22812:
        text = Settings().UserImportDirectory2;
        break;
    case 22813:
        text = Settings().UserImportDirectory3;
        break;
    default:
        return {};
    }
    // The limit counts bytes, and a shorter text passes through unchanged.
    return text.substr(0, 79);
}

win::RECT ParseFrameRect(const std::string& text)
{
    win::RECT rect{0, 0, 0, 0};
    // The all-zero rectangle has no width or height, which ActivateFrame takes to mean that no
    // placement is stored.
    if (text.empty())
        return rect;
    // atoi stops at the space after each number, so "0010 0020 0810 0620" gives 10, 20, 810 and
    // 620. A position past the end of a short text reads as 0.
    auto at = [&text](size_t position) {
        return position < text.size() ? int32_t(std::atoi(text.c_str() + position)) : 0;
    };
    rect.left = at(0);
    rect.top = at(5);
    rect.right = at(10);
    rect.bottom = at(15);
    return rect;
}

std::string FormatFrameRect(const win::RECT& rect)
{
    char text[64];
    // The padding is part of the format: ParseFrameRect reads at fixed positions, so each number
    // has to fill four characters, as 7 does when written "0007".
    std::snprintf(text, sizeof text, "%04d %04d %04d %04d", int(rect.left), int(rect.top), int(rect.right),
        int(rect.bottom));
    return text;
}

CAppDoc::CAppDoc() { ++s_documents; }

CAppDoc::~CAppDoc() { --s_documents; }

int CAppDoc::LiveCount() { return s_documents; }

bool CAppDoc::OnNewDocument()
{
    // Called for its effect alone; the returned enumerator is not needed here.
    GetNetworkEnumerator();
    return true;
}

// True means the id was dealt with, even when nothing happens, and keeps the frame from offering
// it to the pane commands.
bool CAppDoc::OnCommand(int id, const std::function<void(const std::string&)>& status)
{
    switch (id) {
    case 34028:
    case 34057:
        return true;
    case 34056:
        ::ui::ShowMessageBox("Link two computers via a modem.", "", ::ui::MB_OK);
        return true;
    case 34075:
        // No transfer window is ever made here.
        if (status)
            status("No data transfers have taken place");
        return true;
    default:
        return false;
    }
}

CChildFrame::CChildFrame(QWidget* parent) : QWidget(parent)
{
    ++s_frames;
    // The number is the count of live frames including this one, so a frame opened while no other
    // exists uses "ChildFrame 1" and finds the settings stored there.
    m_section = "ChildFrame " + std::to_string(s_frames);
    // Closing the window destroys the frame, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Explorer"));
    m_view = new CAppView(this);
    // The view is a child of the frame but is kept hidden and out of the layout; the pane host
    // fills the whole area.
    m_view->hide();
    m_paneHost = new CResourceDisplay(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_paneHost);
    // The commands are built on the pane host, so it has to exist first. On destruction the order
    // is right as well: this member goes before QWidget deletes its child widgets.
    m_commands = std::make_unique<PaneHostCommands>(*m_paneHost);
    m_commands->SetFrame(this);
    m_commands->SetStatusSink([this](const std::string& text) {
        // The text is kept in the frame first, so StatusText works even when there is no explorer
        // host to show it.
        m_statusText = text;
        if (ExplorerHost* host = GetExplorerHost())
            host->SetStatusText(text);
    });
}

CChildFrame::~CChildFrame()
{
    // Covers a frame that is deleted without a close event. It must run in the destructor's body,
    // while the pane host it reads is still alive.
    SavePlacement();
    --s_frames;
}

int CChildFrame::LiveCount() { return s_frames; }

bool CChildFrame::OnCreateClient()
{
    ExplorerHost* host = GetExplorerHost();
    const char* section = m_section.c_str();
    // The export directory stands in for a pane path missing from the ini section. Without a host
    // both panes are lists with an empty path.
    const std::string fallback = host ? host->ExportDirectory() : std::string();
    const int left = host ? host->GetIniInt(section, "LeftPane", PaneList) : PaneList;
    const int right = host ? host->GetIniInt(section, "RightPane", PaneList) : PaneList;
    const std::string leftPath = host ? host->GetIniString(section, "LeftPanePath", fallback.c_str()) : fallback;
    const std::string rightPath = host ? host->GetIniString(section, "RightPanePath", fallback.c_str()) : fallback;
    m_paneHost->BuildPanesOf(m_section, left, right, xAppPath(leftPath, 0), xAppPath(rightPath, 0));
    // Follows BuildPanesOf, so that the split applies to panes that already exist.
    m_commands->SplitHalf();
    // One pane is enough for success; the frame is given up only when neither could be made.
    return m_paneHost->Pane(0) || m_paneHost->Pane(1);
}

void CChildFrame::ActivateFrame()
{
    if (m_firstActivation) {
        // Cleared at once, so the stored placement is applied a single time; later activations
        // just show and raise the window where the user left it.
        m_firstActivation = false;
        ExplorerHost* host = GetExplorerHost();
        const char* section = m_section.c_str();
        const win::RECT rect = ParseFrameRect(host ? host->GetIniString(section, "Rect", "") : std::string());
        const int icon = host ? host->GetIniInt(section, "icon", 0) : 0;
        const int max = host ? host->GetIniInt(section, "max", 0) : 0;
        // An empty or inverted rectangle, such as the zeros from a missing entry, leaves Qt's
        // default geometry in place.
        if (rect.right > rect.left && rect.bottom > rect.top)
            setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        if (icon) {
            setAttribute(Qt::WA_ShowWithoutActivating);
            showMinimized();
            // Both flags are set so that the window becomes maximized again when it is restored
            // from its icon.
            if (max)
                setWindowState(Qt::WindowMinimized | Qt::WindowMaximized);
            // Returning here skips the show and raise below, which are meant for a window that
            // opens normally.
            return;
        }
        if (max) {
            showMaximized();
            return;
        }
    }
    show();
    raise();
}

void CChildFrame::SavePlacement()
{
    // A normal close gets here twice, from closeEvent and then from the destructor; only the first
    // call writes.
    if (m_placementSaved)
        return;
    m_placementSaved = true;
    ExplorerHost* host = GetExplorerHost();
    if (!host)
        return;
    // A maximized or minimized window reports its restored geometry, so that the size to return to
    // is stored and not the full screen.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    // Right and bottom are computed as one past the edge, because QRect::right() would be one
    // less. Left 10 and width 800 store 810, and ActivateFrame gets 810 - 10 = 800 back.
    const win::RECT rect{normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()};
    const bool minimized = windowState() & Qt::WindowMinimized;
    const bool maximized = windowState() & Qt::WindowMaximized;
    const char* section = m_section.c_str();
    host->WriteIniString(section, "Rect", FormatFrameRect(rect).c_str());
    host->WriteIniInt(section, "icon", minimized ? 1 : 0);
    host->WriteIniInt(section, "max", maximized ? 1 : 0);
    // Keep this ahead of the KeptPath reads below; those paths are what OnCreateClient opens next
    // time.
    m_paneHost->SyncPanePaths();
    host->WriteIniInt(section, "LeftPane", m_paneHost->LeftPaneKind());
    host->WriteIniInt(section, "RightPane", m_paneHost->RightPaneKind());
    host->WriteIniString(section, "LeftPanePath", m_paneHost->KeptPath(0).Path().c_str());
    host->WriteIniString(section, "RightPanePath", m_paneHost->KeptPath(1).Path().c_str());
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    // Saved before the base class handles the event, while the window still has the state the user
    // left it in.
    SavePlacement();
    QWidget::closeEvent(event);
}

void CChildFrame::GoToFolder(const std::string& folder)
{
    // Without a list pane, or with an empty folder, the request is dropped silently, and the
    // callers still report their command as handled.
    if (CAppListView* list = m_paneHost->GetListPane(); list && !folder.empty())
        list->ListFolder(xAppPath(folder, 0));
}

bool CChildFrame::IsCommandEnabled(int id) const { return m_commands->IsEnabled(id); }

bool CChildFrame::OnCommand(int id)
{
    ExplorerHost* host = GetExplorerHost();
    switch (id) {
    case 22757:
        // A special root has no parent to go to, so the command does nothing there but still
        // counts as handled.
        if (CAppListView* list = m_paneHost->GetListPane(); list && !list->CurrentFolder().IsSpecialRoot())
            list->GoToParentFolder();
        return true;
    case 22758: {
        // The first optical drive; nothing when there is none.
        std::vector<std::string> roots;
        GetLogicalDriveRoots(roots);
        for (const auto& root : roots)
            if (desktop::GetDriveType(root) == desktop::DRIVE_CDROM) {
                GoToFolder(root);
                break;
            }
        return true;
    }
    case 22767:
        GoToFolder((ProgramFolder() / "PlugIns").string());
        return true;
    case 22768:
        GoToFolder((ProgramFolder() / "Titles").string());
        return true;
    case 22772:
        GoToFolder((ProgramFolder() / "My Audio Video").string());
        return true;
    case 22770:
        if (host)
            GoToFolder(WithoutFinalBackslash(host->Folders().borders, false));
        return true;
    case 22778:
        if (host)
            GoToFolder(WithoutFinalBackslash(host->Folders().takes, true));
        return true;
    case 33659:
        if (host)
            GoToFolder(WithoutFinalBackslash(host->Folders().videoEffects, true));
        return true;
    case 33660:
        if (host)
            GoToFolder(WithoutFinalBackslash(host->Folders().audioEffects, true));
        return true;
    case 33301:
    case 33271:
    case 22764:
    case 33399:
    case 22756:
    case 33579:
    case 33482:
    case 33581:
        // The main window's own commands (the mixer, the song wizard ...):
        // sent on unchanged.
        Shell().SendViewCommand(nullptr, id);
        return true;
    case kCmdSameFolder:
        if (m_commands->PanesShowSameFolder())
            ::ui::ShowMessageBox("Display panes have identical paths.", "", ::ui::MB_OK);
        return true;
    case 34030:
    case 34032:
    case 34052:
    case 22809:
    case 22811:
    case 22812:
    case 22813:
    case 32801:
        // These ids are accepted without any action; returning true stops them from reaching the
        // document and the pane commands.
        return true;
    default:
        break;
    }
    // Both ends belong to the range, and its ids are accepted without action like those above.
    if (id >= 1432 && id <= 1438)
        return true;
    // The callback is used only during this call, so capturing the frame is enough; it stores and
    // shows the text as the status sink in the constructor does.
    if (m_document.OnCommand(id, [this](const std::string& text) {
            m_statusText = text;
            if (ExplorerHost* explorerHost = GetExplorerHost())
                explorerHost->SetStatusText(text);
        }))
        return true;
    // Last in the chain, so a false result here means that none of the three knew or accepted the
    // id.
    return m_commands->Run(id);
}

void CChildFrame::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu lives on the stack. exec blocks until it closes, so the actions and their
    // connections last as long as they are needed and are rebuilt each time.
    QMenu menu(this);
    // The directory shortcuts, named by their tips.
    QMenu* go = menu.addMenu(QStringLiteral("Go To"));
    for (int id : {22757, 22758, 22767, 22768, 22770, 22772, 22778, 33659, 33660}) {
        const std::string tip = ChildFrameTooltip(id);
        // A shortcut whose tip is empty still needs a visible label.
        QAction* action = go->addAction(QString::fromStdString(tip.empty() ? "Parent Folder" : tip));
        action->setToolTip(QString::fromStdString(tip));
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    menu.addSeparator();
    for (const auto& entry : kMenu) {
        if (!entry.text) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromLatin1(entry.text));
        // Asked anew at each opening, so the entry reflects the panes at that moment.
        action->setEnabled(IsCommandEnabled(entry.id));
        // A negative state means the command has no check mark; 0 gives an unchecked mark and 1 a
        // checked one.
        if (int const check = m_commands->CheckState(entry.id); check >= 0) {
            action->setCheckable(true);
            action->setChecked(check == 1);
        }
        const int id = entry.id;
        // The id is captured by value, so the handler does not depend on the loop's variables.
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    menu.exec(event->globalPos());
}

CChildFrame* CExplorerDocTemplate::OpenNewDocument(QWidget* parent)
{
    auto* frame = new CChildFrame(parent);
    // The document is prepared first, and if that fails the panes are not built.
    if (!frame->Document().OnNewDocument() || !frame->OnCreateClient()) {
        // The frame has not been shown or closed yet, so WA_DeleteOnClose does not apply and it
        // has to be deleted by hand.
        delete frame;
        return nullptr;
    }
    // Activated last, so the window appears with its panes already in place.
    frame->ActivateFrame();
    return frame;
}

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_ChildFrame.cpp"
