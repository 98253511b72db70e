#include "audio/RecordedTakes.h"

#include "editing/Markers.h"
#include "editing/PlaceSources.h"
#include "editing/Ranges.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Overview.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/TrackFiles.h"
#include "engine/samples/Tracks.h"
#include "engine/services/EditingService.h"
#include "platform/Clock.h"
#include "platform/ui/KeyTracker.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <strings.h>

namespace vistrel {

namespace {

    RecordWindow* s_window = nullptr;
    TakeSettings s_takeSettings;

    constexpr int32_t kOptionsPlayAlong = 0x4 | 0x8 | 0x200;
    constexpr uint32_t kObjectRecordedTake = 0x40;

    bool PlayAlong() { return (Settings().Flags & kOptionsPlayAlong) != 0; }
    bool IntoArrangement() { return (Settings().Flags & kOptionRecordIntoArrangement) || s_takeSettings.intoArrangement; }

    std::string FileNamePart(const std::string& name)
    {
        std::string stem = std::filesystem::path(name).filename().string();
        std::size_t const dot = stem.rfind('.');
        return dot == std::string::npos ? stem : stem.substr(0, dot);
    }

    bool TakeNameTaken(const std::string& stem, const std::string& folder)
    {
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::path(folder) / (stem + ".WAV"), ec))
            return true;
        EngineInfo* engine = Engine();
        if (!engine)
            return false;
        for (ListNode* n = FirstNode(&engine->waveProjekts); n; n = NextNode(n)) {
            ProjektInfo const* p = AsProjekt(n);
            if (strcasecmp(FileNamePart(p->name).c_str(), stem.c_str()) == 0)
                return true;
        }
        return false;
    }

    /// The take project's folder: the set folder, else the host's.
    std::string TakeFolder(const ProjektInfo* host)
    {
        if (!s_takeSettings.folder.empty())
            return s_takeSettings.folder;
        if (!Settings().CaptureDirectory.empty())
            return Settings().CaptureDirectory;
        return host ? host->folder : "";
    }

    ProjektInfo* CreateTakeProjekt(AudioInputUnit* unit, ProjektInfo* host, const std::string& name, bool mono)
    {
        std::string const folder = TakeFolder(host);
        std::error_code ec;
        if (unit->recordFlags & kRecordInFile) {
            std::filesystem::create_directories(folder, ec);
            if (!std::filesystem::is_directory(folder, ec)) {
                MessageBoxId(1820, 0);
                return nullptr;
            }
        }
        NewProjektInfo info {};
        InitNewProjektInfo(&info);
        info.length = 0;
        info.bits = (Settings().Flags & kOption24BitTakes) ? 24 : 16;
        int32_t flags = unit->recordFlags;
        if (mono)
            flags = (flags & ~kRecordStereo) | kRecordMono;
        if (flags & kRecordInFile)
            flags |= kSampleWaveHeader;
        info.sampleFlags = flags;
        info.tracks = 1;
        info.kind = kProjektWave;
        info.rate = (Settings().Flags & 0x800000) ? 44100 : unit->sampleRate;
        std::string const projectName
            = FileNamePart(name) + ((flags & kRecordInFile) ? ".HDP" : ".RAP");
        info.name = projectName.c_str();
        info.folder = folder.c_str();
        ProjektInfo* p = CreateProjekt(&info, kCreateNoOverview);
        if (!p) {
            MessageBoxId(1820, 0);
            return nullptr;
        }
        if (host)
            p->timeFormat = host->timeFormat;
        return p;
    }


    /// The first track from `first` on which [position, position + length)
    /// is free on `count` tracks; -1 when none.
    int32_t FreeTrackAt(ProjektInfo* arrangement, int32_t first, int32_t count, int32_t position, int32_t length)
    {
        auto free = [&](int32_t t) {
            SampleInfo* track = TrackAt(arrangement, t);
            if (!track)
                return false;
            for (PlayListEntry* o = FirstTrackEntry(track); o; o = NextEntry(o))
                if (o->start < position + length && o->end > position)
                    return false;
            return true;
        };
        for (int32_t t = first; t + count <= arrangement->trackCount; ++t) {
            bool ok = true;
            for (int32_t k = 0; k < count && ok; ++k)
                ok = free(t + k);
            if (ok)
                return t;
        }
        return -1;
    }

    int32_t ArrangementEnd(ProjektInfo* arrangement)
    {
        int32_t end = 0;
        for (ListNode* n = FirstNode(&arrangement->tracks); n; n = NextNode(n))
            for (PlayListEntry* o = FirstTrackEntry(AsTrack(n)); o; o = NextEntry(o))
                end = std::max(end, o->end);
        return end;
    }

} // namespace

