/*
 * Moves a video's soundtrack link, markers and import property bytes between memory and a RIFF
 * form. SaveAvdFile writes the form to a temporary file and puts it in place only after the close
 * succeeded. ReadAvdFile collects whole records in a Companion, closes the file and only then lets
 * Commit change the project. Both get the file name from CompanionPath, so `path` counts only when
 * there is no project.
 */
#include "engine/projectfile/AvdFile.h"

#include "engine/core/FileIO.h"
#include "engine/core/Memory.h"
#include "engine/core/Paths.h"
#include "engine/projectfile/LoadSaveChunks.h"
#include "engine/projectfile/ProjectFileFormat.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/EditingService.h"
#include "platform/AtomicWrite.h"
#include "platform/Text.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <optional>

namespace vistrel {

namespace {

    using projectfile::kPrdl;
    using projectfile::Reader;
    using projectfile::WalkChunks;
    using projectfile::Writer;
    using win::MakeFourCC;

    constexpr win::FOURCC kHoan = MakeFourCC('H', 'O', 'A', 'N');
    constexpr win::FOURCC kVdpr = MakeFourCC('v', 'd', 'p', 'r');
    constexpr win::FOURCC kCrss = MakeFourCC('c', 'r', 's', 's');
    constexpr win::FOURCC kCrsr = MakeFourCC('c', 'r', 's', 'r');

    // "HOAN": the linked file's path (260 bytes), then the linked object's
    // source range as two signed 64-bit numbers at 264 and 272.
    constexpr size_t kHoanBytes = 280;
    constexpr size_t kHoanPathBytes = 260;
    // Bytes 260 to 263 are a gap that puts the first number on a multiple of 8; the second ends at
    // 272 + 8 = 280, the record's size.
    constexpr size_t kHoanStart = 264;
    constexpr size_t kHoanEnd = 272;
    // The 48 bytes of a marker's auxiliary record inside its "crsr".
    constexpr size_t kMarkerAuxOffset = 72;

    // The project's name goes through AvdPathOf like any video path, so "clip.mp4" and "clip.mov"
    // in one folder share "clip.avd". strnlen bounds the read for a name that fills its field
    // without a terminating zero.
    std::string CompanionPath(const ProjektInfo* project, const std::string& path)
    {
        if (!project)
            return AvdPathOf(path);
        return AvdPathOf(BuildPath(
            project->folder, std::string(project->name, strnlen(project->name, sizeof project->name))));
    }

    bool WriteLink(const ProjektInfo& project, Writer& w)
    {
        uint8_t record[kHoanBytes] = {};
        std::string const linked(
            project.soundtrackPath, strnlen(project.soundtrackPath, sizeof project.soundtrackPath));
        CopyTextField(reinterpret_cast<char*>(record), kHoanPathBytes, linked);
        PutI64(record, kHoanStart, int64_t(project.soundtrackStart));
        PutI64(record, kHoanEnd, int64_t(project.soundtrackEnd));
        return w.Chunk(kHoan, record, kHoanBytes);
    }

    // What a companion file holds, read whole before any of it is used.
    struct Companion {
        // Empty when the file has no link, which Commit must tell apart from a record of zeros:
        // only a link that was read may overwrite the project's path and range.
        std::optional<std::array<uint8_t, kHoanBytes>> link;
        struct Marker {
            MarkerRecord record;
            std::array<uint8_t, kEntryAuxRecordBytes> aux {};
        };
        std::vector<Marker> markers;
        std::optional<std::vector<uint8_t>> properties;
    };

    // Adds a marker to `out` only after its record was read. On a short read the walk stops with
    // false, and the markers added before it stay for Commit.
    bool ReadMarkerList(Reader& rd, const win::MMCKINFO& list, Companion& out)
    {
        return WalkChunks(rd.file, list, [&](const win::MMCKINFO& ck) {
            if (ck.ckid != kCrsr)
                return true;
            // Zeroed because Over fills only as much as the chunk holds. A "crsr" of 72 bytes or
            // fewer thus gives an auxiliary record of zeros, for which Commit allocates nothing.
            uint8_t record[kMarkerRecordBytes] = {};
            if (!rd.Over(ck, record, kMarkerRecordBytes))
                return false;
            Companion::Marker m;
            m.record = LoadMarkerRecord(record);
            // Reads bytes 72 to 119, so kMarkerRecordBytes must be at least 120.
            std::memcpy(m.aux.data(), record + kMarkerAuxOffset, m.aux.size());
            out.markers.push_back(std::move(m));
            return true;
        });
    }

