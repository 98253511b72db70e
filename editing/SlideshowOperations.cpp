/*
 * Carries out the slideshow commands: splitting a show at its marked start into a second open
 * show, laying audio files under the pictures, and storing the current object's transition. The
 * dispatcher at the end admits only slideshows. Split numbers live outside the projects, in one
 * list for the whole program that ties a show's address to the name it was given; each lookup
 * first drops marks that no longer fit. Transitions are written by a function that has to be
 * registered beforehand, while the other two commands change the project and redraw.
 */
#include "editing/SlideshowOperations.h"

#include "editing/ArrangementQueries.h"
#include "editing/DocumentWindowService.h"
#include "editing/DropFiles.h"
#include "editing/PlaceSources.h"
#include "editing/RangeClipboardCommands.h"
#include "editing/SelectionCommands.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/services/MediaService.h"
#include "engine/services/ShellService.h"
#include "engine/wave/SoundImport.h"
#include "platform/Text.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>

namespace vistrel {

namespace {

    constexpr long kFilterAudioFiles = 1914;
    constexpr long kTitleChooseAudio = 1915;
    constexpr long kTitleSaveTransition = 61364;
    constexpr long kFilterTransitions = 61365;
    constexpr long kAlreadyExists = 2073;
    constexpr long kOperationOverwrite = 2074;
    constexpr long kOperationCancel = 1948;
    constexpr int32_t kPictureTrack = 0;
    constexpr int32_t kSoundTrack = 4;
    constexpr int32_t kSplitNumbers = 99;

    // Stops at the field's size, so a text that fills its array without a closing zero is still
    // read correctly.
    std::string Text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

    // The lengths are compared first, since the bounded comparison alone would take "Show" and
    // "Show2" for equal.
    bool SameNoCase(const std::string& a, const std::string& b)
    {
        return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
    }

    // Null until a writer is registered; SaveTransition then gives 0 even after a name was chosen.
    TransitionFileWriter s_transitionWriter = nullptr;

    // The split slideshows: the number each got with the name it was given.
    struct SplitMark {
        // Not owned, and possibly the address of a show already closed, so it may be followed only
        // after IsOpenSlideshow has found it.
        const ProjektInfo* slideshow;
        std::string name;
        int32_t number;
    };
    std::vector<SplitMark>& SplitMarks()
    {
        static std::vector<SplitMark> marks;
        return marks;
    }

