/*
 * Lets the user pick bandwidths and two options for a clip, then has the streams made when the
 * page is left. The shared UploadInfo record carries the state: OnSetActive() loads the controls
 * from it, and validatePage() writes them back before handing it to ProduceWebClip().
 * SetWizardData() has to come first, since without a record the page shows no choices of its own
 * and cannot be left by Next.
 */
#include "publishing/ui/UpwizBwidthPP.h"

#include "publishing/UploadInfo.h"
#include "publishing/WebProduction.h"
#include "publishing/WebPublishingRecords.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace vistrel {

namespace {

    // In the same order as m_bandwidth and the ids in the constructor; one index serves all three,
    // so a change of order has to be made in each.
    constexpr int32_t kBits[3] = { kBandwidth28, kBandwidth56, kBandwidth128 };

} // namespace

CUpwizBwidthPP::CUpwizBwidthPP(QWidget* parent)
    : CUpWizardPage(kUpwizBwidthTemplate, QStringLiteral("Web Publishing Wizard (Step 3 of 4)"), parent)
    , m_bandwidth { new QCheckBox(QStringLiteral("Modem 28.8 kBit/s"), this),
        new QCheckBox(QStringLiteral("Modem 56 kBit/s or single channel ISDN"), this),
        new QCheckBox(QStringLiteral("Dual channel ISDN or DSL"), this) }
    , m_onlyAudio(new QCheckBox(QStringLiteral("Only audio"), this))
    , m_showPreview(new QCheckBox(QStringLiteral("Show Preview before upload"), this))
{
    int const ids[3] = { kBwidth28, kBwidth56, kBwidthDsl };
    auto* explanation = new QLabel(
        QStringLiteral("Please choose the presentation bandwidth(s) for the clip. After that the slideshow will be "
                       "exported into separate Windows Media files for each selected bandwidth. This can take some "
                       "time."),
        this);
    explanation->setWordWrap(true);
    auto* group = new QGroupBox(QStringLiteral("Bandwidth"), this);
    auto* groupLayout = new QVBoxLayout(group);
    for (int i = 0; i < 3; ++i) {
        m_bandwidth[i]->setObjectName(QString::number(ids[i]));
        groupLayout->addWidget(m_bandwidth[i]);
        // Uses clicked, not toggled, because clicked is not sent for setChecked(). Loading the
        // page and re-ticking a box therefore do not call the handler again.
        connect(m_bandwidth[i], &QCheckBox::clicked, this, [this, i] { OnBandwidthCheck(m_bandwidth[i]); });
    }
    m_onlyAudio->setObjectName(QString::number(kBwidthOnlyAudio));
    m_showPreview->setObjectName(QString::number(kBwidthShowPreview));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addSpacing(8);
    layout->addWidget(group);
    layout->addWidget(m_onlyAudio);
    layout->addWidget(m_showPreview);
    layout->addStretch(1);
}

void CUpwizBwidthPP::SetWizardData(UploadInfo* info, WebPublisher* publisher)
{
    CUpWizardPageBase::SetWizardData(info, publisher);
    // Noted here, before the page can write to the record. validatePage() later stores the user's
    // own choice in the same field, so testing it on activation would lock the box for a user who
    // ticked it and came back.
    if (info && info->onlyAudio)
        m_audioOnlyMaterial = true;
}

void CUpwizBwidthPP::OnSetActive()
{
    SetWizardButtons(kWizardBack | kWizardNext);
    if (m_info) {
        for (int i = 0; i < 3; ++i)
            m_bandwidth[i]->setChecked((m_info->bandwidths & kBits[i]) != 0);
        m_showPreview->setChecked(m_info->showPreview);
        m_onlyAudio->setChecked(m_info->onlyAudio);
    }
    // A disabled box keeps its tick, so validatePage() still reads "Only audio" as set.
    if (m_audioOnlyMaterial)
        m_onlyAudio->setEnabled(false);
}

void CUpwizBwidthPP::OnBandwidthCheck(QCheckBox* clicked)
{
    // At least one bandwidth: the last one ticked cannot be cleared.
    bool any = false;
    // The click has already changed the box when this runs. With only 56 ticked, clicking it
    // leaves none set, so it is ticked again; with 28 and 56 ticked, clearing one passes.
    for (QCheckBox* box : m_bandwidth)
        any = any || box->isChecked();
    if (!any && clicked)
        clicked->setChecked(true);
}

bool CUpwizBwidthPP::validatePage()
{
    if (!m_info)
        return false;
    // Sets or clears just the three bits from kBits; other bits in the field stay as they were.
    for (int i = 0; i < 3; ++i) {
        if (m_bandwidth[i]->isChecked())
            m_info->bandwidths |= kBits[i];
        else
            m_info->bandwidths &= ~kBits[i];
    }
    m_info->showPreview = m_showPreview->isChecked();
    m_info->onlyAudio = m_onlyAudio->isChecked();
    // The record must be complete by now, as production gets its choices through it. Any result
    // but 1 ends the wizard, and false keeps the page from moving on meanwhile.
    if (ProduceWebClip(m_publisher, m_info) == 1)
        return true;
    EndWizardCancelled();
    return false;
}

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_UpwizBwidthPP.cpp"
