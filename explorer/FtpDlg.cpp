/*
 * Lets the user pick or type an FTP site, connects to it and keeps the list of recent sites. The
 * constructor copies the stored sites into m_entries, the working list; the box shows their
 * addresses, and an entry is found again by address because the two lists need not share indices.
 * Choosing an item or pressing Connect runs ApplySite, which settles the address, moves its entry
 * forward through UpdateSiteList and refreshes the credentials. OnConnect then opens the
 * connection, and only after success does FinishConnected write the new order to the settings and
 * accept the dialog.
 */
#include "explorer/FtpDlg.h"

#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "engine/core/ProgramSettings.h"
#include "explorer/ScrambledText.h"
#include "explorer/SitePasswords.h"
#include "platform/ui/Requesters.h"
#include "resources/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <strings.h>

namespace vistrel {

namespace {

    QString Id(int id) { return QString::number(id); }
    QString Text(const std::string& text) { return QString::fromStdString(text); }
    std::string Text(const QString& text) { return text.toStdString(); }

    const char* const kCaption = "Connect to FTP Server...";
    // The password of an anonymous login: none is configured.
    const char* const kAnonymousPassword = "";

    std::string AddressOf(const std::string& entry) { return entry.substr(0, entry.find(' ')); }

    std::string WithoutClosingSlash(std::string text)
    {
        if (!text.empty() && text.back() == '/')
            text.pop_back();
        return text;
    }

