#pragma once
// Saving and loading projects in their RIFF form "PRDL": saving a slideshow
// (with the sources it plays), loading a slideshow by path, and the reader
// that builds a project, its tracks, objects, stored ranges and markers
// from the chunks of a file (engine/ProjectFileFormat.h for the records).
//
// Saving never destroys what was there: the file is written beside the
// target and renamed over it only when complete; on any failure the partial
// file is removed and the old file stays as it was.
//
// Thread: the user-interface thread for everything here.

#include "platform/win/Mmio.h"

#include <cstdint>
#include <string>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// The program option bit (ProgramSettings::Flags) that halves the rate of
/// every slideshow loaded while it is on.
constexpr int32_t kOptionHalfRate = 0x80000;
/// Save option bit 0: source entries name the folders of the sources' media
/// files instead of the sources' own folders.
constexpr int32_t kSaveMediaFolders = 0x1;
/// Options of the object writer: 0x80000000 writes the object's text.
constexpr uint32_t kSaveObjectText = 0x80000000u;

/// The most tracks a slideshow file may hold (8).
int32_t MaxTracks();
/// True when `trackCount` is at most MaxTracks(); otherwise shows message
/// 2008 and gives false.
bool CheckTrackCount(int32_t trackCount);

/// Saves a slideshow, an HD wave project (after writing its dirty pages
/// back) or a RAM wave project under `path` (written beside it and renamed
/// over it when complete). Without `force` a read-only HD project is left
/// alone and gives 1. 1 on success (the project's has-file-name field
/// becomes 1), 0 after a reported failure; the old file is then untouched.
/// A MIDI project is not written here yet (0), nor any other kind.
int SaveProjektFile(ProjektInfo* project, const std::string& path, int force, int32_t options);

/// Writes the HD project form into the open file: the "SHDP" header, the
/// stored ranges, markers, project information, the wave metadata without
/// markers and "HOVN" when the project holds a video's soundtrack. The
/// samples stay in the track files. Without `force` a read-only HD project
/// writes nothing and gives 1. 1 or 0 (reported).
int WriteHDProjekt(ProjektInfo* project, const std::string& path, win::HMMIO file, int force);

/// Writes the RAM project form into the open file: the "SRAP" header, the
/// samples of every track in "data" (each track first brought to exactly
/// the project's length), the stored ranges, markers and project
/// information. 1 or 0 (reported).
int WriteRamProjekt(ProjektInfo* project, const std::string& path, win::HMMIO file);

/// Saves a slideshow under its own folder and name after checking that
/// every source of its objects has been saved (message 1822 names the first
/// that was not). 1 or 0. Another kind of project gets message 1803.
int SaveSlideshowWithSources(ProjektInfo* slideshow, int32_t options);

/// 0 after message 1822 when an object of the track plays a source that
/// was never saved; 1 otherwise.
int CheckSourcesSaved(const SampleInfo* track);

/// Writes the whole slideshow form into the open file. 1 or 0 (reported).
int WriteSlideshow(ProjektInfo* project, const std::string& path, win::HMMIO file, int32_t options);

/// Writes one object list (LIST "objs") with the chunks `options` lets
/// through; `track` (may be null) gives the record's track number.
/// 0 after message 1968 when the object's source track is not in its
/// source project.
int SaveObject(ProjektInfo* project, const SampleInfo* track, const PlayListEntry* entry,
    const std::string& path, win::HMMIO file, uint32_t options);

/// The position of `track` in the project's track list, or -1 (reported as
/// an internal error).
int32_t FindSampleInfoNum(const ProjektInfo* project, const SampleInfo* track);

/// Loads the slideshow file `path` into a new document. Null after a
/// reported failure: "Bad file format!" with the file's name when it is
/// not a slideshow; a project made before a failure stays open with what
/// had been read.
ProjektInfo* LoadProjekt(const std::string& path, int32_t windowFlag, bool addToDisc);

/// Reads the open file's "PRDL" form and builds the project its header
/// describes: a slideshow ("SVIP", in a new document), an HD wave project
/// ("SHDP") or a RAM wave project ("SRAP", made directly, without a
/// window). Null when no project was made or the read failed (reported).
ProjektInfo* ReadProjektFile(const std::string& path, win::HMMIO file, int32_t windowFlag);

/// Frees the raw chunks a loaded file left with the project (kept for the
/// master mixer and effects until their subsystems read them).
void ReleaseProjektCarriedChunks(ProjektInfo* project);

} // namespace vistrel
