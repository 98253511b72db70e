#pragma once
// The MIDI output of the program: a software synthesizer (FluidSynth, its
// library opened when the first synthesizer is made) on a General MIDI
// SoundFont, driven like a MIDI player with its own clock. Its clock counts
// samples at the synthesizer's rate from Start; jobs of events
// at clock times in milliseconds are handed in, and Render makes the sound
// of a span of the clock, each event at its sample within the span (an event
// whose time has already passed sounds at the start of the span). The sound
// goes wherever the caller mixes it: nothing is played on a device here.
//
// Thread: one thread at a time per synthesizer.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vistrel::midi {

/// One channel message at a clock time.
struct ClockEvent {
    int64_t milliseconds = 0;
    uint8_t status = 0; ///< channel message, channel in the low four bits
    uint8_t data1 = 0;
    uint8_t data2 = 0;
};

/// The file of FluidSynth's library, opened by that name on the system's
/// search path when the first synthesizer is made.
inline constexpr const char* kFluidSynthFile = "libfluidsynth.so.3";

/// The SoundFont the program uses unless a setting names another.
const char* DefaultSoundFont();

class SoftSynth {
public:
    /// A synthesizer at `rate` samples a second with the SoundFont
    /// `soundFont`; null with the reason in `error` when either, or the
    /// synthesizer's library, cannot be had.
    static std::unique_ptr<SoftSynth> Create(const std::string& soundFont, int32_t rate, std::string* error);
    ~SoftSynth();
    SoftSynth(const SoftSynth&) = delete;
    SoftSynth& operator=(const SoftSynth&) = delete;

    /// Starts (or restarts) the clock at 0: waiting events are dropped and
    /// every sound ends at once.
    void Start();
    /// Takes over `count` events; each sounds at its clock time.
    void AddJob(const ClockEvent* events, int32_t count);
    /// Stops the output: waiting events are dropped, every sound ends.
    void Stop();
    /// Renders `frames` 16-bit stereo frames of the clock from sample `at`
    /// into `out` (interleaved), playing the waiting events of the span.
    void Render(int16_t* out, int32_t frames, int64_t at);
    /// Events handed in and not yet played.
    size_t Waiting() const { return m_waiting.size(); }
    int32_t Rate() const { return m_rate; }

private:
    SoftSynth() = default;
    void Play(const ClockEvent& event);

    struct Handles;
    std::unique_ptr<Handles> m_handles;
    int32_t m_rate = 44100;
    std::vector<ClockEvent> m_waiting; ///< sorted by time, equal times in the order handed in
};

} // namespace vistrel::midi
