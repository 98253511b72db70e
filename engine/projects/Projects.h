#pragma once
// Projects: creating, deleting and renaming them, the automatic length of a
// slideshow with its start and end markers, the grid and tempo display, and
// the making of a new slideshow from the program's settings and the track
// presets.
//
// Thread: the user-interface thread for everything here.

#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"

#include <cstdint>
#include <string>

namespace vistrel {

/// Flags of CreateProjekt.
constexpr int32_t kCreateTrustOverviewFiles = 0x1; ///< open an existing track's overview file unchecked
constexpr int32_t kCreateNoOverview = 0x2; ///< no overview samples for a wave project's tracks

/// Finish flags of NewSlideshow and FinishNewSlideshow.
constexpr int32_t kFinishNoMarkers = 0x1; ///< no automatic "S" and "E" markers
constexpr int32_t kFinishAddToDisc = 0x4; ///< add the slideshow to the disc as a movie

/// Entries of the track preset table.
constexpr int kTrackPresetCount = 16;
/// Most tracks a slideshow holds: every slideshow loader refuses more, so no
/// slideshow is created with more.
constexpr int32_t kMaxSlideshowTracks = 8;
/// The length a slideshow's tracks are created with (they hold no samples of
/// their own).
constexpr int32_t kSlideshowTrackLength = 10;
/// The name of a null project.
inline constexpr const char* kNoProjektName = "No VIP";

/// The description the next new document builds its project from, and the
/// project that document created; both null outside a new-document request.
/// The requester fills the first, asks for the document, reads the second
/// and clears both.
extern NewProjektInfo* GlobalNewProjekt;
extern ProjektInfo* GlobalCreatedProjekt;

/// Clears `info` and sets the defaults: bits 16, sample flags 1 (in memory),
/// one track, kind slideshow, window flag 1, rate 44100; all else 0 or null.
void InitNewProjektInfo(NewProjektInfo* info);

/// Fills the track preset table (idempotent; empty until InitEngine calls this).
void InitTrackPresets();
/// Entry `index` of the table, or null outside 0..15.
const TrackPreset* GetTrackPreset(int32_t index);
/// Preset index of a track-count choice of the slideshow properties (0 "4
/// tracks" .. 6 "96 tracks"); -1 for a choice outside 0..6.
int32_t PresetIndexOfTrackChoice(int32_t choice);
/// The preset index of a new slideshow: from the "TrackNumber" setting
/// (3 for a choice out of range), but 2 when the engine's arranger mode is
/// 2 or 3.
int32_t DefaultTrackPresetIndex();

/// Creates the project `info` describes, registers it in the engine list of
/// its kind and gives it, or null after reporting the failure. For a
/// slideshow `info` is changed: its length becomes 10, its sample flags 0x81
/// and its track count at most kMaxSlideshowTracks.
ProjektInfo* CreateProjekt(NewProjektInfo* info, int32_t flags);

/// The one-track, 16-bit wave project that stands for a still medium (a
/// picture or a title): `length` samples at `rate`, the track's sample flags
/// `sampleFlags`, named `name` in `folder`, aspect 1.0, with `mediaPath` as
/// its media file. Null after CreateProjekt reported the failure.
ProjektInfo* CreateStillMediaProjekt(const std::string& name, const std::string& folder, int32_t length,
                                     int32_t sampleFlags, int32_t rate, const std::string& mediaPath);

/// Releases everything the project owns, unlinks it from its engine list and
/// frees it; the track files of an HD project are deleted unless they
/// belong to the user. Null reports "No PI in DeleteProjekt".
void DeleteProjekt(ProjektInfo* project);

/// Copies `name` into the project's name and refreshes its window caption.
/// Nothing for a null project.
void RenameProjekt(ProjektInfo* project, const char* name);
/// The project's name, or "No VIP" for a null project.
const char* GetProjektName(const ProjektInfo* project);

/// Stores the track's number; unless `keepLabel` also its label "%2ld : "
/// with the 1-based number.
void SetTrackIndex(SampleInfo* track, int32_t index, bool keepLabel);

/// The open wave project whose name and folder equal those of `info`
/// (without regard to case), or null.
ProjektInfo* FindWaveProjektByFile(const NewProjektInfo* info);

/// Recomputes a slideshow's length (at least four bars, at least the end of
/// its last object; shorter only when `force`) and moves its automatic "S"
/// and "E" markers and the marked range.
void UpdateProjektLength(ProjektInfo* project, bool force);

/// The grid-unit mode of the transport display: 0..6 the grid divisions of
/// bars and beats, 7 SMPTE, 8 time; -1 for a division without a mode.
int32_t GetGridMode(const ProjektInfo* project);
/// The text the transport display shows for a grid mode ("" for others).
std::string GridModeText(int32_t mode);
/// The tempo text "%3ld BPM" of the project (tempo times the playback speed
/// factor, truncated).
std::string TempoText(const ProjektInfo* project);
/// Show the grid-mode text and the tempo text in the transport display.
/// Both give the text they show.
std::string ShowGridMode(const ProjektInfo* project, int32_t mode);
std::string ShowTempo(const ProjektInfo* project);
/// ShowGridMode of GetGridMode, then ShowTempo; nothing for a null project.
void UpdateGridDisplay(const ProjektInfo* project);

/// Makes a new slideshow from the settings of section "Project" and hands
/// it to a new document; gives the project, or null when none was made.
ProjektInfo* NewSlideshow(int32_t finishFlags);
/// The last steps of a new slideshow: its automatic "S" and "E" markers and
/// marked range (unless kFinishNoMarkers) and its first undo copy, which is
/// the result. Null with no slideshow open.
ProjektInfo* FinishNewSlideshow(ProjektInfo* project, int32_t finishFlags);
/// Applies the program's new-slideshow options word to a project.
void ApplyNewSlideshowOptions(ProjektInfo* project, int32_t options);
/// Gives track flag 0x100 to the first track, and to every track for the
/// presets 1, 2, 3, 8, 12 and 13.
void MarkPresetTracks(ProjektInfo* project);

/// The wave projects and slideshows open now, for tests and walks.
int32_t OpenProjektCount();

} // namespace vistrel
