#pragma once
// Running the program's small modal dialogs so that tests never block: a
// test installs a runner that drives the prepared dialog (shows it, types,
// clicks) and answers with its result; without one the dialog runs modally
// when someone can answer, and is otherwise cancelled.
//
// Thread: the user-interface thread.

#include <functional>

class QDialog;

namespace vistrel {

using DialogRunner = std::function<int(QDialog&)>;

/// Installs the runner of every dialog run through RunDialog; an empty one
/// removes it.
void SetDialogRunner(DialogRunner runner);

/// QDialog::Accepted or QDialog::Rejected (or what the runner answers).
int RunDialog(QDialog& dialog);

} // namespace vistrel
