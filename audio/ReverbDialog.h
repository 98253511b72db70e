#pragma once
// The "Reverb Effect" dialog (template 2108): edits the realtime reverb of
// an effect set while the project may play: reverb time, intensity, room
// size and tone. Every change goes at once into the reverb state and
// re-initialises it, so that a running playback follows; Cancel puts the
// state back as it was when the dialog opened. The dialog also carries the
// controls of the older delay modes (single delay, feedback, multi-tap,
// track delay), which stay hidden. A response picture below the controls
// shows the decay over ten seconds.
//
// Control ids are the object names of the widgets.
//
// Thread: the user-interface thread.

#include <QDialog>

#include <cstdint>

class QButtonGroup;
class QLineEdit;
class QScrollBar;

namespace vistrel {

struct ProjektInfo;
struct ReverbState;

constexpr int kReverbDialogTemplate = 2108;

/// Control ids of the reverb dialog.
enum ReverbControl : int {
    kReverbTest = 3,
    kReverbTimeEdit = 177,
    kReverbTimeBar = 178,
    kReverbTime1000 = 179,
    kReverbTime500 = 180,
    kReverbTime200 = 181,
    kReverbIntensityEdit = 183,
    kReverbIntensityBar = 184,
    kReverbIntensity95 = 185,
    kReverbIntensity80 = 186,
    kReverbIntensity50 = 187,
    kReverbBpmEdit = 188,
    kReverbModeDelay = 429,
    kReverbModeFeedback = 430,
    kReverbModeMultiTap = 431,
    kReverbModeTrackDelay = 432,
    kReverbModeReverb = 433,
    kReverbToneBar = 563,
    kReverbRoomBar = 565,
    kReverbRoomEdit = 566,
    kReverbToneEdit = 568,
};

/// Delay modes of the dialog.
enum ReverbMode : int32_t {
    kModeSingleDelay = 0,
    kModeFeedback = 1,
    kModeMultiTap = 2,
    kModeTrackDelay = 3,
    kModeReverb = 4,
};

/// What the effect that opens the dialog hands it: the time in
/// milliseconds, the level 0..32767, the mode and the project the Test
/// button plays.
struct ReverbOwner {
    int32_t time;
    int32_t level;
    int32_t mode;
    ProjektInfo* project;
};

class CEcho final : public QDialog {
public:
    /// `owner` (may be null: mode and Test are then disabled) gives the
    /// start values; `state` (may be null) is the reverb being edited.
    CEcho(const ReverbOwner* owner, int32_t time, int32_t intensity, int32_t mode, ReverbState* state,
        QWidget* parent = nullptr);

    QWidget* Control(int id) const;
    int32_t Time() const { return m_time; }
    int32_t Intensity() const { return m_intensity; }
    int32_t Mode() const { return m_mode; }

    void accept() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void TimeBarMoved();
    void TimeEdited();
    void BpmLeft();
    void IntensityBarMoved();
    void IntensityEdited();
    void RoomBarMoved();
    void RoomLeft();
    void ToneBarMoved();
    void ToneLeft();
    void SetMode(int32_t mode);
    void ShowTime();
    void ShowIntensity();
    void ShowRoom();
    void ShowTone();
    void SetBar(QScrollBar* bar, int max, int value);
    bool Reverb() const { return m_mode == kModeReverb && m_state; }
    int TimeMax() const { return Reverb() ? 10000 : 2000; }

    const ReverbOwner* m_owner;
    int32_t m_intensity;
    int32_t m_time;
    int32_t m_mode;
    float m_tonePosition = 0.0f;
    float m_roomPosition = 0.0f;
    ReverbState* m_state;
    bool m_updating = false;

    QScrollBar* m_timeBar;
    QScrollBar* m_intensityBar;
    QScrollBar* m_roomBar;
    QScrollBar* m_toneBar;
    QLineEdit* m_timeEdit;
    QLineEdit* m_bpmEdit;
    QLineEdit* m_intensityEdit;
    QLineEdit* m_roomEdit;
    QLineEdit* m_toneEdit;
    QButtonGroup* m_modes;
};

/// Opens the dialog modally on `state` with the owner's time, an intensity
/// of (level + 1) x 100 / 32768 and the owner's mode. On Cancel the room
/// size, reverb time, dry fraction and damping are put back as they were
/// and the reverb is re-initialised. The dialog's result (QDialog::Accepted
/// or Rejected). `templateId` names the dialog's template (2108).
int OpenReverbDialog(int templateId, const ReverbOwner& owner, ReverbState* state, QWidget* parent = nullptr);

} // namespace vistrel
