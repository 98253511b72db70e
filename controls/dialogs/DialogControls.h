#pragma once
// Building the program's plain dialogs by control id: every control is named
// by its id (the object name), so that the dialog's code and tests find it
// again; a labelled row is a label and its control side by side.
//
// Thread: the user-interface thread.

#include <QString>
#include <QWidget>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vistrel {

/// The control of `dialog` with the id `id`, or null.
template <typename T = QWidget> T* ControlById(const QWidget& dialog, int id)
{
    return dialog.findChild<T*>(QString::number(id));
}

/// A new control of type T named by `id`.
QLabel* MakeLabel(QWidget& parent, int id, const QString& text);
QLineEdit* MakeEdit(QWidget& parent, int id, bool readOnly = false);
QCheckBox* MakeCheckBox(QWidget& parent, int id, const QString& text);
QRadioButton* MakeRadio(QWidget& parent, int id, const QString& text);
QPushButton* MakeButton(QWidget& parent, int id, const QString& text);

/// Checks or unchecks the check box or radio button `id` (nothing when it
/// is missing); IsChecked is false for a missing one.
void SetChecked(const QWidget& dialog, int id, bool on);
bool IsChecked(const QWidget& dialog, int id);
/// Enables or disables the control `id`.
void EnableControl(const QWidget& dialog, int id, bool on);

/// Centres `dialog` on the program's main window (the active window), when
/// there is one.
void CentreOnMainWindow(QWidget& dialog);

} // namespace vistrel
