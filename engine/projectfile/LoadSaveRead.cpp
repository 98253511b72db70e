/*
 * Loads a slideshow file into an open project. LoadProjekt checks the type, settles name clashes
 * with open slideshows and opens the file; ReadProjektFile walks its chunks, and ReadTopChunk
 * sends each to its reader. The Reader passes the project, version, track cursor and flags from
 * chunk to chunk. The header must come first, because it makes the project: a list before it fails
 * the load, other chunks before it are passed over. Tracks are matched to the file by order alone.
 * After the walk, what depends on the whole file is settled, and after a failure LoadProjekt
 * closes what was made.
 */
#include "engine/projectfile/LoadSave.h"

#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/projectfile/LoadSaveChunks.h"
#include "engine/core/Memory.h"
#include "engine/core/Messages.h"
#include "engine/projects/Objects.h"
#include "engine/core/Paths.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/ProjectFileChunks.h"
#include "engine/projectfile/ProjectFileChunksCarried.h"
#include "engine/projectfile/ProjectFileFormat.h"
#include "engine/projectfile/SourceResolution.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/wave/SoundImport.h"
#include "engine/samples/Tracks.h"
#include "engine/projects/Undo.h"
#include "engine/services/EditingService.h"
#include "engine/services/AudioService.h"
#include "engine/services/EffectsService.h"
#include "engine/services/MediaService.h"
#include "engine/services/PublishingService.h"
#include "engine/services/VideoService.h"
#include "platform/Text.h"
#include "platform/ui/Requesters.h"

#include <strings.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace vistrel {

namespace {

    using win::FOURCC;
    using win::MakeFourCC;

    using projectfile::kPrdl;
    using projectfile::Reader;
    using projectfile::WalkChunks;

    // Brings the spellings of a folder to one form for comparison: "C:\Shows\Trip\" becomes
    // "/Shows/Trip". The drive letter is dropped, so equal folders on two drives compare as the
    // same. A lone "/" stays, since the loop keeps the last character.
    std::string NativeFolder(std::string folder)
    {
        std::replace(folder.begin(), folder.end(), '\\', '/');
        if (folder.size() >= 2 && folder[1] == ':')
            folder.erase(0, 2);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }

