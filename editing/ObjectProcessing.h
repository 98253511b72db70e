#pragma once
// Offline processing of the sources of a slideshow's selected objects: for
// each selected object the source is processed (in place, or into a new
// numbered wave project), and the object (and every other selected object
// playing the same source) plays the result with its positions following
// the process. The command is recorded in the processed project's
// processing history, so that a saved slideshow can redo it from the media
// file. Also the same processing of one wave project (the loader's replay
// of a history) and the object volume in decibels and its steps.
//
// The processes themselves are audio playback's (AudioService) and the
// effects' (EffectsService, command 3031).
//
// Thread: the user-interface thread; playback is stopped first.

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// The command apply-effects: renders an object's effects into its sound.
constexpr int32_t kCommandRenderObjectEffects = 3031;
/// The command offline plug-ins: the plug-in editor's chain over the sound.
constexpr int32_t kCommandOfflinePlugIns = 3032;
/// Commands of the audio menu that the dispatch knows by name.
constexpr int32_t kProcessVolumeFirst = 3020; ///< 3020 to 3028: the volume steps
constexpr int32_t kProcessVolumeLast = 3028;
constexpr int32_t kProcessVolumeUnfinished = 3030;
constexpr int32_t kProcessReverse = 33104;
constexpr int32_t kProcessNormalize = 33125;
constexpr int32_t kProcessResample = 33133;
constexpr int32_t kProcessTimeStretch = 33134;
constexpr int32_t kProcessPitchShift = 33135;
constexpr int32_t kProcessSurround = 33137;
constexpr int32_t kProcessSpectralFilter = 33507; ///< the drawable filter, after its dialog
constexpr int32_t kProcessVocoder = 33508; ///< the vocoder, after its dialog
constexpr int32_t kProcessGater = 33124; ///< the rhythmic gater, after its dialog
/// Program option bit: file-backed sources are processed in place.
constexpr int32_t kOptionProcessInPlace = 0x100000;
/// The volume in decibels shown for a volume of 0: the fader's floor.
constexpr double kVolumeFloorDb = -96.0;
/// Tail flag: the processed project is longer by four beats, so that
/// reverb and echo ring out.
constexpr uint32_t kProcessTail = 0x100;

/// One processing command, built by the caller.
struct ProcessCommand {
    ProjektInfo* project = nullptr; ///< the slideshow
    int32_t command = 0;
    float factor = 1.0f; ///< for 3031 the object's speed, which the dispatch writes in
    int32_t reserved[2] = {};
    int32_t stretchMethod = 0;
};

/// What a pass over the selected objects did.
struct ProcessOutcome {
    int32_t processed = 0; ///< objects that play a processed source now
    int32_t failed = 0; ///< selected objects whose source could not be processed
    std::vector<ProjektInfo*> results; ///< the projects the processed objects play now, each once
};

/// True for the commands this dispatch runs: 3020 to 3023, 3031, 3032,
/// 33104, 33107 to 33118, 33124, 33125, 33133 to 33135, 33137, 33507 and
/// 33508.
bool IsOfflineProcessingCommand(int32_t command);
/// True for the commands a processing history can repeat.
bool IsRecordableCommand(int32_t command);

/// The processing pass over the selected objects of the slideshow
/// `command.project` (tracks in order), with playback stopped. A source in
/// memory, or one on file for 3031 and 33133 to 33135, is processed into a
/// new numbered wave project; another file-backed source is processed in
/// place for normalize (33125) or with the program option 0x100000, but
/// only when it is an HD project of the program's own (a source that plays
/// a user's media file gets the numbered copy). Objects that share a
/// source are processed once. An object whose source cannot be processed
/// keeps its source and counts as failed; the others go on. Escape stops a
/// process (EscapeStopsProcessing); a cancelled process ends the pass and
/// leaves every object on its old source. A source changed in place is
/// copied first and gets its samples back when its process is cancelled or
/// fails: nothing half-processed is kept. When
/// an object was processed, the changed tracks are redrawn (with
/// `redraw`); the slideshow counts a change, takes one undo copy and closes
/// the wave projects no object plays any more. For 3031 the dispatch
/// writes each object's speed into `command.factor`.
ProcessOutcome ProcessSelectedObjectSources(ProcessCommand& command, bool redraw);

