/*
 * Builds new slideshows from the program settings or from the user's answers, and turns a
 * project's grid and tempo into display text. NewSlideshow fills a creation record, passes it to
 * the editing service through two global pointers, sets the display fields of the project that
 * comes back and lets FinishNewSlideshow add markers, range, mixer state and undo. The track count
 * comes from the preset table, which InitTrackPresets must have filled first, since until then its
 * entries are zero. Settings are both input and output: answers given in the dialog are written
 * back for the next slideshow.
 */
#include "engine/projects/Projects.h"

#include "engine/core/EngineState.h"
#include "engine/core/Paths.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/ProgramSettings.h"
#include "engine/samples/SampleInfo.h"
#include "engine/projects/Undo.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"
#include "engine/services/PublishingService.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

// The track presets, the making of a new slideshow from the settings, and
// the grid and tempo display of a project.

namespace vistrel {

namespace {

    // Empty until the engine starts: InitEngine fills it.
    TrackPreset s_trackPresets[kTrackPresetCount] = {};

    // The settings and the dialog store a position in this array, not a preset index. Choice 2,
    // for example, stands for preset 8, so reordering the array changes what a stored choice
    // means.
    constexpr int32_t kTrackChoicePresets[] = { 2, 3, 8, 12, 14, 13, 15 };

    // Option bit of the program's "Flags" word: new slideshows at 22050 Hz.
    constexpr int32_t kNewOptionHalfRate = 0x80000;
    // Only presets the channel choice in the dialog; NewSlideshow clears it once the dialog is
    // accepted.
    constexpr int32_t kOptionMono = 0x100000;

    // Running number of the new slideshows of this program run.
    long s_newSlideshowNumber = 0;

} // namespace

// Clears the table before copying the rows, so a repeated call gives the same result. A row's
// position is its preset index, which kTrackChoicePresets and MarkPresetTracks refer to by number;
// new rows therefore belong at the end.
void InitTrackPresets()
{
    // Entries 13 to 15 stay empty.
    static constexpr TrackPreset kRows[] = {
        { 1, 1, 0x222, 0 },
        { 2, 2, 0x22, 0 },
        { 5, 2, 0x22, 0 },
        { 8, 2, 0x22, 0 },
        { 1, 1, 0xa2, 0 },
        { 2, 1, 0xa2, 0 },
        { 4, 1, 0xa2, 0 },
        { 8, 1, 0xa2, 0 },
        { 16, 2, 0x22, 0 },
        { 4, 0, 0, 0 },
        { 4, 0, 0, 0 },
        { 6, 0, 0, 0 },
        { 32, 2, 0x22, 0 },
    };
    static_assert(std::size(kRows) <= kTrackPresetCount);
    std::fill(std::begin(s_trackPresets), std::end(s_trackPresets), TrackPreset {});
    std::copy(std::begin(kRows), std::end(kRows), s_trackPresets);
}

// Gives a pointer into the shared table, not a copy. An index in range gives a non-null pointer
// even when its entry is empty, so callers must also cope with a track count of 0.
const TrackPreset* GetTrackPreset(int32_t index)
{
    if (index < 0 || index >= kTrackPresetCount)
        return nullptr;
    return &s_trackPresets[index];
}

int32_t PresetIndexOfTrackChoice(int32_t choice)
{
    if (choice < 0 || choice >= int32_t(std::size(kTrackChoicePresets)))
        return -1;
    return kTrackChoicePresets[choice];
}

// Arranger modes 2 and 3 override the stored choice with preset 2. Otherwise the choice is
// translated, and one outside the array falls back to preset 3, so the result is a usable index in
// every case.
int32_t DefaultTrackPresetIndex()
{
    const EngineInfo* engine = Engine();
    if (engine && (engine->defaultArrangerMode == 2 || engine->defaultArrangerMode == 3))
        return 2;
    const int32_t index = PresetIndexOfTrackChoice(Settings().ProjectTrackChoice);
    return index < 0 ? 3 : index;
}

// The result is an index into the texts of GridModeText. Bar divisions count only in time format
// 6; there gridDivision 12 gives 5, shown as "1/8 Triplet". In other formats gridSwitch 1 gives 7
// and other values give 8. The project must not be null.
int32_t GetGridMode(const ProjektInfo* project)
{
    if (project->gridSwitch == 0)
        return 8;
    if (project->timeFormat != 6)
        return project->gridSwitch == 1 ? 7 : 8;
    switch (project->gridDivision) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 6:
        return 3;
    case 8:
        return 4;
    case 12:
        return 5;
    case 16:
        return 6;
    default:
        return -1;
    }
}

std::string GridModeText(int32_t mode)
{
    // The order must match the numbers GetGridMode returns. Its -1 for an unknown division fails
    // the range test below and gives an empty text.
    static const char* const kTexts[] = { " 1  Bar", "1/2 Bar", "1/4 Bar", "1/4 Triplet", "1/8 Bar",
        "1/8 Triplet", "1/16 Bar", " SMPTE ", " Time " };
    if (mode < 0 || mode >= int32_t(std::size(kTexts)))
        return std::string();
    return kTexts[mode];
}

