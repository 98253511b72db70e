#pragma once
// Page 2 of the upload wizard ("Web Publishing Wizard (Step 2 of 4)",
// template 2131): the user's last and first name (12 characters each), the
// e-mail address and whether it may be shown on the web. Next is offered
// once all three texts are filled in.
//
// Thread: the user-interface thread.

#include "publishing/ui/UpWizardPageBase.h"

class QCheckBox;
class QLineEdit;

namespace vistrel {

constexpr int kUpwizInfoTemplate = 2131;

enum UpwizInfoControl : int {
    kInfoLastName = 102,
    kInfoFirstName = 915,
    kInfoEmail = 913,
    kInfoPublishEmail = 933,
};

class CUpwizInfoPP final : public CUpWizardPage {
    Q_OBJECT
public:
    explicit CUpwizInfoPP(QWidget* parent = nullptr);

    void OnSetActive() override;
    void UpdateButtons();
    /// Next: the controls go back into the record.
    bool validatePage() override;

private:
    QLineEdit* m_lastName;
    QLineEdit* m_firstName;
    QLineEdit* m_email;
    QCheckBox* m_publishEmail;
};

} // namespace vistrel
