#pragma once
// Reading the number fields of the program's dialogs with their range
// checks: a value outside its range shows the range message and gives the
// field the focus back, so the dialog stays open.
//
// Thread: the user-interface thread.

#include <QString>

class QLineEdit;

namespace vistrel {

/// The integer of `edit` within minimum..maximum into `value` (true). Else
/// "Please enter an integer between <minimum> and <maximum>." (or "Please
/// enter an integer." for text that is no number) under `caption`, the
/// field focused and selected, `value` untouched, false.
bool CheckIntegerField(QLineEdit* edit, int minimum, int maximum, const QString& caption, int& value);

} // namespace vistrel
