/*
 * Leads the user through four pages that share one record and one publisher. Every page change
 * arrives in OnPageChanged, which sets the title and calls the page's OnSetActive, and the page
 * then chooses its buttons. Ending the wizard goes through done, whose flag tells Start that a
 * page gave up before the window was shown.
 */
#include "publishing/ui/UploadWizard.h"

#include "publishing/ui/UpwizAgreementPP.h"
#include "publishing/ui/UpwizBwidthPP.h"
#include "publishing/ui/UpwizInfoPP.h"
#include "publishing/ui/UpwizSongPP.h"

#include <QAbstractButton>

namespace vistrel {

CUploadWizard::CUploadWizard(UploadInfo& info, WebPublisher* publisher, QWidget* parent)
    : QWizard(parent)
{
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::HaveCustomButton1, true);
    setOption(QWizard::NoBackButtonOnStartPage, false);
    // Back is the sheet's own button, offered as each page says (the
    // wizard's built-in one would follow only the page history).
    setButtonText(QWizard::CustomButton1, QStringLiteral("< &Back"));
    setButtonText(QWizard::NextButton, QStringLiteral("&Next >"));
    setButtonText(QWizard::FinishButton, QStringLiteral("Finish"));
    setButtonText(QWizard::CancelButton, QStringLiteral("Cancel"));
    setButtonLayout({ QWizard::Stretch, QWizard::CustomButton1, QWizard::NextButton, QWizard::FinishButton,
        QWizard::CancelButton });
    connect(this, &QWizard::customButtonClicked, this, [this](int which) {
        if (which == QWizard::CustomButton1)
            back();
    });
    // Connected before Start, so the first page is set up like the later ones.
    connect(this, &QWizard::currentIdChanged, this, &CUploadWizard::OnPageChanged);

    CUpWizardPage* pages[] = { new CUpwizAgreementPP, new CUpwizInfoPP, new CUpwizBwidthPP, new CUpwizSongPP };
    for (CUpWizardPage* page : pages) {
        page->SetWizardData(&info, publisher);
        addPage(page);
    }
    ShowBackButton(false);
    setMinimumSize(560, 420);
}

CUploadWizard::~CUploadWizard() = default;

bool CUploadWizard::Start()
{
    // restart makes the first page current and runs its OnSetActive before it returns, so m_ended
    // is already valid below.
    restart();
    return !m_ended;
}

CUpWizardPage* CUploadWizard::Page(int index) const
{
    QList<int> const ids = pageIds();
    return index >= 0 && index < ids.size() ? static_cast<CUpWizardPage*>(page(ids[index])) : nullptr;
}

CUpWizardPage* CUploadWizard::ActivePage() const { return static_cast<CUpWizardPage*>(currentPage()); }

QAbstractButton* CUploadWizard::BackButton() const { return button(QWizard::CustomButton1); }

void CUploadWizard::ShowBackButton(bool enabled) { BackButton()->setEnabled(enabled); }

void CUploadWizard::OnPageChanged(int id)
{
    auto* active = static_cast<CUpWizardPage*>(page(id));
    // The id is -1 when no page is current, which gives a null page.
    if (!active || m_ended)
        return;
    setWindowTitle(active->Caption());
    active->OnSetActive();
}

void CUploadWizard::done(int result)
{
    // Set before the base call, so whatever reacts to the wizard's closing already finds it ended.
    m_ended = true;
    QWizard::done(result);
}

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_UploadWizard.cpp"
