/*
 * Keeps one mixer window in step with the slideshow project it serves. A function-local static
 * holds the project, the open window and the closed windows awaiting deletion. Opening builds a
 * window on the root inside the project's MixerTree, places, shows and fits it; resizes then run
 * through SizeChanged, which snaps the width to whole strip pairs. Closing goes through
 * closeEvent, which saves the placement and cuts the links between window and root. A window
 * points into its tree, so it must be deleted before the tree is.
 */
#include "audio/MixerWindow.h"

#include "audio/MixerEffectSlots.h"
#include "audio/MixerOwner.h"
#include "audio/MixerParameters.h"
#include "audio/MixerSkinFile.h"
#include "audio/MixerStripLayout.h"
#include "audio/MixerTips.h"
#include "audio/MixerTree.h"
#include "audio/MixingState.h"
#include "audio/PeakMetering.h"
#include "controls/SkinFiles.h"
#include "editing/PlugInSlotMenuFlag.h"
#include "controls/kit/SctrlKit.h"
#include "controls/kit/SctrlPaint.h"
#include "controls/kit/SctrlTree.h"
#include "audio/MixSettings.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/AudioService.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

#include <cmath>
#include <vector>

namespace vistrel {

namespace {

    constexpr const char* kCaption = "Orvel Kinorel Mixer";
    constexpr int kFitSlack = 5;

    struct MixerState {
        ProjektInfo* project = nullptr;
        QPointer<MixerWindow> window;
        std::function<QWidget*()> mainWindow;
        int lastWidth = 0, lastHeight = 0;
        // Set while SizeChanged resizes the window itself, so that the resize event this causes
        // does not start a second layout inside the first.
        bool sizing = false;
        /// Closed windows whose deletion is still pending: they go at once
        /// when their tree goes.
        std::vector<QPointer<MixerWindow>> closed;
    };

    MixerState& State()
    {
        static MixerState state;
        return state;
    }

    QWidget* MainWindow() { return State().mainWindow ? State().mainWindow() : nullptr; }

    // Takes the outer frame because QWidget::move places the frame too. Right and bottom lie one
    // past the last pixel: a frame at x 100, 300 wide, gives 400.
    MixerPlacement ReadPlacement(const QWidget& w)
    {
        MixerPlacement p;
        QRect const r = w.frameGeometry();
        p.normal = win::RECT { r.x(), r.y(), r.x() + r.width(), r.y() + r.height() };
        return p;
    }

    // A right edge of 0 counts as no stored placement.
    bool HasPlacement(const MixerTree& tree) { return tree.placement.normal.right != 0; }

    void ApplyPlacement(QWidget& w, const MixerPlacement& p) { w.move(p.normal.left, p.normal.top); }

    // Zero or negative factors count as 1, since SizeChanged divides by the result.
    double WindowZoom(double z) { return z > 0 ? z : 1.0; }

} // namespace

MixerWindow::MixerWindow(SctrlRoot* root, QWidget* owner)
    : SctrlHost(root, owner)
{
    MixerTree* tree = root ? MixerTreeOf(root->project) : nullptr;
    const bool caption = tree && (tree->windowFlags & kMixerCaption);
    setWindowFlags(caption ? Qt::Tool : Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(kCaption);
    setFocusPolicy(Qt::ClickFocus);
    if (root) {
        resize(std::max(1, root->dialogWidth), std::max(1, root->dialogHeight));
        // A tenth of the master section wide and of the window high: the
        // user may shrink the mixer far, never to nothing.
        const int32_t margin = tree ? tree->leftMargin : 0;
        setMinimumSize(std::max(1, (root->masterWidth + margin) / 10), std::max(1, root->dialogHeight / 10));
    }
}

ui::LRESULT MixerWindow::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    SctrlRoot* root = Root();
    MixerTree* tree = root ? MixerTreeOf(root->project) : nullptr;
    if (!tree || (tree->windowFlags & kMixerRebuilding))
        return DefWindowProc(message, wParam, lParam);
    switch (message) {
    case ui::WM_ACTIVATE:
        root->fullRequest = 1;
        return 0;
    case ui::WM_COMMAND:
        // The plug-in slot menus the strips open send their choice here.
        if (lParam == 0 && MixerMenuCommand(uint32_t(wParam & 0xFFFF)))
            return 0;
        return SctrlHost::WindowProc(message, wParam, lParam);
    case ui::WM_MOUSEMOVE: {
        // The tip window follows the mouse while no control is dragged.
        ProjektInfo* const project = root->project;
        // The kit handles the move first, so captured below tells whether a control holds the
        // mouse after this move, not before it.
        ui::LRESULT const result = SctrlHost::WindowProc(message, wParam, lParam);
        if (!root->captured)
            ReportMixerTipMove(project, ui::GET_X_LPARAM(lParam), ui::GET_Y_LPARAM(lParam));
        return result;
    }
    case ui::WM_LBUTTONDOWN:
    case ui::WM_LBUTTONUP:
    case ui::WM_RBUTTONDOWN:
        // A press or release takes the tip away (a double click does not).
        ReportMixerTipPop(root->project);
        return SctrlHost::WindowProc(message, wParam, lParam);
    default:
        return SctrlHost::WindowProc(message, wParam, lParam);
    }
}

void MixerWindow::keyPressEvent(QKeyEvent* event)
{
    SctrlHost::keyPressEvent(event);
    // Only the first press of a held Space toggles playback; its auto-repeats would otherwise
    // start and stop the sound in turn.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        Audio().TogglePlayback(GetMixerProjekt(), 1);
        return;
    }
    // Qt owns the incoming event and ends it after this handler, while postEvent takes ownership
    // and delivers later, so a new copy is posted.
    if (QWidget* main = MainWindow())
        QCoreApplication::postEvent(main, new QKeyEvent(event->type(), event->key(), event->modifiers(),
                                                        event->text(), event->isAutoRepeat(), event->count()));
}

