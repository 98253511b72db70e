#pragma once
// The chunk layer shared by the project file writers and readers
// (engine/LoadSave*.cpp): one writer pass and one reader pass over an open
// RIFF file, and the pieces of the readers and writers that more than one
// kind of project file uses. Not for use outside the project file code.
//
// Thread: the user-interface thread.

#include "platform/win/Mmio.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vistrel {

struct InsertClipHeader;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

namespace projectfile {

    constexpr win::FOURCC kPrdl = win::MakeFourCC('P', 'R', 'D', 'L');

    /// One writer pass: the open file and the path for messages. Every
    /// operation reports its own failure and gives false.
    struct Writer {
        win::HMMIO file;
        const std::string& path;

        /// A chunk `id` holding `size` bytes of `data`.
        bool Chunk(win::FOURCC id, const void* data, int64_t size);
        bool Chunk(win::FOURCC id, std::span<const uint8_t> data);
        /// Creates a list (or with MMIO_CREATERIFF a form) of `type`.
        bool Open(win::MMCKINFO& ck, win::FOURCC type, win::UINT flags = win::MMIO_CREATELIST);
        /// Ascends out of `ck`, fixing its size.
        bool Close(win::MMCKINFO& ck);
        /// A LIST whose data (the sub-chunks after the type word) is given whole.
        bool RawList(win::FOURCC type, std::span<const uint8_t> data);
    };

    /// The state of one file read.
    struct Reader {
        win::HMMIO file;
        const std::string& path;
        int64_t fileSize = 0;
        ProjektInfo* project = nullptr;
        int32_t version = 0;
        bool halved = false;
        SampleInfo* trackCursor = nullptr;
        /// Effect chains of the file could not be read and were left out.
        bool effectsLost = false;
        /// The project record held the master mixer's switch words.
        bool masterSwitches = false;

        /// Reads min(chunk size, recordSize) bytes of the chunk's data over
        /// `record`; false after a reported short read.
        bool Over(const win::MMCKINFO& ck, uint8_t* record, size_t recordSize);
        /// The whole data of a chunk (after the type word of a list); false
        /// after a reported short read, also when the size runs past the file.
        bool All(const win::MMCKINFO& ck, std::vector<uint8_t>& data);
    };

    /// Ascends out of `ck`; false after a reported failure.
    bool AscendReported(win::HMMIO file, win::MMCKINFO& ck);
    /// Whether `parent`'s data runs past the end of the file, which then was
    /// cut short (reported as a read failure).
    bool CutShortReported(win::HMMIO file, const win::MMCKINFO& parent);

    /// Walks the chunks inside `parent`, calling `visit` with each; the walk
    /// ascends out of each chunk after the visit. False when a visit fails, an
    /// ascent fails or the file ends before `parent` does (reported).
    template <typename Visit> bool WalkChunks(win::HMMIO file, const win::MMCKINFO& parent, Visit visit)
    {
        for (;;) {
            win::MMCKINFO ck;
            if (win::mmioDescend(file, &ck, &parent, 0) != 0)
                return !CutShortReported(file, parent);
            if (!visit(ck))
                return false;
            if (!AscendReported(file, ck))
                return false;
        }
    }
    /// The project parts every kind of project file holds: LIST "rngs",
    /// LIST "crss", and "PROI" with "ofnm" (wave projects) and the "mpri"
    /// blocks.
    bool WriteRanges(const ProjektInfo& project, Writer& w);
    bool WriteMarkers(const ProjektInfo& project, Writer& w);
    bool WriteProjektInfo(const ProjektInfo& project, Writer& w);

    /// Reads one LIST "trck" into `track` (settings, kept plug-in graph and
    /// object lists). False after a short read.
    bool ReadTrack(Reader& rd, const win::MMCKINFO& list, SampleInfo& track);
    /// Reads one LIST "objs" into `track` (see ReadObjects of
    /// engine/projectfile/ObjectFiles.h for `position` and `insertHeader`).
    /// The object made last, or null; `failed` is set after a short read.
    PlayListEntry* ReadObjects(Reader& rd, const win::MMCKINFO& list, SampleInfo& track, int32_t position,
        const InsertClipHeader* insertHeader, bool& failed);
    /// Reads the "file" entries of a LIST "phys" and resolves them for
    /// `project` (ResolveFileTable with `option`); the media dialog folder
    /// the resolver's imports move is put back. False after a short read.
    bool ReadFileTable(Reader& rd, const win::MMCKINFO& list, ProjektInfo* project, int32_t option);

    /// The wave project headers "SHDP" (`ram` false) and "SRAP" (`ram`
    /// true): make the wave project they describe. False after a short read.
    bool ReadWaveProjektHeader(Reader& rd, const win::MMCKINFO& ck, int32_t windowFlag, bool ram);
    /// "HOVN": the soundtrack path, when the project holds a soundtrack.
    bool ReadSoundtrackPath(Reader& rd, const win::MMCKINFO& ck);
    /// "data": the sample data of every track of a RAM project, then the
    /// overview samples. False after a short read.
    bool ReadSampleData(Reader& rd, const win::MMCKINFO& ck);

    /// Key of a track's kept plug-in graph ("tdrx") in the project's carried
    /// chunks: the id "tdrx" with the track's number plus 1 in place of a list
    /// type (never a printable list type).
    win::FOURCC TrackGraphKey(int32_t trackNumber);

} // namespace projectfile
} // namespace vistrel
