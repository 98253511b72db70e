#pragma once
// Offline processing of the sources of a slideshow's selected objects: for
// each selected object the source is processed into a new numbered wave
// project, and the object (and every other selected object playing the same
// source) plays the result. Also the object volume in decibels.
//
// The processes this dispatch runs so far: rendering an object's effects
// into its sound (command 3031). Other commands are refused.
//
// Thread: the user-interface thread, while nothing plays.

#include <cstdint>
#include <string>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// The command apply-effects: renders an object's effects into its sound.
constexpr int32_t kCommandRenderObjectEffects = 3031;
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
};

/// True for the commands this dispatch runs.
bool IsOfflineProcessingCommand(int32_t command);

/// Processes the source of every selected object of the slideshow
/// `command.project` (tracks in order); objects that share a source are
/// processed once. An object whose source cannot be processed keeps its
/// source and its settings and counts as failed; the others go on. When an
/// object was processed, the changed tracks are redrawn (with `redraw`);
/// the slideshow counts a change, takes an undo copy and closes the wave
/// projects no object plays any more. Nothing for another project kind or
/// a command that is not offered.
ProcessOutcome ProcessSelectedObjects(ProcessCommand& command, bool redraw);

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
/// kProcessTail its end grows by the four beats of the tail. The user counts
/// of both tracks follow. False, with the message "Trouble while Changing
/// Objects", when the source track is not found.
bool RetargetProcessedObject(PlayListEntry* object, ProjektInfo* newProject, int32_t offset, int32_t command,
    uint32_t tailFlags);

/// The object's volume in decibels: 20 log10(volume / 65535); 0 for a null
/// object or a volume of 0 or less.
double GetObjectVolumeDb(const PlayListEntry* object);
/// volume := trunc(10^(dB / 20) x 65535); a change marks the object changed
/// and redraws the dirty tracks of its slideshow. With `resetPan` the pan
/// becomes 0. Nothing for a null object.
void SetObjectVolumeDb(PlayListEntry* object, double decibels, bool resetPan);

} // namespace vistrel
