/*
 * Runs a single skinned transport strip inside the main window and couples its slider to the
 * active project. The constructor records the window in s_transport, which the free functions here
 * read; those that update the display do nothing while it is null. ShowTransportWindow sets up the
 * window, its controls and then the row of buttons. Slider messages arrive in WindowProc and go
 * through SeekFromTransport to the start marker, while ShowTransportPosition brings positions back
 * without notification, so the two directions do not feed each other. Button clicks leave through
 * OnCmdMsg to the host.
 */
#include "shell/arranger/TransportWnd.h"

#include "controls/SkinFiles.h"
#include "editing/ArrangementQueries.h"
#include "editing/Markers.h"
#include "engine/core/Messages.h"
#include "shell/mainframe/SkinScale.h"
#include "shell/arranger/TransportButtons.h"

#include <QCloseEvent>
#include <QEvent>

#include <memory>

namespace shell {

using namespace vistrel;

namespace {

    CTransport* s_transport = nullptr;

    constexpr const char* kSection = "TRANSPORT_CONTROL";
    // Window style bit of a static that reports clicks.
    constexpr uint32_t SS_NOTIFY = 0x100;
    constexpr uint32_t kCutButtonFlags = 0x2000000;
    constexpr uint32_t kSliderFlags = kFaderHorizontal | kFaderThreePartBar;
    constexpr int kSliderThumbWidth = 40;
    constexpr int kSliderThumbHeight = 8;
    constexpr int kLabelFontHeight = 12;
    constexpr win::COLORREF kLabelColour = 0xFFFFFF;
    constexpr long kPositionLabelText = 2114;
    constexpr size_t kTipMax = 79;

    bool CutPiece(const char* name, const win::RECT& r, SkinPicture& piece)
    {
        std::shared_ptr<const SkinPicture> const picture
            = LoadSharedBitmapFile(std::string("Bitmaps/") + name + ".bmp", true);
        return picture && ExtractDibRect(&piece, picture.get(), r.left, r.top, r.right, r.bottom);
    }

