#pragma once
// The record command and the stop operation of a window that records
// (the audio capture dialog): opens recording unit 0 on the chosen input
// device, prepares the takes for the host project (a slideshow takes them
// as objects), starts the unit, and at the stop ends the unit and keeps or
// discards the takes. While it records it is the record window of the
// recording path (RecordedTakes.h): it follows the elapsed time, ends the
// recording at its time limit and hands the levels on.
//
// Channel modes: mono and stereo record one take; "left and right" records
// the two channels of a stereo input into two mono takes on two tracks.
//
// Level metering ("Monitor") runs unit 0 for the meters only: its buffers
// go straight back to the device. A recording stops it and starts it again
// when it ends.
//
// Thread: the user-interface thread.

#include "audio/RecordDisplays.h"
#include "audio/RecordedTakes.h"

#include <functional>

namespace vistrel {

struct ProjektInfo;

struct RecordRequest {
    ProjektInfo* host = nullptr;
    int32_t device = 0; ///< index into the input device list
    int32_t rate = 44100;
    int32_t channelMode = kChannelsStereo;
    bool inFile = true; ///< takes in files, else in memory
    int32_t framesPerBuffer = 4096;
    int32_t bufferCount = 4;
};

class RecordControl : public RecordWindow {
public:
    RecordControl() = default;
    ~RecordControl() override;
    RecordControl(const RecordControl&) = delete;
    RecordControl& operator=(const RecordControl&) = delete;

    /// The record command. False when nothing was started (the reason was
    /// shown). A take name that is neither an open take project nor free in
    /// the folder is made unique first (the take settings then hold it).
    bool Start(const RecordRequest& request);
    /// The stop operation: stops the unit, keeps (or asks, with `keepForm`
    /// 2 or 3) or discards the takes, closes the unit.
    void StopRecording() override;
    void RefreshRecordDisplay() override;
    void ShowInputLevels(AudioInputUnit* unit) override;
    int32_t TimeLimitMs() const override { return m_recording ? timeLimitMs : 0; }

    bool Recording() const { return m_recording; }
    /// Starts level metering on input `device` at `rate` (16-bit stereo, two
    /// buffers of 4096 frames); nothing while recording. True when it runs.
    /// A device that does not open is reported unless `report` is false.
    bool StartMetering(int32_t device, int32_t rate, bool report = true);
    /// Stops level metering; it will not start again after a recording.
    void StopMetering();
    bool Metering() const { return m_metering; }
    /// The first take project of the last recording, or null.
    ProjektInfo* LastTake() const { return m_lastTake; }

    int32_t timeLimitMs = 0; ///< above 0: the recording ends there
    int32_t keepForm = 0; ///< 0 keeps without asking; 2 or 3 ask
    int32_t keepAnswer = 1; ///< the last answer (1 keep, 0 discard, 3 retry)
    std::function<void()> onFinished;
    std::function<void(int32_t left, int32_t right)> onLevels;
    std::function<void()> onTime;
    /// Asked for a new take file after the user answered a take project of
    /// another mode with "New project".
    std::function<void()> onChooseTakeFile;
    /// Told whenever metering starts (true) or stops (false).
    std::function<void(bool on)> onMetering;

private:
    /// Stops and closes the metering unit.
    void EndMeteringUnit();

    bool m_recording = false;
    bool m_metering = false;
    bool m_meteringWanted = false; ///< metering starts again after a recording
    int32_t m_meterDevice = 0;
    int32_t m_meterRate = 44100;
    ProjektInfo* m_lastTake = nullptr;
};

} // namespace vistrel
