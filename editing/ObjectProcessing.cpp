#include "editing/ObjectProcessing.h"

#include "editing/HDProjektCopy.h"
#include "editing/Markers.h"
#include "editing/Ranges.h"
#include "editing/RangesTrackViews.h"
#include "editing/Rud4Doc.h"
#include "editing/TrackObjects.h"
#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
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
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/EffectsService.h"
#include "engine/services/ShellService.h"
#include "engine/wave/WaveMetadata.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <strings.h>

namespace vistrel {

namespace {

    /// Four beats at 44100 Hz, divided by the tempo: the tail of an effect.
    constexpr double kTailBeatsSamples = 10584000.0;
    constexpr uint32_t kProjektMidi = 0x8;
    /// Project flags a processed project takes over from its source.
    constexpr int32_t kCarriedProjektFlags = 0x800000 | 0x1000000;
    constexpr int32_t kNumberedNames = 1000;

    bool OutsideUnity(double factor) { return factor < 0.99999 || factor > 1.00001; }

    // The tempo a tail is measured in: the whole beats of the project's loop
    // description when above 0, else its tempo.
    double TailTempo(const ProjektInfo& project)
    {
        return project.loopDescription.tempo > 0 ? double(project.loopDescription.tempo) : project.tempo;
    }

    // The four beats of a tail at `speed`; a project without a tempo (0 or
    // below) counts as 120 beats per minute. 0 without a usable speed.
    int32_t TailSamples(double tempo, double speed)
    {
        double const beats = (tempo > 0.0 ? tempo : kDefaultTempo) * speed;
        return beats > 0.0 ? int32_t(std::trunc(kTailBeatsSamples / beats)) : 0;
    }

    void CopyText(char* target, size_t bytes, const char* source) { std::snprintf(target, bytes, "%s", source); }

    // Runs the command's process on `q` for `object`; true when it did all
    // of its work.
    bool RunProcess(ProjektInfo* q, PlayListEntry* object, const ProcessCommand& command)
    {
        switch (command.command) {
        case kCommandRenderObjectEffects: return Effects().RenderObjectEffects(q, object, true);
        default: return false;
        }
    }

