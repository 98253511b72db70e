#pragma once
// The modeless "Audio Capture" dialog (template 1003): records narration or
// other sound from an input device into a take of the open slideshow. It
// offers the input device, the quality (sample rate), the take's file name
// and folder, "Playback while recording", record and stop buttons, two
// peak meters, the recording time and capacity, the format line, the
// options of "Advanced..." (template 1004) and the system's sound mixer.
// Only one exists at a time: OpenAudioCaptureDialog makes it or activates it.
//
// Control ids are the object names of the widgets.
//
// Thread: the user-interface thread.

#include "audio/RecordControl.h"
#include "controls/BeautyDialog.h"

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vistrel {

struct ProjektInfo;
class QV_PeakMeterCtrl;

constexpr int kCaptureDialogTemplate = 1003;
/// The size of a level meter and of its pictures.
constexpr int kCaptureMeterWidth = 209;
constexpr int kCaptureMeterHeight = 10;
constexpr int kCaptureAdvancedTemplate = 1004;

/// Control ids of the capture dialog.
enum CaptureControl : int {
    kCaptureStop = 4,
    kCaptureNormalize = 370,
    kCaptureMono = 108,
    kCaptureResample = 974,
    kCapturePlayWhileRecording = 227,
    kCaptureTime = 146,
    kCaptureCapacityLabel = 544,
    kCaptureCapacity = 225,
    kCaptureDriverList = 800,
    kCaptureFolderButton = 861,
    kCaptureFormatLine = 976,
    kCaptureRecord = 1002,
    kCaptureReset = 1004,
    kCaptureAdvanced = 1005,
    kCaptureVolumeControl = 1006,
    kCaptureLeftText = 1020,
    kCaptureRightText = 1021,
    kCaptureFolderLabel = 1193,
    kCaptureFileName = 1194,
    kCaptureQualityList = 1195,
    kCaptureLeftMeter = 1197,
    kCaptureRightMeter = 1198,
    kCaptureMonitor = 324,
};

/// Quality types and their rates ("AM Tuner" .. "Super Audio CD / Audio DVD").
int32_t CaptureQualityRate(int32_t type);
/// The format line: "%.1f kHz, %s,  %.1f" + "kBps"; empty for rate 0.
std::string CaptureFormatLine(int32_t rate, bool mono);
/// `path` shortened to `limit` characters with "..." in its middle.
std::string AbbreviateFolder(const std::string& path, size_t limit);

class CCaptureAudioDlg final : public CMyBeautyDialog {
public:
    CCaptureAudioDlg(ProjektInfo* host, QWidget* parent);
    ~CCaptureAudioDlg() override;

    QWidget* Control(int id) const;
    ProjektInfo* Host() const { return m_host; }
    RecordControl& Recorder() { return m_recorder; }
    int32_t Rate() const { return m_rate; }
    int32_t DefaultQuality() const { return m_defaultQuality; }
    bool Mono() const { return m_mono; }
    const std::string& Folder() const { return m_folder; }
    bool IsRecording() const { return m_recording != 0; }
    /// The level the left (0) or right (1) meter shows.
    int32_t MeterLevel(int channel) const;
    /// The meter of channel 0 (left) or 1 (right).
    const QV_PeakMeterCtrl* Meter(int channel) const;

    /// The handlers of the dialog's controls.
    void OnDriverChanged();
    void OnQualityChanged();
    void OnResetQuality();
    void OnRecord();
    void OnAdvanced();
    void OnChooseFolder();
    void OnVolumeControl();
    /// "Monitor": level metering on the chosen device and rate, or off.
    void OnMonitor(bool on);
    /// The four switches of "Advanced..." (damping is not offered).
    void SetOptions(bool normalize, bool mono, bool resample, bool damping);
    /// Shows the folder (shortened to 42 characters).
    void ShowFolder();
    /// Refreshes the recording time and capacity.
    void RefreshStatistics();

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillDriverList();
    void FillQualityList();
    void UpdateFormatLine();
    void SetRecordingState(bool on);
    void EnableControls(bool on);
    /// Says in the dialog's own notice line why nothing can be recorded;
    /// an empty text hides the line.
    void ShowDeviceNotice(const std::string& text);
    void OnRecordingFinished();
    /// Normalizes the take over its whole length, its marked range kept;
    /// the objects playing it on a slideshow host are redrawn.
    void NormalizeTake(ProjektInfo* take);
    void ResetPeakMeters();
    /// Loads the meter pictures and sets both meters up (nothing when a
    /// picture is missing).
    void SetupPeakMeters();
    /// Gives the input's left and right peaks to the meters.
    void ShowPeakLevels(int32_t left, int32_t right);

    ProjektInfo* m_host;
    RecordControl m_recorder;
    QComboBox* m_drivers = nullptr;
    QComboBox* m_qualities = nullptr;
    QLabel* m_formatLine = nullptr;
    QLabel* m_deviceNotice = nullptr;
    QPushButton* m_record = nullptr;
    QPushButton* m_stop = nullptr;
    QCheckBox* m_playAlong = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_capacity = nullptr;
    QLineEdit* m_fileName = nullptr;
    QLabel* m_folderLabel = nullptr;
    QV_PeakMeterCtrl* m_meters[2] = {};
    int32_t m_levels[2] = {};
    std::string m_folder;
    std::string m_driverName = "Creative 128 PCI";
    int32_t m_device = 0;
    int32_t m_defaultQuality = -1;
    int32_t m_recording = 0;
    bool m_normalize = false;
    bool m_mono = false;
    bool m_resample = true;
    bool m_damping = false;
    int32_t m_rate = 0;
    bool m_startedPlayback = false;
};

/// The one capture dialog, or null.
CCaptureAudioDlg* TheCaptureDialog();
/// Makes the capture dialog for `host` (or activates the open one) and shows it.
CCaptureAudioDlg* OpenAudioCaptureDialog(ProjektInfo* host, QWidget* parent);
/// Closes the capture dialog (stopping its recording) when it records into
/// `host` (any for null).
void CloseAudioCaptureDialog(ProjektInfo* host);

} // namespace vistrel
