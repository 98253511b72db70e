/*
 * Lets the user pick a dial-up profile, activates it and follows the attempt until it succeeds,
 * fails or is cancelled. OnDial starts the connection and a watch on it, whose signals arrive in
 * OnActiveState and OnDeviceState. A non-empty m_active marks an attempt in progress, and both
 * handlers ignore signals without one. Success closes the dialog and leaves the line up; failure
 * goes through DialEnded, which hangs up and allows another try.
 */
#include "publishing/InternetConnectionDlg.h"

#include "controls/dialogs/DialogLook.h"
#include "publishing/DialUpConnection.h"
#include "resources/StringTable.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vistrel {

namespace {

    // Control ids become object names in decimal, which is how Control finds a widget again.
    QString Id(int id) { return QString::number(id); }
    QString Text(const std::string& text) { return QString::fromStdString(text); }

    // The fallback is used when the string table has no text for the id.
    std::string StringOr(int id, const char* fallback) { return res::LoadString(id).value_or(fallback); }

    // The kinds of profiles as the user knows them.
    QString KindName(const std::string& kind)
    {
        if (kind == "gsm")
            return QStringLiteral("mobile broadband");
        if (kind == "cdma")
            return QStringLiteral("CDMA");
        if (kind == "pppoe")
            return QStringLiteral("PPPoE");
        if (kind == "adsl")
            return QStringLiteral("DSL");
        // Every kind not matched above ends here, so a new dial-up kind needs its own case.
        return QStringLiteral("Bluetooth");
    }

} // namespace

CInternetConnectionDlg::CInternetConnectionDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(Id(kInternetConnectionDlgTemplate));
    setWindowTitle(QStringLiteral("Dialup Connection"));
    ApplyPlainDialogLook(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    auto* fields = new QFormLayout;
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(8);
    m_entry = new QComboBox(this);
    m_entry->setObjectName(Id(kDialEntry));
    m_entry->setMinimumWidth(260);
    m_userName = new QLineEdit(this);
    m_userName->setObjectName(Id(kDialUserName));
    m_userName->setReadOnly(true);
    m_number = new QLineEdit(this);
    m_number->setObjectName(Id(kDialNumber));
    m_number->setReadOnly(true);
    fields->addRow(QStringLiteral("Connection:"), m_entry);
    fields->addRow(QStringLiteral("User name:"), m_userName);
    fields->addRow(QStringLiteral("Number:"), m_number);
    layout->addLayout(fields);
    auto* group = new QGroupBox(QStringLiteral("State information"), this);
    auto* groupLayout = new QVBoxLayout(group);
    m_state = new QLabel(group);
    m_state->setObjectName(Id(kDialState));
    m_state->setWordWrap(true);
    // Room for two lines from the start, so a wrapped message does not have to enlarge the dialog.
    m_state->setMinimumHeight(m_state->fontMetrics().height() * 2);
    groupLayout->addWidget(m_state);
    layout->addWidget(group);

    DialogButtonRow const row = AddOkCancelRow(*this, *layout);
    // "Dial" carries the id 2 and "Cancel" the id 1.
    m_dial = row.ok;
    m_dial->setText(QStringLiteral("Dial"));
    m_dial->setObjectName(Id(kDialButton));
    m_dial->setDefault(true);
    row.cancel->setText(QStringLiteral("Cancel"));
    row.cancel->setObjectName(Id(kDialCancel));
    connect(m_dial, &QPushButton::clicked, this, &CInternetConnectionDlg::OnDial);
    connect(row.cancel, &QPushButton::clicked, this, &CInternetConnectionDlg::OnClose);
    // Adding the first item moves the index from -1 to 0 and already calls OnEntryChange, so
    // m_profiles has to be filled before the items are added.
    connect(m_entry, &QComboBox::currentIndexChanged, this, &CInternetConnectionDlg::OnEntryChange);

    // Without the network manager the dialog shows no entries and cannot dial.
    if (RasHelperLoaded())
        m_profiles = net::DialUpProfiles();
    // Items are added in the order of m_profiles, so a combo box index is also the index of its
    // profile.
    for (const net::DialUpProfile& profile : m_profiles)
        m_entry->addItem(Text(profile.name), KindName(profile.kind));
    m_dial->setEnabled(!m_profiles.empty());
    if (!m_profiles.empty()) {
        m_entry->setCurrentIndex(0);
        // Called directly because setting index 0 when it is already current emits no signal.
        OnEntryChange();
    } else {
        m_state->setText(RasHelperLoaded() ? QStringLiteral("There is no dial-up connection to choose.")
                                           : QStringLiteral("No network manager answers on this system."));
    }
}

CInternetConnectionDlg::~CInternetConnectionDlg() = default;

QWidget* CInternetConnectionDlg::Control(int id) const { return findChild<QWidget*>(Id(id)); }

