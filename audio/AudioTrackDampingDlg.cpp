/*
 * Edits a TrackDampingSettings object through a small form. The constructor wires the widgets so
 * that user input writes straight into the settings, showEvent fills the widgets from them, and
 * leaving a fade field rewrites its text from the stored value. As edits land at once, Cancel
 * depends on the backup the constructor takes of settings handed in: accept drops it, reject
 * restores it. Settings the dialog loaded itself have no backup and are saved by the destructor.
 * EditTrackDamping is the caller that hands settings in and saves them afterwards.
 */
#include "audio/AudioTrackDampingDlg.h"

#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vistrel {

namespace {
    // Control ids double as object names in decimal text (978 becomes "978"), which is what lets
    // Control() find a widget by number.
    QString Id(int id) { return QString::number(id); }
}

CAudioTrackDampingDlg::CAudioTrackDampingDlg(TrackDampingSettings* settings, QWidget* parent)
    : CMyBeautyDialog(kTrackDampingTemplate, parent)
    , m_settings(settings)
{
    // The backup has to be taken before any control can write, as reject has nothing else to go
    // back to.
    if (m_settings) {
        BackupTrackDamping(*m_settings);
    } else {
        // m_owned is also the mark that the dialog works on its own settings: accept, reject and
        // the destructor test it to choose between backup handling and saving.
        m_owned = std::make_unique<TrackDampingSettings>();
        LoadTrackDamping(*m_owned, 0);
        m_settings = m_owned.get();
    }
    setWindowTitle(QStringLiteral("Audio track damping"));
    ApplySkinnedDialogLook(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->setSpacing(10);

    auto* ratio = new QGroupBox(QStringLiteral("Damping"), this);
    auto* ratioRow = new QHBoxLayout(ratio);
    auto* group = new QButtonGroup(this);
    const char* texts[3] = { "6 dB", "9 dB", "12 dB" };
    int const ids[3] = { kDamping6Db, kDamping9Db, kDamping12Db };
    for (int i = 0; i < 3; ++i) {
        m_ratios[i] = new QRadioButton(QString::fromUtf8(texts[i]), ratio);
        m_ratios[i]->setObjectName(Id(ids[i]));
        group->addButton(m_ratios[i], i);
        ratioRow->addWidget(m_ratios[i]);
        // The index is captured by value because the loop variable is gone when a click arrives.
        // The settings receive the index 0..2, not the decibel number or the control id.
        connect(m_ratios[i], &QRadioButton::clicked, this, [this, i] { SetRatioIndex(*m_settings, i); });
    }
    layout->addWidget(ratio);

    auto* fades = new QGridLayout;
    auto* crossFades = new QLabel(QStringLiteral("Cross fades [sec] :"), this);
    crossFades->setObjectName(Id(kDampingCrossFadesLabel));
    fades->addWidget(crossFades, 0, 0, 1, 4);
    auto* start = new QLabel(QStringLiteral("Start:"), this);
    start->setObjectName(Id(kDampingStartLabel));
    auto* end = new QLabel(QStringLiteral("End:"), this);
    end->setObjectName(Id(kDampingEndLabel));
    m_fadeIn = new QLineEdit(this);
    m_fadeIn->setObjectName(Id(kDampingFadeIn));
    m_fadeOut = new QLineEdit(this);
    m_fadeOut->setObjectName(Id(kDampingFadeOut));
    for (QLineEdit* e : { m_fadeIn, m_fadeOut }) {
        e->setMaximumWidth(70);
        // Routes the focus events of both fields through eventFilter below.
        e->installEventFilter(this);
    }
    fades->addWidget(start, 1, 0);
    fades->addWidget(m_fadeIn, 1, 1);
    fades->addWidget(end, 1, 2);
    fades->addWidget(m_fadeOut, 1, 3);
    fades->setColumnStretch(4, 1);
    layout->addLayout(fades);
    // While typing the value follows the text; the text stays as typed.
    connect(m_fadeIn, &QLineEdit::textEdited, this,
        [this](const QString& text) { SetFadeInText(*m_settings, text.toStdString()); });
    // textEdited fires for typing but not for setText, so the rewriting of the text in showEvent
    // and eventFilter does not write back into the settings.
    connect(m_fadeOut, &QLineEdit::textEdited, this,
        [this](const QString& text) { SetFadeOutText(*m_settings, text.toStdString()); });

    m_soundtracksOnly = new QCheckBox(QStringLiteral("Soundtracks only"), this);
    m_soundtracksOnly->setObjectName(Id(kDampingSoundtracksOnly));
    connect(m_soundtracksOnly, &QCheckBox::clicked, this,
        [this](bool on) { m_settings->values.soundtracksOnly = on ? 1 : 0; });
    layout->addWidget(m_soundtracksOnly);

    DialogButtonRow const row = AddOkCancelRow(*this, *layout);
    connect(row.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(row.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CAudioTrackDampingDlg::~CAudioTrackDampingDlg()
{
    // Runs however the dialog was closed, since reject does not roll back settings the dialog
    // owns.
    if (m_owned)
        SaveTrackDamping(*m_owned);
}

QWidget* CAudioTrackDampingDlg::Control(int id) const { return findChild<QWidget*>(Id(id)); }

void CAudioTrackDampingDlg::showEvent(QShowEvent* event)
{
    TrackDampingValues& v = m_settings->values;
    m_fadeIn->setText(QString::fromStdString(FadeInText(*m_settings)));
    m_fadeOut->setText(QString::fromStdString(FadeOutText(*m_settings)));
    // The index is corrected in the settings themselves before it selects one of the three
    // buttons: a stored 3 becomes 0 and shows 6 dB.
    if (v.ratioIndex < 0 || v.ratioIndex > 2)
        v.ratioIndex = 0;
    m_ratios[v.ratioIndex]->setChecked(true);
    m_soundtracksOnly->setChecked(v.soundtracksOnly != 0);
    EnableDampingControls(*m_settings, 1);
    CMyBeautyDialog::showEvent(event);
}

bool CAudioTrackDampingDlg::eventFilter(QObject* watched, QEvent* event)
{
    // On leaving a field, the typed text gives way to the settings' own wording of the value. The
    // event is then handed to the base class, which decides whether it goes further.
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_fadeIn)
            m_fadeIn->setText(QString::fromStdString(FadeInText(*m_settings)));
        else if (watched == m_fadeOut)
            m_fadeOut->setText(QString::fromStdString(FadeOutText(*m_settings)));
    }
    return CMyBeautyDialog::eventFilter(watched, event);
}

void CAudioTrackDampingDlg::accept()
{
    if (!m_owned)
        DropTrackDampingBackup(*m_settings);
    CMyBeautyDialog::accept();
}

void CAudioTrackDampingDlg::reject()
{
    // Restoring comes before the base class closes the dialog, so a caller resuming after
    // RunDialog already sees the old values.
    if (!m_owned)
        RestoreTrackDamping(*m_settings);
    CMyBeautyDialog::reject();
}

void EditTrackDamping(ProjektInfo* project, PlayListEntry* object)
{
    if (!project || !object)
        return;
    // Declared outside the dialog's scope because the dialog keeps a pointer to it; the inner
    // block destroys the dialog first.
    TrackDampingSettings settings;
    LoadTrackDamping(settings, 0);
    {
        CAudioTrackDampingDlg dialog(&settings, nullptr);
        // The damping step itself is not part of this program yet: OK
        // keeps the settings for it.
        RunDialog(dialog);
    }
    // Saved after OK and Cancel alike; after Cancel these are the values reject has put back.
    SaveTrackDamping(settings);
}

} // namespace vistrel
