#pragma once
// Page 1 of the upload wizard ("Web Publishing Wizard (Step 1 of 4)",
// template 868): the service's agreement, read from "Agreement.rtf" in the
// program folder, and the box that confirms it. Next is offered only while
// the box is ticked; each time the page comes up the box is cleared. When
// the agreement file cannot be read the wizard ends as cancelled.
//
// Thread: the user-interface thread.

#include "publishing/ui/UpWizardPageBase.h"

#include <filesystem>

class QCheckBox;
class QTextEdit;

namespace vistrel {

constexpr int kUpwizAgreementTemplate = 868;

enum UpwizAgreementControl : int {
    kAgreementText = 105,
    kAgreementConfirm = 930,
};

/// The agreement file: "Agreement.rtf" in the program folder.
std::filesystem::path AgreementFilePath();
/// Puts the agreement the program ships with into the program folder when
/// the folder has none. False when there is none to be had.
bool InstallShippedAgreement();

class CUpwizAgreementPP final : public CUpWizardPage {
    Q_OBJECT
public:
    explicit CUpwizAgreementPP(QWidget* parent = nullptr);

    void OnSetActive() override;
    void OnConfirmCheck();
    bool validatePage() override { return true; }

private:
    QTextEdit* m_text;
    QCheckBox* m_confirm;
};

} // namespace vistrel
