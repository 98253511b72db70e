#include "engine/wave/SoundImport.h"

#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/core/Lists.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/wave/HalveRate.h"
#include "engine/wave/MediaOpen.h"
#include "engine/core/Messages.h"
#include "engine/samples/Overview.h"
#include "engine/core/Paths.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/ProjectFileFormat.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/TrackFiles.h"
#include "engine/samples/Tracks.h"
#include "engine/wave/WaveFile.h"
#include "engine/wave/WaveFileData.h"
#include "engine/wave/WaveMetadata.h"
#include "engine/services/EditingService.h"
#include "engine/services/MediaService.h"
#include "engine/services/PicturesService.h"
#include "engine/services/ShellService.h"
#include "platform/Text.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace vistrel {

namespace {

    constexpr long kTextCannotRead = 2567;
    constexpr long kTextBadFileFormat = 1850;
    constexpr long kTextHDProjektName = 2181;
    constexpr long kTextHDProjektFilter = 1842;
    constexpr long kTextNotHDProjekt = 1839;


    template <typename Visit> void ForEachTrack(ProjektInfo* project, Visit&& visit)
    {
        for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node))
            visit(reinterpret_cast<SampleInfo*>(node));
    }

    // Source paths hold at most kSourcePathMax bytes, whatever their field.
    void CopyField(char* field, size_t size, std::string_view text)
    {
        CopyTextField(field, std::min(size, kSourcePathMax + 1), text);
    }

    // The data layout a WAVE file of `channels` channels and `bits` bits is
    // read in; 0 for a format the import cannot take.
    int32_t ImportLayout(int32_t channels, int32_t bits)
    {
        struct Row {
            int32_t bits;
            int32_t mono;
            int32_t stereo;
        };
        static constexpr Row kRows[] = {
            { 8, kLayoutMono8, kLayoutStereo8 },
            { 16, kLayoutMono16, kLayoutStereo16 },
            { 24, kLayoutMono24, kLayoutStereo24 },
            { 32, kLayoutMono32, kLayoutStereo32 },
        };
        for (const Row& row : kRows)
            if (row.bits == bits && (channels == 1 || channels == 2))
                return channels == 1 ? row.mono : row.stereo;
        return 0;
    }

    // The overview of every track from its samples; false when one fails.
    bool BuildProjektPeaks(ProjektInfo* project)
    {
        bool built = true;
        ForEachTrack(project, [&](SampleInfo* track) {
            if (!track->overview)
                return;
            if (!BuildSamplePeaks(track, 0, track->length, true) || !BuildTrackOverviewLevel2(track, true))
                built = false;
        });
        return built;
    }

    void MarkReadOnly(ProjektInfo* project)
    {
        project->projektFlags |= kProjektReadOnly | kProjektNoHeaderUpdate;
        ForEachTrack(project, [](SampleInfo* track) { track->state |= kTrackKeepHeader; });
    }

    void PrepareViews(ProjektInfo* project)
    {
        // The first view starts at the second track when there is one; a
        // one-track project's views start at its only track.
        project->firstVisibleTrack[0] = std::min(1, std::max(project->trackCount - 1, 0));
        project->firstVisibleTrack[1] = 0;
        project->firstVisibleTrack[2] = 0;
        Editing().FlagActiveTrackView(project);
        Editing().ResetRangeAndViews(project);
    }

    bool ImportFileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

    // Where an imported WAVE file too large for memory is kept: the folder
    // and name of its HD project. False when the user cancelled the choice of
    // another name for one that is taken.
    bool ChooseHDProjektPath(const std::string& path, std::string& folder, std::string& name)
    {
        folder = Settings().HDDirectory;
        name = MergeNumericExtension(path);
        SetExtHDP(name, true);
        if (!ImportFileExists(BuildPath(folder, name)))
            return true;
        std::string chosen;
        std::string dialogFolder = folder;
        std::string dialogName = name;
        if (!FileDialogById(chosen, kTextHDProjektName, &dialogFolder, &dialogName, kTextHDProjektFilter, 0))
            return false;
        folder = GetFolderOfPath(chosen);
        name = GetFileNameOfPath(chosen);
        SetExtHDP(name, false);
        return true;
    }

    ProjektInfo* ImportWave(win::HMMIO file, const std::string& path, ProjektInfo* slideshow, double tempo)
    {
        if (ProbeWaveFile(file) != kFileTypeWave)
            return nullptr;
        ProbedFile& probed = TheProbedFile();
        int32_t const layout = ImportLayout(probed.channels, probed.bits);
        int32_t const fileBytes = BitsToFileBytes(probed.bits);
        if (layout == 0 || fileBytes == 0) {
            MessageBoxText(FormatTableText(kTextCannotRead, path.c_str()).c_str());
            return nullptr;
        }
        int64_t const frames = probed.length / (int64_t(fileBytes) * probed.channels);
        if (frames <= 0 || frames > INT32_MAX / probed.channels) {
            MessageBoxText(FormatTableText(kTextCannotRead, path.c_str()).c_str());
            return nullptr;
        }
        probed.length = frames;

        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.length = int32_t(frames);
        info.bits = probed.bits;
        info.rate = probed.rate;
        info.kind = kProjektWave;
        info.tracks = 1;

        std::string folder;
        std::string name;
        bool const onDisk = frames * (probed.bits / 8) > int64_t(Settings().MaxWaveLen);
        if (onDisk) {
            if (!ChooseHDProjektPath(path, folder, name))
                return nullptr;
            // The track is a new file beside the HD project: the user's
            // file is only read.
            info.sampleFlags = kSampleInFile;
        } else {
            folder = GetFolderOfPath(path);
            name = GetFileNameOfPath(path);
            info.sampleFlags = kSampleInMemory;
            CopyField(info.firstFile, sizeof info.firstFile, path);
        }
        if (probed.channels == 2)
            info.sampleFlags |= kSampleWaveHeader | kSampleStereo;
        info.name = name.c_str();
        info.folder = folder.c_str();

        ProjektInfo* project = CreateProjekt(&info, 0);
        if (!project)
            return nullptr;
        if (!ReadProjektSampleData(project, file, layout, path.c_str())) {
            DeleteProjekt(project);
            return nullptr;
        }
        // The views and the range are reset first: the metadata may bring a
        // loop, which becomes the marked range.
        PrepareViews(project);
        ReadWaveMetadata(project, file, path.c_str());
        CopyField(project->mediaFile, sizeof project->mediaFile, path);
        CopyField(project->originFileName, sizeof project->originFileName, name);
        if (!BuildProjektPeaks(project)) {
            DeleteProjekt(project);
            return nullptr;
        }
        // With the half-rate option the program works at 22050 Hz at most.
        if ((Settings().Flags & kOptionHalfRate) && project->rate > 22050) {
            if (!HalveSampleRate(project) || !BuildProjektPeaks(project)) {
                DeleteProjekt(project);
                return nullptr;
            }
            project->changeCounter = 0;
        }
        project = AdaptLoopToProjekt(slideshow, project, tempo);
        SaveWaveProjektIfFlagged(project);
        return project;
    }

    // The first "SHDP" header of the open project file, read over its
    // defaults; false when the file holds none or it is short.
    bool ReadHDHeader(win::HMMIO file, const std::string& path, WaveProjektHeader& header)
    {
        MioSeek(file, 0, 1);
        win::MMCKINFO form {};
        form.fccType = win::MakeFourCC('P', 'R', 'D', 'L');
        if (win::mmioDescend(file, &form, nullptr, win::MMIO_FINDRIFF) != 0)
            return false;
        win::MMCKINFO ck {};
        ck.ckid = win::MakeFourCC('S', 'H', 'D', 'P');
        if (win::mmioDescend(file, &ck, &form, win::MMIO_FINDCHUNK) != 0)
            return false;
        uint8_t record[kWaveHeaderBytes];
        StoreWaveProjektHeader(WaveProjektHeader {}, record);
        int64_t const bytes = std::min<int64_t>(ck.cksize, kWaveHeaderBytes);
        if (bytes > 0 && MioRead(file, record, bytes, path.c_str(), false) != bytes)
            return false;
        header = LoadWaveProjektHeader(record);
        return true;
    }

    // Deletes `path` when it is there; false only for a file that is there
    // and stays.
    bool RemoveIfPresent(const std::string& path)
    {
        std::error_code error;
        std::filesystem::remove(path, error);
        return !error && !std::filesystem::exists(std::filesystem::symlink_status(path, error));
    }

} // namespace

