/*
 * Parses a line edit as an integer, surrounding spaces allowed, and stores it only after both the
 * number test and the range test; digits too large for an int fail as no number, not as out of
 * range.
 */
#include "controls/dialogs/DialogFields.h"

#include "platform/ui/Requesters.h"

#include <QLineEdit>

#include <string>

namespace vistrel {

bool CheckIntegerField(QLineEdit* edit, int minimum, int maximum, const QString& caption, int& value)
{
    bool isNumber = false;
    int const v = edit->text().trimmed().toInt(&isNumber);
    if (!isNumber || v < minimum || v > maximum) {
        ui::ShowMessageBox(isNumber ? "Please enter an integer between " + std::to_string(minimum) + " and "
                                       + std::to_string(maximum) + "."
                                     : std::string("Please enter an integer."),
                           caption.toStdString(), ui::MB_OK | ui::MB_ICONEXCLAMATION);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    value = v;
    return true;
}

} // namespace vistrel
