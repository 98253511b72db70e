/*
 * Plays MIDI objects through one software synthesizer per object and adapts or copies their
 * projects. MixMidiObject handles a window of frames: it schedules the events inside it, ends the
 * notes left over where the object ends, and then renders. Counters per track, channel and note
 * record what is sounding, so that the note-off functions can end exactly that. Everything shares
 * the one State(), whose start position is the zero point of the synthesizer clocks and therefore
 * has to be set before mixing begins.
 */
#include "media/midi/MidiObjects.h"

#include "audio/MixUnit.h"
#include "editing/TimeFormats.h"
#include "engine/core/Memory.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/ShellService.h"
#include "platform/midi/SoftSynth.h"
#include "platform/win/Profile.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace vistrel {

namespace {

    constexpr int32_t kJobEvents = 100;
    constexpr size_t kNotesPerTrack = 16 * 128;

    // The synthesizer of one MIDI object: its sound is the object's.
    struct ObjectSynth {
        // The track the object was last mixed on; note-offs for a whole track find their
        // synthesizers by it.
        int32_t trackIndex = 0;
        // Set for each entry that SynthOf puts into the map; starting and stopping playback call
        // it without a check, so no entry may be stored without one.
        std::unique_ptr<midi::SoftSynth> synth;
        int64_t nextClockSample = -1; ///< where the clock went on after the last window
    };

    struct MidiPlaybackState {
        // In samples on the timeline; clock times are counted from here.
        int32_t startPosition = 0;
        // Note-ons sent and not yet ended: a block of 16 channels x 128
        // notes per track, as many tracks as the slideshow has.
        std::vector<std::array<uint8_t, kNotesPerTrack>> sounding;
        // The object's address serves just as a key and is not followed through this map. The map
        // is emptied when the rate changes.
        std::map<const PlayListEntry*, ObjectSynth> synths;
        int32_t synthRate = 0;
        std::string silence; ///< why MIDI objects are silent; empty while they sound
        bool silenceShown = false;
    };

    MidiPlaybackState& State()
    {
        static MidiPlaybackState state;
        return state;
    }

    // Only the low four bits of the channel count, so a whole status byte can be passed. Channel 9
    // and note 60 give index 9 * 128 + 60 = 1212. A new track grows the vector, which can move the
    // blocks, so the pointer must not be kept across a call for another track. Null for a negative
    // track.
    uint8_t* SoundingCounter(int32_t trackIndex, int32_t channel, int32_t note)
    {
        MidiPlaybackState& s = State();
        if (trackIndex < 0)
            return nullptr;
        if (size_t(trackIndex) >= s.sounding.size())
            s.sounding.resize(size_t(trackIndex) + 1, std::array<uint8_t, kNotesPerTrack> {});
        return &s.sounding[size_t(trackIndex)][size_t(channel & 15) * 128 + size_t(note & 127)];
    }

    // Read anew for each synthesizer that is made, so a changed setting reaches those made later.
    std::string SoundFontPath()
    {
        char path[4096] = {};
        win::GetPrivateProfileString("Midi", "SoundFont", midi::DefaultSoundFont(), path, sizeof path, "orvel.ini");
        return path;
    }

    // The synthesizer of `object`, made on first use at the project's rate;
    // null (and the reason on the status line, once) without a SoundFont.
    ObjectSynth* SynthOf(const PlayListEntry* object, int32_t trackIndex, int32_t rate)
    {
        MidiPlaybackState& s = State();
        // A synthesizer is made for one rate, so a new rate discards them all. Clearing the reason
        // also allows another attempt after an earlier failure.
        if (s.synthRate != rate) {
            s.synths.clear();
            s.synthRate = rate;
            s.silence.clear();
            s.silenceShown = false;
        }
        // The object may have been moved since the last window, so its track is brought up to
        // date.
        auto found = s.synths.find(object);
        if (found != s.synths.end()) {
            found->second.trackIndex = trackIndex;
            return &found->second;
        }
        // After a failure no further attempt is made at this rate; otherwise each window would try
        // to load the SoundFont again.
        if (!s.silence.empty())
            return nullptr;
        std::string why;
        std::unique_ptr<midi::SoftSynth> synth = midi::SoftSynth::Create(SoundFontPath(), rate, &why);
        if (!synth) {
            s.silence = why;
            // The text is captured by value, because the queued call runs after this function's
            // own string is gone.
            if (!s.silenceShown) {
                s.silenceShown = true;
                // The mixer may run off the user-interface thread: the status
                // line hears of it there.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [why] { Shell().SetStatusText(why); }, Qt::QueuedConnection);
            }
            return nullptr;
        }
        // Map entries keep their address when others are added, so the returned pointer holds
        // until the map is cleared.
        ObjectSynth& made = s.synths[object];
        made.trackIndex = trackIndex;
        made.synth = std::move(synth);
        return &made;
    }

