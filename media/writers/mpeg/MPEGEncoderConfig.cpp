/*
 * Edits the bit rate and quality in the caller's settings record, from which both the faders and
 * the edits are filled. A fader reports its position to WindowProc, which stores the value in the
 * record and rewrites the edits. An edit goes the other way: Commit checks the text, then moves
 * the faders, or writes the record itself when the skin gives no fader picture. Whether m_thumb is
 * set tells the two cases apart, so BuildFaders has to run before the code that tests it.
 */
#include "media/writers/mpeg/MPEGEncoderConfig.h"

#include "controls/SkinFiles.h"
#include "controls/dialogs/DialogFields.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "platform/ui/Requesters.h"

#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vistrel {

namespace {

    // Widgets are looked up again by this text, so 1228 has to become "1228" both where the name
    // is set and in Edit.
    QString EncoderItemId(int id) { return QString::number(id); }

    constexpr int kFaderWidth = 240;
    constexpr int kFaderHeight = 24;

    // The fader flags of this dialog: horizontal, drawn in the dialog's
    // colours, with the default position marked.
    constexpr uint32_t kFaderStyle = kFaderHorizontal | kFaderSystemColors | kFaderDefaultMark;

} // namespace

CMPEGEncoderConfig::CMPEGEncoderConfig(MpegEncoderSettings* settings, QWidget* parent)
    : CMyBeautyDialog(kMpegEncoderConfigTemplate, parent)
    , m_settings(settings)
{
    setWindowTitle(QStringLiteral("MPEG encoder settings"));
    ApplySkinnedDialogLook(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    // The framed group the two faders sit in.
    auto* frame = new QGroupBox(this);
    frame->setObjectName(EncoderItemId(1225));
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);

    // A block takes three grid rows: caption, fader with edit, end labels. The first starts at row
    // 0 and fills 0 to 2, row 3 is the gap, and the second starts at row 4.
    auto block = [&](int row, const char* caption, int faderId, int editId, const char* low, const char* high) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), frame), row, 0, 1, 3);
        auto* fader = new QV_Fader(frame);
        fader->setObjectName(EncoderItemId(faderId));
        fader->setFixedSize(kFaderWidth, kFaderHeight);
        grid->addWidget(fader, row + 1, 0, 1, 2);
        auto* edit = new QLineEdit(frame);
        edit->setObjectName(EncoderItemId(editId));
        edit->setFixedWidth(64);
        edit->setAlignment(Qt::AlignRight);
        grid->addWidget(edit, row + 1, 2);
        auto* lowLabel = new QLabel(QString::fromUtf8(low), frame);
        auto* highLabel = new QLabel(QString::fromUtf8(high), frame);
        highLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
        for (QLabel* l : { lowLabel, highLabel }) {
            l->setForegroundRole(QPalette::PlaceholderText);
            QFont small = l->font();
            small.setPointSize(8);
            l->setFont(small);
        }
        grid->addWidget(lowLabel, row + 2, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(highLabel, row + 2, 1, Qt::AlignRight | Qt::AlignTop);
        // The dialog is the context object of this connection, which is what lets the destructor
        // cut it with disconnect(this).
        connect(edit, &QLineEdit::editingFinished, this, [this] { Commit(); });
        return fader;
    };
    m_bitRateFader = block(0, "Bitrate in kBit/s (disc space and quality):", kBitRateFader, kBitRateEdit,
                           "Long play\nlow quality", "Short play\nhigh quality");
    grid->setRowMinimumHeight(3, 12);
    m_qualityFader = block(4, "MPEG conversion speed:", kQualityFader, kQualityEdit, "Fast\nlow quality",
                           "Slow\nhigh quality");
    layout->addWidget(frame);

    auto* advanced = new QPushButton(QStringLiteral("Advanced..."), this);
    advanced->setObjectName(EncoderItemId(kMpegAdvanced));
    DialogButtonRow const row = AddOkCancelRow(*this, *layout, { advanced });
    connect(advanced, &QPushButton::clicked, this, [this] { OnAdvanced(); });
    connect(row.ok, &QPushButton::clicked, this, &CMPEGEncoderConfig::accept);
    connect(row.cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Both blocks must exist by now: BuildFaders hides or fills their faders and may disable the
    // bit-rate edit.
    BuildFaders();
    RefreshEdits();
}

// The edits are destroyed by the QWidget base, after this class's members are gone, so a late
// editingFinished would run Commit on a half-destroyed dialog.
CMPEGEncoderConfig::~CMPEGEncoderConfig()
{
    // Closing takes the focus from an edit; nothing is committed any more.
    for (int id : { kBitRateEdit, kQualityEdit })
        Edit(id)->disconnect(this);
}

QLineEdit* CMPEGEncoderConfig::Edit(int id) const { return findChild<QLineEdit*>(EncoderItemId(id)); }

// Null as well for an id that belongs to neither fader. Without the picture the two widgets still
// exist, but hidden and without a range.
QV_Fader* CMPEGEncoderConfig::Fader(int id) const
{
    if (!m_thumb)
        return nullptr;
    return id == kBitRateFader ? m_bitRateFader : id == kQualityFader ? m_qualityFader : nullptr;
}

