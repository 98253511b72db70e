/*
 * Carries out the commands for time format, grid raster and tempo, and tells which menu entries
 * are checked. A raster index of 0 to 6 picks a musical division, 7 the SMPTE frame grid and 8 the
 * time grid. The raster and tempo commands write the project's fields, derive gridLength in
 * samples from them and then redraw. The frame rate is held by the video service, not the project,
 * so it must be set before a frame grid length is computed.
 */
#include "editing/RasterCommands.h"

#include "editing/DocumentWindowService.h"
#include "editing/Rud4Doc.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"

#include <iterator>

namespace vistrel {

namespace {

    // Preset ids run from here to 33449, which is 200; the next id is the "Other..." command.
    constexpr uint32_t kFirstTempoCommand = 33435;
    constexpr uint32_t kOtherTempoCommand = 33450;
    // Raster index i has id 33451 + i, so index 8 is 33459.
    constexpr uint32_t kFirstRasterCommand = 33451;
    constexpr double kHighestSteppedTempo = 200.0;
    constexpr double kLowestSteppedTempo = 60.0;
    constexpr double kTempoStep = 10.0;
    // "Other..." is checked at this tempo only.
    constexpr double kOtherTempo = 210.0;
    constexpr int32_t kFormatSmpte = 3;
    constexpr int32_t kFormatBarsBeats = 6;
    constexpr int32_t kFormatMsCode = 9;
    constexpr int32_t kRasterSmpte = 7;
    constexpr int32_t kRasterTime = 8;
    // The position is the raster index, so the table must keep exactly kRasterSmpte entries;
    // SetRaster indexes it with anything below that.
    constexpr int32_t kDivisions[] = { 1, 2, 4, 6, 8, 12, 16 };

    double MusicalGridLength(const ProjektInfo* project)
    {
        // In samples: rate 44100, division 4 and tempo 120 give 22050. The result goes stale when
        // any of the three changes, so each setter recomputes it.
        return double(project->rate) * 240.0 / (double(project->gridDivision) * project->tempo);
    }

    // Samples per frame: 44100 at 25 frames per second gives 1764.
    double SmpteGridLength(const ProjektInfo* project) { return double(project->rate) / Video().SmpteFrameRate(); }