    // Checks the header and makes the project that the later chunks fill. It returns true without
    // a project when none could be opened; the next list in the file then fails the load in
    // ReadTopChunk.
    bool ReadSlideshowHeader(Reader& rd, const win::MMCKINFO& ck, int32_t windowFlag)
    {
        SlideshowHeader defaults;
        // The program's own frame rate is the default, so a header too short to hold one leaves
        // the setting as it is.
        defaults.frameRate = Video().ProgramFrameRate();
        uint8_t record[kSlideshowHeaderBytes];
        StoreSlideshowHeader(defaults, record);
        if (!rd.Over(ck, record, kSlideshowHeaderBytes))
            return false;
        SlideshowHeader header = LoadSlideshowHeader(record);
        // An unknown version only brings a warning and reading goes on, while too many tracks end
        // the load. CheckTrackCount has then told the user already.
        if (!IsKnownVersion(header.version))
            MessageBoxId(17, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        if (!CheckTrackCount(header.trackCount))
            return false;
        // The Reader keeps the project it has: a second header is checked but makes no other.
        if (rd.project)
            return true;
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        const std::string folder = GetFolderOfPath(rd.path);
        const std::string name = GetFileNameOfPath(rd.path);
        info.length = int32_t(header.length);
        info.bits = 16;
        info.sampleFlags = kSampleInMemory;
        info.tracks = header.trackCount;
        // The name and folder are passed as pointers into the two local strings, which therefore
        // have to live until OpenNewDocument has returned.
        info.name = name.c_str();
        info.folder = folder.c_str();
        info.kind = kProjektSlideshow;
        info.windowFlag = windowFlag;
        info.rate = header.rate;
        info.presetIndex = header.presetIndex;
        // A file at 22050 or below switches the half-rate option on but is not halved itself. With
        // the option on, a file at 44100 with a length of 441000 is opened at 22050 with 220500,
        // and the Reader remembers it for the object positions.
        if (header.rate <= 22050)
            Settings().Flags |= kOptionHalfRate;
        rd.halved = (Settings().Flags & kOptionHalfRate) && header.rate > 22050;
        if (rd.halved) {
            info.length /= 2;
            info.rate /= 2;
        }
        // OpenNewDocument takes no arguments: the description goes in through one global and the
        // new project comes back through another. Both are cleared at once, because the first
        // points to a local variable and the second must not be taken for the result of a later
        // call.
        GlobalNewProjekt = &info;
        Editing().OpenNewDocument();
        ProjektInfo* project = GlobalCreatedProjekt;
        GlobalNewProjekt = nullptr;
        GlobalCreatedProjekt = nullptr;
        if (!project)
            return true;
        rd.project = project;
        rd.version = header.version;
        project->fileTypeId = header.version;
        project->arrangerMode = header.arrangerMode;
        project->viewCount = 1;
        project->showGrid = 0;
        project->currentView = 0;
        // The cursor starts at the first track; each track list read in ReadTopChunk moves it on
        // by one.
        rd.trackCursor = reinterpret_cast<SampleInfo*>(FirstNode(&project->tracks));
        Editing().FlagActiveTrackView(project);
        Editing().ResetRangeAndViews(project);
        // Only a rate between 1 and 500, both excluded, replaces the program's frame rate. Any
        // other value is ignored.
        if (header.frameRate > 1.0 && header.frameRate < 500.0)
            Video().SetProgramFrameRate(header.frameRate);
        return true;
    }

    // The editing service makes each range entry, and the fields it does not take as arguments are
    // filled in afterwards. A range for which no entry comes back is left out, and the list is
    // read on.
    bool ReadRanges(Reader& rd, const win::MMCKINFO& list)
    {
        return WalkChunks(rd.file, list, [&](const win::MMCKINFO& ck) {
            if (ck.ckid != MakeFourCC('r', 'n', 'g', 'e'))
                return true;
            uint8_t record[kRangeRecordBytes];
            StoreRangeRecord(RangeRecord {}, record);
            if (!rd.Over(ck, record, kRangeRecordBytes))
                return false;
            const RangeRecord r = LoadRangeRecord(record);
            PlayListEntry* e = Editing().NewRangeEntry(
                rd.project, int32_t(r.start), int32_t(r.end), r.lowerBound, r.upperBound, r.name.c_str());
            if (e) {
                e->firstColour = r.firstColour;
                // The same raw float bits as in an object's record: reinterpreted, not converted.
                e->balance = std::bit_cast<float>(r.volumeSpare);
                e->tempoWord = r.tempoWord;
                e->rangeWords[0] = r.rangeWords[0];
                e->rangeWords[1] = r.rangeWords[1];
                e->rangeFlags = r.rangeFlags;
                e->loopStart = r.loopStart;
            }
            return true;
        });
    }

    // Moves a marker just made behind those that follow it with the same position and name. If A
    // and B were read before and the new C stands in front of them, the list C, A, B becomes A, B,
    // C. The walk ends at the first marker that differs in either, so it relies on equal markers
    // standing together.
    void KeepFileOrder(ProjektInfo* project, PlayListEntry* marker)
    {
        ListNode* after = &marker->node;
        while (ListNode* next = NextNode(after)) {
            const PlayListEntry* e = AsEntry(next);
            if (e->start != marker->start || std::strncmp(e->name, marker->name, sizeof e->name) != 0)
                break;
            after = next;
        }
        // No equal marker follows, so the marker is in its place already.
        if (after == &marker->node)
            return;
        RemoveNode(&marker->node, nullptr);
        InsertNode(&project->markers, &marker->node, after, nullptr);
    }

    bool ReadMarkers(Reader& rd, const win::MMCKINFO& list)
    {
        // The marker read last, which the id and chapter chunks after it belong to. When no entry
        // could be made it is null, and those chunks are passed over until the next marker.
        PlayListEntry* last = nullptr;
        return WalkChunks(rd.file, list, [&](const win::MMCKINFO& ck) {
            if (ck.ckid == MakeFourCC('c', 'r', 's', 'r')) {
                uint8_t record[kMarkerRecordBytes];
                StoreMarkerRecord(MarkerRecord {}, record);
                if (!rd.Over(ck, record, kMarkerRecordBytes))
                    return false;
                const MarkerRecord m = LoadMarkerRecord(record);
                last = Editing().NewCursorEntry(rd.project, int32_t(m.position), m.name.c_str(), nullptr);
                if (!last)
                    return true;
                // A new marker goes before those of its position and name;
                // the file's markers are read in its order, so one that
                // shares both with those read before it goes after them again.
                KeepFileOrder(rd.project, last);
                last->flags = uint32_t(m.flags);
                CopyTextField(last->markerText, sizeof last->markerText, m.text.c_str());
                last->markerKind = m.kind;
                // Markers named "S" and "E", in either case, also set the start and end of the
                // project's marked range. If several carry the name, the last one in the file
                // counts.
                if (strcasecmp(m.name.c_str(), "S") == 0)
                    rd.project->markedRange.start = int32_t(m.position);
                else if (strcasecmp(m.name.c_str(), "E") == 0)
                    rd.project->markedRange.end = int32_t(m.position);
            } else if (ck.ckid == MakeFourCC('h', 'c', 'i', 'n')
                || ck.ckid == MakeFourCC('u', 's', 'g', 'r')) {
                uint8_t ids[kIdRecordBytes] = {};
                if (!rd.Over(ck, ids, kIdRecordBytes))
                    return false;
                if (last && ck.ckid == MakeFourCC('h', 'c', 'i', 'n')) {
                    last->objectId = GetI32(ids, 0);
                    last->chapterExtra = GetI32(ids, 4);
                } else if (last) {
                    last->linkId = GetI32(ids, 0);
                    last->linkKind = GetI32(ids, 4);
                }
            } else if (ck.ckid == MakeFourCC('m', 'c', 'i', 'n') && last) {
                std::vector<uint8_t> data;
                if (!rd.All(ck, data))
                    return false;
                Publishing().ReadChapterData(*last, data);
            }
            return true;
        });
    }

    // Master records and graphs, kept raw until their subsystems read them.
    bool KeepMasterChunk(Reader& rd, const win::MMCKINFO& ck, size_t recordSize)
    {
        std::vector<uint8_t> data;
        // With a record size the data has exactly that length, filled up with zeros when the chunk
        // is short. A size of 0 means to take the chunk at its own length.
        if (recordSize > 0) {
            data.assign(recordSize, 0);
            if (!rd.Over(ck, data.data(), recordSize))
                return false;
        } else if (!rd.All(ck, data)) {
            return false;
        }
        CarriedChunks* holder = AsCarriedChunks(rd.project->carriedChunks);
        const bool empty = std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0; });
        // A fixed record of nothing but zeros does not bring a holder into being. Once there is a
        // holder, such a record is stored like the others.
        if (!holder && empty && recordSize > 0)
            return true;
        if (!holder)
            rd.project->carriedChunks = holder = CreateCarriedChunks();
        // All lists share one chunk id, so a list is kept under its type as well. Other chunks
        // need no second key.
        SetCarriedChunk(*holder, ck.ckid, ck.ckid == win::FOURCC_LIST ? ck.fccType : 0, data);
        return true;
    }

    // A master plug-in graph: built by playback when it can be, else kept
    // as it is, so that a save writes it back.
    bool ReadMasterGraph(Reader& rd, const win::MMCKINFO& ck)
    {
        // Slot 0 is "mdrx", 1 is "q1dx" and 2 is whatever else comes in, so the caller must pass
        // only the three graph ids.
        int32_t const slot = ck.ckid == MakeFourCC('m', 'd', 'r', 'x') ? 0 : ck.ckid == MakeFourCC('q', '1', 'd', 'x') ? 1 : 2;
        std::vector<uint8_t> data;
        if (!rd.All(ck, data))
            return false;
        if (data.empty() || Audio().ReadMasterPlugInGraph(rd.project, slot, data))
            return true;
        CarriedChunks* holder = AsCarriedChunks(rd.project->carriedChunks);
        if (!holder)
            rd.project->carriedChunks = holder = CreateCarriedChunks();
        SetCarriedChunk(*holder, ck.ckid, 0, data);
        return true;
    }

    // Gives the fixed size of a master record, for the bands 1 to 5 of either equaliser and for
    // the compressor. 0 means that the id is no such record, which ReadTopChunk uses to try the
    // next kind of chunk.
    size_t MasterRecordSize(FOURCC id)
    {
        for (char band = '1'; band <= '5'; ++band) {
            if (id == MakeFourCC('t', 'e', 'q', band))
                return kEqualiserBandBytes;
            if (id == MakeFourCC('t', 'p', 'q', band))
                return kParametricBandBytes;
        }
        return id == MakeFourCC('c', 'o', 'm', 'p') ? kCompressorBytes : 0;
    }

    // The order of the tests matters. The headers come first because they can run without a
    // project, then the lists, which fail without one, and then the single chunks, which are
    // passed over without one.
    bool ReadTopChunk(Reader& rd, const win::MMCKINFO& ck, int32_t windowFlag)
    {
        const FOURCC id = ck.ckid;
        if (id == MakeFourCC('S', 'V', 'I', 'P'))
            return ReadSlideshowHeader(rd, ck, windowFlag);
        if (id == MakeFourCC('S', 'H', 'D', 'P') || id == MakeFourCC('S', 'R', 'A', 'P'))
            return projectfile::ReadWaveProjektHeader(
                rd, ck, windowFlag, id == MakeFourCC('S', 'R', 'A', 'P'));
        if (id == win::FOURCC_LIST) {
            // The lists hold tracks, ranges, markers and sources, which have nowhere to go without
            // a project, so a list before the header ends the load.
            if (!rd.project)
                return false;
            const FOURCC type = ck.fccType;
            if (type == MakeFourCC('t', 'r', 'k', 's')) {
                return WalkChunks(rd.file, ck, [&](const win::MMCKINFO& sub) {
                    // The cursor is null once all tracks of the project are used up: further track
                    // lists in the file are skipped and do not fail the load.
                    if (sub.ckid != win::FOURCC_LIST || sub.fccType != MakeFourCC('t', 'r', 'c', 'k')
                        || !rd.trackCursor)
                        return true;
                    SampleInfo* track = rd.trackCursor;
                    // The cursor moves on before the track is read, so each track list gets a
                    // track of its own.
                    rd.trackCursor = reinterpret_cast<SampleInfo*>(NextNode(&track->node));
                    return projectfile::ReadTrack(rd, sub, *track);
                });
            }
            if (type == MakeFourCC('r', 'n', 'g', 's'))
                return ReadRanges(rd, ck);
            if (type == MakeFourCC('c', 'r', 's', 's'))
                return ReadMarkers(rd, ck);
            if (type == MakeFourCC('p', 'h', 'y', 's'))
                return projectfile::ReadFileTable(rd, ck, rd.project, 0);
            if (type == MakeFourCC('A', 'U', 'F', 'X')) {
                std::vector<uint8_t> data;
                if (!rd.All(ck, data))
                    return false;
                if (!Effects().ReadProjectAudioFx(*rd.project, data))
                    rd.effectsLost = true;
                return true;
            }
            // FIXME: object lists directly in the form belong to the object,
            // take and insert-clip files (with their fresh group id); a
            // project file holds none.
            return true;
        }
        if (!rd.project)
            return true;
        if (id == MakeFourCC('P', 'R', 'O', 'I')) {
            uint8_t record[kProjektRecordBytes];
            // The record starts from the project's present values, so a short chunk leaves the
            // rest of the project's settings alone.
            DefaultProjektRecord(*rd.project, record);
            if (!rd.Over(ck, record, kProjektRecordBytes))
                return false;
            // The master switches are only noted here. They depend on plug-in slots that come
            // later in the file, so ReadProjektFile applies them after the walk.
            rd.masterSwitches = ApplyProjektRecord(*rd.project, record, rd.halved);
            if (rd.project->kind == kProjektSlideshow)
                Audio().RefreshMixerFromProjekt(rd.project);
            rd.project->hasFileName = 1;
            if (rd.project->kind == kProjektSlideshow)
                CreateUndoProjekt(rd.project);
            return true;
        }
        if (id == MakeFourCC('o', 'f', 'n', 'm')) {
            uint8_t name[kOriginNameBytes] = {};
            // One byte less than the buffer is read, which leaves a terminating zero behind the
            // longest name.
            if (!rd.Over(ck, name, kOriginNameBytes - 1))
                return false;
            CopyFieldText(
                rd.project->originFileName, sizeof rd.project->originFileName, name, 0, kOriginNameBytes);
            return true;
        }
        if (id == MakeFourCC('m', 'p', 'r', 'i')) {
            uint8_t block[kStoredBlockBytes] = {};
            if (!rd.Over(ck, block, kStoredBlockBytes))
                return false;
            // The block names its own slot in its second word. A slot outside the project's range
            // is skipped without failing the load.
            const int32_t slot = GetI32(block, 4);
            if (slot < 0 || slot >= kProjektStoredBlockCount)
                return true;
            // The reference lets a fresh allocation go straight into the project's slot, while a
            // slot already filled is overwritten in place. The copy includes the words in front,
            // so kStoredBlockBytes must not exceed the allocated size.
            void*& target = rd.project->storedBlocks[slot];
            if (!target)
                target = MyGlobalAllocMemPtr(kProjektStoredBlockBytes, kProjektStoredBlockMemType);
            if (target)
                std::memcpy(target, block, kStoredBlockBytes);
            return true;
        }
        if (const size_t size = MasterRecordSize(id); size > 0)
            return KeepMasterChunk(rd, ck, size);
        if (id == MakeFourCC('m', 'd', 'r', 'x') || id == MakeFourCC('q', '1', 'd', 'x')
            || id == MakeFourCC('q', '2', 'd', 'x'))
            return ReadMasterGraph(rd, ck);
        if (id == MakeFourCC('H', 'O', 'V', 'N'))
            return projectfile::ReadSoundtrackPath(rd, ck);
        if (id == MakeFourCC('d', 'a', 't', 'a'))
            return projectfile::ReadSampleData(rd, ck);
        // FIXME: "SOBJ", "STFX", "SCOI" and "MAFX" are read with the object,
        // take, preset and master effect files.
        return true;
    }

    // Looks for an open slideshow with this name and folder, ignoring case and the spelling of the
    // folder. Null means that the path is free.
    ProjektInfo* FindSlideshowByPath(const std::string& folder, const std::string& name)
    {
        for (ListNode* node = FirstNode(&Engine()->slideshows); node; node = NextNode(node)) {
            auto* project = reinterpret_cast<ProjektInfo*>(node);
            if (strcasecmp(project->name, name.c_str()) == 0
                && strcasecmp(NativeFolder(project->folder).c_str(), NativeFolder(folder).c_str()) == 0)
                return project;
        }
        return nullptr;
    }

    // A slideshow the reader made from a file it could not read whole holds
    // only a part of it, under the file's name: saved, it would replace the
    // file with that part. It is closed unasked; the reader has said what
    // went wrong.
    void CloseUnreadSlideshows(const std::vector<ProjektInfo*>& before)
    {
        // The projects to close are collected first and closed in a second loop, because closing
        // one while walking the list could remove the very node the walk stands on.
        std::vector<ProjektInfo*> made;
        for (ListNode* node = FirstNode(&Engine()->slideshows); node; node = NextNode(node)) {
            auto* project = reinterpret_cast<ProjektInfo*>(node);
            if (std::find(before.begin(), before.end(), project) == before.end())
                made.push_back(project);
        }
        for (ProjektInfo* project : made) {
            // With its change counter at 0 the project counts as unchanged when it is closed.
            project->changeCounter = 0;
            Editing().CloseProjekt(project);
        }
    }

} // namespace

