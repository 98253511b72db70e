/*
 * Collects the user's name and e-mail address and keeps Next away while one of the three texts is
 * empty. Activation copies the UploadInfo record into the controls, each text change runs
 * UpdateButtons(), and validatePage() copies the controls back. Without a record the page still
 * works, but its entries are not stored.
 */
#include "publishing/ui/UpwizInfoPP.h"

#include "publishing/UploadInfo.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vistrel {

CUpwizInfoPP::CUpwizInfoPP(QWidget* parent)
    : CUpWizardPage(kUpwizInfoTemplate, QStringLiteral("Web Publishing Wizard (Step 2 of 4)"), parent)
    , m_lastName(new QLineEdit(this))
    , m_firstName(new QLineEdit(this))
    , m_email(new QLineEdit(this))
    , m_publishEmail(new QCheckBox(QStringLiteral("Publish e-mail address on the web"), this))
{
    m_lastName->setObjectName(QString::number(kInfoLastName));
    // The limit also applies to setText(): a name of 15 characters in the record is shown, and
    // later written back, as its first 12.
    m_lastName->setMaxLength(12);
    m_firstName->setObjectName(QString::number(kInfoFirstName));
    m_firstName->setMaxLength(12);
    m_email->setObjectName(QString::number(kInfoEmail));
    m_publishEmail->setObjectName(QString::number(kInfoPublishEmail));

    auto* explanation = new QLabel(
        QStringLiteral("Please provide some information about your person for the registration with the Orvel web "
                       "publishing area. If the provided email address is not valid your clip will be removed from "
                       "the web publishing area after some time."),
        this);
    explanation->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Last name:"), m_lastName);
    form->addRow(QStringLiteral("First name:"), m_firstName);
    form->addRow(QStringLiteral("E-mail address:"), m_email);
    form->addRow(QString(), m_publishEmail);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addSpacing(12);
    layout->addLayout(form);
    layout->addStretch(1);
    // textChanged is sent for typing and for setText() alike, so loading the record also updates
    // the buttons.
    for (QLineEdit* edit : { m_email, m_firstName, m_lastName })
        connect(edit, &QLineEdit::textChanged, this, &CUpwizInfoPP::UpdateButtons);
}

void CUpwizInfoPP::OnSetActive()
{
    SetWizardButtons(kWizardBack | kWizardNext);
    if (m_info) {
        m_email->setText(QString::fromStdString(m_info->email));
        m_lastName->setText(QString::fromStdString(m_info->lastName));
        m_firstName->setText(QString::fromStdString(m_info->firstName));
        m_publishEmail->setChecked(m_info->publishEmail);
    }
    // Needed besides the signals, since setText() with an unchanged text sends none. With empty
    // fields and an empty record, Next would otherwise stay offered from the call at the top.
    UpdateButtons();
}

void CUpwizInfoPP::UpdateButtons()
{
    // Tests only that there is some text; the form of the address is not looked at, here or in
    // validatePage().
    bool const filled = !m_lastName->text().isEmpty() && !m_firstName->text().isEmpty() && !m_email->text().isEmpty();
    SetWizardButtons(filled ? kWizardBack | kWizardNext : kWizardBack);
}

// Does no checking of its own and does not refuse: it relies on UpdateButtons() having withheld
// Next while a text was missing.
bool CUpwizInfoPP::validatePage()
{
    if (m_info) {
        m_info->email = m_email->text().toStdString();
        m_info->lastName = m_lastName->text().toStdString();
        m_info->firstName = m_firstName->text().toStdString();
        m_info->publishEmail = m_publishEmail->isChecked();
    }
    return true;
}

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_UpwizInfoPP.cpp"
