#pragma once
// The FTP site dialog ("Connect to FTP Server...", template 478): the user
// chooses one of the sites used last or types an FTP address, gives a user
// name and password (anonymous by default) and connects; the connection
// that opens goes into the caller's slot. The four sites used last are
// kept in the program settings ("FtpSites": "FtpSite1".."FtpSite4", most
// recent first, each "address user " with an empty password field); a
// password is saved only while "Save password" is set ("SavePasswd"), and
// then in the desktop's secret store (SitePasswords.h), never in the
// settings. Without a secret store it is not saved and the user is told.
// An entry of an older version with its password scrambled in it
// (ScrambledText.h) still works; its password moves into the secret store
// when the site is first offered.
//
// Addresses are FTP addresses only: another scheme, a user or password
// written into the address, blanks or control characters are refused.
//
// Runs through RunDialog (controls/dialogs/DialogRun.h).
// Thread: the user-interface thread.

#include "explorer/FtpClient.h"

#include <QDialog>

#include <array>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace vistrel {

constexpr int kFtpDlgTemplate = 478;

/// Control ids (object names of the widgets); OK ("1") is the Connect button.
enum FtpDlgControl : int {
    kFtpUserName = 620,
    kFtpPassword = 621,
    kFtpSite = 622,
    kFtpSavePassword = 819,
};

/// `text` as an FTP address ("ftp://" put in front when it names no
/// scheme); nothing when it is no FTP address: another scheme, no server,
/// a user or password inside it, blanks or control characters.
std::optional<std::string> NormalizeFtpAddress(const std::string& text);

class CFtpDlg final : public QDialog {
public:
    /// Reads the stored sites and fills the controls. `slot` receives the
    /// connection when the user connects; it must outlive the dialog.
    explicit CFtpDlg(FtpClient& slot, QWidget* parent = nullptr);

    QWidget* Control(int id) const;

private:
    void OnSiteEdited();
    void OnSiteChosen();
    void OnConnect();
    void FinishConnected();
    /// Takes the chosen or typed address into the site list; false (the
    /// user told) when a typed text is no FTP address.
    bool ApplySite();
    void UpdateSiteList(bool newSiteAllowed);
    void LoadSelectedSite();
    /// A stored entry of an older version keeps its password scrambled in
    /// the settings: it goes into the secret store and leaves the entry.
    void MoveIntoSecretStore(size_t index, const std::string& address);
    void ReadControls();
    void ShowValues();
    int FindEntry(const std::string& address) const;
    int FirstStoredItem() const;

    FtpClient& m_slot;
    QComboBox* m_site;
    QLineEdit* m_userEdit;
    QLineEdit* m_passwordEdit;
    QCheckBox* m_saveBox;
    std::string m_userName = "anonymous";
    std::string m_password;
    bool m_savePassword = false;
    /// Entry 0: a preset site (none is configured); entries 1 to 4: the
    /// stored sites.
    std::array<std::string, 5> m_entries;
    std::string m_applyUserName;
    std::string m_applyPassword;
    bool m_typed = false; ///< the address box holds typed text, no chosen item
};

/// Shows the FTP site dialog for `slot`; 1 when a connection was opened
/// into it, 0 when the user cancelled.
int ConnectFtpSite(FtpClient& slot, QWidget* parent);

} // namespace vistrel
