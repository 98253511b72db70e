/*
 * Builds controls whose object name is their decimal id and finds them again by that name, so the
 * id is the only link between making a control and later checking or enabling it.
 */
#include "controls/dialogs/DialogControls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace vistrel {

namespace {
    template <typename T> T* Named(T* control, int id)
    {
        control->setObjectName(QString::number(id));
        return control;
    }
}

QLabel* MakeLabel(QWidget& parent, int id, const QString& text) { return Named(new QLabel(text, &parent), id); }

QLineEdit* MakeEdit(QWidget& parent, int id, bool readOnly)
{
    auto* edit = Named(new QLineEdit(&parent), id);
    edit->setReadOnly(readOnly);
    return edit;
}

QCheckBox* MakeCheckBox(QWidget& parent, int id, const QString& text)
{
    return Named(new QCheckBox(text, &parent), id);
}

QRadioButton* MakeRadio(QWidget& parent, int id, const QString& text)
{
    auto* radio = Named(new QRadioButton(text, &parent), id);
    // Radio groups are kept by the dialogs themselves: a group may show no
    // choice at all.
    radio->setAutoExclusive(false);
    return radio;
}

QPushButton* MakeButton(QWidget& parent, int id, const QString& text)
{
    auto* button = Named(new QPushButton(text, &parent), id);
    // Qt makes push buttons in a dialog auto-default, so a focused one would otherwise take Enter
    // away from the default button.
    button->setAutoDefault(false);
    return button;
}

void SetChecked(const QWidget& dialog, int id, bool on)
{
    // A control with this id that is no QAbstractButton counts as missing too.
    if (auto* button = ControlById<QAbstractButton>(dialog, id))
        button->setChecked(on);
}

bool IsChecked(const QWidget& dialog, int id)
{
    auto* button = ControlById<QAbstractButton>(dialog, id);
    return button && button->isChecked();
}

void EnableControl(const QWidget& dialog, int id, bool on)
{
    if (QWidget* control = ControlById(dialog, id))
        control->setEnabled(on);
}

void CentreOnMainWindow(QWidget& dialog)
{
    QWidget* main = QApplication::activeWindow();
    if (!main || main == &dialog)
        return;
    // The size must be final before rect() is read. With the main window's centre at (500, 400)
    // and a dialog of 200 x 100, rect().center() is (99, 49) and the dialog moves to (401, 351).
    dialog.adjustSize();
    dialog.move(main->geometry().center() - dialog.rect().center());
}

} // namespace vistrel
