#pragma once
// Recorded buffers and takes: the preparation of the take projects before a
// recording unit starts, everything done for one returned buffer (stop
// keys, the size limit, overrun markers, the time display), the end of the
// takes (kept with their "Take%ld" markers and ranges and placed into the
// slideshow they were recorded for, or discarded) and the names of take
// files.
//
// The record window that drives a recording (its command state, elapsed
// time, stop operation and meters) is reached through RecordWindow.
//
// Thread: the user-interface thread.

#include "audio/RecordingUnit.h"

#include <cstdint>
#include <string>

namespace vistrel {

struct ProjektInfo;
struct PlayListEntry;

/// Project flag: the project is being recorded into.
constexpr int32_t kProjektRecording = 0x200;
/// Program options ("Flags") read by recording.
constexpr int32_t kOptionRecordIntoArrangement = 0x400;
constexpr int32_t kOption24BitTakes = 0x1000000;
constexpr int32_t kOptionEscapeDoesNotStop = 0x20000000;

/// Command states of the record window.
constexpr int32_t kRecordCommandTransportStop = 2;
constexpr int32_t kRecordCommandEscape = 6;

/// The window that records: its state and its stop operation.
class RecordWindow {
public:
    virtual ~RecordWindow() = default;
    /// The window's stop operation: stops the unit and ends the takes.
    virtual void StopRecording() = 0;
    /// The elapsed time changed (time display, time limit).
    virtual void RefreshRecordDisplay() {}
    /// The unit's peaks changed.
    virtual void ShowInputLevels(AudioInputUnit* unit) { (void)unit; }
    /// Above 0: the recording ends after this many milliseconds of input;
    /// what comes beyond is not kept.
    virtual int32_t TimeLimitMs() const { return 0; }

    int32_t commandState = 0;
    int32_t elapsedMs = 0;
    bool waitingForSync = false;
};

/// The record window now open, or null.
RecordWindow* TheRecordWindow();
void SetRecordWindow(RecordWindow* window);

/// The settings of the next takes: the take file name the record window
/// shows ("NEW1.HDP" when none is known), the folder takes are created in,
/// the record offset (samples) and latency (milliseconds).
struct TakeSettings {
    std::string takeBaseName = "NEW1.HDP";
    std::string secondTakeName; ///< the second take of a left-and-right recording
    std::string folder;
    int32_t recordOffset = 0;
    int32_t recordLatency = 0;
    bool intoArrangement = false; ///< takes go into the host slideshow as the program option 0x400 asks
    /// The user chose an existing file as the take and answered "Overwrite":
    /// the next take writes over it instead of taking a new name.
    bool overwriteConfirmed = false;
    /// The last preparation failed on a take project of another mode and
    /// the user asked for a new project (the record window then asks for a
    /// take file).
    bool newProjectWanted = false;
};
TakeSettings& TheTakeSettings();
/// The file name of take `n` (0 or 1): the take base name; the second take
/// of a left-and-right recording its own name, or the base name with "R".
std::string TakeFileName(int32_t n);

/// The question when the take project `project` was recorded in another
/// mode than `newFlags` (record flags): mono / stereo (bits 0x2C0) or memory
/// / file (bits 0x003) ask whether to record into a new project, which sets
/// `newProjectWanted`; other changes only say so. The preparation fails in
/// every case.
void AskTakeModeChange(const ProjektInfo* project, int32_t newFlags);

/// Binds or creates the take projects, fills the per-take counters. 1 / 0.
int32_t PrepareRecordTargets(AudioInputUnit* unit, ProjektInfo* host);
/// Everything done for one returned buffer.
void ProcessRecordedBuffer(WaveInInstance* instance, WaveInHeader* header);
/// Ends the takes: kept (markers, ranges, sizes, overview, placed into the
/// slideshow) or discarded (cut back to their length before the recording).
void InsertRecordedTakes(AudioInputUnit* unit, int32_t keep, bool undo);
/// Clears the region of `count` tracks of the slideshow from `firstTrack`
/// that a take placed at `takeStart` covers ([regionStart, regionEnd) of the
/// take): objects inside it are removed, an object that spans it is split
/// and its right part, like an object reaching past the take's end, begins
/// at the take's end, fading in over the record latency.
void ClearArrangementRegion(ProjektInfo* arrangement, int32_t firstTrack, int32_t count, int32_t takeStart,
    int32_t regionStart, int32_t regionEnd);
/// Asks message 1941: form 2 two answers (1 keep, 0 delete), form 3 three
/// (1 keep, 3 record again, 0 delete).
int32_t AskKeepTake(ProjektInfo* project, int32_t form);

/// The number behind "Take" (case-insensitive) at the start of `name`, else 0.
int32_t TakeNumberOf(const char* name);
/// The largest take number of the project's ranges, markers and objects; 0 none.
int32_t NextTakeNumber(const ProjektInfo* project);

/// A take file name (with extension) that is neither a ".WAV" file in
/// `folder` nor an open wave project there. An empty `name` starts from
/// `project`'s name.
std::string MakeUniqueTakeFileName(
    const ProjektInfo* project, const std::string& name, const std::string& folder, int32_t kindFlags);

/// The open wave project named `name` (any extension, case ignored) in
/// `folder`, or null: a take recorded under that name goes on in it.
ProjektInfo* FindOpenTakeProjekt(const std::string& name, const std::string& folder);

/// Clears the in-use-by-recording flag of every wave project.
void ClearRecordMarks();

} // namespace vistrel
