/*
 * Turns the file commands of a document into writes of its project. SaveCommand sends an id either
 * to a plain save or to the dialog path, which SaveProjektCommand also takes when the project has
 * no file name yet. The dialog path chooses filter and extension by the project's kind, settles
 * the final path, asks about overwriting, and only then touches the project. Name, folder and the
 * hasFileName mark are set on the project before SaveProjekt runs, because that call is given no
 * path, and they are put back when it fails.
 */
#include "editing/SaveProjektAs.h"

#include "editing/DocumentWindowService.h"
#include "editing/HDProjektCopy.h"
#include "editing/ProjektFileRenames.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/MediaService.h"
#include "engine/services/ShellService.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/SoundImport.h"
#include "platform/Text.h"

#include <cstdio>
#include <strings.h>
#include <filesystem>
#include <system_error>

namespace vistrel {

namespace {

    constexpr long kSaveAsTitle = 1873;
    constexpr long kHDProjektFilter = 1842;
    constexpr long kRamProjektFilter = 1843;
    constexpr long kSlideshowFilter = 1844;
    constexpr long kCdRomPath = 2076;
    constexpr long kFileExists = 2073;
    constexpr long kOverwrite = 2074;
    constexpr long kCancel = 1948;
    constexpr int kOverwriteAnswer = 1;

    // The kind's extension on a chosen name; an extension that is already the
    // kind's in other letters stays as the user typed it, since the file
    // system tells "Holiday.dsq" from "Holiday.DSQ".
    void SetKindExtension(std::string& name, void (*setExtension)(std::string&, bool))
    {
        // A dummy name is run through the setter to learn the kind's extension, so this helper
        // needs no list of extensions. With the slideshow setter, "Holiday.DSQ" matches without
        // regard to case and the final call gets false; "Holiday.txt" or a bare "Holiday" gets
        // true.
        std::string wanted = "x";
        setExtension(wanted, true);
        const std::string typed = SplitPath(name).extension;
        const bool kept = !typed.empty() && strcasecmp(typed.c_str(), SplitPath(wanted).extension.c_str()) == 0;
        setExtension(name, !kept);
    }