int32_t GetFileTypeId(const std::string& path) { return Media().FindModuleForFile(path, false); }

int32_t GetFileTypeIdChecked(const std::string& path) { return Media().FindModuleForFile(path, true); }

ProjektInfo* ImportFileAsProjekt(
    const std::string& path, int32_t pictureOption, ProjektInfo* slideshow, double tempo, int32_t audioOption)
{
    ResetProbedFile();
    long const boxesBefore = MessageBoxesShown();
    int32_t const typeId = GetFileTypeId(path);
    std::string openPath = path;
    // A track file of an audio-CD drive's folder lies on no disc: its
    // import reads the track from the drive.
    bool const cdTrack = typeId == kFileTypeCdTrack;
    win::HMMIO file = cdTrack ? nullptr : MioOpen(openPath, win::MMIO_READ, true);
    if (!file && !cdTrack)
        return nullptr;
    if (file) {
        MioSeek(file, 0, 3);
        MioSeek(file, 0, 1);
    }

    ProjektInfo* project = nullptr;
    MediaImportRequest request { path, slideshow, tempo, audioOption };
    switch (typeId) {
    case kFileTypeWave:
        project = ImportWave(file, path, slideshow, tempo);
        MioClose(file);
        break;
    case kFileTypeMedia:
        MioClose(file);
        project = Pictures().CreateVideoProject(path, slideshow, pictureOption);
        break;
    case kFileTypePicture:
        MioClose(file);
        project = Pictures().CreatePictureProject(path, slideshow, pictureOption);
        break;
    case kFileTypeTitle:
    case kFileTypeTitlePreset:
    case kFileTypeVideoEffectPlugIn:
    case kFileTypeQuickTime:
    case kFileTypeMidi:
        MioClose(file);
        project = Media().ImportMediaFile(typeId, request, nullptr, nullptr);
        break;
    case kFileTypeCdTrack:
        project = Media().ImportMediaFile(typeId, request, nullptr, nullptr);
        break;
    case kFileTypeCompressedAudio: {
        MioClose(file);
        int32_t length = 0;
        int32_t channels = 0;
        project = Media().ImportMediaFile(typeId, request, &length, &channels);
        if (project) {
            TheProbedFile().length = length;
            TheProbedFile().channels = channels;
            // A source at another rate than its slideshow would need a
            // resampled copy, which only audio processing can make; the
            // source is kept at its own rate.
            BuildProjektPeaks(project);
            SampleInfo* first = FirstTrack(project);
            if (first && (first->sampleFlags & (kSampleInMemory | kSampleInFile | kSampleWaveHeader)))
                project = AdaptLoopToProjekt(slideshow, project, tempo);
            if (first && (first->sampleFlags & kSampleInMemory))
                ++project->changeCounter;
        }
        break;
    }
    default:
        MioClose(file);
        break;
    }
    if (!project) {
        // A WAVE file whose probe failed has been reported by the probe; an
        // importer that said what is wrong with the file (a damaged picture)
        // has reported it too.
        if (typeId != kFileTypeWave && MessageBoxesShown() == boxesBefore)
            MessageBoxText(FormatTableText(kTextCannotRead, path.c_str()).c_str());
        return nullptr;
    }
    CopyField(project->mediaFile, sizeof project->mediaFile, path);
    return project;
}

