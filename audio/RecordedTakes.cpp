/*
 * Carries a take from preparation to its place in the slideshow. PrepareRecordTargets finds or
 * creates a project per active take, marks it as recording and stores its starting lengths in the
 * AudioInputUnit. ProcessRecordedBuffer then hands each input buffer to WriteRecordedBuffer and
 * queues it again until a stop, an error or the time limit. InsertRecordedTakes uses the stored
 * lengths either to roll the projects back or to finish them and lay objects into the slideshow.
 * The kTakesPrepared flag ties the first step to the last; names, offset and fade length come from
 * the shared take settings.
 */
#include "audio/RecordedTakes.h"

#include "editing/ArrangementQueries.h"
#include "editing/Markers.h"
#include "editing/PlaceSources.h"
#include "editing/Ranges.h"
#include "editing/TrackObjects.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/Overview.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/TrackFiles.h"
#include "engine/samples/Tracks.h"
#include "engine/services/EditingService.h"
#include "engine/services/ShellService.h"
#include "platform/Clock.h"
#include "platform/ui/KeyTracker.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <strings.h>
#include <vector>

namespace vistrel {

namespace {

    // Null while no window is registered, so the code below tests it before each use; recording
    // itself goes on without one.
    RecordWindow* s_takesWindow = nullptr;
    TakeSettings s_takeSettings;

    constexpr int32_t kOptionsPlayAlong = 0x4 | 0x8 | 0x200;
    constexpr uint32_t kObjectRecordedTake = 0x40;
    // A take's range that records where the take lies in the slideshow.
    constexpr uint32_t kRangeOfArrangementTake = 0x10000;

    // Any one of the three bits is enough.
    bool PlayAlong() { return (Settings().Flags & kOptionsPlayAlong) != 0; }
    // Either the program option or the take setting turns this on; PrepareRecordTargets
    // additionally demands a slideshow as host.
    bool IntoArrangement() { return (Settings().Flags & kOptionRecordIntoArrangement) || s_takeSettings.intoArrangement; }

    // Drops the folder and only the last extension: "a/Song.v2.wav" gives "Song.v2". A stem that
    // itself holds a dot would be shortened if passed through a second time.
    std::string FileNamePart(const std::string& name)
    {
        std::string stem = std::filesystem::path(name).filename().string();
        std::size_t const dot = stem.rfind('.');
        return dot == std::string::npos ? stem : stem.substr(0, dot);
    }

    // A stem counts as taken when a .WAV file of that name lies in the folder or when an open wave
    // project bears it. The error code keeps a failing file lookup from throwing; it then counts
    // as not found.
    bool TakeNameTaken(const std::string& stem, const std::string& folder)
    {
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::path(folder) / (stem + ".WAV"), ec))
            return true;
        EngineInfo* engine = Engine();
        if (!engine)
            return false;
        // Neither folder, extension nor case matters here: an open "Song.HDP" from another folder
        // blocks "song" too.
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

    // Returns null after telling the user when the folder or the project can't be made. With
    // `mono` set, the take gets one channel although the unit records stereo; PrepareRecordTargets
    // asks for this when the input is split onto two targets.
    ProjektInfo* CreateTakeProjekt(AudioInputUnit* unit, ProjektInfo* host, const std::string& name, bool mono)
    {
        std::string const folder = TakeFolder(host);
        std::error_code ec;
        // Only takes written straight to a file need the folder now. The result of
        // create_directories is not used, as the is_directory test after it covers both an
        // existing folder and a failed creation.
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
        // File takes carry a wave header, which InsertRecordedTakes brings up to date once the
        // final length is known.
        if (flags & kRecordInFile)
            flags |= kSampleWaveHeader;
        info.sampleFlags = flags;
        info.tracks = 1;
        info.kind = kProjektWave;
        // The option bit forces 44100 whatever the unit runs at, so project and input rates can
        // differ; that is why positions are converted elsewhere.
        info.rate = (Settings().Flags & 0x800000) ? 44100 : unit->sampleRate;
        std::string const projectName
            = FileNamePart(name) + ((flags & kRecordInFile) ? ".HDP" : ".RAP");
        // The info holds bare pointers into `projectName` and `folder`, so both strings must live
        // until CreateProjekt has returned.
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
        // Both ends are compared as half-open ranges. For position 500 and length 100, an object
        // from 400 to 500 leaves the track free, one from 599 to 700 blocks it. A missing track
        // counts as not free.
        auto free = [&](int32_t t) {
            SampleInfo* track = TrackAt(arrangement, t);
            if (!track)
                return false;
            for (PlayListEntry* o = FirstTrackEntry(track); o; o = NextEntry(o))
                if (o->start < position + length && o->end > position)
                    return false;
            return true;
        };
        // The block of tracks must fit into the existing ones; none is added. With first 2, count
        // 2 and four tracks, only track 2 is tried.
        for (int32_t t = first; t + count <= arrangement->trackCount; ++t) {
            bool ok = true;
            for (int32_t k = 0; k < count && ok; ++k)
                ok = free(t + k);
            if (ok)
                return t;
        }
        return -1;
    }

