/*
 * Converts between MIDI files and the event list that a project keeps in midiData. On import the
 * tracks of a file are merged into one list of absolute times, a project is created as long as the
 * latest tick demands, and the list is copied into memory attached to it. On export the list is
 * walked once, times become tick deltas in a single track, and a temporary file replaces the
 * target by renaming. Both directions take the tempo from the caller, so a round trip keeps its
 * ticks only when both use the same one.
 */
#include "media/midi/MidiFileProjects.h"

#include "engine/core/Memory.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/services/ShellService.h"
#include "media/interfaces/WorkSimple.h"
#include "media/midi/MidiFile.h"
#include "platform/AtomicWrite.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <unistd.h>

namespace vistrel {

namespace {

    constexpr long kExportTitle = 323; ///< "Export slideshow..."
    constexpr long kFileExists = 2073;
    constexpr long kOverwrite = 2074;
    constexpr long kCancel = 1948;
    constexpr int kMaxTracks = 256;
    constexpr size_t kProgressStep = 1000; ///< events merged between progress steps
    constexpr char kMidiFilter[] = "MIDI files (*.mid)|*.mid;*.MID|All files (*.*)|*.*||";

    // Fractions are cut off: 120.9 gives 120, while 0.5 becomes 0 and so 120. The result is at
    // least 1, so callers may divide by it.
    int64_t BeatsPerMinute(double tempo)
    {
        int64_t const b = int64_t(tempo);
        return b >= 1 ? b : 120;
    }

    struct TrackCursor {
        int64_t tick = LLONG_MAX; ///< of the track's next event; LLONG_MAX at its end
    };