void MixerWindow::keyReleaseEvent(QKeyEvent* event)
{
    SctrlHost::keyReleaseEvent(event);
    if (event->key() == Qt::Key_Space)
        return;
    if (QWidget* main = MainWindow())
        QCoreApplication::postEvent(main, new QKeyEvent(event->type(), event->key(), event->modifiers(),
                                                        event->text(), event->isAutoRepeat(), event->count()));
}

void MixerWindow::moveEvent(QMoveEvent* event)
{
    SctrlHost::moveEvent(event);
    SctrlRoot* root = Root();
    MixerTree* tree = root ? MixerTreeOf(root->project) : nullptr;
    if (!tree)
        return;
    // A window that would end up (almost) entirely off the screens goes
    // back to the origin.
    QRect const r = frameGeometry();
    // The return leaves recording to the moveEvent that move(0, 0) raises, so the off-screen
    // position does not reach the tree.
    if (isVisible() && !SctrlOwner().IsRectOnWorkArea(win::RECT { r.x(), r.y(), r.x() + r.width(), r.y() + r.height() })) {
        move(0, 0);
        return;
    }
    tree->placement = ReadPlacement(*this);
    root->windowX = geometry().x();
    root->windowY = geometry().y();
}

void MixerWindow::resizeEvent(QResizeEvent* event)
{
    SctrlHost::resizeEvent(event);
    SizeChanged(width(), height());
}

// Lays the tree out for a whole number of strip pairs, then resizes the window to match and checks
// again. With zoom 1, pairs 100 wide, a master of 200, no margin, 4 strips shown and 5 in total, a
// width of 480 has room for 2.8 pairs, rounded to 3, so 6 strips. The tree widens by 100 and the
// target is 500; being 20 off exceeds the slack, so the window is resized and the next pass finds
// the width settled.
void MixerWindow::SizeChanged(int w, int h)
{
    SctrlRoot* root = Root();
    MixerTree* tree = root ? MixerTreeOf(root->project) : nullptr;
    MixerState& state = State();
    if (!tree || state.sizing)
        return;
    ProjektInfo* project = root->project;
    const double zx = WindowZoom(root->zoomMode == 3 ? root->zoomX : 1.0);
    const double zy = WindowZoom(root->zoomMode == 3 ? root->zoomY : 1.0);
    const int32_t pair = root->stripWidth > 0 ? root->stripWidth : kMixerPairWidth;
    // The strips the width has room for, limited to the strips there are,
    // always in pairs.
    const int32_t room = int32_t(std::lround((w / zx - root->masterWidth - tree->leftMargin) / double(pair))) * 2;
    // An odd total is rounded up to a full pair, and 2 stays the floor even with no strips at all.
    int32_t visible = std::min(std::max(room, 2), root->totalTracks + (root->totalTracks % 2));
    visible += visible % 2;
    visible = std::max(visible, 2);
    const int32_t d = (visible - root->visibleTracks) / 2 * pair;
    if (d != 0) {
        // The calls below shift by a difference, so the count must change with them; a stale one
        // would apply the same shift again on the next resize.
        root->visibleTracks = visible;
        WidenMixerMaster(project, d);
        ResizeMixerTrackArea(project, d, 0);
        ResizeMixerScrollBar(project, d, 0,
                             root->visibleTracks > 0 && root->visibleTracks < root->totalTracks ? 1 : 0);
        MixerLayoutStrips(project, pair);
    }
    SctrlSetSize(root, int32_t(w / zx), root->height);
    CancelMixerValueEdit(project);
    const int tw = int((root->visibleTracks * pair / 2 + root->masterWidth) * zx);
    const int th = int(root->dialogHeight * zy);
    if (std::abs(tw - w) <= kFitSlack && std::abs(th - h) <= kFitSlack) {
        SctrlRedraw(root);
        state.lastWidth = w;
        state.lastHeight = h;
        tree->placement = ReadPlacement(*this);
        return;
    }
    state.sizing = true;
    resize(tw, th);
    state.sizing = false;
    // The resize event raised above returned at the sizing flag, so this call stores the placement
    // and last size for what Qt really gave.
    SizeChanged(width(), height());
}

