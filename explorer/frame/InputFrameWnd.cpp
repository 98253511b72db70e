/*
 * Builds, places and paints the skinned explorer frame and keeps its one instance in a weak
 * registry pointer. Creation runs in a fixed order, skin pictures, placement, panes, scroll bars,
 * then the top bar's controls, because the later steps read picture sizes, the scale or controls
 * made before them. Skin rectangles and picture sizes stay unscaled; the layout and paint code
 * multiplies them by the scales in m_placement each time it runs. Clicks arrive through OnCmdMsg
 * and reach the list pane directly or through a scroll bar, and a folder change in the panes comes
 * back by a signal that refreshes the path display.
 */
#include "explorer/frame/InputFrameWnd.h"

#include "explorer/frame/DirectoryView.h"

#include "controls/QV_UniButton.h"
#include "controls/SkinFiles.h"
#include "engine/services/AudioService.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/frame/PathBarEdit.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "platform/ui/SystemMetrics.h"
#include "resources/StringTable.h"

#include <QPainter>
#include <QPointer>

namespace vistrel {

namespace {

    // The pointer owns nothing. The main window is the frame's Qt parent and may delete it, and
    // the QPointer then becomes null by itself.
    QPointer<CInputFrameWnd> s_fileManager;

    // Rounds to the nearest pixel for sizes that are not negative: 75 at scale 1.5 is 112.5 and
    // gives 113.
    int Scaled(int size, float scale) { return int(float(size) * scale + 0.5f); }

