#pragma once
// Recording units: one per sound input device, each capturing through a
// ring of up to ten buffers. A unit either meters (the buffer's peaks go to
// the meters and the buffer straight back to the device) or records (the
// buffer is converted to the take's width, resampled when a rate ratio is
// in force and written into one take, or split into two mono takes). What
// happens around a recorded buffer and how takes end up in the project is
// in RecordedTakes.h.
//
// The device fills buffers on its own thread and hands each one to the
// user-interface thread as a queued event; WaveInDone runs there, so
// everything here runs on the user-interface thread and the device's thread
// never touches a unit.

#include "platform/sound/SoundInput.h"
#include "platform/win/Mmio.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct AudioInputUnit;
struct WaveInInstance;

constexpr int32_t kInputUnitSlots = 10;
constexpr int32_t kInputUnitCount = 4;

/// Purposes of a buffer.
constexpr int32_t kPurposeMetering = 1;
constexpr int32_t kPurposeRecording = 2;

/// Unit states.
constexpr int32_t kInputClosed = 0;
constexpr int32_t kInputOpened = 256;
constexpr int32_t kInputPreloaded = 512;
constexpr int32_t kInputRunning = 768;
constexpr int32_t kInputStopped = 1024;

/// Record flags (AudioInputUnit::recordFlags).
constexpr int32_t kRecordInMemory = 0x001;
constexpr int32_t kRecordInFile = 0x002;
constexpr int32_t kRecordPassThrough = 0x020;
constexpr int32_t kRecordMono = 0x040 | 0x200;
constexpr int32_t kRecordStereo = 0x080;

/// unitFlags: the takes are prepared.
constexpr int32_t kTakesPrepared = 2;
/// Track state bit while a buffer is written into it.
constexpr int32_t kTrackRecording = 0x8;

/// A take is refused past this many bytes.
constexpr int64_t kTakeByteLimit = 2140000000;

/// Header flags.
constexpr uint32_t kInputHeaderDone = 0x1;
constexpr uint32_t kInputHeaderPrepared = 0x2;

/// The header of one capture buffer.
struct WaveInHeader {
    uint8_t* data = nullptr;
    int32_t bufferLength = 0;
    int32_t bytesRecorded = 0;
    bool inputLost = false; ///< the device dropped input just before this buffer
    std::atomic<uint32_t> flags { 0 };
    WaveInInstance* user = nullptr;
};

/// One per slot, kept in the header's user word.
struct WaveInInstance {
    WaveInHeader* header = nullptr;
    int32_t purpose = 0;
    sound::SoundInput* device = nullptr;
    uint8_t* data = nullptr;
    AudioInputUnit* unit = nullptr;
    int16_t index = 0;
};

/// A marker template used when takes are inserted.
struct TakeMarkerTemplate {
    int32_t start = 0;
    int32_t end = 0;
    int32_t words[2] = {};
    const char* name = nullptr;
    int32_t kind = 0;
};

/// One take of a unit.
struct UnitTake {
    int64_t startTrackLength = 0; ///< the take track's length when recording began
    int64_t samplesWritten = 0;
    int32_t startProjektLength = 0;
    int32_t takeEnd = 0; ///< frames up to which the take is filled
    int64_t bytesWritten = 0;
    int64_t overviewWritten = 0;
    SampleInfo* track = nullptr;
    SampleInfo* overviewTrack = nullptr;
    ProjektInfo* projekt = nullptr;
    int32_t active = 0;
    int32_t arrangementTrack = 0;
};