    // The colours of takes, one after the other on a track.
    constexpr uint32_t kTakeFirstColour = 0x6e0000;
    constexpr uint32_t kTakeColours[16] = { 0x4a7fd8, 0x3fb950, 0xe3b341, 0xe5484d, 0x9b6ef3, 0x2fb7c9, 0xf9a03f,
        0xd860b0, 0x6cc24a, 0x4a9eff, 0xc9a227, 0xe0705a, 0x7a8cf0, 0x37c8a0, 0xb38cf0, 0x8fa0b0 };
    // One counter per slideshow track, shared by whatever projects are recorded into while the
    // program runs.
    int32_t s_takeColourIndex[64] = {};

    // The mask keeps the index inside the table and works only while the table has 16 entries.
    uint32_t TakeColour(int32_t index) { return kTakeColours[index & 15]; }

    // The colour index of the next take on `track`, advanced 0 to 15.
    int32_t NextTakeColourIndex(int32_t track)
    {
        // Tracks beyond the counters get colour 0 each time and advance nothing.
        if (track < 0 || track >= int32_t(std::size(s_takeColourIndex)))
            return 0;
        int32_t const index = s_takeColourIndex[track];
        s_takeColourIndex[track] = (index + 1) % 16;
        return index;
    }

    // Looks at each object, not just the last on a track, and gives 0 for an empty slideshow.
    // InsertRecordedTakes places a take here when it is to follow what exists.
    int32_t ArrangementEnd(ProjektInfo* arrangement)
    {
        int32_t end = 0;
        for (ListNode* n = FirstNode(&arrangement->tracks); n; n = NextNode(n))
            for (PlayListEntry* o = FirstTrackEntry(AsTrack(n)); o; o = NextEntry(o))
                end = std::max(end, o->end);
        return end;
    }

} // namespace

RecordWindow* TheRecordWindow() { return s_takesWindow; }
void SetRecordWindow(RecordWindow* window) { s_takesWindow = window; }
TakeSettings& TheTakeSettings() { return s_takeSettings; }

// Take 0 uses the base name as set, any other number the second name. Without a second name an "R"
// is added to the bare stem: "Song.wav" gives "SongR".
std::string TakeFileName(int32_t n)
{
    if (n == 0)
        return s_takeSettings.takeBaseName;
    return s_takeSettings.secondTakeName.empty() ? FileNamePart(s_takeSettings.takeBaseName) + "R"
                                                 : s_takeSettings.secondTakeName;
}

// Reads the number right after "Take" in any case and ignores what follows: "take12b" gives 12.
// Null, another prefix or no digits give 0, which NextTakeNumber treats as no take.
int32_t TakeNumberOf(const char* name)
{
    if (!name || strncasecmp(name, "Take", 4) != 0)
        return 0;
    return int32_t(std::atol(name + 4));
}