int32_t MaxTracks() { return kMaxSlideshowTracks; }

// The maximum itself is still permitted. The message is shown here, so callers only have to stop
// when they get false.
bool CheckTrackCount(int32_t trackCount)
{
    if (trackCount <= MaxTracks())
        return true;
    MessageBoxId(2008, ui::MB_OK | ui::MB_ICONSTOP);
    return false;
}

// Reads a project from an open file, which stays open for the caller to close. Null does not mean
// that nothing was made: after a failed chunk a partly filled slideshow may be open, and
// LoadProjekt finds and closes it.
ProjektInfo* ReadProjektFile(const std::string& path, win::HMMIO file, int32_t windowFlag)
{
    Reader rd { file, path };
    // The result is dropped on purpose: this empties the list of refusals left by earlier work, so
    // that the report at the end names only plug-ins of this file.
    Effects().TakePlugInStateRefusals();
    // The size is found by seeking to the end and is what damaged effect chunks are measured
    // against. The file must then go back to its start, where the search for the form begins.
    rd.fileSize = win::mmioSeek(file, 0, win::MMIO_SEEK_END);
    win::mmioSeek(file, 0, win::MMIO_SEEK_SET);
    win::MMCKINFO form;
    form.fccType = kPrdl;
    // When the file holds no project form, it is tried again from the start as an effects form. If
    // it is one, null is returned without a message; otherwise the error of the first attempt is
    // shown.
    if (win::UINT error = win::mmioDescend(file, &form, nullptr, win::MMIO_FINDRIFF)) {
        win::mmioSeek(file, 0, win::MMIO_SEEK_SET);
        win::MMCKINFO effects;
        effects.fccType = MakeFourCC('A', 'U', 'F', 'X');
        if (win::mmioDescend(file, &effects, nullptr, win::MMIO_FINDRIFF) != 0)
            ShowMMIOError(error);
        return nullptr;
    }
    const bool ok
        = WalkChunks(file, form, [&](const win::MMCKINFO& ck) { return ReadTopChunk(rd, ck, windowFlag); });
    if (!ok)
        return nullptr;
    if (win::UINT error = win::mmioAscend(file, &form, 0)) {
        ShowMMIOError(error);
        return nullptr;
    }
    // Every track read carries state bit 0x1, the mute bit, which would keep
    // it out of the picture and out of the mix: a slideshow's tracks take
    // their mute and solo bits from their mixer flags, as the tracks of a
    // slideshow made in this run have them.
    if (rd.project && rd.project->kind == kProjektSlideshow)
        Editing().UpdateTrackSoloState(rd.project);
    // The master's plug-in slots come after the project record: the mix
    // switches that follow from the slots, sends and returns are settled
    // once everything is read.
    if (rd.project && rd.project->kind == kProjektSlideshow)
        Audio().SettleLoadedMixSwitches(rd.project, rd.masterSwitches);
    // Damaged effect chains were left out; everything else of the file is
    // there, and the user learns what is missing.
    if (rd.effectsLost)
        MessageBoxId(1824, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    // Plug-ins whose saved settings did not pass their checks are left out
    // of their slots as plug-ins that are not installed; the file's data of
    // their graphs is kept and written back by a save.
    if (const std::vector<std::string> refused = Effects().TakePlugInStateRefusals(); !refused.empty()) {
        std::string text = path + ": the saved settings of these plug-ins were not restored, and the plug-ins "
                                  "were left out of their slots:";
        for (size_t i = 0; i < refused.size(); ++i)
            if (std::find(refused.begin(), refused.begin() + long(i), refused[i]) == refused.begin() + long(i))
                text += "\n" + refused[i];
        text += "\nThe slideshow keeps their saved settings as they are.";
        MessageBoxText(text.c_str());
    }
    // FIXME: the video monitor is shown for a slideshow with visual objects
    // and the view gets the focus once the shell registers them.
    return rd.project;
}

// Opens the slideshow at the path, or returns null when the type is wrong, the user cancels or the
// file cannot be read. All questions come before the file is opened, so cancelling has nothing to
// undo.
ProjektInfo* LoadProjekt(const std::string& path, int32_t windowFlag, bool addToDisc)
{
    if (GetFileTypeId(path) != kFileTypeSlideshow) {
        // "Bad file format!", with the file's name.
        MessageBoxTextHelp(FormatTableText(64860, path.c_str()).c_str(), 1850);
        return nullptr;
    }
    std::string folder = GetFolderOfPath(path);
    std::string name = GetFileNameOfPath(path);
    const std::string originalName = name;
    // Asks until the folder and name belong to no open slideshow; any answer but 1 gives up. Only
    // the name the project will bear changes here: the file is still read from the path passed in.
    while (FindSlideshowByPath(folder, name)) {
        if (TwoRequesterText(FormatTableText(5273, name.c_str()).c_str(), 5274, 1948) != 1)
            return nullptr;
        std::string chosen;
        if (!FileDialogById(chosen, 1860, &folder, &name, 1844, 0))
            return nullptr;
        SetExtDSQ(chosen, false);
        folder = GetFolderOfPath(chosen);
        name = GetFileNameOfPath(chosen);
    }
    win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, true);
    if (!file)
        return nullptr;
    // Numbers left over from an earlier load would let SourceOfIndex give this file's objects the
    // wrong sources, so all are reset before reading begins.
    for (ListNode* node = FirstNode(&Engine()->waveProjekts); node; node = NextNode(node))
        reinterpret_cast<ProjektInfo*>(node)->fileTableIndex = -1;
    // Notes the slideshows open before the load. After a failure, those not in this list are the
    // ones the reader made.
    std::vector<ProjektInfo*> before;
    for (ListNode* node = FirstNode(&Engine()->slideshows); node; node = NextNode(node))
        before.push_back(reinterpret_cast<ProjektInfo*>(node));
    ProjektInfo* project = ReadProjektFile(path, file, windowFlag);
    if (!project)
        CloseUnreadSlideshows(before);
    if (project) {
        // FIXME: the path goes to the recent files once the shell registers them.
        if (addToDisc)
            Publishing().AddProjectToDisc(project);
        UpdateGridDisplay(project);
        if (strcasecmp(project->name, name.c_str()) != 0 || name != originalName) {
            RenameProjekt(project, name.c_str());
            CopyTextField(project->folder, sizeof project->folder, folder.c_str());
        }
    }
    MioClose(file);
    return project;
}

// Gathers all entries in file order and then resolves them in one go. If an entry cannot be read,
// none is resolved and the load fails.
bool projectfile::ReadFileTable(Reader& rd, const win::MMCKINFO& list, ProjektInfo* project, int32_t option)
{
    std::vector<SourceEntry> table;
    const bool ok = WalkChunks(rd.file, list, [&](const win::MMCKINFO& ck) {
        if (ck.ckid != MakeFourCC('f', 'i', 'l', 'e'))
            return true;
        // Zero-filled, so that the fields a short entry does not reach are 0.
        std::vector<uint8_t> record(kSourceEntryBytes, 0);
        if (!rd.Over(ck, record.data(), kSourceEntryBytes))
            return false;
        table.push_back(LoadSourceEntry(record.data()));
        return true;
    });
    if (!ok)
        return false;
    // The resolver's imports move the media dialog folder; the user's stays
    // as it was.
    const std::string mediaFolder = Settings().ImportDirectory1;
    // The outcome of the resolving is not asked for: an object whose source is not found is left
    // out later, in ReadObjectList.
    ResolveFileTable(project, table.data(), rd.path, int32_t(table.size()), option);
    Settings().ImportDirectory1 = mediaFolder;
    return true;
}

} // namespace vistrel
