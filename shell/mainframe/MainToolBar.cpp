/*
 * Builds the main window's top bar from skin pictures and reports clicks on its buttons. SetSkin
 * supplies the background and height, then AddButton and AddProjectName place the controls, each
 * with one rectangle in the skin and one on the bar. A click arrives in OnCmdMsg, which knows the
 * tool commands from AddButton and passes them to the handler. The progress mark is drawn by
 * inverting pixel columns on the bar itself, and a list of those columns is kept in step with the
 * screen.
 */
#include "shell/mainframe/MainToolBar.h"

#include "controls/SkinPicture.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

    // Notification flag every tool button is made with.
    constexpr uint32_t kToolButtonNotify = 0x2000000;
    constexpr uint32_t kProjectNameFlags = 0x20;

}  // namespace

MainToolBar::MainToolBar(QWidget* frame, float scaleX, float scaleY)
    : CToolDialogBar(frame, scaleX, scaleY)
    , m_frame(frame)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetStatusDisplay(true);
}

MainToolBar::~MainToolBar() = default;

// The picture is kept as a pointer and drawn from at each background erase, so it must stay alive
// as long as the bar uses it.
void MainToolBar::SetSkin(const SkinPicture* background, int height, int marginX, int marginY)
{
    m_background = background;
    // Value 2, no fixed width, dragging the bar drags the main window.
    CToolDialogBar::SetSkin(m_frame, 2, 0, height, 8, background, marginX, marginY);
    setFixedHeight(height);
}

QRect MainToolBar::MapSkinRect(const win::RECT& r, double scaleX, double scaleY) const
{
    win::RECT out;
    CToolDialogBar::MapSkinRect(r.left, r.top, r.right, r.bottom, out, float(scaleX), float(scaleY), false);
    return QRect(out.left, out.top, out.right - out.left, out.bottom - out.top);
}

// Buttons are added strictly in order: with two present, only index 2 is accepted. This keeps the
// button, font height and command lists parallel, so one index fits all three.
bool MainToolBar::AddButton(int index, const ToolButtonSetup& setup, const QRect& barRect)
{
    if (index != int(m_buttons.size()))
        return false;
    auto button = std::make_unique<QV_UniButton>(this);
    const win::RECT& r = setup.skinRect;
    button->Create(int(setup.command), setup.up, setup.pressed, QString::fromStdString(setup.caption),
                   (setup.toggle ? kUniButtonToggle : 0) | kToolButtonNotify, nullptr, nullptr, nullptr, r.left,
                   r.top, r.right, r.bottom);
    button->SetHoverBitmap(setup.hover, r.left, r.top, r.right, r.bottom);
    button->SetTextColor(setup.textColor);
    if (setup.captionOffsetX || setup.captionOffsetY)
        button->SetCaptionOffset(setup.captionOffsetX, setup.captionOffsetY);
    if (setup.fontHeight > 0)
        button->SetFontHeight(setup.fontHeight);
    button->setGeometry(barRect);
    button->show();
    // The base class gets a plain pointer; the button stays owned by m_buttons.
    AddTool(button.get(), int(setup.command));
    m_fontHeights.push_back(setup.fontHeight);
    m_commands.push_back(setup.command);
    m_buttons.push_back(std::move(button));
    return true;
}

// The range check for the button methods: a wrong index gives null, and the callers then do
// nothing or return an empty result.
QV_UniButton* MainToolBar::Button(int index) const
{
    return index >= 0 && index < int(m_buttons.size()) ? m_buttons[size_t(index)].get() : nullptr;
}

int MainToolBar::ButtonFontHeight(int index) const
{
    return index >= 0 && index < int(m_fontHeights.size()) ? m_fontHeights[size_t(index)] : 0;
}

void MainToolBar::SetButtonCheck(int index, bool checked)
{
    if (QV_UniButton* button = Button(index))
        button->SetCheck(checked);
}

bool MainToolBar::ButtonChecked(int index) const
{
    QV_UniButton* button = Button(index);
    return button && button->IsChecked();
}

void MainToolBar::ShowButton(int index, bool shown)
{
    if (QV_UniButton* button = Button(index))
        button->setVisible(shown);
}

void MainToolBar::PressButton(int index)
{
    if (QV_UniButton* button = Button(index))
        button->Press();
}

void MainToolBar::ReleaseButton(int index)
{
    if (QV_UniButton* button = Button(index))
        button->Release();
}

QRect MainToolBar::ButtonScreenRect(int index) const
{
    QV_UniButton* button = Button(index);
    if (!button)
        return {};
    return QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
}

