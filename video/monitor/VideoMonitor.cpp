/*
 * Runs the video monitor window: a skin around a video area that shows the frame buffer, or a
 * media picture in its place. Size messages lead to OnSize, which derives the margins and the
 * frame size, resizes the buffers and has the current picture drawn again. Drawing into the
 * buffers and showing them are separate steps: a change ends in Invalidate, and PaintBackground
 * later copies the frame to the window under the render lock. Mouse messages are shared out
 * between the close button, the full-screen button, the clipping band and dragging a floating
 * window. The current window is held in s_monitor, which DrawObjectPreview and the display target
 * read.
 */
#include "video/monitor/VideoMonitor.h"

#include "audio/PlaybackUnit.h"
#include "controls/SkinFiles.h"
#include "controls/SkinPicture.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"
#include "imaging/PictureProjects.h"
#include "video/PictureClipping.h"
#include "video/Titles.h"
#include "video/fullscreen/FullScreenPresent.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <filesystem>
#include <cmath>

namespace vistrel {

using namespace ui;

namespace {

CGraphics* s_monitor = nullptr;

constexpr int kCaptionHeight = 20;
constexpr int kBorder = 3;
// The default left and right margins plus 360, 402 in all: PaintBackground scales no more than
// this many columns of the skin picture.
constexpr int kSkinSourceWidth = 28 + 14 + 360;
// A COLORREF keeps blue in its high byte and red in its low one, so these values read backwards
// against the # notation.
constexpr win::COLORREF kCaptionColour = 0x2B2725; // panel #25272B
constexpr win::COLORREF kBorderColour = 0x453F3B; // separator #3B3F45
constexpr win::COLORREF kTextColour = 0xEBE9E8; // text #E8E9EB

// Looks the monitor up on each request instead of keeping a pointer, so it answers with an empty
// target once the window is gone.
class MonitorTargets final : public DisplayTargets {
public:
    DisplayTarget GetDisplayTarget() override
    {
        if (!s_monitor)
            return {};
        return { kTargetMonitor, s_monitor, s_monitor->VideoArea(), s_monitor };
    }
};
MonitorTargets s_targets;

} // namespace

CGraphics* VideoMonitor() { return s_monitor; }

// Searches every slideshow of the engine, in list order, and stops at the first hit.
// SelectedObjectOf below does the same for one project only.
PlayListEntry* FindSelectedObject()
{
    EngineInfo* engine = Engine();
    if (!engine)
        return nullptr;
    for (ListNode* p = FirstNode(&engine->slideshows); p; p = NextNode(p))
        for (ListNode* t = FirstNode(&AsProjekt(p)->tracks); t; t = NextNode(t))
            for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n))
                if (AsEntry(n)->flags & kEntrySelected)
                    return AsEntry(n);
    return nullptr;
}

void DrawObjectPreview(PlayListEntry* object, int32_t position, int32_t flags)
{
    // Taken before the buffers are fetched and held until the object is drawn, because
    // PaintBackground reads the same frame under this lock.
    win::CriticalSectionGuard guard(RenderLock());
    CGraphics* monitor = VideoMonitor();
    if (!monitor)
        return;
    DrawObjectPicture(object, position, monitor, monitor->VideoArea(), monitor->Buffers(), flags);
}

namespace {

// The first selected object of the project's tracks, in track and list
// order, or null.
PlayListEntry* SelectedObjectOf(ProjektInfo* project)
{
    if (!project)
        return nullptr;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n))
            if (AsEntry(n)->flags & kEntrySelected)
                return AsEntry(n);
    return nullptr;
}

} // namespace

MonitorSkin LoadMonitorSkin(double scale)
{
    MonitorSkin skin;
    skin.scaleX = skin.scaleY = scale;
    std::shared_ptr<const SkinPicture> background;
    win::RECT piece {};
    SkinFolder(); // fills the program folder's skin from the shipped one
    // The conditions run in order and stop at the first failure. The skin then goes back with its
    // scale set but no picture, which PaintBackground answers with a plain fill, and the button
    // rectangle is not looked up.
    if (!std::filesystem::exists(ResolveProgramFile("bitmaps\\MainFrameBkgU.bmp"))
        || !(background = LoadSharedBitmapFile("bitmaps\\MainFrameBkgU.bmp", true))
        || !GetSkinRect("VIDEO_MONITOR", "VIDEO_MONITOR_BKG", piece, 1, 0))
        return skin;
    SkinPicture cut;
    if (ExtractDibRect(&cut, background.get(), piece.left, piece.top, piece.right, piece.bottom))
        skin.picture = cut.ToImage();
    win::RECT button {};
    if (GetSkinRect("VIDEO_MONITOR", "BUTTON_FULLSCREEN", button, 1, 0))
        skin.fullScreenButton = button;
    return skin;
}

