#include "editing/ObjectProcessing.h"

#include "editing/HDProjektCopy.h"
#include "editing/Markers.h"
#include "editing/MidiObjectProcessing.h"
#include "editing/Ranges.h"
#include "editing/RangesTrackViews.h"
#include "editing/Rud4Doc.h"
#include "editing/TrackObjects.h"
#include "engine/core/EngineState.h"
#include "engine/core/EscapeStopsProcessing.h"
#include "engine/core/FileIO.h"
#include "engine/core/KeepProcessing.h"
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
#include "engine/services/AudioService.h"
#include "engine/services/DspService.h"
#include "engine/services/EffectsService.h"
#include "engine/services/ShellService.h"
#include "engine/services/TempoService.h"
#include "engine/wave/SoundImport.h"
#include "engine/wave/WaveMetadata.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <strings.h>
#include <vector>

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

    constexpr int32_t kTextSaving = 1898;

    bool IsInPlaceCommand(int32_t command)
    {
        return (command >= 3020 && command <= 3023) || command == kProcessReverse
            || (command >= 33107 && command <= 33118) || command == kProcessNormalize || command == kProcessSurround;
    }

    // The processes run by a dialog the user has just confirmed, on a copy.
    bool IsSpectralCommand(int32_t command)
    {
        return command == kProcessSpectralFilter || command == kProcessVocoder || command == kProcessGater;
    }

    bool MakesNewLength(int32_t command) { return command >= kProcessResample && command <= kProcessPitchShift; }

    // The commands that change a source's samples where they lie: the
    // in-place processes and the offline plug-ins (which no history repeats).
    bool ChangesSamplesInPlace(int32_t command)
    {
        return IsInPlaceCommand(command) || command == kCommandOfflinePlugIns;
    }

    bool Cancelled() { return KeepProcessing.load() == 0; }

    // The samples of a file-backed project are the user's media file (a
    // WAVE file opened as it is, or an import kept beside its media): such
    // a project is never changed in place.
    bool PlaysUsersMedia(const ProjektInfo& project)
    {
        return (project.sampleFlags & kSampleInFile) && project.mediaFile[0] != '\0';
    }

    // The integer tempo of a resampled or stretched project.
    void SetProcessedTempo(ProjektInfo* q, const ProjektInfo& source, float factor)
    {
        if (factor > 0.0f)
            q->loopDescription.tempo
                = int16_t(int32_t(std::trunc(double(source.loopDescription.tempo) / double(factor) + 0.5)));
    }

    // Resamples or stretches `source` into a new project; null when that
    // fails (the new project is then deleted).
    ProjektInfo* ResampleInto(ProjektInfo* source, int32_t command, float factor)
    {
        ProcessCommand step;
        step.command = command;
        step.factor = factor;
        ProjektInfo* q = NewProcessedProjekt(source, step, 0);
        if (!q)
            return nullptr;
        q->markedRange.start = 0;
        q->markedRange.end = q->length;
        SetProcessedTempo(q, *source, factor);
        int32_t method = 0;
        if (!Audio().ResampleOrStretchProjekt(source, q, command, factor, method)) {
            DeleteProjekt(q);
            return nullptr;
        }
        return q;
    }

    // The pitch shift: a stretch by the factor into a new project, then a
    // resample of that by its inverse into a second one. The first stays
    // open (the closing of unused projects takes it); null on failure.
    ProjektInfo* PitchShiftInto(ProjektInfo* source, float factor, ProjektInfo** first)
    {
        if (!(factor > 0.0f))
            return nullptr;
        ProjektInfo* stretched = ResampleInto(source, kProcessTimeStretch, factor);
        if (!stretched)
            return nullptr;
        ProjektInfo* shifted = ResampleInto(stretched, kProcessResample, 1.0f / factor);
        if (!shifted) {
            DeleteProjekt(stretched);
            return nullptr;
        }
        if (first)
            *first = stretched;
        return shifted;
    }

    // Runs the command's process for `object` on `q` (a new project made
    // for it, or its source in place); gives the project the object plays
    // afterwards, or null when the process failed or was cancelled. New
    // projects made on the way are added to `made`.
    ProjektInfo* RunProcess(ProjektInfo* q, ProjektInfo* source, PlayListEntry* object, const ProcessCommand& command,
        std::vector<ProjektInfo*>& made)
    {
        switch (command.command) {
        case kCommandRenderObjectEffects:
            return Effects().RenderObjectEffects(q, object, true) ? q : nullptr;
        case kCommandOfflinePlugIns:
            return Effects().ApplyPlugInGraphOffline(q, q->markedRange.start, q->markedRange.end) ? q : nullptr;
        case kProcessResample:
        case kProcessTimeStretch: {
            SetProcessedTempo(q, *source, command.factor);
            int32_t method = 0;
            return Audio().ResampleOrStretchProjekt(source, q, command.command, command.factor, method) ? q : nullptr;
        }
        case kProcessPitchShift: {
            // q was made for the stretch; the resample makes the second.
            SetProcessedTempo(q, *source, command.factor);
            int32_t method = 0;
            if (!Audio().ResampleOrStretchProjekt(source, q, kProcessTimeStretch, command.factor, method))
                return nullptr;
            ProjektInfo* s = ResampleInto(q, kProcessResample, 1.0f / command.factor);
            if (s)
                made.push_back(s);
            return s;
        }
        case kProcessGater:
            // The gater reads the unchanged samples from the object's source.
            if (!Tempo().ApplyGater(q, object))
                return nullptr;
            return q;
        case kProcessSpectralFilter:
        case kProcessVocoder:
            // The editor the user has just confirmed, over the whole source;
            // the vocoder's result is normalised.
            if (!Dsp().ApplySpectralEditorToRange(q, 0, q->length))
                return nullptr;
            if (command.command == kProcessVocoder && !Audio().RunProjektProcess(q, kProcessNormalize))
                return nullptr;
            ++q->changeCounter;
            // Its samples are written out and its project file saved, as
            // after every other process: a slideshow is saved only with
            // sources of its own files.
            if (!SaveWaveProjektIfFlagged(q))
                return nullptr;
            return q;
        default:
            return IsInPlaceCommand(command.command) && Audio().RunProjektProcess(q, command.command) ? q : nullptr;
        }
    }

    // The source positions (at speed 1) that the selected objects of the
    // slideshow `p` playing `source` reach, clipped to [0, length): what the
    // offline plug-ins process, so that every one of them plays processed
    // sound and the rest of the source stays as it was.
    void SelectedSourceRange(ProjektInfo* p, const ProjektInfo* source, int32_t length, int32_t& start, int32_t& end)
    {
        int64_t low = length, high = 0;
        for (ListNode* t = FirstNode(&p->tracks); t; t = NextNode(t))
            for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
                const PlayListEntry* o = AsEntry(n);
                if (!(o->flags & kEntrySelected) || o->sourceProjekt != source)
                    continue;
                low = std::min<int64_t>(low, o->unstretchedSourceStart);
                high = std::max<int64_t>(high, o->unstretchedSourceEnd);
                if (o->flags & kEntryLoop) {
                    low = std::min<int64_t>(low, o->unstretchedLoopStart);
                    high = std::max<int64_t>(high, o->unstretchedLoopEnd);
                }
            }
        start = int32_t(std::clamp<int64_t>(low, 0, length));
        end = int32_t(std::clamp<int64_t>(high, start, length));
    }

    // Puts the samples of `backup` (a copy NewProcessedProjekt made before
    // an in-place pass) back into `source`, overviews included; a flagged
    // file-backed source is saved again. The change counter is as before.
    void RestoreSamples(ProjektInfo* source, ProjektInfo* backup, int32_t changeCounter)
    {
        ListNode* to = FirstNode(&source->tracks);
        for (ListNode* from = FirstNode(&backup->tracks); from && to; from = NextNode(from), to = NextNode(to)) {
            int64_t const count = int64_t(source->length) * std::max<int32_t>(AsTrack(to)->channels, 1);
            MarkBlockRange(AsTrack(to), 0, count);
            CopyTrackData(AsTrack(from), AsTrack(to), 0, 0, count, kTextSaving);
        }
        SaveWaveProjektIfFlagged(source);
        source->changeCounter = changeCounter;
        Shell().RedrawProjekt(source);
    }

    void MarkProcessed(PlayListEntry* object)
    {
        object->flags = (object->flags & ~kEntrySelected) | kEntrySelectionStashed | kEntryChanged;
    }

    // What an object played before the pass, to put it back when the
    // pass is cancelled.
    struct ObjectBefore {
        PlayListEntry* object;
        ProjektInfo* sourceProjekt;
        SampleInfo* sourceTrack;
        int32_t sourceStart, sourceEnd, loopStart, loopEnd, end;
        int32_t unstretched[4];
        explicit ObjectBefore(PlayListEntry* o)
            : object(o)
            , sourceProjekt(o->sourceProjekt)
            , sourceTrack(o->sourceTrack)
            , sourceStart(o->sourceStart)
            , sourceEnd(o->sourceEnd)
            , loopStart(o->loopStart)
            , loopEnd(o->loopEnd)
            , end(o->end)
            , unstretched { o->unstretchedSourceStart, o->unstretchedSourceEnd, o->unstretchedLoopStart,
                o->unstretchedLoopEnd }
        {
        }
        void Restore() const
        {
            if (object->sourceTrack != sourceTrack) {
                UnLockSample(object->sourceTrack);
                LockSample(sourceTrack);
            }
            object->sourceProjekt = sourceProjekt;
            object->sourceTrack = sourceTrack;
            object->sourceStart = sourceStart;
            object->sourceEnd = sourceEnd;
            object->loopStart = loopStart;
            object->loopEnd = loopEnd;
            object->end = end;
            object->unstretchedSourceStart = unstretched[0];
            object->unstretchedSourceEnd = unstretched[1];
            object->unstretchedLoopStart = unstretched[2];
            object->unstretchedLoopEnd = unstretched[3];
            object->flags |= kEntryChanged;
        }
    };

    void ReselectStashed(ProjektInfo* p)
    {
        for (ListNode* t = FirstNode(&p->tracks); t; t = NextNode(t))
            for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
                PlayListEntry* object = AsEntry(n);
                if (object->flags & kEntrySelectionStashed)
                    object->flags = (object->flags & ~kEntrySelectionStashed) | kEntrySelected;
            }
    }

} // namespace