    // Fills the whole target without keeping the picture's proportions. An empty target is
    // skipped, which also covers the negative heights paintEvent gets for the side edges of a very
    // low frame.
    void StretchPicture(QPainter& p, const SkinPicture* picture, const QRect& target)
    {
        if (!picture || picture->IsEmpty() || target.isEmpty())
            return;
        p.drawImage(target, picture->ToImage());
    }

} // namespace

CInputFrameWnd::CInputFrameWnd(QWidget* parent)
    : ui::MessageWindow<QWidget>(parent)
{
}

CInputFrameWnd::~CInputFrameWnd()
{
    // The pane host writes its state before the frame's pictures go.
    delete m_paneHost;
    // The host is a child widget, so a pointer left set would have the QWidget destructor's time
    // to be used after the delete. A folder signal sent during the delete reaches only the base
    // UpdatePathDisplay, which does nothing, as the derived part is already destroyed.
    m_paneHost = nullptr;
}

bool CInputFrameWnd::OnCreateClient(int frameIndex)
{
    // A failed placement ends creation only while the edge pictures are not all loaded. With them
    // loaded the panes are built at the scale m_placement already holds, and PlaceBesideMainWindow
    // can supply the real one later.
    if (!ComputeFramePlacement() && !m_allEdgeBitmaps)
        return false;
    m_paneHost = new CResourceDisplay(this);
    m_paneHost->SetScaleFactors(m_placement.xScale, m_placement.yScale);
    m_paneHost->BuildPanes(frameIndex);
    // The call is virtual, so the file manager's version runs. Signals sent while BuildPanes works
    // are not heard here, which is why CFileManager::OnCreateClient refreshes the display itself
    // at its end.
    QObject::connect(m_paneHost, &CResourceDisplay::PaneFolderChanged, this, [this] { UpdatePathDisplay(); });
    if (!CreateScrollControls())
        return false;
    // The panes' bars have their places now: the panes fill them in.
    m_paneHost->SyncFrameScrollBars();
    return true;
}

bool CInputFrameWnd::ComputeFramePlacement()
{
    ExplorerHost* host = GetExplorerHost();
    const SkinPicture* top = Picture(TopBackground);
    const SkinPicture* bottom = Picture(BottomBackground);
    const SkinPicture* right = Picture(RightBackground);
    // The left picture is not required, as its size plays no part in the placement. On this and
    // the next failure m_placement keeps its former value.
    if (!host || !host->MainWindow() || !top || !bottom || !right)
        return false;
    FrameSkinSizes sizes { top->GetHeight(), bottom->GetWidth(), bottom->GetHeight(), right->GetHeight() };
    // The free layout's caption and dialog frame: the common metrics.
    int const dialogFrame = ui::GetSystemMetrics(ui::SM_CXDLGFRAME);
    int const caption = ui::GetSystemMetrics(ui::SM_CYCAPTION);
    // The namespace is spelled out because the member function of the same name would otherwise
    // hide the free one. A system metric of 0 is replaced by 3 for the dialog frame and 24 for the
    // caption.
    std::optional<FramePlacement> placement = vistrel::ComputeFramePlacement(host->MainWindowArea(),
        host->DockedMonitorRect(), host->WindowLayout(), dialogFrame ? dialogFrame : 3, caption ? caption : 24, sizes);
    if (!placement)
        return false;
    m_placement = *placement;
    // There is no host yet during the first computation; OnCreateClient hands the scale over
    // itself once it has made one.
    if (m_paneHost)
        m_paneHost->SetScaleFactors(m_placement.xScale, m_placement.yScale);
    return true;
}

void CInputFrameWnd::PlaceBesideMainWindow()
{
    if (!ComputeFramePlacement())
        return;
    const win::RECT& r = m_placement.rect;
    // A window of its own (free layout) is placed on the screen.
    QPoint topLeft(r.left, r.top);
    ExplorerHost* host = GetExplorerHost();
    // The placement is in the main window's coordinates. That suits a child widget as it is, but a
    // top-level window needs screen coordinates.
    if (isWindow() && host && host->MainWindow())
        topLeft = host->MainWindow()->mapToGlobal(topLeft);
    setGeometry(topLeft.x(), topLeft.y(), std::max(0, int(r.right - r.left)), std::max(0, int(r.bottom - r.top)));
    // Qt sends a resize event only when the size changes, so the controls are laid out here as
    // well for a change of scale alone.
    LayoutScrollControls();
    LayoutControls();
    update();
}

int CInputFrameWnd::TopHeight() const
{
    const SkinPicture* p = Picture(TopBackground);
    return p ? Scaled(p->GetHeight(), m_placement.yScale) : 0;
}

int CInputFrameWnd::BottomHeight() const
{
    const SkinPicture* p = Picture(BottomBackground);
    return p ? Scaled(p->GetHeight(), m_placement.yScale) : 0;
}

int CInputFrameWnd::LeftWidth() const
{
    const SkinPicture* p = Picture(LeftBackground);
    return p ? Scaled(p->GetWidth(), m_placement.xScale) : 0;
}

int CInputFrameWnd::RightWidth() const
{
    const SkinPicture* p = Picture(RightBackground);
    return p ? Scaled(p->GetWidth(), m_placement.xScale) : 0;
}

// What the four edges leave over. With a frame area of 800 by 600, left 20, right 30, top 40 and
// bottom 50, the result starts at (20, 40) in the area and measures 750 by 510. A frame smaller
// than its edges gives a size of 0, not a negative one.
QRect CInputFrameWnd::ClientRect() const
{
    QRect const area = FrameArea();
    return QRect(area.x() + LeftWidth(), area.y() + TopHeight(), std::max(0, area.width() - LeftWidth() - RightWidth()),
        std::max(0, area.height() - TopHeight() - BottomHeight()));
}

// May run before creation has finished: each step then does nothing, as it tests for its own
// controls or the pane host first.
void CInputFrameWnd::resizeEvent(QResizeEvent*)
{
    // The bars first: the panes size their thumbs by them.
    LayoutScrollControls();
    if (m_paneHost)
        m_paneHost->setGeometry(ClientRect());
    LayoutControls();
}

void CInputFrameWnd::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The event comes for a loss of activation too, so isActiveWindow picks out the gain. A frame
    // inside the main window is left out by isWindow.
    if (event->type() == QEvent::ActivationChange && isWindow() && isActiveWindow())
        Audio().RaiseToolWindows();
}

