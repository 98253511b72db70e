#pragma once
// The "Video performance monitor": a modeless dialog that shows, row by row,
// the stop-watch of each stage of the frame pipeline (its report text and a
// bar of its last measurement), refreshed by a timer at an update period the
// user sets. It can reset the stop-watches and switch their recording off
// and on. Space still plays and stops (it goes to the main window); other
// keys go to the dialog's parent, so that the program's shortcuts keep
// working while the dialog has the focus.
//
//   ToggleVideoPerformanceDialog(mainWindow); // opens it, or closes it
//
// The update period is kept in the program profile, section "Video
// Settings", key "Performance Update Period" (500 ms unless set).
// Thread: the user-interface thread.

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <array>
#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vistrel {

/// What one row of the dialog shows: a name (none: the row is not in use and
/// hidden), a unit for a row given no report text, a value and a bar range.
struct PerformanceRow {
    std::string name;
    std::string unit;
    long value = 0;
    int32_t low = 0;
    int32_t high = 100;
};
constexpr int32_t kPerformanceRowCount = 8;

class CPerformance : public QDialog {
public:
    /// Control ids, also the children's object names.
    static constexpr int kTimerId = 2127;
    static constexpr int kPeriodEdit = 1013;
    static constexpr int kEnableCheck = 977;
    static constexpr int kResetButton = 308;
    static constexpr int kSetPeriodButton = 113;

    CPerformance(QWidget* parent, const std::array<PerformanceRow, kPerformanceRowCount>& rows);
    ~CPerformance() override;

    /// Refills every row from the stage stop-watches (the timer's work).
    void UpdateRows();
    int32_t Period() const { return m_period; }
    bool TimerRunning() const { return m_timer.isActive(); }
    QString RowText(int32_t row) const;
    int RowBarValue(int32_t row) const;
    bool RowVisible(int32_t row) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void OnInitDialog();
    void OnEnableClicked(bool checked);
    void OnReset();
    void OnSetPeriod();

    struct RowWidgets {
        QLabel* label = nullptr;
        QLabel* value = nullptr;
        QProgressBar* bar = nullptr;
    };
    std::array<PerformanceRow, kPerformanceRowCount> m_rows;
    std::array<RowWidgets, kPerformanceRowCount> m_widgets;
    QLineEdit* m_periodEdit = nullptr;
    QCheckBox* m_enable = nullptr;
    QTimer m_timer;
    int32_t m_period = 500;
    QPointer<QWidget> m_parent;
};

/// Opens the dialog (parent: `parent`) with a row per frame pipeline stage
/// ("ms", bars 0 to 100), or closes it when it is open.
void ToggleVideoPerformanceDialog(QWidget* parent);
/// The open dialog, or null.
CPerformance* VideoPerformanceDialog();
/// Refills the open dialog's rows at once; nothing while none is open.
void UpdateVideoPerformanceDialog();

/// The period in milliseconds read from the edit box: a whole number from
/// 1 to 1000000, else none (-1).
int32_t ParsePerformancePeriod(const QString& text);

} // namespace vistrel