    // Collects events for one synthesizer (or every synthesizer of a track)
    // and hands them over in jobs of 100.
    class Job {
    public:
        // A given synthesizer takes precedence over the track. With neither, the events are
        // dropped, which lets a silent object still go through the scheduling and keep its
        // counters.
        explicit Job(ObjectSynth* synth, int32_t trackIndex = -1)
            : m_synth(synth)
            , m_track(trackIndex)
        {
        }
        // Hands over the remainder: 250 events go out as 100, 100 and 50. A job must therefore end
        // before the rendering that is to sound its events.
        ~Job() { Flush(); }
        void Add(int64_t ms, uint8_t status, uint8_t data1, uint8_t data2)
        {
            // There is room here, because a full buffer is emptied as soon as it fills.
            m_events[m_count++] = { ms, status, data1, data2 };
            if (m_count == kJobEvents)
                Flush();
        }

    private:
        void Flush()
        {
            if (m_count == 0)
                return;
            if (m_synth && m_synth->synth) {
                m_synth->synth->AddJob(m_events.data(), m_count);
            } else if (m_track >= 0) {
                for (auto& [object, synth] : State().synths)
                    if (synth.trackIndex == m_track && synth.synth)
                        synth.synth->AddJob(m_events.data(), m_count);
            }
            m_count = 0;
        }

        ObjectSynth* m_synth;
        int32_t m_track;
        std::array<midi::ClockEvent, kJobEvents> m_events {};
        int32_t m_count = 0;
    };

    int64_t EventMs(const MidiEventRecord& e) { return int64_t(e.seconds) * 1000 + e.milliseconds; }

    // The low byte of the pitch is read as a signed number: 12 is an octave up, 250 is 6 semitones
    // down. Note 125 raised by 12 stays at 127. Note-offs pass through here as well, so that they
    // meet the counter of their note-on.
    int32_t Transposed(int32_t note, const PlayListEntry& object)
    {
        auto const semitones = int8_t(uint8_t(int32_t(object.playState.pitch) & 0xFF));
        return std::clamp(note + semitones, 0, 127);
    }

