#include "shell/documents/NumberRequesters.h"

#include "engine/core/Messages.h"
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

    NumberDialogRunner& Runner()
    {
        static NumberDialogRunner runner;
        return runner;
    }

    QString NumberText(float value) { return QString::number(double(value), 'g', 7); }

    // The Qt dialogs: one or two float fields, OK and Cancel.
    bool RunQtDialog(NumberDialogRun& run)
    {
        if (!ui::CanAskUser())
            return false;
        QDialog dialog(GetMainWindowHandle());
        dialog.setWindowTitle(QString::fromStdString(run.title));
        auto* layout = new QVBoxLayout(&dialog);
        if (!run.pair && !run.prompt.empty()) {
            auto* prompt = new QLabel(QString::fromStdString(run.prompt), &dialog);
            prompt->setWordWrap(true);
            layout->addWidget(prompt);
        }
        auto* form = new QFormLayout;
        layout->addLayout(form);
        std::vector<QLineEdit*> edits;
        for (size_t i = 0; i < run.values.size(); ++i) {
            auto* edit = new QLineEdit(NumberText(run.values[i]), &dialog);
            edit->setValidator(new QDoubleValidator(edit));
            form->addRow(run.pair ? (i == 0 ? QStringLiteral("from") : QStringLiteral("to")) : QString(), edit);
            edits.push_back(edit);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
            if (!run.pair) {
                bool ok = false;
                float const value = edits[0]->text().toFloat(&ok);
                if (!ok || !NumberDialogAccepts(value)) {
                    QMessageBox::warning(&dialog, dialog.windowTitle(),
                                         QStringLiteral("Please enter a number between -1000 and 1000."));
                    edits[0]->setFocus();
                    return;
                }
            }
            dialog.accept();
        });
        // The focus goes to the first field ("to" in the pair dialog).
        edits[run.pair ? 1 : 0]->setFocus();
        if (dialog.exec() != QDialog::Accepted)
            return false;
        for (size_t i = 0; i < edits.size(); ++i)
            run.values[i] = edits[i]->text().toFloat();
        return true;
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

    bool InRange(float v, float minimum, float maximum) { return minimum <= v && v <= maximum; }

}  // namespace

void SetNumberDialogRunner(NumberDialogRunner runner) { Runner() = std::move(runner); }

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
        if (InRange(run.values[0], minimum, maximum) && InRange(run.values[1], minimum, maximum)) {
            from = run.values[0];
            to = run.values[1];
            return true;
        }
        ShowRangeMessage(minimum, maximum);
    }
}

}  // namespace vistrel
