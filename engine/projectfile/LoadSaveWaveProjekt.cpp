#include "engine/projectfile/LoadSave.h"

#include "engine/core/FileIO.h"
#include "engine/projectfile/LoadSaveChunks.h"
#include "engine/core/Messages.h"
#include "engine/samples/Overview.h"
#include "engine/core/Paths.h"
#include "engine/projectfile/ProjectFileFormat.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/wave/WaveFileData.h"
#include "engine/wave/WaveMetadata.h"
#include "engine/services/EditingService.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

// The wave project files: the HD project form ("SHDP", its samples in the
// track files) and the RAM project form ("SRAP" and the samples in "data").

namespace vistrel {

namespace {

    using projectfile::Reader;
    using projectfile::Writer;
    using win::MakeFourCC;

    constexpr win::FOURCC kSoundtrackId = MakeFourCC('H', 'O', 'V', 'N');
    constexpr win::FOURCC kSampleDataId = MakeFourCC('d', 'a', 't', 'a');
    // Sample flags a wave project header keeps: header, one channel, stereo.
    constexpr int32_t kHeaderSampleFlags = 0xE0;


    bool WriteHeader(const ProjektInfo& project, Writer& w, win::FOURCC id, bool paths)
    {
        WaveProjektHeader header;
        header.length = project.length;
        header.trackCount = project.trackCount;
        const SampleInfo* first = FirstTrack(&project);
        header.bits = first ? first->bitsPerSample : 16;
        header.memBytesPerSample = first ? first->memBytesPerSample : 2;
        header.word20 = 0;
        header.rate = project.rate;
        header.sampleFlags = project.sampleFlags;
        header.bitsAgain = header.bits;
        if (paths) {
            header.mediaFile = project.mediaFile;
            header.cdFile = project.cdFile;
        }
        uint8_t record[kWaveHeaderBytes];
        StoreWaveProjektHeader(header, record);
        return w.Chunk(id, record, kWaveHeaderBytes);
    }

    // The conversion between a track's memory and its file format.
    TrackConversion FileFormatOf(const SampleInfo* track)
    {
        return track->fileBytesPerSample == 3 && track->memBytesPerSample == 4 ? TrackConversion::Packed24
                                                                               : TrackConversion::None;
    }

    // Bytes of a track's samples in its file format.
    int64_t TrackFileBytes(const SampleInfo* track) { return track->length * track->fileBytesPerSample; }

    bool WriteSampleData(ProjektInfo& project, Writer& w)
    {
        int64_t total = 0;
        for (ListNode* node = FirstNode(&project.tracks); node; node = NextNode(node)) {
            auto* track = reinterpret_cast<SampleInfo*>(node);
            const int64_t samples = int64_t(project.length) * std::max(track->channels, 1);
            if (track->length != samples && !SetSampleSize(&project, track, samples))
                return false;
            total += TrackFileBytes(track);
        }
        // The chunk's size is a 32-bit field: a project that does not fit is
        // refused rather than written with a wrapped size.
        if (total > int64_t(std::numeric_limits<uint32_t>::max() - 1)) {
            MessageBoxText("The project is too long for a RAM project file.");
            return false;
        }
        win::MMCKINFO ck {};
        ck.ckid = kSampleDataId;
        if (win::UINT error = win::mmioCreateChunk(w.file, &ck, 0)) {
            ShowMMIOError(error);
            return false;
        }
        for (ListNode* node = FirstNode(&project.tracks); node; node = NextNode(node))
            if (!WriteTrackData(
                    reinterpret_cast<SampleInfo*>(node), w.file, w.path.c_str(), TrackConversion::AsStored))
                return false;
        return w.Close(ck);
    }

} // namespace

int WriteHDProjekt(ProjektInfo* project, const std::string& path, win::HMMIO file, int force)
{
    if (!project)
        return 0;
    if (!force && (project->sampleFlags & kSampleInFile) && (project->projektFlags & kProjektReadOnly))
        return 1;
    Writer w { file, path };
    win::MMCKINFO form;
    if (!w.Open(form, projectfile::kPrdl, win::MMIO_CREATERIFF))
        return 0;
    if (!WriteHeader(*project, w, MakeFourCC('S', 'H', 'D', 'P'), true)
        || !projectfile::WriteRanges(*project, w) || !projectfile::WriteMarkers(*project, w)
        || !projectfile::WriteProjektInfo(*project, w)
        || !WriteWaveMetadata(project, file, path.c_str(), false))
        return 0;
    if ((project->projektFlags & kProjektHoldsSoundtrack) && project->soundtrackPath[0]) {
        const size_t length = strnlen(project->soundtrackPath, sizeof project->soundtrackPath - 1);
        if (!w.Chunk(kSoundtrackId, project->soundtrackPath, int64_t(length) + 1))
            return 0;
    }
    return w.Close(form) ? 1 : 0;
}

int WriteRamProjekt(ProjektInfo* project, const std::string& path, win::HMMIO file)
{
    if (!project)
        return 0;
    Writer w { file, path };
    win::MMCKINFO form;
    if (!w.Open(form, projectfile::kPrdl, win::MMIO_CREATERIFF))
        return 0;
    if (!WriteHeader(*project, w, MakeFourCC('S', 'R', 'A', 'P'), false) || !WriteSampleData(*project, w)
        || !projectfile::WriteRanges(*project, w) || !projectfile::WriteMarkers(*project, w)
        || !projectfile::WriteProjektInfo(*project, w))
        return 0;
    return w.Close(form) ? 1 : 0;
}

namespace projectfile {