std::string TempoText(const ProjektInfo* project)
{
    const double speedFactor = Audio().VarispeedActive() ? double(Audio().PlaybackSpeedFactor()) : 1.0;
    char text[32];
    // The cast to long drops the fraction instead of rounding: tempo 125 at speed factor 0.75 is
    // 93.75 and shows as " 93 BPM", padded to three places.
    std::snprintf(text, sizeof text, "%3ld BPM", long(project->tempo * speedFactor));
    return text;
}

std::string ShowGridMode(const ProjektInfo*, int32_t mode)
{
    // FIXME: shown in control 154 of the transport display once audio
    // playback registers it.
    return GridModeText(mode);
}

std::string ShowTempo(const ProjektInfo* project)
{
    // FIXME: shown in control 153 of the transport display once audio
    // playback registers it.
    return TempoText(project);
}

// The null test has to stand here, because GetGridMode and TempoText read the project without one.
void UpdateGridDisplay(const ProjektInfo* project)
{
    if (!project)
        return;
    ShowGridMode(project, GetGridMode(project));
    ShowTempo(project);
}

ProjektInfo* NewSlideshow(int32_t finishFlags)
{
    ProgramSettings& settings = Settings();
    NewProjektInfo info;
    InitNewProjektInfo(&info);
    char number[24]; // room for any long
    // The number is raised before the dialog opens, so a cancelled slideshow uses one up too. The
    // first of a run gets "01", and from 100 on the text simply grows longer.
    std::snprintf(number, sizeof number, "%02ld", ++s_newSlideshowNumber);
    std::string name = settings.ProjectName + number;
    SetExtDSQ(name, true);
    std::string folder = settings.ProjectPath;
    // The record holds bare pointers into these two local strings, so both strings must stay alive
    // and unchanged until OpenNewDocument has returned.
    info.name = name.c_str();
    info.folder = folder.c_str();

    info.presetIndex = DefaultTrackPresetIndex();
    const TrackPreset* preset = GetTrackPreset(info.presetIndex);
    // Every slideshow loader refuses more than eight tracks: a slideshow with
    // more could be saved but never opened again.
    info.tracks = std::min(preset ? preset->trackCount : 0, kMaxSlideshowTracks);
    info.bits = 16;
    info.sampleFlags = kSampleInMemory;
    info.rate = (settings.Flags & kNewOptionHalfRate) ? 22050 : 44100;
    // Eight seconds in frames: 352800 at 44100 Hz, 176400 at 22050 Hz.
    info.length = 8 * info.rate;
    // Without "Use these settings for new slideshows" the user is asked.
    if (!settings.ProjectUseProperties) {
        NewSlideshowChoices choices;
        choices.name = name;
        choices.folder = folder;
        choices.trackChoice = settings.ProjectTrackChoice;
        choices.volumeChoice = settings.ProjectVolumeChoice;
        choices.rateChoice = (settings.Flags & kNewOptionHalfRate) ? 1 : 0;
        choices.channelChoice = (settings.Flags & kOptionMono) ? 1 : 0;
        // On cancel nothing has been written to the settings yet, and no document is opened.
        if (!Shell().AskNewSlideshowProperties(choices))
            return nullptr;
        settings.ProjectVolumeChoice = choices.volumeChoice;
        settings.ProjectTrackChoice = choices.trackChoice;
        // An answer outside the choice array keeps the default preset index set above.
        if (int32_t const index = PresetIndexOfTrackChoice(choices.trackChoice); index >= 0)
            info.presetIndex = index;
        preset = GetTrackPreset(info.presetIndex);
        info.tracks = std::min(preset ? preset->trackCount : 0, kMaxSlideshowTracks);
        info.rate = 44100;
        // This path sets the rate to 44100 and clears both option bits, so later slideshows made
        // without the dialog use 44100 too. The length is worked out again because it depends on
        // the rate.
        settings.Flags &= ~(kNewOptionHalfRate | kOptionMono);
        info.length = 8 * info.rate;
        name = choices.name;
        folder = choices.folder;
        settings.ProjectPath = folder;
        settings.ProjectUseProperties = choices.useForNew ? 1 : 0;
        // Assigning to the strings may have moved their text, so the pointers taken before the
        // dialog have to be set again.
        info.name = name.c_str();
        info.folder = folder.c_str();
    }

    // OpenNewDocument takes no arguments: it is given the record through GlobalNewProjekt and its
    // project is picked up from GlobalCreatedProjekt. Clearing the latter first means a failed
    // open reads as null. Both are cleared afterwards, as the record lives on this function's
    // stack.
    GlobalNewProjekt = &info;
    GlobalCreatedProjekt = nullptr;
    Editing().OpenNewDocument();
    ProjektInfo* project = GlobalCreatedProjekt;
    GlobalNewProjekt = nullptr;
    GlobalCreatedProjekt = nullptr;

    if (project) {
        project->displayType = settings.ProjectDrawMode;
        project->viewCount = 1;
        project->showGrid = 1;
        project->currentView = 0;
        project->hasFileName = 0;
        project->gridSwitch = 1;
        project->snapMode = 2;
        // A sixteenth of the length: 352800 frames give a grid of 22050. Arranger modes other than
        // 0 replace it below with the length of one SMPTE frame, such as 1764 frames at 44100 Hz
        // and 25 frames per second.
        project->gridLength = project->length / 16.0;
        project->volumeChoice = settings.ProjectVolumeChoice;
        MarkPresetTracks(project);
        Editing().FlagActiveTrackView(project);
        Editing().ResetRangeAndViews(project);
        project->arrangerMode = Engine() ? Engine()->defaultArrangerMode : 0;
        if (project->arrangerMode == 0) {
            project->displayType = 0;
            project->timeFormat = 6;
        } else {
            project->displayType = 1;
            project->timeFormat = 3;
            project->gridLength = project->rate / Video().SmpteFrameRate();
        }
        FinishNewSlideshow(project, finishFlags);
    }
    // Runs even when no project was made; only a cancelled dialog skips it.
    Audio().ResetPlaybackSpeed();
    // FIXME: the mixer's speed fader is refreshed here, and the main window's
    // menu bar redrawn, once the mixer window and the shell register their
    // services.
    return project;
}