ProjektInfo* OpenProjektFile(const std::string& path, int32_t creator, int32_t kind, win::DWORD openFlags)
{
    int32_t const typeId = GetFileTypeId(path);
    win::HMMIO file = MioOpenCopy(path, openFlags, true);
    if (!file)
        return nullptr;
    ProjektInfo* project = nullptr;
    bool handled = false;
    if (typeId == kFileTypeWave && (kind == kOpenWaveFile || kind == kOpenWaveFileToRead)) {
        handled = true;
        if (ProbeWaveFile(file) == kFileTypeWave) {
            project = ReadWaveAsProjekt(file, creator, kind, path);
            if (project) {
                ReadWaveMetadata(project, file, path.c_str());
                // A source opened only to be read gets no project file:
                // nothing is written or synced beside it.
                if (kind == kOpenWaveFileToRead)
                    MarkReadOnly(project);
                else
                    SaveWaveProjektIfFlagged(project);
            }
        }
    } else if ((typeId == kFileTypeHDProjekt && kind == kOpenHD)
        || (typeId == kFileTypeRAMProjekt && kind == kOpenMemory)) {
        handled = true;
        project = ReadProjektFile(path, file, creator);
        if (project)
            ReadWaveMetadata(project, file, path.c_str());
    }
    MioClose(file);
    if (!handled)
        MessageBoxId(kTextBadFileFormat, 0);
    return project;
}