RecordWindow* TheRecordWindow() { return s_window; }
void SetRecordWindow(RecordWindow* window) { s_window = window; }
TakeSettings& TheTakeSettings() { return s_takeSettings; }

std::string TakeFileName(int32_t n)
{
    if (n == 0)
        return s_takeSettings.takeBaseName;
    return s_takeSettings.secondTakeName.empty() ? FileNamePart(s_takeSettings.takeBaseName) + "R"
                                                 : s_takeSettings.secondTakeName;
}

int32_t TakeNumberOf(const char* name)
{
    if (!name || strncasecmp(name, "Take", 4) != 0)
        return 0;
    return int32_t(std::atol(name + 4));
}

int32_t NextTakeNumber(const ProjektInfo* project)
{
    if (!project)
        return 0;
    int32_t best = 0;
    for (ListNode* n = FirstNode(&project->ranges); n; n = NextNode(n))
        best = std::max(best, TakeNumberOf(reinterpret_cast<PlayListEntry*>(n)->name));
    for (ListNode* n = FirstNode(&project->markers); n; n = NextNode(n))
        best = std::max(best, TakeNumberOf(reinterpret_cast<PlayListEntry*>(n)->name));
    for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n))
        for (PlayListEntry* o = FirstTrackEntry(AsTrack(n)); o; o = NextEntry(o))
            best = std::max(best, TakeNumberOf(o->name));
    return best;
}

std::string MakeUniqueTakeFileName(
    const ProjektInfo* project, const std::string& name, const std::string& folder, int32_t kindFlags)
{
    std::string stem = name.empty() ? FileNamePart(project ? project->name : "") : FileNamePart(name);
    if (name.empty() && project) {
        int32_t shown = 0;
        for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n))
            if (!(AsTrack(n)->sampleFlags & 0x1000))
                ++shown;
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", unsigned(shown));
        stem += hex;
    }
    std::string const extension = (kindFlags & kRecordInFile) ? ".HDP" : ".WAV";
    if (!TakeNameTaken(stem, folder))
        return stem + extension;

    // The name without its trailing number, and where counting starts.
    std::size_t digits = stem.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(stem[digits - 1])))
        --digits;
    std::string base = stem.substr(0, digits);
    long start = 0;
    if (digits < stem.size()) {
        long const number = std::atol(stem.c_str() + digits);
        if (number < 1000) {
            base += stem[digits];
        } else {
            base += std::to_string(number / 1000);
            start = 1;
        }
    } else {
        base += "1";
    }
    std::string candidate;
    for (long c = start; c <= 999; ++c) {
        char tail[24];
        std::snprintf(tail, sizeof tail, "%03ld", c);
        candidate = base + tail;
        if (!TakeNameTaken(candidate, folder))
            break;
    }
    return candidate + extension;
}

ProjektInfo* FindOpenTakeProjekt(const std::string& name, const std::string& folder)
{
    EngineInfo* engine = Engine();
    if (!engine)
        return nullptr;
    std::string const stem = FileNamePart(name);
    std::error_code ec;
    for (ListNode* n = FirstNode(&engine->waveProjekts); n; n = NextNode(n)) {
        ProjektInfo* p = AsProjekt(n);
        if (strcasecmp(FileNamePart(p->name).c_str(), stem.c_str()) == 0
            && (std::filesystem::path(p->folder).lexically_normal() == std::filesystem::path(folder).lexically_normal()
                || std::filesystem::equivalent(p->folder, folder, ec)))
            return p;
    }
    return nullptr;
}

void ClearRecordMarks()
{
    EngineInfo* engine = Engine();
    if (!engine)
        return;
    for (ListNode* n = FirstNode(&engine->waveProjekts); n; n = NextNode(n))
        AsProjekt(n)->projektFlags &= ~kProjektRecording;
}