// The font must be set in pixels: QFont::pixelSize gives -1 for one set in points, and both
// heights below come from it.
bool MainToolBar::AddProjectName(const QRect& barRect, const win::RECT& skinRect, const QFont& font,
                                 win::COLORREF color, const SkinPicture* background)
{
    m_projectName = std::make_unique<QV_Static>(this);
    QV_StaticParams params;
    params.notificationId = kProjectNameId;
    params.fontHeight = font.pixelSize();
    params.textColor = color;
    params.flags = kProjectNameFlags;
    params.skin = background;
    params.skinLeft = skinRect.left;
    params.skinTop = skinRect.top;
    params.skinRight = skinRect.right;
    params.skinBottom = skinRect.bottom;
    params.notifyWindow = this;
    m_projectName->Create(params);
    gdi::LogFont logFont;
    logFont.faceName = font.family().toStdString();
    // A negative height asks for the height of the characters, not of the whole cell: 18 pixels
    // become -18.
    logFont.height = -font.pixelSize();
    logFont.weight = font.bold() ? gdi::FW_BOLD : gdi::FW_MEDIUM;
    m_projectName->SetFont(logFont);
    m_projectName->setGeometry(barRect);
    m_projectName->show();
    return true;
}

void MainToolBar::SetProjectName(const std::string& text)
{
    if (m_projectName)
        m_projectName->SetText(text);
}

std::string MainToolBar::ProjectName() const
{
    return m_projectName ? m_projectName->Text().toStdString() : std::string();
}

QRect MainToolBar::StatusRect() const
{
    const win::RECT r = CToolDialogBar::StatusRect();
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void MainToolBar::DrawStatusBackground()
{
    auto dc = GetDC();
    CToolDialogBar::DrawStatusBackground(*dc, true);
    // The background has just been painted over the inverted columns, so none is left to list.
    m_inverted.clear();
}

void MainToolBar::ShowStatusText(const std::string& text) { CToolDialogBar::ShowStatusText(text, true); }

void MainToolBar::InvertColumn(int x, int top, int bottom)
{
    auto dc = GetDC();
    if (x < 0 || x >= dc->Width())
        return;
    // Rows outside the bar are clipped, and bottom itself is not touched. The mask keeps the 24
    // colour bits: 0x0000FF becomes 0xFFFF00, and a second pass restores it.
    for (int y = std::max(0, top); y < std::min(bottom, dc->Height()); ++y)
        dc->SetPixel(x, y, ~dc->GetPixel(x, y) & 0xFFFFFF);
    // Inverting twice gives the column back.
    auto it = std::find(m_inverted.begin(), m_inverted.end(), x);
    if (it != m_inverted.end())
        m_inverted.erase(it);
    else
        m_inverted.push_back(x);
}

std::vector<int> MainToolBar::InvertedColumns() const
{
    std::vector<int> columns = m_inverted;
    std::sort(columns.begin(), columns.end());
    return columns;
}

void MainToolBar::EraseBackground(gdi::DeviceContext& dc)
{
    // The picture at the bar's scale, so that its pieces lie under the
    // controls cut from the same places; a wider bar continues with the
    // picture's last column, so its lines run on to the right edge.
    const int pictureWidth = m_background->GetWidth();
    const int pictureHeight = m_background->GetHeight();
    // The width follows the height's scale: a 1000 x 50 picture on a bar 75 high is drawn 1500
    // wide, and on a bar 1920 wide the remaining 420 pixels are filled from column 999.
    const int w = pictureHeight > 0 ? int(std::lround(double(pictureWidth) * height() / pictureHeight)) : width();
    const int oldMode = dc.SetStretchBltMode(gdi::HALFTONE);
    m_background->StretchDraw(dc, 0, 0, w, height(), 0, 0, pictureWidth, pictureHeight);
    if (w < width())
        m_background->StretchDraw(dc, w, 0, width() - w, height(), pictureWidth - 1, 0, 1, pictureHeight);
    // The device context belongs to the caller, so its stretch mode is put back.
    dc.SetStretchBltMode(oldMode);
}

ui::LRESULT MainToolBar::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    switch (message) {
    case ui::WM_ERASEBKGND:
        // EraseBackground uses the picture unchecked, so this test must stay ahead of it.
        // Returning 1 reports the background as erased; without a usable picture the base class
        // does the erasing.
        if (m_background && !m_background->IsEmpty()) {
            if (auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam))
                EraseBackground(*dc);
            return 1;
        }
        break;
    case ui::WM_PAINT:
        // The marks exist only as pixels and nothing here draws them again after a paint, so the
        // list is emptied before the base class paints.
        m_inverted.clear();
        break;
    default:
        break;
    }
    return CToolDialogBar::WindowProc(message, wParam, lParam);
}

bool MainToolBar::OnCmdMsg(win::UINT id, int code)
{
    // A tool command counts as handled for other notification codes too, but only a click reaches
    // the handler. Other ids go to the base class.
    if (std::find(m_commands.begin(), m_commands.end(), id) != m_commands.end()) {
        if (code == QVN_CLICKED && m_handler)
            m_handler(id);
        return true;
    }
    return CToolDialogBar::OnCmdMsg(id, code);
}

}  // namespace vistrel
