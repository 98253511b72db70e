/*
 * Turns a path into an open project by first looking for one already open, then checking that the
 * file exists, then branching on its type id to a loader, an in-place open or an import. Slideshow
 * loading goes its own way: the type is checked, the slideshows to be replaced are listed, the new
 * one is loaded, and only then are the listed ones closed. The shared state is the current file
 * name and the folder settings, which some branches change for good and others restore. The engine
 * gets in through a registered service object that forwards to the same function.
 */
#include "shell/documents/OpenFiles.h"
#include "shell/mainframe/InterfaceMode.h"

#include "controls/dialogs/ObjectDialogs.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"
#include "engine/services/FileOpenService.h"
#include "engine/services/MediaService.h"
#include "engine/services/VideoService.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/SoundImport.h"
#include "platform/desktop/Volumes.h"
#include "platform/ui/Requesters.h"
#include "publishing/disc/DiscProject.h"
#include "shell/mainframe/MainFrm.h"

#include <optional>
#include <strings.h>
#include <vector>

namespace shell {

using namespace vistrel;

namespace {

    // Texts and ids of the slideshow dialog and the open errors.
    constexpr long kBadFileFormat = 1850; // the help context of the two below
    constexpr long kNotASlideshow = 64860;
    constexpr long kNoKnownKind = 64861;
    constexpr long kLoadSlideshowTitle = 1852;
    constexpr long kSlideshowFilter = 1844;
    constexpr long kSlideshowFilterB = 1856;
    constexpr long kSlideshowFilterKeepOpen = 1891;

    // Import modes of ImportFileAsProjekt (its picture option).
    constexpr int32_t kImportMode0 = 0;
    constexpr int32_t kImportMode2 = 2;

    // The media the import decodes into a hard-disk copy of their sound.
    bool CanDecodeMediaFile(const std::string& path)
    {
        static const char* const kExtensions[]
            = { ".qmp", ".mp3", ".mpg", ".wmv", ".wav", ".avi", ".asf", ".wma" };
        // The comparison ignores case, so ".MP3" counts as ".mp3". A file outside this list is
        // imported without a search for a stored copy.
        const std::string extension = SplitPath(path).extension;
        for (const char* known : kExtensions)
            if (strcasecmp(extension.c_str(), known) == 0)
                return true;
        return false;
    }

    // Cuts the text to fit a fixed field and closes it with a zero. With 8 bytes and a text of 10
    // characters, n is 7 and the zero goes to field[7]. `bytes` must be at least 1, because bytes
    // - 1 wraps round for 0.
    void CopyText(char* field, size_t bytes, const std::string& text)
    {
        const size_t n = std::min(text.size(), bytes - 1);
        text.copy(field, n);
        field[n] = '\0';
    }

    // A positive hint wins, then the target's tempo, then the default. With a target at 120, a
    // hint of 90 gives 90 and a hint of 0 gives 120.
    double ImportTempo(const ProjektInfo* target, float hint)
    {
        if (hint > 0.0f)
            return hint;
        return target ? target->tempo : kDefaultTempo;
    }

    // The folder and name are stored before the import runs, so they stay changed even when it
    // gives back null.
    ProjektInfo* Import(const std::string& path, int32_t mode, ProjektInfo* target, float hint)
    {
        SplitFolderAndName(path, &Settings().ImportDirectory1, &CurrentFileName());
        return ImportFileAsProjekt(path, mode, target, ImportTempo(target, hint), 0);
    }

    bool FileExists(const std::string& path, bool report)
    {
        // MMIO_EXIST asks for a check instead of an open, so the result serves only as a yes or
        // no.
        return MioOpenCopy(path, win::MMIO_EXIST, report) != nullptr;
    }

    // Every open slideshow that is shown in a document.
    std::vector<ProjektInfo*> ShownSlideshows()
    {
        // The result is a separate list, so closing projects later does not disturb a walk through
        // the engine's own list.
        std::vector<ProjektInfo*> shown;
        if (EngineInfo* engine = Engine())
            for (ListNode* node = FirstNode(&engine->slideshows); node; node = NextNode(node))
                if (FindDocumentOf(AsProjekt(node)))
                    shown.push_back(AsProjekt(node));
        return shown;
    }

