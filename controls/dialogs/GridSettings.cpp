/*
 * Shows the grid switch and two groups of radio buttons, and carries their state to and from the
 * three public fields. The fields are loaded into the controls each time the dialog is shown and
 * written back on OK, so a cancelled dialog leaves them as they were.
 */
#include "controls/dialogs/GridSettings.h"

#include "controls/dialogs/DialogControls.h"
#include "controls/dialogs/DialogLook.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vistrel {

namespace {
    // The ids run on without gaps: units take 885 to 892 and rates 893 to 897, each the first id
    // plus the array index. That index is also the position in kGridUnitFormats or
    // kGridSmpteCodes, so the texts must keep the order of those tables.
    constexpr int kShowGrid = 884, kFirstUnit = 885, kFirstRate = 893;
    constexpr const char* kUnits[] = { "Samples", "Milliseconds", "SMPTE", "SMPTE / Milliseconds", "Bars / Beats",
        "CD MSF", "Feet and Frames 16mm", "Feet and Frames 35mm" };
    constexpr const char* kRates[] = { "24 Frames/s", "25 Frames/s", "29.97 Frames/s non drop",
        "29.97 Frames/s drop", "30 Frames/s" };

    QGroupBox* RadioGroup(QDialog& dialog, const char* title, int first, const char* const* texts, int count)
    {
        auto* group = new QGroupBox(QString::fromUtf8(title), &dialog);
        auto* layout = new QVBoxLayout(group);
        for (int i = 0; i < count; ++i) {
            QRadioButton* radio = MakeRadio(dialog, first + i, QString::fromUtf8(texts[i]));
            layout->addWidget(radio);
            // Sets the whole group by id, leaving the other group alone. setChecked does not emit
            // clicked, so this does not call itself. The numbers are captured by value because the
            // handler outlives this function.
            QObject::connect(radio, &QRadioButton::clicked, &dialog, [&dialog, first, count, i] {
                for (int k = 0; k < count; ++k)
                    SetChecked(dialog, first + k, k == i);
            });
        }
        return group;
    }

    int Chosen(const QWidget& dialog, int first, int count)
    {
        for (int i = 0; i < count; ++i)
            if (IsChecked(dialog, first + i))
                return i;
        // With no button checked the result is -1, the same value that makes showEvent leave a
        // group unchecked.
        return -1;
    }
}

CGridSettings::CGridSettings(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Grid Settings"));
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(MakeCheckBox(*this, kShowGrid, QStringLiteral("Show grid")));
    auto* groups = new QHBoxLayout;
    groups->addWidget(RadioGroup(*this, "Units of measurement", kFirstUnit, kUnits, 8));
    groups->addWidget(RadioGroup(*this, "Frame rate", kFirstRate, kRates, 5), 0, Qt::AlignTop);
    layout->addLayout(groups);
    QPushButton* help = MakeButton(*this, 57670, QStringLiteral("Help"));
    help->setEnabled(false);
    DialogButtonRow const buttons = AddOkCancelRow(*this, *layout, { help });
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CGridSettings::showEvent(QShowEvent* event)
{
    // Loading here and not in the constructor lets the caller set the fields after creating the
    // dialog.
    SetChecked(*this, kShowGrid, ShowGrid != 0);
    for (int i = 0; i < 8; ++i)
        SetChecked(*this, kFirstUnit + i, i == UnitIndex);
    for (int i = 0; i < 5; ++i)
        SetChecked(*this, kFirstRate + i, i == FrameRateIndex);
    CentreOnMainWindow(*this);
    QDialog::showEvent(event);
}

void CGridSettings::accept()
{
    // The fields are filled before the base call closes the dialog, so they are ready when the
    // caller continues.
    ShowGrid = IsChecked(*this, kShowGrid) ? 1 : 0;
    UnitIndex = Chosen(*this, kFirstUnit, 8);
    FrameRateIndex = Chosen(*this, kFirstRate, 5);
    QDialog::accept();
}

} // namespace vistrel
