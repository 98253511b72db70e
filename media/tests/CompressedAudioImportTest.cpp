// The import of compressed sound into wave projects: files made by sox and
// ffmpeg (MP3, WMA, Ogg Vorbis, AAC, AIFF) come in as the samples of
// ffmpeg's own decode, their length what was decoded also where the
// container only estimates its duration; Escape keeps what was read; a
// movie's sound becomes "Unnamed.aif"; Windows Media video becomes an AVI
// file at 15 frames a second with the source's speed as a factor.

#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/testing/ProgressShell.h"
#include "imaging/ImagingServices.h"
#include "imaging/VideoProjects.h"
#include "imaging/VideoReader.h"
#include "media/decoding/SoundDecoder.h"
#include "media/import/CompressedAudioImport.h"
#include "media/import/DirectShowAudioReader.h"
#include "media/import/VideoSound.h"
#include "media/import/WindowsMediaToAvi.h"
#include "media/registry/FileImportController.h"
#include "media/registry/RegistryMediaService.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/KeyTracker.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using testing::RunProgram;

    // Reinterprets raw bytes as 16-bit values in the machine's own byte order, which has to be
    // little-endian to match the s16le output of ffmpeg. The copy avoids reading through a
    // misaligned pointer. An odd last byte is dropped: 5 bytes give 2 values.
    std::vector<int16_t> Samples(const std::string& bytes)
    {
        std::vector<int16_t> values(bytes.size() / 2);
        std::memcpy(values.data(), bytes.data(), values.size() * 2);
        return values;
    }

    /// ffmpeg's own decode of `path` as 16-bit samples with `channels`.
    std::vector<int16_t> FfmpegDecode(const std::string& path, int channels)
    {
        // The -ac option lets ffmpeg do the channel conversion, so the reference has the same
        // interleaving as the import. A failed run is recorded but does not stop the test, so
        // callers that need a real reference check its size.
        std::string out;
        EXPECT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", path, "-vn", "-f", "s16le", "-ac",
                      std::to_string(channels), "-" },
                      &out),
            0);
        return Samples(out);
    }

    /// Every sample of the project's one track.
    std::vector<int16_t> ProjektSamples(ProjektInfo* project)
    {
        // The track's length counts single values over all channels, so a stereo second at 44100
        // Hz has 88200 of them. A null or empty track gives an empty vector before a pointer is
        // made.
        SampleInfo* track = FirstTrack(project);
        std::vector<int16_t> values(size_t(track ? track->length : 0));
        if (values.empty())
            return values;
        // The read pointer has to be given back with FreeVPointer. A short read is reported, but
        // the vector keeps its full size with zeros at the end.
        VPointer* p = CreateShortPointer(track, 0, kPointerRead, __FILE__, __LINE__);
        EXPECT_EQ(ReadShortSamples(p, values.data(), int64_t(values.size())), int64_t(values.size()));
        FreeVPointer(p, __FILE__, __LINE__);
        return values;
    }

    /// The largest difference between two sample runs of equal length.
    int Worst(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
    {
        // Only the common part of both runs is compared, so callers must check for equal sizes
        // first. The values are widened to int because a difference can reach 65535, which does
        // not fit 16 bits.
        int worst = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        return worst;
    }

    // Brings up the engine and the media services around each test and gives it a directory of its
    // own, in which both the source files and the imported projects land.
    class CompressedImport : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // The engine comes first, as the services are registered on top of it. An ASSERT here
            // ends SetUp and keeps the test body from running.
            ASSERT_EQ(InitEngine(), 1);
            RegisterImagingServices();
            CreateImportController();
            RegisterRegistryMediaService();
            // The path ends in a slash because it is used as a prefix for file names. Tests look
            // for their .HDP and .WAV files in this folder.
            Settings().HDDirectory = (dir / "HDP").string() + "/";
        }
        void TearDown() override
        {
            // A test that failed early may have left Escape down, which would cut short the import
            // of the next one.
            ui::SetKeyDownForTests(ui::VK_ESCAPE, false);
            // The answer is dropped on purpose: the poll uses up a press that is still remembered.
            ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE);
            // The first node is deleted again and again until the count reaches zero, so no
            // iterator has to survive a deletion. This must happen while the engine still exists.
            while (Engine()->waveProjektCount)
                DeleteProjekt(AsProjekt(FirstNode(&Engine()->waveProjekts)));
            // The services go in the reverse order of SetUp, with the engine last.
            UnregisterRegistryMediaService();
            DestroyImportController();
            ExitEngine();
        }

        std::string At(const std::string& name) const { return (dir / name).string(); }

        /// A music-like sox signal: two tones and a little noise.
        std::string MakeSource(const std::string& name, int channels, const char* seconds, int rate = 44100)
        {
            // Builds the sox command line for a 16-bit file from sox's null input. Each channel
            // gets a different pitch, so swapped or mixed-up channels cannot pass the comparisons.
            std::vector<std::string> args { "sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels),
                "-b", "16", At(name), "synth", seconds };
            const char* tones[] = { "sine 440", "sine 660", "sine 330", "sine 220", "sine 880", "sine 550" };
            // The table holds six tones, so channels must not exceed 6.
            for (int c = 0; c < channels; ++c) {
                // The entry is split at its blank, since sox expects the wave type and the
                // frequency as two arguments: "sine 440" becomes "sine" and "440".
                std::string const tone = tones[c];
                args.push_back(tone.substr(0, tone.find(' ')));
                args.push_back(tone.substr(tone.find(' ') + 1));
            }
            args.insert(args.end(), { "vol", "0.5" });
            EXPECT_EQ(RunProgram(args), 0);
            return At(name);
        }

        // The codec options stand between the input and the output name because ffmpeg applies
        // options to the file that follows them. The extension of name picks the container unless
        // the options contain -f.
        std::string Encode(const std::string& source, const std::string& name, std::vector<std::string> codec)
        {
            std::vector<std::string> args { "ffmpeg", "-v", "error", "-y", "-i", source };
            args.insert(args.end(), codec.begin(), codec.end());
            args.push_back(At(name));
            EXPECT_EQ(RunProgram(args), 0) << name;
            return At(name);
        }

        // GoogleTest makes a new fixture object for each test, so files of the same name in
        // different tests do not meet.
        testing::TempDir dir;
        // Answers the questions the code would put to the user. A test queues the answer before
        // the call that asks.
        ui::ScriptedRequesters requesters;
    };

    // One encoded file and how closely its import has to match the reference. A tolerance of 0
    // demands identical samples; 1 lets each value be off by one step.
    struct ImportCase {
        const char* name;
        const char* file;
        int channels; ///< of the source
        // The ffmpeg arguments that go between source and target.
        std::vector<std::string> codec;
        int tolerance; ///< against ffmpeg's decode
    };

    // The base fixture already derives from Test, so only the parameter interface is added.
    // TestWithParam would bring in Test a second time.
    class ImportsAsFfmpegDecodes : public CompressedImport, public ::testing::WithParamInterface<ImportCase> { };

    TEST_P(ImportsAsFfmpegDecodes, SamplesAndLength)
    {
        const ImportCase& c = GetParam();
        std::string const source = MakeSource("source.wav", c.channels, "3");
        std::string const file = Encode(source, c.file, c.codec);
        // Mono stays mono and anything wider is expected as stereo, so the six-channel case is
        // compared with ffmpeg's two-channel mix.
        int const channels = c.channels == 1 ? 1 : 2;
        std::vector<int16_t> const reference = FfmpegDecode(file, channels);
        // Guards against a reference that is nearly empty. Three seconds hold about 132300 mono or
        // 264600 stereo values, far above this bound.
        ASSERT_GT(reference.size(), 44100u);

        // Both outputs start at -1, a value no successful import gives, so the checks below prove
        // they were written.
        int32_t length = -1;
        int32_t got = -1;
        ProjektInfo* project = ImportCompressedMedia(file, &length, &got, nullptr, 0);
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(got, channels);
        EXPECT_EQ(project->rate, 44100);
        // The reference counts values and the project counts frames, hence the division: 264600
        // stereo values would be 132300 frames.
        EXPECT_EQ(int64_t(project->length), int64_t(reference.size()) / channels) << "the length is what was decoded";
        EXPECT_EQ(length, project->length);
        std::vector<int16_t> const ours = ProjektSamples(project);
        // Needed before Worst, which would overlook missing samples at the end.
        ASSERT_EQ(ours.size(), reference.size());
        EXPECT_LE(Worst(ours, reference), c.tolerance);
        // The project is kept in the import folder, where the next insertion
        // of the file finds it.
        std::string name = std::filesystem::path(c.file).stem().string() + ".HDP";
        // The project takes the stem of the file: music.mp3 is kept as HDP/music.HDP.
        EXPECT_TRUE(std::filesystem::exists(dir / "HDP" / name)) << name;
    }

    // Only the case that mixes six channels down to two is allowed a deviation.
    const ImportCase kImportCases[] = {
        { "Mp3Stereo", "music.mp3", 2, { "-c:a", "libmp3lame", "-b:a", "192k" }, 0 },
        { "WmaStereo", "music.wma", 2, { "-c:a", "wmav2", "-b:a", "128k" }, 0 },
        { "OggVorbis", "music.ogg", 2, { "-c:a", "libvorbis" }, 0 },
        { "Mp3Mono", "mono.mp3", 1, { "-c:a", "libmp3lame", "-b:a", "96k" }, 0 },
        // Only estimated durations: a raw ADTS stream and a VBR MP3
        // without its header.
        { "AdtsAac", "raw.aac", 2, { "-c:a", "aac", "-b:a", "128k", "-f", "adts" }, 0 },
        { "VbrMp3WithoutHeader", "vbr.mp3", 2, { "-c:a", "libmp3lame", "-q:a", "4", "-write_xing", "0" }, 0 },
        { "SixChannelAacAsStereo", "surround.m4a", 6, { "-c:a", "aac", "-b:a", "256k" }, 1 },
    };

    INSTANTIATE_TEST_SUITE_P(Files, ImportsAsFfmpegDecodes, ::testing::ValuesIn(kImportCases),
        [](const auto& info) { return std::string(info.param.name); });

    // AIFF stores plain samples, so the import is compared with what sox itself holds, without a
    // tolerance. The rate of 48000 differs from the other files and shows that it is taken from
    // the file. The null arguments show that the optional outputs may be left out.
    TEST_F(CompressedImport, AiffComesInAsSoxWroteIt)
    {
        std::string const source = MakeSource("source.wav", 2, "1.5", 48000);
        std::string const aiff = At("music.aiff");
        ASSERT_EQ(RunProgram({ "sox", source, aiff }), 0);
        ProjektInfo* project = ImportCompressedMedia(aiff, nullptr, nullptr, nullptr, 0);
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project->rate, 48000);
        std::string raw;
        ASSERT_EQ(RunProgram({ "sox", source, "-t", "s16", "-" }, &raw), 0);
        EXPECT_EQ(ProjektSamples(project), Samples(raw));
    }

    TEST_F(CompressedImport, TheEstimateIsNoLimit)
    {
        // ffmpeg estimates the ADTS stream's duration from its first bit
        // rate: a quiet start followed by a loud, dense part makes the
        // estimate short of the real length.
        std::string const quiet = At("quiet.wav");
        // Trimming sox's null input to two seconds gives pure silence.
        ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", quiet, "trim", "0", "2" }), 0);
        std::string const loud = At("loud.wav");
        ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", loud, "synth", "4", "whitenoise" }),
            0);
        std::string const joined = At("joined.wav");
        // With several inputs sox puts them one after the other, here 2 s and 4 s, which makes 6 s
        // or 264600 frames.
        ASSERT_EQ(RunProgram({ "sox", quiet, loud, joined }), 0);
        std::string const aac = Encode(joined, "growing.aac", { "-c:a", "aac", "-b:a", "256k", "-f", "adts" });
        // This decoder is opened only to learn the duration the container claims; the import below
        // does its own work.
        SoundDecoder decoder;
        ASSERT_EQ(decoder.Open(aac), SoundDecoder::Opened::Sound);
        std::vector<int16_t> const reference = FfmpegDecode(aac, 2);
        // Microseconds become frames at 44100 Hz, so 6000000 would give 264600. Multiplying before
        // dividing keeps the fraction.
        int64_t const estimated = decoder.DurationUs() * 44100 / 1000000;
        // Checks the premise of the test: if the estimate were exact, an import that stopped at it
        // would pass unnoticed.
        EXPECT_NE(estimated, int64_t(reference.size()) / 2) << "the container's duration is an estimate here";

        ProjektInfo* project = ImportCompressedMedia(aac, nullptr, nullptr, nullptr, 0);
        ASSERT_NE(project, nullptr);
        // An import that sized the project by the estimate would cut off the sound or leave
        // silence behind it.
        EXPECT_EQ(int64_t(project->length), int64_t(reference.size()) / 2);
        EXPECT_EQ(ProjektSamples(project), reference);
    }

    TEST_F(CompressedImport, EscapeKeepsWhatWasRead)
    {
        std::string const mp3 = Encode(MakeSource("source.wav", 2, "3"), "music.mp3", { "-c:a", "libmp3lame" });
        std::vector<int16_t> const reference = FfmpegDecode(mp3, 2);
        // The shell must exist before the import starts, as it records the progress calls in the
        // order they come.
        testing::ProgressShell shell;
        // Escape is already down when the import begins, which makes the stopping point the same
        // in each run.
        ui::SetKeyDownForTests(ui::VK_ESCAPE, true);
        ProjektInfo* project = ImportCompressedMedia(mp3, nullptr, nullptr, nullptr, 0);
        ui::SetKeyDownForTests(ui::VK_ESCAPE, false);
        // A cancelled import still returns its project. It is no failure, so the caller gets the
        // part that was read.
        ASSERT_NE(project, nullptr);
        // One buffer of 5000 bytes was read before Escape was seen.
        EXPECT_EQ(project->length, 5000 / 4);
        std::vector<int16_t> const ours = ProjektSamples(project);
        // Those 5000 bytes are 1250 stereo frames, or 2500 values, and they must be the start of
        // the reference.
        EXPECT_EQ(ours, std::vector<int16_t>(reference.begin(), reference.begin() + 2500));
        // Calling front() on an empty vector is undefined, so the test has to stop here if nothing
        // was recorded.
        ASSERT_FALSE(shell.calls.empty());
        EXPECT_EQ(shell.calls.front(), "start 1899");
    }

    TEST_F(CompressedImport, FilesWithoutSoundAreRefused)
    {
        // The temporary stream is destroyed at the end of this statement, so the text is on disk
        // before the import opens the file.
        std::ofstream(At("noise.mp3")) << "this is no sound at all";
        EXPECT_EQ(ImportCompressedMedia(At("noise.mp3"), nullptr, nullptr, nullptr, 0), nullptr);
        EXPECT_EQ(ImportCompressedAudio(At("missing.mp3"), nullptr, nullptr), nullptr);
        // A refusal must not leave a half-made project in the engine's list.
        EXPECT_EQ(Engine()->waveProjektCount, 0);
    }

    TEST_F(CompressedImport, TheProjectGrowsNoFurtherThanTheByteLimit)
    {
        std::string const mp3 = Encode(MakeSource("source.wav", 2, "1"), "music.mp3", { "-c:a", "libmp3lame" });
        ProjektInfo* project = ImportCompressedMedia(mp3, nullptr, nullptr, nullptr, 0);
        ASSERT_NE(project, nullptr);
        // Kept to show that a refused extension changes nothing.
        int32_t const length = project->length;
        // Stereo 16-bit: 4 bytes a frame.
        EXPECT_FALSE(ExtendImportProject(project, kImportByteLimit / 4 + 1));
        EXPECT_EQ(project->length, length);
        // The argument is the new total length in frames, not the amount to add.
        EXPECT_TRUE(ExtendImportProject(project, length + 44100));
        EXPECT_EQ(project->length, length + 44100);
        // The track has to grow along with the project. It counts values, so its length is twice
        // the number of stereo frames.
        EXPECT_EQ(FirstTrack(project)->length, int64_t(length + 44100) * 2);
    }

    // Uses the reader in the order it needs: open the file, ask for the format, attach a buffer in
    // that format, then read until the result is no longer 0. Its methods answer 0 for success and
    // 1 for a refusal or the end.
    TEST_F(CompressedImport, ReaderFillsWholeBuffersAndEndsWithOne)
    {
        std::string const wma = Encode(MakeSource("source.wav", 2, "1"), "music.wma", { "-c:a", "wmav2" });
        std::vector<int16_t> const reference = FfmpegDecode(wma, 2);
        DirectShowAudioReader reader;
        ASSERT_EQ(reader.OpenAudioFile(wma), 0);
        AudioReaderFormat format;
        EXPECT_EQ(reader.GetAudioFormat(nullptr), 1);
        ASSERT_EQ(reader.GetAudioFormat(&format), 0);
        EXPECT_EQ(format.format.nChannels, 2);
        EXPECT_EQ(format.format.nSamplesPerSec, 44100u);
        EXPECT_EQ(format.format.nBlockAlign, 4);
        // The source lasts one second, which is 10000000 in units of 100 ns. The bound leaves room
        // for a codec that shortens the sound a little.
        EXPECT_GT(format.duration, 9000000);
        // The fill value is not zero, so silence after the last samples can only come from the
        // reader.
        std::vector<uint8_t> buffer(5000, 0xAA);
        ASSERT_EQ(reader.AttachAudioBuffer(5000, buffer.data(), format.format), 0);
        std::vector<int16_t> all;
        int32_t delivered = 0;
        while (reader.ReadAudioBuffer(&delivered) == 0) {
            // A successful read without data would make this loop endless, so it ends the test.
            ASSERT_GT(delivered, 0);
            // The rest of a short last buffer is silence.
            for (size_t i = size_t(delivered); i < buffer.size(); ++i)
                ASSERT_EQ(buffer[i], 0);
            // The old size is where the new samples go. It is taken before resize, which may also
            // move the storage. A full buffer of 5000 bytes adds 2500 values.
            size_t const at = all.size();
            all.resize(at + size_t(delivered) / 2);
            std::memcpy(all.data() + at, buffer.data(), size_t(delivered));
        }
        EXPECT_EQ(delivered, 0);
        EXPECT_EQ(all, reference);
        // Reading past the end keeps answering 1 and does not start again.
        EXPECT_EQ(reader.ReadAudioBuffer(&delivered), 1);
        EXPECT_EQ(reader.SetReaderTimeFormat(3), 1);
        EXPECT_EQ(reader.SetReaderTimeFormat(kReaderTimeMedia), 0);
    }

    TEST_F(CompressedImport, ConvertToAiffLeavesUnnamedAifBesideTheMovie)
    {
        std::string const source = MakeSource("source.wav", 2, "1.5", 22050);
        std::filesystem::create_directories(dir / "movies");
        std::string const movie = (dir / "movies" / "film.mov").string();
        // The black picture has no end of its own, so -shortest stops the movie with the sound.
        // The maps put the video stream before the audio stream.
        ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-i", source, "-f", "lavfi", "-i",
                      "color=c=black:s=64x48:r=25", "-shortest", "-map", "1:v", "-map", "0:a", "-c:v", "mjpeg",
                      "-c:a", "aac", movie }),
            0);
        // The result is null although the conversion works. What counts is the file that appears
        // in the movie's folder.
        EXPECT_EQ(ImportAiff(movie), nullptr);
        std::string const aif = (dir / "movies" / "Unnamed.aif").string();
        ASSERT_TRUE(std::filesystem::exists(aif));
        std::string bits, rate, samples;
        RunProgram({ "soxi", "-b", aif }, &bits);
        RunProgram({ "soxi", "-r", aif }, &rate);
        RunProgram({ "soxi", "-s", aif }, &samples);
        // The soxi tool ends each answer with a newline.
        EXPECT_EQ(bits, "16\n");
        EXPECT_EQ(rate, "22050\n");
        // With -s, soxi counts the samples of one channel, so ffmpeg's interleaved stereo count is
        // halved.
        EXPECT_EQ(std::stoll(samples), int64_t(FfmpegDecode(movie, 2).size()) / 2);
        EXPECT_FALSE(ConvertToAiff(At("missing.mov")));
    }

    TEST_F(CompressedImport, TwoVideosOfOneNameGetTwoSoundFiles)
    {
        std::vector<std::string> videos;
        const char* tones[] = { "440", "880" };
        // Both clips are called clip.mov and differ only in folder and pitch. The pitch tells
        // whether the second import got its own sound or that of the first.
        for (int i = 0; i < 2; ++i) {
            std::filesystem::path const folder = dir / ("holiday" + std::to_string(i));
            std::filesystem::create_directories(folder);
            std::string const tone = (folder / "tone.wav").string();
            ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "1", "sine",
                          tones[i], "vol", "0.5" }),
                0);
            std::string const clip = (folder / "clip.mov").string();
            ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-i", tone, "-f", "lavfi", "-i",
                          "color=c=blue:s=64x48:r=25", "-shortest", "-map", "1:v", "-map", "0:a", "-c:v", "mjpeg",
                          "-c:a", "pcm_s16le", clip }),
                0);
            videos.push_back(clip);
        }
        for (const std::string& clip : videos) {
            // The video project is made first because the sound import is handed the project it
            // belongs to.
            ProjektInfo* video = CreateVideoProject(clip, nullptr);
            ASSERT_NE(video, nullptr);
            ProjektInfo* sound = nullptr;
            ImportVideoSound(clip, nullptr, nullptr, video, &sound);
            ASSERT_NE(sound, nullptr);
        }
        // The first import takes the plain name. The second finds it in use and gets an A after
        // the stem, so the order of the loop above decides which file holds which sound.
        std::filesystem::path const first = dir / "HDP" / "clip.WAV";
        std::filesystem::path const second = dir / "HDP" / "clipA.WAV";
        ASSERT_TRUE(std::filesystem::exists(first));
        ASSERT_TRUE(std::filesystem::exists(second));
        for (int i = 0; i < 2; ++i) {
            std::string theirs;
            ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", videos[size_t(i)], "-vn", "-f", "wav", "-" }, &theirs),
                0);
            std::ifstream in(i == 0 ? first : second, std::ios::binary);
            std::string const ours { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
            // The samples after the headers (ffmpeg writes a LIST chunk).
            ASSERT_GT(ours.size(), 44u);
            // Skips the four letters of the chunk name and the four bytes of its size. In the
            // project's file the samples start at byte 44: 12 bytes of RIFF header, 24 of format
            // chunk and 8 of data header.
            std::string const data = theirs.substr(theirs.find("data") + 8);
            EXPECT_EQ(ours.substr(44), data) << i;
        }
    }

    // Adds a generated Windows Media clip and a look into the result with ffprobe, so the written
    // AVI is judged by a tool outside the program.
    class WindowsMediaConversion : public CompressedImport {
    protected:
        std::string MakeWmv(const char* seconds)
        {
            // The name is fixed, so a test has one such clip at a time. Picture and tone get the
            // same duration, and at 30 frames a second each second adds 30 frames.
            std::string const wmv = At("clip.wmv");
            EXPECT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          std::string("testsrc=size=160x120:rate=30:duration=") + seconds, "-f", "lavfi", "-i",
                          std::string("sine=frequency=440:sample_rate=44100:duration=") + seconds, "-c:v", "wmv2",
                          "-c:a", "wmav2", "-shortest", wmv }),
                0);
            return wmv;
        }

        // With -count_frames ffprobe decodes the stream to count its frames and does not trust the
        // header. The exit code is not checked: an unreadable file shows as an empty string.
        std::string Probe(const std::string& path, const char* field)
        {
            std::string out;
            RunProgram({ "ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                           std::string("stream=") + field, "-of", "default=nw=1:nk=1", path },
                &out);
            // Strips the line end so that callers can compare the bare value.
            while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
                out.pop_back();
            return out;
        }
    };

    TEST_F(WindowsMediaConversion, ThirtyFramesASecondBecomeFifteenWithFactorTwo)
    {
        std::string const wmv = MakeWmv("10");
        double factor = 0.0;
        ASSERT_EQ(ConvertWindowsMediaToAvi(wmv, At("clip.AVI"), &factor), 1);
        // All frames are kept: 10 s at 30 a second are 300. Played at 15 a second they would last
        // 20 s, and the factor 30 / 15 = 2 lets the caller restore the speed.
        EXPECT_EQ(Probe(At("clip.AVI"), "nb_read_frames"), "300");
        EXPECT_EQ(Probe(At("clip.AVI"), "r_frame_rate"), "15/1");
        EXPECT_NEAR(factor, 2.0, 0.05);
    }

    /// Presses Escape when the progress reaches its 50th frame.
    class EscapeAtFrame : public testing::ProgressShell {
    public:
        // The base class is called first, so its own handling of the mark still takes place.
        void DrawProgressMark(int64_t position) override
        {
            ProgressShell::DrawProgressMark(position);
            // The equality makes the press happen once, however many marks follow.
            if (++marks == 50)
                ui::SetKeyDownForTests(ui::VK_ESCAPE, true);
        }
        int marks = 0;
    };

    TEST_F(WindowsMediaConversion, EscapeLeavesAValidShorterFile)
    {
        std::string const wmv = MakeWmv("4");
        // The conversion reports its progress to this shell, so it has to be alive before the
        // call.
        EscapeAtFrame shell;
        double factor = 0.0;
        // Stopping early still counts as success, as the file is finished properly with the frames
        // it has.
        ASSERT_EQ(ConvertWindowsMediaToAvi(wmv, At("part.AVI"), &factor), 1);
        ui::SetKeyDownForTests(ui::VK_ESCAPE, false);
        std::string const frames = Probe(At("part.AVI"), "nb_read_frames");
        ASSERT_FALSE(frames.empty()) << "ffprobe reads the file";
        // The whole clip has 4 x 30 = 120 frames. At least the 50 frames marked before the press
        // must be there, and fewer than all of them.
        EXPECT_GE(std::stoi(frames), 50);
        EXPECT_LT(std::stoi(frames), 120);
    }

    TEST_F(WindowsMediaConversion, OtherFilesAndAnExistingTargetAreLeftAlone)
    {
        std::string const mp3 = Encode(MakeSource("source.wav", 2, "1"), "song.mp3", { "-c:a", "libmp3lame" });
        // An arbitrary value that must survive: a refused conversion leaves the caller's factor
        // alone.
        double factor = 7.0;
        EXPECT_EQ(ConvertWindowsMediaToAvi(mp3, At("song.AVI"), &factor), 0);
        EXPECT_FALSE(std::filesystem::exists(At("song.AVI")));
        EXPECT_EQ(factor, 7.0);

        // An AVI of that name is only written over when the user says so.
        std::string const wmv = MakeWmv("1");
        std::ofstream(At("clip.AVI")) << "the user's file";
        // The answer is queued before the call, because the question comes up in the middle of it.
        requesters.QueueChoiceAnswer(1); // Cancel
        EXPECT_EQ(ConvertWindowsMediaToAvi(wmv, At("clip.AVI"), &factor), 0);
        std::ifstream in(At("clip.AVI"));
        std::string kept;
        std::getline(in, kept);
        EXPECT_EQ(kept, "the user's file");
    }

    TEST_F(WindowsMediaConversion, ImportMakesAVideoOfTheAvi)
    {
        std::string const wmv = MakeWmv("2");
        ProjektInfo* video = ImportCompressedMedia(wmv, nullptr, nullptr, nullptr, 0);
        ASSERT_NE(video, nullptr);
        EXPECT_TRUE(IsVideoProjekt(video));
        EXPECT_TRUE(std::filesystem::exists(At("clip.AVI")));
        // The project keeps naming the file the user chose and not the AVI made from it.
        EXPECT_STREQ(video->mediaFile, wmv.c_str());
        // The AVI stores 60 frames at 15 a second; the clip keeps its 2 s at
        // 30 frames a second, also after the export reopens its stream.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "imported" : "reopened");
            EXPECT_NEAR(double(video->length) / video->rate, 2.0, 0.05);
            // The reader is fetched anew in each pass, since the streams are reopened at the end
            // of the pass before.
            VideoFrameReader* reader = ProjektVideoReader(video);
            ASSERT_NE(reader, nullptr);
            VideoReaderInfo info;
            ASSERT_TRUE(reader->GetInfo(info));
            EXPECT_NEAR(info.framesPerSecond, 30.0, 1.0);
            int64_t endMs = 0;
            ASSERT_TRUE(reader->TimeRangeEndMs(endMs));
            // The tolerance of 70 ms is about two frames at 30 a second.
            EXPECT_NEAR(double(endMs), 2000.0, 70.0);
            // At 30 frames a second 1900 ms is frame 57 of 60. In the AVI's slower timing the same
            // frame lies at 3800 ms, so this works only when the factor is applied.
            EXPECT_NE(reader->GetFrame(1900), nullptr) << "the last frames are reached";
            ReopenVideoStreams(nullptr, 0, -1);
        }
    }

} // namespace
} // namespace vistrel
