/*
 * A tool bar drawn by plain Qt widgets from skin pictures. The bar paints its background, project
 * name, status text and inverted columns, while the buttons are child widgets that paint
 * themselves over it. Setters store a value and request a repaint; the drawing happens later in
 * paintEvent. A click travels from the button through the callback given at its creation to the
 * bar, which passes the command number to its handler. The skin should be set first, since it
 * fixes the height and the scale used for the status font.
 */
#include "shell/PlainToolBar.h"

#include "controls/SkinPicture.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

    // A COLORREF holds red in its lowest byte and blue in the third: 0xFF8000 becomes red 0, green
    // 128, blue 255.
    QColor ColorOf(win::COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

    // The part of a skin picture under a skin rectangle.
    QImage FaceOf(const SkinPicture* picture, const win::RECT& rect)
    {
        // A missing picture yields a null image, which the button's painting tests for.
        if (!picture || picture->IsEmpty())
            return {};
        return picture->ToImage().copy(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    }

}  // namespace

PlainToolBar::PlainToolBar(QWidget* parent)
    : QWidget(parent)
{
    // paintEvent covers the whole widget, so Qt need not erase it beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PlainToolBar::~PlainToolBar() = default;

// The scale follows from the heights: a 60-pixel picture on a 90-pixel bar gives 1.5. Without a
// usable picture it is 1. The last two parameters are not used.
void PlainToolBar::SetSkin(const SkinPicture* background, int height, int, int)
{
    m_background = background ? background->ToImage() : QImage();
    m_scale = m_background.isNull() || m_background.height() == 0 ? 1.0 : double(height) / m_background.height();
    setFixedHeight(height);
    update();
}

// Edges are rounded, not widths, so neighbours in the skin still meet on the bar. At scale 1.5,
// the spans 5 to 10 and 10 to 15 become 8 to 15 and 15 to 23; rounding each width of 7.5 to 8
// would make them overlap.
QRect PlainToolBar::MapSkinRect(const win::RECT& r, double scaleX, double scaleY) const
{
    auto round = [](double v) { return int(std::lround(v)); };
    int const left = round(r.left * scaleX), top = round(r.top * scaleY);
    return QRect(left, top, round(r.right * scaleX) - left, round(r.bottom * scaleY) - top);
}

// Buttons must be added in the order 0, 1, 2 and so on, because the index is the position in the
// list. Any other index is refused and changes nothing.
bool PlainToolBar::AddButton(int index, const ToolButtonSetup& setup, const QRect& barRect)
{
    if (index != int(m_buttons.size()))
        return false;
    // The bar is the button's parent, so Qt deletes the button with it. The callback goes through
    // Clicked, which looks up the handler at the moment of the click.
    auto* button = new PlainToolButton(this, setup, [this](win::UINT command) { Clicked(command); });
    button->setGeometry(barRect);
    // A child added to a bar that is already visible stays hidden until it is shown.
    button->show();
    m_buttons.push_back(button);
    return true;
}

int PlainToolBar::ButtonCount() const { return int(m_buttons.size()); }

// Null for an index out of range; the methods below rely on this to ignore such an index or return
// an empty result.
PlainToolButton* PlainToolBar::Button(int index) const
{
    return index >= 0 && index < int(m_buttons.size()) ? m_buttons[size_t(index)] : nullptr;
}

void PlainToolBar::SetButtonCheck(int index, bool checked)
{
    if (PlainToolButton* button = Button(index))
        button->SetCheck(checked);
}

bool PlainToolBar::ButtonChecked(int index) const
{
    PlainToolButton* button = Button(index);
    return button && button->IsChecked();
}

// Changes the look only; no command is sent.
void PlainToolBar::PressButton(int index)
{
    if (PlainToolButton* button = Button(index))
        button->SetPressed(true);
}

void PlainToolBar::ReleaseButton(int index)
{
    if (PlainToolButton* button = Button(index))
        button->SetPressed(false);
}

QRect PlainToolBar::ButtonScreenRect(int index) const
{
    PlainToolButton* button = Button(index);
    if (!button)
        return {};
    return QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
}

// Sets the place and style of the name. Until this is called, a text given to SetProjectName is
// kept but not drawn.
bool PlainToolBar::AddProjectName(const QRect& barRect, const QFont& font, win::COLORREF color, const SkinPicture*)
{
    m_projectRect = barRect;
    m_projectFont = font;
    m_projectColor = ColorOf(color);
    m_hasProjectName = true;
    update(barRect);
    return true;
}

void PlainToolBar::SetProjectName(const std::string& text)
{
    m_projectName = text;
    update(m_projectRect);
}

// Drops the inverted columns; the status text stays and is painted again.
void PlainToolBar::DrawStatusBackground()
{
    m_inverted.clear();
    update(m_statusRect);
}

void PlainToolBar::ShowStatusText(const std::string& text)
{
    m_statusText = text;
    update(m_statusRect);
}

// Columns are found by `x` alone, so a second call restores the column even with a different span.
// `bottom` is exclusive: 3 to 9 inverts rows 3 to 8.
void PlainToolBar::InvertColumn(int x, int top, int bottom)
{
    auto it = std::find_if(m_inverted.begin(), m_inverted.end(), [&](const auto& c) { return c.first == x; });
    // Inverting twice gives the column back.
    if (it != m_inverted.end())
        m_inverted.erase(it);
    else
        m_inverted.push_back({ x, { top, bottom } });
    update(QRect(x, top, 1, bottom - top));
}

// The list is kept in the order of the calls, hence the sorting.
std::vector<int> PlainToolBar::InvertedColumns() const
{
    std::vector<int> columns;
    for (const auto& c : m_inverted)
        columns.push_back(c.first);
    std::sort(columns.begin(), columns.end());
    return columns;
}

void PlainToolBar::Clicked(win::UINT command)
{
    if (m_handler)
        m_handler(command);
}

void PlainToolBar::paintEvent(QPaintEvent*)
{
    // The bar is composed in an image because the inversion has to read back finished pixels. The
    // inner block ends the painter before those pixels are changed directly.
    QImage image(size(), QImage::Format_RGB32);
    {
        QPainter p(&image);
        if (m_background.isNull()) {
            image.fill(QColor("#25272B"));
        } else {
            // The picture at its scaled width; a wider bar continues with
            // its last column, so the bar's lines run on to the right edge.
            int const width = int(std::lround(m_background.width() * m_scale));
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // An 800 x 60 picture on a 90-pixel bar is drawn 1200 wide; a 1500-pixel bar stretches
            // the last column over the remaining 300, and a narrower one cuts the picture off.
            p.drawImage(QRect(0, 0, width, height()), m_background);
            if (width < image.width())
                p.drawImage(QRect(width, 0, image.width() - width, height()), m_background,
                            QRect(m_background.width() - 1, 0, 1, m_background.height()));
        }
        p.setRenderHint(QPainter::TextAntialiasing);
        if (m_hasProjectName && !m_projectName.empty()) {
            p.setFont(m_projectFont);
            p.setPen(m_projectColor);
            // The 8-pixel margin on both sides is the 16 taken off the width for shortening.
            // Eliding in the middle keeps the start and the end of the name readable.
            p.drawText(m_projectRect.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(QString::fromStdString(m_projectName), Qt::ElideMiddle,
                                                  m_projectRect.width() - 16));
        }
        if (!m_statusText.empty() && m_statusRect.isValid()) {
            QFont font("Liberation Sans");
            // The size grows with the skin but stays legible: scale 1.5 gives 18 pixels, scale 0.5
            // gives 10 instead of 6.
            font.setPixelSize(std::max(10, int(std::lround(12 * m_scale))));
            p.setFont(font);
            p.setPen(QColor("#9BA1A8"));
            p.drawText(m_statusRect.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(QString::fromStdString(m_statusText), Qt::ElideRight,
                                                  m_statusRect.width() - 16));
        }
    }
    // Done after the texts, so letters under a column are inverted too. Columns and rows outside
    // the image are left out.
    for (const auto& [x, span] : m_inverted) {
        if (x < 0 || x >= image.width())
            continue;
        // The complement also clears the alpha byte, which the OR sets again: 0xFF25272B becomes
        // 0xFFDAD8D4.
        for (int y = std::max(0, span.first); y < std::min(image.height(), span.second); ++y)
            image.setPixel(x, y, ~image.pixel(x, y) | 0xFF000000u);
    }
    QPainter(this).drawImage(0, 0, image);
}

PlainToolButton::PlainToolButton(QWidget* parent, const ToolButtonSetup& setup,
                                 std::function<void(win::UINT)> clicked)
    : QWidget(parent)
    , m_setup(setup)
    , m_clicked(std::move(clicked))
{
    // The faces are cut out once here, in the order up, pressed, hover, which paintEvent uses as
    // indexes.
    m_faces[0] = FaceOf(setup.up, setup.skinRect);
    m_faces[1] = FaceOf(setup.pressed, setup.skinRect);
    m_faces[2] = FaceOf(setup.hover, setup.skinRect);
    setAttribute(Qt::WA_Hover);
}

void PlainToolButton::SetCheck(bool checked)
{
    m_checked = checked;
    update();
}

void PlainToolButton::SetPressed(bool pressed)
{
    m_pressed = pressed;
    update();
}

void PlainToolButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Pressed or checked wins over hover, so a checked button does not change under the mouse.
    // Without a hover picture, the normal face stays.
    int const face = m_pressed || m_checked ? 1 : m_hover && !m_faces[2].isNull() ? 2 : 0;
    // With no image for the chosen face, the bar shows through and just the caption is drawn.
    if (!m_faces[face].isNull())
        p.drawImage(rect(), m_faces[face]);
    if (!m_setup.caption.empty()) {
        QFont font("Liberation Sans");
        font.setPixelSize(m_setup.fontHeight > 0 ? m_setup.fontHeight : 13);
        p.setFont(font);
        p.setPen(ColorOf(m_setup.textColor));
        p.drawText(rect().translated(m_setup.captionOffsetX, m_setup.captionOffsetY), Qt::AlignCenter,
                   QString::fromStdString(m_setup.caption));
    }
}

void PlainToolButton::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void PlainToolButton::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

void PlainToolButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        SetPressed(true);
}

// A release counts only after a press, and releasing outside the button cancels the command.
void PlainToolButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    // The button is shown as up before the command runs, since the handler may take a while. The
    // callback comes last, with no member used after it.
    SetPressed(false);
    if (rect().contains(event->position().toPoint()) && m_clicked)
        m_clicked(m_setup.command);
}

}  // namespace vistrel
