#pragma once
// The login of a Windows network share: when a server or share refuses the
// guest login, the network browser asks the user for a user name and a
// password here ("Connect to \\server\share"). The answer lives in the
// browser's memory only, for this run of the program; it is never written
// to the ini or anywhere else, and the dialog forgets what was typed once
// it closes.
//
// Runs through RunDialog (controls/dialogs/DialogRun.h).
// Thread: the user-interface thread.

#include <QDialog>

#include <string>

class QLineEdit;

namespace vistrel {

class CSmbLoginDialog final : public QDialog {
public:
    CSmbLoginDialog(const std::string& server, const std::string& share, QWidget* parent = nullptr);
    ~CSmbLoginDialog() override;

    QLineEdit* UserEdit() const { return m_user; }
    QLineEdit* PasswordEdit() const { return m_password; }
    std::string UserName() const;
    std::string Password() const;
    /// Empties both fields.
    void Forget();

private:
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
};

/// Asks for the login of `server`/`share` with the dialog; false when the
/// user cancelled.
bool AskSmbLogin(const std::string& server, const std::string& share, std::string& user, std::string& password);
/// Lets the network browser ask the user through AskSmbLogin.
void InstallSmbLoginDialog();

} // namespace vistrel