// Gives the highest number in use, not a free one: the caller adds 1. Ranges, markers and objects
// are searched, since a take may leave its name on any of these. With none found the result is 0,
// so the first take becomes Take1.
int32_t NextTakeNumber(const ProjektInfo* project)
{
    if (!project)
        return 0;
    int32_t best = 0;
    // The cast relies on the list node lying at the very start of PlayListEntry.
    for (ListNode* n = FirstNode(&project->ranges); n; n = NextNode(n))
        best = std::max(best, TakeNumberOf(reinterpret_cast<PlayListEntry*>(n)->name));
    for (ListNode* n = FirstNode(&project->markers); n; n = NextNode(n))
        best = std::max(best, TakeNumberOf(reinterpret_cast<PlayListEntry*>(n)->name));
    for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n))
        for (PlayListEntry* o = FirstTrackEntry(AsTrack(n)); o; o = NextEntry(o))
            best = std::max(best, TakeNumberOf(o->name));
    return best;
}

// Tries the plain stem first and counts only when that is taken. The counter has three digits
// behind a base: "Song" leads to "Song1000", "Take7" to "Take7000", and "Take7000" to "Take7001".
std::string MakeUniqueTakeFileName(
    const ProjektInfo* project, const std::string& name, const std::string& folder, int32_t kindFlags)
{
    std::string stem = name.empty() ? FileNamePart(project ? project->name : "") : FileNamePart(name);
    // Without a name, the project's stem gets the number of tracks lacking flag 0x1000, in
    // hexadecimal: "Song" with ten such tracks gives "Songa", with three "Song3".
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
    // The cast matters: isdigit is undefined for negative char values, which letters outside ASCII
    // can have.
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(stem[digits - 1])))
        --digits;
    std::string base = stem.substr(0, digits);
    long start = 0;
    if (digits < stem.size()) {
        long const number = std::atol(stem.c_str() + digits);
        // Below 1000 only the first digit joins the base, so "Song12" counts on from "Song1000".
        // From 1000 up the last three digits are the counter: 12005 is split into base 12, and
        // counting begins at 12001.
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

// Unlike the test for a taken name, this one also compares the folder, so an equally named project
// elsewhere is not mistaken for the take's.
ProjektInfo* FindOpenTakeProjekt(const std::string& name, const std::string& folder)
{
    EngineInfo* engine = Engine();
    if (!engine)
        return nullptr;
    std::string const stem = FileNamePart(name);
    std::error_code ec;
    for (ListNode* n = FirstNode(&engine->waveProjekts); n; n = NextNode(n)) {
        ProjektInfo* p = AsProjekt(n);
        // The written paths are compared first, which works even for folders that don't exist.
        // Only if they differ does equivalent ask the file system, which sees through links; an
        // error there counts as no match.
        if (strcasecmp(FileNamePart(p->name).c_str(), stem.c_str()) == 0
            && (std::filesystem::path(p->folder).lexically_normal() == std::filesystem::path(folder).lexically_normal()
                || std::filesystem::equivalent(p->folder, folder, ec)))
            return p;
    }
    return nullptr;
}

// PrepareRecordTargets refuses a project that carries the mark, and it can return 0 after marking
// one. This lifts the mark from the open wave projects so that they can be recorded into again.
void ClearRecordMarks()
{
    EngineInfo* engine = Engine();
    if (!engine)
        return;
    for (ListNode* n = FirstNode(&engine->waveProjekts); n; n = NextNode(n))
        AsProjekt(n)->projektFlags &= ~kProjektRecording;
}

// Finds out which mode bits differ and asks or informs accordingly. Only the two questions store
// an answer, in newProjectWanted; the plain messages leave it as it was. The recording attempt
// ends either way, as PrepareRecordTargets returns 0 after this call.
void AskTakeModeChange(const ProjektInfo* project, int32_t newFlags)
{
    constexpr int32_t kChannelBits = 0x2C0;
    constexpr int32_t kStorageBits = 0x003;
    constexpr int32_t kWaveBit = 0x020;
    int32_t const changed = (project->sampleFlags ^ newFlags) & ~0x200 & ~kSampleWaveHeader;
    // A channel change outranks a storage change: if bits 0x040 and 0x001 both differ, question
    // 1998 is asked.
    long const question = (changed & kChannelBits) ? 1998 : (changed & kStorageBits) ? 2000 : 0;
    if (question) {
        std::string const text = FormatTableText(question, project->name);
        s_takeSettings.newProjectWanted = TwoRequesterText(text.c_str(), 1999, 1948) == 1;
    } else if (changed == kWaveBit) {
        MessageBoxText("Warnung Modus geändert, anderes Wave");
    } else {
        MessageBoxText("Modus geändert, unbekannt");
    }
}

// Returns 1 when the unit is ready, else 0. The first pass checks, creates and marks the projects;
// the second reads their tracks and lengths only after both takes have passed.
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
        // A start of -1 stands for no finished take until InsertRecordedTakes fills in the real
        // range.
        unit->takeMarkers[n].start = -1;
        if (!take.active)
            continue;
        if (take.projekt) {
            ProjektInfo* p = take.projekt;
            // The mark is set take by take within this loop, so it also catches both takes
            // pointing to the same project: the second one is refused.
            if (p->projektFlags & kProjektRecording) {
                MessageBoxId(337, 0);
                return 0;
            }
            SampleInfo* t = FirstTrack(p);
            bool const isWide = t && t->bitsPerSample >= 24;
            // A project with samples of another width can't be continued, as new samples are
            // appended to its existing ones.
            if (!t || isWide != wide)
                return 0;
            if ((p->sampleFlags & ~0x200 & ~kSampleWaveHeader) != (unit->recordFlags & ~0x200 & ~kSampleWaveHeader)) {
                AskTakeModeChange(p, unit->recordFlags);
                return 0;
            }
        } else {
            take.projekt = CreateTakeProjekt(unit, host, TakeFileName(n), split);
            if (!take.projekt)
                return 0;
        }
        take.projekt->projektFlags |= kProjektRecording;
    }
    // This assignment replaces the unit's other flags as well. InsertRecordedTakes does nothing
    // without the flag.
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
        // Bytes per sample: 2 up to 16 bits, 3 for 24 bits in a file, and 4 for wider samples
        // otherwise, so 24 bits in memory take 4.
        int32_t const width = take.track->bitsPerSample > 16 ? (file && take.track->bitsPerSample == 24 ? 3 : 4) : 2;
        // Writing continues behind what the project already holds. A 16-bit stereo project of 1000
        // frames starts at 2 * 1000 * 2 = 4000 bytes. The 64-bit width comes first so that the
        // product can't overflow 32 bits.
        take.bytesWritten = int64_t(width) * p->length * ((take.track->sampleFlags & kSampleStereo) ? 2 : 1);
        // The division by 128 is rounded down to an even number: 4000 bytes give 31, then 30.
        take.overviewWritten = take.bytesWritten / 128 / 2 * 2;
        take.takeEnd = p->length;
        // The two start lengths stay unchanged during recording: they tell where the take begins
        // and are what a rejected take is cut back to.
        take.startProjektLength = p->length;
        take.samplesWritten = take.track->length;
        take.startTrackLength = take.track->length;
    }
    return 1;
}