bool IsOfflineProcessingCommand(int32_t command)
{
    return command == kCommandRenderObjectEffects || ChangesSamplesInPlace(command) || MakesNewLength(command)
        || IsSpectralCommand(command);
}

bool IsRecordableCommand(int32_t command) { return IsInPlaceCommand(command) || MakesNewLength(command); }

void RecordProcessingStep(ProjektInfo* project, int32_t command, float factor)
{
    if (!project)
        return;
    int32_t(&history)[kProcessingHistorySlots][2] = project->processingHistory;
    if (IsRecordableCommand(command))
        for (auto& slot : history) {
            if (slot[0] == kProcessingUnrepeatable)
                return;
            if (slot[0] == 0) {
                slot[0] = command;
                slot[1] = MakesNewLength(command) ? std::bit_cast<int32_t>(factor) : 0;
                return;
            }
        }
    for (auto& slot : history)
        slot[0] = slot[1] = kProcessingUnrepeatable;
}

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
    if (command.command != kCommandRenderObjectEffects && !MakesNewLength(command.command)) {
        // The process works on a copy of the samples.
        ListNode* to = FirstNode(&q->tracks);
        for (ListNode* from = FirstNode(&source->tracks); from && to; from = NextNode(from), to = NextNode(to)) {
            int64_t const count = int64_t(source->length) * std::max<int32_t>(AsTrack(from)->channels, 1);
            MarkBlockRange(AsTrack(to), 0, count);
            if (!CopyTrackData(AsTrack(from), AsTrack(to), 0, 0, count, kTextSaving)) {
                DeleteProjekt(q);
                return nullptr;
            }
        }
    }
    CopyRangeEntries(source, q, 0, source->length);
    CopyCursorEntries(source, q, 0, source->length);
    q->markedRange = source->markedRange;
    q->projektFlags |= source->projektFlags & kCarriedProjektFlags;
    std::memcpy(q->processingHistory, source->processingHistory, sizeof q->processingHistory);
    return q;
}

