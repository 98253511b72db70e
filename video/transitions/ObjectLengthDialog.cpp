/*
 * Edits one duration and hands it to the commands that change slide or transition lengths. The
 * fader holds the value: text typed into the edit becomes a fader step, and Apply reads the fader
 * alone. The constructor turns the object's timeline length into seconds with the project's rate,
 * and Apply goes back the same way. The two functions at the end check their arguments before they
 * build and run the dialog, which relies on those checks.
 */
#include "video/transitions/ObjectLengthDialog.h"

#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "video/transitions/TransitionCommands.h"
#include "video/transitions/TransitionInfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

    // Both limits count steps of kSecondsPerStep. The factor 25.0 used on the way from seconds to
    // steps is its reciprocal, so the two must change together.
    constexpr int kFaderMin = 1;
    constexpr int kFaderMax = 500;
    constexpr double kSecondsPerStep = 0.04;

    // Falls back to 44100 without a project or with a rate that is not positive, so the
    // constructor never divides by zero.
    int32_t RateOf(const ProjektInfo* project) { return project && project->rate > 0 ? project->rate : 44100; }

    // The format pads to five characters and trimmed() removes the padding: step 25 gives "1.00".
    QString SecondsText(int value) { return QString::asprintf("%-5.2f", value * kSecondsPerStep).trimmed(); }

} // namespace

CObjectLengthDlg::CObjectLengthDlg(Mode mode, ProjektInfo* project, PlayListEntry* object, QWidget* parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_project(project)
    , m_object(object)
{
    setWindowTitle(mode == TransitionDuration ? QStringLiteral("Set transition duration")
                                              : QStringLiteral("Set picture duration"));
    ApplySkinnedDialogLook(*this);
    int32_t length = 0;
    if (mode == TransitionDuration) {
        CTransitionInfo transition;
        transition.ReadFromObject(object);
        length = transition.GetLength(project);
    } else {
        length = object->end - object->start;
    }
    double const seconds = double(length) / RateOf(project);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Duration (seconds):"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("1242"));
    m_edit->setMaximumWidth(80);
    label->setBuddy(m_edit);
    row->addWidget(label);
    row->addWidget(m_edit);
    layout->addLayout(row);
    m_fader = new QSlider(Qt::Horizontal, this);
    m_fader->setObjectName(QStringLiteral("513"));
    m_fader->setRange(kFaderMin, kFaderMax);
    m_fader->setPageStep(25);
    m_fader->setMinimumWidth(240);
    // Rounds to the nearest step and then clamps: 3 s gives step 75, while 30 s gives 750 and
    // shows as 500.
    m_fader->setValue(std::clamp(int(std::lround(seconds * 25.0)), kFaderMin, kFaderMax));
    layout->addWidget(m_fader);
    m_edit->setText(SecondsText(m_fader->value()));

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* all = new QPushButton(QStringLiteral("Apply to all"), this);
    all->setObjectName(QStringLiteral("113"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(all);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // Connected only after the first values are in place, so filling the controls runs none of the
    // handlers.
    connect(m_fader, &QSlider::valueChanged, this, [this](int value) { FaderMoved(value); });
    connect(m_edit, &QLineEdit::editingFinished, this, [this] { EditLeft(); });
    connect(ok, &QPushButton::clicked, this, [this] { Apply(false); });
    connect(all, &QPushButton::clicked, this, [this] { Apply(true); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CObjectLengthDlg::FaderValue() const { return m_fader->value(); }

QWidget* CObjectLengthDlg::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void CObjectLengthDlg::FaderMoved(int value)
{
    // While the edit has the focus its text stays as typed. EditLeft moves the fader, which calls
    // back here and would otherwise replace the entry with its rounded form.
    if (!m_edit->hasFocus())
        m_edit->setText(SecondsText(value));
}

void CObjectLengthDlg::EditLeft()
{
    bool ok = false;
    double const seconds = m_edit->text().trimmed().replace(',', '.').toDouble(&ok);
    int const value = std::clamp(ok ? int(std::lround(seconds * 25.0)) : m_fader->value(), kFaderMin, kFaderMax);
    m_fader->setValue(value);
    // A clamped or unreadable entry shows what was taken.
    if (!ok || value == kFaderMin || value == kFaderMax)
        m_edit->setText(SecondsText(value));
}

void CObjectLengthDlg::Apply(bool toAll)
{
    // A number typed and confirmed with the button counts.
    EditLeft();
    // Step 63 is 2.52 s, which at a rate of 44100 gives a length of 111132.
    int32_t const length = int32_t(std::lround(m_fader->value() * kSecondsPerStep * RateOf(m_project)));
    if (toAll) {
        if (m_mode == TransitionDuration)
            SetAllTransitionLengths(m_project, length);
        else
            SetAllPictureLengths(m_project, length);
    } else {
        if (m_mode == TransitionDuration) {
            SetTransitionLength(m_project, m_object, length);
        } else {
            // The twin is matched by its start and end, so it must be looked up before the first
            // call changes the length of m_object.
            PlayListEntry* twin = FindTwinObjectOnTrack(m_project, m_object, 1);
            SetPictureObjectLength(m_project, m_object, length, true);
            if (twin && twin != m_object)
                SetPictureObjectLength(m_project, twin, length, true);
        }
        CreateUndoProjekt(m_project);
    }
    ++m_project->changeCounter;
    accept();
}

// True only tells that the dialog ran; a cancelled dialog returns true as well.
bool EditPictureDuration(ProjektInfo* project, PlayListEntry* object)
{
    if (!project || !object || !object->sourceTrack || !(object->sourceTrack->sampleFlags & kSamplePicture))
        return false;
    CObjectLengthDlg dialog(CObjectLengthDlg::PictureDuration, project, object, nullptr);
    RunDialog(dialog);
    return true;
}

bool EditTransitionLength(ProjektInfo* project, PlayListEntry* object)
{
    if (!project || !object)
        return false;
    CObjectLengthDlg dialog(CObjectLengthDlg::TransitionDuration, project, object, nullptr);
    RunDialog(dialog);
    return true;
}

} // namespace vistrel