// Handles one filled buffer, for recording or for metering. The purpose is passed on when the
// buffer is queued again, so each kind stays in its own cycle. The stops before writing return
// without queueing, which lets the input run dry.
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
        // Playback has ended. The buffer at hand is not written, and InsertRecordedTakes reads the
        // same state to cut the take at the slideshow's end.
        if (window && window->commandState == kRecordCommandTransportStop) {
            window->StopRecording();
            return;
        }
        // The session ending stops the take even where Escape is set not to.
        if ((!(Settings().Flags & kOptionEscapeDoesNotStop) || ui::SessionEnding())
            && ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE)) {
            if (window) {
                // Set before the call, so that what StopRecording runs can already tell how the
                // take ended.
                window->commandState = kRecordCommandEscape;
                window->StopRecording();
            }
            return;
        }
        // With a time limit the take ends exactly there: what the input
        // gave beyond it is not kept.
        ProjektInfo* const limited = GetRecordTargetProjekt(unit);
        // Stays -1 without a time limit, while 0 means the limit is used up.
        int64_t allowed = -1;
        if (window && limited && window->TimeLimitMs() > 0) {
            // The limit is in project time but input frames are counted, hence the ratio. 2000 ms
            // at 44100 with ratio 1 give 88200 frames; after 88000 recorded ones, 200 remain,
            // which is 800 bytes in 16-bit stereo.
            int64_t const limitFrames = std::llround(
                double(window->TimeLimitMs()) * limited->rate / 1000.0 * state.recordRatio);
            allowed = std::max<int64_t>(0, limitFrames - unit->framesRecorded);
            int64_t const frameBytes = int64_t(unit->channels) * unit->bitsPerSample / 8;
            if (frameBytes > 0 && header->bytesRecorded > allowed * frameBytes)
                header->bytesRecorded = int32_t(allowed * frameBytes);
        }
        if (!WriteRecordedBuffer(unit, instance)) {
            // Read before the stop, so the message doesn't depend on what StopRecording does to
            // the takes.
            bool const limit = unit->takes[0].bytesWritten > kTakeByteLimit || unit->takes[1].bytesWritten > kTakeByteLimit;
            if (window)
                window->StopRecording();
            if (limit)
                MessageBoxId(623, 0);
            state.recordingActive = 0;
            return;
        }
        // This and the frame count must be taken before the header is queued again, because from
        // then on the input may refill it.
        bool const lost = header->inputLost;
        // A limited recording counts the bytes really kept, otherwise a full buffer is assumed:
        // 8192 bytes in 16-bit stereo make 2048 frames.
        int32_t const frames = (allowed >= 0 ? header->bytesRecorded : unit->bufferBytes) * 8
            / (unit->channels * unit->bitsPerSample);
        AddRecordBuffer(header, unit->bufferBytes, kPurposeRecording);
        unit->framesRecorded += frames;
        ProjektInfo* target = GetRecordTargetProjekt(unit);
        if (window && target) {
            // Back from input frames to project samples, the reverse of the conversion used for
            // the limit.
            double const samples = double(unit->framesRecorded) / state.recordRatio;
            window->elapsedMs = int32_t(samples * 1000.0 / target->rate);
            window->waitingForSync = false;
            window->ShowInputLevels(unit);
            window->RefreshRecordDisplay();
            // Continuing the limit example, a buffer cut to 200 frames meets the 200 allowed and
            // ends the take.
            if (allowed >= 0 && frames >= allowed) {
                window->StopRecording();
                return;
            }
        }
        if (lost && target) {
            // The device had no buffer: input was lost about here.
            char name[32];
            std::snprintf(name, sizeof name, "E%ld", long(unit->markerNumber++));
            // The place is estimated from the buffers in circulation: with four of 2048 frames it
            // lies 6144 frames past the end written so far.
            NewCursorEntry(target, unit->takes[0].takeEnd + (unit->bufferCount - 1) * frames, name, nullptr);
        }
    } else if (TheRecordingState().meteringActive && instance->purpose == kPurposeMetering) {
        // Peaks are cleared so that the display shows this buffer alone. Metering reads the data
        // as 16-bit samples and stores nothing.
        unit->peakLeft = unit->peakRight = 0;
        MeasureInputPeaks(reinterpret_cast<const int16_t*>(header->data), header->bytesRecorded, unit->peakLeft, unit->peakRight);
        if (window)
            window->ShowInputLevels(unit);
        AddRecordBuffer(header, unit->bufferBytes, kPurposeMetering);
    }
    state.processingTime += clock.elapsed();
}

