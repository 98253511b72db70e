// The in-place processes of a wave project on WAVE files made by sox: exact
// sample values of the volume steps, saturation, surround, echo, reverb and
// filter, reversal against `sox reverse`, halving against soxi, and
// resampling and stretching checked by the tone's frequency.

#include "audio/BeatCursors.h"
#include "audio/DestructiveProcessing.h"
#include "audio/Resonator.h"
#include "audio/WaveProjektCommands.h"
#include "audio/tests/PlaybackFixture.h"
#include "editing/EditingServices.h"
#include "editing/Markers.h"
#include "editing/ObjectProcessing.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/services/EditingService.h"
#include "engine/wave/HalveRate.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/WaveFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using vistrel::testing::PlaybackTest;
    using vistrel::testing::RunProgram;

    class DestructiveProcessingTest : public PlaybackTest {
    protected:
        void SetUp() override
        {
            PlaybackTest::SetUp();
            RegisterEditingServices();
            Settings().HDDirectory = PathOf("") + "/";
        }
        void TearDown() override
        {
            // DeleteProjekt takes the project out of the list, so the first node is fetched anew
            // each time until none is left. This happens while the editing service is still
            // registered.
            while (ListNode* n = FirstNode(&Engine()->waveProjekts))
                DeleteProjekt(AsProjekt(n));
            RegisterEditingService(nullptr);
            PlaybackTest::TearDown();
        }

        // A wave project of the given samples, written raw and turned into
        // a WAVE file by sox (`encoding` "signed" or "floating-point").
        ProjektInfo* Made(const std::string& name, const std::vector<float>& values, int channels, int bits,
            const std::string& encoding = "signed")
        {
            // The values are interleaved by channel and written without a header, so sox has to be
            // told the rate, encoding, width and channel count. With an integer encoding they are
            // on the scale of the file's own samples, not between -1 and 1.
            std::string const raw = PathOf(name + ".raw");
            std::vector<uint8_t> bytes;
            for (float v : values) {
                if (encoding == "floating-point") {
                    uint8_t b[4];
                    std::memcpy(b, &v, 4);
                    bytes.insert(bytes.end(), b, b + 4);
                } else if (bits == 8) {
                    // Raw 8-bit data is written signed; sox turns it into the unsigned form that
                    // WAVE files use for this width.
                    bytes.push_back(uint8_t(int8_t(v)));
                } else {
                    // Low byte first, as sox reads raw data on a little-endian machine: -3 becomes
                    // 0xFFFD and is written as FD FF. Going through the unsigned type keeps the
                    // sign out of the shift.
                    auto const s = uint16_t(int16_t(v));
                    bytes.insert(bytes.end(), { uint8_t(s & 0xFF), uint8_t(s >> 8) });
                }
            }
            vistrel::testing::WriteBytes(raw, bytes);
            std::string const wav = PathOf(name + ".wav");
            // -D switches dithering off, which could otherwise change the lowest bit and spoil the
            // exact comparisons.
            EXPECT_EQ(RunProgram({ "sox", "-D", "-t", "raw", "-r", "44100", "-e", encoding, "-b", std::to_string(bits),
                          "-c", std::to_string(channels), raw, wav }),
                0);
            return LoadMediaFile(wav, nullptr, false, 0);
        }

        // A wave project of a file sox synthesises.
        ProjektInfo* Synth(const std::string& name, std::vector<std::string> args)
        {
            std::string const path = PathOf(name);
            // sox -n FORMAT... PATH synth ...
            std::vector<std::string> cmd = { "sox", "-D", "-n" };
            // sox wants the format options before the output path and the effects after it, so the
            // arguments are split at "synth": { "-r", "44100", "synth", "2" } becomes sox -D -n -r
            // 44100 PATH synth 2.
            size_t i = 0;
            for (; i < args.size() && args[i] != "synth"; ++i)
                cmd.push_back(args[i]);
            cmd.push_back(path);
            for (; i < args.size(); ++i)
                cmd.push_back(args[i]);
            EXPECT_EQ(RunProgram(cmd), 0);
            return LoadMediaFile(path, nullptr, false, 0);
        }

        static std::vector<float> Values(SampleInfo* track)
        {
            // The track's length counts single values over all channels, while the project's
            // length counts frames: a stereo project of 5 frames gives 10 values here. If no
            // pointer can be made, the values stay zero.
            std::vector<float> values(size_t(track->length));
            VPointer* p = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
            if (p) {
                EXPECT_EQ(ReadFloatSamples(p, values.data(), int64_t(values.size())), int64_t(values.size()));
            }
            DeleteVPointer(p, __FILE__, __LINE__);
            return values;
        }
        static std::vector<float> Values(ProjektInfo* project) { return Values(FirstTrack(project)); }

        // The strongest frequency of the first channel (Hz), by a plain DFT
        // around the expected peak.
        static double PeakFrequency(const std::vector<float>& values, int channels, double rate, double from, double to)
        {
            // At most 8192 frames are summed, which keeps the scan quick. At 44100 Hz this
            // separates tones only about 5 Hz apart, so callers allow a few hertz although the
            // scan moves in steps of 1 Hz.
            size_t const n = std::min<size_t>(values.size() / size_t(channels), 8192);
            double best = 0;
            double bestFrequency = 0;
            for (double f = from; f <= to; f += 1.0) {
                std::complex<double> sum;
                // The index moves by whole frames, so only the first channel is heard. Each value
                // is turned by the angle of frequency f at its time; values that follow f add up,
                // while others largely cancel.
                for (size_t i = 0; i < n; ++i)
                    sum += double(values[i * size_t(channels)]) * std::polar(1.0, -2.0 * M_PI * f * double(i) / rate);
                if (std::abs(sum) > best) {
                    best = std::abs(sum);
                    bestFrequency = f;
                }
            }
            // Stays 0 for silence, because no sum is then greater than the starting value.
            return bestFrequency;
        }
    };

    TEST_F(DestructiveProcessingTest, VolumeStepsClipOnTheWayUpShiftArithmeticallyDownAndMultiplyFloats)
    {
        // The values sit around the limits: 20000 x 2 goes past 32767 and is clipped, while 16383
        // x 2 = 32766 just fits. Downward, -3 shows the rounding toward minus infinity: / 2 gives
        // -2, / 4 gives -1.
        std::vector<float> const in = { 20000, -3, 100, -20000, 0, 16383 };
        struct Case {
            const char* what;
            int32_t step;
            std::vector<float> out;
        } const cases[] = {
            { "x2", 1, { 32767, -6, 200, -32768, 0, 32766 } },
            { "x4", 2, { 32767, -12, 400, -32768, 0, 32767 } },
            { "/2", -1, { 10000, -2, 50, -10000, 0, 8191 } },
            { "/4", -2, { 5000, -1, 25, -5000, 0, 4095 } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Step + 2 gives the suffixes 0, 1, 3 and 4, so every case has its own file and no
            // name contains a minus sign.
            ProjektInfo* project = Made(std::string("scale") + std::to_string(c.step + 2), in, 1, 16);
            ASSERT_NE(project, nullptr);
            int32_t const changes = project->changeCounter;
            ScaleProjektVolume(project, c.step);
            EXPECT_EQ(Values(project), c.out);
            EXPECT_TRUE(project->changeCounter == changes + 1 || project->changeCounter == 0); // saved in place
        }
        ProjektInfo* floats = Made("floats", { 0.75f, -0.5f, 0.25f, 0.0f }, 2, 32, "floating-point");
        ASSERT_NE(floats, nullptr);
        // Makes sure the samples are held as floats in memory; otherwise the check without
        // clipping below would test the integer path.
        ASSERT_EQ(FirstTrack(floats)->memBytesPerSample, 4);
        std::vector<float> const before = Values(floats);
        ScaleProjektVolume(floats, 2);
        std::vector<float> const after = Values(floats);
        ASSERT_EQ(after.size(), before.size());
        // 0.75 becomes 3.0, beyond full scale. Exact equality is fine, since multiplying by 4 only
        // changes a float's exponent.
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i], before[i] * 4.0f) << i; // no clipping
    }

    TEST_F(DestructiveProcessingTest, SaturationRaisesQuietSamplesAndKeepsTheFullScale)
    {
        std::vector<float> const in = { 8192, -32768, -8192, 0, 128 };
        ProjektInfo* full = Made("sat100", in, 1, 16);
        ProjektInfo* none = Made("sat0", in, 1, 16);
        ProjektInfo* half = Made("sat50", in, 1, 16);
        SaturateProjekt(full, 100);
        SaturateProjekt(none, 0);
        SaturateProjekt(half, 50);
        // Full saturation follows a square root of the level relative to full scale: 8192 / 32768
        // is 1/4, its root 1/2, so 16384 comes out; 128 / 32768 is 1/256, giving 1/16 or 2048. The
        // sign is kept, and 0 and full scale stay where they are.
        EXPECT_EQ(Values(full), (std::vector<float> { 16384, -32768, -16384, 0, 2048 }));
        EXPECT_EQ(Values(none), in);
        // 50 lies halfway between the source and the full curve: (8192 + 16384) / 2 = 12288 and
        // (128 + 2048) / 2 = 1088.
        EXPECT_EQ(Values(half), (std::vector<float> { 12288, -32768, -12288, 0, 1088 }));
        ProjektInfo* bytes = Made("sat8", { 32, -128, 2 }, 1, 8);
        SaturateProjekt(bytes, 100);
        // The same curve with 128 as full scale: 32 is a quarter and becomes 64, 2 is 1/64 and
        // becomes 128 / 8 = 16.
        EXPECT_EQ(Values(bytes), (std::vector<float> { 64, -128, 16 }));
    }

    TEST_F(DestructiveProcessingTest, ReversingTheWholeFileMatchesSoxReverse)
    {
        for (const char* channels : { "1", "2" }) {
            SCOPED_TRACE(channels);
            std::string const name = std::string("rev") + channels;
            // The odd length leaves a middle frame that has to stay in place. With two channels
            // the frames change places but left and right inside a frame do not.
            ProjektInfo* project = Synth(name + ".wav",
                { "-r", "44100", "-b", "16", "-c", channels, "synth", "40001s", "sine", "300", "sine", "500" });
            ASSERT_NE(project, nullptr);
            // The reversal works on the marked range, so the comparison with the whole file holds
            // only if loading has marked all of it.
            ASSERT_EQ(project->markedRange.start, 0);
            ASSERT_EQ(project->markedRange.end, project->length);
            // Read before the reversal, because the project is changed in place and sox needs the
            // original samples.
            std::vector<float> const before = Values(project);
            ReverseProjektRange(project);
            // sox reverses a copy of the original samples.
            std::string const raw = PathOf(name + ".raw");
            std::vector<uint8_t> orig;
            for (float v : before) {
                auto const s = uint16_t(int16_t(v));
                orig.insert(orig.end(), { uint8_t(s & 0xFF), uint8_t(s >> 8) });
            }
            vistrel::testing::WriteBytes(raw, orig);
            std::string const reversed = PathOf(name + "-sox.raw");
            ASSERT_EQ(RunProgram({ "sox", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", channels, raw,
                          "-t", "raw", reversed, "reverse" }),
                0);
            std::vector<int16_t> const expected = vistrel::testing::ReadValues<int16_t>(reversed);
            std::vector<float> const after = Values(project);
            ASSERT_EQ(after.size(), expected.size());
            for (size_t i = 0; i < after.size(); ++i)
                ASSERT_EQ(after[i], float(expected[i])) << i;
        }
    }

    // The bytes of the first chunk `id` of a RIFF file, empty when none.
    std::string Chunk(const std::string& file, const char* id)
    {
        // The first 12 bytes are "RIFF", the size and "WAVE"; after them each chunk has a 4-byte
        // id and a 4-byte size before its data.
        for (size_t at = 12; at + 8 <= file.size();) {
            uint32_t size = 0;
            std::memcpy(&size, file.data() + at + 4, 4);
            if (file.compare(at, 4, id) == 0)
                return file.substr(at + 8, size);
            // A chunk of odd size is followed by one padding byte that its size does not count. A
            // chunk at 12 with 16 bytes of data leads to 36, one with 15 bytes leads to 36 as
            // well.
            at += 8 + size + (size & 1);
        }
        return {};
    }

    // The wave project's commands on the file of `sox -n -b 16 -c 2 in.wav
    // synth 3 sine 300 sine 500`, saved as WAVE afterwards and read by sox.
    TEST_F(DestructiveProcessingTest, TheMenuCommandsGiveWhatSoxGives)
    {
        std::string const in = PathOf("in.wav");
        ASSERT_EQ(RunProgram({ "sox", "-D", "-n", "-b", "16", "-c", "2", "-r", "44100", in, "synth", "3", "sine", "300",
                      "sine", "500" }),
            0);
        // Each run works on a copy: a file-backed wave project is changed
        // in its own file.
        int copies = 0;
        // Loads a fresh copy, applies the commands in order, saves the result and deletes the
        // project. An ASSERT in here leaves only the lambda, so the test itself goes on to its
        // checks of the output file.
        auto run = [&](const std::string& out, std::initializer_list<uint32_t> commands) {
            std::string const work = PathOf("work" + std::to_string(++copies) + ".wav");
            std::filesystem::copy_file(in, work);
            ProjektInfo* project = LoadMediaFile(work, nullptr, false, 0);
            ASSERT_NE(project, nullptr);
            ASSERT_EQ(project->markedRange.end, project->length); // the whole file is marked
            std::vector<float> const before = Values(project);
            for (uint32_t command : commands)
                RunWaveProjektCommand(project, command);
            // Makes sure the commands did something; a command that was ignored would otherwise
            // show up only as a puzzling difference later.
            EXPECT_NE(Values(project), before);
            ASSERT_EQ(SaveProjektAsWave(out, project), 1);
            DeleteProjekt(project);
        };
        auto bytes = [](const std::string& path) {
            std::vector<uint8_t> const b = vistrel::testing::ReadBytes(path);
            return std::string(b.begin(), b.end());
        };
        auto maximum = [](const std::string& path, const char* label = "Maximum amplitude:") {
            std::string stat;
            // sox prints its statistics on the error stream, so the shell redirects them to where
            // RunProgram can collect them.
            EXPECT_EQ(RunProgram({ "sh", "-c", "sox '" + path + "' -n stat 2>&1" }, &stat), 0);
            // Returns the text from the label up to the line's end without the newline, or an
            // empty string when the label is missing, which then fails the comparison.
            size_t const at = stat.find(label);
            return at == std::string::npos ? std::string() : stat.substr(at, stat.find('\n', at) - at);
        };

        std::string const reversed = PathOf("reversed.wav");
        std::string const soxReversed = PathOf("sox-reversed.wav");
        run(reversed, { kCommandReverse });
        ASSERT_EQ(RunProgram({ "sox", in, soxReversed, "reverse" }), 0);
        // Our WAVE file carries the program's own chunks beside; the format
        // and the samples are sox's byte for byte.
        std::string const ours = bytes(reversed), theirs = bytes(soxReversed);
        for (const char* id : { "fmt ", "data" }) {
            SCOPED_TRACE(id);
            std::string const mine = Chunk(ours, id);
            ASSERT_FALSE(mine.empty());
            std::string const other = Chunk(theirs, id);
            // Counts the equal bytes at the front, only to tell in the failure message where the
            // two chunks part.
            size_t d = 0;
            while (d < std::min(mine.size(), other.size()) && mine[d] == other[d])
                ++d;
            EXPECT_TRUE(mine == other) << mine.size() << " against " << other.size() << " bytes, first difference at "
                                      << d;
        }

        // Normalizing takes the larger peak of the halved file, its
        // negative one, to 0x7F00; the positive one keeps its share.
        std::string const normalized = PathOf("normalized.wav");
        run(normalized, { kCommandHalveVolume, kCommandNormalize });
        EXPECT_EQ(maximum(normalized, "Minimum amplitude:"), "Minimum amplitude:    -0.992188"); // -32512 / 32768
        EXPECT_EQ(maximum(normalized), "Maximum amplitude:     0.992096"); // 32509 / 32768

        std::string const doubled = PathOf("doubled.wav");
        // Doubling twice is a factor of 4, which pushes the peaks past the 16-bit range; 32767 /
        // 32768 is the 0.999969 that sox reports.
        run(doubled, { kCommandDoubleVolume, kCommandDoubleVolume });
        EXPECT_EQ(maximum(doubled), "Maximum amplitude:     0.999969"); // clipped at 32767
        // None of the commands run above may have put up a message.
        EXPECT_TRUE(requesters.Shown().empty());
    }

    TEST_F(DestructiveProcessingTest, SurroundMakesTheRightChannelTheInvertedLeft)
    {
        ProjektInfo* project = Made("surround", { 100, 5, -32768, 7, 32767, 0 }, 2, 16);
        SurroundProjekt(project);
        // The old right values 5, 7 and 0 have no influence. Inverting -32768 would give 32768,
        // which does not fit in 16 bits, so the right channel gets 32767.
        EXPECT_EQ(Values(project), (std::vector<float> { 100, -100, -32768, 32767, 32767, -32767 }));
    }

    TEST_F(DestructiveProcessingTest, HalvingAnOddLengthAveragesPairsAndDropsTheLastFrame)
    {
        ProjektInfo* project = Made("halve", { 10, -10, 20, -21, -3, 0, -4, 1, 99, 99 }, 2, 16);
        ASSERT_NE(project, nullptr);
        ASSERT_EQ(project->length, 5);
        ASSERT_EQ(HalveSampleRate(project), 1);
        EXPECT_EQ(project->length, 2);
        EXPECT_EQ(project->rate, 22050);
        // Each channel is averaged on its own, and halves are cut toward zero: left (10 + 20) / 2
        // = 15, right (-10 - 21) / 2 = -15.5 becomes -15; then -3.5 becomes -3 and 0.5 becomes 0.
        // The fifth frame has no partner, so its 99s vanish.
        EXPECT_EQ(Values(project), (std::vector<float> { 15, -15, -3, 0 }));
        std::string const out = PathOf("halved.wav");
        ASSERT_EQ(SaveProjektAsWave(out, project), 1);
        std::string rate;
        std::string samples;
        // soxi -s counts samples per channel, so it reports 2 for the four stored values. Its
        // output ends with a newline, which is part of the comparison.
        EXPECT_EQ(RunProgram({ "soxi", "-r", out }, &rate), 0);
        EXPECT_EQ(RunProgram({ "soxi", "-s", out }, &samples), 0);
        EXPECT_EQ(rate, "22050\n");
        EXPECT_EQ(samples, "2\n");
    }

    TEST_F(DestructiveProcessingTest, EchoRepeatsAnImpulseWithItsLevelAndRefusesADelayBeyondTheRange)
    {
        std::vector<float> impulse(400, 0.0f);
        impulse[0] = 10000;
        ProjektInfo* project = Made("echo", impulse, 1, 16);
        ASSERT_NE(project, nullptr);
        // The delay is the length divided by 4, here 100 samples. Each echo is 70 percent of the
        // one before, since the echoes are fed back: 10000, 7000, 4900, 3430. The next would fall
        // on 400, just past the end.
        EchoProjekt(project, 4, 70);
        std::vector<float> const out = Values(project);
        EXPECT_EQ(out[0], 10000);
        EXPECT_EQ(out[100], 7000);
        EXPECT_EQ(out[200], 4900);
        EXPECT_EQ(out[300], 3430);
        int nonzero = 0;
        for (float v : out)
            nonzero += v != 0.0f;
        // The impulse and its three echoes are all there is; any other value would mean an echo at
        // a wrong place.
        EXPECT_EQ(nonzero, 4);
        EXPECT_TRUE(requesters.Shown().empty());

        // A delay of the whole length: message 1933, nothing changes.
        std::vector<float> const before = Values(project);
        EchoProjekt(project, 1, 70);
        EXPECT_TRUE(Reported("The marked range is shorter than delay!"));
        EXPECT_EQ(Values(project), before);
    }

    TEST_F(DestructiveProcessingTest, ReverbTapsFeedBackAnImpulseAndLeaveEightBitAlone)
    {
        ReverbTaps const taps = ComputeReverbTaps(50, 44100, 50, 2);
        // 50 ms at 44100 Hz are 2205 frames, times two channels.
        EXPECT_EQ(taps.delay[0], 2205 * 2);
        // The fraction is dropped before multiplying by the channel count: 1653.75 frames become
        // 1653, then 3306 values. Cutting only at the end would give 3307, an odd distance that
        // would put a left echo on the right channel.
        EXPECT_EQ(taps.delay[1], int64_t(2205 * 50 * 1.5 / 100) * 2);
        EXPECT_EQ(taps.delay[4], int64_t(2205 * 50 * 3.3 / 100) * 2);
        EXPECT_EQ(taps.gain[1], -25000);

        std::vector<float> impulse(20000, 0.0f);
        impulse[0] = 20000;
        ProjektInfo* project = Made("reverb", impulse, 1, 16);
        ReverbProjekt(project, 0);
        std::vector<float> const out = Values(project);
        // Preset 0 of the reverb has to use these same taps, now with one channel, so that the
        // delays can serve directly as positions in the mono output.
        ReverbTaps const mono = ComputeReverbTaps(50, 44100, 50, 1);
        // The first echo of each tap: (20000 x gain x 60 / 100) >> 16.
        EXPECT_EQ(out[size_t(mono.delay[0])], float((20000 * (30000 * 60 / 100)) >> 16));
        // A negative gain inverts the echo: -25000 x 60 / 100 = -15000, and 20000 x -15000 >> 16
        // gives -4578, since the shift rounds down from -4577.6.
        EXPECT_EQ(out[size_t(mono.delay[1])], float((20000 * (-25000 * 60 / 100)) >> 16));
        // The echo of the first echo: tap 0 again, twice the delay on.
        int32_t const first = (20000 * (30000 * 60 / 100)) >> 16;
        // With the first echo at 5493, the second is 5493 x 18000 >> 16 = 1508, found at 4410. It
        // exists only because the delay is fed from the output and not from the source.
        EXPECT_EQ(out[size_t(2 * mono.delay[0])], float((first * (30000 * 60 / 100)) >> 16));

        ProjektInfo* bytes = Made("reverb8", std::vector<float>(20000, 50.0f), 1, 8);
        std::vector<float> const before = Values(bytes);
        ReverbProjekt(bytes, 2);
        EXPECT_EQ(Values(bytes), before);
    }

    TEST_F(DestructiveProcessingTest, FilteringTwiceWithTheSamePresetGivesTheSameResult)
    {
        // Two equal files are needed, since the filter changes a project in place and a second run
        // on the same one would filter it again.
        ProjektInfo* a = Synth("filterA.wav", { "-r", "44100", "-b", "16", "-c", "2", "synth", "0.5", "sine", "300", "sine", "3000" });
        ProjektInfo* b = Synth("filterB.wav", { "-r", "44100", "-b", "16", "-c", "2", "synth", "0.5", "sine", "300", "sine", "3000" });
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // The source has to be kept from before the filtering for the calculation by hand below.
        std::vector<float> const source = Values(a);
        FilterProjekt(a, 0);
        FilterProjekt(b, 0);
        std::vector<float> const once = Values(a);
        EXPECT_EQ(once, Values(b));
        // The resonator by hand on the left channel: the same values.
        ResonatorState r {};
        InitResonator(r, 44100, 300, 300);
        // Steps of two stay on the left channel, so this covers its first 1000 frames. The state
        // starts at zero, as it has to for the first samples to agree.
        for (size_t i = 0; i < 2000; i += 2) {
            // The feedback takes y at full precision. Scaling by 0.2, clipping and cutting to a
            // whole number apply only to the stored sample; feeding that back would make the
            // values drift apart.
            double y = r.gain * source[i] - r.c1 * r.y1 - r.c2 * r.y2;
            r.y2 = r.y1;
            r.y1 = y;
            ASSERT_EQ(once[i], std::trunc(std::clamp(y * 0.2, -32768.0, 32767.0))) << i;
        }
        // The 3000 Hz tone is damped far below the 300 Hz one.
        EXPECT_NEAR(PeakFrequency(once, 2, 44100, 200, 4000), 300, 3);
    }

    TEST_F(DestructiveProcessingTest, AnEffectTailOfAProjectWithoutTempoLastsFourBeatsAt120)
    {
        ProjektInfo* source = Made("tail", std::vector<float>(1000, 5.0f), 1, 16);
        ASSERT_NE(source, nullptr);
        // Both tempo fields are zeroed, so neither gives the tail a tempo to go by and the default
        // of 120 applies.
        source->tempo = 0.0; // a project whose tempo was never known
        source->loopDescription.tempo = 0;
        ProcessCommand command {};
        command.command = kCommandRenderObjectEffects;
        command.factor = 1.0f;
        ProjektInfo* dest = NewProcessedProjekt(source, command, kProcessTail);
        ASSERT_NE(dest, nullptr);
        // 10584000 is 44100 x 60 x 4, the frames of four beats at one beat a minute. Divided by
        // 120 it gives 88200 frames, two seconds, so the new project is 89200 frames long.
        EXPECT_EQ(dest->length, 1000 + 10584000 / 120);
    }

    TEST_F(DestructiveProcessingTest, ResampleByHalfDoublesTheToneAndStretchKeepsIt)
    {
        ProjektInfo* source = Synth("tone.wav", { "-r", "44100", "-b", "16", "-c", "2", "synth", "2", "sine", "1000" });
        ASSERT_NE(source, nullptr);
        struct Case {
            int32_t command;
            float factor;
            double tone;
        } const cases[] = { { kCommandResample, 0.5f, 2000 }, { kCommandTimeStretch, 1.25f, 1000 } };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.command);
            ProcessCommand command {};
            command.command = c.command;
            command.factor = c.factor;
            // Only creates the destination with its length and rate; the samples come from
            // ResampleOrStretchProjekt below, so the two calls must get the same command and
            // factor.
            ProjektInfo* dest = NewProcessedProjekt(source, command, 0);
            ASSERT_NE(dest, nullptr);
            // The method starts at -1 and is filled in by the call; the 0 expected below shows
            // that one was chosen.
            ProcessStep step { c.command, c.factor, -1 };
            ResampleOrStretchProjekt(source, dest, step);
            EXPECT_EQ(step.method, 0);
            // Two frames of play are allowed, since a length times a factor need not be a whole
            // number.
            EXPECT_NEAR(double(dest->length), source->length * double(c.factor), 2.0);
            // Resampled, the project plays at half the rate; read at the
            // source's rate its tone is twice as high.
            EXPECT_EQ(dest->rate, c.command == kCommandResample ? 22050 : 44100);
            std::vector<float> const out = Values(dest);
            EXPECT_NEAR(PeakFrequency(out, 2, 44100, c.tone - 100, c.tone + 100), c.tone, 5);
        }
    }

} // namespace
} // namespace vistrel
