#pragma once
// "Grid Settings": the grid switch, the unit of the time display and the
// SMPTE frame rate. The caller sets the three values, runs the dialog and
// reads them back after OK.
//
// Thread: the user-interface thread.

#include <QDialog>

#include <cstdint>

namespace vistrel {

class CGridSettings : public QDialog {
public:
    explicit CGridSettings(QWidget* parent);

    int ShowGrid = 0;
    int FrameRateIndex = -1; ///< 0..4: 24, 25, 29.97, 29.97 drop, 30 frames/s; -1 none chosen
    int UnitIndex = -1;      ///< 0..7 (see kGridUnitFormats); -1 none chosen

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;
};

/// The time format of each unit index and the SMPTE rate code of each
/// frame-rate index.
constexpr int32_t kGridUnitFormats[] = { 1, 2, 3, 9, 6, 7, 10, 11 };
constexpr int32_t kGridSmpteCodes[] = { 5, 4, 6, 3, 2 };

} // namespace vistrel
