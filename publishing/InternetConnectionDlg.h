#pragma once
// The dial-up dialog ("Dialup Connection", template 880): the user chooses
// one of the network manager's dial-up profiles (mobile broadband, CDMA,
// PPPoE, DSL, Bluetooth dial-up), sees its user name and number, and dials
// it; the state line follows the network manager's signals ("Dialing...",
// "Checking user name and password...", "Connection established.") or
// tells why the connection failed. Passwords stay with the network
// manager and its own secret agent: the dialog has no password field.
//
// "Dial" is the default button and has the id 2, so Escape dials too;
// "Cancel" (id 1) hangs up a connection the dialog is still dialing and
// closes. The dialog ends with 2 once a connection is made, which then
// stays up.
//
// Runs through RunDialog (controls/dialogs/DialogRun.h).
// Thread: the user-interface thread.

#include "platform/net/NetworkManager.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vistrel {

constexpr int kInternetConnectionDlgTemplate = 880;
/// What the dialog ends with once a connection is made.
constexpr int kDialConnected = 2;

/// Control ids (object names of the widgets).
enum InternetConnectionControl : int {
    kDialEntry = 799,
    kDialUserName = 938,
    kDialNumber = 103,
    kDialState = 939,
    kDialButton = 2,
    kDialCancel = 1,
};

class CInternetConnectionDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CInternetConnectionDlg(QWidget* parent = nullptr);
    ~CInternetConnectionDlg() override;

    QWidget* Control(int id) const;
    /// The text of the state line.
    QString StateText() const;

signals:
    /// The state line shows `text` (each change, in order).
    void StateShown(const QString& text);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnEntryChange();
    void OnDial();
    void OnClose();
    void OnActiveState(uint state, uint reason);
    void OnDeviceState(uint state, uint oldState, uint reason);
    void ShowState(const std::string& text);
    /// Releases the connection being dialed and offers Dial again.
    void DialEnded();

    QComboBox* m_entry;
    QLineEdit* m_userName;
    QLineEdit* m_number;
    QLabel* m_state;
    QPushButton* m_dial;
    std::vector<net::DialUpProfile> m_profiles;
    std::string m_active; ///< the connection this dialog dials, until it is made
    std::unique_ptr<net::ActiveConnectionWatch> m_watch;
};

} // namespace vistrel
