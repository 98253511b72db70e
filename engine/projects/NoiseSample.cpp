/*
 * Finds, makes and closes the single project that holds the noise sample. CreateNoiseSample first
 * closes an open one, then builds a file-backed project shaped like the source, renames it, marks
 * its whole length and locks its first track. CloseNoiseSample undoes that lock before closing, so
 * a noise sample should be closed through it.
 */
#include "engine/projects/NoiseSample.h"

#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/EditingService.h"
#include "platform/ProgramFolder.h"

#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace vistrel {

namespace {

    constexpr long kNoiseSampleStaysOpen = 1978;

    // Gives the first match in list order; null also while there is no engine.
    ProjektInfo* FindWaveProjektNamed(const char* name)
    {
        EngineInfo* engine = Engine();
        if (!engine)
            return nullptr;
        for (ListNode* n = FirstNode(&engine->waveProjekts); n; n = NextNode(n))
            if (strcasecmp(AsProjekt(n)->name, name) == 0)
                return AsProjekt(n);
        return nullptr;
    }

} // namespace

const char* NoiseSampleName() { return "NoiseSample"; }
const char* NoiseSampleFolderName() { return "NoisePrintSamples"; }

ProjektInfo* FindNoiseSample()
{
    if (ProjektInfo* project = FindWaveProjektNamed(NoiseSampleName()))
        return project;
    // CreateNoiseSample renames its project to this longer form, so this second search is the one
    // that finds a finished noise sample.
    return FindWaveProjektNamed((std::string(NoiseSampleName()) + ".HDP").c_str());
}

ProjektInfo* CreateNoiseSample(ProjektInfo* source, int32_t length)
{
    if (!source)
        return nullptr;
    if (ProjektInfo* open = FindNoiseSample()) {
        CloseNoiseSample(open);
        // CloseNoiseSample reports no result, so a second search tells whether the project is
        // gone.
        if (FindNoiseSample()) {
            MessageBoxId(kNoiseSampleStaysOpen, 0);
            return nullptr;
        }
    }
    std::filesystem::path const folder = ProgramFolder() / NoiseSampleFolderName();
    std::error_code ignored;
    // The error_code form does not throw; a failure is not reported at this point.
    std::filesystem::create_directories(folder, ignored);
    std::string const folderText = folder.string();
    const SampleInfo* first = FirstTrack(source);
    NewProjektInfo info;
    InitNewProjektInfo(&info);
    info.tracks = source->trackCount;
    info.kind = source->kind;
    info.rate = source->rate;
    info.tempo = source->tempo;
    info.tickBase = source->tickBase;
    info.length = length;
    // Only a wave source passes a name to the creation; the final name is written into the project
    // afterwards in either case.
    info.name = source->kind == kProjektWave ? NoiseSampleName() : nullptr;
    info.bits = first ? first->bitsPerSample : 16;
    // Keeps the source's other format bits but swaps its storage bits: even a source held in
    // memory gives tracks in files with a WAVE header. A source without tracks supplies its own
    // flags and 16 bits.
    info.sampleFlags = ((first ? first->sampleFlags : source->sampleFlags)
                           & ~(kSampleKeepFile | kSampleInMemory | kSampleOpenExisting))
        | kSampleInFile | kSampleWaveHeader;
    // The record only points to the text, so folderText must outlive CreateProjekt.
    info.folder = folderText.c_str();
    ProjektInfo* project = CreateProjekt(&info, 0);
    if (!project)
        return nullptr;
    std::snprintf(project->name, sizeof project->name, "%s.HDP", NoiseSampleName());
    project->rate = source->rate;
    Editing().FlagActiveTrackView(project);
    Editing().ResetRangeAndViews(project);
    MarkProjektRange(project, 0, project->length);
    LockSample(FirstTrack(project));
    return project;
}

void CloseNoiseSample(ProjektInfo* project)
{
    if (!project)
        return;
    // The unlock comes first, while the project and its track still exist.
    UnLockSample(FirstTrack(project));
    Editing().CloseProjekt(project);
}

} // namespace vistrel
