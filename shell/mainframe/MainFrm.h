#pragma once
// The program's one main window: a frameless window drawn from the skin. It
// owns the tool bar at its top, the client area in which the project windows
// live (CMDIClientWnd), the skin pictures other windows borrow, the
// storyboard's skin record and the 20 ms timer of the playback bookkeeping.
// It is also the hub other windows ask for the active project, the screen
// scale, the workspace and the status line.
//
// Thread: the user-interface thread.

#include "shell/mainframe/MainFrameSkin.h"
#include "shell/arranger/StoryboardSkin.h"
#include "shell/mainframe/ToolBarHost.h"
#include "platform/ui/MessageWindow.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>

namespace vistrel {

struct ProjektInfo;
struct PlayListEntry;
class CMDIClientWnd;
class CRudMDIChildWnd;

/// Program messages of the main window.
constexpr win::UINT kMsgProgressColumn = 0x403;

/// Command ids of the tool buttons and the main window's commands.
namespace cmd {
constexpr win::UINT FileMenu = 367;
constexpr win::UINT HelpMenu = 371;
constexpr win::UINT SlideshowWorkspace = 1063;
constexpr win::UINT DiscWorkspace = 1064;
constexpr win::UINT Minimize = 33526;
constexpr win::UINT Close = 33527;
constexpr win::UINT NewDiscProject = 33802;
constexpr win::UINT LoadDiscProject = 33794;
constexpr win::UINT SaveDiscProject = 33795;
constexpr win::UINT SaveDiscProjectAs = 33806;
constexpr win::UINT DeleteDiscProject = 33858;
constexpr win::UINT NewSlideshow = 33070;
constexpr win::UINT LoadSlideshow = 33071;
constexpr win::UINT DeleteSlideshow = 33861;
}  // namespace cmd

class CMainFrame final : public ui::MessageWindow<QWidget> {
public:
    CMainFrame();
    ~CMainFrame() override;

    /// Creates the window's parts (the creation steps of the main window):
    /// -1 when the window cannot be made, else 0. After 0, SkinComplete
    /// tells whether every picture was found.
    int OnCreate();
    bool SkinComplete() const { return m_skinComplete; }
    /// Reads a picture relative to the program folder (message 2239 when it
    /// is missing); the result is also stored as SkinComplete.
    bool LoadSkinBitmap(const char* name, SkinPicturePtr& picture);

    const MainFrameSkin& Skin() const { return m_skin; }
    StoryboardSkin& Storyboard() { return m_storyboard; }
    ToolBarHost* ToolBar() const { return m_toolBar; }
    CMDIClientWnd* MdiClient() const { return m_mdiClient; }
    int ScreenBitsPerPixel() const { return m_bitsPerPixel; }
    QSize MinTrackSize() const { return m_minTrackSize; }
    void SetMinTrackSize(QSize size);
    double ScreenScaleX() const { return m_scaleX; }
    double ScreenScaleY() const { return m_scaleY; }
    bool ToolTipsEnabled() const { return m_toolTips; }
    bool TimerRunning() const { return m_timer.isActive(); }
    /// The 20 ms timer runs while something plays: playback starts it, and
    /// the tick that finds playback ended stops it.
    void StartTimer();

    /// The font of the project name (face and height) as chosen for the screen.
    QFont ProjectNameFont() const { return m_projectFont; }

    // Workspaces: 0 slideshow editing, 1 disc authoring, -1 before the first.
    int GetWorkspace() const { return m_workspace; }
    bool SetWorkspace(int workspace, bool runCommand);
    void OnWorkspaceButton(win::UINT command);
    void OnMenuButton(win::UINT command);
    /// Shows menu resource `menuId` as the skinned menu below `rect` (screen
    /// coordinates; at its right edge when right aligned), each item in the
    /// state its command has now, and carries out the chosen command. The
    /// command chosen, 0 for none.
    uint32_t ShowToolMenu(uint32_t menuId, const QRect& rect, bool rightAligned);
    /// Shows the popup menu `menuId` of `object` (a storyboard slide's
    /// transition or picture menu) in the skinned look at `screenPoint`:
    /// a transition menu gets the transition files and the object's current
    /// transition checked; the chosen command goes the route of the menus.
    /// The command chosen, 0 for none.
    uint32_t ShowObjectMenu(uint32_t menuId, PlayListEntry* object, const QPoint& screenPoint);
    /// Switches the main window's tooltips.
    void SetToolTips(bool on);
    void OnMinimize();
    void OnNewSlideshow();
    /// File > Load slideshow when no slideshow's document takes it.
    void OnLoadSlideshow();
    /// The disc project's tool buttons show in the disc workspace only.
    void ShowDiscProjectButtons();
    void OnDeleteSlideshow();