void CInputFrameWnd::paintEvent(QPaintEvent* event)
{
    // Caption and borders first (free layout only).
    if (HasOwnCaption())
        ui::MessageWindow<QWidget>::paintEvent(event);
    QPainter p(this);
    QRect const area = FrameArea();
    // From here on the area's corner is (0, 0), so the edge rectangles need no offset for caption
    // and borders.
    p.translate(area.topLeft());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // An edge uses its alternative picture when it has one.
    auto edge = [&](FrameSkinSlot normal, FrameSkinSlot alternative) {
        const SkinPicture* other = Picture(alternative);
        return other ? other : Picture(normal);
    };
    // The thicknesses come from the normal pictures even where an alternative is painted, so the
    // edges match ClientRect and the control layout.
    int const top = TopHeight(), bottom = BottomHeight(), left = LeftWidth(), right = RightWidth();
    int const w = area.width(), h = area.height();
    StretchPicture(p, edge(TopBackground, TopAlternative), QRect(0, 0, w, top));
    StretchPicture(p, edge(BottomBackground, BottomAlternative), QRect(0, h - bottom, w, bottom));
    // Top and bottom take the full width and the corners; the sides fill only the height between
    // them. At a height of 600 with top 40 and bottom 50 they run 510 pixels down from 40.
    StretchPicture(p, edge(LeftBackground, LeftAlternative), QRect(0, top, left, h - top - bottom));
    StretchPicture(p, edge(RightBackground, RightAlternative), QRect(w - right, top, right, h - top - bottom));
}

// Leaves the output untouched when it returns false.
bool CInputFrameWnd::GetCurrentFolder(xAppPath& out) const
{
    CAppListView* list = m_paneHost ? m_paneHost->GetListPane() : nullptr;
    if (!list)
        return false;
    out = list->CurrentFolder();
    return true;
}

void CInputFrameWnd::ShowFolder(const std::string& path)
{
    if (CAppListView* list = m_paneHost ? m_paneHost->GetListPane() : nullptr)
        list->ListFolder(xAppPath(StripTrailingBackslash(path), 0));
}

bool CInputFrameWnd::OnCmdMsg(win::UINT id, int code)
{
    // Takes all eight page ids, and notifications other than a click count as handled without a
    // step. Id 22783, for example, is button 3 and moves the right bar one page back, towards
    // lower positions.
    if (int(id) >= kFirstPageCommand && int(id) <= kFirstPageCommand + 7)
        return code != QVN_CLICKED || PageStep(int(id));
    if (id == kParentFolderCommand && code == QVN_CLICKED) {
        if (CAppListView* list = m_paneHost ? m_paneHost->GetListPane() : nullptr)
            list->GoToParentFolder();
        // A click counts as handled even without a list pane; other notifications of this button
        // are passed on.
        return true;
    }
    return false;
}

// The file manager.

CFileManager::CFileManager(QWidget* parent)
    : CInputFrameWnd(parent)
{
    setWindowTitle(QString::fromStdString(res::StringOrError(2569)));
}

CFileManager::~CFileManager()
{
    // Empties the slot before the base destructor deletes the panes, so code that asks the
    // registry while they close finds no frame.
    if (s_fileManager == this)
        s_fileManager = nullptr;
}