    void MarkProcessed(PlayListEntry* object)
    {
        object->flags = (object->flags & ~kEntrySelected) | kEntrySelectionStashed | kEntryChanged;
    }

} // namespace

bool IsOfflineProcessingCommand(int32_t command) { return command == kCommandRenderObjectEffects; }

bool MakeNumberedProjektName(
    int32_t sampleFlags, const std::string& originName, std::string& folder, std::string& nameOut)
{
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    std::string base = GetFileNameOfPath(originName);
    if (size_t const dot = base.rfind('.'); dot != std::string::npos)
        base.erase(dot);
    bool const fileBacked = (sampleFlags & kSampleInFile) != 0;
    for (int32_t i = 0; i < kNumberedNames; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%03d", int(i));
        std::string const candidate = base + number;
        uint32_t attributes = 0;
        if (GetFileAttribs(JoinPath(folder, candidate + ".hdp"), attributes) == 0)
            continue;
        std::string const name = candidate + (fileBacked ? ".hdp" : ".wav");
        bool taken = false;
        for (ListNode* n = FirstNode(&Engine()->waveProjekts); n && !taken; n = NextNode(n)) {
            const ProjektInfo* open = AsProjekt(n);
            taken = strcasecmp(open->name, name.c_str()) == 0 && strcasecmp(open->folder, folder.c_str()) == 0;
        }
        if (!taken) {
            nameOut = name;
            return true;
        }
    }
    return false;
}

ProjektInfo* NewProcessedProjekt(ProjektInfo* source, const ProcessCommand& command, uint32_t tailFlags)
{
    if (!source)
        return nullptr;
    int64_t length = source->length;
    if (command.command == kCommandRenderObjectEffects) {
        double const speed = command.factor;
        if (speed > 0.0 && OutsideUnity(speed))
            length = int64_t(std::trunc(double(source->length) / speed + 1.0));
        if (tailFlags & kProcessTail)
            length += TailSamples(TailTempo(*source), speed);
    } else if (command.command >= 33133 && command.command <= 33135) {
        // Resampled or stretched: the factor's share of the length.
        length = int64_t(std::trunc(double(command.factor) * double(source->length) + 1.0));
    }
    if (length < 0 || length > std::numeric_limits<int32_t>::max())
        return nullptr;

    std::string folder = Settings().HDDirectory;
    std::string name;
    if (!MakeNumberedProjektName(source->sampleFlags,
            source->originFileName[0] ? source->originFileName : source->name, folder, name))
        return nullptr;

    const SampleInfo* first = FirstTrack(source);
    NewProjektInfo info;
    InitNewProjektInfo(&info);
    info.length = int32_t(length);
    info.bits = first ? first->bitsPerSample : 16;
    // The new project's samples are written by the process: no existing
    // file is opened or kept.
    info.sampleFlags = source->sampleFlags & ~(kSampleOpenExisting | kSampleKeepFile);
    info.tracks = source->trackCount;
    info.name = name.c_str();
    info.folder = folder.c_str();
    info.kind = kProjektWave;
    info.windowFlag = 1;
    info.rate = source->rate;
    ProjektInfo* q = CreateProjekt(&info, 0);
    if (!q) {
        ShowCannotOpenProjekt();
        return nullptr;
    }
    // Each track of a left and right pair keeps its side.
    for (int32_t i = 0; i < source->trackCount && i < q->trackCount; ++i)
        TrackAt(q, i)->sampleFlags |= TrackAt(source, i)->sampleFlags & (kSampleLeft | kSampleRight);
    CopyText(q->cdFile, sizeof q->cdFile, source->cdFile);
    CopyInfoTexts(q, source);
    CopyText(q->originFileName, sizeof q->originFileName, source->originFileName);
    ResetRangeAndViews(q);
    CopyTrackViews(q, source);
    CopyRangeEntries(source, q, 0, source->length);
    CopyCursorEntries(source, q, 0, source->length);
    q->markedRange = source->markedRange;
    q->projektFlags |= source->projektFlags & kCarriedProjektFlags;
    return q;
}

bool RetargetProcessedObject(
    PlayListEntry* object, ProjektInfo* newProject, int32_t offset, int32_t command, uint32_t tailFlags)
{
    ProjektInfo* p = object ? object->sourceProjekt : nullptr;
    SampleInfo* newTrack = nullptr;
    if (p && newProject)
        for (int32_t i = 0; i < p->trackCount && i < newProject->trackCount; ++i)
            if (TrackAt(p, i) == object->sourceTrack) {
                newTrack = TrackAt(newProject, i);
                break;
            }
    if (!newTrack) {
        MessageBoxText("Trouble while Changing Objects");
        return false;
    }
    object->sourceProjekt = newProject;
    object->sourceStart += offset;
    object->sourceEnd += offset;
    object->loopStart += offset;
    object->loopEnd += offset;
    if (command == kCommandRenderObjectEffects) {
        double const speed = GetEntrySpeed(object);
        if (tailFlags & kProcessTail) {
            double const tempo = newProject->loopDescription.tempo > 0 ? double(newProject->loopDescription.tempo)
                                                                       : std::trunc(newProject->tempo);
            int32_t const tail = TailSamples(tempo, speed);
            object->sourceEnd += tail;
            object->loopEnd += tail;
            object->end += tail;
        }
        object->unstretchedLoopStart = object->loopStart;
        object->unstretchedLoopEnd = object->loopEnd;
        object->unstretchedSourceStart = object->sourceStart;
        object->unstretchedSourceEnd = object->sourceEnd;
        if (speed > 0.0 && OutsideUnity(speed)) {
            newProject->loopDescription.tempo = int32_t(std::trunc(speed * newProject->loopDescription.tempo));
            object->unstretchedLoopStart = int32_t(object->unstretchedLoopStart / speed);
            object->unstretchedLoopEnd = int32_t(object->unstretchedLoopEnd / speed);
            object->unstretchedSourceStart = int32_t(object->unstretchedSourceStart / speed);
            object->unstretchedSourceEnd = int32_t(object->unstretchedSourceEnd / speed);
        }
    }
    UnLockSample(object->sourceTrack);
    object->sourceTrack = newTrack;
    LockSample(newTrack);
    return true;
}

ProcessOutcome ProcessSelectedObjects(ProcessCommand& command, bool redraw)
{
    ProcessOutcome outcome;
    ProjektInfo* p = command.project;
    if (!p || p->kind != kProjektSlideshow || !IsOfflineProcessingCommand(command.command))
        return outcome;
    ClearTrackChangeCounters(p);
    for (ListNode* t = FirstNode(&p->tracks); t; t = NextNode(t)) {
        for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
            PlayListEntry* object = AsEntry(n);
            if (!(object->flags & kEntrySelected))
                continue;
            ++AsTrack(t)->redrawCounter;
            double const speed = GetEntrySpeed(object);
            command.factor = float(speed);
            ProjektInfo* source = object->sourceProjekt;
            uint32_t tail = 0;
            if (command.command == kCommandRenderObjectEffects && source
                && Effects().ObjectHasActiveTailEffect(*object)
                && std::abs(int64_t(source->length) - int64_t(std::trunc(speed * object->sourceEnd))) < 5)
                tail = kProcessTail;
            // A MIDI source has no sound to process.
            if (source && (uint32_t(source->projektFlags) & kProjektMidi))
                continue;
            if (!source || !(source->sampleFlags & (kSampleInMemory | kSampleInFile))) {
                ++outcome.failed;
                continue;
            }
            ProjektInfo* q = NewProcessedProjekt(source, command, tail);
            if (!q) {
                ++outcome.failed;
                continue;
            }
            q->markedRange.start = 0;
            q->markedRange.end = q->length;
            // A process that could not do all of its work leaves the object
            // as it was: a half-processed copy is no result.
            if (!RunProcess(q, object, command) || !RetargetProcessedObject(object, q, 0, command.command, tail)) {
                DeleteProjekt(q);
                ++outcome.failed;
                continue;
            }
            MarkProcessed(object);
            ++outcome.processed;
            // Every other selected object of the same source plays the result.
            for (ListNode* ot = FirstNode(&p->tracks); ot; ot = NextNode(ot))
                for (ListNode* on = FirstNode(&AsTrack(ot)->playList); on; on = NextNode(on)) {
                    PlayListEntry* other = AsEntry(on);
                    if (other == object || !(other->flags & kEntrySelected) || other->sourceProjekt != source)
                        continue;
                    ++AsTrack(ot)->redrawCounter;
                    if (RetargetProcessedObject(other, q, 0, command.command, tail)) {
                        MarkProcessed(other);
                        ++outcome.processed;
                    }
                }
        }
    }
    for (ListNode* t = FirstNode(&p->tracks); t; t = NextNode(t))
        for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
            PlayListEntry* object = AsEntry(n);
            if (object->flags & kEntrySelectionStashed)
                object->flags = (object->flags & ~kEntrySelectionStashed) | kEntrySelected;
        }
    if (outcome.processed == 0)
        return outcome;
    if (redraw)
        Shell().RedrawTrackViews(p, 0, 2);
    ++p->changeCounter;
    CreateUndoProjekt(p);
    CloseUnusedProjekts();
    return outcome;
}

double GetObjectVolumeDb(const PlayListEntry* object)
{
    if (!object || object->volume <= 0)
        return 0.0;
    return 20.0 * std::log10(double(object->volume) / 65535.0);
}

void SetObjectVolumeDb(PlayListEntry* object, double decibels, bool resetPan)
{
    if (!object)
        return;
    auto const volume = int32_t(std::trunc(std::pow(10.0, decibels * 0.05) * 65535.0));
    if (volume != object->volume) {
        object->volume = volume;
        object->flags |= kEntryChanged;
        Shell().RedrawDirtyTrackViews(FindProjektOfEntry(object));
    }
    if (resetPan)
        object->balance = 0.0f;
}

} // namespace vistrel