bool RetargetProcessedObject(
    PlayListEntry* object, ProjektInfo* newProject, int32_t offset, int32_t command, uint32_t tailFlags, float factor)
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
    } else if (command == kProcessReverse) {
        int32_t const length = p->length;
        int32_t l = length - object->unstretchedSourceEnd;
        if (l < 0 && (object->flags & kEntryLoop)) {
            int32_t const loopStart = length - object->unstretchedLoopEnd;
            int32_t const loopEnd = length - object->unstretchedLoopStart;
            if (loopStart >= 0 && loopEnd <= length && loopStart < loopEnd && length > 0) {
                object->unstretchedLoopStart = object->loopStart = loopStart;
                object->unstretchedLoopEnd = object->loopEnd = loopEnd;
                while (l < 0)
                    l += length;
            }
        }
        if (l >= 0) {
            int32_t const newEnd = object->unstretchedSourceEnd + l - object->unstretchedSourceStart;
            object->unstretchedSourceStart = object->sourceStart = l;
            object->unstretchedSourceEnd = object->sourceEnd = newEnd;
        }
        ApplyEntrySpeed(FindProjektOfEntry(object), object, false);
    } else if (command == kProcessResample || command == kProcessTimeStretch) {
        auto scale = [factor = double(factor)](int32_t v) { return int32_t(std::trunc(double(v) * factor)); };
        object->sourceStart = scale(object->sourceStart);
        object->sourceEnd = scale(object->sourceEnd);
        object->loopStart = scale(object->loopStart);
        object->loopEnd = scale(object->loopEnd);
        object->end = int32_t(std::trunc(double(object->end - object->start) * double(factor) + object->start));
        object->unstretchedSourceStart = scale(object->unstretchedSourceStart);
        object->unstretchedSourceEnd = scale(object->unstretchedSourceEnd);
        object->unstretchedLoopStart = scale(object->unstretchedLoopStart);
        object->unstretchedLoopEnd = scale(object->unstretchedLoopEnd);
    }
    UnLockSample(object->sourceTrack);
    object->sourceTrack = newTrack;
    LockSample(newTrack);
    return true;
}