    // The notes of one piece of the object (timing: the source range and
    // timeline start it plays from) inside [windowStart, windowEnd).
    void ScheduleMidiEvents(ProjektInfo* project, SampleInfo* track, const PlayListEntry& fade,
        const PlayListEntry& timing, int32_t windowStart, int32_t windowEnd, int32_t endPosition, int32_t trackIndex,
        ObjectSynth* synth)
    {
        // The fades, volume and pitch come from the whole object, the times from the piece; for an
        // object without a loop both are the same entry.
        const ProjektInfo* source = timing.sourceProjekt;
        if (!source || !source->midiData)
            return;
        auto const* events = static_cast<const MidiEventRecord*>(source->midiData);
        int32_t const count = source->midiDataSize / int32_t(sizeof(MidiEventRecord));
        auto const h = int64_t(ProjektSamplesToMs(project, timing.sourceStart));
        // The source time that is reached at endPosition. As the list is in time order, the first
        // event beyond it ends the loop.
        auto const l = int64_t(ProjektSamplesToMs(project, double(endPosition) + timing.sourceStart - timing.start));
        int32_t i = FindMidiEventAtTime(events, count, int32_t(h / 1000), int32_t(h % 1000));
        if (i < 0)
            return;
        // Leads from source samples to the timeline: a start of 1000 and a source start of 200
        // give 800, so source sample 500 plays at 1300.
        int32_t const offset = timing.start - timing.sourceStart;
        // The clock time of the source's zero, counted from the start of playback. It can be
        // negative when the object began earlier; adding an event's own time gives its clock.
        auto const clockBase
            = int64_t(ProjektSamplesToMs(project, double(timing.start) - timing.sourceStart - MidiStartPosition()));
        double const sync = Settings().SyncFX;
        Job job(synth);
        for (; i < count; ++i) {
            const MidiEventRecord& e = events[i];
            int64_t const ms = EventMs(e);
            if (ms > l)
                break;
            auto const position = int64_t(ProjektMsToSamples(project, double(ms))) + offset;
            // The window's end is excluded, so of two adjoining windows just one takes an event on
            // their border.
            if (position < windowStart || position >= windowEnd)
                continue;
            int64_t clock = clockBase + ms;
            if (sync != 0.0)
                clock = int64_t(double(clock) * sync);
            // The high four bits are the kind of message, the low four the channel. Note-ons and
            // note-offs are the two kinds passed on.
            uint8_t const kind = e.status & 0xF0;
            if (kind == 0x90) {
                // The object's volume is full at 65535.
                double v = double(e.data2) * fade.volume / 65535.0;
                // 32767 means unchanged and -32768 silent; a track volume of 0 turns velocity 100
                // into 50.
                if (track && track->volume != 32767)
                    v = v * (double(track->volume) + 32768.0) / 65535.0;
                // Both fades are linear and measured from the edges of the whole object, so they
                // run on across loop passes. A note 100 samples before the end of a fade-out of
                // 400 keeps a quarter of its velocity.
                if (position <= int64_t(fade.start) + fade.fadeIn) {
                    if (fade.fadeIn > 0)
                        v = v * double(position - fade.start) / fade.fadeIn;
                } else if (fade.fadeOut > 0 && position >= int64_t(fade.end) - fade.fadeOut) {
                    v = v * double(fade.end - position) / fade.fadeOut;
                }
                auto const velocity = int32_t(std::min(v, 127.0));
                int32_t const note = Transposed(e.data1, fade);
                // A note-on of velocity 0 is a note-off to the synthesizer:
                // it is not counted as sounding.
                job.Add(clock, e.status, uint8_t(note), uint8_t(std::max(velocity, 0)));
                // The counter stops at 255, since wrapping to 0 would make the held notes look
                // ended.
                if (velocity > 0)
                    if (uint8_t* c = SoundingCounter(trackIndex, e.status, note))
                        *c = uint8_t(std::min(*c + 1, 255));
            } else if (kind == 0x80) {
                int32_t const note = Transposed(e.data1, fade);
                job.Add(clock, e.status, uint8_t(note), e.data2);
                // A note-off without a counted note-on is still sent, but the counter does not go
                // below 0.
                if (uint8_t* c = SoundingCounter(trackIndex, e.status, note); c && *c > 0)
                    --*c;
            }
        }
    }

    void NotesOffAtObjectEnd(
        ProjektInfo* project, int32_t endPosition, int32_t windowStart, int32_t windowEnd, int32_t trackIndex)
    {
        // Each set of note-offs is sent in one window: the one whose span
        // holds the end.
        if (endPosition >= windowStart && endPosition < windowEnd)
            MidiNotesOffTrack(project, endPosition, trackIndex);
    }

} // namespace

int32_t MidiStartPosition() { return State().startPosition; }

// The smaller edge is taken, whichever way round the range was marked. Without a project the
// earlier start position remains. The stop at the end resets the window markers, so that the first
// mixed window starts its clock afresh.
int32_t StartMidiForProjekt(ProjektInfo* project)
{
    if (project)
        State().startPosition = std::min(project->markedRange.start, project->markedRange.end);
    for (auto& [object, synth] : State().synths)
        synth.synth->Start();
    StopMidiPlayback();
    return 1;
}

int32_t StopMidiPlayback()
{
    for (auto& [object, synth] : State().synths) {
        synth.synth->Stop();
        synth.nextClockSample = -1;
    }
    return 1;
}

std::string MidiSilenceReason() { return State().silence; }

int32_t FindMidiEventAtTime(const MidiEventRecord* events, int32_t count, int32_t seconds, int32_t milliseconds)
{
    for (int32_t i = 0; events && i < count; ++i)
        if (events[i].seconds > seconds || (events[i].seconds == seconds && events[i].milliseconds >= milliseconds))
            return i;
    return -1;
}

