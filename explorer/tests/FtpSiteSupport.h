#pragma once
// What the tests of the FTP site dialog share: the user's typing into its
// fields, its buttons, a scope for the runner that answers it, and a scope
// that puts the program settings back.

#include "controls/dialogs/DialogRun.h"
#include "engine/core/ProgramSettings.h"
#include "explorer/FtpDlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <functional>
#include <string>

namespace vistrel::testing {

/// The user selects all text of `edit` and types `text` over it.
inline void TypeInto(QLineEdit* edit, const std::string& text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.empty()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &press);
        return;
    }
    for (QChar c : QString::fromStdString(text)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
    }
}

inline QLineEdit* Field(QDialog& dialog, int id)
{
    QWidget* control = static_cast<CFtpDlg&>(dialog).Control(id);
    if (auto* box = qobject_cast<QComboBox*>(control))
        return box->lineEdit();
    return qobject_cast<QLineEdit*>(control);
}

inline QAbstractButton* Button(QDialog& dialog, int id)
{
    return qobject_cast<QAbstractButton*>(static_cast<CFtpDlg&>(dialog).Control(id));
}

/// Types a site, user and password and presses Connect; `save` sets the
/// "Save password" box first.
inline void AnswerSite(QDialog& dialog, const std::string& site, const std::string& user, const std::string& password,
    bool save = false)
{
    TypeInto(Field(dialog, kFtpSite), site);
    Button(dialog, kFtpSavePassword)->setChecked(save);
    TypeInto(Field(dialog, kFtpUserName), user);
    TypeInto(Field(dialog, kFtpPassword), password);
    Button(dialog, 1)->click();
}

/// Answers every dialog run meanwhile with `drive`: the dialog shows,
/// `drive` acts on it, and its result is what the user left it with.
class SiteDialogAnswers {
public:
    explicit SiteDialogAnswers(std::function<void(QDialog&)> drive)
    {
        SetDialogRunner([this, drive = std::move(drive)](QDialog& shown) {
            ++m_runs;
            shown.show();
            QCoreApplication::processEvents();
            drive(shown);
            return shown.isVisible() ? int(QDialog::Rejected) : shown.result();
        });
    }
    ~SiteDialogAnswers() { SetDialogRunner(nullptr); }
    SiteDialogAnswers(const SiteDialogAnswers&) = delete;
    SiteDialogAnswers& operator=(const SiteDialogAnswers&) = delete;
    int Runs() const { return m_runs; }

private:
    int m_runs = 0;
};

/// Puts the program settings back as they were.
class SettingsScope {
public:
    SettingsScope()
        : m_saved(Settings())
    {
    }
    ~SettingsScope() { Settings() = m_saved; }
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;

private:
    ProgramSettings m_saved;
};

} // namespace vistrel::testing