    // The document's title and the view's caption after a new name.
    void UpdateDocumentTitle(ProjektInfo* project)
    {
        // The text is cut to the size of titleText first, and the document then takes the cut
        // text, so both show the same title.
        std::snprintf(
            project->titleText, sizeof project->titleText, "%s", DocumentTitleText(project).c_str());
        if (CRud4Doc* doc = FindDocumentOf(project))
            doc->SetTitle(project->titleText);
        UpdateProjektCaption(project);
    }

} // namespace

// The CD-ROM test comes first, so such a path is refused whether or not the file exists. The
// exists call with an error code gives false instead of throwing when the path cannot be examined,
// which counts as no file there. Any answer but 1 stops the save.
bool ConfirmOverwrite(const std::string& path)
{
    if (IsCdRomPath(path)) {
        MessageBoxText(FormatTableText(kCdRomPath, path.c_str()).c_str());
        return true;
    }
    std::error_code error;
    if (std::filesystem::exists(path, error))
        return TwoRequesterText(FormatTableText(kFileExists, path.c_str()).c_str(), kOverwrite, kCancel)
            != kOverwriteAnswer;
    return false;
}

bool SaveProjektAs(ProjektInfo* project, int32_t mode, const std::string& name)
{
    if (!project)
        return false;
    // The MIDI branch below is tested before this flag, so a wave project with both the MIDI and
    // the in-file bit is written as a MIDI file.
    const bool hardDisk = project->kind == kProjektWave && (project->sampleFlags & kSampleInFile);
    long filter = 0;
    void (*setExtension)(std::string&, bool) = nullptr;
    if (project->kind == kProjektSlideshow) {
        filter = kSlideshowFilter;
        setExtension = SetExtDSQ;
    } else if (project->kind == kProjektWave && (project->sampleFlags & kSampleMidi)) {
        // A MIDI project is written at once as a Standard MIDI File; the
        // MIDI writer asks for its name.
        return Media().WriteMidiFile(std::string(), project, project->tempo, true) == 1;
    } else if (hardDisk) {
        filter = kHDProjektFilter;
        setExtension = SetExtHDP;
    } else if (project->kind == kProjektWave) {
        filter = kRamProjektFilter;
        setExtension = SetExtRAP;
    } else {
        return false;
    }

    // The dialog works on copies, so a cancelled or refused save leaves the project's own name and
    // folder untouched.
    std::string folder = project->folder;
    std::string fileName = name.empty() ? std::string(project->name) : name;
    std::string path;
    if (!FileDialogById(path, kSaveAsTitle, &folder, &fileName, filter, 0))
        return false;
    // Path and file name must get the same extension: the path is checked for overwriting, while
    // the file name becomes the project's name.
    SetKindExtension(path, setExtension);
    SetKindExtension(fileName, setExtension);
    // A file that differs from the chosen name only in letter case is the
    // file meant (it is asked about as an existing file).
    if (const std::string existing = ExistingCaseOf(path); existing != path) {
        path = existing;
        fileName = GetFileNameOfPath(path);
    }
    if (ConfirmOverwrite(path))
        return false;

    // A hard-disk project is written to the path directly and returns here, so the renaming, the
    // recent file list and the title update below do not run in this function for it.
    if (hardDisk) {
        const int32_t hadFileName = project->hasFileName;
        project->hasFileName = 1;
        if (SaveHDProjektAs(project, path))
            return true;
        project->hasFileName = hadFileName;
        return false;
    }

    const std::string oldName = project->name;
    const std::string oldFolder = project->folder;
    const int32_t hadFileName = project->hasFileName;
    if (project->kind == kProjektSlideshow) {
        project->hasFileName = 1;
        // The recordings are renamed while the project still carries its old name; RenameProjekt
        // follows further down.
        RenameRecordingsOfSlideshow(project, fileName);
        Shell().RedrawProjekt(project);
        Settings().VipDirectory = folder;
    }
    project->hasFileName = 1;
    RenameProjekt(project, fileName.c_str());
    CopyTextField(project->folder, sizeof project->folder, folder.c_str());
    if (!SaveProjekt(project, mode)) {
        // A project that could not be written keeps its old name.
        RenameProjekt(project, oldName.c_str());
        CopyTextField(project->folder, sizeof project->folder, oldFolder.c_str());
        project->hasFileName = hadFileName;
        return false;
    }
    // Failed saves have returned by now, so a path enters the recent list only after SaveProjekt
    // reported success.
    DocumentWindows().AddToRecentFileList(path);
    RefreshProjekteUsingSource(project, true);
    UpdateDocumentTitle(project);
    return true;
}

bool SaveProjektCommand(ProjektInfo* project)
{
    if (!project)
        return false;
    if (!project->hasFileName)
        return SaveProjektAs(project, 0, std::string());
    return SaveProjekt(project, 0);
}

void NewSlideshowCommand()
{
    if (Audio().IsPlaying())
        return;
    // The mode must be handed to the engine before NewSlideshow runs. With two or more shows open
    // there is no single one to take it from, and the default stays as it is.
    EngineInfo* engine = Engine();
    if (engine && engine->slideshowCount == 1)
        engine->defaultArrangerMode = AsProjekt(FirstNode(&engine->slideshows))->arrangerMode;
    NewSlideshow(kFinishAddToDisc);
    DocumentWindows().RedrawMainFrame();
}

void SaveCommand(ProjektInfo* project, uint32_t id)
{
    // For 33070 and 33072 a true result of LeaveHelpMode uses up the command and nothing is
    // created or saved; the other ids run without that question.
    DocumentWindowService& windows = DocumentWindows();
    switch (id) {
    case 33070:
        if (!windows.LeaveHelpMode())
            NewSlideshowCommand();
        break;
    case 33072:
        if (windows.LeaveHelpMode())
            return;
        SaveProjektCommand(project);
        windows.RedrawMainFrame();
        break;
    case 57603:
        SaveProjektCommand(project);
        break;
    case 57604:
        SaveProjektAs(project, 0, std::string());
        break;
    case 33600:
        SaveProjektAs(project, 1, std::string());
        break;
    default:
        break;
    }
}

} // namespace vistrel