    // Closes the slideshows that a newly loaded one replaces, without a
    // question: they were untouched.
    void CloseReplaced(const std::vector<ProjektInfo*>& replaced, const ProjektInfo* loaded)
    {
        for (ProjektInfo* project : replaced) {
            // The loaded project must survive even if it is among those listed.
            if (project == loaded)
                continue;
            project->changeCounter = 0;
            Editing().CloseProjekt(project);
        }
    }

    // The file must be a slideshow before anything open is touched.
    bool IsLoadableSlideshow(const std::string& path)
    {
        // A missing file is reported by this check, so it does not get the type message as well.
        if (!FileExists(path, true))
            return false;
        if (GetFileTypeId(path) != kFileTypeSlideshow) {
            MessageBoxTextHelp(FormatTableText(kNotASlideshow, path.c_str()).c_str(), kBadFileFormat);
            return false;
        }
        return true;
    }

    // Also runs with null after a failed load: the project steps are then skipped, while the
    // interface mode call and the frame's disc project name are still reached.
    void AfterSlideshowLoaded(ProjektInfo* project)
    {
        ApplyInterfaceModeTo(project);
        if (project && project->view)
            Editing().UpdateProjektCaption(project);
        // The monitor shows the frame at the cursor of the loaded slideshow.
        if (project)
            Video().RenderVideoFrame(project, project->markedRange.start);
        if (CMainFrame* frame = GetMainFrame())
            frame->ShowDiscProjektName();
        // A slideshow saved with "show this text when loaded" shows it.
        if (project && (project->projektFlags & kProjektShowTextOnLoad))
            EditAttachedText(project);
    }

    // The engine reaches OpenAnyFile through its file opening service; a
    // source of any kind other than 0 is imported rather than opened in
    // place.
    class ShellFileOpener final : public FileOpenService {
    public:
        ProjektInfo* OpenAnyFile(const std::string& path, int32_t loadFlag, bool report, int32_t kind,
            ProjektInfo* target, bool reuse, float tempo, int32_t options) override
        {
            // The shell:: qualifier is needed. Without it the name would find this member, the
            // bool would convert back to int32_t, and the call would recurse without end.
            return shell::OpenAnyFile(path, loadFlag, report, kind != 0, target, reuse, tempo, options);
        }
    };