int32_t PrepareRecordTargets(AudioInputUnit* unit, ProjektInfo* host)
{
    if (!unit)
        return 0;
    unit->arrangementStart = host ? host->markedRange.start : 0;
    bool const wide = (Settings().Flags & kOption24BitTakes) != 0;
    bool const split = unit->targetCount == 2;
    if (!unit->takes[0].active && !unit->takes[1].active) {
        MessageBoxText("No take is chosen to record into.");
        return 0;
    }
    for (int32_t n = 0; n < 2; ++n) {
        UnitTake& take = unit->takes[n];
        unit->takeMarkers[n].start = -1;
        if (!take.active)
            continue;
        if (take.projekt) {
            ProjektInfo* p = take.projekt;
            if (p->projektFlags & kProjektRecording) {
                MessageBoxId(337, 0);
                return 0;
            }
            SampleInfo* t = FirstTrack(p);
            bool const isWide = t && t->bitsPerSample >= 24;
            if (!t || isWide != wide)
                return 0;
            if ((p->sampleFlags & ~0x200 & ~kSampleWaveHeader) != (unit->recordFlags & ~0x200 & ~kSampleWaveHeader)) {
                MessageBoxText("The take project was recorded in another mode. Choose a new take name.");
                return 0;
            }
        } else {
            take.projekt = CreateTakeProjekt(unit, host, TakeFileName(n), split);
            if (!take.projekt)
                return 0;
        }
        take.projekt->projektFlags |= kProjektRecording;
    }
    unit->unitFlags = kTakesPrepared;

    unit->arrangement = nullptr;
    if (IntoArrangement() && host && host->kind == kProjektSlideshow) {
        unit->arrangement = host;
        unit->arrangementStart = host->markedRange.start;
    }

    for (int32_t n = 0; n < 2; ++n) {
        UnitTake& take = unit->takes[n];
        take.track = nullptr;
        take.overviewTrack = nullptr;
        if (!take.active)
            continue;
        ProjektInfo* p = take.projekt;
        take.track = FirstTrack(p);
        take.overviewTrack = take.track->overview;
        bool const file = (take.track->sampleFlags & kSampleInFile) != 0;
        int32_t const width = take.track->bitsPerSample > 16 ? (file && take.track->bitsPerSample == 24 ? 3 : 4) : 2;
        take.bytesWritten = int64_t(width) * p->length * ((take.track->sampleFlags & kSampleStereo) ? 2 : 1);
        take.overviewWritten = take.bytesWritten / 128 / 2 * 2;
        take.takeEnd = p->length;
        take.startProjektLength = p->length;
        take.samplesWritten = take.track->length;
        take.startTrackLength = take.track->length;
    }
    return 1;
}

void ProcessRecordedBuffer(WaveInInstance* instance, WaveInHeader* header)
{
    QElapsedTimer clock;
    clock.start();
    RecordingState& state = TheRecordingState();
    AudioInputUnit* unit = instance->unit;
    RecordWindow* window = TheRecordWindow();
    if (state.recordingActive && instance->purpose == kPurposeRecording) {
        if (!unit) {
            InternalError("No RU while WimData", "RecordRud", __LINE__);
            return;
        }
        if (window && window->commandState == kRecordCommandTransportStop) {
            window->StopRecording();
            return;
        }
        if (!(Settings().Flags & kOptionEscapeDoesNotStop) && ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE)) {
            if (window) {
                window->commandState = kRecordCommandEscape;
                window->StopRecording();
            }
            return;
        }
        if (!WriteRecordedBuffer(unit, instance)) {
            bool const limit = unit->takes[0].bytesWritten > kTakeByteLimit || unit->takes[1].bytesWritten > kTakeByteLimit;
            if (window)
                window->StopRecording();
            if (limit)
                MessageBoxId(623, 0);
            state.recordingActive = 0;
            return;
        }
        bool const lost = header->inputLost;
        AddRecordBuffer(header, unit->bufferBytes, kPurposeRecording);
        int32_t const frames = unit->bufferBytes * 8 / (unit->channels * unit->bitsPerSample);
        unit->framesRecorded += frames;
        ProjektInfo* target = GetRecordTargetProjekt(unit);
        if (window && target) {
            double const samples = double(unit->framesRecorded) / state.recordRatio;
            window->elapsedMs = int32_t(samples * 1000.0 / target->rate);
            window->waitingForSync = false;
            window->ShowInputLevels(unit);
            window->RefreshRecordDisplay();
        }
        if (lost && target) {
            // The device had no buffer: input was lost about here.
            char name[32];
            std::snprintf(name, sizeof name, "E%ld", long(unit->markerNumber++));
            NewCursorEntry(target, unit->takes[0].takeEnd + (unit->bufferCount - 1) * frames, name, nullptr);
        }
    } else if (TheRecordingState().meteringActive && instance->purpose == kPurposeMetering) {
        unit->peakLeft = unit->peakRight = 0;
        MeasureInputPeaks(reinterpret_cast<const int16_t*>(header->data), header->bytesRecorded, unit->peakLeft, unit->peakRight);
        if (window)
            window->ShowInputLevels(unit);
        AddRecordBuffer(header, unit->bufferBytes, kPurposeMetering);
    }
    state.processingTime += clock.elapsed();
}

