#pragma once
// The number inputs of the document commands: one number (CNumber, dialog
// 199 "Numbers") and a pair "from" and "to" (C2Numbers, dialog 1681), asked
// again until the values lie in the caller's range.
//
// The dialogs are Qt dialogs centred on the main window. They run through a
// runner, so that tests answer them from a script without a window: a
// runner gets the dialog as it would open (title, prompt, values in the
// fields) and gives the button pressed and the values entered.
//
// Thread: the user-interface thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace vistrel {

/// One showing of a number dialog.
struct NumberDialogRun {
    std::string title;
    std::string prompt;         ///< empty for the pair dialog
    std::vector<float> values;  ///< in: the fields as shown; out: as entered
    bool pair = false;          ///< the pair dialog: values are "from", "to"
};

/// Shows the dialog; true for OK, false for Cancel. The one-number dialog
/// refuses a value outside -1000..1000 itself and stays open.
using NumberDialogRunner = std::function<bool(NumberDialogRun& run)>;
/// Installs `runner` (empty: the Qt dialogs again; where no one can answer,
/// those are cancelled at once).
void SetNumberDialogRunner(NumberDialogRunner runner);

/// The Qt dialog of `run` as it opens, not yet shown: a field per value, the
/// first one ("to" in the pair dialog) focused with its text marked, so
/// that typing replaces the value shown. OK writes the fields into
/// `run.values` (which must outlive the dialog) and closes it; the
/// one-number dialog stays open on a value outside -1000..1000.
std::unique_ptr<QDialog> CreateNumberDialog(NumberDialogRun& run, QWidget* parent);

/// The one-number dialog's own range check.
bool NumberDialogAccepts(float value);

/// Asks for one number with the title of string `titleId` and `prompt`
/// until it lies in [minimum, maximum]: message 320 names the range and the
/// dialog opens again with the entered value. True with `value` set; false
/// on Cancel (`value` untouched).
bool AskNumber(float& value, long titleId, const char* prompt, float minimum, float maximum);
/// The same for the pair "from" and "to": both must lie in the range and are
/// stored together. The prompt is not shown.
bool AskTwoNumbers(float& from, float& to, long titleId, const char* prompt, float minimum, float maximum);

}  // namespace vistrel
