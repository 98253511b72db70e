/*
 * Renders a Standard MIDI File into a wave file and keeps, in one process-wide record, its path
 * and the clock time at which its sound ends. The events are read first, then turned into one
 * timed job for the synthesizer, whose sound is written block by block. Nothing is played here;
 * the check for a playing file compares the path and the clock.
 */
#include "media/midi/MidiPreview.h"

#include "engine/services/ShellService.h"
#include "media/cd/CdTracks.h"
#include "media/midi/MidiFileProjects.h"
#include "media/midi/MidiObjects.h"
#include "platform/Clock.h"
#include "platform/midi/SoftSynth.h"
#include "platform/win/Profile.h"

#include <vector>

namespace vistrel {

namespace {
    constexpr int32_t kPreviewRate = 44100;
    constexpr int32_t kBlockFrames = 4096;

    struct Preview {
        std::string path;
        int64_t endMs = 0;
    };
    Preview& ThePreview()
    {
        static Preview preview;
        return preview;
    }
} // namespace

int64_t PlayMidiFile(const std::string& path, double tempo, const std::string& wavePath)
{
    StopMidiPlayback();
    // Cleared first, so that an early return of 0 leaves no file counting as playing.
    ThePreview() = Preview {};
    std::vector<MidiEventRecord> events;
    int64_t latest = 0, ticksPerSecond = 0;
    uint32_t division = 0;
    if (!ReadMidiFileEvents(path, tempo, &events, &latest, &division, &ticksPerSecond, true) || ticksPerSecond <= 0)
        return 0;
    // Whole seconds, as the file's content ends.
    int64_t const ticks = (latest + ticksPerSecond - 1) / ticksPerSecond * ticksPerSecond;
    // With 1000 ticks per second, a last tick of 2500 was rounded up to 3000, which gives 132300
    // samples.
    int64_t const samples = ticks * kPreviewRate / ticksPerSecond;
    char soundFont[4096] = {};
    win::GetPrivateProfileString("Midi", "SoundFont", midi::DefaultSoundFont(), soundFont, sizeof soundFont, "orvel.ini");
    std::string why;
    std::unique_ptr<midi::SoftSynth> synth = midi::SoftSynth::Create(soundFont, kPreviewRate, &why);
    if (!synth) {
        Shell().SetStatusText(why);
        return 0;
    }
    std::vector<midi::ClockEvent> job;
    // Channel messages only, note-off (0x80) to pitch bend (0xE0); system messages from 0xF0 up
    // stay out.
    for (const MidiEventRecord& e : events)
        if ((e.status & 0xF0) >= 0x80 && (e.status & 0xF0) <= 0xE0)
            job.push_back({ int64_t(e.seconds) * 1000 + e.milliseconds, e.status, e.data1, e.data2 });
    synth->Start();
    synth->AddJob(job.data(), int32_t(job.size()));
    {
        // The inner scope ends the wave writer before the file is recorded as playing.
        CHDSave wave(wavePath);
        if (wave.Lasterror())
            return 0;
        std::vector<int16_t> block(2 * kBlockFrames);
        for (int64_t at = 0; at < samples; at += kBlockFrames) {
            auto const frames = int32_t(std::min<int64_t>(kBlockFrames, samples - at));
            synth->Render(block.data(), frames, at);
            if (!wave.Write(block.data(), int64_t(frames) * 4))
                return 0;
        }
    }
    ThePreview().path = path;
    ThePreview().endMs = ClockMillisecondsSince1970() + samples * 1000 / kPreviewRate;
    return samples;
}

bool IsMidiFilePlaying(const std::string& path)
{
    const Preview& p = ThePreview();
    return !p.path.empty() && p.path == path && ClockMillisecondsSince1970() < p.endMs;
}

} // namespace vistrel
