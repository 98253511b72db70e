/*
 * Keeps a page's button flags and passes them on: Back is switched directly on the sheet, while
 * Next and Finish follow isComplete, which QWizard asks again after completeChanged.
 */
#include "publishing/ui/UpWizardPageBase.h"

#include "publishing/ui/UploadWizard.h"

namespace vistrel {

CUpWizardPage::CUpWizardPage(int templateId, const QString& caption, QWidget* parent)
    : QWizardPage(parent)
    , m_caption(caption)
{
    setObjectName(QString::number(templateId));
}

// Finds a control by its object name, the id as text; null when no child carries it.
QWidget* CUpWizardPage::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void CUpWizardPage::SetWizardButtons(int flags)
{
    m_buttons = flags;
    if (auto* sheet = qobject_cast<CUploadWizard*>(wizard()))
        sheet->ShowBackButton((flags & kWizardBack) != 0);
    emit completeChanged();
}

bool CUpWizardPage::isComplete() const { return (m_buttons & (kWizardNext | kWizardFinish)) != 0; }

void CUpWizardPage::EndWizardCancelled()
{
    if (QWizard* sheet = wizard())
        sheet->reject();
}

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_UpWizardPageBase.cpp"