bool CFileManager::LoadFrameBitmaps()
{
    ExplorerHost* host = GetExplorerHost();
    if (!host)
        return false;
    struct Load {
        FrameSkinSlot slot;
        const char* name;
    };
    // The frame's own pictures first; the edge pictures only when they loaded.
    static const Load kFrame[] = { { LeftBackground, "bitmaps\\filemanagerleftu.bmp" },
        { LeftTrack, "bitmaps\\FilemanagerLeftH.bmp" }, { LeftThumb, "bitmaps\\filemanagerLeftD.bmp" },
        { TopBackground, "bitmaps\\InputTop.bmp" }, { TopHover, "bitmaps\\FilemanagerTopH.bmp" },
        { TopPressed, "bitmaps\\FilemanagerTopD.bmp" } };
    static const Load kEdges[] = { { BottomBackground, "bitmaps\\InputBottomU.bmp" },
        { RightBackground, "bitmaps\\InputRightU.bmp" }, { BottomThumb, "bitmaps\\InputBottomD.bmp" },
        { RightThumb, "bitmaps\\InputRightD.bmp" }, { BottomTrack, "bitmaps\\InputBottomH.bmp" },
        { RightTrack, "bitmaps\\InputRightH.bmp" } };
    // Stops at the first picture that fails; those already loaded stay in their slots, but
    // m_allEdgeBitmaps remains false.
    for (const Load& load : kFrame)
        if (!host->LoadSkinBitmap(load.name, m_pictures[size_t(load.slot)]))
            return false;
    for (const Load& load : kEdges)
        if (!host->LoadSkinBitmap(load.name, m_pictures[size_t(load.slot)]))
            return false;
    m_allEdgeBitmaps = true;
    return true;
}

bool CFileManager::OnCreateClient(int frameIndex)
{
    // Must come first: the placement reads the picture sizes, and the controls are created with
    // pointers to these pictures.
    if (!LoadFrameBitmaps())
        return false;
    ComputeFramePlacement();
    if (!CInputFrameWnd::OnCreateClient(frameIndex))
        return false;
    GetSkinRect("INPUT_SECTION", "FILEMANAGER_PATHDISPL", m_pathRect, 1, 0);
    win::RECT colour { 232, 233, 235, 0 };
    // The rectangle serves as a colour, with left, top and right as red, green and blue. Without
    // the skin entry m_pathColour keeps its default, which is the same 232, 233, 235.
    if (GetSkinRect("INPUT_SECTION", "FILEMANAGER_PATHDSP_CLR", colour, 1, 0))
        m_pathColour = QColor(colour.left, colour.top, colour.right);
    GetSkinRect("INPUT_SECTION", "FILEMANAGER_PARENT", m_parentRect, 1, 0);
    m_parentButton = new QV_UniButton(this);
    m_parentButton->Create(int(kParentFolderCommand), Picture(TopBackground), Picture(TopPressed), QString(), 0,
        nullptr, nullptr, nullptr, m_parentRect.left, m_parentRect.top, m_parentRect.right, m_parentRect.bottom);
    m_parentButton->SetHoverBitmap(Picture(TopHover), m_parentRect.left, m_parentRect.top, m_parentRect.right,
        m_parentRect.bottom);
    m_parentButton->show();
    // After a path is entered the field is set again from the folder the pane reports, so it
    // follows the list and not the typed text.
    m_pathBar = new CPathBarEdit(this, [this](const std::string& path) {
        ShowFolder(path);
        UpdatePathDisplay();
    });
    m_pathBar->SetTextColour(m_pathColour);
    m_pathBar->show();
    // Earlier layout calls returned at once because the parent button did not exist, so the first
    // real layout happens here.
    LayoutControls();
    UpdatePathDisplay();
    return true;
}

void CFileManager::LayoutControls()
{
    if (!m_parentButton)
        return;
    win::RECT const r = ScaleSkinRect(m_parentRect, m_placement.xScale, m_placement.yScale);
    QPoint const origin = FrameArea().topLeft();
    m_parentButton->setGeometry(origin.x() + r.left, origin.y() + r.top, r.right - r.left, r.bottom - r.top);
    if (m_pathBar) {
        win::RECT const p = ScaleSkinRect(m_pathRect, m_placement.xScale, m_placement.yScale);
        m_pathBar->setGeometry(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top)
                                   .translated(FrameArea().topLeft())
                                   .adjusted(4, 0, -4, 0));
        QFont font("Liberation Sans");
        // The text height follows the vertical scale but is at least 12 pixels: scale 1.0 gives 9
        // + 3 = 12, 1.5 gives 14 + 3 = 17, and 0.5 gives 5, raised to 9, plus 3.
        font.setPixelSize(std::max(9, int(9.0f * m_placement.yScale + 0.5f)) + 3);
        m_pathBar->setFont(font);
    }
}