    QV_StaticParams LabelParams(const SkinPicture* background, const win::RECT& r, std::string text)
    {
        QV_StaticParams params;
        params.text = std::move(text);
        params.fontHeight = kLabelFontHeight;
        params.textColor = kLabelColour;
        params.flags = 0;
        params.skin = background;
        params.skinLeft = r.left;
        params.skinTop = r.top;
        params.skinRight = r.right;
        params.skinBottom = r.bottom;
        return params;
    }

} // namespace

// All four pieces are cut with one rectangle, so a control's coordinates fit each of them. The
// chain stops at the first piece that fails and leaves the later ones as they were.
bool CutTransportSkin(TransportSkin& skin)
{
    win::RECT r;
    if (!GetSkinRect(kSection, "TRANSPORT_CONTROL_BKG", r, 1, 0))
        return false;
    return CutPiece("MainFrameBkg", r, skin.background) && CutPiece("MainFrameBkgU", r, skin.normal)
        && CutPiece("MainFrameBkgS", r, skin.pressed) && CutPiece("MainFrameBkgH", r, skin.hover);
}

// A text that begins with "Error #" counts as missing, and the two outputs then keep their old
// values. For example, "Play", a line break and "Start playback" give the status "Play" and the
// tip "Start playback"; without a line break the whole text is the status and the tip is empty.
bool TransportToolTexts(int id, std::string& status, std::string& tip)
{
    const std::string text = TableText(id);
    if (text.rfind("Error #", 0) == 0)
        return false;
    const size_t lineBreak = text.find('\n');
    status = text.substr(0, lineBreak);
    tip = lineBreak == std::string::npos ? std::string() : text.substr(lineBreak + 1);
    if (tip == "%s")
        tip.clear();
    if (tip.size() > kTipMax)
        tip.resize(kTipMax);
    return true;
}

win::RECT CalcTransportRect(const win::RECT& monitor, int pieceWidth, int pieceHeight, double scaleX, double scaleY)
{
    win::RECT r;
    r.left = monitor.left;
    r.top = monitor.bottom;
    r.right = r.left + win::LONG(pieceWidth * scaleX + 0.5);
    r.bottom = r.top + win::LONG(pieceHeight * scaleY + 0.5);
    return r;
}

// The controls are members and also Qt children. Members are destroyed before the QWidget base
// deletes its remaining children, and each takes itself off its parent, so none is deleted twice.
CTransport::CTransport(TransportHost& host)
    : m_host(host)
{
    s_transport = this;
    if (ui::MessageTarget* main = host.MainWindow())
        setParent(&main->Widget());
    for (auto& button : m_buttons)
        button.setParent(this);
    // These stay hidden until PlaceControl shows them, so one whose skin key is missing does not
    // appear.
    for (QWidget* control : std::initializer_list<QWidget*> { &m_cut, &m_label, &m_slider, &m_time }) {
        control->setParent(this);
        control->hide();
    }
    // Created at the size of its background piece, where its parent put it.
    if (const TransportSkin* skin = host.Skin(); skin && !skin->background.IsEmpty())
        resize(int(skin->background.GetWidth() * host.ScaleX() + 0.5),
            int(skin->background.GetHeight() * host.ScaleY() + 0.5));
}

// Runs both for DestroyTransportWindow and when the parent widget deletes its children, so
// s_transport does not outlive the window in either case.
CTransport::~CTransport()
{
    if (s_transport == this)
        s_transport = nullptr;
}

// Moves a control from skin coordinates to its scaled place, shows it and counts it. Called after
// Create, which is given the unscaled rectangle.
bool CTransport::PlaceControl(QWidget& control, const win::RECT& r)
{
    win::RECT scaled;
    ScaleSkinRect(r.left, r.top, r.right, r.bottom, &scaled, m_host.ScaleX(), m_host.ScaleY());
    control.setGeometry(scaled.left, scaled.top, scaled.right - scaled.left, scaled.bottom - scaled.top);
    control.update();
    control.show();
    ++m_controlCount;
    return true;
}

// The status text is kept in the dynamic property "transportStatus", which eventFilter reads when
// the mouse enters the control. With tooltips switched off the status text still works; without a
// table text the control gets neither.
void CTransport::WatchForTips(QWidget& control, int id)
{
    std::string status;
    std::string tip;
    if (!TransportToolTexts(id, status, tip))
        return;
    if (m_host.TooltipsEnabled())
        control.setToolTip(QString::fromStdString(tip));
    control.setProperty("transportStatus", QString::fromStdString(status));
    control.installEventFilter(this);
}

// Each control is created at its unscaled rectangle and then placed. Having no skin, or lacking
// another key, still gives true and leaves a window with fewer controls; only a missing slider key
// gives false, which makes ShowTransportWindow delete the window.
bool CTransport::OnInitDialog()
{
    const TransportSkin* skin = m_host.Skin();
    if (!skin)
        return true;
    win::RECT r;

    if (!GetSkinRect(kSection, "CUT_BUTTON", r, 1, 1))
        return true;
    m_cut.setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    m_cut.Create(kTransportCutButtonId, &skin->normal, &skin->pressed, QString(), kCutButtonFlags, nullptr, nullptr,
        nullptr, r.left, r.top, r.right, r.bottom);
    m_cut.SetHoverBitmap(&skin->hover, r.left, r.top, r.right, r.bottom);
    PlaceControl(m_cut, r);
    WatchForTips(m_cut, kTransportCutButtonId);

    if (!GetSkinRect(kSection, "TRANSPORT_POSITION_TEXT", r, 1, 1))
        return true;
    m_label.setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    m_label.Create(LabelParams(&skin->background, r, TableText(kPositionLabelText)));
    PlaceControl(m_label, r);

    if (!GetSkinRect(kSection, "TRANSPORT_SLIDER", r, 1, 1))
        return false;
    m_slider.setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    m_slider.Create(kTransportSliderId, kTransportSliderMax, 0, 0, this, &skin->normal, &skin->pressed,
        kSliderFlags, r.left, r.top, r.right, r.bottom, kSliderThumbWidth, kSliderThumbHeight);
    PlaceControl(m_slider, r);

    if (!GetSkinRect(kSection, "TRANSPORT_POSITION_SMPTE", r, 1, 1))
        return true;
    m_time.setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    m_time.Create(LabelParams(&skin->background, r, "00:00:00:00"));
    PlaceControl(m_time, r);
    return true;
}

bool CTransport::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter)
        m_host.SetStatusText(watched->property("transportStatus").toString().toStdString());
    return QWidget::eventFilter(watched, event);
}

void CTransport::closeEvent(QCloseEvent* event)
{
    sendMessage(ui::WM_CLOSE);
    event->ignore();
}

