/*
 * Swaps placeholder widgets of a dialog for our own controls and sets or reads item text by
 * control id. Every lookup uses the decimal object name, so a swap must move that name from the
 * old item to the control; a later lookup by the same id then reaches the control.
 */
#include "controls/tool/DialogItem.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QWidget>

namespace vistrel {

QWidget* FindDialogItem(const QWidget* dialog, int id)
{
    return dialog ? dialog->findChild<QWidget*>(QString::number(id)) : nullptr;
}

QString DialogItemText(const QWidget* item)
{
    if (auto* label = qobject_cast<const QLabel*>(item))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(item))
        return button->text();
    return item ? item->windowTitle() : QString();
}

// The layout below `layout` (itself included) that holds `item` directly.
static QLayout* HoldingLayout(QLayout* layout, QWidget* item)
{
    if (!layout)
        return nullptr;
    // indexOf sees direct entries only, hence the recursion. Widgets and spacers give a null
    // layout(), which ends it above.
    if (layout->indexOf(item) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* inner = HoldingLayout(layout->itemAt(i)->layout(), item))
            return inner;
    return nullptr;
}

bool SubclassDialogItem(QWidget* control, QWidget* dialog, int id)
{
    QWidget* item = FindDialogItem(dialog, id);
    // Refusing before the first change leaves the control untouched. A control already in place
    // carries the id as its name and would otherwise be scheduled for its own deletion.
    if (!item || item == control || !control)
        return false;
    QWidget* parent = item->parentWidget();
    control->setParent(parent);
    control->setGeometry(item->geometry());
    control->setWindowTitle(DialogItemText(item));
    control->setEnabled(item->isEnabled());
    control->setObjectName(QString::number(id));
    // replaceWidget hands back the old layout entry, which the caller must delete.
    if (QLayout* layout = parent ? HoldingLayout(parent->layout(), item) : nullptr)
        delete layout->replaceWidget(item, control);
    // setParent hid the control, so visibility is restored here. isHidden is used because a child
    // of an unshown dialog is not visible, though nobody hid it.
    control->setVisible(!item->isHidden());
    // Deletion waits for the event loop; without its name the old item cannot be found meanwhile.
    item->setObjectName(QString());
    item->hide();
    item->deleteLater();
    return true;
}

}  // namespace vistrel

#include "platform/ui/MessageWindow.h"

namespace vistrel {

void SetDialogItemText(QWidget* dialog, int id, const std::string& text)
{
    QWidget* item = FindDialogItem(dialog, id);
    if (!item)
        return;
    // Tested first, since a message window that is neither label nor button would otherwise get
    // only a title.
    if (auto* window = dynamic_cast<ui::MessageTarget*>(item)) {
        window->sendMessage(ui::WM_SETTEXT, 0, ui::LPARAM(text.c_str()));
        return;
    }
    const QString value = QString::fromStdString(text);
    if (auto* label = qobject_cast<QLabel*>(item))
        label->setText(value);
    else if (auto* button = qobject_cast<QAbstractButton*>(item))
        button->setText(value);
    else
        item->setWindowTitle(value);
}

}  // namespace vistrel
