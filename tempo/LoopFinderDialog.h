#pragma once
// The Loop Finder (template 1695): finds the tempo of a short piece by one
// loop of a known number of beats. The user taps along (the first tap
// starts playback, the next ones mark the beats) or moves the start and end
// markers ("S", "E") with the beat buttons, which snap them to the onsets
// of the peak scan, or with the mouse in the wave display; the tempo is the
// beats over the loop's length. "Transfer BPM" gives the slideshow the
// tempo and moves the object onto the loop grid, "Crop" cuts the object to
// the loop (as a looped object when asked).
//
// Thread: the user-interface thread.

#include "controls/BeautyDialog.h"
#include "tempo/LoopBeatSearch.h"

#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
class TempoWaveDisplay;
class TU_Fader;
class TU_UniButton;

constexpr int kLoopFinderTemplate = 1695;

enum LoopFinderControl : int {
    kLoopTempoEdit = 103,
    kLoopCrop = 320,
    kLoopBeatsEdit = 472,
    kLoopStartPrevious = 542,
    kLoopStartNext = 543,
    kLoopEndNext = 544,
    kLoopEndPrevious = 545,
    kLoopHint = 611,
    kLoopLooped = 617,
    kLoopShowStart = 651,
    kLoopShowEnd = 652,
    kLoopTap = 653,
    kLoopPlay = 654,
    kLoopZoomIn = 655,
    kLoopZoomOut = 656,
    kLoopCancel = 659,
    kLoopTransfer = 660,
    kLoopFader = 663,
    kLoopRangePrevious = 708,
    kLoopRangeNext = 710,
    kLoopWave = 709,
    kLoopTimestretch = 716,
    kLoopResample = 744,
    kLoopHideHints = 1058,
    kLoopHelp = 57670,
};

class CFindBPM final : public CMyBeautyDialog {
public:
    CFindBPM(ProjektInfo* wave, ProjektInfo* slideshow, PlayListEntry* object, QWidget* parent = nullptr);
    ~CFindBPM() override;

    double Tempo() const { return m_tempo; }
    /// Timestretch or Resample fitted the object to the slideshow's tempo.
    bool Fitted() const { return m_fitted; }
    int32_t Beats() const { return m_beats; }
    int32_t Start() const;
    int32_t End() const;
    QWidget* Control(int id) const;
    TempoWaveDisplay* Display() const { return m_display; }

    /// The millisecond clock of the taps (steady unless a test sets one).
    std::function<uint32_t()> clock;

    void Command(int id);
    void Tap();
    void ApplyTempoText();
    void ApplyBeatsText();
    /// The tempo from the beats over (E - S) x 1000 / rate milliseconds.
    void SetTempoFromMarkers();

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build();
    TU_UniButton* AddButton(int id, const char* caption, const char* picture, QRect rect, uint32_t options);
    void SetMarkers(int32_t start, int32_t end);
    void MoveMarker(bool start, bool next, bool keepLength);
    void SetTempo(double tempo, const char* format);
    void PlayStop();
    void StopPlaying();
    void EndTapping();
    /// The beats of edit 472 (1 or more), the tempo left as it is.
    void ReadBeats();
    void Crop();
    void Transfer();
    /// Timestretch (or with `resample` Resample): the object plays at the
    /// slideshow's tempo, its speed the slideshow tempo / the loop's tempo.
    void FitToSlideshowTempo(bool resample);
    void CentreView(int32_t position);
    void DrawOverlay(QPainter& p);
    void OnMouse(int button, int32_t position);
    void SetHint(const QString& text);

    ProjektInfo* m_wave;
    ProjektInfo* m_slideshow;
    PlayListEntry* m_object;
    bool m_fitted = false;
    double m_tempo = 120.0;
    int32_t m_beats = 4;
    int32_t m_rate = 44100;
    int32_t m_visibleLength = 6 * 44100;
    int32_t m_taps = -1;
    int32_t m_tapStart = 0;
    uint32_t m_tapTime = 0;
    uint32_t m_firstBeatTime = 0;
    int32_t m_firstBeat = 0;
    int32_t m_elapsed = 0;
    int32_t m_playPosition = -1;
    uint32_t m_playStartTime = 0;
    int32_t m_playFrom = 0;
    bool m_playing = false;
    bool m_dragStart = true;
    BeatScanSource m_scan;
    std::map<int, TU_UniButton*> m_buttons;
    TU_Fader* m_fader = nullptr;
    QLineEdit* m_tempoEdit = nullptr;
    QLineEdit* m_beatsEdit = nullptr;
    QLabel* m_hint = nullptr;
    QCheckBox* m_looped = nullptr;
    TempoWaveDisplay* m_display = nullptr;
    QTimer m_playTimer;
    QTimer m_tapTimer; // 100 and 101: any of them ends tapping
};

/// The document command "Loop Finder...": the dialog on the first selected
/// sound object of `slideshow` (8-bit objects refused); on "Transfer BPM"
/// or "Crop" the slideshow takes the tempo and grid.
void RunLoopFinder(ProjektInfo* slideshow);

} // namespace vistrel