// Makes room on `count` tracks for a take that begins at `takeStart` and is as long as the region.
// Objects beside it are shortened to overlap it by a crossfade, objects within it removed.
void ClearArrangementRegion(ProjektInfo* arrangement, int32_t firstTrack, int32_t count, int32_t takeStart,
    int32_t regionStart, int32_t regionEnd)
{
    if (!arrangement)
        return;
    int32_t const takeEnd = takeStart + regionEnd - regionStart;
    int32_t const fade = int32_t(double(arrangement->rate) * s_takeSettings.recordLatency * 0.001);
    int32_t const half = fade / 2;
    // An object that now begins later starts at the take's end, its source
    // following, and fades in over the latency.
    auto moveBehind = [&](PlayListEntry* object) {
        // Only start and source start move, by the same amount, so the object gets shorter while
        // its remaining sound keeps its place.
        int32_t const shift = takeEnd - half - object->start;
        object->start += shift;
        object->sourceStart += shift;
        object->fadeIn = fade;
        object->flags |= kEntryAutoCrossfade | kEntryChanged;
    };
    for (int32_t t = firstTrack; t < firstTrack + count; ++t) {
        SampleInfo* track = TrackAt(arrangement, t);
        if (!track)
            continue;
        // Collected first, because splitting and removing change the track's list during the walk.
        // The right halves made by a split are thus not visited again.
        std::vector<PlayListEntry*> objects;
        for (PlayListEntry* o = FirstTrackEntry(track); o; o = NextEntry(o))
            objects.push_back(o);
        for (PlayListEntry* o : objects) {
            int32_t const s = o->start, e = o->end;
            if (s < takeStart - fade) {
                if (e <= takeEnd || s >= takeStart)
                    continue;
                // Spans the take: the left part ends where it begins.
                PlayListEntry* right = SplitObjectAt(track, o, takeStart);
                if (!right)
                    continue;
                // The left part is drawn out by half a fade past the split, its source end with
                // it, so that the fade is centred on the split point.
                o->end += half;
                o->sourceEnd += half;
                o->fadeOut = fade;
                o->flags |= kEntryChanged;
                moveBehind(right);
            } else if (s >= takeEnd + fade) {
                continue;
            } else if (e <= takeEnd + fade) {
                RemoveObjectFromTrack(track, o);
            } else {
                // Begins near or inside the take but lasts longer: only its front is given up.
                moveBehind(o);
            }
        }
    }
}