    // Registration hands out the address of this object, so it has static lifetime.
    ShellFileOpener s_fileOpener;

} // namespace

void InstallFileOpener(bool install) { RegisterFileOpenService(install ? &s_fileOpener : nullptr); }

// Gives back a reference to one string shared by the callers, so an assignment through it is seen
// by the next reader.
std::string& CurrentFileName()
{
    static std::string name;
    return name;
}

// Works on the shared string itself, so the clearing lasts after the dialog. "photo.jpg" is
// emptied, while "show.DSQ" stays because case is ignored.
std::string& SlideshowDialogName()
{
    std::string& name = CurrentFileName();
    if (strcasecmp(SplitPath(name).extension.c_str(), ".dsq") != 0)
        name.clear();
    return name;
}

// The folder is written before the name is read from `path`, so `folder` must not point at the
// string passed as `path`.
void SplitFolderAndName(const std::string& path, std::string* folder, std::string* name)
{
    if (folder)
        *folder = GetFolderOfPath(path);
    if (name)
        *name = GetFileNameOfPath(path);
}

void GetFolderAndName(const std::string& path, std::string* folder, std::string* name)
{
    SplitFolderAndName(path, folder, name);
}

ProjektInfo* GetReusableSingleProject()
{
    EngineInfo* engine = Engine();
    // Both kinds count together: one wave project beside one slideshow makes 2 and gives null.
    if (!engine || engine->waveProjektCount + engine->slideshowCount != 1)
        return nullptr;
    // A lone wave project qualifies whatever it contains; only slideshows are searched for
    // objects.
    if (engine->waveProjektCount == 1)
        return AsProjekt(FirstNode(&engine->waveProjekts));
    ProjektInfo* only = AsProjekt(FirstNode(&engine->slideshows));
    for (ListNode* t = FirstNode(&only->tracks); t; t = NextNode(t)) {
        const auto* track = reinterpret_cast<const SampleInfo*>(t);
        // One entry without the placeholder flag is enough to refuse. Tracks with no entries, or
        // with placeholders only, pass.
        for (ListNode* e = FirstNode(&track->playList); e; e = NextNode(e))
            if (!(AsEntry(e)->flags & kEntryPlaceholder))
                return nullptr;
    }
    return only;
}

ProjektInfo* OpenAnyFile(const std::string& path, int32_t loadFlag, bool report, bool importWave,
    ProjektInfo* target, bool reuse, float tempoHint, int32_t options)
{
    std::string folder;
    std::string name;
    GetFolderAndName(path, &folder, &name);

    // Comes before the existence check, so a project that is already open is found even if its
    // file has since gone. The split above went into local strings, so a hit here leaves the
    // settings alone.
    if (reuse) {
        if (ProjektInfo* open = FindProjektByPath(name, folder, kSearchWaveProjekts | kSearchSlideshows))
            return open;
        if (ProjektInfo* open = FindProjektByMediaFile(path))
            return open;
    }
    if (!FileExists(path, report))
        return nullptr;

    const int32_t typeId = GetFileTypeId(path);
    switch (typeId) {
    case kFileTypeWave: {
        // The caller's target and tempo hint are not passed on, so this import runs at the default
        // tempo.
        if (importWave)
            return Import(path, kImportMode0, nullptr, 0.0f);
        // Calls the importer directly rather than through Import, so the import folder and the
        // current file name keep their values for files on a disc.
        if (desktop::IsOpticalPath(path)) {
            ProjektInfo* project = ImportFileAsProjekt(path, kImportMode0, nullptr, kDefaultTempo, 0);
            ReadCdVolumeLabel(project);
            return project;
        }
        // Opened in place: the split only names the file for the dialogs,
        // the hard-disk folder setting stays the user's.
        const std::string savedHDDirectory = Settings().HDDirectory;
        SplitFolderAndName(path, &Settings().HDDirectory, &CurrentFileName());
        ProjektInfo* project = OpenProjektFile(path, loadFlag, kOpenWaveFile, win::MMIO_READ);
        // Restored before the result is tested, so a failed open puts the folder back too. The
        // current file name keeps the new value.
        Settings().HDDirectory = savedHDDirectory;
        // The WAVE file is the user's: closing the project must not delete it.
        if (project) {
            project->projektFlags |= kProjektUserFiles;
            CopyText(project->mediaFile, sizeof project->mediaFile, path);
            CopyText(project->cdFile, sizeof project->cdFile, path);
        }
        return project;
    }
    case 45: case 106: case 112: case 113: case 115: case 116: case 118: case 119: {
        ProjektInfo* project = Import(path, kImportMode0, target, tempoHint);
        // A failed import may be passed in, since null is ignored there.
        ReadCdVolumeLabel(project);
        return project;
    }
    case kFileTypeSlideshow:
        // The slideshow folder setting stays changed here, whereas OpenSlideshow puts it back. No
        // open project is closed in this branch.
        SplitFolderAndName(path, &Settings().VipDirectory, &CurrentFileName());
        {
            ProjektInfo* project = LoadProjekt(path, loadFlag, true);
            ApplyInterfaceModeTo(project);
            return project;
        }
    case kFileTypeHDProjekt:
        return OpenProjektFile(path, loadFlag, kOpenHD, win::MMIO_READWRITE);
    case kFileTypeCompressedAudio: {
        SplitFolderAndName(path, &Settings().ImportDirectory1, &CurrentFileName());
        // Looks in the hard-disk folder for an earlier decoded copy under the same base name,
        // which spares a second decoding.
        std::string copy = BuildPath(Settings().HDDirectory, name);
        if (CanDecodeMediaFile(path)) {
            SetExtHDP(copy, true);
            if (FileExists(copy, false)) {
                // If the copy then fails to open, the Import at the end of this case stores the
                // source's folder and name again.
                SplitFolderAndName(copy, &Settings().ImportDirectory1, &CurrentFileName());
                if (ProjektInfo* stored = OpenProjektFile(copy, 0, kOpenHD, win::MMIO_READWRITE)) {
                    // Keeps the stored copy on disk when the project is closed, so the next open
                    // can find it.
                    stored->projektFlags |= kProjektUserFiles;
                    ProjektInfo* adapted
                        = AdaptLoopToProjekt(target, stored, float(target ? target->tempo : kDefaultTempo));
                    // From here on the adapted project counts, not the stored one. Its media file
                    // is the path the caller asked for, not the decoded copy.
                    CopyText(adapted->mediaFile, sizeof adapted->mediaFile, path);
                    return adapted;
                }
            }
        }
        // Reached when the extension is not listed, no copy exists, or the copy did not open.
        return Import(path, kImportMode0, target, tempoHint);
    }
    case kFileTypePicture:
        return Import(path, (options & kOpenPictureMode2) ? kImportMode2 : kImportMode0, target, tempoHint);
    case kFileTypeMidi:
    case kFileTypeVideoEffectPlugIn:
    case kFileTypeTitle:
    case kFileTypeTitlePreset:
        return Import(path, kImportMode0, target, tempoHint);
    default:
        // Shown even when `report` is false; that flag only governs the missing file above.
        MessageBoxTextHelp(FormatTableText(kNoKnownKind, path.c_str()).c_str(), kBadFileFormat);
        return nullptr;
    }
}

ProjektInfo* OpenSlideshowDialog(int32_t flags)
{
    const bool mayReplace = !(flags & kSlideshowDialogKeepOpen) && GetReusableSingleProject();
    // Tested before the dialog appears, so during playback the user is not asked for a file that
    // would then be refused.
    if (mayReplace && Audio().IsPlaying())
        return nullptr;

    // Keep-open takes precedence over the second filter: flags 0x3 select string 1891.
    const long filter = (flags & kSlideshowDialogKeepOpen) ? kSlideshowFilterKeepOpen
        : (flags & kSlideshowDialogFilterB)                ? kSlideshowFilterB
                                                           : kSlideshowFilter;
    std::string path;
    if (!FileDialogById(
            path, kLoadSlideshowTitle, &Settings().VipDirectory, &SlideshowDialogName(), filter, 0))
        return nullptr;
    // The extension is completed before the type check, which needs the real file name.
    if (SplitPath(path).extension.empty())
        SetExtDSQ(path, false);
    if (!IsLoadableSlideshow(path))
        return nullptr;

    // Listed before the load, so the new slideshow cannot be among those to close.
    const std::vector<ProjektInfo*> replaced = mayReplace ? ShownSlideshows() : std::vector<ProjektInfo*> {};
    Audio().ResetPlaybackSpeed();
    ProjektInfo* project = LoadProjekt(path, 1, true);
    // The untouched project goes only once the new one is there, so that a
    // file that fails to load loses nothing.
    if (project)
        CloseReplaced(replaced, project);
    AfterSlideshowLoaded(project);
    return project;
}

ProjektInfo* OpenSlideshowCommand(int32_t flags) { return vistrel::OpenSlideshowKeepingEditTab(flags, &OpenSlideshowDialog); }

ProjektInfo* OpenSlideshow(const std::string& path)
{
    // Checked before playback is touched, so a wrong or missing file leaves the sound running.
    if (!IsLoadableSlideshow(path))
        return nullptr;
    std::vector<ProjektInfo*> replaced;
    // Playback is stopped only when a project may be replaced; beside a changed slideshow it goes
    // on.
    if (GetReusableSingleProject()) {
        if (Audio().IsPlaying()) {
            Audio().StopPlayback();
            Audio().ClearSpaceStopLatch();
        }
        replaced = ShownSlideshows();
    }
    const std::string savedVipDirectory = Settings().VipDirectory;
    SplitFolderAndName(path, &Settings().VipDirectory, &CurrentFileName());
    ProjektInfo* project = LoadProjekt(path, 1, true);
    // The setting points at the file's folder only while the loader runs, and is put back after a
    // failure too.
    Settings().VipDirectory = savedVipDirectory;
    if (project)
        CloseReplaced(replaced, project);
    AfterSlideshowLoaded(project);
    return project;
}

void ReadCdVolumeLabel(ProjektInfo* project)
{
    if (!project)
        return;
    std::optional<desktop::VolumeInfo> volume = desktop::FindVolume(project->folder);
    if (!volume || !volume->optical) {
        // Drops a volume that is not optical, so a hard disk's label is not stored if the second
        // search finds nothing.
        volume.reset();
        const SampleInfo* first = FirstTrack(project);
        // Example: the project folder lies on the hard disk but the first track plays from a file
        // on a mounted disc; then that file's disc supplies the label.
        if (first && (first->sampleFlags & kSampleInFile) && project->originFileName[0] != '\0') {
            volume = desktop::FindVolume(project->originFileName);
            if (volume && !volume->optical)
                volume.reset();
        }
    }
    if (volume)
        CopyText(project->cdVolumeLabel, sizeof project->cdVolumeLabel, volume->label);
}

} // namespace shell
