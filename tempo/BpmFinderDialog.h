#pragma once
// The BPM Finder (template 2165): finds the tempo of a sound object of a
// slideshow and lets the user hear and correct it. The dialog analyses the
// object's range when it opens, plays it with a metronome on the detected
// grid, takes tapped tempos (Space plays and stops, T or the "Tap tempo"
// button taps), typed tempos (20 to 300), the BPM fader and the candidate
// corrections (BPM: the related tempos; Beat: the bar's first beat; Off-Beat:
// the grid between the beats), splits the object at the bar starts, and on
// OK moves the object to the next bar line; RunBpmFinder then gives the
// slideshow the tempo, division 4 and the grid length of a quarter.
//
// Thread: the user-interface thread.

#include "controls/BeautyDialog.h"
#include "tempo/BpmFinderEngine.h"
#include "tempo/TapTempo.h"

#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class QLabel;
class QLineEdit;

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
class PJ_Status;
class TempoWaveDisplay;
class TU_Fader;
class TU_UniButton;

constexpr int kBpmFinderTemplate = 2165;

/// Control ids of the BPM Finder.
enum BpmFinderControl : int {
    kBpmTempoEdit = 103,
    kBpmStatus = 324,
    kBpmSplit = 548,
    kBpmLooped = 617,
    kBpmTap = 653,
    kBpmPlay = 654,
    kBpmZoomIn = 655,
    kBpmZoomOut = 656,
    kBpmCancel = 659,
    kBpmOk = 660,
    kBpmFader = 663,
    kBpmMetronomeFader = 664,
    kBpmWave = 709,
    kBpmDetection = 1031,
    kBpmSetTempo = 1030,
    kBpmMute = 1032,
    kBpmCandidateDown = 1038,
    kBpmCandidateUp = 1039,
    kBpmBeatDown = 1040,
    kBpmBeatUp = 1041,
    kBpmOffBeat = 1043,
    kBpmOnBeat = 1044,
    kBpmHints = 1045,
    kBpmBeatIndexText = 1051,
    kBpmCandidateText = 1052,
    kBpmOffBeatText = 1053,
    kBpmHintsText = 1056,
    kBpmHideHints = 1058,
    kBpmHelp = 57670,
};

class CFindBPMNew final : public CMyBeautyDialog, public BpmFinderView {
public:
    CFindBPMNew(ProjektInfo* wave, ProjektInfo* slideshow, PlayListEntry* object, int32_t rangeStart,
        int32_t rangeEnd, QWidget* parent = nullptr);
    ~CFindBPMNew() override;

    double Tempo() const { return m_tempo; }
    int32_t Division() const { return m_division; }
    QWidget* Control(int id) const;
    bool Playing() const { return m_playTimer.isActive(); }
    const std::vector<int32_t>& TapMarks() const { return m_tapMarks; }
    ProjektInfo* WaveProjekt() const { return m_wave; }
    int32_t RangeStart() const { return m_rangeStart; }
    /// The play position in wave project frames; -1 before playback.
    int32_t PlayPosition() const { return m_playPosition; }
    /// The smallest bar start the beat display has drawn (relative).
    int32_t EarliestBeat() const { return m_earliestBeat; }
    void LowerEarliestBeat(int32_t position) { m_earliestBeat = std::min(m_earliestBeat, position); }
    /// Appends a non-negative position to the split table when it is empty
    /// or the position lies beyond its last entry.
    void AddSplitPosition(int32_t position);
    const std::vector<uint32_t>& SplitTable() const { return m_split; }

    /// The millisecond clock of the taps (a steady clock unless a test sets one).
    std::function<uint32_t()> clock;

    /// The dialog's commands, as its buttons give them.
    void Command(int id);
    /// One tap (the button, T).
    void Tap();
    /// The tempo text is taken (as when the edit loses the focus).
    void ApplyTempoText();

    // BpmFinderView
    void SetStatusRange(int32_t start, int32_t end, int32_t position) override;
    void SetStatusPosition(int32_t position) override;
    void SetStatusText(const std::string& text) override;
    void SetDetectionText(const std::string& text) override;

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build();
    TU_UniButton* AddButton(int id, const char* caption, const char* picture, QRect rect, uint32_t options);
    void PlayStop();
    void StopPlaying();
    void OnPlayTick();
    void SetTempo(double tempo, bool moveFader);
    void ChooseCandidate(int32_t index);
    void RefreshCorrectionDisplay();
    void SplitObject();
    void OnOk();
    void SetHintsVisible(bool show);
    /// Shows `text` in the hint box, in a smaller type when it would not
    /// fit whole at the box's usual one.
    void SetHintText(const QString& text);
    void TapTimeout();

    ProjektInfo* m_wave;
    ProjektInfo* m_slideshow;
    PlayListEntry* m_object;
    double m_tempo = 120.0;
    int32_t m_division = 4;
    int32_t m_rate = 44100;
    int32_t m_rangeStart;
    int32_t m_rangeEnd;
    int32_t m_visibleLength = 44100;
    int32_t m_playPosition = -1;
    int32_t m_earliestBeat = INT32_MAX;
    int32_t m_beatIndex = 0;
    int32_t m_offBeat = 0;
    bool m_analysed = false;
    bool m_firstTick = false;
    int m_ticks = 0;
    uint32_t m_playStart = 0;
    TapState m_tap {};
    std::vector<int32_t> m_tapMarks;
    std::vector<uint32_t> m_split;
    std::map<int, TU_UniButton*> m_buttons;
    TU_Fader* m_fader = nullptr;
    TU_Fader* m_metronome = nullptr;
    int32_t m_metronomeValue = 59;
    int m_fullHeight = 0;
    int m_collapsedHeight = 0;
    PJ_Status* m_status = nullptr;
    QLineEdit* m_edit = nullptr;
    QLabel* m_detection = nullptr;
    QLabel* m_hints = nullptr;
    TempoWaveDisplay* m_display = nullptr;
    QTimer m_playTimer;       // 102
    QTimer m_tapEndTimer;     // 100
    QTimer m_rangeEndTimer;   // 101
    QTimer m_tapTimeout;      // 103
};

/// The document command "BPM Finder...": the dialog on the first selected
/// sound object of `slideshow`, with the refusals for 8-bit, mono and too
/// short objects; on OK the slideshow takes the tempo and grid.
void RunBpmFinder(ProjektInfo* slideshow);

/// The open BPM Finder, or null.
CFindBPMNew* OpenBpmFinder();

} // namespace vistrel