    bool ReadWaveProjektHeader(Reader& rd, const win::MMCKINFO& ck, int32_t windowFlag, bool ram)
    {
        uint8_t record[kWaveHeaderBytes];
        StoreWaveProjektHeader(WaveProjektHeader {}, record);
        if (!rd.Over(ck, record, kWaveHeaderBytes))
            return false;
        if (rd.project)
            return true;
        const WaveProjektHeader header = LoadWaveProjektHeader(record);
        // A header out of the engine's ranges makes no project; reading goes
        // on and anything that needs a project is skipped.
        if (header.length < 0 || header.length > std::numeric_limits<int32_t>::max() || header.trackCount < 1
            || header.trackCount > MaxTracks() || header.rate <= 0)
            return true;
        // A RAM project holds its samples in the file: a length whose
        // samples (at least one byte each) the file cannot hold is refused
        // before the tracks are made, as the short data chunk would be.
        if (ram) {
            const int64_t bytesPerSample = std::max<int64_t>(1, WaveHeaderBits(header, ram) / 8);
            const int64_t held = std::max<int64_t>(rd.fileSize, 0);
            const int64_t needed = header.length * header.trackCount * bytesPerSample;
            if (needed > held) {
                MessageBoxText(
                    FormatTableText(1802, rd.path.c_str(), static_cast<long>(needed), static_cast<long>(held))
                        .c_str());
                return false;
            }
        }
        const std::string folder = GetFolderOfPath(rd.path);
        const std::string name = GetFileNameOfPath(rd.path);
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.length = int32_t(header.length);
        info.bits = WaveHeaderBits(header, ram);
        info.tracks = header.trackCount;
        info.sampleFlags = (header.sampleFlags & kHeaderSampleFlags)
            | (ram ? kSampleInMemory : kSampleInFile | kSampleOpenExisting);
        info.kind = kProjektWave;
        info.name = name.c_str();
        info.folder = folder.c_str();
        info.windowFlag = windowFlag;
        info.rate = header.rate;
        CopyTextField(info.firstFile, sizeof info.firstFile, header.firstFile.c_str());
        // FIXME: a RAM project's folder becomes the media dialog folder of
        // the source resolution once that keeps one.
        ProjektInfo* project = CreateProjekt(&info, 0);
        if (!project)
            return true;
        rd.project = project;
        project->viewCount = 1;
        project->showGrid = 0;
        project->currentView = 0;
        rd.trackCursor = FirstTrack(project);
        if (!ram) {
            CopyTextField(project->mediaFile, sizeof project->mediaFile, header.mediaFile.c_str());
            CopyTextField(project->cdFile, sizeof project->cdFile, header.cdFile.c_str());
        }
        Editing().FlagActiveTrackView(project);
        Editing().ResetRangeAndViews(project);
        project->hasFileName = 1;
        return true;
    }

    bool ReadSoundtrackPath(Reader& rd, const win::MMCKINFO& ck)
    {
        if (!(rd.project->projektFlags & kProjektHoldsSoundtrack))
            return true;
        uint8_t text[kSoundtrackPathBytes + 1] = {};
        if (!rd.Over(ck, text, kSoundtrackPathBytes))
            return false;
        CopyFieldText(
            rd.project->soundtrackPath, sizeof rd.project->soundtrackPath, text, 0, kSoundtrackPathBytes);
        if (!rd.project->soundtrackPath[0])
            rd.project->projektFlags &= ~kProjektHoldsSoundtrack;
        return true;
    }

    bool ReadSampleData(Reader& rd, const win::MMCKINFO& ck)
    {
        ProjektInfo& project = *rd.project;
        if (!(project.sampleFlags & kSampleInMemory))
            return true;
        // The track routines read on into whatever follows when a chunk is
        // short, so its size is checked first and a short chunk fails the
        // read as a short read does.
        int64_t needed = 0;
        for (ListNode* node = FirstNode(&project.tracks); node; node = NextNode(node))
            needed += TrackFileBytes(reinterpret_cast<SampleInfo*>(node));
        const int64_t held
            = std::min<int64_t>(ck.cksize, std::max<int64_t>(rd.fileSize - ck.dwDataOffset, 0));
        if (needed > held) {
            MessageBoxText(
                FormatTableText(1802, rd.path.c_str(), static_cast<long>(needed), static_cast<long>(held))
                    .c_str());
            return false;
        }
        for (ListNode* node = FirstNode(&project.tracks); node; node = NextNode(node)) {
            auto* track = reinterpret_cast<SampleInfo*>(node);
            if (!ReadTrackData(track, rd.file, rd.path.c_str(), FileFormatOf(track)))
                return false;
        }
        return BuildProjektPeaks(&project, 0, project.length) != 0;
    }

} // namespace projectfile
} // namespace vistrel
