#include "controls/dialogs/DialogLook.h"

#include "controls/BeautyDialog.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

namespace vistrel {

void ApplyPlainDialogLook(QWidget& dialog)
{
    QColor const window(0x25, 0x27, 0x2B);
    QColor const raised(0x30, 0x33, 0x38);
    QColor const base(0x1C, 0x1D, 0x20);
    QColor const text(0xE8, 0xE9, 0xEB);
    QColor const muted(0x9B, 0xA1, 0xA8);
    QColor const disabled(0x5E, 0x63, 0x6A);
    QColor const accent(0x4A, 0x9E, 0xFF);

    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, raised);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, muted);
    palette.setColor(QPalette::Button, raised);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
    palette.setColor(QPalette::Light, QColor(0x3A, 0x3E, 0x44));
    palette.setColor(QPalette::Mid, QColor(0x3B, 0x3F, 0x45));
    palette.setColor(QPalette::Dark, QColor(0x1F, 0x21, 0x24));
    palette.setColor(QPalette::ToolTipBase, raised);
    palette.setColor(QPalette::ToolTipText, text);
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, disabled);
    dialog.setPalette(palette);
    dialog.setAutoFillBackground(true);

    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(9);
    dialog.setFont(font);
}

void ApplySkinnedDialogLook(QWidget& dialog)
{
    DialogBackColor() = 0x2B2725; // #25272B, the panel colour
    ViewBackgroundColor() = 0x201D1C; // #1C1D20
    ApplyPlainDialogLook(dialog);
}

} // namespace vistrel
