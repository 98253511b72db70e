/*
 * Finds, builds and checks the hidden projects that hold copied ranges. A clipboard is looked up
 * by its name in the engine's project lists whenever it is needed, so no pointer to it is stored
 * here. Building one closes the old clipboard, fills a NewProjektInfo from the source project and
 * passes it through two global variables to a hidden document, which hands the new project back
 * the same way. The channel check pairs tracks of a project and a clipboard and reports the first
 * mismatch.
 */
#include "editing/ClipboardProjekts.h"

#include "editing/Rud4Doc.h"
#include "editing/RangesTrackViews.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"

#include <algorithm>
#include <string>
#include <strings.h>

namespace vistrel {

namespace {

    constexpr const char* kNotReplacedText
        = "The clipboard cannot be replaced: objects of a slideshow still play its material.";
    constexpr const char* kChannelsText
        = "The tracks of the clipboard and of the project differ in their channels (mono and stereo).";

    ProjektInfo* FindIn(const ListHeader& list, const char* name)
    {
        for (ListNode* p = FirstNode(&list); p; p = NextNode(p))
            if (strcasecmp(AsProjekt(p)->name, name) == 0)
                return AsProjekt(p);
        return nullptr;
    }

    // Hands `info` to a new document without a window and gives the
    // project it made.
    ProjektInfo* NewClipboardDocument(NewProjektInfo& info)
    {
        // The globals carry the request in and the result out, so the call cannot be nested. The
        // result is cleared first because a failed creation would otherwise return an earlier
        // project, and the request is cleared afterwards because it points to a local of the
        // caller.
        GlobalNewProjekt = &info;
        GlobalCreatedProjekt = nullptr;
        OpenHiddenDocument();
        ProjektInfo* project = GlobalCreatedProjekt;
        GlobalNewProjekt = nullptr;
        GlobalCreatedProjekt = nullptr;
        return project;
    }

} // namespace

ProjektInfo* FindProjektByName(const char* name, int32_t flags)
{
    EngineInfo* engine = Engine();
    if (!engine || !name)
        return nullptr;
    ProjektInfo* found = nullptr;
    // With both flags set, a wave project wins over a slideshow of the same name.
    if (flags & kFindWaveProjekts)
        found = FindIn(engine->waveProjekts, name);
    if (!found && (flags & kFindSlideshows))
        found = FindIn(engine->slideshows, name);
    return found;
}

ProjektInfo* GetClipboardProjekt(int32_t kind)
{
    if (kind == kProjektWave)
        return FindProjektByName(kWaveClipboardName, kFindWaveProjekts);
    if (kind == kProjektSlideshow)
        return FindProjektByName(kSlideshowClipboardName, kFindSlideshows);
    return nullptr;
}

bool IsClipboardProjekt(const ProjektInfo* project)
{
    return project && project == GetClipboardProjekt(project->kind);
}

ProjektInfo* CreateClipboardProjekt(ProjektInfo* project, int32_t length)
{
    if (!project || (project->kind != kProjektWave && project->kind != kProjektSlideshow))
        return nullptr;
    const int32_t kind = project->kind;
    if (ProjektInfo* old = GetClipboardProjekt(kind)) {
        CloseProjekt(old);
        // The close is judged by a second lookup: if the name is still found, the old clipboard
        // stayed open and no second one may be made beside it.
        if (GetClipboardProjekt(kind)) {
            MessageBoxText(kNotReplacedText);
            return nullptr;
        }
    }
    const SampleInfo* first = FirstTrack(project);
    NewProjektInfo info {};
    info.length = length;
    info.bits = first ? first->bitsPerSample : 16;
    info.tracks = project->trackCount;
    info.name = kind == kProjektWave ? kWaveClipboardName : kSlideshowClipboardName;
    info.kind = kind;
    info.windowFlag = 0;
    info.rate = project->rate;
    std::string folder;
    if (kind == kProjektWave) {
        folder = project->folder;
        // A wave clipboard takes the storage and channel flags of the source's first track,
        // without kSampleKeepFile; a source without tracks gives one in memory.
        info.sampleFlags = first ? first->sampleFlags & ~kSampleKeepFile : kSampleInMemory;
    } else {
        folder = Settings().ProjectPath;
        info.sampleFlags = kSampleInMemory;
        info.presetIndex = project->presetIndex;
        info.tracks = std::min(info.tracks, kMaxSlideshowTracks);
    }
    // info.folder borrows the string's buffer, so `folder` must outlive the creation and the
    // pointer must be set again whenever the string is assigned.
    info.folder = folder.c_str();
    ProjektInfo* clipboard = NewClipboardDocument(info);
    // The second try on files depends on the flags being exactly kSampleInMemory, which can also
    // hold for a wave clipboard.
    if (!clipboard && info.sampleFlags == kSampleInMemory) {
        folder = Settings().HDDirectory;
        info.folder = folder.c_str();
        info.sampleFlags = kSampleInFile;
        clipboard = NewClipboardDocument(info);
    }
    if (!clipboard)
        return nullptr;
    clipboard->length = length;
    clipboard->viewCount = 1;
    clipboard->currentView = 0;
    clipboard->displayType = project->displayType;
    clipboard->showGrid = project->showGrid;
    clipboard->rate = project->rate;
    FlagActiveTrackView(clipboard);
    ResetRangeAndViews(clipboard);
    MarkProjektRange(clipboard, 0, length);
    return clipboard;
}

bool ClipChannelsMatch(const ProjektInfo* project, const ProjektInfo* clipboard)
{
    // With 4 project tracks and 2 clipboard tracks k is 2, and tracks 0 to 3 pair with 0, 1, 0, 1.
    // Clipboard tracks from k on are not compared. Both projects must be non-null.
    const int32_t k = std::min(project->trackCount, clipboard->trackCount);
    if (k <= 0)
        return true;
    for (int32_t i = 0; i < project->trackCount; ++i) {
        const SampleInfo* track = TrackAt(project, i);
        const SampleInfo* clip = TrackAt(clipboard, i % k);
        if (track && clip && ((track->sampleFlags ^ clip->sampleFlags) & kSampleStereo)) {
            MessageBoxText(kChannelsText);
            return false;
        }
    }
    return true;
}

} // namespace vistrel