ProjektInfo* ReadWaveAsProjekt(win::HMMIO file, int32_t creator, int32_t mode, const std::string& path)
{
    const ProbedFile& probed = TheProbedFile();
    int32_t const channels = probed.channels == 2 ? 2 : 1;
    int32_t const channelBit = channels == 2 ? kSampleStereo : kSampleOneChannel;
    int64_t length = probed.length;

    NewProjektInfo info;
    InitNewProjektInfo(&info);
    info.bits = probed.bits;
    info.rate = probed.rate;
    info.tracks = channels;
    info.kind = kProjektWave;
    info.windowFlag = creator;
    CopyField(info.firstFile, sizeof info.firstFile, path);
    std::string folder = GetFolderOfPath(path);
    std::string name = GetFileNameOfPath(path);
    // A file only to be read is opened in place like any other, without the
    // overview a view would draw (building it would read the file through
    // once more and write it beside the file).
    if (mode == kOpenWaveFileToRead) {
        mode = kOpenWaveFile;
        info.noOverview = 1;
    }
    if (mode == kOpenHD) {
        info.sampleFlags = (probed.sampleFlags & (kSampleWaveHeader | kSampleOneChannel | kSampleStereo))
            | kSampleInFile | kSampleOpenExisting;
    } else if (mode == kOpenWaveFile) {
        info.sampleFlags = kSampleWaveHeader | kSampleInFile | kSampleOpenExisting | channelBit
            | (probed.sampleFlags & kSampleKeepFile);
        if (!(probed.sampleFlags & kSampleKeepFile)) {
            int32_t const fileBytes = BitsToFileBytes(probed.bits);
            length = fileBytes > 0 ? probed.length / (int64_t(fileBytes) * channels) : 0;
        }
        info.tracks = 1;
        SetExtHDP(name, true);
    } else {
        info.sampleFlags = kSampleInMemory | (probed.sampleFlags & (kSampleOneChannel | kSampleStereo));
    }
    if (length <= 0 || length > INT32_MAX)
        return nullptr;
    info.length = int32_t(length);
    info.name = name.c_str();
    info.folder = folder.c_str();

    ProjektInfo* project = CreateProjekt(&info, 0);
    if (!project)
        return nullptr;
    // The file opened in place is the user's: closing the project leaves it.
    if (mode == kOpenWaveFile || mode == kOpenHD)
        project->projektFlags |= kProjektUserFiles;
    project->rate = probed.rate;
    PrepareViews(project);
    if (mode == kOpenMemory) {
        bool read = true;
        ForEachTrack(project, [&](SampleInfo* track) {
            if (!ReadTrackData(track, file, path.c_str(), TrackConversion::None))
                read = false;
        });
        if (!read) {
            DeleteProjekt(project);
            return nullptr;
        }
    }
    if (probed.sampleFlags & kSampleKeepFile)
        MarkReadOnly(project);
    // Whether the file may be written is asked of the system; nothing is
    // written to find it out.
    if (mode != kOpenWaveFile && mode != kOpenMemory && ::access(path.c_str(), W_OK) != 0)
        MarkReadOnly(project);
    if (mode == kOpenMemory && !BuildProjektPeaks(project)) {
        DeleteProjekt(project);
        return nullptr;
    }
    Editing().UpdateProjektCaption(project);
    project->changeCounter = 0;
    project->dataChanged = 0;
    return project;
}

ProjektInfo* OpenPreviewProjekt(const std::string& path, bool reuse)
{
    if (reuse)
        if (ProjektInfo* open = FindOpenProjektForFile(path))
            return open;
    // Only a WAVE file has samples a track can play in place.
    if (GetFileTypeId(path) != kFileTypeWave)
        return nullptr;
    const ProbedFile& probed = TheProbedFile();
    int32_t const channels = probed.channels == 2 ? 2 : 1;
    int32_t const fileBytes = BitsToFileBytes(probed.bits);
    int64_t const length = fileBytes > 0 ? probed.length / (int64_t(fileBytes) * channels) : 0;
    if (length <= 0 || length > INT32_MAX)
        return nullptr;

    std::string name = GetFileNameOfPath(path);
    SetExtHDP(name, true);
    std::string const folder = GetFolderOfPath(path);
    NewProjektInfo info;
    InitNewProjektInfo(&info);
    info.length = int32_t(length);
    info.bits = probed.bits;
    info.rate = probed.rate;
    info.tracks = 1;
    info.kind = kProjektWave;
    info.sampleFlags = kSampleWaveHeader | kSampleInFile | kSampleOpenExisting
        | (channels == 2 ? kSampleStereo : kSampleOneChannel);
    CopyField(info.firstFile, sizeof info.firstFile, path);
    info.name = name.c_str();
    info.folder = folder.c_str();
    ProjektInfo* project = CreateProjekt(&info, 0);
    if (!project)
        return nullptr;
    CopyField(project->mediaFile, sizeof project->mediaFile, path);
    project->projektFlags |= kProjektUserFiles | kProjektReadOnly | kProjektNoHeaderUpdate;
    ForEachTrack(project, [](SampleInfo* track) { track->state |= kTrackKeepHeader; });
    project->rate = probed.rate;
    PrepareViews(project);
    Editing().UpdateProjektCaption(project);
    project->changeCounter = 0;
    project->dataChanged = 0;
    std::string previewName = project->name;
    SetFileExtension(previewName, ".PRV", true);
    CopyField(project->name, sizeof project->name, previewName);
    CopyField(project->originFileName, sizeof project->originFileName, previewName);
    return project;
}