ui::LRESULT CTransport::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    switch (message) {
    // The piece is stretched over the whole client area, and the old stretch mode is put back
    // because the device context belongs to the sender. Giving 1 reports the background as done,
    // even when there was nothing to draw.
    case ui::WM_ERASEBKGND: {
        auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam);
        const TransportSkin* skin = m_host.Skin();
        if (dc && skin && !skin->background.IsEmpty()) {
            const win::RECT client = GetClientRect();
            const int w = skin->background.GetWidth();
            const int h = skin->background.GetHeight();
            const int oldMode = dc->SetStretchBltMode(gdi::HALFTONE);
            skin->background.StretchDraw(*dc, 0, 0, client.right, client.bottom, 0, 0, w, h);
            dc->SetStretchBltMode(oldMode);
        }
        return 1;
    }
    case ui::WM_CLOSE:
        return 0;
    case ui::WM_MOUSEMOVE:
        if (m_helpPicture) {
            m_host.HideHelpPicture();
            m_helpPicture = false;
        }
        m_host.SetStatusText(std::string());
        break;
    // While the slider moves, the marker follows with dragEnd false; the end of the drag sends its
    // value with true.
    case UM_FADER_HCHANGED:
        if (wParam == kTransportSliderId)
            SeekFromTransport(int(lParam), false);
        return 0;
    case UM_FADER_DRAGEND:
        if (wParam == kTransportSliderId)
            SeekFromTransport(int(lParam), true);
        return 0;
    default:
        break;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

bool CTransport::OnCmdMsg(win::UINT id, int code)
{
    return code == QVN_CLICKED && m_host.RouteCommand(id);
}

CTransport* TransportWindow() { return s_transport; }

CTransport* ShowTransportWindow(TransportHost& host)
{
    if (!host.MainWindow() || s_transport)
        return nullptr;
    // Owned by the main window, which deletes it with itself.
    auto* transport = new CTransport(host);
    // Deleting the window clears s_transport through the destructor, so a later call can try
    // again.
    if (!transport->OnInitDialog()) {
        delete transport;
        return nullptr;
    }
    LayoutTransportWindow();
    if (const TransportSkin* skin = host.Skin()) {
        // The six buttons lie one after another in the window's array, so the address of button 0
        // serves as the start of the row. Only those that were made get tips.
        const int made = CreateTransportButtons(&skin->normal, &skin->pressed, &skin->hover, kSection, transport,
            &transport->Button(0), 6, host.ScaleX(), host.ScaleY());
        for (int i = 0; i < made; ++i)
            transport->WatchForTips(transport->Button(i), kFirstTransportButtonId + i);
    }
    transport->show();
    transport->raise();
    transport->Invalidate();
    transport->update();
    return transport;
}

void LayoutTransportWindow()
{
    CTransport* transport = s_transport;
    if (!transport)
        return;
    win::RECT monitor;
    const TransportSkin* skin = transport->Host().Skin();
    if (!skin || !transport->Host().DockedMonitorRect(monitor))
        return;
    const win::RECT r = CalcTransportRect(monitor, skin->background.GetWidth(), skin->background.GetHeight(),
        transport->Host().ScaleX(), transport->Host().ScaleY());
    transport->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    transport->Invalidate();
}

// Position 250000 in an arrangement that ends at 1000000 gives the slider value 250. An end of 0
// is left out because it would divide by zero.
void ShowTransportPosition(const ProjektInfo* project, int32_t position)
{
    CTransport* transport = s_transport;
    if (!transport || !project)
        return;
    const float end = float(GetArrangementEnd(project));
    if (end > 0.0f)
        transport->Slider().SetPosQuiet(int(position * 1000.0 / end));
}

void SetTransportPositionText(const std::string& text)
{
    if (CTransport* transport = s_transport)
        transport->PositionText().SetText(text);
}

void CheckTransportPlay()
{
    if (CTransport* transport = s_transport) {
        transport->Button(kTransportPlayButton).Press();
        transport->Button(kTransportStopButton).Release();
    }
}

void CheckTransportStop()
{
    if (CTransport* transport = s_transport) {
        transport->Button(kTransportPlayButton).Release();
        transport->Button(kTransportStopButton).Press();
    }
}

void SeekFromTransport(int value, bool dragEnd)
{
    CTransport* transport = s_transport;
    if (!transport)
        return;
    ProjektInfo* project = transport->Host().GetActiveChildProjekt();
    if (!project)
        return;
    const int32_t end = GetArrangementEnd(project);
    MoveStartMarkerTo(project, int32_t(end * value * 0.001), dragEnd);
}

// Deleting a null pointer does nothing, so this may be called without a window and more than once.
void DestroyTransportWindow() { delete s_transport; }

} // namespace shell