win::RECT CalcDockedMonitorRect(const MonitorSkin& skin, QPoint clientOrigin, int32_t topBarHeight)
{
    auto width = int32_t(std::lround(skin.picture.width() * skin.scaleX));
    auto height = int32_t(std::lround(skin.picture.height() * skin.scaleY));
    // A small scale can round the height down to 0, and the unscaled height is used then. Without
    // a skin picture both sizes are 0 and the rectangle is empty.
    if (height == 0)
        height = skin.picture.height();
    int32_t const left = clientOrigin.x();
    int32_t const top = clientOrigin.y() + topBarHeight;
    return { left, top, left + width, top + height };
}

CGraphics::CGraphics(QWidget* parent, const MonitorSkin& skin)
    : MessageWindow<QDialog>(parent)
    , m_skin(skin)
{
    s_monitor = this;
    RegisterDisplayTargets(&s_targets);
    setModal(false);
    setMouseTracking(true);
    // A monitor made with a parent starts docked, one without starts as a floating window.
    SetDocked(parent != nullptr);
}

CGraphics::~CGraphics()
{
    // Only the window still on record clears the registration, so destroying an earlier monitor
    // after a later one was made leaves the later one in place.
    if (s_monitor == this) {
        RegisterDisplayTargets(nullptr);
        s_monitor = nullptr;
    }
}

void CGraphics::SetDocked(bool docked)
{
    m_docked = docked;
    // Fixed-size mode gets a frame even when docked. The frame is drawn by PaintNonClient inside
    // these margins, since the window itself is frameless; empty margins turn that drawing off.
    bool const framed = !docked || m_fixedSize;
    // Qt hides a widget when its window flags are changed, so it has to be shown again afterwards
    // to be seen.
    setWindowFlags(framed ? Qt::Window | Qt::FramelessWindowHint : Qt::Widget | Qt::FramelessWindowHint);
    SetNonClientMargins(framed ? QMargins(kBorder, kCaptionHeight, kBorder, kBorder) : QMargins());
    SetMonitorCaption();
}

void CGraphics::SetFixedSize(bool on)
{
    m_fixedSize = on;
    SetDocked(m_docked);
    // The mode changes the margins without changing the window's size, so no size message can be
    // relied on. OnSize is called directly with the client size, which is the window less the
    // non-client margins just set.
    OnSize(width() - NonClientMargins().left() - NonClientMargins().right(),
        height() - NonClientMargins().top() - NonClientMargins().bottom());
}

void CGraphics::SetMonitorCaption()
{
    std::string const caption = MonitorCaption(MonitorFrameWidth(), MonitorFrameHeight());
    sendMessage(WM_SETTEXT, 0, LPARAM(caption.c_str()));
    InvalidateNonClient();
}

// In client coordinates, which do not include the caption and borders; painting adds the
// non-client margins to get window coordinates.
win::RECT CGraphics::VideoArea() const
{
    return { m_margins.left, m_margins.top, m_margins.left + MonitorFrameWidth(), m_margins.top + MonitorFrameHeight() };
}

void CGraphics::BlankMonitor()
{
    {
        // The inner block releases the lock before the repaint is requested, so it is held only
        // while the pixels are cleared.
        win::CriticalSectionGuard guard(RenderLock());
        if (PackedDIB* frame = Buffers().frame)
            FillDIB24(frame, 0, 0, 0);
    }
    Invalidate();
}

void CGraphics::PresentFrame(const PackedDIB*, const win::RECT&, ProjektInfo*)
{
    // While a slideshow plays full screen its window covers the screen and
    // shows every frame: the monitor behind it is not painted again for
    // each (its buffer holds the last frame until it is next drawn).
    if (ThePlaybackState().fullScreenPlaying)
        return;
    // The frame is the one of our own buffers; the paint shows it.
    if (!m_mediaPlaying)
        m_mediaPicture = QImage();
    Invalidate();
}

// With `playing` set the picture stays over the renderer's frames until EndMediaPicture. Without
// it, the next PresentFrame outside full-screen playback removes the picture.
void CGraphics::ShowMediaPicture(const QImage& picture, bool playing)
{
    m_mediaPicture = picture;
    m_mediaPlaying = playing;
    Invalidate();
}