void CMPEGEncoderConfig::BuildFaders()
{
    // The skin's horizontal fader thumb and, beside it, its default-position
    // thumb; without the picture there are no faders, only the edits.
    win::RECT thumb {};
    if (!LoadSkinBitmap("FaderThumbs", m_thumb, false) || !m_thumb || !ReadSkinRect("FADERS", "THUMB_H", thumb)) {
        // The picture may have loaded although its rectangle is missing; dropping it keeps m_thumb
        // a reliable sign that the faders were set up.
        m_thumb.reset();
        m_bitRateFader->hide();
        m_qualityFader->hide();
        return;
    }
    int const w = thumb.right - thumb.left;
    int const h = thumb.bottom - thumb.top;
    MpegEncoderSettings const& s = *m_settings;
    // Fader positions count from zero, so the minimum is subtracted here and added back in
    // WindowProc. With a range of 2000 to 8000 and a bit rate of 5000, the fader spans 6000 and
    // stands at 3000.
    m_bitRateFader->Create(kBitRateFader, s.bitRateMax - s.bitRateMin, s.bitRateDefault - s.bitRateMin,
                           s.bitRate - s.bitRateMin, this, m_thumb.get(), m_thumb.get(), kFaderStyle, thumb.left,
                           thumb.top, thumb.right, thumb.bottom, w, h);
    m_qualityFader->Create(kQualityFader, s.qualityMax - s.qualityMin, s.qualityDefault - s.qualityMin,
                           s.quality - s.qualityMin, this, m_thumb.get(), m_thumb.get(), kFaderStyle, thumb.left,
                           thumb.top, thumb.right, thumb.bottom, w, h);
    if (s.flags & kMpegFlagVcd) {
        m_bitRateFader->SetEnabledState(false);
        m_bitRateFader->setEnabled(false);
        Edit(kBitRateEdit)->setEnabled(false);
    }
}

void CMPEGEncoderConfig::RefreshEdits()
{
    Edit(kBitRateEdit)->setText(QString::number(m_settings->bitRate));
    Edit(kQualityEdit)->setText(QString::number(m_settings->quality));
    // Without the picture BuildFaders returns before it locks a fixed bit rate, so the edit is
    // locked here instead.
    if (!m_thumb && (m_settings->flags & kMpegFlagVcd))
        Edit(kBitRateEdit)->setEnabled(false);
}

void CMPEGEncoderConfig::MoveFaders()
{
    if (!m_thumb)
        return;
    m_bitRateFader->SetPos(m_settings->bitRate - m_settings->bitRateMin, true, false);
    m_qualityFader->SetPos(m_settings->quality - m_settings->qualityMin, true, false);
}

ui::LRESULT CMPEGEncoderConfig::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    if (message == UM_FADER_HCHANGED) {
        int const position = int(lParam);
        if (int(wParam) == kQualityFader)
            m_settings->quality = position + m_settings->qualityMin;
        else if (int(wParam) == kBitRateFader)
            m_settings->bitRate = position + m_settings->bitRateMin;
        RefreshEdits();
        return 0;
    }
    return CMyBeautyDialog::WindowProc(message, wParam, lParam);
}

bool CMPEGEncoderConfig::Commit()
{
    // A range message takes the focus away, which would end the editing a
    // second time.
    if (m_committing)
        return false;
    m_committing = true;
    QString const caption = windowTitle();
    MpegEncoderSettings& s = *m_settings;
    // Both values are read into locals before a fader moves, because a fader message makes
    // RefreshEdits rewrite both edits from the record. A failed check leaves record and faders as
    // they were, and a bad quality ends the test before the bit rate is looked at.
    int quality = s.quality;
    int bitRate = s.bitRate;
    bool const valid = CheckIntegerField(Edit(kQualityEdit), s.qualityMin, s.qualityMax, caption, quality)
        && CheckIntegerField(Edit(kBitRateEdit), s.bitRateMin, s.bitRateMax, caption, bitRate);
    if (valid) {
        // With faders the record is not written here; it takes the new values when WindowProc
        // receives the fader's message.
        if (m_thumb) {
            m_qualityFader->SetPos(quality - s.qualityMin, true, false);
            m_bitRateFader->SetPos(bitRate - s.bitRateMin, true, false);
        } else {
            s.quality = quality;
            s.bitRate = bitRate;
        }
    }
    m_committing = false;
    return valid;
}

void CMPEGEncoderConfig::OnAdvanced()
{
    // The result is not examined: after a rejected entry the advanced settings are still asked
    // for, and RefreshEdits then replaces the rejected text with the record's value.
    Commit();
    if (m_settings->exporter
        && m_settings->exporter->OpenAdvancedSettings(m_settings) == win::E_INVALIDARG)
        ui::ShowMessageBox("The encoder did not accept these advanced settings for the chosen disc format.",
                           windowTitle().toStdString(), ui::MB_OK | ui::MB_ICONERROR, 5284);
    // The exporter was handed the record itself and may have changed it, so both views are filled
    // from it again.
    RefreshEdits();
    MoveFaders();
}

void CMPEGEncoderConfig::accept()
{
    // A value out of range keeps the dialog open.
    if (!Commit())
        return;
    CMyBeautyDialog::accept();
}

// The dialog keeps just the pointer and changes the record while it is open. Cancel restores
// nothing, so a caller that needs the former values after a 0 must keep its own copy.
int32_t ShowMPEGEncoderConfig(MpegEncoderSettings* settings)
{
    // The constructor already reads the record, so null has to be turned away before the dialog is
    // built.
    if (!settings)
        return 0;
    CMPEGEncoderConfig dialog(settings, nullptr);
    return RunDialog(dialog) == QDialog::Accepted ? 1 : 0;
}

} // namespace vistrel
