#pragma once
// Drum loops made by sox for the tempo tests and benchmarks: kick, snare on
// 2 and 4, hi-hats on the eighths (straight or swung), a bass line, and
// optionally pink noise below it all. One bar of exactly four beats of
// round(2646000 / bpm) frames is mixed and repeated. Header only, so that
// the benchmarks share it.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vistrel::testing {

struct DrumLoopStyle {
    double bpm = 120;
    bool swing = false;       ///< the off-beat eighths at 62 % of the beat
    bool pink = false;        ///< pink noise under the loop
    bool fourOnFloor = false; ///< a kick on every beat (else on 1, 3 and 3 +)
    int seconds = 30;
};

namespace drumloop_detail {

inline bool Sox(const std::string& arguments)
{
    return std::system(("sox -q " + arguments + " 2>/dev/null").c_str()) == 0;
}

} // namespace drumloop_detail

/// Writes the loop to `path` (44.1 kHz 16-bit stereo WAVE) using `work` as
/// a scratch folder; false when sox failed.
inline bool MakeDrumLoop(const std::string& path, const std::string& work, const DrumLoopStyle& style)
{
    using drumloop_detail::Sox;
    std::filesystem::create_directories(work);
    std::string const mono = " -r 44100 -c 1 -b 16 ";
    auto const file = [&](const char* name) { return "'" + work + "/" + name + ".wav'"; };
    if (!Sox("-n" + mono + file("kick") + " synth 0.14 sine 110:45 fade q 0.002 0.14 0.12 vol 0.8")
        || !Sox("-n" + mono + file("snare") + " synth 0.12 noise lowpass 6000 fade q 0.001 0.12 0.1 vol 0.45")
        || !Sox("-n" + mono + file("hat") + " synth 0.04 noise highpass 7000 fade q 0.001 0.04 0.035 vol 0.2"))
        return false;
    long const beat = std::lround(2646000.0 / style.bpm);
    long const bar = 4 * beat;
    long const off = style.swing ? beat * 62 / 100 : beat / 2;
    std::vector<std::pair<std::string, long>> events;
    for (long b = 0; b < 4; ++b) {
        events.push_back({ "hat", b * beat });
        events.push_back({ "hat", b * beat + off });
    }
    if (style.fourOnFloor) {
        for (long b = 0; b < 4; ++b)
            events.push_back({ "kick", b * beat });
    } else {
        events.push_back({ "kick", 0 });
        events.push_back({ "kick", 2 * beat });
        events.push_back({ "kick", 2 * beat + off });
    }
    events.push_back({ "snare", beat });
    events.push_back({ "snare", 3 * beat });
    std::pair<long, const char*> const bass[] = { { 0, "55" }, { beat + off, "55" }, { 2 * beat, "65.4" }, { 3 * beat, "49" } };
    for (int n = 0; n < 4; ++n) {
        std::string const name = "bass" + std::to_string(n);
        if (!Sox("-n" + mono + file(name.c_str()) + " synth 0.22 sawtooth " + bass[n].second
                + " lowpass 300 fade q 0.005 0.22 0.08 vol 0.4"))
            return false;
        events.push_back({ name, bass[n].first });
    }
    std::string mix = "-m";
    for (auto const& [name, offset] : events)
        mix += " -v 1 \"|sox " + file(name.c_str()) + " -p pad " + std::to_string(offset) + "s\"";
    std::string const barLength = std::to_string(bar) + "s";
    if (!Sox(mix + mono + file("bar") + " pad 0 " + barLength + " trim 0 " + barLength))
        return false;
    long const repeats = (long(style.seconds) * 44100 + bar - 1) / bar;
    std::string const seconds = std::to_string(style.seconds);
    if (!Sox(file("bar") + mono + file("loop") + " repeat " + std::to_string(repeats) + " trim 0 " + seconds))
        return false;
    std::string loop = file("loop");
    if (style.pink) {
        if (!Sox("-m -v 1 " + loop + " -v 1 \"|sox -n" + mono + "-p synth " + seconds + " pinknoise vol 0.12\""
                + mono + file("noisy")))
            return false;
        loop = file("noisy");
    }
    return Sox(loop + " -r 44100 -c 2 -b 16 '" + path + "' gain -n -1");
}

} // namespace vistrel::testing