// The frame buffer was not touched by the media picture, so the next paint shows whatever it
// holds.
void CGraphics::EndMediaPicture()
{
    m_mediaPicture = QImage();
    m_mediaPlaying = false;
    Invalidate();
}

void CGraphics::closeEvent(QCloseEvent* event) { event->ignore(); }

void CGraphics::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Activation changes are reported on loss as well as on gain, and only the gain should raise
    // the tool windows. A docked monitor is not a window of its own and is left out.
    if (event->type() == QEvent::ActivationChange && isWindow() && isActiveWindow())
        Audio().RaiseToolWindows();
}

void CGraphics::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->text() == QLatin1String(" ") && CurrentProjekt)
        Audio().TogglePlayback(CurrentProjekt, 0);
    MessageWindow<QDialog>::keyPressEvent(event);
}

// Takes the client size, without caption and borders. At scale 1 with the default margins, 362 x
// 290 gives a frame of 320 x 240. A client too small for its margins leaves the buffers and the
// frame size as they were, but the later steps still run.
void CGraphics::OnSize(int32_t clientWidth, int32_t clientHeight)
{
    m_margins = MonitorMarginsFor(m_skin.scaleX, m_skin.scaleY, m_fixedSize);
    SetCurrentMonitorMargins(m_margins);
    win::SIZE const frame = MonitorFrameSizeFor(clientWidth, clientHeight, m_margins);
    if (frame.cx > 0 && frame.cy > 0) {
        // The buffers are resized before the new frame size is published, and both come before the
        // redraw further down, which needs them to agree.
        Resize(frame.cx, frame.cy);
        SetMonitorFrameSize(frame.cx, frame.cy);
        Invalidate();
    }
    ++m_sizeCount;
    QSize const client(clientWidth, clientHeight);
    // The first two size messages come while the window is made.
    if (m_sizeCount >= 3 && m_lastClient.isValid()) {
        // Clippings are converted from the old client size to the new one, which is why the
        // previous size is kept in m_lastClient.
        RescaleObjectClippings(
            CurrentProjekt, m_lastClient.width(), m_lastClient.height(), clientWidth, clientHeight);
        // Titles are rendered for the new frame size and the decoded pictures dropped before
        // anything is drawn, so that the redraw below does not reuse pictures decoded for the old
        // size.
        RerenderTitles(MonitorFrameWidth(), MonitorFrameHeight());
        FreeDecodedPictures();
        // A selected object is shown alone, at its first frame; else the
        // frame at the play cursor.
        if (PlayListEntry* selected = SelectedObjectOf(CurrentProjekt))
            DrawObjectPreview(selected, selected->sourceStart, 0);
        else
            RenderCurrentFrame(CurrentProjekt);
    }
    // The caption follows every change of the frame size, as the window
    // manager's size tracking refreshes it.
    SetMonitorCaption();
    // Stored last, because the rescaling above needs the former value. It is stored on the first
    // two calls too, which gives the third one a size to start from.
    m_lastClient = client;
}

// In window coordinates. With a 20-pixel caption the button is 16 pixels square and starts 21
// pixels from the right edge. Without a caption its size is 0, so no point is ever inside it.
QRect CGraphics::CloseButtonRect() const
{
    QMargins const m = NonClientMargins();
    int const size = std::max(m.top() - 4, 0);
    return QRect(width() - m.right() - size - 2, 2, size, size);
}

QRect CGraphics::FullScreenButtonRect() const
{
    const win::RECT& r = m_skin.fullScreenButton;
    if (r.right <= r.left || r.bottom <= r.top)
        return {};
    // A QRect made from two points includes the second one, hence the -1. At scale 1.5 a button
    // from 10 to 30 covers columns 15 to 44, 30 pixels wide. Without a button in the skin, the
    // empty result above matches no click.
    return QRect(QPoint(int(std::lround(r.left * m_skin.scaleX)), int(std::lround(r.top * m_skin.scaleY))),
        QPoint(int(std::lround(r.right * m_skin.scaleX)) - 1, int(std::lround(r.bottom * m_skin.scaleY)) - 1));
}

