/*
 * Asks for the connection of an e-mailed slideshow in a modal dialog and turns the answer into a
 * bandwidth code. The constructor creates the widgets and names each after its numeric id, which
 * is how Control finds them later. The public members carry the state: the caller sets them,
 * InitDialog copies them into the widgets, and accept copies them back before the dialog closes.
 * ChooseEmailBandwidth runs these steps in that order and passes the members to
 * EmailBandwidthCode.
 */
#include "media/helpers/SongToEmail.h"

#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "engine/projects/ObjectQueries.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vistrel {

namespace {

    QString Id(int id) { return QString::number(id); }

    constexpr int kConnections[] = { kEmailModem28, kEmailModem56, kEmailDsl };

} // namespace

CSongToEmail::CSongToEmail(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(Id(kSongToEmailTemplate));
    setWindowTitle(QStringLiteral("Song to e-mail"));
    ApplyPlainDialogLook(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    auto* group = new QGroupBox(QStringLiteral(" Please choose the presentation bandwidth for the clip "), this);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    const std::pair<int, const char*> connections[] = {
        { kEmailModem28, "Modem 28.8 kBit/s" },
        { kEmailModem56, "Modem 56 kBit/s or single channel ISDN" },
        { kEmailDsl, "Dual channel ISDN or DSL" },
    };
    for (auto [id, text] : connections) {
        // Radio faces, but not an exclusive group: the click handler keeps
        // one set, and a click on the set one leaves it set.
        auto* button = new QRadioButton(QString::fromUtf8(text), group);
        button->setObjectName(Id(id));
        button->setAutoExclusive(false);
        // The signal `clicked` is not sent by setChecked, so the handler can change the buttons
        // without calling itself again. The capture `id = id` makes a copy, as C++17 does not let
        // a lambda capture a structured binding directly.
        connect(button, &QRadioButton::clicked, this, [this, id = id] { OnConnectionClicked(id); });
        column->addWidget(button);
    }
    layout->addWidget(group);
    auto* audioOnly = new QCheckBox(QStringLiteral("Only audio"), this);
    audioOnly->setObjectName(Id(kEmailAudioOnly));
    layout->addWidget(audioOnly);
    auto* preview = new QCheckBox(QStringLiteral("Show preview before upload"), this);
    preview->setObjectName(Id(kEmailPreview));
    // The box is hidden but must exist, because InitDialog and accept look it up like the others.
    preview->hide();
    layout->addWidget(preview);

    DialogButtonRow const row = AddOkCancelRow(*this, *layout);
    connect(row.ok, &QPushButton::clicked, this, &CSongToEmail::accept);
    connect(row.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Gives null for an id without a widget. The callers here use the result unchecked, so each id
// they pass must belong to this dialog.
QWidget* CSongToEmail::Control(int id) const { return findChild<QWidget*>(Id(id)); }

void CSongToEmail::InitDialog()
{
    // The cast is valid because radio buttons and check boxes both derive from QAbstractButton.
    auto box = [this](int id) { return static_cast<QAbstractButton*>(Control(id)); };
    box(kEmailModem28)->setChecked(m_modem28);
    box(kEmailModem56)->setChecked(m_modem56);
    box(kEmailDsl)->setChecked(m_dsl);
    box(kEmailAudioOnly)->setChecked(m_audioOnly);
    box(kEmailPreview)->setChecked(m_preview);
    if (m_audioOnly)
        box(kEmailAudioOnly)->setEnabled(false);
    // Id 1 is the OK button made by AddOkCancelRow; without a preset connection it starts
    // disabled.
    Control(1)->setEnabled(m_modem28 || m_modem56 || m_dsl);
}

void CSongToEmail::OnConnectionClicked(int id)
{
    auto box = [this](int control) { return static_cast<QAbstractButton*>(Control(control)); };
    // A click on the set button clears it; it stays the one chosen.
    if (!box(id)->isChecked())
        box(id)->setChecked(true);
    for (int other : kConnections)
        if (other != id)
            box(other)->setChecked(false);
    bool any = false;
    for (int control : kConnections)
        any = any || box(control)->isChecked();
    Control(1)->setEnabled(any);
}

void CSongToEmail::accept()
{
    auto checked = [this](int id) { return static_cast<QAbstractButton*>(Control(id))->isChecked(); };
    // Read before QDialog::accept, so the members are current when RunDialog returns. Cancel goes
    // to reject and leaves them as they were.
    m_modem28 = checked(kEmailModem28);
    m_modem56 = checked(kEmailModem56);
    m_dsl = checked(kEmailDsl);
    m_audioOnly = checked(kEmailAudioOnly);
    m_preview = checked(kEmailPreview);
    QDialog::accept();
}

int32_t EmailBandwidthCode(bool audioOnly, bool dsl, bool modem56, bool modem28)
{
    // The first set flag wins, in the order DSL, modem 56, modem 28.8.
    if (audioOnly)
        return dsl ? kEmailDslAudio : modem56 ? kEmailModem56Audio : modem28 ? kEmailModem28Audio : 0;
    return dsl ? kEmailDslPictures : modem56 ? kEmailModem56Pictures : modem28 ? kEmailModem28Pictures : 0;
}

int32_t ChooseEmailBandwidth(ProjektInfo* project)
{
    CSongToEmail dialog;
    // A null project counts as one without pictures. The members must be set before InitDialog,
    // which reads them once.
    dialog.m_audioOnly = !project || !FindFirstVisualEntry(project);
    dialog.m_modem56 = true;
    dialog.InitDialog();
    if (RunDialog(dialog) != QDialog::Accepted)
        return 0;
    return EmailBandwidthCode(dialog.m_audioOnly, dialog.m_dsl, dialog.m_modem56, dialog.m_modem28);
}

} // namespace vistrel
