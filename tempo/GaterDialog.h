#pragma once
// The gater dialog (template 179 "Gater effect"): sixteen faders give the
// volume (or the filter) of the sixteen steps, a row of spin buttons the
// segment each position of a group plays, two spins the number of
// segments. "Test" plays the gated sound live (play mode 13), OK gates the
// sources of the selected objects (command 33124 of the offline audio
// processing). The settings are program-wide and stay for the next
// opening.
//
// Thread: the user-interface thread.

#include "controls/BeautyDialog.h"

#include <cstdint>
#include <map>

class QLabel;
class QRadioButton;

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
class TempoWaveDisplay;
class TU_Fader;
class TU_UniButton;

constexpr int kGaterTemplate = 179;
/// The offline audio command of the gater.
constexpr int32_t kCommandGater = 33124;

enum GaterControl : int {
    kGaterVolume = 195,
    kGaterFilter = 196,
    kGaterCountText = 307,
    kGaterSequenceUpFirst = 539, ///< 539 .. 554
    kGaterSequenceTextFirst = 555, ///< 555 .. 570
    kGaterSequenceDownFirst = 571, ///< 571 .. 586
    kGaterCountUp = 592,
    kGaterCountDown = 593,
    kGaterFaderFirst = 594, ///< 594 .. 609
    kGaterRandomFaders = 665,
    kGaterResetFaders = 666,
    kGaterRandomSequence = 667,
    kGaterResetSequence = 668,
    kGaterTest = 669,
    kGaterResetAll = 670,
    kGaterArea = 710,
    kGaterOk = 1,
    kGaterCancel = 2,
    kGaterHelp = 57670,
};

class CGATER final : public CMyBeautyDialog {
public:
    CGATER(ProjektInfo* wave, PlayListEntry* object, QWidget* parent = nullptr);
    ~CGATER() override;

    QWidget* Control(int id) const;
    TU_Fader* Fader(int step) const { return m_faders[step]; }
    /// What the dialog shows of the settings: fader positions, their
    /// percent texts, the sequence texts and the segment count.
    void ShowSettings();
    void Command(int id);

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build();
    void DrawGrid(QPainter& p);

    ProjektInfo* m_wave;
    PlayListEntry* m_object;
    TU_Fader* m_faders[16] = {};
    QLabel* m_faderTexts[16] = {};
    QLabel* m_sequenceTexts[16] = {};
    QLabel* m_countText = nullptr;
    QRadioButton* m_volume = nullptr;
    QRadioButton* m_filter = nullptr;
    TempoWaveDisplay* m_display = nullptr;
    std::map<int, TU_UniButton*> m_buttons;
};

/// The command "Gater..." on the slideshow `project`: stops playback, runs
/// the dialog on the first selected sound object and, on OK, gates the
/// sources of the selected objects through the offline processing.
void RunGaterDialog(ProjektInfo* project);

} // namespace vistrel
