/*
 * Checks the reading, probing and writing of WAVE and raw sample files against independent
 * programs: sox, soxi and ffprobe generate or decode the files, and the tests compare bytes. Files
 * come from sox or from HandMadeWave, which can also build damaged ones. The import path opens a
 * file, probes it into a shared record, creates a project of the matching size and reads the
 * samples with a layout code; the save path goes the other way. Later tests cover what a save or a
 * changed track does to files that already exist. The expected bytes depend on 24-bit samples
 * being floats in memory.
 */
#include "engine/wave/WaveFile.h"

#include "engine/core/FileIO.h"
#include "engine/samples/PageCache.h"
#include "engine/samples/TrackFiles.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"
#include "engine/wave/WaveFileData.h"
#include "engine/wave/WaveMetadata.h"
#include "engine/testing/WaveFileFixture.h"
#include "platform/ByteOrder.h"

#include "platform/AtomicWrite.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using testing::WaveFileTest;

    // Copies the floats' own bit patterns, so the result is in the byte order of the host, as the
    // tracks' memory is.
    std::vector<uint8_t> Floats(const std::vector<float>& values)
    {
        std::vector<uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), values.data(), bytes.size());
        return bytes;
    }

    // The in-memory bytes of raw file samples: 24-bit samples become the
    // floats the sample store keeps.
    std::vector<uint8_t> MemoryBytesOf(const std::vector<uint8_t>& raw, int32_t bits)
    {
        // Other widths are compared as dumped. For 8 bits this works because the cases ask sox for
        // signed samples, which is how memory holds them.
        if (bits != 24)
            return raw;
        std::vector<float> values;
        // The bound i + 2 drops an incomplete sample at the end: 7 bytes give two floats, from
        // offsets 0 and 3, and the byte at 6 is ignored.
        for (size_t i = 0; i + 2 < raw.size(); i += 3)
            values.push_back(Unpack24(&raw[i]));
        return Floats(values);
    }

    // A RIFF "WAVE" file written byte by byte: a format chunk of `fmtSize`
    // bytes (of which `fmtPresent` are in the file) and a data chunk that
    // claims `claimed` bytes and holds `present`.
    std::vector<uint8_t> HandMadeWave(uint16_t tag, uint16_t channels, uint16_t bits, uint32_t claimed,
        uint32_t present, uint32_t fmtSize = 16, uint32_t fmtPresent = 16)
    {
        // 12 bytes of RIFF header and 8 of chunk header put the body of the format chunk at offset
        // 20.
        std::vector<uint8_t> f(12 + 8 + fmtPresent, 0);
        std::memcpy(&f[0], "RIFF", 4);
        std::memcpy(&f[8], "WAVE", 4);
        std::memcpy(&f[12], "fmt ", 4);
        StoreLe32(&f[16], fmtSize);
        // The fields are laid out in a full 16-byte buffer first, so that a shortened format chunk
        // is simply a shorter copy of it. With fmtPresent 9 the file stops after the first byte of
        // the field at offset 8.
        uint8_t fmt[16];
        StoreLe16(fmt, tag);
        StoreLe16(fmt + 2, channels);
        StoreLe32(fmt + 4, 8000);
        StoreLe32(fmt + 8, 8000u * channels * bits / 8);
        // Integer division: mono with 12 bits gives a block size of 1, while the byte rate above
        // is 12000.
        StoreLe16(fmt + 12, uint16_t(channels * bits / 8));
        StoreLe16(fmt + 14, bits);
        std::memcpy(&f[20], fmt, std::min<uint32_t>(16, fmtPresent));
        // A format chunk that is cut short ends the file, so a data chunk follows just when the
        // format chunk is complete.
        if (fmtPresent == fmtSize) {
            size_t const at = f.size();
            // The fill also covers the 8 bytes of the chunk header, which the next two statements
            // overwrite; the samples stay 0x11.
            f.resize(at + 8 + present, 0x11);
            std::memcpy(&f[at], "data", 4);
            StoreLe32(&f[at + 4], claimed);
        }
        // This size comes from the bytes really present, not from `claimed`. With 4000 claimed and
        // 10 present the file has 54 bytes and this field says 46, so the data chunk alone is
        // wrong.
        StoreLe32(&f[4], uint32_t(f.size() - 8));
        return f;
    }

    // Calls the conversion helpers directly on small buffers, without a file, so that a failure
    // here points at the arithmetic and not at the reader or writer.
    TEST(WaveConversions, WorkInPlaceAsTheFileFormatsNeed)
    {
        // 00 00 80 is the smallest 24-bit sample: -2^31 times (2^-31 + 2^-54).
        std::vector<uint8_t> packed(8, 0);
        // The two packed samples sit at the end of the 8-byte buffer, from offset 2. Unpacked
        // front to back, the first float fills bytes 0 to 3 and leaves the second sample, at 5 to
        // 7, intact. Starting with the second would overwrite byte 4, the top byte of the first.
        uint8_t const samples[6] = { 0x00, 0x00, 0x80, 0x00, 0x00, 0x40 };
        std::memcpy(packed.data() + 2, samples, 6);
        Unpack24ToFloat(packed.data(), 8);
        float values[2];
        std::memcpy(values, packed.data(), 8);
        // The scale is slightly larger than 2^-31, so the smallest sample lands one float step
        // below -1. Code that takes floats from here can't assume a range that stops at -1.
        EXPECT_EQ(values[0], -1.0000001f);
        EXPECT_NEAR(values[1], 0.5f, 1e-6f);

        uint8_t repacked[6];
        PackFloatTo24(values, repacked, 8);
        // The round trip must be exact, also for the value below -1, which must not wrap round to
        // a positive sample.
        EXPECT_EQ(0, std::memcmp(repacked, samples, 6));

        uint8_t bytes[4] = { 0x80, 0x00, 0x12, 0x34 };
        FlipSign8(bytes, 2);
        EXPECT_EQ(bytes[0], 0x00);
        EXPECT_EQ(bytes[1], 0x80);
        SwapBytes16(bytes + 2, 2);
        // 12 34 in the buffer becomes 34 12, which reads as 0x1234 in little-endian order.
        EXPECT_EQ(LoadLe16(bytes + 2), 0x1234);
    }

    // One WAVE format for sox to generate, with what the probe and the reader should make of it.
    // `rawType` has to match `bits`, because MemoryBytesOf turns the dump into the expected memory
    // bytes.
    struct SoxCase {
        const char* name;
        std::vector<std::string> format; ///< sox output options
        const char* rawType; ///< sox raw type of the dump
        int32_t bits;
        bool stereo;
        int32_t layout; ///< the layout the importer chooses
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const SoxCase& c, std::ostream* os) { *os << c.name; }

    const SoxCase kSoxCases[] = {
        { "Unsigned8Mono", { "-b", "8", "-e", "unsigned-integer", "-c", "1" }, "s8", 8, false, kLayoutMono8 },
        { "Pcm16Stereo", { "-b", "16", "-c", "2" }, "s16", 16, true, kLayoutStereo16 },
        { "Pcm24Mono", { "-b", "24", "-c", "1" }, "s24", 24, false, kLayoutMono24 },
        { "Pcm24Stereo", { "-b", "24", "-c", "2" }, "s24", 24, true, kLayoutStereo24 },
        { "Float32Stereo", { "-b", "32", "-e", "floating-point", "-c", "2" }, "f32", 32, true,
            kLayoutStereo32 },
    };

    class SoxWaveRead : public WaveFileTest, public ::testing::WithParamInterface<SoxCase> { };

    // Sox writes the WAVE and also decodes it to raw samples, so the expected bytes don't depend
    // on the code under test. The file is then probed and read as an import would do it.
    TEST_P(SoxWaveRead, ProbesAndReadsTheSamplesSoxDumps)
    {
        const SoxCase& c = GetParam();
        std::string const wav = PathOf("in.wav");
        std::string const raw = PathOf("in.raw");
        std::vector<std::string> args { "-n", "-r", "44100" };
        // Sox applies format options to the file name that follows them, so these must stand
        // before `wav`.
        args.insert(args.end(), c.format.begin(), c.format.end());
        // In the stereo cases each channel gets a sine of its own, so exchanged channels would
        // show in the comparison.
        args.insert(args.end(), { wav, "synth", "0.4", "sine", "440", "sine", "660", "vol", "0.9" });
        ASSERT_TRUE(Sox(args));
        ASSERT_TRUE(Sox({ wav, "-t", c.rawType, raw }));
        std::vector<uint8_t> const want = MemoryBytesOf(testing::ReadBytes(raw), c.bits);

        win::HMMIO file = MioOpenCopy(wav, win::MMIO_READ, false);
        ASSERT_NE(file, nullptr);
        // The probe leaves its findings in a record outside this test, so it is reset before the
        // values are checked.
        ResetProbedFile();
        // Accepted files return 40 throughout these tests and refused ones 0.
        ASSERT_EQ(ProbeWaveFile(file), 40);
        const ProbedFile& probed = TheProbedFile();
        EXPECT_EQ(probed.bits, c.bits);
        EXPECT_EQ(probed.channels, c.stereo ? 2 : 1);
        EXPECT_EQ(probed.rate, 44100);
        EXPECT_EQ(probed.sampleFlags, c.stereo ? 0xA0 : 0x60);
        // The probed length is in bytes, and (bits + 7) / 8 rounds the width up to whole bytes.
        // For 24-bit stereo, 105840 / (2 * 3) gives 17640 frames, which is 0.4 seconds at 44100
        // Hz.
        int32_t const frames = int32_t(probed.length / (probed.channels * ((c.bits + 7) / 8)));
        EXPECT_EQ(frames, 17640);

        ProjektInfo* project = MemoryProjekt(frames, c.bits, c.stereo);
        ASSERT_NE(project, nullptr);
        ASSERT_EQ(ReadProjektSampleData(project, file, c.layout, wav.c_str()), 1);
        MioClose(file);
        EXPECT_EQ(TrackBytes(Track(project, 0)), want);
        EXPECT_TRUE(requesters.Shown().empty());
    }

    // The last argument names the tests after their cases instead of numbering them. gtest accepts
    // letters, digits and underscores there and needs the names to be unique within the suite.
    INSTANTIATE_TEST_SUITE_P(Wave, SoxWaveRead, ::testing::ValuesIn(kSoxCases),
        [](const auto& info) { return std::string(info.param.name); });

    // Here the track lives in a file of its own instead of memory. That file has to be a complete
    // 24-bit WAVE, so sox decodes it and the result is compared with its decoding of the source.
    TEST_F(WaveFileTest, TwentyFourBitStereoReadIntoAFileTrackLeavesAWaveSoxReadsBack)
    {
        std::string const wav = PathOf("in.wav");
        std::string const raw = PathOf("in.s24");
        ASSERT_TRUE(Sox({ "-n", "-r", "48000", "-b", "24", "-c", "2", wav, "synth", "1.5", "sine", "300",
            "sine", "500" }));
        ASSERT_TRUE(Sox({ wav, "-t", "s24", raw }));
        win::HMMIO file = MioOpenCopy(wav, win::MMIO_READ, false);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(ProbeWaveFile(file), 40);
        // Two channels of 3 bytes make 6 bytes a frame: 1.5 seconds at 48000 Hz are 72000 frames
        // or 432000 bytes.
        int32_t const frames = int32_t(TheProbedFile().length / 6);

        NewProjektInfo info;
        InitNewProjektInfo(&info);
        // `info.folder` receives a bare pointer into this string, so the string must be a named
        // variable that outlives the call to CreateProjekt.
        std::string const folder = dir.Path().string();
        info.kind = kProjektWave;
        info.name = "loop007.HDP";
        info.folder = folder.c_str();
        info.length = frames;
        info.bits = 24;
        info.rate = 48000;
        info.sampleFlags = kSampleInFile | kSampleWaveHeader | kSampleStereo;
        ProjektInfo* project = CreateProjekt(&info, kCreateNoOverview);
        ASSERT_NE(project, nullptr);
        projects.push_back(project);
        ASSERT_EQ(ReadProjektSampleData(project, file, kLayoutStereo24, wav.c_str()), 1);
        MioClose(file);
        // Sox opens the track's file while the project is still open, so pages that are held in
        // memory have to be written out first.
        ASSERT_EQ(WriteAllPagesForProjekt(project), 1);

        std::string const trackFile = Track(project, 0)->extension->path;
        std::string const back = PathOf("back.s24");
        EXPECT_EQ(Soxi("-b", trackFile), "24");
        ASSERT_TRUE(Sox({ trackFile, "-t", "s24", back }));
        EXPECT_EQ(testing::ReadBytes(back), testing::ReadBytes(raw));
    }

    // A project to save. Two channels can come from one stereo track or from two mono tracks,
    // which the writer must interleave; the cases cover both ways.
    struct WaveWriteCase {
        const char* name;
        int32_t bits;
        bool stereo; ///< one stereo track
        int32_t tracks;
        const char* rawType;
        const char* encoding; ///< as soxi -e names it
    };
    void PrintTo(const WaveWriteCase& c, std::ostream* os) { *os << c.name; }

    const WaveWriteCase kWaveWriteCases[] = {
        { "Unsigned8Mono", 8, false, 1, "s8", "Unsigned Integer PCM" },
        { "Pcm16TwoMonoTracks", 16, false, 2, "s16", "Signed Integer PCM" },
        { "Pcm24StereoTrack", 24, true, 1, "s24", "Signed Integer PCM" },
        { "Float32Mono", 32, false, 1, "f32", "Floating Point PCM" },
    };

    class WaveWrite : public WaveFileTest, public ::testing::WithParamInterface<WaveWriteCase> { };

    // Fills the tracks with a known pattern, saves the project, lets soxi and sox judge the header
    // and the samples, and then reads the file back through the importer's steps.
    TEST_P(WaveWrite, HeaderAndSamplesAreWhatSoxReadsAndReadBackIsExact)
    {
        const WaveWriteCase& c = GetParam();
        int32_t const frames = 40000; // more than one block of every width
        ProjektInfo* project = MemoryProjekt(frames, c.bits, c.stereo, c.tracks, 32000);
        ASSERT_NE(project, nullptr);
        int32_t const channels = (c.stereo || c.tracks == 2) ? 2 : 1;

        // Each track gets a pattern of its own; the file holds the tracks'
        // samples interleaved, in the width of the file.
        std::vector<std::vector<uint8_t>> fileSamples;
        // Builds two images of the same samples: `file` in the width of the WAVE and `memory` as
        // the track stores them. They differ for 24 bits alone, where memory has a 4-byte float
        // for 3 bytes in the file.
        for (int t = 0; t < c.tracks; ++t) {
            SampleInfo* track = Track(project, t);
            // For a stereo track this has to count the samples of both channels, 80000 for 40000
            // frames, since the single pattern is later compared with sox's whole interleaved
            // dump.
            int64_t const samples = track->length;
            std::vector<uint8_t> file;
            std::vector<uint8_t> memory;
            for (int64_t i = 0; i < samples; ++i) {
                // The multiplier spreads the values over all 32 bits, and the cast keeps the low
                // 32. The track term makes the tracks differ from the first sample on: in 16 bits,
                // track 0 starts with 00 00 and track 1, with 40503, starts with 37 9E.
                auto const v = uint32_t(i * 2654435761u + uint32_t(t) * 40503u);
                if (c.bits == 24) {
                    uint8_t const b[3] = { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16) };
                    file.insert(file.end(), b, b + 3);
                    float const f = Unpack24(b);
                    memory.insert(memory.end(), reinterpret_cast<const uint8_t*>(&f),
                        reinterpret_cast<const uint8_t*>(&f) + 4);
                } else if (c.bits == 32) {
                    // Gives values from -10000/16384 to 10000/16384, about ±0.61. Dividing by a
                    // power of two is exact in a float, and going through an integer avoids the
                    // NaNs and infinities that raw pattern bits could form.
                    float const f = float(int32_t(v % 20001) - 10000) / 16384.0f;
                    auto const* p = reinterpret_cast<const uint8_t*>(&f);
                    file.insert(file.end(), p, p + 4);
                    memory.insert(memory.end(), p, p + 4);
                } else {
                    for (int b = 0; b < c.bits / 8; ++b) {
                        file.push_back(uint8_t(v >> (8 * b)));
                        memory.push_back(uint8_t(v >> (8 * b)));
                    }
                }
            }
            SetTrackBytes(track, memory);
            fileSamples.push_back(file);
        }
        // A single track, mono or stereo, is already in file order. Two mono tracks are woven
        // together below, one sample of `width` bytes from each in turn, so the 16-bit case starts
        // 00 00 37 9E.
        std::vector<uint8_t> want = fileSamples[0];
        if (c.tracks == 2) {
            int32_t const width = c.bits / 8;
            want.clear();
            for (size_t i = 0; i < fileSamples[0].size(); i += size_t(width))
                for (int t = 0; t < 2; ++t)
                    want.insert(want.end(), fileSamples[size_t(t)].begin() + long(i),
                        fileSamples[size_t(t)].begin() + long(i) + width);
        }
        // Taken before the save because the file form can differ from the memory form, for example
        // in the sign of 8-bit samples. The check after the save shows that the conversion has not
        // touched the track itself.
        std::vector<uint8_t> const before = TrackBytes(Track(project, 0));

        std::string const wav = PathOf("out.wav");
        ASSERT_EQ(SaveProjektAsWave(wav, project), 1);
        EXPECT_EQ(TrackBytes(Track(project, 0)), before);
        EXPECT_EQ(Soxi("-b", wav), std::to_string(c.bits));
        EXPECT_EQ(Soxi("-c", wav), std::to_string(channels));
        EXPECT_EQ(Soxi("-r", wav), "32000");
        EXPECT_EQ(Soxi("-s", wav), std::to_string(frames));
        EXPECT_EQ(Soxi("-e", wav), c.encoding);
        std::string const raw = PathOf("out.raw");
        ASSERT_TRUE(Sox({ wav, "-t", c.rawType, raw }));
        // sox dumps 8-bit samples signed, as memory holds them.
        EXPECT_EQ(testing::ReadBytes(raw), want);

        // Read back the way the importer does.
        win::HMMIO file = MioOpenCopy(wav, win::MMIO_READ, false);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(ProbeWaveFile(file), 40);
        bool const stereo = channels == 2;
        ProjektInfo* back = MemoryProjekt(frames, c.bits, stereo);
        // The layout must agree with both the width and the channel count of the file just
        // written, as nothing else tells the reader how to take the samples.
        int32_t const layout = c.bits == 8 ? (stereo ? kLayoutStereo8 : kLayoutMono8)
            : c.bits == 16                 ? (stereo ? kLayoutStereo16 : kLayoutMono16)
            : c.bits == 24                 ? (stereo ? kLayoutStereo24 : kLayoutMono24)
                                           : (stereo ? kLayoutStereo32 : kLayoutMono32);
        ASSERT_EQ(ReadProjektSampleData(back, file, layout, wav.c_str()), 1);
        MioClose(file);
        // Two mono tracks come back as one stereo track, while `before` holds just the first of
        // them, so the bytes can be compared for single tracks only. The sox dump above covers the
        // other case.
        if (c.tracks == 1) {
            EXPECT_EQ(TrackBytes(Track(back, 0)), before);
        }
        EXPECT_TRUE(requesters.Shown().empty());
        EXPECT_FALSE(std::filesystem::exists(PathOf(".out.wav.part")));
    }

    INSTANTIATE_TEST_SUITE_P(Wave, WaveWrite, ::testing::ValuesIn(kWaveWriteCases),
        [](const auto& info) { return std::string(info.param.name); });

    struct ProbeCase {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t want;
        int helpId; ///< message shown (string-table id), 0 none, -1 a text of its own
        int64_t length; ///< probed length when accepted
    };
    void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

    // CutData claims 4000 bytes but holds 10: it is accepted with length 10, what the file really
    // has, and not rounded down to whole 4-byte frames. CutFormat ends 9 bytes into its format
    // chunk and is refused with a message, whereas the unsupported tag 2 is refused without one,
    // and so expects an empty message list.
    const ProbeCase kProbeCases[] = {
        { "Pcm", HandMadeWave(1, 1, 16, 8, 8), 40, 0, 8 },
        { "FloatIsAccepted", HandMadeWave(3, 1, 32, 8, 8), 40, 0, 8 },
        { "AdpcmIsRefusedSilently", HandMadeWave(2, 1, 16, 8, 8), 0, 0, 0 },
        { "EmptyData", HandMadeWave(1, 1, 16, 0, 0), 0, 1896, 0 },
        { "CutData", HandMadeWave(1, 2, 16, 4000, 10), 40, 0, 10 },
        { "CutFormat", HandMadeWave(1, 1, 16, 8, 8, 16, 9), 0, 1972, 0 },
        { "SixChannels", HandMadeWave(1, 6, 16, 12, 12), 0, -1, 0 },
        { "TwelveBits", HandMadeWave(1, 1, 12, 8, 8), 0, -1, 0 },
    };

    class WaveProbe : public WaveFileTest, public ::testing::WithParamInterface<ProbeCase> { };

    // Checks the return value and the message together, since a refusal can be silent or shown to
    // the user.
    TEST_P(WaveProbe, AcceptsOrRefusesWithItsMessage)
    {
        const ProbeCase& c = GetParam();
        std::string const path = PathOf("probe.wav");
        testing::WriteBytes(path, c.bytes);
        win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, false);
        ASSERT_NE(file, nullptr);
        ResetProbedFile();
        EXPECT_EQ(ProbeWaveFile(file), c.want);
        // The length is compared for accepted files only; in the rows of refused ones the 0 is a
        // filler.
        if (c.want) {
            EXPECT_EQ(GetProbedFileLength(), c.length);
        }
        // Closed before the checks on messages, because a failing ASSERT leaves the test at once
        // and would skip the close.
        MioClose(file);
        if (c.helpId == 0) {
            EXPECT_TRUE(requesters.Shown().empty());
        } else {
            // An ASSERT, because the next check indexes the first message and must not run on an
            // empty list. With helpId -1 the count alone is checked.
            ASSERT_EQ(requesters.Shown().size(), 1u);
            if (c.helpId > 0) {
                EXPECT_EQ(requesters.Shown()[0].helpId, c.helpId);
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P(Wave, WaveProbe, ::testing::ValuesIn(kProbeCases),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(WaveFileTest, TwoTrackLayoutsSwapAndFlipOnlyTheFileBytes)
    {
        // Layout 14: big-endian words, left then right.
        std::string const path = PathOf("pairs.raw");
        // Two frames of two words. 12 34 and 00 01 go to the first track, AB CD and 80 00 to the
        // second, each word with its bytes exchanged.
        testing::WriteBytes(path, { 0x12, 0x34, 0xAB, 0xCD, 0x00, 0x01, 0x80, 0x00 });
        ProjektInfo* project = MemoryProjekt(2, 16, false, 2);
        win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, false);
        ASSERT_EQ(ReadProjektSampleData(project, file, kLayoutSwappedWordPairs, path.c_str()), 1);
        MioClose(file);
        EXPECT_EQ(TrackBytes(Track(project, 0)), (std::vector<uint8_t> { 0x34, 0x12, 0x01, 0x00 }));
        EXPECT_EQ(TrackBytes(Track(project, 1)), (std::vector<uint8_t> { 0xCD, 0xAB, 0x00, 0x80 }));

        // An 8-bit track is written unsigned and keeps its signed samples.
        ProjektInfo* bytes = MemoryProjekt(2, 8, false);
        // The lowest and the highest signed sample: -128 must become 00 in the file and 127 must
        // become FF, while the track keeps 80 7F.
        SetTrackBytes(Track(bytes, 0), { 0x80, 0x7F });
        std::string const out = PathOf("eight.raw");
        file = MioOpenCopy(out, win::MMIO_CREATE | win::MMIO_WRITE, false);
        ASSERT_EQ(WriteProjektSampleData(bytes, file, kLayoutMono8, out.c_str()), 1);
        MioClose(file);
        EXPECT_EQ(testing::ReadBytes(out), (std::vector<uint8_t> { 0x00, 0xFF }));
        EXPECT_EQ(TrackBytes(Track(bytes, 0)), (std::vector<uint8_t> { 0x80, 0x7F }));

        // A layout without a reader fails, so that the importer drops its project.
        file = MioOpenCopy(path, win::MMIO_READ, false);
        EXPECT_EQ(ReadProjektSampleData(project, file, 3, path.c_str()), 0);
        MioClose(file);
        EXPECT_TRUE(Reported("Modus nicht implementiert"));
    }

    // The project kind is switched to one that the save refuses, which makes it fail without any
    // disk error. The export afterwards shows that the same project and target work once the kind
    // is back.
    TEST_F(WaveFileTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile)
    {
        std::string const wav = PathOf("keep.wav");
        testing::WriteBytes(wav, { 'o', 'l', 'd' });
        ProjektInfo* project = MemoryProjekt(100, 16, false);
        project->kind = kProjektSlideshow;
        EXPECT_EQ(SaveProjektAsWave(wav, project), 0);
        // Must be restored before the export below, which uses the same project.
        project->kind = kProjektWave;
        EXPECT_EQ(testing::ReadBytes(wav), (std::vector<uint8_t> { 'o', 'l', 'd' }));
        // Counts the entries of the test folder, so a leftover under any name is noticed. The 1 is
        // keep.wav; the project is in memory and adds no file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

        EXPECT_EQ(ExportWaveFile(project, nullptr, wav), 1);
        EXPECT_EQ(Soxi("-s", wav), "100");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    }

    TEST_F(WaveFileTest, SaveWritesNoPlantedFileAndKeepsThePermissions)
    {
        // A link planted beside the target, at any name the save might use,
        // must not be followed: the file it points to stays as it was.
        std::string const wav = PathOf("Take.WAV");
        testing::WriteBytes(wav, { 'o', 'l', 'd' });
        // Access for the owner alone differs from what a new file commonly gets, so a save that
        // replaces the file without carrying its permissions over would be noticed.
        std::filesystem::permissions(wav, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        std::string const victim = PathOf("victim.txt");
        testing::WriteBytes(victim, { 'v' });
        for (const char* name : { ".Take.WAV.part", ".Take.WAV.tmp", "Take.WAV.tmp" })
            std::filesystem::create_symlink(victim, PathOf(name));

        ProjektInfo* project = MemoryProjekt(100, 16, false);
        ASSERT_EQ(SaveProjektAsWave(wav, project), 1);
        EXPECT_EQ(testing::ReadBytes(victim), (std::vector<uint8_t> { 'v' }));
        EXPECT_EQ(Soxi("-s", wav), "100");
        // `perms::all` masks the read, write and execute bits of owner, group and others; the
        // special mode bits are left out of the comparison.
        EXPECT_EQ(std::filesystem::status(wav).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        // The target, the victim and the three links: no temporary file left.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 5);
    }

    // Another program that swaps the save's own temporary file for a link
    // the moment it appears: the save writes the file it made, never the
    // link's target, and a link is never renamed over the WAVE.
    std::string s_plantedVictim;
    // The observer receives just the temporary's path, so the link's target comes from
    // s_plantedVictim, which must be set beforehand. The link is made under a second name and
    // renamed into place because create_symlink fails on an existing name, while rename replaces
    // it in one step.
    void PlantLinkAtTemporary(const std::filesystem::path& temporary)
    {
        std::filesystem::path const link = temporary.string() + ".link";
        std::filesystem::create_symlink(s_plantedVictim, link);
        std::filesystem::rename(link, temporary);
    }

    TEST_F(WaveFileTest, SaveDoesNotFollowALinkPlantedAtItsTemporaryName)
    {
        std::string const wav = PathOf("Take.WAV");
        testing::WriteBytes(wav, { 'o', 'l', 'd' });
        s_plantedVictim = PathOf("victim.txt");
        testing::WriteBytes(s_plantedVictim, { 'v' });
        ProjektInfo* project = MemoryProjekt(100, 16, false);
        // From here on the link is put in place during the save, after the temporary file exists.
        // Nothing that can leave the test may stand between this and the reset below, or the
        // observer would also act on the saves of later tests.
        SetTemporaryCreatedObserver(PlantLinkAtTemporary);
        int const saved = SaveProjektAsWave(wav, project);
        SetTemporaryCreatedObserver(nullptr);
        EXPECT_EQ(testing::ReadBytes(s_plantedVictim), (std::vector<uint8_t> { 'v' }));
        EXPECT_FALSE(std::filesystem::is_symlink(wav));
        // The save has to report failure here: renaming the temporary name would move the link
        // over the WAVE, so the old content must stay.
        EXPECT_EQ(saved, 0) << "the name no longer holds what was written";
        EXPECT_EQ(testing::ReadBytes(wav), (std::vector<uint8_t> { 'o', 'l', 'd' }));
        // The target and the victim: neither the link nor a temporary file is left.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
    }

    // A sox-made 24-bit stereo WAVE (extensible format) with a chunk of
    // another program after its data.
    std::vector<uint8_t> UsersWave(const std::string& wav)
    {
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and can't be
        // used in a function that returns one.
        EXPECT_EQ(testing::RunProgram({ "sox", "-n", "-r", "44100", "-b", "24", "-c", "2", wav, "synth",
                      "0.5", "sine", "440", "sine", "550" }),
            0);
        std::vector<uint8_t> bytes = testing::ReadBytes(wav);
        // Chunk id, little-endian size 6 and six bytes of content. The zero after the text makes
        // the size even, so RIFF needs no padding byte.
        uint8_t const note[] = { 'n', 'o', 't', 'e', 6, 0, 0, 0, 'm', 'i', 'n', 'e', '!', 0 };
        bytes.insert(bytes.end(), note, note + sizeof note);
        // The RIFF size must grow by the 14 added bytes, or the new chunk would lie outside the
        // RIFF form.
        StoreLe32(&bytes[4], uint32_t(bytes.size() - 8));
        testing::WriteBytes(wav, bytes);
        return bytes;
    }

    // Unlike the flags of the file track made earlier, these include kSampleOpenExisting: the
    // track is laid over the user's file, whose samples are kept.
    constexpr int32_t kUsersWaveFlags
        = kSampleInFile | kSampleOpenExisting | kSampleWaveHeader | kSampleStereo;

    // Opens the file, reads it to the end, asks for a header update and closes it, and then
    // expects identical bytes. The foreign chunk and the project's differing format and name make
    // a rewrite of the header or tail visible.
    TEST_F(WaveFileTest, UsersWaveThatIsOnlyReadIsNeverWritten)
    {
        std::string const wav = PathOf("users.wav");
        std::vector<uint8_t> const original = UsersWave(wav);
        ProjektInfo* project = MemoryProjekt(10, 16, true);
        SetInfoText(project->infoTexts[kInfoName], "Not for this file");
        // 22050 frames are the 0.5 seconds at 44100 Hz that UsersWave asks sox for.
        SampleInfo* track = CreateSample(project, 22050, 24, kUsersWaveFlags, wav, true);
        ASSERT_NE(track, nullptr);
        track->sampleRate = 44100;
        VPointer* in = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
        for (int64_t i = 0; i < track->length; ++i)
            ReadFloatSample(in);
        FreeVPointer(in, __FILE__, __LINE__);
        // Reports success although the file must not change, as nothing has been written to the
        // track.
        EXPECT_EQ(UpdateWaveHeader(project, track, -1), 1);
        // The track is deleted before the comparison, so that anything written while closing it is
        // caught too.
        DeleteSample(project, track);
        EXPECT_EQ(testing::ReadBytes(wav), original);
        EXPECT_TRUE(requesters.Shown().empty());
    }

    // The counterpart of the test before: one written sample is enough for the tail to be
    // replaced, while the format tag, width and frame count stay as they were.
    TEST_F(WaveFileTest, ChangedUsersWaveKeepsItsTagAndGetsANewTail)
    {
        std::string const wav = PathOf("users.wav");
        std::vector<uint8_t> const original = UsersWave(wav);
        // The tag is the first field of the format chunk, at offset 12 + 8 = 20. 0xFFFE marks the
        // extensible format, and the ASSERT makes sure that sox really chose it.
        uint16_t const tag = LoadLe16(&original[20]);
        ASSERT_EQ(tag, 0xFFFE);
        ProjektInfo* project = MemoryProjekt(10, 16, true);
        SetInfoText(project->infoTexts[kInfoName], "Edited");
        SampleInfo* track = CreateSample(project, 22050, 24, kUsersWaveFlags, wav, true);
        ASSERT_NE(track, nullptr);
        track->sampleRate = 44100;
        VPointer* out = CreateSamplePointer(track, 0, kPointerWrite, __FILE__, __LINE__);
        WriteFloatSample(out, 0.25f);
        FreeVPointer(out, __FILE__, __LINE__);
        // The file is examined after this call, because deleting the track is what completes the
        // samples, the sizes and the tail on disk.
        DeleteSample(project, track);

        std::vector<uint8_t> const changed = testing::ReadBytes(wav);
        EXPECT_EQ(LoadLe16(&changed[20]), tag);
        // The RIFF size leaves out the first 8 bytes of the file. It must match the new length,
        // since the tail is no longer the one that was there.
        EXPECT_EQ(LoadLe32(&changed[4]) + 8u, changed.size());
        std::string const text(changed.begin(), changed.end());
        EXPECT_EQ(text.find("mine!"), std::string::npos);
        EXPECT_EQ(Soxi("-s", wav), "22050");
        EXPECT_EQ(Soxi("-b", wav), "24");
        std::string tags;
        ASSERT_EQ(testing::RunProgram({ "ffprobe", "-v", "error", "-show_entries", "format_tags", "-of",
                                          "default=nw=1", wav },
                      &tags),
            0);
        // ffprobe shows the name from the RIFF info list as the title, so this confirms that the
        // project's info text reached the new tail in a form that other programs read.
        EXPECT_NE(tags.find("TAG:title=Edited"), std::string::npos) << tags;
        std::string const raw = PathOf("first.s24");
        ASSERT_TRUE(Sox({ wav, "-t", "s24", raw }));
        std::vector<uint8_t> const samples = testing::ReadBytes(raw);
        ASSERT_GE(samples.size(), 3u);
        // 0.25 of the 24-bit full scale 2^23 is 0x200000, stored as 00 00 20. The value is
        // positive, so the three bytes can be joined without extending the sign.
        EXPECT_EQ(int32_t(samples[0] | samples[1] << 8 | samples[2] << 16), 0x200000);
    }

} // namespace
} // namespace vistrel