// Gives 1 on each path, also when there is nothing to do. Without a synthesizer or an output
// buffer the events are still gone through and counted, but nothing is rendered.
int32_t MixMidiObject(MixUnit* unit, ProjektInfo* project, PlayListEntry* object, int32_t frames, int32_t trackIndex,
    int32_t position, int16_t* out)
{
    if (!object || frames <= 0)
        return 1;
    if (!project && unit)
        project = unit->project;
    if (!project)
        return 1;
    SampleInfo* track = TrackAt(project, trackIndex);
    int32_t const windowStart = position, windowEnd = position + frames;

    // The next entry cuts this one off where it starts, unless it crossfades automatically and the
    // overlap is to be heard. With an end of 1000 and a next start of 800, the object ends at 800,
    // or at 1000 with the crossfade.
    int32_t d = object->end;
    if (PlayListEntry* next = NextEntry(object); next && !(next->flags & kEntryAutoCrossfade))
        d = std::min(next->start, d);
    // An object ending exactly at the window's start is let through, because this is the window
    // that has to send its note-offs.
    if (object->start >= windowEnd || d < windowStart)
        return 1;

    ObjectSynth* synth = SynthOf(object, trackIndex, project->rate);
    if (synth) {
        // A window that does not go on from the last one starts the clock
        // of this synthesizer again (a new playback): nothing of before
        // sounds on.
        int64_t const clockSample = int64_t(windowStart) - MidiStartPosition();
        // After a window at clock 512 with 512 frames the marker is 1024; a window at any other
        // clock restarts the synthesizer.
        if (synth->nextClockSample != clockSample)
            synth->synth->Start();
    }

    if (!(object->flags & kEntryLoop)) {
        ScheduleMidiEvents(project, track, *object, *object, windowStart, windowEnd, d, trackIndex, synth);
    } else if (object->loopEnd > object->loopStart) {
        // A copy whose source start and timeline start are rewritten for each pass; the object
        // itself still supplies fades and pitch.
        PlayListEntry piece = *object;
        int32_t s = std::max(windowStart, object->start);
        int32_t const e = std::min(windowEnd, d);
        int32_t g = e - s;
        // The source position as if there were no loop; it is folded into the loop on the first
        // pass.
        int32_t l = object->sourceStart + (s - object->start);
        int32_t const loopLength = object->loopEnd - object->loopStart;
        bool first = true;
        // Each pass plays one stretch of source. With source start 0, a loop from 100 to 300 and
        // an object at 0, the window 250 to 750 becomes 250 to 300, twice 100 to 300, and 100 to
        // 150: 500 frames together.
        while (g > 0) {
            int32_t from, to;
            // The part before the loop is played once, up to the loop's start at most.
            if (first && l < object->loopStart) {
                from = l;
                to = std::min(object->loopStart, l + g);
            } else {
                if (first)
                    l = object->loopStart + (l - object->loopStart) % loopLength;
                from = first ? l : object->loopStart;
                to = std::min(object->loopEnd, from + g);
            }
            first = false;
            int32_t const length = to - from;
            // Without this an empty stretch would leave g unchanged and the loop would not end.
            if (length <= 0)
                break;
            piece.sourceStart = from;
            piece.start = s;
            ScheduleMidiEvents(project, track, *object, piece, windowStart, windowEnd, s + length, trackIndex, synth);
            s += length;
            g -= length;
        }
    }
    // After the scheduling, so that notes begun in this window are counted and ended too, and
    // before the rendering, so that the note-offs reach this buffer.
    NotesOffAtObjectEnd(project, d, windowStart, windowEnd, trackIndex);

    if (synth && out) {
        int64_t const clockSample = int64_t(windowStart) - MidiStartPosition();
        synth->synth->Render(out, frames, clockSample);
        synth->nextClockSample = clockSample + frames;
    }
    return 1;
}

// The counters belong to the track, not to an object, so the note-offs go to each synthesizer on
// it. A note counted twice gets two note-offs, and the counters are left at 0.
void SendMidiNotesOff(int32_t trackIndex, int32_t seconds, int32_t milliseconds)
{
    MidiPlaybackState& s = State();
    if (trackIndex < 0 || size_t(trackIndex) >= s.sounding.size())
        return;
    Job job(nullptr, trackIndex);
    int64_t const ms = int64_t(seconds) * 1000 + milliseconds;
    for (int32_t channel = 0; channel < 16; ++channel)
        for (int32_t note = 0; note < 128; ++note) {
            uint8_t* c = SoundingCounter(trackIndex, channel, note);
            while (*c > 0) {
                job.Add(ms, uint8_t(0x80 | channel), uint8_t(note), 0);
                --*c;
            }
        }
}

// Uses the same zero point and the same SyncFX factor as the scheduled events, so that the
// note-offs fall on the same clock.
void MidiNotesOffTrack(ProjektInfo* project, int32_t position, int32_t trackIndex)
{
    auto ms = int64_t(ProjektSamplesToMs(project, double(position) - MidiStartPosition()));
    if (Settings().SyncFX != 0.0)
        ms = int64_t(double(ms) * Settings().SyncFX);
    SendMidiNotesOff(trackIndex, int32_t(ms / 1000), int32_t(ms % 1000));
}