void InsertRecordedTakes(AudioInputUnit* unit, int32_t keep, bool undo)
{
    (void)undo;
    if (!unit || !GetRecordTargetProjekt(unit) || !(unit->unitFlags & kTakesPrepared))
        return;
    unit->unitFlags &= ~kTakesPrepared;
    ProjektInfo* arrangement = unit->arrangement;

    if (!keep) {
        for (UnitTake& take : unit->takes) {
            if (!take.active)
                continue;
            SetSampleSize(take.projekt, take.track, take.startTrackLength);
            take.projekt->length = take.startProjektLength;
            take.projekt->projektFlags &= ~kProjektRecording;
        }
        return;
    }

    int32_t number = arrangement ? NextTakeNumber(arrangement) : 0;
    for (UnitTake& take : unit->takes)
        if (take.active)
            number = std::max(number, NextTakeNumber(take.projekt));
    unit->takeNumber = number + 1;
    int32_t const offset = PlayAlong() ? s_takeSettings.recordOffset : 0;
    char name[32];
    std::snprintf(name, sizeof name, "Take%ld", long(unit->takeNumber));

    for (UnitTake& take : unit->takes) {
        if (!take.active)
            continue;
        ProjektInfo* p = take.projekt;
        int32_t const start = offset + take.startProjektLength;
        NewCursorEntry(p, start, name, nullptr);
        NewRangeEntry(p, start, take.takeEnd, take.track->minValue, take.track->maxValue, name);
        if (take.track->sampleFlags & kSampleInFile) {
            // The samples are in the file already; the track takes them on.
            take.track->extension->samplesWritten = 1;
            SetSampleSizeAdd(p, take.track, take.samplesWritten);
        } else {
            SetSampleSize(p, take.track, take.samplesWritten);
        }
        p->length = take.takeEnd;
        p->markedRange.start = 0;
        p->markedRange.end = 0;
        if (p->length > 0)
            BuildProjektPeaks(p, 0, take.samplesWritten);
        p->dataChanged = 1;
        if (take.track->sampleFlags & kSampleInFile)
            UpdateWaveHeader(p, take.track, -1);
        p->projektFlags &= ~kProjektRecording;
    }

    if (arrangement && IntoArrangement()) {
        UnitTake const& first = unit->takes[0].active ? unit->takes[0] : unit->takes[1];
        int32_t const takeCount = (unit->takes[0].active ? 1 : 0) + (unit->takes[1].active ? 1 : 0);
        int32_t const frames = first.takeEnd - first.startProjektLength;
        int32_t const length = int32_t(int64_t(frames) * arrangement->rate / std::max(1, first.projekt->rate));
        int32_t position = unit->arrangementStart;
        int32_t track = FreeTrackAt(arrangement, first.arrangementTrack, takeCount, position, length);
        if (track < 0) {
            track = 0;
            position = ArrangementEnd(arrangement);
        }
        int32_t k = 0;
        for (UnitTake& take : unit->takes) {
            if (!take.active)
                continue;
            take.arrangementTrack = track + k++;
            Engine()->activeSourceProjekt = take.projekt;
            PlayListEntry* object = InsertSourceObject(arrangement, position, take.arrangementTrack, 0xffffff, 0,
                kObjectRecordedTake, name, take.projekt->name, 0);
            (void)object;
        }
        UpdateProjektLength(arrangement, false);
    }
    for (UnitTake& take : unit->takes)
        if (take.active && (take.track->sampleFlags & kSampleInFile))
            Editing().SaveProjekt(take.projekt, 0);
}

int32_t AskKeepTake(ProjektInfo* project, int32_t form)
{
    (void)project;
    if (form == 3) {
        int const answer = ThreeRequester(TableText(1941).c_str(), 1942, 1943, 1947);
        return answer == 1 ? 1 : answer == 5 ? 3 : 0;
    }
    return TwoRequesterId(1941, 1942, 1943) == 1 ? 1 : 0;
}

} // namespace vistrel