ProjektInfo* AdaptLoopToProjekt(ProjektInfo* /*slideshow*/, ProjektInfo* project, float /*tempo*/)
{
    // A loop is adapted by a time stretch and a resample into new projects,
    // which only audio processing can make; until it exists the loop is
    // placed as it is.
    return project;
}

bool SaveProjektInPlace(ProjektInfo* project)
{
    if (!project)
        return false;
    return SaveProjektFile(project, BuildPath(project->folder, project->name), 0, 0) != 0;
}

bool SaveWaveProjektIfFlagged(ProjektInfo* project)
{
    if (!project || project->kind != kProjektWave)
        return false;
    if (project->sampleFlags & kSampleInFile) {
        if (!SaveProjektInPlace(project))
            return false;
        project->changeCounter = 0;
    }
    return true;
}

bool ProjektUsesSource(const ProjektInfo* slideshow, const ProjektInfo* project)
{
    if (!slideshow || !project)
        return false;
    for (ListNode* t = FirstNode(const_cast<ListHeader*>(&slideshow->tracks)); t; t = NextNode(t)) {
        auto* track = reinterpret_cast<SampleInfo*>(t);
        for (ListNode* e = FirstNode(&track->playList); e; e = NextNode(e))
            if (reinterpret_cast<PlayListEntry*>(e)->sourceProjekt == project)
                return true;
    }
    return false;
}

std::string MergeNumericExtension(std::string_view path)
{
    std::string name = GetFileNameOfPath(path);
    size_t const dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size())
        return name;
    for (size_t i = dot + 1; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return name;
    name.erase(dot, 1);
    return name;
}

void RefreshProjekteUsingSource(ProjektInfo* project, bool markChanged)
{
    EngineInfo* engine = Engine();
    if (!engine || !IsWaveProjekt(project))
        return;
    for (ListNode* node = FirstNode(&engine->slideshows); node; node = NextNode(node)) {
        auto* slideshow = reinterpret_cast<ProjektInfo*>(node);
        if (!ProjektUsesSource(slideshow, project))
            continue;
        Shell().RedrawProjekt(slideshow);
        if (markChanged)
            ++slideshow->changeCounter;
    }
}

int DeleteHDProjektFiles(const std::string& path, bool keepTrackFiles)
{
    int32_t const typeId = GetFileTypeId(path);
    win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, false);
    if (!file)
        return 0;
    if (typeId != kFileTypeHDProjekt) {
        MioClose(file);
        MessageBoxId(kTextNotHDProjekt, 0);
        return 0;
    }
    WaveProjektHeader header;
    bool const read = ReadHDHeader(file, path, header);
    MioClose(file);
    if (!read || header.trackCount < 1 || header.trackCount > MaxTracks())
        return 0;
    // A file that cannot be deleted stops the deletion before the project
    // file goes, so that the project still names what is left.
    for (int32_t i = 0; i < header.trackCount; ++i) {
        if (!keepTrackFiles
            && !RemoveIfPresent(BuildTrackFileNameFromPath(path, i, header.sampleFlags, header.trackCount)))
            return 0;
        if (!RemoveIfPresent(BuildOverviewFileName(path, i, false))
            || !RemoveIfPresent(BuildOverviewFileName(path, i, true)))
            return 0;
    }
    std::error_code error;
    return std::filesystem::remove(path, error) ? 1 : 0;
}

int CloseHDProjektAndFiles(ProjektInfo* project)
{
    if (!project)
        return 0;
    bool const fileBacked = project->kind == kProjektWave && (project->sampleFlags & kSampleInFile);
    // Track files of the user's (a WAVE file opened in place) are never
    // deleted; the project file and the overviews are the program's.
    bool const usersFiles = (project->projektFlags & kProjektUserFiles) != 0;
    std::string const path = BuildPath(project->folder, project->name);
    int const closed = Editing().CloseProjekt(project);
    // A project that stays open keeps its files.
    if (closed && fileBacked)
        DeleteHDProjektFiles(path, usersFiles);
    return closed;
}

} // namespace vistrel
