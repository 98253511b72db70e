/*
 * Keeps one program-wide runner in a function-local static, built on first use, which RunDialog
 * asks before it considers exec(); with neither possible, the dialog is never shown.
 */
#include "controls/dialogs/DialogRun.h"

#include "platform/ui/QtRequesters.h"

#include <QDialog>

namespace vistrel {

namespace {

    DialogRunner& InstalledRunner()
    {
        static DialogRunner runner;
        return runner;
    }

} // namespace

void SetDialogRunner(DialogRunner runner) { InstalledRunner() = std::move(runner); }

int RunDialog(QDialog& dialog)
{
    if (const DialogRunner& runner = InstalledRunner())
        return runner(dialog);
    if (ui::CanAskUser())
        return dialog.exec();
    return QDialog::Rejected;
}

} // namespace vistrel
