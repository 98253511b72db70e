/*
 * Asks for the settings of a generated curve and hands them back only when the user confirms.
 * AskCurveGenerator copies the settings into the public members of a CCreateRubberDialog, calls
 * Prepare to show them, runs the dialog and copies the members back on OK. The Options button
 * opens a CRubberOptionsDialog on top, whose five numbers return to the same members. Both dialogs
 * find their controls by object name, which is the id in decimal, so an id must be unique within
 * its dialog and match the one given in the constructor.
 */
#include "controls/dialogs/RubberDialogs.h"

#include "controls/dialogs/DialogFields.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "editing/CurveGenerator.h"
#include "platform/ui/Requesters.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <optional>

namespace vistrel {

namespace {

    QString Id(int id) { return QString::number(id); }

    // Gives no value for text that is not a whole number, such as an empty or half-typed field, so
    // a caller can tell that from a real 0.
    std::optional<int> IntegerOf(const QLineEdit* edit)
    {
        bool ok = false;
        int const value = edit->text().trimmed().toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    }

    bool CheckRange(QLineEdit* edit, int minimum, int maximum, const QString& caption, int& value)
    {
        return CheckIntegerField(edit, minimum, maximum, caption, value);
    }

} // namespace

// ---------------------------------------------------------------------------

CRubberOptionsDialog::CRubberOptionsDialog(const RubberOptions& options, QWidget* parent)
    : QDialog(parent)
    , m_options(options)
{
    setWindowTitle(QStringLiteral("Options for envelope calculation (beat based)"));
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);

    // Adds one captioned row. The edit holds the value that accept later reads; the spin box is
    // only a stepper, and a spinId of 0 leaves it out.
    auto field = [&](QGridLayout* grid, int row, const char* caption, int editId, int value, int spinId, int low,
                     int high) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        auto* edit = new QLineEdit(QString::number(value), this);
        edit->setObjectName(Id(editId));
        edit->setMaximumWidth(64);
        grid->addWidget(edit, row, 1);
        if (spinId) {
            // The spin buttons step the number in their edit.
            auto* spin = new QSpinBox(this);
            spin->setObjectName(Id(spinId));
            spin->setRange(low, high);
            spin->setValue(value);
            spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
            spin->setMaximumWidth(20);
            grid->addWidget(spin, row, 2);
            connect(spin, &QSpinBox::valueChanged, edit, [edit](int v) { edit->setText(QString::number(v)); });
        }
    };

    auto* limits = new QGroupBox(QStringLiteral("Limits [0...100 %]"), this);
    auto* limitGrid = new QGridLayout(limits);
    field(limitGrid, 0, "Minimum", 546, m_options.curveMinimum, 545, 0, 100);
    field(limitGrid, 1, "Maximum", 102, m_options.curveMaximum, 0, 0, 100);
    layout->addWidget(limits);

    auto* delay = new QGroupBox(QStringLiteral("Delay [%]"), this);
    auto* delayGrid = new QGridLayout(delay);
    field(delayGrid, 0, "At minimum", 548, m_options.delayAtMinimum, 547, 0, 100);
    field(delayGrid, 1, "At maximum", 103, m_options.delayAtMaximum, 0, 0, 100);
    field(delayGrid, 2, "Shift", 106, m_options.curveShift, 549, -50, 50);
    layout->addWidget(delay);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(Id(1));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(Id(2));
    connect(buttons, &QDialogButtonBox::accepted, this, &CRubberOptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Connected after the edits are filled, so the starting values are taken as given and only
    // later changes are balanced.
    connect(Edit(103), &QLineEdit::textChanged, this, [this] { OnDelayChanged(103, 548); });
    connect(Edit(548), &QLineEdit::textChanged, this, [this] { OnDelayChanged(548, 103); });
}

QLineEdit* CRubberOptionsDialog::Edit(int id) const { return findChild<QLineEdit*>(Id(id)); }

// Lowers the other delay when the pair exceeds 100. With 548 at 60, entering 50 in 103 makes 110,
// so 548 becomes 50; with 548 at 40 the sum is 90 and nothing happens. The other field counts as 0
// while it holds no number, and a changed field without a number has no effect.
void CRubberOptionsDialog::OnDelayChanged(int changedId, int otherId)
{
    if (m_coupling)
        return;
    std::optional<int> const changed = IntegerOf(Edit(changedId));
    std::optional<int> const other = IntegerOf(Edit(otherId));
    if (!changed || changed.value_or(0) + other.value_or(0) <= 100)
        return;
    // setText emits textChanged at once, which calls this method again with the two ids swapped;
    // the flag makes that inner call return.
    m_coupling = true;
    Edit(otherId)->setText(QString::number(unsigned(100 - *changed)));
    m_coupling = false;
}

