#pragma once
// What every page of the upload wizard shares: the run's UploadInfo and
// WebPublisher (handed over with SetWizardData before the wizard runs), the
// wizard buttons the page offers, and OnSetActive, which the wizard calls
// each time the page comes up, going forward or back.
//
// Thread: the user-interface thread.

#include <QWizardPage>

namespace vistrel {

class WebPublisher;
struct UploadInfo;

/// Wizard button flags (SetWizardButtons).
constexpr int kWizardBack = 1;
constexpr int kWizardNext = 2;
constexpr int kWizardFinish = 4;

class CUpWizardPageBase {
public:
    virtual ~CUpWizardPageBase() = default;
    /// Keeps the record and the publisher of the run (neither owned).
    virtual void SetWizardData(UploadInfo* info, WebPublisher* publisher)
    {
        m_info = info;
        m_publisher = publisher;
    }
    UploadInfo* Info() const { return m_info; }
    WebPublisher* Publisher() const { return m_publisher; }

protected:
    UploadInfo* m_info = nullptr;
    WebPublisher* m_publisher = nullptr;
};

/// A page of the upload wizard: Next and Finish are offered only as the
/// page's SetWizardButtons says.
class CUpWizardPage : public QWizardPage, public CUpWizardPageBase {
    Q_OBJECT
public:
    CUpWizardPage(int templateId, const QString& caption, QWidget* parent = nullptr);

    /// The page came up (going forward or back): reloads its controls from
    /// the record and sets the wizard buttons.
    virtual void OnSetActive() = 0;
    /// The caption the wizard shows while the page is up.
    const QString& Caption() const { return m_caption; }
    QWidget* Control(int id) const;

    /// Offers the buttons of `flags` (kWizardBack, kWizardNext,
    /// kWizardFinish, or 0 for none).
    void SetWizardButtons(int flags);
    int WizardButtons() const { return m_buttons; }
    bool isComplete() const override;

    /// Ends the wizard as cancelled.
    void EndWizardCancelled();

private:
    QString m_caption;
    int m_buttons = 0;
};

} // namespace vistrel