/// The audio menu's entry: ProcessSelectedObjectSources, then the command
/// is recorded in the history of each processed object's source (the
/// factor with 33133 to 33135); a command that cannot be repeated, or a
/// full history, makes the whole history unrepeatable (all 33519).
/// Nothing for another project kind or a command that is not offered.
ProcessOutcome ProcessSelectedObjects(ProcessCommand& command, bool redraw);

/// One processing step on the wave project `project` over its whole
/// length: the in-place processes run on the project itself (on a
/// numbered copy when its samples are a user's media file), 33133 and
/// 33134 make a new project, 33135 two; the file table index moves along
/// to the result, whose media file name is cleared. Null for a command
/// that cannot be repeated or a process that failed (a new project made
/// on the way is deleted).
ProjektInfo* ProcessProjektOffline(ProjektInfo* project, int32_t command, float factor);

/// Appends {command, factor} to the processing history of `project`; a
/// command that cannot be repeated or a full history marks the whole
/// history unrepeatable.
void RecordProcessingStep(ProjektInfo* project, int32_t command, float factor);

/// A new wave project for the result of `command` on `source`: its length
/// (for 3031 at the object's speed `command.factor`, and with kProcessTail
/// four beats longer), tracks, sample width, rate and sample kind, named by
/// MakeNumberedProjektName in the HD-project folder; it takes the source's
/// CD file name, INFO texts, origin file name, stored ranges and markers,
/// track views and marked range. Null, after message 1820 "Cannot open new
/// project" when it cannot be made, or when no name is free.
ProjektInfo* NewProcessedProjekt(ProjektInfo* source, const ProcessCommand& command, uint32_t tailFlags);

/// The first free name "<origin name without folder>NNN" with extension
/// "hdp" (file-backed `sampleFlags`) or "wav" whose .hdp file does not exist
/// in `folder` and which no open wave project in that folder has. A
/// trailing '/' of `folder` is removed. False when none of 1000 is free.
bool MakeNumberedProjektName(int32_t sampleFlags, const std::string& originName, std::string& folder,
    std::string& nameOut);

/// Points `object` at the track of `newProject` with the index of its
/// source track, its source positions moved by `offset`; for 3031 with
/// kProcessTail its end grows by the four beats of the tail; after a
/// reverse (33104) it plays the mirrored range of the old source's length;
/// after a resample or stretch (33133, 33134) its source and loop
/// positions and its length are scaled by `factor`. The user counts of
/// both tracks follow. False, with the message "Trouble while Changing
/// Objects", when the source track is not found.
bool RetargetProcessedObject(PlayListEntry* object, ProjektInfo* newProject, int32_t offset, int32_t command,
    uint32_t tailFlags, float factor = 1.0f);

/// The object's volume in decibels: 20 log10(volume / 65535); the fader's
/// floor kVolumeFloorDb for a volume of 0 or less; 0 for a null object.
double GetObjectVolumeDb(const PlayListEntry* object);
/// volume := trunc(10^(dB / 20) x 65535); a change marks the object changed
/// and redraws the dirty tracks of its slideshow. With `resetPan` the pan
/// becomes 0. Nothing for a null object.
void SetObjectVolumeDb(PlayListEntry* object, double decibels, bool resetPan);
/// The volume steps 3020 to 3028 of the current object: +20, +12, +6, +3,
/// 0, -3, -6, -12, -20 dB (SetObjectVolumeDb without resetting the pan);
/// 3030 says "Not yet implemented."; other ids do nothing.
void SetObjectVolumeStep(PlayListEntry* object, int32_t command);

} // namespace vistrel
