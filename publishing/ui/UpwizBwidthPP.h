#pragma once
// Page 3 of the upload wizard ("Web Publishing Wizard (Step 3 of 4)",
// template 2130): the bandwidths to publish for (at least one stays
// ticked), "Only audio" and "Show Preview before upload". Next produces the
// stream files (ProduceWebClip); when that fails, is cancelled or the user
// leaves the preview without "Upload", the wizard ends as cancelled.
// Material without video fixes "Only audio": the box is then disabled.
//
// Thread: the user-interface thread.

#include "publishing/ui/UpWizardPageBase.h"

class QCheckBox;

namespace vistrel {

constexpr int kUpwizBwidthTemplate = 2130;

enum UpwizBwidthControl : int {
    kBwidth28 = 909,
    kBwidth56 = 910,
    kBwidthDsl = 911,
    kBwidthOnlyAudio = 912,
    kBwidthShowPreview = 922,
};

class CUpwizBwidthPP final : public CUpWizardPage {
    Q_OBJECT
public:
    explicit CUpwizBwidthPP(QWidget* parent = nullptr);

    /// Also fixes "Only audio" when the record already has it set (the
    /// material has no video).
    void SetWizardData(UploadInfo* info, WebPublisher* publisher) override;
    void OnSetActive() override;
    void OnBandwidthCheck(QCheckBox* clicked);
    /// Next: the choices go into the record, then the streams are made.
    bool validatePage() override;
    bool AudioOnlyMaterial() const { return m_audioOnlyMaterial; }

private:
    QCheckBox* m_bandwidth[3];
    QCheckBox* m_onlyAudio;
    QCheckBox* m_showPreview;
    bool m_audioOnlyMaterial = false;
};

} // namespace vistrel
