#pragma once
// The "Curve Generator" of the rubber-band curve command and its "Options
// for envelope calculation (beat based)". The dialogs only collect values;
// the command applies them. AskCurveGenerator is the question the curve
// generator of the arrangement asks, installed at start.
//
// Thread: the user-interface thread.

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vistrel {

struct CurveGeneratorSettings;

/// The five values of the options dialog, in percent.
struct RubberOptions {
    int delayAtMaximum = 0;
    int delayAtMinimum = 0;
    int curveMaximum = 100;
    int curveMinimum = 0;
    int curveShift = 0;
};

/// Edits 546 "Minimum" and 102 "Maximum" (0..100), 548 "At minimum" and 103
/// "At maximum" (0..100), 106 "Shift" (-50..50), with spin buttons 545, 547
/// and 549. The two delays never add up to more than 100: changing one sets
/// the other to what is left. OK checks every range; a value outside keeps
/// the dialog open with the range message.
class CRubberOptionsDialog : public QDialog {
public:
    CRubberOptionsDialog(const RubberOptions& options, QWidget* parent);
    const RubberOptions& Options() const { return m_options; }
    QLineEdit* Edit(int id) const;

    void accept() override;

private:
    void OnDelayChanged(int changedId, int otherId);

    RubberOptions m_options;
    bool m_coupling = false;
};

class CCreateRubberDialog : public QDialog {
public:
    /// `scanAllowed` 0 disables "Scan envelope".
    CCreateRubberDialog(QWidget* parent, int scanAllowed);

    int CurveSource = 0; ///< 0 beat based, 1 scan envelope
    int NormalizeFirst = 0;
    int CurveForm = 0; ///< sawtooth decreasing, increasing, square, triangle
    int CycleLength = 3; ///< eighth, quarter, half, full bar
    int CurveMinimum = 0;
    int CurveMaximum = 100;
    int DelayAtMaximum = 0;
    int DelayAtMinimum = 0;
    int CurveShift = 0;
    int ScanAllowed = 0;

    /// Applies the members to the controls (on open).
    void Prepare();
    /// "Options" (549): runs the options dialog and takes its values on OK.
    void OnOptions();
    QWidget* Control(int id) const;

    void accept() override;

private:
    void ApplySource(int source);
    bool m_prepared = false;
};

/// Runs the "Curve Generator" (through RunDialog) for a source of the kinds
/// `sourceKinds` (0 disables "Scan envelope"), its members preset from
/// `settings`; on OK `settings` receive the chosen mode, form, cycle and
/// options and the result is true.
bool AskCurveGenerator(int32_t sourceKinds, CurveGeneratorSettings& settings);

/// Installs AskCurveGenerator as the arrangement's curve generator question,
/// or removes it.
void InstallCurveGeneratorDialog(bool install);

} // namespace vistrel
