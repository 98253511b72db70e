#pragma once
// The record window the user works with (`CRecordTavu`): the recording
// settings and displays of Rec with a take view. After a recording the
// take shows in the view; the user selects a range in it with the mouse,
// plays the take or the slideshow, zooms, normalises the take or keeps
// only the range (and saves it as a wave file). OK keeps the selected part
// of the take and fits the take's object on the slideshow to it; Cancel
// throws a take recorded into the slideshow away. A device menu chooses
// the input; 'N' starts and 'S' stops a recording while the window shows.
//
// Only one record window exists; OpenRecordWindow makes or activates it.
//
// Thread: the user-interface thread.

#include "audio/RecordDialog.h"

class QEvent;
class QObject;

namespace vistrel {

class TakeView;
class TU_Menu;

constexpr int kRecordWindowTemplate = 1003;
constexpr int kMaxDeviceMenuEntries = 31;
constexpr uint32_t kDeviceMenuFirst = 4001;
constexpr uint32_t kDeviceMenuId = 778;

enum RecordTakeControl : int {
    kRecKeepRange = 234,
    kRecDeviceMenu = 320,
    kRecPlayHost = 368,
    kRecPlayTake = 369,
    kRecNormalise = 370,
    kRecZoomIn = 371,
    kRecZoomOut = 372,
};

class CRecordTavu final : public Rec {
public:
    CRecordTavu(ProjektInfo* host, QWidget* parent);
    ~CRecordTavu() override;

    TakeView* View() const { return m_view; }

    /// The record command: while a stop is still handled it runs again a
    /// second later.
    void OnRecord() override;
    /// The stop command.
    void OnStop() override;
    void StopRecording() override;
    /// Plays the take (or stops what plays).
    void OnPlayTake();
    /// Plays the slideshow (or stops what plays).
    void OnPlayHost();
    void OnZoom(bool in);
    /// Normalises the whole take, its range kept.
    void OnNormalise();
    /// Keeps only the take's selected range and saves it as a wave file.
    void OnKeepRange();
    /// Fills `menu` with the input devices (at most 31), the chosen one checked.
    void BuildDeviceMenu(TU_Menu& menu) const;
    /// The device menu at button 320.
    void OnDeviceMenu();
    /// Entry `command` (4001 ..) of the device menu.
    void OnDeviceCommand(uint32_t command);
    /// The timer of a record command that waits for a stop to end.
    QTimer& RetryTimer() { return m_retry; }

    void accept() override;
    void reject() override;

protected:
    void OnTakeReady() override;

private:
    TakeView* m_view = nullptr;
    QTimer m_retry;
    int32_t m_savedPlayFlags = 0;
};

/// The record window now open, or null.
CRecordTavu* TheRecordTakeWindow();
/// The record window as a widget (null when none is open).
QWidget* RecordWindowWidget();
/// Makes the record window for `project` (or activates the open one).
CRecordTavu* OpenRecordWindow(ProjektInfo* project, QWidget* parent);
/// Stops metering and closes the record window.
void CloseRecorder();
/// Stops metering and closes the record window when it records for
/// `project` (any for null).
void CloseRecorderForProjekt(ProjektInfo* project);
/// 'N' starts and 'S' stops a recording while the record window shows;
/// true when the key was taken.
bool RecordDialogKeys(QObject* watched, QEvent* event);
/// Playback ended while recording: the next buffer stops the recording.
void RecordStopRequest();

} // namespace vistrel
