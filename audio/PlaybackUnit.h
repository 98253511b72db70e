#pragma once
// Playback units: the four output streams of the program (unit 0 carries
// every playback), each with its sound device, output format, a ring of up
// to ten output buffers with their headers, the project or source played,
// its play range and position, and the play mode that decides what fills a
// buffer. This file holds the unit's life: prepare, allocate, pre-fill, run,
// send one buffer, the device's report of a played buffer, stop and close;
// and the play clock and the process-wide playback state.
//
// Played buffers come back from the device's thread as reports queued for the
// user-interface thread, each posted to it (platform/ui/InterfaceThread.h,
// the program's event loop) to run WaveOutDone there; closing a unit hands
// those still waiting to WaveOutDone at once. So everything here runs on
// the user-interface thread; the ring output's refill timer (RingOutput.h)
// reads a unit under the engine lock.
//
// Samples are 16-bit signed, interleaved; a unit's position and range are
// project sample positions, the play clock counts device frames.

#include "audio/MixUnit.h"
#include "platform/sound/SoundOutput.h"
#include "platform/win/Mmio.h"
#include "platform/win/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace vistrel {

struct ProjektInfo;
struct PlaybackUnit;
struct WaveInstance;

/// Slots of a unit's ring, and units of the program.
constexpr int32_t kUnitSlots = 10;
constexpr int32_t kPlaybackUnits = 4;
/// Bytes of slack after every buffer.
constexpr int32_t kBufferSlack = 1000;

/// Unit states.
constexpr int32_t kUnitClosed = 0;
constexpr int32_t kUnitOpened = 256;
constexpr int32_t kUnitPrefilled = 512;
constexpr int32_t kUnitRunning = 768;
constexpr int32_t kUnitStopped = 1024;

/// Play modes (PlaybackUnit::playMode).
constexpr int32_t kPlayProject = 1;
constexpr int32_t kPlayWaveFiles = 8;
constexpr int32_t kPlayMediaPreview = 9;
constexpr int32_t kPlayNothing = 11;

/// End states beyond the mixer's (MixUnit::endState).
constexpr int32_t kEndLastBufferNext = 2;
constexpr int32_t kEndLastBufferBack = 3;

/// Stop causes.
constexpr int32_t kStopBySpace = 1;
constexpr int32_t kStopByEscape = 2;
constexpr int32_t kStopEndReachedFullScreen = 8;

/// Header flags.
constexpr uint32_t kHeaderDone = 0x1;
constexpr uint32_t kHeaderPrepared = 0x2;
constexpr uint32_t kHeaderAtDevice = 0x10; ///< written, its return not yet handled

/// The header of one queued buffer, as the device sees it.
struct WaveHeader {
    uint8_t* data = nullptr;
    int32_t bufferLength = 0;
    std::atomic<uint32_t> flags { 0 };
    WaveInstance* user = nullptr;
};

/// One per slot, kept in the header's user word.
struct WaveInstance {
    WaveHeader* header;
    int32_t cleared;
    int32_t lastBuffer; ///< this buffer ends playback
    sound::SoundOutput* waveOut;
    uint8_t* data; ///< the slot's send buffer
    PlaybackUnit* unit;
    int16_t freeOnReturn; ///< header and instance are freed when the device returns them
    int16_t index;
};

/// The ring output's part of a unit (RingOutput.h).
struct RingUnitFields {
    int32_t ringFlag = 0; ///< this unit plays through the ring output
    win::GUID deviceGuid {};
    std::string deviceName;
    int32_t primaryFlag = 0;
    std::string infoText;
    std::string speakerText;
    int32_t secondaryBytes = 0;
    int32_t writePosition = 0;
    int32_t lastPlayCursor = 0;
    int32_t previousPlayCursor = 0;
    bool secondaryPlaying = false;
};

/// A playback unit. `mix` holds what the arrangement mixer reads: the
/// project, position (project sample position of the next fill), rangeStart
/// and rangeEnd, samples per buffer (framesPerBuffer), the end state (0
/// playing, 1 range end reached, 2 next buffer is the last, 3 it came back),
/// samplesSent and the copy of the project's play flags (playMode).
struct PlaybackUnit {
    MixUnit mix;
    WaveInstance* instances[kUnitSlots] = {};
    WaveHeader* headers[kUnitSlots] = {};
    uint8_t* sendBuffers[kUnitSlots] = {};
    int32_t bufferBytes = 0;
    uint8_t* outputMixBuffer = nullptr;
    int32_t outputMixBytes = 0;
    uint8_t* spareBuffers[kUnitSlots] = {};
    int32_t spareBytes = 0;
    int16_t* trackBuffers[2] = {};
    int32_t trackBufferBytes = 0;
    int16_t* mixBuffers[2] = {};
    int32_t mixBufferBytes = 0;
    int16_t* auxBuffers[2] = {}; ///< the two aux buses the tracks send to, lent to the mixing state
    int32_t bufferCount = 0;
    int32_t samplesThisBuffer = 0;
    int32_t state = kUnitClosed;
    int32_t bitsPerSample = 16;
    int32_t bytesPerSample = 2;
    int32_t channels = 2;
    int32_t sampleRate = 44100;
    int32_t trackCount = 0;
    int32_t formatFlags = 0;
    std::unique_ptr<sound::SoundOutput> waveOut;
    int32_t deviceId = -1; ///< -1: no device (offline rendering)
    void* callbackWindow = nullptr;
    int32_t buffersAtDevice = 0;
    int32_t firstTrack = 0;
    int32_t trackEnd = 0;
    int32_t seekPosition = 0;
    int32_t fillOffset = 0;
    int32_t ringIndex = 0;
    int32_t drawnCursor = -1;
    int32_t cursor = -1;
    int32_t playMode = 0;
    int32_t stopCause = 0;
    std::FILE* sourceFiles[2] = {};
    int32_t sourceBytesLeft = 0;
    int32_t sourceCount = 0;
    RingUnitFields ring;
    float speedFactor = 1.0f;
    int32_t scanDirection = 0;
    /// The mix written while playing (MixToFile.h): the open file and its
    /// RIFF and data chunks.
    win::HMMIO mixFile = nullptr;
    win::MMCKINFO mixRiffChunk {};
    win::MMCKINFO mixDataChunk {};
};