    // The colon and square brackets admit a port and an IPv6 host such as "[::1]:21". Leaving out
    // '@' is what refuses a login written in front of the host.
    bool IsServerCharacter(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
            || c == '_' || c == ':' || c == '[' || c == ']';
    }

} // namespace

std::optional<std::string> NormalizeFtpAddress(const std::string& text)
{
    size_t const first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    // Only blanks are trimmed: for "  host " first is 2 and the last non-blank is 5, so 4
    // characters are taken. A tab at either end stays and is refused below.
    std::string address = text.substr(first, text.find_last_not_of(' ') + 1 - first);
    size_t const scheme = address.find("://");
    if (scheme == std::string::npos)
        address = "ftp://" + address;
    else if (scheme != 3 || strncasecmp(address.c_str(), "ftp", 3) != 0)
        return std::nullopt;
    else
        address.replace(0, 3, "ftp");
    // A blank would end the address in a stored site entry; control
    // characters have no place in a command to the server.
    for (char c : address)
        if (c == ' ' || uint8_t(c) < 0x20 || c == 0x7F || c == '\\')
            return std::nullopt;
    std::string const server = FtpClient::ServerOf(address);
    if (server.empty())
        return std::nullopt;
    // Only a host and a port: a user or password belongs in the fields.
    for (char c : server)
        if (!IsServerCharacter(c))
            return std::nullopt;
    return address;
}

CFtpDlg::CFtpDlg(FtpClient& slot, QWidget* parent)
    : QDialog(parent)
    , m_slot(slot)
{
    setObjectName(Id(kFtpDlgTemplate));
    setWindowTitle(QString::fromLatin1(kCaption));
    ApplyPlainDialogLook(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    auto* fields = new QFormLayout;
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(8);
    m_site = new QComboBox(this);
    m_site->setObjectName(Id(kFtpSite));
    m_site->setEditable(true);
    // Enter must not put raw text into the list; ApplySite adds a typed address itself, after
    // normalizing it.
    m_site->setInsertPolicy(QComboBox::NoInsert);
    m_site->setMinimumWidth(280);
    m_userEdit = new QLineEdit(this);
    m_userEdit->setObjectName(Id(kFtpUserName));
    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(Id(kFtpPassword));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    fields->addRow(QStringLiteral("FTP server:"), m_site);
    fields->addRow(QStringLiteral("User name:"), m_userEdit);
    fields->addRow(QStringLiteral("Password:"), m_passwordEdit);
    layout->addLayout(fields);
    m_saveBox = new QCheckBox(QStringLiteral("Save password"), this);
    m_saveBox->setObjectName(Id(kFtpSavePassword));
    layout->addWidget(m_saveBox);

    DialogButtonRow const row = AddOkCancelRow(*this, *layout);
    row.ok->setText(QStringLiteral("Connect"));
    connect(row.ok, &QPushButton::clicked, this, &CFtpDlg::OnConnect);
    connect(row.cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Qt sends textEdited and activated only for actions of the user, so the text and index
    // changes the dialog makes itself do not run these handlers again.
    connect(m_site->lineEdit(), &QLineEdit::textEdited, this, &CFtpDlg::OnSiteEdited);
    connect(m_site, &QComboBox::activated, this, &CFtpDlg::OnSiteChosen);

    const ProgramSettings& settings = Settings();
    m_password = kAnonymousPassword;
    m_savePassword = settings.SavePasswd != 0;
    for (size_t i = 0; i < 4; ++i) {
        std::string entry = settings.FtpSite[i];
        size_t const firstSpace = entry.find(' ');
        if (!entry.empty() && (firstSpace == std::string::npos || entry.find(' ', firstSpace + 1) == std::string::npos))
            entry += ' ';
        m_entries[i + 1] = entry;
    }
    for (const std::string& entry : m_entries)
        if (!entry.empty())
            m_site->addItem(Text(AddressOf(entry)));
    m_site->setCurrentIndex(m_site->count() > 0 ? 0 : -1);
    m_saveBox->setChecked(m_savePassword);
    // Hiding the box does not change its tick, which OnConnect reads whether the box is shown or
    // not.
    m_saveBox->hide();
    LoadSelectedSite();
}

QWidget* CFtpDlg::Control(int id) const { return findChild<QWidget*>(Id(id)); }

int CFtpDlg::FirstStoredItem() const { return m_entries[0].empty() ? 0 : 1; }

// Gives the first entry with exactly this address, or -1. Empty slots are skipped, so an empty
// address matches nothing.
int CFtpDlg::FindEntry(const std::string& address) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (!m_entries[i].empty() && AddressOf(m_entries[i]) == address)
            return int(i);
    return -1;
}

void CFtpDlg::ReadControls()
{
    m_userName = Text(m_userEdit->text());
    m_password = Text(m_passwordEdit->text());
}

void CFtpDlg::ShowValues()
{
    m_userEdit->setText(Text(m_userName));
    m_passwordEdit->setText(Text(m_password));
}

void CFtpDlg::LoadSelectedSite()
{
    int const chosen = m_site->currentIndex() >= 0 ? m_site->currentIndex() : 0;
    std::string const address = m_site->count() > 0 ? Text(m_site->itemText(chosen)) : std::string();
    int const index = address.empty() ? -1 : FindEntry(address);
    // Without an entry for the address, whatever the fields hold is kept as the current user name
    // and password.
    if (index < 0) {
        ReadControls();
        ShowValues();
        return;
    }
    const std::string& entry = m_entries[size_t(index)];
    size_t const firstSpace = entry.find(' ');
    size_t const secondSpace = firstSpace == std::string::npos ? firstSpace : entry.find(' ', firstSpace + 1);
    if (firstSpace == std::string::npos) {
        m_userName = "anonymous";
        m_password = kAnonymousPassword;
    } else if (secondSpace == std::string::npos) {
        m_userName = entry.substr(firstSpace + 1);
        m_password.clear();
    } else {
        m_userName = entry.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        std::string const scrambled = entry.substr(entry.rfind(' ') + 1);
        if (scrambled.empty()) {
            // A saved password is in the desktop's secret store.
            m_password = ReadSitePassword(address, m_userName).value_or(std::string());
        } else {
            // A password that cannot be restored is shown as it is stored.
            m_password = CScrambledText::Restore(scrambled).value_or(scrambled);
            // Call this only after m_userName and m_password are set, since both are what gets
            // saved.
            MoveIntoSecretStore(size_t(index), address);
        }
    }
    ShowValues();
}

void CFtpDlg::MoveIntoSecretStore(size_t index, const std::string& address)
{
    // Only an entry of the program settings: one made in this dialog keeps
    // its password in memory until it is connected.
    ProgramSettings& settings = Settings();
    const std::string& entry = m_entries[index];
    // The exact comparison works because an entry with a password already has two blanks and was
    // not padded by the constructor. A match changes the settings as soon as the site is shown,
    // without waiting for a connection.
    for (std::string& stored : settings.FtpSite) {
        if (index == 0 || stored != entry)
            continue;
        if (!SaveSitePassword(address, m_userName, m_password))
            return; // without a secret store the entry stays as it was
        // Cutting after the last blank keeps the empty password field, so the next load looks in
        // the secret store. The settings are changed first because entry refers to the very slot
        // that the following line overwrites.
        stored = entry.substr(0, entry.rfind(' ') + 1);
        m_entries[index] = stored;
        return;
    }
}

void CFtpDlg::OnSiteEdited()
{
    m_typed = true;
    // isHidden is true only after an explicit hide, whereas isVisible would also be false while
    // the dialog itself is not yet shown.
    if (m_saveBox->isHidden()) {
        m_saveBox->setChecked(m_savePassword);
        m_saveBox->show();
    }
}

void CFtpDlg::OnSiteChosen()
{
    m_typed = false;
    // Making both pairs equal tells UpdateSiteList that the credentials were not edited, so a
    // stored site moves forward with its own and LoadSelectedSite then shows them.
    m_applyUserName = m_userName;
    m_applyPassword = m_password;
    ApplySite();
}

bool CFtpDlg::ApplySite()
{
    bool newlyTyped = false;
    if (m_typed || m_site->currentIndex() < 0) {
        std::string const typed = Text(m_site->currentText());
        int match = -1;
        for (int i = m_site->count() - 1; i >= 0 && match < 0; --i) {
            std::string const item = WithoutClosingSlash(Text(m_site->itemText(i)));
            std::string const text = WithoutClosingSlash(typed);
            if (text == item || (item.size() > 6 && text == item.substr(6)))
                match = i;
        }
        if (match >= 0) {
            m_site->setCurrentIndex(match);
        } else {
            std::optional<std::string> const address = NormalizeFtpAddress(typed);
            if (!address) {
                ui::ShowMessageBox(res::StringOrError(605), kCaption, ui::MB_OK | ui::MB_ICONSTOP);
                return false;
            }
            m_site->addItem(Text(*address));
            m_site->setCurrentIndex(m_site->count() - 1);
            newlyTyped = true;
        }
        m_typed = false;
    }
    std::string const address = Text(m_site->currentText());
    int const firstStored = FirstStoredItem();
    if (firstStored == 0 || address != AddressOf(m_entries[0])) {
        m_saveBox->setChecked(m_savePassword);
        m_saveBox->show();
        m_savePassword = m_saveBox->isChecked();
        for (int i = m_site->count() - 1; i >= firstStored; --i)
            if (Text(m_site->itemText(i)) == address)
                m_site->removeItem(i);
        m_site->insertItem(firstStored, Text(address));
        m_site->setCurrentIndex(firstStored);
    } else {
        m_savePassword = m_saveBox->isChecked();
        m_saveBox->hide();
    }
    while (m_site->count() > firstStored + 4)
        m_site->removeItem(m_site->count() - 1);
    UpdateSiteList(true);
    // A newly typed address or differing credentials take what the fields hold; otherwise the
    // entry that UpdateSiteList has just put in place is read back.
    if (newlyTyped || m_userName != m_applyUserName || m_password != m_applyPassword)
        ReadControls();
    else
        LoadSelectedSite();
    return true;
}

void CFtpDlg::UpdateSiteList(bool newSiteAllowed)
{
    std::string const address = Text(m_site->currentText());
    int const index = FindEntry(address);
    if (index == 0)
        return;
    if (index > 0) {
        // The copy is needed because the shift overwrites this slot. With A, B, C, D and index 3
        // the result is C, A, B, D; slot 4 stays untouched.
        std::string entry = m_entries[size_t(index)];
        for (int j = index; j > 1; --j)
            m_entries[size_t(j)] = m_entries[size_t(j - 1)];
        if (m_userName != m_applyUserName || m_password != m_applyPassword) {
            m_userName = m_applyUserName;
            m_password = m_applyPassword;
            entry = address + " " + m_userName + " " + CScrambledText::Scramble(m_password);
        }
        m_entries[1] = entry;
        return;
    }
    if (!newSiteAllowed)
        return;
    ReadControls();
    // Counting down moves each entry before its slot is reused: A, B, C, D becomes N, A, B, C with
    // the new site N, and D drops out.
    for (size_t j = 4; j > 1; --j)
        m_entries[j] = m_entries[j - 1];
    m_entries[1] = address + " " + m_userName + " " + CScrambledText::Scramble(m_password);
}

void CFtpDlg::OnConnect()
{
    // The tick and both fields must be read before ApplySite, which sets the box from
    // m_savePassword and compares the m_apply values to detect edited credentials.
    m_savePassword = m_saveBox->isChecked();
    m_applyUserName = Text(m_userEdit->text());
    m_applyPassword = Text(m_passwordEdit->text());
    if (!ApplySite())
        return;
    // Connecting through a local client leaves the caller's slot unchanged when the attempt fails.
    FtpClient connection;
    std::string error;
    if (!connection.OpenUrl(Text(m_site->currentText()), m_userName, m_password, &error)) {
        // The failed site is not stored.
        m_entries[1].clear();
        // The dialog stays open with the address still in the box. With its entry gone, another
        // attempt builds a new one from the fields.
        ui::ShowMessageBox(error, kCaption, ui::MB_OK | ui::MB_ICONSTOP);
        return;
    }
    m_slot = connection;
    FinishConnected();
}

void CFtpDlg::FinishConnected()
{
    ProgramSettings& settings = Settings();
    const std::string& entry = m_entries[1];
    if (!entry.empty()) {
        std::string const address = AddressOf(entry);
        // 4 means the site is not stored yet, so all slots shift and the oldest drops out. A site
        // found at 2 shifts only slots 0 and 1, which closes its old place.
        size_t found = 4;
        for (size_t k = 0; k < 4 && found == 4; ++k)
            if (AddressOf(settings.FtpSite[k]) == address)
                found = k;
        for (size_t k = found == 4 ? 3 : found; k > 0; --k)
            settings.FtpSite[k] = settings.FtpSite[k - 1];
        // The entry ends after the user name: a saved password goes into the
        // desktop's secret store, never into the settings.
        std::string const stored = entry.substr(0, entry.rfind(' ') + 1);
        settings.FtpSite[0] = stored;
        size_t const firstSpace = stored.find(' ');
        std::string const user = firstSpace == std::string::npos || stored.size() < firstSpace + 2
            ? std::string()
            : stored.substr(firstSpace + 1, stored.size() - firstSpace - 2);
        // With the box ticked but no password, neither branch runs and a password saved earlier
        // stays. Clearing the tick removes it.
        if (m_savePassword && !m_password.empty()) {
            std::string error;
            if (!SaveSitePassword(address, user, m_password, &error))
                ui::ShowMessageBox(
                    "The password was not saved: the desktop offers no secret store (" + error
                        + ").\nIt has to be entered again at the next connection.",
                    kCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        } else if (!m_savePassword) {
            ForgetSitePassword(address, user);
        }
    }
    settings.SavePasswd = m_savePassword ? 1 : 0;
    accept();
}

int ConnectFtpSite(FtpClient& slot, QWidget* parent)
{
    CFtpDlg dialog(slot, parent);
    // An open slot alone is not enough, since the caller may pass one that was open before the
    // dialog; the dialog must also have been accepted.
    return RunDialog(dialog) == QDialog::Accepted && slot.IsOpen() ? 1 : 0;
}

} // namespace vistrel