// The settings receive the position for projects without a placement of their own, the tree for
// this project.
void MixerWindow::closeEvent(QCloseEvent* event)
{
    SctrlRoot* root = Root();
    MixerTree* tree = root ? MixerTreeOf(root->project) : nullptr;
    MixerPlacement const placement = ReadPlacement(*this);
    Settings().SmallMixerWindow = placement.normal;
    if (tree)
        tree->placement = placement;
    CancelMixerValueEdit(root ? root->project : nullptr);
    if (root)
        root->window = nullptr;
    if (State().window == this)
        State().window = nullptr;
    SetMixerWindowOpen(false);
    if (QWidget* main = MainWindow())
        main->activateWindow();
    event->accept();
    // deleteLater keeps the object alive until this handler has returned; the list lets a tree
    // that is freed sooner delete the window first.
    State().closed.push_back(this);
    deleteLater();
}

MixerWindow* TheMixerWindow() { return State().window; }
bool MixerWindowExists() { return State().window != nullptr; }
ProjektInfo* GetMixerProjekt() { return State().project; }

// Null clears the stored project and a slideshow replaces it; other kinds leave it unchanged.
void StoreMixerProjekt(ProjektInfo* project)
{
    if (!project || project->kind == kProjektSlideshow)
        State().project = project;
}

namespace {

    // Opens the window on the project's tree: at the project's placement,
    // else at `at`, else where the settings remember it.
    void OpenMixerWindow(MixerTree& tree, const QPoint* at)
    {
        MixerState& state = State();
        QWidget* main = MainWindow();
        auto* window = new MixerWindow(&tree.root, main);
        // Stored before the fit below, because FitMixerWindow looks the window up in the shared
        // state and does nothing without it.
        state.window = window;
        if (HasPlacement(tree)) {
            ApplyPlacement(*window, tree.placement);
        } else if (at) {
            window->move(*at);
        } else {
            win::RECT& remembered = Settings().SmallMixerWindow;
            // A remembered top of -1 is replaced by a spot 434 pixels above the main frame's lower
            // edge: a frame at y 100, 900 high, gives 566. The variable is a reference, so the
            // settings keep the result.
            if (remembered.top == -1 && main) {
                QRect const frame = main->frameGeometry();
                remembered.top = frame.y() + frame.height() - 434;
            }
            window->move(std::max(0, int(remembered.left)), std::max(0, int(remembered.top)));
        }
        SetMixerWindowOpen(true);
        window->show();
        FitMixerWindow(tree.project, -1, -1);
        tree.placement = ReadPlacement(*window);
        RefreshMixerOutputName(tree.project);
        SctrlRedraw(&tree.root);
    }

    // close() runs closeEvent at once, which puts the window on the closed list; emptying that
    // list then leaves no window pointing into a tree about to be freed. Entries the event loop
    // has already deleted read as null, and deleting null does nothing.
    void DestroyMixerWindow()
    {
        MixerWindow* window = State().window;
        if (window)
            window->close();
        State().window = nullptr;
        for (QPointer<MixerWindow>& closed : State().closed)
            delete closed.data();
        State().closed.clear();
    }

} // namespace

void InitMixerWindows(std::function<QWidget*()> mainWindow)
{
    State().mainWindow = std::move(mainWindow);
    State().lastWidth = State().lastHeight = 0;
    std::string path = MixerSkinFolder().string();
    std::filesystem::path const shipped = ShippedSkinRoot();
    if (!shipped.empty())
        path += ";" + shipped.string();
    InitSkinKit(path.c_str(), true);
    ResetMixerSkinDefaults();
    InstallMixerOwner(true);
    SetPlugInSlotMenuHandler([](uint32_t command) { MixerMenuCommand(command); });
}