void CRubberOptionsDialog::accept()
{
    // Works on a copy: the checks run in order, and the first failure returns with m_options
    // unchanged and the dialog still open, so Options() never gives a half-read set.
    RubberOptions read = m_options;
    QString const caption = windowTitle();
    if (!CheckRange(Edit(546), 0, 100, caption, read.curveMinimum) || !CheckRange(Edit(102), 0, 100, caption, read.curveMaximum)
        || !CheckRange(Edit(548), 0, 100, caption, read.delayAtMinimum)
        || !CheckRange(Edit(103), 0, 100, caption, read.delayAtMaximum)
        || !CheckRange(Edit(106), -50, 50, caption, read.curveShift))
        return;
    m_options = read;
    QDialog::accept();
}

// ---------------------------------------------------------------------------

CCreateRubberDialog::CCreateRubberDialog(QWidget* parent, int scanAllowed)
    : QDialog(parent)
    , ScanAllowed(scanAllowed)
{
    setWindowTitle(QStringLiteral("Curve Generator"));
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);

    // Builds a box of radio buttons with a QButtonGroup of its own, so checking one button clears
    // only its neighbours in the same box.
    auto radioGroup = [&](const char* title, std::initializer_list<std::pair<int, const char*>> radios) {
        auto* box = new QGroupBox(title ? QString::fromUtf8(title) : QString(), this);
        auto* boxLayout = new QVBoxLayout(box);
        auto* group = new QButtonGroup(box);
        for (const auto& [id, caption] : radios) {
            auto* radio = new QRadioButton(QString::fromUtf8(caption), box);
            radio->setObjectName(Id(id));
            group->addButton(radio);
            boxLayout->addWidget(radio);
        }
        return box;
    };

    auto* source = radioGroup(nullptr, { { 540, "Beat based" }, { 539, "Scan envelope" } });
    auto* normalize = new QCheckBox(QStringLiteral("Normalize first"), source);
    normalize->setObjectName(Id(370));
    source->layout()->addWidget(normalize);
    layout->addWidget(source);
    auto* shapes = new QHBoxLayout;
    shapes->addWidget(radioGroup(nullptr,
        { { 543, "Sawtooth decreasing" }, { 156, "Sawtooth increasing" }, { 157, "Square wave" }, { 158, "Triangular wave" } }));
    shapes->addWidget(radioGroup("One cycle per ", { { 541, "Eighth" }, { 155, "Quarter" }, { 154, "Half" }, { 542, "Full bar" } }));
    layout->addLayout(shapes);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(Id(1));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(Id(2));
    auto* options = buttons->addButton(QStringLiteral("Options"), QDialogButtonBox::ActionRole);
    options->setObjectName(Id(549));
    connect(options, &QPushButton::clicked, this, [this] { OnOptions(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &CCreateRubberDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // clicked follows the user's choice and is not raised by setChecked, which is why Prepare
    // calls ApplySource itself.
    connect(static_cast<QRadioButton*>(Control(540)), &QRadioButton::clicked, this, [this] { ApplySource(0); });
    connect(static_cast<QRadioButton*>(Control(539)), &QRadioButton::clicked, this, [this] { ApplySource(1); });
}

QWidget* CCreateRubberDialog::Control(int id) const { return findChild<QWidget*>(Id(id)); }

// Must run after the caller has set the public members and before the dialog is shown, since the
// constructor checks no radio button. Only the first call has an effect, so a later one cannot
// overwrite what the user picked.
void CCreateRubberDialog::Prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;
    // The position in each table is the stored value: CycleLength 3 selects 542, "Full bar".
    // accept has the same tables and must keep the same order.
    static constexpr int kForms[] = { 543, 156, 157, 158 };
    static constexpr int kCycles[] = { 541, 155, 154, 542 };
    static_cast<QCheckBox*>(Control(370))->setChecked(NormalizeFirst != 0);
    // A value outside 0..3 checks no button, and accept then leaves the member as it was unless
    // the user picks one.
    if (CurveForm >= 0 && CurveForm < 4)
        static_cast<QRadioButton*>(Control(kForms[CurveForm]))->setChecked(true);
    if (CycleLength >= 0 && CycleLength < 4)
        static_cast<QRadioButton*>(Control(kCycles[CycleLength]))->setChecked(true);
    if (!ScanAllowed)
        Control(539)->setEnabled(false);
    static_cast<QRadioButton*>(Control(CurveSource == 1 ? 539 : 540))->setChecked(true);
    ApplySource(CurveSource);
}

// Enables what belongs to the source: form, cycle and Options for beat based (0), "Normalize
// first" otherwise. Disabled controls keep their checked state, so accept still reads them.
void CCreateRubberDialog::ApplySource(int source)
{
    bool const beatBased = source == 0;
    Control(370)->setEnabled(!beatBased);
    for (int id : { 541, 155, 154, 542, 543, 156, 157, 158, 549 })
        Control(id)->setEnabled(beatBased);
}

void CCreateRubberDialog::OnOptions()
{
    // The initializers follow the declaration order of RubberOptions, maximum before minimum. All
    // five are int, so a swapped pair would still compile.
    RubberOptions const current { DelayAtMaximum, DelayAtMinimum, CurveMaximum, CurveMinimum, CurveShift };
    CRubberOptionsDialog options(current, this);
    if (RunDialog(options) != QDialog::Accepted)
        return;
    const RubberOptions& chosen = options.Options();
    // These members change at once, but AskCurveGenerator copies them out only if the outer dialog
    // is confirmed as well.
    DelayAtMaximum = chosen.delayAtMaximum;
    DelayAtMinimum = chosen.delayAtMinimum;
    CurveMaximum = chosen.curveMaximum;
    CurveMinimum = chosen.curveMinimum;
    CurveShift = chosen.curveShift;
}

void CCreateRubberDialog::accept()
{
    static constexpr int kForms[] = { 543, 156, 157, 158 };
    static constexpr int kCycles[] = { 541, 155, 154, 542 };
    auto checked = [this](int id) { return static_cast<QAbstractButton*>(Control(id))->isChecked(); };
    CurveSource = checked(539) ? 1 : 0;
    NormalizeFirst = checked(370) ? 1 : 0;
    // The exclusive groups allow at most one match per table; with 157 checked, CurveForm becomes
    // 2.
    for (int i = 0; i < 4; ++i) {
        if (checked(kForms[i]))
            CurveForm = i;
        if (checked(kCycles[i]))
            CycleLength = i;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------

bool AskCurveGenerator(int32_t sourceKinds, CurveGeneratorSettings& settings)
{
    CCreateRubberDialog dialog(nullptr, sourceKinds);
    // Enum values travel as plain ints in both directions, so the enumerators' numbers must agree
    // with the button tables and, for the source, with 0 and 1.
    dialog.CurveSource = int(settings.mode);
    dialog.NormalizeFirst = settings.normalizeFirst ? 1 : 0;
    dialog.CurveForm = int(settings.form);
    dialog.CycleLength = int(settings.cycle);
    dialog.CurveMinimum = settings.minimum;
    dialog.CurveMaximum = settings.maximum;
    dialog.DelayAtMaximum = settings.atMaximum;
    dialog.DelayAtMinimum = settings.atMinimum;
    dialog.CurveShift = settings.shift;
    dialog.Prepare();
    if (RunDialog(dialog) != QDialog::Accepted)
        return false;
    // Reached only on OK; a cancelled dialog leaves settings untouched.
    settings.mode = CurveGeneratorSettings::Mode(dialog.CurveSource);
    settings.normalizeFirst = dialog.NormalizeFirst != 0;
    settings.form = CurveGeneratorSettings::Form(dialog.CurveForm);
    settings.cycle = CurveGeneratorSettings::Cycle(dialog.CycleLength);
    settings.minimum = dialog.CurveMinimum;
    settings.maximum = dialog.CurveMaximum;
    settings.atMaximum = dialog.DelayAtMaximum;
    settings.atMinimum = dialog.DelayAtMinimum;
    settings.shift = dialog.CurveShift;
    return true;
}

void InstallCurveGeneratorDialog(bool install)
{
    SetCurveGeneratorAsker(install ? CurveGeneratorAsker(&AskCurveGenerator) : CurveGeneratorAsker());
}

} // namespace vistrel
