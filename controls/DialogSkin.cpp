/*
 * Gives a dialog a dark palette, a font and its own check box and radio button marks.
 * ApplyDialogSkin sets palette and font, then passes the dialog to a ControlStyler, which walks
 * the widget tree and sets one shared DialogIndicatorStyle on eligible widgets. The styler stays
 * on as the dialog's child and as an event filter, so widgets polished later are styled too.
 */
#include "controls/DialogSkin.h"

#include "platform/gdi/GdiObjects.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

namespace vistrel {

namespace {

const QColor kRaised(0x30, 0x33, 0x38);
const QColor kHover(0x3A, 0x3E, 0x44);
const QColor kPressed(0x1F, 0x21, 0x24);
const QColor kLine(0x3B, 0x3F, 0x45);
const QColor kText(0xE8, 0xE9, 0xEB);
const QColor kMuted(0x9B, 0xA1, 0xA8);
const QColor kDisabled(0x5E, 0x63, 0x6A);
const QColor kAccent(0x4A, 0x9E, 0xFF);

// Check boxes and radio buttons: a box outlined in the muted text colour
// on the window colour, so that an unticked one shows on the panel; ticked
// ones in the accent (a filled box with a tick, a ring with a dot).
class DialogIndicatorStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const bool enabled = option->state & State_Enabled;
        const bool on = option->state & State_On;
        const bool partly = option->state & State_NoChange;
        const bool hover = option->state & State_MouseOver;
        const bool pressed = option->state & State_Sunken;
        // One less than the shorter side leaves room for the outline, which reaches half a pixel
        // beyond the box: a 16 by 13 area gives a side of 12.
        const qreal side = std::min(option->rect.width(), option->rect.height()) - 1;
        QRectF box(0, 0, side, side);
        box.moveCenter(QRectF(option->rect).center());
        // Disabled outranks ticked, and ticked outranks hover, so a ticked box keeps its accent
        // edge under the mouse.
        QColor edge = !enabled ? kDisabled : (on || partly) ? kAccent : hover ? kText : kMuted;
        QColor fill = !enabled ? kRaised : pressed ? kPressed : gdi::ToQColor(kDialogViewColor);

        // The painter belongs to the caller, so its pen, brush and hints are put back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (element == PE_IndicatorRadioButton) {
            painter->setPen(QPen(edge, 1));
            painter->setBrush(fill);
            painter->drawEllipse(box);
            if (on) {
                // A quarter of the side as radius makes the dot half as wide as the ring: side 12
                // gives radius 3.
                const qreal r = side * 0.25;
                painter->setPen(Qt::NoPen);
                painter->setBrush(enabled ? kAccent : kDisabled);
                painter->drawEllipse(box.center(), r, r);
            }
        } else {
            // Replaces the pressed fill as well; a disabled box keeps the raised colour and shows
            // its mark in the disabled grey.
            if (enabled && (on || partly))
                fill = kAccent;
            painter->setPen(QPen(edge, 1));
            painter->setBrush(fill);
            painter->drawRoundedRect(box, 2, 2);
            QPen mark(enabled ? QColor(Qt::white) : kDisabled, 1.75, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter->setPen(mark);
            painter->setBrush(Qt::NoBrush);
            // The mark is placed in fractions of the box so that it scales: in a box of 12 the
            // tick runs from (2.88, 6.24) by (5.04, 8.4) to (9.12, 3.6).
            const qreal x = box.left(), y = box.top(), w = box.width();
            if (on) {
                QPainterPath tick;
                tick.moveTo(x + w * 0.24, y + w * 0.52);
                tick.lineTo(x + w * 0.42, y + w * 0.70);
                tick.lineTo(x + w * 0.76, y + w * 0.30);
                painter->drawPath(tick);
            } else if (partly) {
                painter->drawLine(QPointF(x + w * 0.28, y + w * 0.5), QPointF(x + w * 0.72, y + w * 0.5));
            }
        }
        painter->restore();
    }
};

QStyle* IndicatorStyle()
{
    // QPointer turns null when the application deletes the style, so a later call makes a new one
    // instead of using a dangling pointer. Widgets do not own a style set on them, which lets them
    // all share this one.
    static QPointer<QStyle> style;
    if (!style) {
        style = new DialogIndicatorStyle;
        // Goes with the application.
        style->setParent(qApp);
    }
    return style;
}

// Gives the indicator style to each control of a dialog as it is polished,
// controls made after the look was applied among them.
class ControlStyler : public QObject {
public:
    using QObject::QObject;

    // Qt does not hand a style set on a widget down to its children, hence the recursion.
    // Repeating it on a widget is harmless: a styled one fails the test below, and Qt moves an
    // installed filter rather than adding it twice.
    void Style(QWidget& widget)
    {
        // Only controls in the application's style: one that has a style or
        // a style sheet of its own draws itself.
        if (widget.style() == QApplication::style() && !widget.testAttribute(Qt::WA_SetStyle))
            widget.setStyle(IndicatorStyle());
        // Installed even where the style was not set, so that later children of such a widget are
        // still noticed.
        widget.installEventFilter(this);
        for (QWidget* child : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            Style(*child);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // ChildPolished rather than ChildAdded, because at ChildAdded the child may still be under
        // construction.
        if (event->type() == QEvent::ChildPolished) {
            auto* child = static_cast<QChildEvent*>(event)->child();
            if (child && child->isWidgetType())
                Style(*static_cast<QWidget*>(child));
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void ApplyDialogSkin(QWidget& dialog)
{
    const QColor window = gdi::ToQColor(kDialogPanelColor);
    const QColor base = gdi::ToQColor(kDialogViewColor);

    // Starting from the dialog's own palette keeps the roles not set below.
    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, kText);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, kRaised);
    palette.setColor(QPalette::Text, kText);
    palette.setColor(QPalette::PlaceholderText, kMuted);
    palette.setColor(QPalette::Button, kRaised);
    palette.setColor(QPalette::ButtonText, kText);
    palette.setColor(QPalette::BrightText, kText);
    palette.setColor(QPalette::Highlight, kAccent);
    palette.setColor(QPalette::HighlightedText, QColor(Qt::white));
    palette.setColor(QPalette::Link, kAccent);
    palette.setColor(QPalette::Light, kHover);
    palette.setColor(QPalette::Midlight, kHover);
    palette.setColor(QPalette::Mid, kLine);
    palette.setColor(QPalette::Dark, kPressed);
    palette.setColor(QPalette::Shadow, QColor(0x16, 0x17, 0x1A));
    palette.setColor(QPalette::ToolTipBase, kRaised);
    palette.setColor(QPalette::ToolTipText, kText);
    // Must follow the calls above: setColor without a group writes all groups and would overwrite
    // the disabled colours.
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, kDisabled);
    dialog.setPalette(palette);
    // Without this Qt need not paint the Window colour behind a child widget.
    dialog.setAutoFillBackground(true);

    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(9);
    dialog.setFont(font);

    // A second call finds the styler of the first among the children and reuses it. The search
    // uses dynamic_cast because ControlStyler has no Q_OBJECT, which qobject_cast needs.
    ControlStyler* styler = nullptr;
    for (QObject* child : dialog.children())
        if ((styler = dynamic_cast<ControlStyler*>(child)))
            break;
    if (!styler)
        styler = new ControlStyler(&dialog);
    // Runs for a reused styler too, which picks up widgets added since.
    styler->Style(dialog);
}

}  // namespace vistrel