ProcessOutcome ProcessSelectedObjectSources(ProcessCommand& command, bool redraw)
{
    ProcessOutcome outcome;
    ProjektInfo* p = command.project;
    if (!p || p->kind != kProjektSlideshow || !IsOfflineProcessingCommand(command.command))
        return outcome;
    // The processes change samples that playback reads.
    Audio().StopPlayback();
    ClearTrackChangeCounters(p);
    // Escape stops the pass; the objects and their sources stay as they were.
    EscapeStopsProcessing const escapeStops;
    std::vector<ObjectBefore> before;
    std::vector<ProjektInfo*> made;
    bool cancelled = false;
    for (ListNode* t = FirstNode(&p->tracks); t && !cancelled; t = NextNode(t)) {
        for (ListNode* n = FirstNode(&AsTrack(t)->playList); n && !cancelled; n = NextNode(n)) {
            PlayListEntry* object = AsEntry(n);
            if (!(object->flags & kEntrySelected))
                continue;
            ++AsTrack(t)->redrawCounter;
            double const speed = GetEntrySpeed(object);
            ProjektInfo* source = object->sourceProjekt;
            uint32_t tail = 0;
            if (command.command == kCommandRenderObjectEffects) {
                command.factor = float(speed);
                if (source && Effects().ObjectHasActiveTailEffect(*object)
                    && std::abs(int64_t(source->length) - int64_t(std::trunc(speed * object->sourceEnd))) < 5)
                    tail = kProcessTail;
            }
            // A MIDI source has no sound to process.
            if (source && (uint32_t(source->projektFlags) & kProjektMidi))
                continue;
            if (!source || !(source->sampleFlags & (kSampleInMemory | kSampleInFile))) {
                ++outcome.failed;
                continue;
            }
            bool const inPlace = (source->sampleFlags & kSampleInFile) && ChangesSamplesInPlace(command.command)
                && (command.command == kProcessNormalize || (Settings().Flags & kOptionProcessInPlace))
                && !PlaysUsersMedia(*source);
            KeepProcessing = 1;
            ProjektInfo* q = inPlace ? source : NewProcessedProjekt(source, command, tail);
            // A pass in place keeps a copy of the samples it changes, to put
            // back when it is stopped half way.
            ProjektInfo* backup = inPlace ? NewProcessedProjekt(source, command, 0) : nullptr;
            if (!q || (inPlace && !backup)) {
                if (q && q != source)
                    DeleteProjekt(q);
                if (Cancelled()) {
                    cancelled = true;
                    break;
                }
                ++outcome.failed;
                continue;
            }
            if (q != source)
                made.push_back(q);
            if (Cancelled()) {
                if (backup)
                    DeleteProjekt(backup);
                cancelled = true;
                break;
            }
            q->markedRange.start = 0;
            q->markedRange.end = q->length;
            if (command.command == kCommandOfflinePlugIns)
                SelectedSourceRange(p, source, q->length, q->markedRange.start, q->markedRange.end);
            int32_t const sourceChanges = source->changeCounter;
            ProjektInfo* result = RunProcess(q, source, object, command, made);
            if (backup) {
                if (!result)
                    RestoreSamples(source, backup, sourceChanges);
                DeleteProjekt(backup);
            }
            if (!result && Cancelled()) {
                cancelled = true;
                break;
            }
            // A process that could not do all of its work leaves the object
            // as it was: a half-processed copy is no result.
            before.emplace_back(object);
            if (!result
                || !RetargetProcessedObject(object, result, 0, command.command, tail, command.factor)) {
                before.pop_back();
                ++outcome.failed;
                continue;
            }
            MarkProcessed(object);
            ++outcome.processed;
            if (std::find(outcome.results.begin(), outcome.results.end(), result) == outcome.results.end())
                outcome.results.push_back(result);
            // Every other selected object of the same source plays the result.
            for (ListNode* ot = FirstNode(&p->tracks); ot; ot = NextNode(ot))
                for (ListNode* on = FirstNode(&AsTrack(ot)->playList); on; on = NextNode(on)) {
                    PlayListEntry* other = AsEntry(on);
                    if (other == object || !(other->flags & kEntrySelected) || other->sourceProjekt != source)
                        continue;
                    ++AsTrack(ot)->redrawCounter;
                    before.emplace_back(other);
                    if (RetargetProcessedObject(other, result, 0, command.command, tail, command.factor)) {
                        MarkProcessed(other);
                        ++outcome.processed;
                    } else {
                        before.pop_back();
                    }
                }
        }
    }
    if (cancelled) {
        for (auto it = before.rbegin(); it != before.rend(); ++it)
            it->Restore();
        outcome.processed = 0;
        outcome.results.clear();
    }
    ReselectStashed(p);
    // The new projects that no object plays (a cancel's or a failure's).
    for (ProjektInfo* q : made)
        if (!ProjektIsInUse(q))
            DeleteProjekt(q);
    if (outcome.processed == 0) {
        if (cancelled && redraw)
            Shell().RedrawTrackRange(p, 0, p->trackCount - 1);
        return outcome;
    }
    if (redraw)
        Shell().RedrawTrackRange(p, 0, p->trackCount - 1);
    ++p->changeCounter;
    CreateUndoProjekt(p);
    CloseUnusedProjekts();
    return outcome;
}