void MidiNotesOffAllTracks(ProjektInfo* project, int32_t position)
{
    if (!project)
        return;
    for (int32_t t = 0; t < project->trackCount; ++t)
        MidiNotesOffTrack(project, position, t);
}

// The note-offs go first, because their times depend on the start position before the shift. A
// jump from 10000 back to 4000 with a shift of -6000 turns a start of 0 into -6000, and the clock
// goes on at 10000.
void MidiLoopJump(ProjektInfo* project, int32_t position, int32_t shift)
{
    MidiNotesOffAllTracks(project, position);
    State().startPosition += shift;
}

int32_t SoundingMidiNotes(int32_t trackIndex, int32_t channel, int32_t note)
{
    MidiPlaybackState& s = State();
    // Asking about an unknown track gives 0 and, unlike SoundingCounter, does not add counters for
    // it.
    if (trackIndex < 0 || size_t(trackIndex) >= s.sounding.size())
        return 0;
    return s.sounding[size_t(trackIndex)][size_t(channel & 15) * 128 + size_t(note & 127)];
}

void HandleMidiObjectCommand(PlayListEntry* object, const MidiCommandRecord& command)
{
    if (!object)
        return;
    if (command.command == kMidiTransposeCommand)
        object->playState.pitch = float(int32_t(command.value));
    else if (command.command == kMidiAdaptTempoCommand)
        AdaptMidiObjectToTempo(object, command.project);
}

// Times are multiplied by a / b, with fractions of a millisecond dropped: from tempo 120 to 60 an
// event at 1.500 seconds moves to 3.000. A divisor of 0 leaves the list alone.
void ScaleMidiEventTimes(MidiEventRecord* events, int32_t count, float a, float b)
{
    if (!events || b == 0.0f)
        return;
    float const factor = a / b;
    for (int32_t i = 0; i < count; ++i) {
        auto const ms = int64_t(float(EventMs(events[i])) * factor);
        events[i].seconds = uint16_t(ms / 1000);
        events[i].milliseconds = uint16_t(ms % 1000);
    }
}

// The events are changed in the source project itself, not in a copy. The factor is taken before
// sourceTempo is overwritten, so a second call at the same tempo has a factor of 1.
void AdaptMidiObjectToTempo(PlayListEntry* object, ProjektInfo* project)
{
    if (!object || !project || project->tempo <= 0.0 || object->sourceTempo <= 0.0f)
        return;
    auto const projectTempo = float(project->tempo);
    float const factor = object->sourceTempo / projectTempo;
    if (ProjektInfo* source = object->sourceProjekt; source && source->midiData)
        ScaleMidiEventTimes(static_cast<MidiEventRecord*>(source->midiData),
            source->midiDataSize / int32_t(sizeof(MidiEventRecord)), object->sourceTempo, projectTempo);
    object->sourceTempo = projectTempo;
    object->sourceStart = int32_t(float(object->sourceStart) * factor);
    object->sourceEnd = int32_t(float(object->sourceEnd) * factor);
    object->loopStart = int32_t(float(object->loopStart) * factor);
    object->loopEnd = int32_t(float(object->loopEnd) * factor);
    // The start stays in place and the length is scaled: 1000 to 5000 with factor 2 becomes 1000
    // to 9000.
    object->end = object->start + int32_t(float(object->end - object->start) * factor);
}

// The copy gets an event list of its own, so adapting one project's times leaves the other's
// alone. Null when the source is null or when the project or its list cannot be made.
ProjektInfo* CopyMidiProject(const ProjektInfo* source)
{
    if (!source)
        return nullptr;
    NewProjektInfo info;
    InitNewProjektInfo(&info);
    info.length = source->length;
    info.bits = 16;
    info.sampleFlags = kSampleMidi;
    info.tracks = 1;
    info.name = source->name;
    info.folder = source->folder;
    info.kind = kProjektWave;
    info.presetIndex = 0;
    info.rate = source->rate;
    ProjektInfo* project = CreateProjekt(&info, kCreateNoOverview);
    if (!project)
        return nullptr;
    // A source without events gives a project with no list attached.
    if (source->midiData && source->midiDataSize > 0) {
        void* list = MyGlobalAllocMemPtr(source->midiDataSize, kMemMidi);
        if (!list) {
            DeleteProjekt(project);
            return nullptr;
        }
        std::memcpy(list, source->midiData, size_t(source->midiDataSize));
        project->midiData = list;
        project->midiDataSize = source->midiDataSize;
    }
    project->tempo = source->tempo;
    project->hasFileName = 1;
    project->changeCounter = 0;
    return project;
}

} // namespace vistrel
