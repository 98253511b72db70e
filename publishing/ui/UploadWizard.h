#pragma once
// The upload wizard: four pages in this order, the agreement
// (CUpwizAgreementPP), the person (CUpwizInfoPP), the bandwidths
// (CUpwizBwidthPP: leaving it produces the streams) and the clip
// information (CUpwizSongPP: Finish uploads and registers the clip). Each
// page sets the wizard buttons it offers; the sheet's Back button follows
// the page, and each page reloads itself from the record whenever it comes
// up. A page may end the wizard as cancelled at any time, even before it
// is shown (the agreement file missing).
//
// Thread: the user-interface thread.

#include <QWizard>

namespace vistrel {

class CUpWizardPage;
class WebPublisher;
struct UploadInfo;

class CUploadWizard final : public QWizard {
    Q_OBJECT
public:
    /// The four pages, each given `info` and `publisher` (neither owned).
    CUploadWizard(UploadInfo& info, WebPublisher* publisher, QWidget* parent = nullptr);
    ~CUploadWizard() override;

    /// Brings up the first page (its OnSetActive runs). False when a page
    /// ended the wizard at once.
    bool Start();
    /// True once the wizard ended (finished or cancelled).
    bool Ended() const { return m_ended; }
    CUpWizardPage* Page(int index) const;
    CUpWizardPage* ActivePage() const;
    QAbstractButton* BackButton() const;
    void ShowBackButton(bool enabled);

protected:
    void done(int result) override;

private:
    void OnPageChanged(int id);

    bool m_ended = false;
};

} // namespace vistrel