/// The play clock.
struct PlayClock {
    int64_t eventClock = 0; ///< device time of the next position event
    int64_t endPosition = -1; ///< device time at which ring playback stops; -1 none
    int64_t playedSamples = 0;
    int32_t playedMs = 0;
    int32_t reportTime = 0;
    int64_t lastDevicePosition = 0;
    int32_t lastReportTime = 0;
    int32_t clockRate = 44100;
};
PlayClock& ThePlayClock();

/// Space-stop latch values.
constexpr int32_t kLatchIdle = 0;
constexpr int32_t kLatchStarted = 1;
constexpr int32_t kLatchStoppedBySpace = 2;

/// Process-wide playback state (user-interface thread).
struct PlaybackState {
    int32_t playing = 0;
    int32_t stopRequest = 0;
    int32_t spaceReleased = 0;
    int32_t spaceLatch = kLatchIdle;
    int32_t resyncRequest = 0;
    int32_t doneCount = 0;
    ProjektInfo* currentProject = nullptr;
    int32_t lastFrameIndex = -1;
    int32_t currentBufferLength = 0; ///< frames per buffer of the last preparation
    bool positionDisplayOpen = false; ///< a wave window or finder shows the position
    bool fullScreenPlaying = false;
};
PlaybackState& ThePlaybackState();

/// Fills one buffer of a play mode other than 1 and 8 (previews of other
/// subsystems). 1, or 0 to stop.
using PlayModeFiller = int32_t (*)(PlaybackUnit* unit, uint8_t* buffer, int32_t bytes);
/// Registers the filler of `playMode` (null removes it).
void RegisterPlayModeFiller(int32_t playMode, PlayModeFiller filler);

/// Unit `n` (0..3).
PlaybackUnit* PlaybackUnitAt(int32_t n);
/// Unit 0 for a project, else null.
PlaybackUnit* GetPlaybackUnit(ProjektInfo* project);

/// Prepares play mode 1 for `project`. 1, or 0 after a message (the unit
/// is then closed).
int32_t PreparePlaybackUnit(PlaybackUnit* unit, ProjektInfo* project, int32_t deviceId, void* callbackWindow);
/// Prepares a unit for a source (wave files or another play mode). The
/// unit takes the files (closed with the unit).
int32_t PrepareSourceUnit(PlaybackUnit* unit, int32_t deviceId, void* callbackWindow, int32_t channels,
    int32_t bufferCount, int32_t samplesPerBuffer, int32_t sampleRate, int32_t playMode, ProjektInfo* project,
    int32_t bitsPerSample, std::FILE* const* sourceFiles, int32_t sourceCount, int32_t bytesToPlay);
/// Opens the unit's device; on refusal shows why and gives 0.
int32_t OpenWaveOutDevice(PlaybackUnit* unit);
/// Allocates the slots; a failure closes the unit and gives 0.
int32_t AllocUnitBuffers(PlaybackUnit* unit);
/// Pre-fills every slot; a failure closes the unit and gives 0.
int32_t StartPlaybackUnit(PlaybackUnit* unit);
/// Starts the device from state 512.
int32_t RunPlaybackUnit(PlaybackUnit* unit);
/// Fills the header's slot and hands it to the device.
int32_t SendOneBuffer(WaveHeader* header);
/// The device played `header`'s buffer (on the user-interface thread). The
/// buffer marked last, or the last one back after a stop request (a fill
/// that failed), ends the playback (EndPlayback).
void WaveOutDone(sound::SoundOutput* waveOut, WaveHeader* header);
void StopPlaybackUnit(PlaybackUnit* unit);
void ClosePlaybackUnit(PlaybackUnit* unit);
void CloseAllPlaybackUnits();
void CloseIdlePlaybackUnits();
/// Recorder told, unit 0 stopped, playing flag cleared, stop notification.
void EndPlayback(ProjektInfo* project);

/// The current play position in device frames.
int64_t GetPlayTimeSamples();
/// Sound-clock milliseconds as a 32-bit tick count.
int32_t PlayClockTicks();

int16_t* GetTrackBuffer(PlaybackUnit* unit, int32_t n);
/// When device `deviceId` is not in the device list, the first listed
/// device below `limit` is taken: 1 when it changed the device.
int32_t FindUsableWaveOutDevice(int32_t& deviceId, int32_t limit);

void StartObjectStates(ProjektInfo* project);
void StopObjectStates(ProjektInfo* project);
void ResetObjectStates(ProjektInfo* project);

/// Arithmetic right shift by the first slideshow's output reduction.
void ApplyOutputReduction16(int16_t* samples, int32_t count);
/// Unsigned 8-bit samples halved around 128.
void ApplyOutputReduction8(uint8_t* bytes, int32_t count);
/// The output reduction of the first open slideshow (0 without one).
int32_t FirstSlideshowOutputReduction();

} // namespace vistrel