    // Expects tempo and gridLength to be updated already, as both callers do.
    void ShowTempoChange(ProjektInfo* project)
    {
        UpdateGridDisplay(project);
        Shell().RedrawProjekt(project);
        DocumentWindows().FocusProjektView(project);
        ShowTempo(project);
    }

} // namespace

// Codes 12, 13 and 16 are stored as format 3 plus a frame rate. Other codes, 3 included, are
// stored unchanged and leave the rate alone. Neither gridLength nor the display is updated here.
void SetTimeFormat(ProjektInfo* project, int32_t code)
{
    if (!project)
        return;
    switch (code) {
    case 12:
        project->timeFormat = kFormatSmpte;
        Video().SetSmpteFrameRate(24.0);
        break;
    case 13:
        project->timeFormat = kFormatSmpte;
        Video().SetSmpteFrameRate(25.0);
        break;
    case 16:
        project->timeFormat = kFormatSmpte;
        Video().SetSmpteFrameRate(30.0);
        break;
    default:
        project->timeFormat = code;
        break;
    }
}

void SetTimeFormatFromMenu(ProjektInfo* project, int32_t code)
{
    if (!project)
        return;
    if (code == kFormatSmpte) {
        switch (Settings().SyncSMPTEType) {
        case 2:
            project->timeFormat = 16;
            Video().SetSmpteFrameRate(30.0);
            break;
        case 3:
            project->timeFormat = 14;
            Video().SetSmpteFrameRate(30.0);
            break;
        case 4:
            project->timeFormat = 13;
            Video().SetSmpteFrameRate(25.0);
            break;
        case 5:
            project->timeFormat = 12;
            Video().SetSmpteFrameRate(24.0);
            break;
        case 6:
            project->timeFormat = 15;
            Video().SetSmpteFrameRate(30.0);
            break;
        // Any other sync type leaves both format and frame rate as they were.
        default:
            break;
        }
    } else if (code == kFormatMsCode) {
        project->timeFormat = kFormatMsCode;
        Video().SetSmpteFrameRate(1000.0);
    } else {
        project->timeFormat = code;
    }
    if (project->showGrid && (project->kind == kProjektWave || project->kind == kProjektSlideshow))
        Shell().RedrawProjekt(project);
}

int32_t GetRasterIndex(const ProjektInfo* project)
{
    if (!project)
        return -1;
    // SMPTE and time grids can share format 3, so snapMode tells them apart: SetRaster stores 2
    // for index 7 and 1 for index 8.
    if (project->gridSwitch == 0 || project->timeFormat != kFormatBarsBeats)
        return project->snapMode == 2 ? kRasterSmpte : kRasterTime;
    for (int32_t i = 0; i < int32_t(std::size(kDivisions)); ++i)
        if (kDivisions[i] == project->gridDivision)
            return i;
    // A division outside the table has no index, so no raster entry is checked.
    return -1;
}

void SetRaster(ProjektInfo* project, int32_t index)
{
    if (!project || index < 0 || index > kRasterTime)
        return;
    if (index < kRasterSmpte) {
        project->gridDivision = kDivisions[index];
        SetTimeFormat(project, kFormatBarsBeats);
        project->snapMode = 2;
        project->gridLength = MusicalGridLength(project);
    } else if (index == kRasterSmpte) {
        // Code 13 sets 25 frames per second, which SmpteGridLength reads two lines on; swapping
        // the steps would use the old rate.
        SetTimeFormat(project, 13);
        project->snapMode = 2;
        project->gridLength = SmpteGridLength(project);
    } else {
        // Shares the SMPTE format with index 7, but the grid length comes from the tempo and the
        // last chosen division.
        SetTimeFormat(project, 13);
        project->snapMode = 1;
        project->gridLength = MusicalGridLength(project);
    }
    project->showGrid = 1;
    project->gridSwitch = 1;
    Shell().RedrawProjekt(project);
    DocumentWindows().FocusProjektView(project);
    ShowGridMode(project, index);
}

void SetRasterOfCurrentProjekt(int32_t index)
{
    ProjektInfo* project = CurrentProjekt;
    // There is no upper limit: every index above 7 takes the time grid branch.
    if (!project || index < 0)
        return;
    project->showGrid = 1;
    if (index < kRasterSmpte) {
        project->gridDivision = kDivisions[index];
        project->gridSwitch = 1;
        SetTimeFormat(project, kFormatBarsBeats);
        project->gridLength = MusicalGridLength(project);
    } else if (index == kRasterSmpte) {
        project->gridSwitch = 1;
        // Passing 3 rather than 13 keeps the frame rate in force, where SetRaster forces 25.
        SetTimeFormat(project, kFormatSmpte);
        project->gridLength = SmpteGridLength(project);
    } else {
        project->gridSwitch = 0;
        SetTimeFormat(project, kFormatSmpte);
        project->gridLength = MusicalGridLength(project);
    }
    Shell().RedrawProjekt(project);
    DocumentWindows().FocusProjektView(project);
}

// Id 33441 gives 60 + 10 x 6 = 120. The subtraction is unsigned, so an id below the first preset
// would wrap to a huge tempo.
double TempoOfPresetCommand(uint32_t id) { return 60.0 + 10.0 * double(id - kFirstTempoCommand); }

void SetTempoCommand(ProjektInfo* project, uint32_t id)
{
    if (!project)
        return;
    if (id == kOtherTempoCommand) {
        // The dialog works on a copy, so the project's tempo changes only when AskTempo returns
        // true. The grid is switched on and redrawn either way.
        double tempo = project->tempo;
        if (DocumentWindows().AskTempo(project, tempo))
            project->tempo = tempo;
    } else {
        project->tempo = TempoOfPresetCommand(id);
    }
    project->showGrid = 1;
    project->gridSwitch = 1;
    project->gridLength = MusicalGridLength(project);
    ShowTempoChange(project);
}

void StepTempo(ProjektInfo* project, int32_t step)
{
    if (!project)
        return;
    // The limit applies to the tempo before the step: 200 stays put, while 195 still goes to 205.
    // Only the sign of step counts, and 0 acts as a step down.
    if (step > 0 ? !(project->tempo < kHighestSteppedTempo) : !(project->tempo > kLowestSteppedTempo))
        return;
    project->showGrid = 1;
    project->gridSwitch = 1;
    project->tempo += step > 0 ? kTempoStep : -kTempoStep;
    project->gridLength = MusicalGridLength(project);
    ShowTempoChange(project);
    DocumentWindows().ResetShownSpeedFactor();
}

void StepRaster(ProjektInfo* project, int32_t step)
{
    if (!project)
        return;
    const int32_t g = GetGridMode(project);
    // Stays -1 for a step of 0, below index 0 or above index 8, and the call then changes nothing.
    int32_t index = -1;
    if (step < 0 && g > 0)
        index = g - 1;
    else if (step > 0 && g < kRasterTime)
        index = g + 1;
    if (index < 0)
        return;
    SetRasterOfCurrentProjekt(index);
    // Needed here because SetRasterOfCurrentProjekt, unlike SetRaster, does not report the grid
    // mode.
    ShowGridMode(project, index);
}

void SetGridSwitch(ProjektInfo* project, int32_t value)
{
    if (project)
        project->gridSwitch = value;
}

void ToggleGridSwitch(ProjektInfo* project)
{
    if (!project)
        return;
    // Any nonzero value turns to 0, so values stored by SetGridSwitch toggle properly too.
    project->gridSwitch = project->gridSwitch ? 0 : 1;
    if (project->showGrid)
        Shell().RedrawProjekt(project);
}

bool IsTimeFormatChecked(const ProjektInfo* project, uint32_t id)
{
    if (!project)
        return false;
    // The exact comparisons below work because 24, 25 and 30 are set as literals that a double
    // holds exactly.
    const double rate = Video().SmpteFrameRate();
    switch (id) {
    case 32884:
        return project->timeFormat == 1;
    case 32885:
        return project->timeFormat == 2;
    case 32889:
        return project->timeFormat == kFormatBarsBeats;
    case 32886:
        return project->timeFormat == kFormatSmpte && rate == 24.0;
    case 32887:
        return project->timeFormat == kFormatSmpte && rate == 25.0;
    case 32888:
        return project->timeFormat == kFormatSmpte && rate == 30.0;
    default:
        return false;
    }
}

bool IsTempoChecked(const ProjektInfo* project, uint32_t id)
{
    if (!project)
        return false;
    if (id == kOtherTempoCommand)
        return project->tempo == kOtherTempo;
    // Presets are whole numbers, so equality is exact; a tempo of 125 checks none of them.
    return TempoOfPresetCommand(id) == project->tempo;
}

bool IsRasterChecked(const ProjektInfo* project, uint32_t id)
{
    const int32_t index = GetRasterIndex(project);
    // The sign test must come first: -1 converted to unsigned would wrap the sum to 33450, the id
    // of the "Other..." tempo command.
    return index >= 0 && id == kFirstRasterCommand + uint32_t(index);
}

} // namespace vistrel
