/*
 * Asks the user for one number or a pair and repeats the question until the values lie in the
 * caller's range. A single NumberDialogRun goes through all rounds: the asking function fills it,
 * Show passes it to the installed runner or to a Qt dialog, and the entered values come back in
 * it. A repeated round therefore opens with what was last entered. The caller's variables are
 * written only once the values are accepted.
 */
#include "shell/documents/NumberRequesters.h"

#include "engine/core/Messages.h"
#include "platform/ui/QtRequesters.h"
#include "platform/ui/Requesters.h"
#include "shell/mainframe/MainFrm.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

namespace vistrel {

namespace {

    // Created on first use, so a runner can be installed even during static initialization. An
    // empty one selects the Qt dialogs.
    NumberDialogRunner& Runner()
    {
        static NumberDialogRunner runner;
        return runner;
    }

    // Seven significant digits hide the noise of widening a float: 0.1f shows as 0.1, not
    // 0.1000000015.
    QString NumberText(float value) { return QString::number(double(value), 'g', 7); }

    // The Qt dialogs are cancelled at once where no one can answer them.
    bool RunQtDialog(NumberDialogRun& run)
    {
        // False counts as Cancel, which ends the caller's loop instead of asking forever.
        if (!ui::CanAskUser())
            return false;
        std::unique_ptr<QDialog> dialog = CreateNumberDialog(run, GetMainWindowHandle());
        return dialog->exec() == QDialog::Accepted;
    }

    bool Show(NumberDialogRun& run)
    {
        NumberDialogRunner& runner = Runner();
        return runner ? runner(run) : RunQtDialog(run);
    }

    void ShowRangeMessage(float minimum, float maximum)
    {
        std::string const text = FormatTableText(320, double(minimum), double(maximum));
        MessageBoxText(text.c_str());
    }

    // Both ends belong to the range. NaN fails the comparisons and is refused.
    bool InRange(float v, float minimum, float maximum) { return minimum <= v && v <= maximum; }

}  // namespace

void SetNumberDialogRunner(NumberDialogRunner runner) { Runner() = std::move(runner); }

std::unique_ptr<QDialog> CreateNumberDialog(NumberDialogRun& run, QWidget* parent)
{
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setWindowTitle(QString::fromStdString(run.title));
    auto* layout = new QVBoxLayout(dialog.get());
    if (!run.pair && !run.prompt.empty()) {
        auto* prompt = new QLabel(QString::fromStdString(run.prompt), dialog.get());
        prompt->setWordWrap(true);
        layout->addWidget(prompt);
    }
    auto* form = new QFormLayout;
    layout->addLayout(form);
    std::vector<QLineEdit*> edits;
    for (size_t i = 0; i < run.values.size(); ++i) {
        auto* edit = new QLineEdit(NumberText(run.values[i]), dialog.get());
        edit->setValidator(new QDoubleValidator(edit));
        form->addRow(run.pair ? (i == 0 ? QStringLiteral("from") : QStringLiteral("to")) : QString(), edit);
        edits.push_back(edit);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.get());
    layout->addWidget(buttons);
    // The handlers outlive this function's unique_ptr, so they capture the plain pointer, which
    // stays valid when ownership moves to the caller.
    QDialog* const window = dialog.get();
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, window, [&run, window, edits] {
        if (!run.pair) {
            bool ok = false;
            float const value = edits[0]->text().toFloat(&ok);
            if (!ok || !NumberDialogAccepts(value)) {
                QMessageBox::warning(window, window->windowTitle(),
                                     QStringLiteral("Please enter a number between -1000 and 1000."));
                edits[0]->setFocus();
                edits[0]->selectAll();
                return;
            }
        }
        // Text that is no number reads as 0 here. Only the pair dialog can get this far with such
        // text, and its 0 then faces the caller's range check.
        for (size_t i = 0; i < edits.size(); ++i)
            run.values[i] = edits[i]->text().toFloat();
        // Accepting comes last, so the values are in place when exec returns.
        window->accept();
    });
    // The focus goes to the first field ("to" in the pair dialog) with its
    // text marked, so that what the user types replaces the value shown.
    QLineEdit* const first = edits.empty() ? nullptr : edits[run.pair && edits.size() > 1 ? 1 : 0];
    if (first) {
        first->setFocus();
        first->selectAll();
    }
    return dialog;
}

bool NumberDialogAccepts(float value) { return value >= -1000.0f && value <= 1000.0f; }

bool AskNumber(float& value, long titleId, const char* prompt, float minimum, float maximum)
{
    NumberDialogRun run;
    run.title = TableText(titleId);
    run.prompt = prompt ? prompt : "";
    run.values = { value };
    for (;;) {
        if (!Show(run))
            return false;
        // The dialog's own check: a value it refuses keeps it open.
        if (!NumberDialogAccepts(run.values[0]))
            continue;
        // Limits beyond 1000 do not widen the input: with a range of 0 to 5000, an entry of 2000
        // was already turned back above, without the range message.
        if (InRange(run.values[0], minimum, maximum)) {
            value = run.values[0];
            return true;
        }
        ShowRangeMessage(minimum, maximum);
    }
}

bool AskTwoNumbers(float& from, float& to, long titleId, const char*, float minimum, float maximum)
{
    NumberDialogRun run;
    run.title = TableText(titleId);
    run.pair = true;
    run.values = { from, to };
    for (;;) {
        if (!Show(run))
            return false;
        // Both are checked before either is stored: for 0 to 10, entering 3 and 12 changes neither
        // variable.
        if (InRange(run.values[0], minimum, maximum) && InRange(run.values[1], minimum, maximum)) {
            from = run.values[0];
            to = run.values[1];
            return true;
        }
        ShowRangeMessage(minimum, maximum);
    }
}

}  // namespace vistrel
