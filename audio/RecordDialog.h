#pragma once
// The record window's recording side (`Rec`): the recording settings
// (input device, sample rate, mono, stereo or left and right, take in a
// file or in memory, 16- or 24-bit takes, playback while recording,
// recording into the slideshow), level metering and recording on
// recording unit 0, numbered markers set while recording, and the time,
// capacity and level displays. It builds no controls of its own: the
// window deriving from it lays them out and calls ConnectControls; a
// control its layout lacks simply leaves that feature out.
//
// Control ids are the object names of the widgets.
//
// Thread: the user-interface thread.

#include "audio/RecordControl.h"
#include "audio/RecordDisplays.h"
#include "controls/BeautyDialog.h"

#include <QTimer>

#include <cstdint>
#include <string>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// Program options ("Flags") of the record window.
constexpr int32_t kOptionPlayWhileRecording = 0x200;
constexpr int32_t kOptionRecordFlag = 0x800;
constexpr int32_t kOptionSwitch126 = 0x4000;
constexpr int32_t kOptionRealtimeResampling = 0x800000;

/// Record buffers of a recording.
constexpr int32_t kRecordBufferFrames = 8192;
constexpr int32_t kRecordBufferCount = 4;

/// Control ids handled by the record window.
enum RecordControlId : int {
    kRecRecord = 3,
    kRecStop = 4,
    kRecMeterButton = 5,
    kRecMono = 108,
    kRecRate48 = 110,
    kRecRate44 = 111,
    kRecRate32 = 112,
    kRecRate22 = 113,
    kRecRate16 = 114,
    kRecRate11 = 115,
    kRecMemory = 117,
    kRecStereo = 118,
    kRecFile = 120,
    kRecRate88 = 121,
    kRecRate96 = 122,
    kRecRecordFlag = 125,
    kRecSwitch126 = 126,
    kRecMarker = 144,
    kRecTime = 146,
    kRecTimeLeft = 147,
    kRecDeviceList = 159,
    kRecProperties = 208,
    kRecCapacity = 225,
    kRecPlayWhileRecording = 227,
    kRecIntoArrangement = 228,
    kRecSlideshowPath = 229,
    kRecSlideshowButton = 230,
    kRecTakePath = 232,
    kRecTakeFileButton = 233,
    kRecResetPeaks = 236,
    kRecRecordOffset = 247,
    kRecMarkerName = 248,
    kRecLeftAndRight = 251,
    kRecRateField = 285,
    kRecResampling = 319,
    kRecMonitor = 324,
    kRecBits16 = 325,
    kRecBits24 = 327,
    kRecLeftMeter = 442,
    kRecRightMeter = 443,
    kRecCapacityLabel = 544,
    kRecTimeLimitSwitch = 546,
    kRecTimeLimitField = 547,
    kRecDeviceName = 975,
    kRecFormatText = 976,
};

/// The sample rate of rate index `index` (0 22050, 1 32000, 2 44100,
/// 3 48000, 4 88200, 5 96000, 6 11025, 7 16000); 44100 for any other.
int32_t RecordRateOfIndex(int32_t index);
/// A typed rate clamped to 5000 .. 48000.
int32_t ClampTypedRate(int32_t rate);
/// The format line: "%.1f kHz" (three decimals for a rate that is not a
/// multiple of 100), a blank and "Mono" or "Stereo".
std::string RecordFormatText(int32_t rate, bool mono);

class Rec : public CMyBeautyDialog {
public:
    Rec(int templateId, QWidget* parent);
    ~Rec() override;

    QWidget* Control(int id) const;
    RecordControl& Recorder() { return m_recorder; }

    /// Sets the rate index and the rate; with the window open the displays
    /// follow and the resampling switch is enabled for 32000, 48000, 88200
    /// and 96000.
    void SetSampleRateIndex(int32_t index);
    /// The rate field: the typed rate clamped to 5000 .. 48000.
    void SetTypedRate(int32_t rate);
    void SetChannelMono();
    void SetChannelStereo();
    /// "Left and right": two mono takes from the two input channels.
    void SetChannelLeftAndRight();
    void SetRecordMode(int32_t mode);

