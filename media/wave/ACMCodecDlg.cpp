/*
 * Lets the user pick a wave format tag and one of its formats, and hands that format to the
 * exporter. The constructor groups the encoder list by tag and lays out the widgets; InitDialog
 * then selects the starting entries, so it has to run before the dialog is shown. A change of the
 * combo box goes through FillFormats, which rebuilds m_formats and the visible list together, so
 * that a list row is also an index into m_formats. accept relies on that pairing, and keeps both
 * rows in file-wide variables for the next dialog.
 */
#include "media/wave/ACMCodecDlg.h"

#include "controls/dialogs/DialogLook.h"
#include "media/wave/ACMExport.h"
#include "media/wave/WaveCodecs.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cstdio>

namespace vistrel {

namespace {

    // The decimal id is the widget's object name: the constructor sets it and Control searches by
    // it.
    QString AcmId(int id) { return QString::number(id); }

    // The entries chosen last; -1 while none was.
    int s_lastCodecEntry = -1;
    // A row in the format list of s_lastCodecEntry; under another codec entry it has no meaning.
    int s_lastFormatEntry = -1;

} // namespace

CACMCodec::CACMCodec(CACMExport* exporter, QWidget* parent)
    : CMyBeautyDialog(kACMCodecTemplate, parent)
    , m_exporter(exporter)
{
    setWindowTitle(QStringLiteral("Please choose a \"Wave Codec\""));
    ApplySkinnedDialogLook(*this);

    // One entry per tag: the compressed tags first, in the encoder list's
    // order, then PCM and float, which need no codec.
    for (int pass = 0; pass < 2; ++pass)
        for (const WaveCodec& codec : WaveCodecs()) {
            bool const plain = codec.formatTag == kWaveFormatPcm || codec.formatTag == kWaveFormatIeeeFloat;
            if (plain != (pass == 1))
                continue;
            // A tag met again only extends the entry made first: encoders A and B of one tag give
            // one entry, named after A's codec, with the encoders "A, B".
            bool known = false;
            for (CodecEntry& entry : m_codecs)
                if (entry.tag == codec.formatTag) {
                    entry.encoders += ", " + codec.description;
                    known = true;
                }
            if (!known)
                m_codecs.push_back({ codec.formatTag, WaveTagName(codec), codec.description });
        }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setObjectName(AcmId(kDriverIcon));
    icon->setFixedSize(32, 32);
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* driver = new QLabel(this);
    driver->setObjectName(AcmId(kDriverText));
    driver->setWordWrap(true);
    driver->setMinimumWidth(320);
    top->addWidget(driver, 1);
    layout->addLayout(top);

    auto* codecLabel = new QLabel(QStringLiteral("&Codec:"), this);
    auto* combo = new QComboBox(this);
    combo->setObjectName(AcmId(kCodecCombo));
    codecLabel->setBuddy(combo);
    for (const CodecEntry& entry : m_codecs)
        combo->addItem(QString::fromStdString(entry.name));
    layout->addWidget(codecLabel);
    layout->addWidget(combo);
    auto* formatLabel = new QLabel(QStringLiteral("&Format:"), this);
    auto* list = new QListWidget(this);
    list->setObjectName(AcmId(kFormatList));
    list->setMinimumHeight(140);
    formatLabel->setBuddy(list);
    layout->addWidget(formatLabel);
    layout->addWidget(list);
    layout->addWidget(new QLabel(QStringLiteral("Description:"), this));
    auto* features = new QLabel(this);
    features->setObjectName(AcmId(kFeatureText));
    features->setWordWrap(true);
    features->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(features);

    DialogButtonRow const row = AddOkCancelRow(*this, *layout);
    connect(row.ok, &QPushButton::clicked, this, &CACMCodec::accept);
    connect(row.cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected last, because the first addItem above already changes the current index; the first
    // filling is left to InitDialog.
    connect(combo, &QComboBox::currentIndexChanged, this, [this](int index) { FillFormats(index); });
}

// Gives null for an id no widget carries. Callers cast statically to the widget type the
// constructor made under that id, so the two must change together.
QWidget* CACMCodec::Control(int id) const { return findChild<QWidget*>(AcmId(id)); }

void CACMCodec::ForgetLastChoice()
{
    s_lastCodecEntry = -1;
    s_lastFormatEntry = -1;
}

void CACMCodec::InitDialog()
{
    m_description.clear();
    auto* combo = static_cast<QComboBox*>(Control(kCodecCombo));
    int entry = s_lastCodecEntry;
    // Also true on the first run, when the entry is -1. MatchFixedString compares the whole text,
    // ignoring case.
    if (entry < 0 || entry >= combo->count())
        entry = combo->findText(QStringLiteral("PCM"), Qt::MatchFixedString);
    if (entry < 0)
        entry = 0;
    {
        // The signal is held back so that the formats are filled once, by the direct call below.
        // The signal alone would not do: setting the entry that is already current emits nothing.
        QSignalBlocker const quiet(combo);
        combo->setCurrentIndex(entry);
    }
    FillFormats(combo->currentIndex());
    auto* list = static_cast<QListWidget*>(Control(kFormatList));
    // The remembered row counts only if its own codec entry was restored; otherwise row 0,
    // selected by FillFormats, stays.
    if (s_lastFormatEntry >= 0 && s_lastFormatEntry < list->count() && entry == s_lastCodecEntry)
        list->setCurrentRow(s_lastFormatEntry);
}

void CACMCodec::FillFormats(int codecEntry)
{
    auto* list = static_cast<QListWidget*>(Control(kFormatList));
    auto* driver = static_cast<QLabel*>(Control(kDriverText));
    auto* features = static_cast<QLabel*>(Control(kFeatureText));
    auto* icon = static_cast<QLabel*>(Control(kDriverIcon));
    list->clear();
    m_formats.clear();
    // An empty combo box reports -1 and ends here, with the list and texts cleared.
    if (codecEntry < 0 || codecEntry >= int(m_codecs.size())) {
        driver->clear();
        features->clear();
        return;
    }
    m_formats = WaveTagFormats(m_codecs[size_t(codecEntry)].tag);
    for (const WAVEFORMATEX& format : m_formats)
        list->addItem(QString::fromStdString(WaveFormatName(format)));
    if (list->count() > 0)
        list->setCurrentRow(0);
    // The version packs major, minor and micro as 16, 8 and 8 bits: 0x3C1F66 shows as 60.31.102.
    unsigned const version = avcodec_version();
    char text[512];
    std::snprintf(text, sizeof text, "%s\nVersion %u.%02u.%03u\n\n%s", "FFmpeg audio codecs (libavcodec)",
        version >> 16, (version >> 8) & 0xFF, version & 0xFF, avcodec_license());
    driver->setText(QString::fromUtf8(text));
    char tag[64];
    std::snprintf(tag, sizeof tag, "Wave format tag 0x%04X. Encoders: ", unsigned(m_codecs[size_t(codecEntry)].tag));
    features->setText(QString::fromUtf8(tag) + QString::fromStdString(m_codecs[size_t(codecEntry)].encoders));
    // The library has no icon of its own: the program's.
    QIcon const programIcon = QApplication::windowIcon().isNull()
        ? style()->standardIcon(QStyle::SP_MediaVolume)
        : QApplication::windowIcon();
    icon->setPixmap(programIcon.pixmap(32, 32));
}

void CACMCodec::accept()
{
    auto* combo = static_cast<QComboBox*>(Control(kCodecCombo));
    auto* list = static_cast<QListWidget*>(Control(kFormatList));
    int const codecEntry = combo->currentIndex();
    int const formatEntry = list->currentRow();
    // Without a selected format the base class is not called, so OK leaves the dialog open.
    if (codecEntry < 0 || formatEntry < 0 || formatEntry >= int(m_formats.size()))
        return;
    s_lastCodecEntry = codecEntry;
    s_lastFormatEntry = formatEntry;
    m_description = combo->currentText().toStdString() + list->currentItem()->text().toStdString();
    // Done before the base class closes the dialog, so that Configure finds the choice made when
    // RunDialog returns.
    m_exporter->ChooseFormat(m_formats[size_t(formatEntry)]);
    CMyBeautyDialog::accept();
}

} // namespace vistrel