// Paints back to front in window coordinates: the skin, then the media picture or the frame, then
// the clipping band. The band has to come last because it inverts what is already there.
void CGraphics::PaintBackground(gdi::DeviceContext& dc)
{
    QMargins const nc = NonClientMargins();
    win::RECT const client = GetClientRect();
    QRect const clientArea(nc.left(), nc.top(), client.right, client.bottom);
    // Every frame of a playback repaints the monitor, at full-screen sizes
    // too: the skin scaled to the client area and the frame in the window's
    // pixel format are kept between paints, so that a paint copies pixels
    // and makes no pictures of its own.
    if (!m_skin.picture.isNull()) {
        dc.SetStretchBltMode(gdi::HALFTONE);
        if (!clientArea.isEmpty()) {
            // The cached skin is remade when the client size changes or the skin picture is
            // replaced; a QImage's cache key changes with its contents.
            if (m_scaledSkin.size() != clientArea.size() || m_scaledSkinKey != m_skin.picture.cacheKey()) {
                int const sourceWidth = std::min(kSkinSourceWidth, m_skin.picture.width());
                m_scaledSkin = m_skin.picture.copy(QRect(0, 0, sourceWidth, m_skin.picture.height()))
                                   .scaled(clientArea.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   .convertToFormat(QImage::Format_RGB32);
                m_scaledSkinKey = m_skin.picture.cacheKey();
            }
            QPainter& painter = dc.Painter();
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(clientArea.topLeft(), m_scaledSkin);
            dc.MarkDrawn(clientArea);
        }
    } else {
        dc.FillSolidRect(nc.left(), nc.top(), client.right, client.bottom, kCaptionColour);
    }
    // The renderer's frames, during playback too, reach the window through
    // this paint (PresentFrame asks for it): the frame buffer holds the
    // frame last rendered, and it stays shown once playback ends. A media
    // preview's picture stands in its place.
    win::RECT const area = VideoArea();
    if (!m_mediaPicture.isNull()) {
        // The picture is not scaled: what exceeds the area is cut off at the right and bottom. A
        // picture of 400 x 200 in an area of 320 x 240 shows its left 320 columns over 200 rows,
        // with the skin left visible below.
        int const w = std::min<int>(area.right - area.left, m_mediaPicture.width());
        int const h = std::min<int>(area.bottom - area.top, m_mediaPicture.height());
        dc.DrawImage(QRect(nc.left() + area.left, nc.top() + area.top, w, h), m_mediaPicture, QRect(0, 0, w, h));
    } else {
        // Held through the conversion and the drawing, so that no other holder of the lock can
        // change the frame or resize the buffers halfway through a paint.
        win::CriticalSectionGuard guard(RenderLock());
        const PackedDIB* frame = Buffers().frame;
        // A frame that is missing, empty or not 24-bit is skipped, which leaves the background in
        // the video area.
        if (frame && DIBBitCount(frame) == 24 && DIBWidth(frame) > 0 && DIBHeight(frame) > 0) {
            QSize const size(DIBWidth(frame), DIBHeight(frame));
            // The converted image is reused while the frame keeps its size, so playback does not
            // allocate one for each paint.
            if (m_shownFrame.size() != size) {
                m_shownFrame = QImage(size, QImage::Format_RGB32);
                m_shownFrame.fill(Qt::black);
            }
            ConvertFrameToSurface(frame, m_shownFrame.bits(), int32_t(m_shownFrame.bytesPerLine()), size.width(),
                size.height(), SurfaceFormat { 32, 0, true });
            int const w = std::min<int>(area.right - area.left, size.width());
            int const h = std::min<int>(area.bottom - area.top, size.height());
            if (w > 0 && h > 0) {
                QRect const target(nc.left() + area.left, nc.top() + area.top, w, h);
                QPainter& painter = dc.Painter();
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(target, m_shownFrame, QRect(0, 0, w, h));
                dc.MarkDrawn(target);
            }
        }
    }
    DrawBand(dc);
}

void CGraphics::DrawBand(gdi::DeviceContext& dc)
{
    if (!m_bandActive)
        return;
    QMargins const nc = NonClientMargins();
    // The corners are client coordinates in the order they were dragged, so they are sorted here:
    // a drag up or to the left gives a second corner smaller than the first.
    int const left = std::min(m_x1, m_x2) + nc.left();
    int const top = std::min(m_y1, m_y2) + nc.top();
    int const right = std::max(m_x1, m_x2) + nc.left();
    int const bottom = std::max(m_y1, m_y2) + nc.top();
    // Inverted lines: the top and bottom edges, then the sides between them.
    dc.BitBlt(left, top, right - left + 1, 1, dc, 0, 0, gdi::DSTINVERT);
    // Each pixel may be inverted only once, since a second inversion would restore it. The sides
    // therefore leave out the corner rows, and edges that coincide are drawn once. A band from
    // (10, 10) to (14, 13) has two rows of 5 pixels and two sides of 2.
    if (bottom > top)
        dc.BitBlt(left, bottom, right - left + 1, 1, dc, 0, 0, gdi::DSTINVERT);
    if (bottom - top > 1) {
        dc.BitBlt(left, top + 1, 1, bottom - top - 1, dc, 0, 0, gdi::DSTINVERT);
        if (right > left)
            dc.BitBlt(right, top + 1, 1, bottom - top - 1, dc, 0, 0, gdi::DSTINVERT);
    }
}

void CGraphics::OnClippingMouseMove(QPoint point)
{
    if (PictureClippingMode != kClippingModeNone && !m_bandActive) {
        setCursor(PictureClippingMode == kClippingModeProportional ? Qt::SizeFDiagCursor : Qt::CrossCursor);
        Shell().SetStatusText("");
    }
    if (!m_bandActive)
        return;
    win::RECT const area = VideoArea();
    // The right and bottom limits are one past the last pixel, so that a drag from edge to edge
    // measures the full frame, 320 and not 319.
    m_x2 = std::clamp<int32_t>(point.x(), area.left, area.right);
    m_y2 = std::clamp<int32_t>(point.y(), area.top, area.bottom);
    // The height follows the signed width, so a drag to the left also goes up. In a 320 x 240
    // frame, 100 pixels to the right give 75 down.
    if (PictureClippingMode == kClippingModeProportional && MonitorFrameWidth() > 0)
        m_y2 = m_y1 + (m_x2 - m_x1) * MonitorFrameHeight() / MonitorFrameWidth();
    // The paint erases the old band with the frame and inverts the new one.
    Invalidate();
}

// Starts a band in every clipping mode, even with no tool chosen; the release then drops it
// without clipping anything. A press outside the video area leaves m_bandActive unset, and
// WindowProc goes by that flag.
void CGraphics::OnClippingButtonDown(QPoint point)
{
    win::RECT const area = VideoArea();
    if (point.x() < area.left || point.x() >= area.right || point.y() < area.top || point.y() >= area.bottom)
        return;
    m_x1 = m_x2 = point.x();
    m_y1 = m_y2 = point.y();
    m_bandActive = true;
    // With the mouse captured, moves and the release still arrive when the pointer leaves the
    // window, so the band is not left open.
    SetCapture();
    Invalidate();
}

void CGraphics::OnClippingButtonUp(WPARAM keys)
{
    if (!m_bandActive)
        return;
    ReleaseCapture();
    m_bandActive = false;
    Invalidate();
    if (PictureClippingMode == kClippingModeNone)
        return;
    // Client coordinates become frame coordinates by taking off the margins. With margins of 28
    // and 21, a drag from (128, 96) back to (28, 21) gives the position (0, 0) and the size 100 x
    // 75.
    m_selection = { std::min(m_x1, m_x2) - m_margins.left, std::min(m_y1, m_y2) - m_margins.top,
        std::abs(m_x2 - m_x1), std::abs(m_y2 - m_y1) };
    if (PictureClippingMode == kClippingModeFree || PictureClippingMode == kClippingModeProportional)
        SetObjectClipping(CurrentProjekt, m_selection.x, m_selection.y, m_selection.width, m_selection.height);
    // Ctrl keeps the tool for the next drag.
    if (!(keys & MK_CONTROL)) {
        PictureClippingMode = kClippingModeNone;
        setCursor(Qt::ArrowCursor);
    }
    RenderCurrentFrame(CurrentProjekt);
}

void CGraphics::OnClippingDoubleClick()
{
    ResetObjectClipping(FindSelectedObject());
    PictureClippingMode = kClippingModeNone;
    setCursor(Qt::ArrowCursor);
    RenderCurrentFrame(CurrentProjekt);
}

void CGraphics::PaintNonClient(gdi::DeviceContext& dc)
{
    QMargins const m = NonClientMargins();
    if (m.isNull())
        return;
    dc.FillSolidRect(0, 0, width(), m.top(), kCaptionColour);
    dc.FillSolidRect(0, m.top(), m.left(), height() - m.top(), kBorderColour);
    dc.FillSolidRect(width() - m.right(), m.top(), m.right(), height() - m.top(), kBorderColour);
    dc.FillSolidRect(0, height() - m.bottom(), width(), m.bottom(), kBorderColour);
    QFont font("Liberation Sans");
    font.setPixelSize(std::max(m.top() - 8, 8));
    dc.SelectFont(font);
    dc.SetTextColor(kTextColour);
    dc.SetBkMode(gdi::TRANSPARENT);
    // The text ends 25 pixels before the right edge and so stays clear of the close button, which
    // begins 21 pixels before it.
    dc.DrawText(windowTitle().toStdString(), win::RECT { 5, 0, width() - 25, m.top() },
        gdi::DT_SINGLELINE | gdi::DT_VCENTER | gdi::DT_END_ELLIPSIS | gdi::DT_NOPREFIX);
    // The close button: a cross in the text colour, on a lighter ground
    // while it is held down.
    if (m_closePressed) {
        QRect const r = CloseButtonRect();
        dc.FillSolidRect(r.left(), r.top(), r.width(), r.height(), kBorderColour);
    }
    // The inset of 4 on each side leaves a cross of 8 x 8 pixels in a 16-pixel button.
    QRect const close = CloseButtonRect().adjusted(4, 4, -4, -4);
    QPainter& p = dc.Painter();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xE8, 0xE9, 0xEB), 1.5));
    p.drawLine(close.topLeft(), close.bottomRight());
    p.drawLine(close.topRight(), close.bottomLeft());
    dc.MarkDrawn(QRect(0, 0, width(), m.top()));
}