    // Runs after a damaged read too, so it must cope with any part of `in` being absent. Markers
    // are added to the project; nothing here clears those it already has.
    void Commit(ProjektInfo* project, const Companion& in)
    {
        if (!project)
            return;
        if (in.link) {
            const uint8_t* record = in.link->data();
            std::string const linked(reinterpret_cast<const char*>(record),
                strnlen(reinterpret_cast<const char*>(record), kHoanPathBytes));
            CopyTextField(project->soundtrackPath, sizeof project->soundtrackPath, linked);
            // The range is stored 64 bits wide; the project keeps 32.
            project->soundtrackStart = int32_t(GetI64(record, kHoanStart));
            project->soundtrackEnd = int32_t(GetI64(record, kHoanEnd));
            // Without this flag the next SaveAvdFile would leave the link out of the file.
            project->projektFlags |= kProjektSoundtrackStored;
        }
        for (const Companion::Marker& m : in.markers) {
            PlayListEntry* marker = Editing().NewCursorEntry(
                project, int32_t(m.record.position), m.record.name.c_str(), nullptr);
            // A marker that could not be made is skipped whole, so it does not move the marked
            // range either.
            if (!marker)
                continue;
            marker->flags = uint32_t(m.record.flags);
            CopyTextField(marker->markerText, sizeof marker->markerText, m.record.text);
            marker->markerKind = m.record.kind;
            bool const anyAux = std::any_of(m.aux.begin(), m.aux.end(), [](uint8_t b) { return b != 0; });
            // A block is allocated only for a record with some byte set. A block the marker
            // already has is overwritten even with zeros.
            if (anyAux && !marker->auxRecord)
                marker->auxRecord = MyGlobalAllocMemPtr(kEntryAuxRecordBytes, kEntryAuxRecordMemType);
            if (marker->auxRecord)
                std::memcpy(marker->auxRecord, m.aux.data(), m.aux.size());
            // Case does not matter, and when several markers carry the same name the last one in
            // the file decides.
            if (strcasecmp(m.record.name.c_str(), "S") == 0)
                project->markedRange.start = int32_t(m.record.position);
            else if (strcasecmp(m.record.name.c_str(), "E") == 0)
                project->markedRange.end = int32_t(m.record.position);
        }
    }

} // namespace

std::string AvdPathOf(const std::string& videoPath)
{
    PathParts parts = SplitPath(videoPath);
    parts.extension = ".avd";
    return MakePath(parts);
}

int32_t SaveAvdFile(ProjektInfo* project, const std::string& path, std::span<const uint8_t> properties)
{
    if (!project && (path.empty() || properties.empty()))
        return 0;
    std::string const target = CompanionPath(project, path);
    // Lies beside the target so that the final replacement is a rename within one folder, not a
    // copy between volumes.
    std::filesystem::path const temporary = CreateTemporaryBeside(target);
    if (temporary.empty())
        return 0;
    std::string name = temporary.string();
    win::HMMIO file = MioOpen(name, win::MMIO_READWRITE, false);
    if (!file) {
        std::error_code code;
        std::filesystem::remove(temporary, code);
        return 0;
    }
    Writer w { file, target };
    win::MMCKINFO form;
    // The form stays open while the link, markers and properties are written inside it; Close then
    // fixes its size.
    bool ok = w.Open(form, kPrdl, win::MMIO_CREATERIFF);
    if (ok && project) {
        if (project->projektFlags & kProjektSoundtrackStored)
            ok = WriteLink(*project, w);
        ok = ok && projectfile::WriteMarkers(*project, w);
    }
    if (ok && !properties.empty())
        ok = w.Chunk(kVdpr, properties);
    ok = ok && w.Close(form);
    // The close runs even after a failed write, to release the handle. Its error is shown only if
    // all went well until then, since a failed write has had its own message.
    if (win::UINT error = MioClose(file); error && ok) {
        ShowMMIOError(error);
        ok = false;
    }
    if (!ok || !ReplaceWithTemporary(temporary, target)) {
        std::error_code code;
        std::filesystem::remove(temporary, code);
        return 0;
    }
    return 1;
}

int32_t ReadAvdFile(ProjektInfo* project, const std::string& path, std::vector<uint8_t>* properties)
{
    if (!project && (path.empty() || !properties))
        return 0;
    // Cleared before the file is looked for, so that a missing file cannot leave the caller with
    // another video's bytes.
    if (properties)
        properties->clear();
    std::string const source = CompanionPath(project, path);
    std::error_code code;
    if (!std::filesystem::is_regular_file(source, code))
        return 0;
    win::HMMIO file = MioOpenCopy(source, win::MMIO_READ, false);
    if (!file)
        return 0;
    Reader rd { file, source };
    // Reader::All compares chunk sizes with this before it allocates. The seek back to 0 is needed
    // because the search for the form starts at the current position.
    rd.fileSize = win::mmioSeek(file, 0, win::MMIO_SEEK_END);
    win::mmioSeek(file, 0, win::MMIO_SEEK_SET);
    Companion in;
    bool ok = true;
    win::MMCKINFO form;
    form.fccType = kPrdl;
    if (win::mmioDescend(file, &form, nullptr, win::MMIO_FINDRIFF) == 0) {
        // A form that claims more than the file holds was cut short, even
        // where the cut falls between two chunks.
        bool const cutShort = int64_t(form.dwDataOffset) + int64_t(form.cksize) > rd.fileSize;
        ok = !cutShort;
        // The walk stands left of `&& ok` on purpose: the other way round, a form cut short would
        // skip it and lose the records that are still whole.
        ok = WalkChunks(file, form, [&](const win::MMCKINFO& ck) {
            if (ck.ckid == kHoan && project) {
                std::array<uint8_t, kHoanBytes> record {};
                if (!rd.Over(ck, record.data(), record.size()))
                    return false;
                in.link = record;
            } else if (ck.ckid == win::FOURCC_LIST && ck.fccType == kCrss && project) {
                return ReadMarkerList(rd, ck, in);
            } else if (ck.ckid == kVdpr) {
                // Read into a local, so that a short read leaves in.properties unset and no
                // partial body reaches the caller.
                std::vector<uint8_t> body;
                if (!rd.All(ck, body))
                    return false;
                in.properties = std::move(body);
            }
            return true;
        }) && ok;
    }
    MioClose(file);
    // A damaged file still gives what was read whole before the damage (a
    // marker or a record cut short is left out), so that writing the
    // companion again keeps it.
    Commit(project, in);
    if (properties && in.properties)
        *properties = std::move(*in.properties);
    return ok ? 1 : 0;
}

} // namespace vistrel