ProcessOutcome ProcessSelectedObjects(ProcessCommand& command, bool redraw)
{
    if (IsMidiObjectCommand(command.command))
        return ProcessSelectedMidiObjects(command, redraw);
    ProcessOutcome const outcome = ProcessSelectedObjectSources(command, redraw);
    ProjektInfo* p = command.project;
    if (outcome.processed == 0 || !p)
        return outcome;
    // Each processed source is recorded once, however many selected
    // objects play it.
    for (ProjektInfo* result : outcome.results)
        RecordProcessingStep(result, command.command, command.factor);
    return outcome;
}

ProjektInfo* ProcessProjektOffline(ProjektInfo* project, int32_t command, float factor)
{
    if (!project || project->kind != kProjektWave || !IsRecordableCommand(command))
        return nullptr;
    project->markedRange.start = 0;
    project->markedRange.end = project->length;
    ProjektInfo* result = nullptr;
    std::vector<ProjektInfo*> made;
    if (command == kProcessPitchShift) {
        ProjektInfo* first = nullptr;
        result = PitchShiftInto(project, factor, &first);
        if (first)
            DeleteProjekt(first);
    } else if (MakesNewLength(command)) {
        result = ResampleInto(project, command, factor);
    } else {
        // A user's media file is never rewritten: its samples are processed
        // in a numbered copy.
        ProjektInfo* q = project;
        if (PlaysUsersMedia(*project)) {
            ProcessCommand copy;
            copy.command = command;
            q = NewProcessedProjekt(project, copy, 0);
            if (!q)
                return nullptr;
            q->markedRange.start = 0;
            q->markedRange.end = q->length;
        }
        if (Audio().RunProjektProcess(q, command))
            result = q;
        else if (q != project)
            DeleteProjekt(q);
    }
    if (!result)
        return nullptr;
    if (result != project) {
        result->fileTableIndex = project->fileTableIndex;
        project->fileTableIndex = -1;
    }
    result->mediaFile[0] = '\0';
    return result;
}

double GetObjectVolumeDb(const PlayListEntry* object)
{
    if (!object)
        return 0.0;
    if (object->volume <= 0)
        return kVolumeFloorDb;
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

void SetObjectVolumeStep(PlayListEntry* object, int32_t command)
{
    static constexpr double kSteps[] = { 20.0, 12.0, 6.0, 3.0, 0.0, -3.0, -6.0, -12.0, -20.0 };
    if (!object)
        return;
    if (command >= kProcessVolumeFirst && command <= kProcessVolumeLast)
        SetObjectVolumeDb(object, kSteps[command - kProcessVolumeFirst], false);
    else if (command == kProcessVolumeUnfinished)
        MessageBoxText("Not yet implemented.");
}

} // namespace vistrel