QString CInternetConnectionDlg::StateText() const { return m_state->text(); }

void CInternetConnectionDlg::OnEntryChange()
{
    int const chosen = m_entry->currentIndex();
    // The index is -1 while the box is empty.
    if (chosen < 0 || size_t(chosen) >= m_profiles.size())
        return;
    const net::DialUpProfile& profile = m_profiles[size_t(chosen)];
    m_userName->setText(Text(profile.userName));
    m_number->setText(Text(profile.number));
}

void CInternetConnectionDlg::ShowState(const std::string& text)
{
    // StateShown is emitted only when the text changes: the prepare and config states both give
    // "Dialing...", but the second one is not announced.
    if (m_state->text() == Text(text))
        return;
    m_state->setText(Text(text));
    emit StateShown(m_state->text());
}

void CInternetConnectionDlg::OnDial()
{
    int const chosen = m_entry->currentIndex();
    // The button's state is checked here too, because reject also leads here and could otherwise
    // start a second attempt during the first.
    if (!RasHelperLoaded() || !m_dial->isEnabled() || chosen < 0 || size_t(chosen) >= m_profiles.size())
        return;
    std::string error;
    std::string const active = net::Activate(m_profiles[size_t(chosen)].path, error);
    // An empty path means the activation was refused; the button stays enabled, so the user can
    // try again.
    if (active.empty()) {
        ShowState(error);
        return;
    }
    // Set before the watch and the first state query, since OnActiveState does nothing while
    // m_active is empty.
    m_active = active;
    m_dial->setEnabled(false);
    m_watch = std::make_unique<net::ActiveConnectionWatch>(m_active);
    connect(m_watch.get(), &net::ActiveConnectionWatch::StateChanged, this, &CInternetConnectionDlg::OnActiveState);
    connect(m_watch.get(), &net::ActiveConnectionWatch::DeviceStateChanged, this,
        &CInternetConnectionDlg::OnDeviceState);
    // Where it stands now; later states come as signals.
    OnActiveState(net::ActiveConnectionState(m_active), 0);
}

void CInternetConnectionDlg::OnActiveState(uint state, uint reason)
{
    if (m_active.empty())
        return;
    switch (state) {
    case net::kActiveActivating:
        ShowState(StringOr(59158, "Dialing..."));
        break;
    case net::kActiveActivated:
        ShowState(StringOr(59160, "Connection established."));
        // The connection stays up; the dialog forgets it.
        m_watch.reset();
        m_active.clear();
        done(kDialConnected);
        break;
    case net::kActiveDeactivated:
        // Shown before DialEnded, so the reason is readable while the hang-up may still be
        // waiting.
        ShowState(net::ActiveReasonText(reason));
        DialEnded();
        break;
    default:
        break;
    }
}

void CInternetConnectionDlg::OnDeviceState(uint state, uint, uint reason)
{
    if (m_active.empty())
        return;
    // Device states give finer steps than the connection state, such as the password check.
    // Success is not decided here but in OnActiveState.
    if (state == net::kDevicePrepare || state == net::kDeviceConfig)
        ShowState(StringOr(59158, "Dialing..."));
    else if (state == net::kDeviceNeedAuth || state == net::kDeviceIpConfig)
        ShowState(StringOr(59159, "Checking user name and password..."));
    else if (state == net::kDeviceFailed) {
        ShowState(net::DeviceReasonText(reason));
        DialEnded();
    }
}

void CInternetConnectionDlg::DialEnded()
{
    // The watch and m_active are cleared before hanging up, because HangUpConnection handles
    // events while it waits: a late state signal would otherwise enter DialEnded a second time.
    // The local copy keeps the path for the call.
    m_watch.reset();
    std::string const active = m_active;
    m_active.clear();
    HangUpConnection(active);
    // Enabled only after the hang-up has finished or timed out, so a new attempt does not overlap
    // the old one.
    m_dial->setEnabled(true);
}

void CInternetConnectionDlg::OnClose()
{
    // Only an unfinished attempt is hung up. The watch goes first, so the deactivation is not
    // reported as a failed dial.
    if (!m_active.empty()) {
        m_watch.reset();
        HangUpConnection(m_active);
        m_active.clear();
    }
    done(kDialCancel);
}

// QDialog calls reject for the Escape key. Here that dials, and the dialog stays open unless the
// connection is already up; during an attempt it does nothing.
void CInternetConnectionDlg::reject() { OnDial(); }

void CInternetConnectionDlg::closeEvent(QCloseEvent* event)
{
    // Closing the window is Cancel, not the Escape key's Dial.
    event->ignore();
    // The event is ignored so that the dialog ends through done in OnClose, with kDialCancel as
    // its result.
    OnClose();
}

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_InternetConnectionDlg.cpp"