// Ends a recording. With `keep` 0 the projects go back to their starting lengths; otherwise each
// take is named, measured and closed before any goes into the slideshow.
void InsertRecordedTakes(AudioInputUnit* unit, int32_t keep, bool undo)
{
    if (!unit || !GetRecordTargetProjekt(unit) || !(unit->unitFlags & kTakesPrepared))
        return;
    // Cleared at once, so a second call for the same recording does nothing.
    unit->unitFlags &= ~kTakesPrepared;
    ProjektInfo* arrangement = unit->arrangement;
    bool const intoArrangement = arrangement && IntoArrangement();
    int32_t const latency
        = intoArrangement ? int32_t(double(arrangement->rate) * s_takeSettings.recordLatency * 0.001) : 0;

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

    int32_t number = intoArrangement ? NextTakeNumber(arrangement) : 0;
    for (UnitTake& take : unit->takes)
        if (take.active)
            number = std::max(number, NextTakeNumber(take.projekt));
    // One number serves both takes and must be new in all places: with Take3 in the slideshow and
    // Take5 in a take project, this becomes Take6.
    unit->takeNumber = number + 1;
    int32_t const offset = PlayAlong() ? s_takeSettings.recordOffset : 0;
    char name[32];
    std::snprintf(name, sizeof name, "Take%ld", long(unit->takeNumber));
    RecordWindow* window = TheRecordWindow();
    bool const stoppedByTransport = window && window->commandState == kRecordCommandTransportStop;

    for (UnitTake& take : unit->takes) {
        if (!take.active)
            continue;
        ProjektInfo* p = take.projekt;
        int32_t const start = offset + take.startProjektLength;
        NewCursorEntry(p, start, name, nullptr);
        // Playback ended the recording: the take ends with the slideshow.
        if (stoppedByTransport && arrangement && p->rate > 0 && arrangement->rate > 0) {
            // Room left in the slideshow, converted to the take's rate. An end of 100000 and a
            // start of 40000 at equal rates leave 60000, so a take of 61000 frames loses 1000. The
            // 64-bit arithmetic keeps the product from overflowing.
            int64_t const room = (int64_t(GetArrangementEnd(arrangement)) - unit->arrangementStart) * p->rate
                / arrangement->rate;
            int64_t const recorded = int64_t(take.takeEnd) - take.startProjektLength;
            if (room >= 0 && recorded > room) {
                int64_t const written = take.samplesWritten - take.startTrackLength;
                // Samples are cut in the same proportion as frames, here to 60/61, so it doesn't
                // matter whether both count alike.
                take.samplesWritten = take.startTrackLength + (recorded > 0 ? written * room / recorded : 0);
                take.takeEnd = take.startProjektLength + int32_t(room);
            }
        }
        TakeMarkerTemplate& templ = unit->takeMarkers[&take == &unit->takes[0] ? 0 : 1];
        templ.start = start;
        templ.end = take.takeEnd;
        PlayListEntry* range = NewRangeEntry(p, start, take.takeEnd, take.track->minValue, take.track->maxValue, name);
        if (range && intoArrangement)
            range->flags |= kRangeOfArrangementTake;
        Shell().RedrawMarkers(p);
        if (take.track->sampleFlags & kSampleInFile) {
            // The samples are in the file already; the track takes them on.
            take.track->extension->samplesWritten = 1;
            SetSampleSizeAdd(p, take.track, take.samplesWritten);
        } else {
            SetSampleSize(p, take.track, take.samplesWritten);
        }
        // The length must be set before the peaks are built and the header is updated.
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

    if (intoArrangement) {
        UnitTake const& first = unit->takes[0].active ? unit->takes[0] : unit->takes[1];
        int32_t const takeCount = (unit->takes[0].active ? 1 : 0) + (unit->takes[1].active ? 1 : 0);
        int32_t const takeTracks = first.projekt ? first.projekt->trackCount : 0;
        int32_t const frames = first.takeEnd - (offset + first.startProjektLength);
        // Converted to the slideshow's rate: 48000 frames at 48000 become 44100 at 44100. The
        // lower bound of 1 prevents a division by zero.
        int32_t const length = int32_t(int64_t(frames) * arrangement->rate / std::max(1, first.projekt->rate));
        // A take made while playback ran along, or into a slideshow with
        // more tracks than the take, lies where the recording began; else
        // it follows the slideshow.
        int32_t position = ArrangementEnd(arrangement);
        if (PlayAlong() || !first.projekt || arrangement->trackCount > takeTracks)
            position = unit->arrangementStart;
        int32_t track = FreeTrackAt(arrangement, first.arrangementTrack, takeCount, position, length);
        if (track < 0) {
            track = 0;
            // No track is free there, so the take goes behind the last object, where nothing can
            // overlap it.
            position = ArrangementEnd(arrangement);
        }
        int32_t k = 0;
        for (UnitTake& take : unit->takes) {
            if (!take.active)
                continue;
            take.arrangementTrack = track + k++;
            // Half a latency is taken off both ends so that neighbours overlap the take by one
            // full latency. With latency 1000 and 5000 frames at position 10000, the region is
            // 10500 to 14500; the left neighbour then runs to 11000 and the right one starts at
            // 14000.
            ClearArrangementRegion(arrangement, take.arrangementTrack, take.projekt->trackCount, position + latency / 2,
                offset + take.startProjektLength + latency / 2, take.takeEnd - latency / 2);
        }
        uint32_t const colour = TakeColour(NextTakeColourIndex(track));
        // A separate loop, so that no clearing can cut into a take already inserted.
        for (UnitTake& take : unit->takes) {
            if (!take.active)
                continue;
            // InsertSourceObject is given only the project's name; the project itself is handed
            // over through this engine field, which must therefore be set anew for each take.
            Engine()->activeSourceProjekt = take.projekt;
            InsertSourceObject(arrangement, position, take.arrangementTrack, colour, kTakeFirstColour,
                kObjectRecordedTake, name, take.projekt->name, 0);
        }
        UpdateProjektLength(arrangement, false);
        if (!PlayAlong() && first.projekt && arrangement->trackCount <= takeTracks) {
            NewCursorEntry(arrangement, position, name, nullptr);
            NewRangeEntry(arrangement, position, GetArrangementEnd(arrangement), first.track->minValue,
                first.track->maxValue, name);
            Shell().RedrawMarkers(arrangement);
        }
        ++arrangement->changeCounter;
        if (undo)
            CreateUndoProjekt(arrangement);
        Shell().RedrawProjekt(arrangement);
    }
    // File takes are saved last, with or without a slideshow, when their lengths and headers are
    // final.
    for (UnitTake& take : unit->takes)
        if (take.active && (take.track->sampleFlags & kSampleInFile))
            Editing().SaveProjekt(take.projekt, 0);
}

// Returns 1 for the first answer and 0 for any answer not listed, the value with which
// InsertRecordedTakes drops a take. Only form 3 offers a third choice: answer 5 becomes 3.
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
