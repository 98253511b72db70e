/*
 * Turns timed MIDI channel messages into interleaved 16-bit stereo sound. Create opens the
 * library, then makes settings, synthesizer and SoundFont in that order, and gives null if a step
 * fails. AddJob keeps m_waiting sorted by time; Render walks it from the front, alternating
 * between writing sound up to the next event and handing that event to Play. The clock position is
 * not stored here: the caller passes it to Render, and after Start it should count from 0 again.
 */
#include "platform/midi/SoftSynth.h"

#include "platform/midi/FluidSynthLibrary.h"

#include <algorithm>
#include <filesystem>

namespace vistrel::midi {

namespace {
    // FluidSynth prints its messages itself; the program reports what it
    // needs to through its own status line.
    void QuietLog(int, const char*, void*) { }

    // The log functions are global to the library, not tied to one synthesizer, so the static
    // makes the first call install them for the whole process.
    void SilenceFluidLog(const FluidSynthFunctions& fluid)
    {
        static bool const done = [&fluid] {
            for (int level : { FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG })
                fluid.setLogFunction(level, QuietLog, nullptr);
            return true;
        }();
        (void)done;
    }
} // namespace

struct SoftSynth::Handles {
    const FluidSynthFunctions& fluid;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    explicit Handles(const FluidSynthFunctions& functions)
        : fluid(functions)
    {
    }
    // The synthesizer goes before the settings it was made from. Either may be null when Create
    // gave up halfway.
    ~Handles()
    {
        if (synth)
            fluid.deleteSynth(synth);
        if (settings)
            fluid.deleteSettings(settings);
    }
};

const char* DefaultSoundFont() { return "/usr/share/sounds/sf2/FluidR3_GM.sf2"; }

std::unique_ptr<SoftSynth> SoftSynth::Create(const std::string& soundFont, int32_t rate, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return std::unique_ptr<SoftSynth>();
    };
    // With an error code the file test does not throw; an unreadable path simply counts as
    // missing. File and rate are checked before the library is opened.
    std::error_code ec;
    if (soundFont.empty() || !std::filesystem::is_regular_file(soundFont, ec))
        return fail("MIDI objects are silent: the SoundFont " + soundFont + " is missing.");
    if (rate < 8000 || rate > 192000)
        return fail("MIDI objects are silent: the synthesizer cannot run at " + std::to_string(rate) + " Hz.");
    std::string missing;
    const FluidSynthFunctions* fluid = FluidSynth(missing);
    if (!fluid)
        return fail("MIDI objects are silent. " + missing);
    SilenceFluidLog(*fluid);
    std::unique_ptr<SoftSynth> s(new SoftSynth());
    s->m_rate = rate;
    s->m_handles = std::make_unique<Handles>(*fluid);
    Handles& h = *s->m_handles;
    // From here on a failed step only has to return: s goes out of scope and Handles frees
    // whatever has been made.
    h.settings = fluid->newSettings();
    if (!h.settings)
        return fail("MIDI objects are silent: the synthesizer cannot be made.");
    fluid->settingsSetnum(h.settings, "synth.sample-rate", double(rate));
    // Rendered in the caller's thread, no threads of its own, no reverb or
    // chorus tails beyond the notes.
    fluid->settingsSetint(h.settings, "synth.cpu-cores", 1);
    fluid->settingsSetint(h.settings, "synth.reverb.active", 0);
    fluid->settingsSetint(h.settings, "synth.chorus.active", 0);
    // Only the samples that notes use are read from the SoundFont.
    fluid->settingsSetint(h.settings, "synth.dynamic-sample-loading", 1);
    fluid->settingsSetnum(h.settings, "synth.gain", 0.5);
    // The settings have to be complete by now, since the synthesizer takes its sample rate and
    // other set-up from them when it is made.
    h.synth = fluid->newSynth(h.settings);
    if (!h.synth)
        return fail("MIDI objects are silent: the synthesizer cannot be made.");
    if (fluid->sfload(h.synth, soundFont.c_str(), 1) == FLUID_FAILED)
        return fail("MIDI objects are silent: the SoundFont " + soundFont + " cannot be read.");
    return s;
}

SoftSynth::~SoftSynth() = default;

void SoftSynth::Start()
{
    m_waiting.clear();
    m_handles->fluid.systemReset(m_handles->synth);
}

void SoftSynth::AddJob(const ClockEvent* events, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const ClockEvent& e = events[i];
        // upper_bound places an event behind those of equal time, so a program change handed in
        // before a note of the same millisecond still comes first.
        auto at = std::upper_bound(m_waiting.begin(), m_waiting.end(), e.milliseconds,
            [](int64_t ms, const ClockEvent& w) { return ms < w.milliseconds; });
        m_waiting.insert(at, e);
    }
}

void SoftSynth::Stop()
{
    m_waiting.clear();
    // Channel -1 means all channels. Unlike the reset in Start, this leaves programs and
    // controllers as they are.
    m_handles->fluid.allSoundsOff(m_handles->synth, -1);
}

void SoftSynth::Play(const ClockEvent& e)
{
    const FluidSynthFunctions& fluid = m_handles->fluid;
    fluid_synth_t* s = m_handles->synth;
    int const channel = e.status & 0x0F;
    switch (e.status & 0xF0) {
    case 0x80:
        fluid.noteoff(s, channel, e.data1 & 0x7F);
        break;
    case 0x90:
        // By MIDI convention a note-on with velocity 0 is a note-off.
        if (e.data2 == 0)
            fluid.noteoff(s, channel, e.data1 & 0x7F);
        else
            fluid.noteon(s, channel, e.data1 & 0x7F, e.data2 & 0x7F);
        break;
    case 0xA0:
        fluid.keyPressure(s, channel, e.data1 & 0x7F, e.data2 & 0x7F);
        break;
    case 0xB0:
        fluid.cc(s, channel, e.data1 & 0x7F, e.data2 & 0x7F);
        break;
    case 0xC0:
        fluid.programChange(s, channel, e.data1 & 0x7F);
        break;
    case 0xD0:
        fluid.channelPressure(s, channel, e.data1 & 0x7F);
        break;
    case 0xE0:
        // Two 7-bit halves, low one first: data 0x00, 0x40 gives 0x40 << 7 = 8192, the centre of
        // the 14-bit range.
        fluid.pitchBend(s, channel, (e.data1 & 0x7F) | ((e.data2 & 0x7F) << 7));
        break;
    default:
        break;
    }
}

void SoftSynth::Render(int16_t* out, int32_t frames, int64_t at)
{
    fluid_synth_t* s = m_handles->synth;
    int32_t done = 0;
    size_t played = 0;
    while (done < frames) {
        int32_t next = frames;
        while (played < m_waiting.size()) {
            // The event's frame within this span. At 44100 Hz with at = 44100, an event at 1010 ms
            // falls on sample 44541, so frame 441: frames 0 to 440 are written before it plays. A
            // late event gives a value not above done and plays at once.
            int64_t const sample = m_waiting[played].milliseconds * m_rate / 1000 - at;
            if (sample > done) {
                // An event at or past the end of the span stays in the queue for a later call.
                next = int32_t(std::min<int64_t>(sample, frames));
                break;
            }
            Play(m_waiting[played++]);
        }
        if (next > done)
            m_handles->fluid.writeS16(s, next - done, out, 2 * done, 2, out, 2 * done + 1, 2);
        done = next;
    }
    // Played events are removed in one go, as erasing from the front of the vector each time would
    // shift the rest again and again.
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + std::ptrdiff_t(played));
}

} // namespace vistrel::midi