    // Compares addresses only and never reads through the argument, which lets it be asked about a
    // slideshow that has been deleted.
    bool IsOpenSlideshow(const ProjektInfo* project)
    {
        for (ListNode* node = FirstNode(&Engine()->slideshows); node; node = NextNode(node))
            if (AsProjekt(node) == project)
                return true;
        return false;
    }

} // namespace

void SetTransitionFileWriter(TransitionFileWriter writer) { s_transitionWriter = writer; }

int32_t SplitNumberOf(const ProjektInfo* slideshow)
{
    // A mark counts only while its slideshow is open under the name it got:
    // a record used again for another slideshow carries none.
    std::vector<SplitMark>& marks = SplitMarks();
    // The open test must stand first: it keeps the name from being read through the address of a
    // closed show. Renaming a split show also drops its mark and so frees its number.
    std::erase_if(marks, [](const SplitMark& m) {
        return !IsOpenSlideshow(m.slideshow) || Text(m.slideshow->name, sizeof m.slideshow->name) != m.name;
    });
    for (const SplitMark& m : marks)
        if (m.slideshow == slideshow)
            return m.number;
    return 0;
}

// Gives the lowest free number among the open shows of the same origin; files on disk are not
// looked at. With 1 and 3 in use the answer is 2, and 0 means that all 99 are taken.
int32_t UniqueSplitNumber(const std::string& base)
{
    for (int32_t n = 1; n <= kSplitNumbers; ++n) {
        bool taken = false;
        for (ListNode* node = FirstNode(&Engine()->slideshows); node && !taken; node = NextNode(node)) {
            const ProjektInfo* show = AsProjekt(node);
            taken = SplitNumberOf(show) == n
                && SameNoCase(Text(show->originFileName, sizeof show->originFileName), base);
        }
        if (!taken)
            return n;
    }
    return 0;
}

ProjektInfo* SplitSlideshow(ProjektInfo* project)
{
    if (!project || project->kind != kProjektSlideshow)
        return nullptr;
    std::string const origin = Text(project->originFileName, sizeof project->originFileName);
    ProjektInfo* split = NewSlideshow(kFinishNoMarkers | kFinishAddToDisc);
    if (!split)
        return nullptr;
    CopyTextField(split->originFileName, sizeof split->originFileName, origin);
    // The new show is already in the list with the same origin, but its mark is added only below,
    // so it does not take up a number itself.
    int32_t const number = UniqueSplitNumber(origin);
    char suffix[8];
    // Number 2 becomes "_02", which is put behind the origin's name before the extension is set.
    std::snprintf(suffix, sizeof suffix, "_%02d", int(number));
    std::string name = SplitPath(origin).name + suffix;
    SetExtDSQ(name, true);
    CopyTextField(split->name, sizeof split->name, name);
    // The name is read back from the field, because SplitNumberOf later compares with the field,
    // and a long name may have been shortened there.
    SplitMarks().push_back({ split, Text(split->name, sizeof split->name), number });
    // The marked range is stretched to the end of the arrangement, so that the cut covers
    // everything from the marked start on.
    project->markedRange.end = GetArrangementEnd(project);
    CutRangeInto(split, project, project->markedRange.start, project->markedRange.end);
    Shell().RedrawProjekt(project);
    Shell().RedrawProjekt(split);
    return split;
}

// Appends the files one after another to the sound track until one reaches the end of the last
// picture, then fits the last sound to that end. Files after that point are not inserted, so the
// result can be smaller than the number of files given.
int32_t InsertAudioFilesFrom(ProjektInfo* project, const std::vector<std::string>& files)
{
    if (!project || project->kind != kProjektSlideshow)
        return 0;
    PlayListEntry* picture = GetLastEntryOfTrack(project, kPictureTrack);
    PlayListEntry* sound = GetLastEntryOfTrack(project, kSoundTrack);
    int32_t inserted = 0;
    for (const std::string& path : files) {
        // Videos carry pictures: they are no sound to lay under the show.
        if (GetFileTypeId(path) == kFileTypeMedia)
            continue;
        PlayListEntry* e = InsertFileAtPosition(path, nullptr, kSoundTrack, kEndMark, project, 2, true, 0, 0);
        sound = e;
        if (!e)
            continue;
        ++inserted;
        if (picture && e->end >= picture->end)
            break;
    }
    if (picture && sound && sound->end != picture->end) {
        // The length the last sound needs: starting at 1000 under pictures that end at 5000, it is
        // 4000.
        int32_t const wanted = picture->end - sound->start;
        if (sound->end < picture->end) {
            // Loops on to the end of the last picture.
            sound->flags |= kEntryLoop;
            // The loop bounds must be taken before the source end is overwritten. A source from 0
            // to 2000 with 4000 wanted loops over 0 to 2000 while its end moves to 4000;
            // ApplyEntrySpeed then works from these unstretched values.
            sound->unstretchedLoopStart = sound->unstretchedSourceStart;
            sound->unstretchedLoopEnd = sound->unstretchedSourceEnd;
            sound->unstretchedSourceEnd = sound->unstretchedSourceStart + wanted;
            ApplyEntrySpeed(project, sound, true);
        } else {
            // A sound that runs past the pictures is cut: its end and its source end both move
            // back, so it plays only the wanted length.
            sound->end = picture->end;
            sound->displayEnd = picture->end;
            sound->sourceEnd = sound->sourceStart + wanted;
        }
        // The fade lasts one second, counted in samples at the rate of the sound's own project, or
        // of the show when it has none.
        sound->fadeOut = sound->sourceProjekt ? sound->sourceProjekt->rate : project->rate;
        sound->flags |= kEntryChanged;
        Shell().RedrawProjekt(project);
    }
    if (inserted) {
        ++project->changeCounter;
        CreateUndoProjekt(project);
    }
    DocumentWindows().RedrawMainFrame();
    return inserted;
}

int32_t InsertAudioFiles(ProjektInfo* project)
{
    if (!project || project->kind != kProjektSlideshow)
        return 0;
    std::string filter = TableText(kFilterAudioFiles);
    // The first percent sign in the filter text is a placeholder for the sound file patterns.
    if (size_t const mark = filter.find('%'); mark != std::string::npos)
        filter.replace(mark, 1, kSoundFilePatterns);
    std::vector<std::string> files;
    std::string const title = TableText(kTitleChooseAudio);
    if (!MultiFileDialog(&files, title.c_str(), Settings().VipDirectory.c_str(), nullptr, filter.c_str(), 0x801000)
        || files.empty())
        return 0;
    return InsertAudioFilesFrom(project, files);
}

int32_t SaveTransition(ProjektInfo* project)
{
    PlayListEntry* object = GetCurrentObject(project);
    if (!project || !object)
        return 0;
    std::string folder = Settings().SlideDirectory;
    std::string name = "MyTransition.trp";
    std::string path;
    for (;;) {
        if (FileDialogById(path, kTitleSaveTransition, &folder, &name, kFilterTransitions, 0) != 1)
            return 0;
        // The extension is set before the test for an existing file, so that the question concerns
        // the very path handed to the writer. Declining to overwrite brings the dialog back; only
        // cancelling the dialog itself ends the command.
        SetFileExtension(path, ".trp", true);
        std::error_code error;
        if (!std::filesystem::exists(path, error))
            break;
        if (TwoRequesterText(FormatTableText(kAlreadyExists, path.c_str()).c_str(), kOperationOverwrite, kOperationCancel) == 1)
            break;
    }
    return s_transitionWriter ? s_transitionWriter(project, object, path) : 0;
}

void SlideshowOperationCommand(ProjektInfo* project, uint32_t id)
{
    // LeaveHelpMode is asked first, so help mode is left even when there is no project.
    if (DocumentWindows().LeaveHelpMode() || !project)
        return;
    if (project->kind != kProjektSlideshow) {
        MessageBoxId(1835, 0);
        return;
    }
    switch (id) {
    case 33808: SplitSlideshow(project); return;
    case 33818: InsertAudioFiles(project); return;
    case 59141: SaveTransition(project); return;
    default: return;
    }
}

} // namespace vistrel
