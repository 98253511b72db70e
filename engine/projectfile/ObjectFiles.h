#pragma once
// The smaller files of the project form "PRDL" that hold a few objects of an
// arrangement with the table of the sources they use: takes (".tak", one
// object and its companion), insert clips (".tfx", selected objects saved
// as a group) and object presets. Here: the insert-clip header, the writers
// of takes and insert clips, the object-list reader they share with the
// project file and the reading of their source table.
//
// Inserting such a file into a slideshow is an editing step
// (editing/ObjectFiles.h).
//
// Thread: the user-interface thread.

#include "platform/win/Mmio.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;
struct SourceEntry;

/// The insert-clip header "SCOI" (20 bytes, five 32-bit words).
struct InsertClipHeader {
    int32_t firstTrack = 0; ///< number of the topmost track holding a saved object
    int32_t trackCount = 0; ///< tracks from the topmost to the lowest such track, both included
    int32_t start = 0; ///< smallest start of the saved objects
    int32_t end = 0; ///< largest end of the saved objects
    int32_t linkId = 0; ///< the link id every saved object carries
};
void StoreInsertClipHeader(const InsertClipHeader& header, uint8_t* record);
InsertClipHeader LoadInsertClipHeader(const uint8_t* record);

/// Reads one object list (LIST "objs", `list` the chunk the caller
/// descended into) into `track` of `project`.
///
/// Positions: with an insert header the objects keep their distances from
/// the clip's start, which lands at `position` (at the header's start
/// itself when `position` is 0 or less); without one an object keeps its
/// place when `position` is negative, else it starts at `position`. With an
/// insert header an object goes to the track `track` + (its record's track
/// - the header's first track), kept within the project's tracks.
/// `halved` halves the positions of the object made (the half-rate option).
///
/// The object made last, or null (no object made, or a short read, which is
/// reported). An object whose source is not in the source table, or is too
/// short for it (message 1823), is left out.
PlayListEntry* ReadObjects(const std::string& path, win::HMMIO file, const win::MMCKINFO& list,
    SampleInfo* track, ProjektInfo* project, int32_t position, bool halved, int32_t version,
    const InsertClipHeader* insertHeader);

/// Reads the "file" entries of a source table (LIST "phys", `list` the
/// chunk the caller descended into) and resolves them with option 2 for
/// `slideshow`; the import folder the resolver may change is kept and put
/// back. False after a short read.
bool ReadObjectFileTable(const std::string& path, win::HMMIO file, const win::MMCKINFO& list,
    ProjektInfo* slideshow);

/// LIST "phys" with one "file" entry per object, in their order (the same
/// source may appear more than once); each source project gets its entry's
/// index as its file table index and a file-backed source is marked to be
/// saved with its project. 1, or 0 after a reported failure.
int WriteObjectFileTable(
    ProjektInfo* project, PlayListEntry* const* objects, int32_t count, const std::string& path, win::HMMIO file);

/// The companion of an object in a take: for a video object, the first
/// object in track order, on any track, with another source project and
/// another source track and exactly the same start and end; for a sound
/// object the same search finds its video. Null for other kinds.
PlayListEntry* FindTakeCompanion(const ProjektInfo* project, const PlayListEntry* object);

/// Writes a take into `file` (opened for creation by the caller): the
/// "SOBJ" header of `project`, the source table of the object and its
/// companion, then their object lists. 1, or 0 after a reported failure.
int WriteTakeFile(
    ProjektInfo* project, SampleInfo* track, PlayListEntry* object, const std::string& path, win::HMMIO file);

/// Writes the selected objects of `project` as an insert clip under the
/// header id `kind` ("STFX"): header, "ISBJ" with `text` when it is not
/// empty, "SCOI", the source table and one object list per object, tracks
/// from the top and in list order on each. The objects get a fresh link id
/// (the focus object, else the first, becomes the leader with link kind 1).
/// 0 when nothing is selected, no link id is free, or a write fails.
int WriteInsertClipFile(
    ProjektInfo* project, const std::string& path, win::HMMIO file, win::FOURCC kind, const std::string& text);

/// Object writer options of an audio effect preset: no visual effect
/// chunks, no curves.
constexpr uint32_t kAudioPresetOptions = 0x34;

/// Writes an object preset under the header id `kind` ("SAFX", "SIFX",
/// "STFX"): header, "ISBJ" with `text` when it is not empty, the source
/// table of the object and its object list with the writer `options`.
/// Every argument is required (else 0). 1, or 0 after a reported failure.
int WriteObjectPresetFile(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, const std::string& path,
    win::HMMIO file, win::FOURCC kind, uint32_t options, const std::string& text);

/// Writes the master effects form: "MAFX" (empty) and the project's master
/// effect chains (LIST "AUFX"). 1, or 0 after a reported failure.
int WriteMasterEffectsFile(ProjektInfo* project, const std::string& path, win::HMMIO file);

/// The two thumbnail chunks of a take from `thumbnail` (a 40-byte bitmap
/// header, then the image size of the header in pixel bytes): "tmbi" and
/// "tmbd". 1, or 0 after a reported failure.
int WriteThumbnailChunks(win::HMMIO file, const std::string& path, const uint8_t* thumbnail);

/// Writes a file through `write` (given the open file and its name) into a
/// new file beside `path`, renamed over `path` when `write` gave 1 and the
/// file closed cleanly; otherwise the new file is removed and `path` is as
/// it was. The result of `write`, or 0.
int WriteFileReplacing(const std::string& path, const std::function<int(win::HMMIO, const std::string&)>& write);

/// What ReadTakeInfo finds in a take: the full path (folder and name) of
/// its first "file" entry and its first "objc" (248 bytes, zero-filled).
struct TakeInfo {
    std::string sourcePath;
    std::vector<uint8_t> objectRecord = std::vector<uint8_t>(248, 0);
};
/// Reads the first source and object of an open take file. 1 (also for a
/// file without the form); 0 after a short read (reported).
int ReadTakeInfo(const std::string& path, win::HMMIO file, TakeInfo& info);
/// End minus start of the first object of the take at `path`; `length`
/// stays as it was when the file cannot be opened or has no object.
void GetTakeLength(const std::string& path, int64_t& length);
/// The same for an open file, cut to 32 bits.
void GetTakeLengthOpen(win::HMMIO file, const std::string& path, int32_t& length);
/// The source path and the first object's source range of a take. False
/// when the file cannot be read.
bool GetTakeSourceRange(const std::string& path, std::string& sourcePath, int64_t& sourceStart, int64_t& sourceEnd);

/// Appends the full path (folder and name) of every "file" entry of the
/// project file open as `file` to `list`. 1 (also without the form), or 0
/// after a short read.
int CollectFileTable(const std::string& path, win::HMMIO file, std::vector<std::string>& list);

} // namespace vistrel
