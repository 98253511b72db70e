/*
 * Builds the editor window for an object's effect curves and carries out the edits its controls
 * ask for. The object's active curve key is the shared state: nearly every action reads it first
 * and does nothing when it is -1. Curve values run opposite to the slider, so both directions
 * convert with 32767 minus the value. Edits mark the object changed, and the envelope buttons then
 * refresh the slider and take an undo copy. Closing drops the object and project pointers, after
 * which the handlers return early.
 */
#include "AudioEffects/ui/DynamicFXDlg.h"

#include "AudioEffects/ui/DynamicFxEditor.h"
#include "AudioEffects/ui/RFXControls.h"
#include "controls/dialogs/DialogLook.h"
#include "editing/CurveGenerator.h"
#include "editing/Markers.h"
#include "editing/RubberCurveEditing.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberListEntry.h"
#include "engine/projects/Undo.h"
#include "engine/services/AudioService.h"
#include "engine/services/VideoService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vistrel {

namespace {

    // Object names are the numeric control ids as text, so the tree, id 819, is named "819".
    QString Id(int id) { return QString::number(id); }

    /// Points of the active curve this close to the start marker's source
    /// position count as the point there.
    constexpr int32_t kPointNearStart = 100;

} // namespace

CDynamicFXDlg::CDynamicFXDlg(ProjektInfo* project, PlayListEntry* object, QWidget* owner)
    : QDialog(owner, Qt::Tool)
    , m_project(project)
    , m_object(object)
{
    setObjectName(Id(kDynamicFxTemplate));
    // Closing deletes the dialog, so it has to be created with `new` and not be used by its opener
    // after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Dynamic Effects Editor"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    m_title = new QLabel(QString::fromLocal8Bit(object->name), this);
    m_title->setObjectName(Id(kDynamicFxTitle));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    layout->addWidget(m_title);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    layout->addLayout(row, 1);

    auto* classes = new QGroupBox(QStringLiteral("Effect classes"), this);
    classes->setObjectName(Id(899));
    auto* classesLayout = new QVBoxLayout(classes);
    m_tree = new CRFXTreeCtrl(*this, classes);
    m_tree->setObjectName(Id(kDynamicFxTree));
    classesLayout->addWidget(m_tree);
    row->addWidget(classes, 1);

    auto* effects = new QGroupBox(QStringLiteral("Effects"), this);
    effects->setObjectName(Id(900));
    auto* effectsLayout = new QVBoxLayout(effects);
    m_available = new CRFXListCtrl(*this, effects);
    m_available->setObjectName(Id(kDynamicFxAvailableList));
    effectsLayout->addWidget(m_available, 3);
    auto* activeLabel = new QLabel(QStringLiteral("Active effects:"), effects);
    activeLabel->setObjectName(Id(901));
    effectsLayout->addWidget(activeLabel);
    m_active = new CRFXActiveListCtrl(*this, effects);
    m_active->setObjectName(Id(kDynamicFxActiveList));
    effectsLayout->addWidget(m_active, 2);
    row->addWidget(effects, 1);

    auto* curve = new QGroupBox(QStringLiteral("Curve"), this);
    curve->setObjectName(Id(902));
    auto* curveLayout = new QHBoxLayout(curve);
    m_slider = new CRFXSliderCtrl(*this, curve);
    m_slider->setObjectName(Id(kDynamicFxSlider));
    curveLayout->addWidget(m_slider);
    auto* controls = new QVBoxLayout;
    m_standard = new QRadioButton(QStringLiteral("Standard mode"), curve);
    m_standard->setObjectName(Id(kDynamicFxStandardMode));
    m_drawingButton = new QRadioButton(QStringLiteral("Drawing mode"), curve);
    m_drawingButton->setObjectName(Id(kDynamicFxDrawingMode));
    controls->addWidget(m_standard);
    controls->addWidget(m_drawingButton);
    controls->addSpacing(12);
    auto button = [&](const char* text, int id) {
        auto* b = new QPushButton(QString::fromUtf8(text), curve);
        b->setObjectName(Id(id));
        // Without this, Enter pressed elsewhere in the dialog could trigger one of the envelope
        // buttons.
        b->setAutoDefault(false);
        b->setMinimumWidth(b->sizeHint().width() + 16);
        controls->addWidget(b);
        return b;
    };
    QPushButton* rhythmic = button("Rhythmic envelope", kDynamicFxRhythmicButton);
    QPushButton* invert = button("Invert envelope", kDynamicFxInvertButton);
    QPushButton* remove = button("Delete envelope", kDynamicFxDeleteButton);
    controls->addStretch(1);
    curveLayout->addLayout(controls);
    row->addWidget(curve);

    // `clicked` comes from the user and not from setChecked, so SetDrawingMode can set the buttons
    // without running these handlers.
    connect(m_standard, &QRadioButton::clicked, this, [this] { m_drawing = 0; });
    connect(m_drawingButton, &QRadioButton::clicked, this, [this] { m_drawing = 1; });
    connect(rhythmic, &QPushButton::clicked, this, [this] { RhythmicEnvelope(); });
    connect(invert, &QPushButton::clicked, this, [this] { InvertEnvelope(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteEnvelope(); });

    ApplyPlainDialogLook(*this);
    // These calls use the controls created above, so they have to stay after them; the slider
    // value comes last, once the lists are filled.
    SetDrawingMode(0);
    m_tree->Fill();
    m_active->Fill();
    ShowSelectedValue();
    // Keys pressed in the editor: Space plays, the main window's shortcuts
    // work as in the main window.
    qApp->installEventFilter(this);
}

// The filter sits on the application, which outlives this window, so it is taken off here.
CDynamicFXDlg::~CDynamicFXDlg() { qApp->removeEventFilter(this); }

void CDynamicFXDlg::Forget()
{
    m_object = nullptr;
    m_project = nullptr;
}

void CDynamicFXDlg::SetDrawingMode(int32_t flag)
{
    m_drawing = flag ? 1 : 0;
    m_standard->setChecked(m_drawing == 0);
    m_drawingButton->setChecked(m_drawing == 1);
}

// Also guards the project pointer: Forget clears both pointers together, so callers that stop at
// -1 never reach a cleared project.
int32_t CDynamicFXDlg::ActiveKey() const { return m_object ? m_object->activeCurve : -1; }

void CDynamicFXDlg::SelectCurve(int32_t key)
{
    if (!m_object)
        return;
    m_object->activeCurve = key;
    MarkObjectChanged(m_object, m_project);
    ShowSelectedValue();
}

void CDynamicFXDlg::ShowSelectedValue()
{
    int32_t const key = ActiveKey();
    if (key == -1) {
        m_slider->setValue(0);
        return;
    }
    PlayListEntry* marker = FindCursorEntry(m_project, "S");
    // Without a start marker the beginning of the marked range is used instead.
    int32_t const at = marker ? marker->start : m_project->markedRange.start;
    // The slider counts the other way round from the curve: a value of 32767 puts it at 0, a value
    // of 0 at 32767.
    m_slider->setValue(32767 - GetRubberValueAt(m_object, at, key));
}

void CDynamicFXDlg::ApplySliderValue()
{
    int32_t const key = ActiveKey();
    if (key == -1)
        return;
    if (RubberListEntry* point = GetSelectedRubberPoint(m_object, key))
        MoveRubberPointValue(m_object, point, (32767 - m_slider->value()) - point->value);
    MarkObjectChanged(m_object, m_project);
}

void CDynamicFXDlg::SelectPointAtStart()
{
    int32_t const key = ActiveKey();
    if (key == -1)
        return;
    PlayListEntry* marker = FindCursorEntry(m_project, "S");
    // The end is exclusive: a marker exactly on the object's end selects nothing, and the old
    // selection is cleared.
    if (!marker || marker->start < m_object->start || marker->start >= m_object->end) {
        ClearRubberSelection(m_object);
        return;
    }
    // Curve points are placed in source positions, not project positions. For an object starting
    // at 1000 with source start 500, a marker at 1500 gives 500 + (1500 - 1000) = 1000.
    int32_t const position = m_object->sourceStart + (marker->start - m_object->start);
    // The old selection goes first, because ApplySliderValue moves the first selected point and
    // would otherwise pick up an earlier one.
    ClearRubberSelection(m_object);
    RubberListEntry* point = FindRubberPointNear(m_object, key, position, kPointNearStart);
    // A new point starts at the slider's present value, so it agrees with what the slider shows.
    if (!point)
        point = AddRubberPoint(m_object, key, position, 32767 - m_slider->value());
    if (point)
        point->state |= kRubberPointSelected;
}

void CDynamicFXDlg::RenderFrame()
{
    if (m_project)
        Video().RenderVideoFrame(m_project, m_project->markedRange.start);
}

// The undo copy is taken last, after the object is marked and the counter raised, so callers
// should finish their edit before calling this.
void CDynamicFXDlg::TakeUndoStep()
{
    if (!m_object)
        return;
    MarkObjectChanged(m_object, m_project);
    ++m_project->changeCounter;
    CreateUndoProjekt(m_project);
}

void CDynamicFXDlg::RhythmicEnvelope()
{
    if (ActiveKey() == -1)
        return;
    GenerateRubberCurve(m_project, m_object);
    // The generator may have asked a question during which the object went.
    if (!m_object)
        return;
    // The generator has changed the curve, so the slider is read again before the undo copy is
    // taken.
    ShowSelectedValue();
    CreateUndoProjekt(m_project);
}

void CDynamicFXDlg::InvertEnvelope()
{
    int32_t const key = ActiveKey();
    if (key == -1)
        return;
    InvertRubberCurve(m_object, key);
    MarkObjectChanged(m_object, m_project);
    ShowSelectedValue();
    CreateUndoProjekt(m_project);
}

void CDynamicFXDlg::DeleteEnvelope()
{
    int32_t const key = ActiveKey();
    if (key == -1)
        return;
    ResetRubberCurve(m_object, key);
    MarkObjectChanged(m_object, m_project);
    ShowSelectedValue();
    CreateUndoProjekt(m_project);
}

void CDynamicFXDlg::closeEvent(QCloseEvent* event)
{
    // The curves may have changed: the project asks to be saved.
    if (m_project)
        ++m_project->changeCounter;
    // The shown flag has to be cleared before Forget, which drops the pointer to the object.
    if (m_object)
        m_object->flags &= ~kEntryDynamicFxShown;
    Forget();
    event->accept();
}

// Going through close() runs closeEvent, so Escape also clears the shown flag and raises the
// change counter.
void CDynamicFXDlg::reject() { close(); }

bool CDynamicFXDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees key presses of the whole application; those for other windows, for objects
    // that are not widgets, or after Forget are passed on untouched.
    if (!widget || widget->window() != this || !m_project)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad modifier is ignored, while Space with Shift, Ctrl or Alt falls through to the
    // main window's shortcuts. Returning true keeps a plain Space from also pressing the focused
    // button.
    if (key->key() == Qt::Key_Space && !(key->modifiers() & ~Qt::KeypadModifier)) {
        Audio().TogglePlayback(m_project, 0);
        return true;
    }
    // The result decides the key's fate: true stops it here, false lets the focused control have
    // it.
    return OfferKeyToMainWindow(*key);
}

} // namespace vistrel