    /// Level metering on the record device (nothing while recording or when
    /// it runs); `forced` for the "Monitor" toggle.
    void StartMetering(bool forced = false);
    void StopMetering();

    /// The record command: starts recording on the chosen device.
    virtual void OnRecord();
    /// The stop command: stops recording, restarts metering.
    virtual void OnStop();
    /// Stops a running recording and keeps or discards the take.
    virtual void StopRecording();
    /// A numbered marker at the recording position of every take (and of
    /// the slideshow recorded into).
    void MarkCursor();
    /// The take file button: asks for the take's file (a wave file, or a
    /// memory project in memory mode) in the wave folder; an existing file
    /// is written over only when the user confirms it.
    void ChooseTakeFile();
    /// The slideshow button: asks for the slideshow the takes go into.
    /// With a slideshow host the wave folder may move to the slideshow's
    /// folder; without one, the chosen slideshow is remembered.
    void ChooseSlideshow();
    /// The folder new takes are written to.
    std::string TakeFolder() const;
    /// The settings of the shown window for its host.
    void OnShowWindow();
    /// Rate field, resampling switch, format line, capacity, time left and
    /// elapsed time.
    void RefreshDisplays();
    /// Says in the window's own notice line (a label named "deviceNotice")
    /// why nothing can be recorded; an empty text hides the line.
    void ShowDeviceNotice(const std::string& text);

    ProjektInfo* host = nullptr;
    ProjektInfo* takePreview = nullptr; ///< the take of the last recording
    PlayListEntry* takeObject = nullptr; ///< the object that take became
    int32_t sampleRateIndex = 2;
    int32_t sampleRate = 44100;
    int32_t channelMode = kChannelsStereo;
    int32_t recordMode = 0; ///< 0 take in a file, 1 in memory
    bool playingAtStart = false;
    int32_t startPosition = 0;
    bool stopping = false;

protected:
    /// Hooks the handlers to the controls the derived window laid out.
    void ConnectControls();
    void showEvent(QShowEvent* event) override;
    void accept() override;
    void reject() override;
    /// After a recording ended (the take, if kept, is `takePreview`).
    virtual void OnTakeReady() {}
    /// A level meter widget (control 442 left, 443 right) drawing
    /// `m_meters[channel]`.
    QWidget* MakeMeter(int channel);
    RecordLevelMeter m_meters[2];
    QWidget* m_meterViews[2] = {};

private:
    void SetRateControls();
    void FillDeviceList();
    void OnRecordingFinished();
    /// With the engine's play-CD-along flag set: the remembered audio-CD
    /// track plays along with the recording.
    void PlayCdTrackAlong();
    /// Stops the CD track that plays along.
    void StopCdTrackAlong();
    void ShowLevels(int32_t left, int32_t right);
    void EnableFormatControls();
    void Check(int id, bool on) const;
    bool Checked(int id) const;
    void Enable(int id, bool on) const;
    void SetOption(int32_t bit, bool on);

    RecordControl m_recorder;
    QTimer m_tick;
    bool m_firstTick = true;
    bool m_startedPlayback = false;
    bool m_cdThroughUnit = false; ///< the CD track plays through playback unit 0
    bool m_connected = false;
    PlayListEntry* m_lastMarker = nullptr; ///< the marker set last
    std::string m_waveFolder; ///< the folder chosen for takes; empty: the host's
};

/// The kept settings between record windows (for tests).
struct RecordWindowMemory {
    int32_t rateIndex = 2;
    int32_t rate = 44100;
    int32_t channelMode = kChannelsStereo;
    int32_t recordMode = 0;
    int32_t timeLimitMs = 3600000;
    /// The slideshow chosen for takes while no slideshow was the host.
    std::string slideshowFolder;
    std::string slideshowName;
};
RecordWindowMemory& TheRecordWindowMemory();

} // namespace vistrel