LRESULT CGraphics::WindowProc(win::UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        OnSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ERASEBKGND:
        // The erase message carries the device context, and the whole client area is painted from
        // it. WM_PAINT has nothing left to draw and only reports itself handled.
        if (auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam)) {
            PaintBackground(*dc);
            return 1;
        }
        break;
    case WM_PAINT:
        return 0;
    case WM_NCPAINT: {
        auto dc = GetDC();
        PaintNonClient(*dc);
        return 0;
    }
    case WM_CLOSE:
        // Never closed by a close request; the caption's button hides it.
        return 0;
    case WM_NCLBUTTONDOWN: {
        // Non-client messages carry screen coordinates; subtracting the window's position gives
        // the window coordinates that CloseButtonRect uses.
        QPoint const point = QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)) - pos();
        if (CloseButtonRect().contains(point)) {
            // Pressed until the button is released over it or the mouse
            // leaves it.
            m_closePressed = true;
            SetCapture();
            InvalidateNonClient();
            return 0;
        }
        break;
    }
    case WM_LBUTTONDOWN: {
        QPoint const point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // Tested before the clipping tools, so the button works in every clipping mode. The
        // command is posted, so it runs after this message has been dealt with, and the click is
        // used up even when the parent takes no messages.
        if (FullScreenButtonRect().contains(point)) {
            if (auto* host = dynamic_cast<ui::MessageTarget*>(parentWidget()))
                host->postMessage(WM_COMMAND, kFullScreenPlaybackCommand);
            return 0;
        }
        OnClippingButtonDown(point);
        if (m_bandActive)
            return 0;
        if (!m_docked) {
            // Outside the video area a floating monitor is dragged by its skin.
            QPoint const screen = mapToGlobal(ClientToWindow(point));
            // The press is passed on as one on the caption, in screen coordinates as that message
            // requires, and the base class handles the drag.
            return MessageWindow<QDialog>::WindowProc(
                WM_NCLBUTTONDOWN, WPARAM(HTCAPTION), MAKELPARAM(screen.x(), screen.y()));
        }
        break;
    }
    case WM_MOUSEMOVE:
        if (m_closePressed) {
            // Captured moves arrive in client coordinates, while the button lies in the caption
            // above the client area, so the point is converted first.
            QPoint const point = ClientToWindow(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
            if (!CloseButtonRect().contains(point)) {
                m_closePressed = false;
                ReleaseCapture();
                InvalidateNonClient();
            }
            return 0;
        }
        OnClippingMouseMove(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        if (m_bandActive)
            return 0;
        break;
    case WM_LBUTTONUP:
        // Leaving the button has already cleared the flag, so a release that finds it set counts
        // as a click. The window is hidden and not destroyed, which keeps its buffers and its
        // registration.
        if (m_closePressed) {
            m_closePressed = false;
            ReleaseCapture();
            InvalidateNonClient();
            hide();
            return 0;
        }
        if (m_bandActive) {
            OnClippingButtonUp(wParam);
            return 0;
        }
        break;
    case WM_LBUTTONDBLCLK:
        OnClippingDoubleClick();
        return 0;
    default:
        break;
    }
    return MessageWindow<QDialog>::WindowProc(message, wParam, lParam);
}

} // namespace vistrel
