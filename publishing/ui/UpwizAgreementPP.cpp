/*
 * Finds the agreement text on disk, copies the shipped one into the program folder when asked, and
 * shows it on a wizard page that holds back Next until its box is ticked. The page itself reads
 * only AgreementFilePath(), never the shipped places, so InstallShippedAgreement() has to have run
 * before the page comes up if the folder may still lack the file. Each activation starts over: no
 * buttons, box cleared, text read anew.
 */
#include "publishing/ui/UpwizAgreementPP.h"

#include "platform/ProgramFolder.h"
#include "video/titles/RichText.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

#include <system_error>
#include <vector>

namespace vistrel {

namespace fs = std::filesystem;

namespace {

    // Resolves the Linux link to the running program file. On failure it gives an empty path,
    // which ShippedAgreement() takes as "no such folder" and passes over.
    fs::path ProgramFileFolder()
    {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? fs::path() : exe.parent_path();
    }

    /// The agreement shipped with the program: beside the program file, in
    /// its "../share/vistrel", else the one of the source tree it was built
    /// from.
    fs::path ShippedAgreement()
    {
        std::vector<fs::path> candidates;
        if (fs::path folder = ProgramFileFolder(); !folder.empty()) {
            // For a program file /opt/v/bin/app this tries /opt/v/bin/Agreement.rtf first, then
            // /opt/v/share/vistrel/Agreement.rtf.
            candidates.push_back(folder / "Agreement.rtf");
            candidates.push_back(folder.parent_path() / "share" / "vistrel" / "Agreement.rtf");
        }
#ifdef VISTREL_SHIPPED_AGREEMENT
        candidates.emplace_back(VISTREL_SHIPPED_AGREEMENT);
#endif
        for (const fs::path& candidate : candidates) {
            std::error_code ec;
            // The error_code form does not throw for a missing or unreachable path, so such a
            // candidate is just passed over and the next one gets its turn.
            if (fs::is_regular_file(candidate, ec))
                return candidate;
        }
        return {};
    }

} // namespace

fs::path AgreementFilePath() { return ProgramFolder() / "Agreement.rtf"; }

bool InstallShippedAgreement()
{
    std::error_code ec;
    fs::path const target = AgreementFilePath();
    // A file already in the folder counts as success and is kept as it is, even when the shipped
    // one differs.
    if (fs::is_regular_file(target, ec))
        return true;
    fs::path const shipped = ShippedAgreement();
    // With an empty source nothing is copied. A failed copy comes back as false through ec instead
    // of as an exception.
    return !shipped.empty() && fs::copy_file(shipped, target, ec);
}

CUpwizAgreementPP::CUpwizAgreementPP(QWidget* parent)
    : CUpWizardPage(kUpwizAgreementTemplate, QStringLiteral("Web Publishing Wizard (Step 1 of 4)"), parent)
    , m_text(new QTextEdit(this))
    , m_confirm(new QCheckBox(this))
{
    m_text->setObjectName(QString::number(kAgreementText));
    m_text->setReadOnly(true);
    m_confirm->setObjectName(QString::number(kAgreementConfirm));
    m_confirm->setText(QStringLiteral("I have read and understand the above Orvel Agreement for the transmission and "
                                      "storage of music. I agree to be bound by all terms of it."));
    // The box's text is long: a label beside it wraps it.
    auto* confirmText = new QLabel(m_confirm->text(), this);
    confirmText->setWordWrap(true);
    confirmText->setBuddy(m_confirm);
    // Cleared only after the label has taken over the text; clearing it earlier would leave the
    // label blank.
    m_confirm->setText(QString());
    auto* minor = new QLabel(
        QStringLiteral("Should the PRODUCER be a minor then this agreement can only be accepted by a parent or legal "
                       "guardian."),
        this);
    minor->setWordWrap(true);
    auto* confirmRow = new QHBoxLayout;
    confirmRow->addWidget(m_confirm, 0, Qt::AlignTop);
    confirmRow->addWidget(confirmText, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(confirmRow);
    layout->addWidget(minor);
    connect(m_confirm, &QCheckBox::toggled, this, &CUpwizAgreementPP::OnConfirmCheck);
}

void CUpwizAgreementPP::OnSetActive()
{
    // Set here directly, because clearing the box below is silent and does not reach
    // OnConfirmCheck().
    SetWizardButtons(0);
    {
        QSignalBlocker const quiet(m_confirm);
        m_confirm->setChecked(false);
    }
    QFile file(QString::fromStdString(AgreementFilePath().string()));
    if (!file.open(QIODevice::ReadOnly)) {
        // Without the agreement there is nothing to confirm, so the wizard ends here and the text
        // is left untouched.
        EndWizardCancelled();
        return;
    }
    QByteArray const bytes = file.readAll();
    // A damaged file leaves the text empty (nothing to agree to).
    if (!ReadRtf(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())),
            *m_text->document()))
        m_text->clear();
    m_text->moveCursor(QTextCursor::Start);
}

void CUpwizAgreementPP::OnConfirmCheck() { SetWizardButtons(m_confirm->isChecked() ? kWizardNext : 0); }

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_UpwizAgreementPP.cpp"
