/*
 * Builds a small modal form that asks for the user name and password of a network server or share,
 * and hands the answer to the network browser. InstallSmbLoginDialog registers AskSmbLogin as the
 * browser's callback; AskSmbLogin runs one dialog per question and copies the texts out only after
 * OK. Both outcomes empty the fields before the dialog is destroyed.
 */
#include "explorer/Framework/SmbLoginDialog.h"

#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "platform/desktop/SmbBrowser.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vistrel {

CSmbLoginDialog::CSmbLoginDialog(const std::string& server, const std::string& share, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Network Login"));
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    // Builds the network path to show: server nas with share music gives \\nas\music, and an empty
    // share gives just \\nas.
    QString place = QStringLiteral("\\\\") + QString::fromStdString(server);
    if (!share.empty())
        place += QStringLiteral("\\") + QString::fromStdString(share);
    layout->addWidget(new QLabel(QStringLiteral("Connect to %1").arg(place), this));
    auto* fields = new QFormLayout;
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(8);
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("user"));
    m_user->setMinimumWidth(220);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    fields->addRow(QStringLiteral("User name:"), m_user);
    fields->addRow(QStringLiteral("Password:"), m_password);
    layout->addLayout(fields);
    DialogButtonRow const row = AddOkCancelRow(*this, *layout);
    connect(row.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(row.cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_user->setFocus();
}

// The edits are children of the dialog and are deleted by the QObject base class afterwards, so
// they still exist while this body runs.
CSmbLoginDialog::~CSmbLoginDialog() { Forget(); }

std::string CSmbLoginDialog::UserName() const { return m_user->text().toStdString(); }

std::string CSmbLoginDialog::Password() const { return m_password->text().toStdString(); }

void CSmbLoginDialog::Forget()
{
    m_user->clear();
    m_password->clear();
}

bool AskSmbLogin(const std::string& server, const std::string& share, std::string& user, std::string& password)
{
    CSmbLoginDialog dialog(server, share);
    // After a cancel the caller's user and password strings keep the values they had.
    if (RunDialog(dialog) != QDialog::Accepted) {
        dialog.Forget();
        return false;
    }
    // Both texts must be copied out before Forget empties the edits.
    user = dialog.UserName();
    password = dialog.Password();
    dialog.Forget();
    return true;
}

void InstallSmbLoginDialog() { desktop::SetSmbCredentialAsker(AskSmbLogin); }

} // namespace vistrel