ProjektInfo* FinishNewSlideshow(ProjektInfo* project, int32_t finishFlags)
{
    const EngineInfo* engine = Engine();
    if (!engine || engine->slideshowCount == 0 || !project)
        return nullptr;
    // kFinishNoMarkers skips the start and end markers and also the marking of the whole length.
    if (!(finishFlags & kFinishNoMarkers)) {
        EditingService& editing = Editing();
        PlayListEntry* startMarker = editing.NewCursorEntry(project, 0, "S", nullptr);
        PlayListEntry* endMarker = editing.NewCursorEntry(project, project->length, "E", nullptr);
        if (startMarker)
            startMarker->flags |= kEntryAutoMarker;
        if (endMarker)
            endMarker->flags |= kEntryAutoMarker;
        // Starts from the project's own range, so that fields of BlockRange other than start and
        // end keep their values.
        BlockRange range = project->markedRange;
        range.start = 0;
        range.end = project->length;
        editing.SetRange(project, range);
    }
    // The mixer's state of the new tracks (audible, linked master) as a
    // loaded slideshow gets it, so that its first save writes what a load
    // of that file holds.
    Audio().RefreshMixerFromProjekt(project);
    if (finishFlags & kFinishAddToDisc)
        Publishing().AddProjectToDisc(project);
    // The undo step comes last, after the markers, the range and the mixer state are in place.
    return CreateUndoProjekt(project);
}

// Bit 0x40 can only switch the grid display on, while bits 0x80 and 0x100 set their switches both
// ways. Without 0x100 snapMode keeps its value.
void ApplyNewSlideshowOptions(ProjektInfo* project, int32_t options)
{
    if (options & 0x40)
        project->showGrid = 1;
    if (options & 0x200)
        project->projektFlags |= kProjektOption40;
    project->secondDisplaySwitch = (options & 0x80) ? 1 : 0;
    if (options & 0x100) {
        project->gridSwitch = 1;
        project->snapMode = 1;
    } else {
        project->gridSwitch = 0;
    }
    if (options & 0x400)
        project->projektFlags |= kProjektLockSplitObjects;
    // The first matching bit wins, so several set bits do not combine: options 0x122 switches the
    // grid on through 0x100 and gives time format 2, because 0x2 is tested before 0x20.
    if (options & 0x2)
        project->timeFormat = 2;
    else if (options & 0x4)
        project->timeFormat = 12;
    else if (options & 0x8)
        project->timeFormat = 13;
    else if (options & 0x10)
        project->timeFormat = 16;
    else if (options & 0x20)
        project->timeFormat = 6;
    else
        project->timeFormat = 1;
}

// Depends on presetIndex already being set in the project. Presets in the list mark each track;
// for others, such as 0 and 4, the loop stops after the first track.
void MarkPresetTracks(ProjektInfo* project)
{
    if (!project)
        return;
    static constexpr int32_t kEveryTrackPresets[] = { 1, 2, 3, 8, 12, 13 };
    const bool everyTrack
        = std::find(std::begin(kEveryTrackPresets), std::end(kEveryTrackPresets), project->presetIndex)
        != std::end(kEveryTrackPresets);
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node)) {
        reinterpret_cast<SampleInfo*>(node)->trackFlags |= kTrackPresetMark;
        if (!everyTrack)
            break;
    }
}

} // namespace vistrel