void ExitMixerWindows()
{
    // The window goes first, while the owner and the kit are still installed; its closeEvent also
    // asks for the main window, so that function is cleared last.
    DestroyMixerWindow();
    State().project = nullptr;
    InstallMixerOwner(false);
    SetPlugInSlotMenuHandler(nullptr);
    ExitSkinKit(true);
    State().mainWindow = nullptr;
}

void SetMixerProjekt(ProjektInfo* project)
{
    MixingState& state = TheMixingState();
    state.mixerProject = project;
    state.playbackProject = project;
    // Null selects the fallback block, so currentMaster stays usable. BindMixerWindow ignores
    // null, which leaves the stored project and an open window as they are.
    state.currentMaster = project ? &MasterMix(*project) : &FallbackMasterMix();
    BindMixerWindow(project);
}

void ToggleMixerWindow(ProjektInfo* project)
{
    if (!project || project->kind != kProjektSlideshow)
        return;
    CreateMixerRoot(project);
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    // The open window closes even when it shows another project's tree; a second call is then
    // needed to open this one.
    if (State().window) {
        State().window->close();
        tree->root.window = nullptr;
        return;
    }
    // Stored first, so that BindMixerWindow, called by SetMixerProjekt, finds the project
    // unchanged and returns; the window is opened below.
    StoreMixerProjekt(project);
    SetMixerProjekt(project);
    OpenMixerWindow(*tree, nullptr);
}

int CloseMixerWindow(ProjektInfo* project)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return 0;
    // A window showing another project stays open, and the result is still 1: it reports that a
    // tree exists, not that something closed.
    if (tree->root.window && State().window && tree->root.window == State().window.data())
        State().window->close();
    tree->root.window = nullptr;
    return 1;
}

void BindMixerWindow(ProjektInfo* project)
{
    if (!project || project->kind != kProjektSlideshow)
        return;
    MixerState& state = State();
    ProjektInfo* before = state.project;
    if (before && before != project)
        if (MixerTree* old = MixerTreeOf(before)) {
            old->root.window = nullptr;
        }
    StoreMixerProjekt(project);
    if (before == project)
        return;
    MixerWindow* window = state.window;
    if (!window)
        return;
    CreateMixerRoot(project);
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    // The open window now shows this project's tree, where it stood.
    QPoint const at = window->pos();
    // The position is copied beforehand because this call deletes the window. OpenMixerWindow uses
    // it only when the tree has no placement of its own.
    DestroyMixerWindow();
    OpenMixerWindow(*tree, &at);
}

void RaiseMixerWindows()
{
    if (MixerWindow* w = State().window)
        w->raise();
}

void OnMixerProjektDeleted(ProjektInfo* project)
{
    MixerTree* tree = MixerTreeOf(project);
    MixerState& state = State();
    // The open window and the closed ones awaiting deletion may still point to this tree's root,
    // so they go before DeleteMixerRoot frees it.
    if (tree) {
        if (state.window && state.window->Root() == &tree->root)
            DestroyMixerWindow();
        for (QPointer<MixerWindow>& closed : state.closed)
            delete closed.data();
        state.closed.clear();
        DeleteMixerRoot(project);
    }
    if (state.project == project)
        state.project = nullptr;
}

void RememberMixerWindowPlacement()
{
    if (MixerWindow* w = State().window)
        w->close();
}

// Does nothing unless the open window shows this project's tree. A size of -1 becomes the dialog
// size times the zoom, such as 600 at 1.5 giving 900; other values are window pixels, taken
// without zoom. The resize leads to SizeChanged, which may still snap the result to whole pairs.
void FitMixerWindow(ProjektInfo* project, int width, int height)
{
    MixerTree* tree = MixerTreeOf(project);
    MixerWindow* window = State().window;
    if (!tree || !window || window->Root() != &tree->root)
        return;
    SctrlRoot& root = tree->root;
    const double zx = WindowZoom(root.zoomMode == 3 ? root.zoomX : 1.0);
    const double zy = WindowZoom(root.zoomMode == 3 ? root.zoomY : 1.0);
    const int w = width == -1 ? int(root.dialogWidth * zx) : width;
    const int h = height == -1 ? int(root.dialogHeight * zy) : height;
    window->resize(w, h);
    window->InvalidateAll();
}

}  // namespace vistrel