    // The next event of a track into its cursor: its tick advanced by the
    // event's delta, or the largest tick at the track's end.
    void Advance(MidiFile* file, int track, TrackCursor& c, MidiFileEvent* event)
    {
        // A fresh cursor holds LLONG_MAX too, so the first successful read counts from tick 0:
        // deltas of 10 and 5 give ticks 10 and 15. The merge does not advance a cursor that has
        // reached its end, since it picks among those below LLONG_MAX.
        if (MidiFileReadEvents(file, track, event, 1) != 1)
            c.tick = LLONG_MAX;
        else
            c.tick = (c.tick == LLONG_MAX ? 0 : c.tick) + event->delta;
    }

} // namespace

// The outputs are written only once the file is open, so after a false result the caller's list
// and values are as before. A readable file without events gives true and an empty list.
bool ReadMidiFileEvents(const std::string& path, double tempo, std::vector<MidiEventRecord>* events,
    int64_t* latestTick, uint32_t* division, int64_t* ticksPerSecond, bool showProgress)
{
    MidiFile* file = nullptr;
    int32_t format = 0;
    // For reading, the open call gives the number of tracks or a negative value on failure, which
    // the minimum lets through to the check below.
    int const tracks = std::min(MidiFileOpen(&file, path.c_str(), &format, 'r'), kMaxTracks);
    if (tracks < 0 || !file)
        return false;
    if (file->declaredTracks > file->trackCount) {
        std::string const text = path + ": the file is damaged: its header declares "
            + std::to_string(file->declaredTracks) + " tracks, but it holds "
            + (file->trackCount ? "only " + std::to_string(file->trackCount) : std::string("none"))
            + ". What it holds is read.";
        MessageBoxText(text.c_str());
    }
    uint32_t const d = MidiFileGetDivision(file);
    // Division 384 at 120 beats gives 768 ticks a second; division 100 at 100 beats gives 166, the
    // fraction dropped.
    int64_t const b = BeatsPerMinute(tempo);
    // Whole ticks per second, as the format's users count them; at least
    // one, so that a tiny division cannot divide by zero.
    int64_t const t = std::max<int64_t>(1, int64_t(d) * b / 60);

    // The first pass counts the events.
    size_t count = 0;
    MidiFileEvent e;
    for (int track = 0; track < tracks; ++track)
        while (MidiFileReadEvents(file, track, &e, 1) == 1)
            ++count;
    // Counting has read each track to its end; without the rewind the merge would find no events.
    MidiFileRewind(file);

    // Merge by tick, the lower track first on equal ticks.
    std::vector<TrackCursor> cursors(size_t(std::max(tracks, 0)));
    // The event read ahead for each track, under the same index as its cursor; Advance fills both
    // together.
    std::vector<MidiFileEvent> heads(cursors.size());
    for (int track = 0; track < tracks; ++track)
        Advance(file, track, cursors[size_t(track)], &heads[size_t(track)]);
    events->clear();
    events->reserve(count);
    int64_t latest = 0;
    if (showProgress)
        StartProgress(0, int64_t(count), int32_t(kTextImporting), 0, 0);
    for (size_t n = 0; n < count; ++n) {
        if (showProgress && n % kProgressStep == 0)
            ShowProgress(int64_t(n));
        // A linear search over the tracks; the strict comparison keeps the lower track when ticks
        // are equal.
        int best = -1;
        for (int track = 0; track < tracks; ++track)
            if (cursors[size_t(track)].tick != LLONG_MAX && (best < 0 || cursors[size_t(track)].tick < cursors[size_t(best)].tick))
                best = track;
        if (best < 0)
            break;
        TrackCursor& c = cursors[size_t(best)];
        // This refers to the slot that Advance overwrites at the end of the pass, so the record
        // must be complete before then.
        MidiFileEvent const& head = heads[size_t(best)];
        int64_t const tick = c.tick;
        int64_t const seconds = tick / t;
        MidiEventRecord r {};
        // The field has 16 bits, so later times stay at 65535 instead of wrapping round. The
        // milliseconds use the unlimited second and remain within 0 to 999: tick 1000 at 768 a
        // second is 1 second and 232 * 1000 / 768 = 302 milliseconds.
        r.seconds = uint16_t(std::min<int64_t>(seconds, 0xFFFF));
        r.milliseconds = uint16_t((tick - t * seconds) * 1000 / t);
        r.status = head.status;
        r.data1 = head.data1;
        r.data2 = head.data2;
        events->push_back(r);
        latest = std::max(latest, tick);
        Advance(file, best, c, &heads[size_t(best)]);
    }
    if (showProgress)
        EndProgress();
    MidiFileClose(file);
    *latestTick = latest;
    *division = d;
    *ticksPerSecond = t;
    return true;
}

// The file is read before anything is created, so an unreadable one leaves no project behind. A
// file without events still asks for a project, of length 0 and with no list attached.
ProjektInfo* ImportMidiFile(const std::string& path, ProjektInfo* target)
{
    std::vector<MidiEventRecord> events;
    int64_t latest = 0, ticksPerSecond = 0;
    uint32_t division = 0;
    double const tempo = target ? target->tempo : 120.0;
    if (!ReadMidiFileEvents(path, tempo, &events, &latest, &division, &ticksPerSecond))
        return nullptr;
    int32_t const rate = target ? target->rate : 44100;
    int64_t const b = BeatsPerMinute(tempo);
    int64_t const barTicks = 4 * int64_t(division);
    // Rounded up to whole bars: with 1536 ticks a bar, a latest tick of 1536 gives one bar and
    // 1537 gives two.
    int64_t const bars = (latest + barTicks - 1) / barTicks;
    // Four beats last 240 / b seconds, so a bar at 120 beats and 44100 Hz has 88200 samples.
    double const samples = double(bars) * 240.0 / double(b) * rate;
    PathParts const parts = SplitPath(path);
    std::string const name = parts.name + parts.extension;

    NewProjektInfo info;
    InitNewProjektInfo(&info);
    // Limited while still a double, because converting a value beyond the 32-bit range is
    // undefined.
    info.length = int32_t(std::min(samples, double(INT32_MAX)));
    info.bits = 16;
    info.sampleFlags = kSampleMidi;
    info.tracks = 1;
    // The info holds bare pointers into these strings, so name and parts must live until
    // CreateProjekt has returned.
    info.name = name.c_str();
    info.folder = parts.folder.c_str();
    info.kind = kProjektWave;
    info.presetIndex = 0;
    info.rate = rate;
    ProjektInfo* project = CreateProjekt(&info, kCreateNoOverview);
    if (!project)
        return nullptr;
    int32_t const bytes = int32_t(events.size() * sizeof(MidiEventRecord));
    if (bytes > 0) {
        void* list = MyGlobalAllocMemPtr(bytes, kMemMidi);
        if (!list) {
            DeleteProjekt(project);
            return nullptr;
        }
        std::memcpy(list, events.data(), size_t(bytes));
        project->midiData = list;
        project->midiDataSize = bytes;
    }
    std::snprintf(project->mediaFile, sizeof project->mediaFile, "%s", path.c_str());
    return project;
}

int WriteMidiFile(const std::string& pathIn, ProjektInfo* project, double tempoIn, bool ask)
{
    if (!project)
        return 0;
    std::string path = pathIn;
    if (path.empty()) {
        std::string folder = Settings().ExportDirectory;
        PathParts name = SplitPath(project->name);
        name.folder.clear();
        name.extension = ".MID";
        std::string fileName = MakePath(name);
        if (!FileDialogWithFilter(path, kExportTitle, &folder, &fileName, kMidiFilter, false, 0))
            return 0;
    }
    // Done before the question about overwriting, so that it concerns the file that will really be
    // written.
    if (SplitPath(path).extension.empty())
        path += ".MID";
    std::error_code error;
    if (ask && std::filesystem::exists(path, error)
        && TwoRequesterText(FormatTableText(kFileExists, path.c_str()).c_str(), kOverwrite, kCancel) != 1)
        return 0;
    project->hasFileName = 1;

    // Written beside the target, renamed over it when complete.
    std::filesystem::path temporary;
    // Beside the target means on the same file system, which the rename needs. The descriptor is
    // closed at once because MidiFileOpen takes a path.
    int const fd = CreateOpenTemporaryBeside(path, &temporary);
    if (fd < 0)
        return 0;
    ::close(fd);
    MidiFile* file = nullptr;
    int32_t format = 0;
    // For writing, success is 0, unlike the track count given for reading.
    if (MidiFileOpen(&file, temporary.c_str(), &format, 'w') != 0) {
        std::filesystem::remove(temporary, error);
        return 0;
    }
    double const tempo = tempoIn == 0.0 ? 120.0 : tempoIn;
    // Microseconds per quarter note, stored with the highest byte first: 120 beats give 500000,
    // the bytes 07 A1 20.
    uint32_t const microseconds = uint32_t(60000000.0 / tempo);
    uint8_t const tempoBytes[3] = { uint8_t(microseconds >> 16), uint8_t(microseconds >> 8), uint8_t(microseconds) };
    MidiFileWriteMeta(file, 0, 0x51, tempoBytes, 0);
    MidiFileWriteMeta(file, 0, 0x7F, "Resonel", 0);
    uint32_t const division = project->tickBase ? uint32_t(project->tickBase) : 384;
    MidiFileSetDivision(file, division);
    bool const hasEvents = project->midiData && project->midiDataSize >= int32_t(sizeof(MidiEventRecord));
    if (hasEvents) {
        auto const* records = static_cast<const MidiEventRecord*>(project->midiData);
        size_t const count = size_t(project->midiDataSize) / sizeof(MidiEventRecord);
        // Deltas from the previous written event, the first from the start.
        int64_t previous = 0;
        for (size_t i = 0; i < count; ++i) {
            MidiEventRecord const& r = records[i];
            // The previous tick stays as it is here, so the delta of the next written event also
            // spans the skipped one.
            if (r.status == 0xFF)
                continue;
            int64_t const ms = int64_t(r.seconds) * 1000 + r.milliseconds;
            // At division 384 and tempo 120, 1500 ms is tick 1152. Each tick is computed from the
            // absolute time, so rounding errors do not add up over the deltas.
            int64_t const tick = int64_t(double(ms) * division * tempo / 60000.0);
            MidiFileEvent const e { int32_t(tick - previous), r.status, r.data1, r.data2, r.data3 };
            MidiFileWriteEvents(file, 0, &e, 1);
            previous = tick;
        }
    }
    // Closed before the rename, so that the target's name is given to a finished file.
    MidiFileClose(file);
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return 0;
    }
    // A project without events leaves a file of the two meta events alone.
    if (!hasEvents)
        return 0;
    // The project takes on the name it was written under and its change counter returns to 0.
    PathParts const parts = SplitPath(path);
    std::snprintf(project->name, sizeof project->name, "%s", (parts.name + parts.extension).c_str());
    std::snprintf(project->folder, sizeof project->folder, "%s", parts.folder.c_str());
    project->changeCounter = 0;
    Shell().ShowProjektCaption(project, project->name);
    return 1;
}

} // namespace vistrel
