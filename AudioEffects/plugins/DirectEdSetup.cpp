/*
 * Shows two host switches as check boxes and hands their states back as 0 or 1, leaving it to the
 * caller to apply them once the dialog has been accepted.
 */
#include "AudioEffects/plugins/DirectEdSetup.h"

#include "controls/dialogs/DialogLook.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vistrel {

// Any non-zero argument ticks its box, so a 2 passed in comes back from the getter as 1.
DirectEdSetup::DirectEdSetup(QWidget* parent, int logging, int immObjectStart) : QDialog(parent)
{
    setObjectName(QString::number(kDirectEdSetupTemplate));
    setWindowTitle(QStringLiteral("DirectX Setup"));
    ApplySkinnedDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->setSpacing(8);
    m_logging = new QCheckBox(QStringLiteral("Write DirectX Logfile"), this);
    m_logging->setObjectName(QString::number(kSetupLogfileCheck));
    m_logging->setChecked(logging != 0);
    layout->addWidget(m_logging);
    m_immObjectStart = new QCheckBox(QStringLiteral("Start all object related Plug Ins at play start"), this);
    m_immObjectStart->setObjectName(QString::number(kSetupImmObjectStartCheck));
    m_immObjectStart->setChecked(immObjectStart != 0);
    layout->addWidget(m_immObjectStart);
    auto* note = new QLabel(QStringLiteral("(If this Option isn't active object related Plug Ins will be started "
                                           "when the object is played for the first time.)"),
        this);
    note->setWordWrap(true);
    note->setContentsMargins(22, 0, 0, 0);
    layout->addWidget(note);
    layout->addSpacing(6);
    auto* buttons = new QDialogButtonBox(this);
    // The roles matter: a click on a button with the accept role makes the box emit accepted,
    // which the connection below turns into closing with Accepted.
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // A fixed width gives the wrapped note a known line length and leaves only the height to the
    // layout.
    setFixedWidth(380);
}

// Can still be read after the dialog has closed, because closing only hides it and the check box
// lives as long as the dialog object.
int DirectEdSetup::Logging() const { return m_logging->isChecked() ? 1 : 0; }

int DirectEdSetup::ImmObjectStart() const { return m_immObjectStart->isChecked() ? 1 : 0; }

} // namespace vistrel
