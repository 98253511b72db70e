/*
 * Forwards both look functions to the one dialog skin and builds the bottom button row. The row's
 * buttons come back unconnected, and their names are the ids by which ControlById finds them.
 */
#include "controls/dialogs/DialogLook.h"

#include "controls/DialogSkin.h"

#include <QBoxLayout>
#include <QPushButton>

namespace vistrel {

void ApplyPlainDialogLook(QWidget& dialog) { ApplyDialogSkin(dialog); }

void ApplySkinnedDialogLook(QWidget& dialog) { ApplyDialogSkin(dialog); }

DialogButtonRow AddOkCancelRow(QWidget& dialog, QBoxLayout& layout, std::initializer_list<QPushButton*> leading)
{
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (QPushButton* b : leading)
        buttons->addWidget(b);
    // The stretch takes the spare width and so pushes OK and Cancel to the right edge; it has to
    // follow the leading buttons.
    buttons->addStretch();
    DialogButtonRow row { new QPushButton(QStringLiteral("OK"), &dialog),
        new QPushButton(QStringLiteral("Cancel"), &dialog) };
    row.ok->setObjectName(QStringLiteral("1"));
    row.cancel->setObjectName(QStringLiteral("2"));
    for (QPushButton* b : leading)
        b->setMinimumWidth(88);
    for (QPushButton* b : { row.ok, row.cancel }) {
        b->setMinimumWidth(88);
        buttons->addWidget(b);
    }
    for (QPushButton* b : leading)
        b->setAutoDefault(false);
    row.ok->setAutoDefault(false);
    row.cancel->setAutoDefault(false);
    // Enter presses OK even while another button of this row has the focus.
    row.ok->setDefault(true);
    layout.addLayout(buttons);
    return row;
}

} // namespace vistrel