void CFileManager::UpdatePathDisplay()
{
    if (!m_paneHost)
        return;
    xAppPath const folder = m_paneHost->GetPaneFolder(1);
    // When the pane has no folder, the last known path stays on display.
    if (!folder.IsEmpty())
        m_pathText = folder.Path();
    if (m_pathBar)
        m_pathBar->SetShownFolder(m_pathText);
    update();
}

void CFileManager::paintEvent(QPaintEvent* event)
{
    CInputFrameWnd::paintEvent(event);
    win::RECT const r = ScaleSkinRect(m_pathRect, m_placement.xScale, m_placement.yScale);
    QRect const box = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top).translated(FrameArea().topLeft());
    // The path bar's field shows the folder once it exists.
    if (box.isEmpty() || m_pathText.empty() || m_pathBar)
        return;
    QPainter p(this);
    QFont font("Liberation Sans");
    font.setPixelSize(std::max(9, int(9.0f * m_placement.yScale + 0.5f)) + 3);
    p.setFont(font);
    p.setPen(m_pathColour);
    // The 8 pixels are the 4 pixel inset on both sides. Cutting in the middle keeps the drive and
    // the last folder name readable.
    QString const text = p.fontMetrics().elidedText(QString::fromStdString(m_pathText), Qt::ElideMiddle, box.width() - 8);
    p.drawText(box.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// The registry.

CInputFrameWnd* GetInputFrame(int index) { return index == 0 ? s_fileManager.data() : nullptr; }

int GetInputFrameIndex(const CInputFrameWnd* frame)
{
    // The null test matters: with an empty slot a null frame would otherwise compare equal and
    // give 0.
    return frame && frame == s_fileManager.data() ? 0 : -1;
}

CInputFrameWnd* GetCurrentInputFrame() { return GetInputFrame(0); }

bool CreateFileManager()
{
    ExplorerHost* host = GetExplorerHost();
    if (s_fileManager)
        return true;
    if (!host || !host->MainWindow())
        return false;
    auto* frame = new CFileManager(host->MainWindow());
    // An explicit hide keeps Qt from showing the frame along with the main window.
    frame->hide();
    // Registered before its client is built, so GetInputFrame(0) already finds the frame while the
    // panes are being made. A failure empties the slot again before the delete.
    s_fileManager = frame;
    if (!frame->OnCreateClient(0)) {
        s_fileManager = nullptr;
        delete frame;
        return false;
    }
    return true;
}

bool ShowFileManager()
{
    if (!CreateFileManager())
        return false;
    // The style comes before the placement, because PlaceBesideMainWindow asks isWindow to choose
    // between parent and screen coordinates.
    UpdateInputFrameStyle(0);
    PlaceInputFrame(0);
    ShowInputFrame(0, true);
    RefreshInputFrameSwitch();
    return true;
}

void RefreshInputFrameSwitch()
{
    // The current frame's bookmark bar builds its buttons.
    CInputFrameWnd* frame = GetCurrentInputFrame();
    CResourceDisplay* host = frame ? frame->PaneHost() : nullptr;
    if (CDirectoryView* bar = host ? host->GetBookmarkPane() : nullptr)
        bar->RebuildButtons();
}

void DestroyFileManager()
{
    // Harmless with an empty slot, as deleting null does nothing.
    delete s_fileManager.data();
    s_fileManager = nullptr;
}

void PlaceInputFrame(int index)
{
    if (CInputFrameWnd* frame = GetInputFrame(index))
        frame->PlaceBesideMainWindow();
}

void ShowInputFrame(int index, bool show)
{
    if (CInputFrameWnd* frame = GetInputFrame(index)) {
        frame->setVisible(show);
        // Brings the frame above its sibling widgets, or above other windows when it is one
        // itself. Hiding keeps the frame and its panes alive.
        if (show)
            frame->raise();
    }
}

void ShowFolderInFileManager(int, const std::string& path)
{
    if (CInputFrameWnd* frame = GetCurrentInputFrame())
        frame->ShowFolder(path);
}

} // namespace vistrel