struct AudioInputUnit {
    WaveInInstance* instances[kInputUnitSlots] = {};
    WaveInHeader* headers[kInputUnitSlots] = {};
    uint8_t* buffers[kInputUnitSlots] = {};
    int32_t bufferBytes = 0;
    int16_t* splitLeft = nullptr;
    int16_t* splitRight = nullptr;
    int32_t scratchSamples = 0;
    uint8_t* resampleTarget = nullptr;
    uint8_t* resampleSource = nullptr;
    int32_t carryFrames = 0;
    uint8_t carriedFrames[3 * 6] = {};
    uint8_t* convertLeft = nullptr;
    uint8_t* convertRight = nullptr;
    int32_t convertBytes = 0;
    int32_t bufferCount = 0;
    int32_t inUse = 0;
    int32_t state = kInputClosed;
    int32_t bitsPerSample = 16;
    int32_t bytesPerSample = 2;
    int32_t channels = 1;
    int32_t sampleRate = 44100;
    int32_t targetCount = 1;
    int32_t recordFlags = 0;
    UnitTake takes[2];
    std::unique_ptr<sound::SoundInput> device;
    int32_t deviceNumber = 0;
    void* callbackWindow = nullptr;
    ProjektInfo* arrangement = nullptr;
    int32_t takeNumber = 0;
    int32_t markerNumber = 1;
    int32_t outstanding = 0;
    int32_t arrangementStart = 0;
    ProjektInfo* host = nullptr;
    int32_t peakHold = 0;
    int32_t peakLeft = 0;
    int32_t peakRight = 0;
    int64_t framesRecorded = 0;
    int32_t inputFormat = 0;
    int32_t unitFlags = 0;
    int64_t framesWritten = 0;
    TakeMarkerTemplate takeMarkers[2];
};

/// The shared values of the recording path.
struct RecordingState {
    double recordRatio = 1.0;
    double baseRatio = 1.0;
    int32_t recordingActive = 0;
    int32_t meteringActive = 0;
    int64_t processingTime = 0; ///< milliseconds in ProcessRecordedBuffer since the last start
};
RecordingState& TheRecordingState();

/// Unit `n` (0..3), or null.
AudioInputUnit* AudioInputUnitAt(int32_t n);

/// Opens device `deviceNumber` of the input list and allocates everything;
/// state 256. 1, or 0 (with message 1809 when `report`).
int32_t OpenAudioInputUnit(AudioInputUnit* unit, int32_t sampleRate, int32_t bits, int32_t recordFlags,
    int32_t takeCount, int32_t deviceNumber, void* callbackWindow, int32_t framesPerBuffer,
    int32_t bufferCount, bool report);
/// Hands every buffer to the device; state 512.
int32_t PreloadAIU(AudioInputUnit* unit, int32_t purpose);
/// Adds one buffer to its device.
int32_t AddRecordBuffer(WaveInHeader* header, int32_t bytes, int32_t purpose);
/// Starts the device from state 512; state 768.
int32_t StartAIU(AudioInputUnit* unit);
/// Stops the device; state 1024.
void StopAIU(AudioInputUnit* unit);
/// Waits (at most 2000 ms) for the buffers, closes the device, frees the buffers.
void CloseAIU(AudioInputUnit* unit);
/// True when no unit has a buffer at its device.
bool AllRecordBuffersReturned();
/// A returned buffer, on the user-interface thread.
int32_t WaveInDone(sound::SoundInput* device, WaveInHeader* header);
/// Converts, resamples and writes one returned buffer into the takes; 0 stops the recording.
int32_t WriteRecordedBuffer(AudioInputUnit* unit, WaveInInstance* instance);

/// Peak magnitudes of a stereo 16-bit buffer (-32768 counts as 32767).
void MeasureInputPeaks(const int16_t* buffer, int32_t bytes, int32_t& left, int32_t& right);
/// Each packed 24-bit sample becomes its upper 16 bits.
void Convert24To16(int16_t* out, const uint8_t* packed, int32_t bytes);

/// Unit 0 for a wave project or the record host, else the first unit in use; null for none.
AudioInputUnit* FindUnitForProjekt(ProjektInfo* project);
/// The first take's project when active, else the second's, else null.
ProjektInfo* GetRecordTargetProjekt(AudioInputUnit* unit);

/// Makes the returned buffers of input devices reach WaveInDone.
void EnsureRecordingEvents();

} // namespace vistrel