    /// The closing of the main window: false when a project stayed open.
    bool OnClose();
    /// One tick of the 20 ms timer.
    void OnTimer();

    void ArrangeChildWindows(bool arrangeProjects, bool unused, bool layoutMonitor);
    void ShowDiscProjektName();
    ProjektInfo* GetActiveChildProjekt() const;

    // Status line and progress.
    const std::string& StatusText() const { return m_statusText; }
    void SetStatusText(const std::string& text);
    void SetStatusTextId(long id);
    void RepaintStatusArea();
    void DrawProgressMark(int64_t position);
    void DrawPointerProgressMark(int64_t position, int64_t start, int64_t end);
    int StatusTextLeft() const { return m_lastProgressColumn; }

    void DoIdleWork();

    /// Code in the program's own process tells of a changed object: every
    /// object with the id on the visible tracks of every open project is
    /// drawn anew. The id is taken by value.
    void OnObjectChanged(int32_t objectId);
    /// Shows the visual-effect object with the id in the monitor.
    void OnShowObject(int32_t objectId);
    /// The progress in the status line has ended: its text goes with it.
    void EndStatusProgress();

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;
    bool OnCmdMsg(win::UINT id, int code) override;
    ui::CommandTarget* NextCommandTarget() const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool CreateToolBar();
    bool LoadExplorerPictures();
    void LayoutParts();
    /// The slideshow workspace's own windows below the tool bar: the project
    /// windows and the transport.
    void ShowSlideshowWorkspaceWindows(bool show);

    QSize m_minTrackSize { 800, 600 };
    std::string m_statusText;
    bool m_skinComplete = true;
    MainFrameSkin m_skin;
    // Held while the window lives, so that the arranger and the transport
    // bar cut their pieces from these pictures instead of reading them again.
    Backgrounds m_backgrounds;
    StoryboardSkin m_storyboard;
    double m_scaleX = 1.0, m_scaleY = 1.0;
    ToolBarHost* m_toolBar = nullptr;
    CMDIClientWnd* m_mdiClient = nullptr;
    int m_workspace = -1;
    int m_bitsPerPixel = 32;
    bool m_toolTips = false;
    bool m_closing = false;
    int m_lastProgressColumn = 0;
    QFont m_projectFont;
    QTimer m_timer;
    /// Closes the window once the export it waits for has returned.
    QTimer m_closeAfterExport;
};

/// Registers the main window's status line as the engine's status line
/// (status text, progress, focus) while `frame` lives; null takes it back.
void RegisterMainFrameStatusService(CMainFrame* frame);

/// The main window once start-up made it the main window; null before.
CMainFrame* GetMainFrame();
void SetMainFrame(CMainFrame* frame);
QWidget* GetMainWindowHandle();
/// The active project window's view; null without one.
QWidget* GetActiveArrangerView();
/// Repaints the tool bar at once.
void RedrawMainFrame();
int GetMainWorkspace();
bool SetMainWorkspace(int workspace, bool runCommand);
/// The project commands act on (see the main window's rules); null with none.
ProjektInfo* GetActiveProjekt();
/// Shows `position` of `project` in the transport window (slider and time
/// text); nothing without a project.
void ShowCursorPosition(ProjektInfo* project, int32_t position);
/// True while OnObjectChanged marks objects.
bool ObjectChangeInProgress();
// PreviewObject, the object whose effect the monitor previews, is the
// monitor's (video/monitor/MediaPreview.h).
/// The current folder of the file manager; false without one.
bool GetExplorerFolder(std::string& folder);
/// The part of `text` after `position` (from the start for a negative one)
/// up to the next line break or the end, into `part`; gives the index of
/// the character that ended it.
int NextTextPart(const char* text, std::string& part, int position);

}  // namespace vistrel
