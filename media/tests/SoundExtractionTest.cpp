// The movie reader's sound extraction: a tone made by sox, muxed into movies
// by ffmpeg, comes out of ExtractAudio as the samples ffmpeg's own decode of
// the same stream gives.

#include "media/decoding/SoundExtraction.h"
#include "media/readers/QuickTimeMovie.h"
#include "media/tests/MediaFixtures.h"
#include "platform/com/ComPtr.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using testing::RunTool;

    // Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
    // vector and no error, so callers check the size before they index into it.
    std::vector<uint8_t> ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    // Reads an unsigned little-endian number of up to 4 bytes, starting from the highest byte. The
    // bytes 44 AC 00 00 give 0, 0, 0xAC and at last 0xAC44, which is 44100. There is no bounds
    // check: at + bytes must lie within the vector.
    uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes)
    {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | b[at + size_t(i)];
        return v;
    }

    /// Records what the reader reports and stops after `stopAfter` positions.
    class RecordingProgress final : public WorkSimpleCallback {
    public:
        win::HRESULT Begin(const char* t, int64_t minimum, int64_t maximum, int32_t) override
        {
            text = t ? t : "";
            low = minimum;
            high = maximum;
            ++begins;
            return win::S_OK;
        }
        win::HRESULT Position(int64_t p) override
        {
            positions.push_back(p);
            // The position is stored before the count is tested, so the refused one is recorded
            // too. With stopAfter 2 the first two calls return S_OK and the third E_FAIL, leaving
            // three entries.
            return int(positions.size()) > stopAfter ? win::E_FAIL : win::S_OK;
        }
        win::HRESULT End() override
        {
            ++ends;
            return win::S_OK;
        }
        std::string text;
        // Start at -1 so that a Begin that never came can't pass for a range starting at 0.
        int64_t low = -1, high = -1;
        int begins = 0, ends = 0;
        // Far more positions than a test produces, so by default nothing is cancelled.
        int stopAfter = 1 << 30;
        std::vector<int64_t> positions;
    };

    // The query takes the stream's own reference before the factory's is released; the other way
    // round the object could be gone before it is asked. The checks are EXPECT because ASSERT
    // can't be used in a function that returns a value.
    win::ComPtr<IOVVideoStream> OpenMovie(const std::string& path)
    {
        IOVVideoImportPlugIn* module = CreateReaderModule<CQuickTimeMovie>();
        win::ComPtr<IOVVideoStream> stream;
        EXPECT_EQ(module->QueryInterface(IID_IOVVideoStream, stream.ReleaseAndGetVoidAddress()), win::S_OK);
        module->Release();
        EXPECT_EQ(stream->Open(path.c_str(), MEDIASUBTYPE_RGB24, 0), win::S_OK);
        return stream;
    }

    // GoogleTest builds a new fixture for each test, so each has its own empty directory. Fixed
    // names such as out.wav therefore never collide, and the directory goes away with the fixture.
    class SoundFixture : public ::testing::Test {
    protected:
        std::string At(const char* name) const { return dir.path().toStdString() + "/" + name; }
        QString Q(const char* name) const { return QString::fromStdString(At(name)); }

        /// A sox tone (`channels` channels, one frequency each) of `seconds`
        /// at `rate`, muxed with a black picture into `movie` with `codec`.
        void MakeMovie(const char* movie, int rate, int channels, const char* seconds, QStringList codec)
        {
            QStringList tone { "-n", "-r", QString::number(rate), "-c", QString::number(channels), "-b", "16", Q("tone.wav"),
                               "synth", seconds };
            // One entry per channel, so channels may be at most 6. The differing frequencies make
            // swapped or lost channels show up in the comparison.
            const char* freqs[] = { "440", "1000", "660", "220", "3000", "150" };
            for (int c = 0; c < channels; ++c)
                tone << "sine" << freqs[c];
            tone << "vol" << "0.5";
            // Empty output from RunTool counts as failure. An ASSERT that fails here leaves only
            // MakeMovie; the calling test carries on.
            ASSERT_FALSE(RunTool("sox", tone).empty());
            // Input 0 is the tone and input 1 a picture source without an end, so -shortest is
            // what stops the movie when the tone is over.
            QStringList a { "-v", "error", "-y", "-i", Q("tone.wav"), "-f", "lavfi", "-i", "color=c=black:s=64x48:r=25",
                            "-shortest", "-map", "1:v", "-map", "0:a", "-c:v", "mjpeg", "-pix_fmt", "yuvj420p" };
            // Follows the defaults because ffmpeg takes the last of a repeated option: the DV
            // row's dvvideo replaces mjpeg. The movie's name must come after them all, since
            // options apply to the output that follows.
            a += codec;
            a << Q(movie);
            ASSERT_FALSE(RunTool("ffmpeg", a).empty());
        }

        /// ffmpeg's own decode of the movie's first sound stream as 16-bit
        /// samples, mixed down to stereo when it has more channels.
        std::vector<uint8_t> FfmpegDecode(const char* movie, int channels)
        {
            // Raw s16le has no header, so byte 0 is already the first sample.
            QStringList a { "-v", "error", "-y", "-i", Q(movie), "-map", "0:a:0", "-c:a", "pcm_s16le", "-f", "s16le" };
            if (channels > 2)
                a << "-ac" << "2";
            a << Q("reference.raw");
            EXPECT_FALSE(RunTool("ffmpeg", a).empty());
            return ReadAll(At("reference.raw"));
        }

        QTemporaryDir dir;
    };

    struct SoundCase {
        const char* name;
        const char* movie;
        int rate;
        int channels;
        // Added to ffmpeg's arguments by MakeMovie; it may also replace the video codec or force
        // the container.
        QStringList codec;
        int tolerance; ///< largest sample difference allowed against ffmpeg
    };

    // Uses WithParamInterface and not TestWithParam, which would bring in a second ::testing::Test
    // beside the one SoundFixture already has.
    class ExtractMovieSound : public SoundFixture, public ::testing::WithParamInterface<SoundCase> { };

    TEST_P(ExtractMovieSound, WritesTheSamplesOfFfmpegsDecode)
    {
        const SoundCase& c = GetParam();
        MakeMovie(c.movie, c.rate, c.channels, "1.0", c.codec);
        win::ComPtr<IOVVideoStream> movie = OpenMovie(At(c.movie));
        RecordingProgress progress;
        ASSERT_EQ(movie->ExtractAudio(At("out.wav").c_str(), 0, &progress, 0), win::S_OK);

        EXPECT_EQ(progress.text, "Quicktime Audio Extraction...");
        EXPECT_EQ(progress.low, 0);
        EXPECT_EQ(progress.high, 0x10000);
        EXPECT_EQ(progress.begins, 1);
        EXPECT_EQ(progress.ends, 1);
        ASSERT_FALSE(progress.positions.empty());
        EXPECT_EQ(progress.positions.back(), 0x10000);
        // Progress may repeat a value but never go back.
        for (size_t i = 1; i < progress.positions.size(); ++i)
            EXPECT_LE(progress.positions[i - 1], progress.positions[i]);

        // sox reads the header as a 16-bit PCM file of the stream's rate.
        int const outChannels = c.channels == 1 ? 1 : 2;
        std::string const soxi = RunTool("soxi", { "-r", Q("out.wav") }) + RunTool("soxi", { "-c", Q("out.wav") })
            + RunTool("soxi", { "-b", Q("out.wav") });
        // Each answer ends in a newline and a space, as in "48000\n 2\n 16\n " for the six-channel
        // movie, whose sound comes out as stereo.
        EXPECT_EQ(soxi, std::to_string(c.rate) + "\n " + std::to_string(outChannels) + "\n 16\n ");

        std::vector<uint8_t> const wave = ReadAll(At("out.wav"));
        // Must stop the test here, as the header fields up to byte 43 are read next.
        ASSERT_GE(wave.size(), 44u);
        EXPECT_EQ(std::memcmp(wave.data(), "RIFF", 4), 0);
        // The RIFF size leaves out the tag and the size field itself, 8 bytes; the data size at 40
        // leaves out the whole 44-byte header. With 192000 bytes of samples they are 192036 and
        // 192000.
        EXPECT_EQ(Le(wave, 4, 4), wave.size() - 8);
        EXPECT_EQ(Le(wave, 40, 4), wave.size() - 44);
        std::vector<uint8_t> const reference = FfmpegDecode(c.movie, c.channels);
        ASSERT_GT(reference.size(), size_t(c.rate / 2));
        // Fatal because the loop below indexes both buffers by the reference's size.
        ASSERT_EQ(wave.size() - 44, reference.size());
        int worst = 0;
        for (size_t i = 0; i + 1 < reference.size(); i += 2) {
            // Le returns an unsigned value, so the cast restores the sign: 0xFFFF becomes -1.
            // Without it, -1 against 0 would count as a difference of 65535.
            auto const ours = int16_t(Le(wave, 44 + i, 2));
            auto const theirs = int16_t(Le(reference, i, 2));
            worst = std::max(worst, std::abs(int(ours) - int(theirs)));
        }
        EXPECT_LE(worst, c.tolerance);
    }

    // Tolerance 0 holds for the lossy codecs too, because both sides decode the same stream. Only
    // the row that is mixed down to stereo may differ, by one level.
    const SoundCase kSoundCases[] = {
        { "MovPcmStereo", "pcm.mov", 48000, 2, { "-c:a", "pcm_s16le" }, 0 },
        { "MovAacStereo", "aac.mov", 44100, 2, { "-c:a", "aac", "-b:a", "128k" }, 0 },
        { "MpegMp2Mono", "mono.mpg", 48000, 1, { "-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpeg" }, 0 },
        { "RawDvStereo", "sound.dv", 48000, 2,
          { "-c:v", "dvvideo", "-s", "720x576", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-f", "dv" }, 0 },
        { "MovSixChannelsMixedToStereo", "six.mov", 48000, 6, { "-c:a", "pcm_s16le" }, 1 },
    };

    INSTANTIATE_TEST_SUITE_P(Movies, ExtractMovieSound, ::testing::ValuesIn(kSoundCases),
                             [](const auto& info) { return std::string(info.param.name); });

    TEST_F(SoundFixture, PcmSoundComesOutAsSoxWroteIt)
    {
        MakeMovie("pcm.mov", 22050, 2, "0.5", { "-c:a", "pcm_s16le" });
        ASSERT_EQ(ExtractSoundToWave(At("pcm.mov"), At("out.wav")), SoundExtraction::Written);
        std::vector<uint8_t> const tone = ReadAll(At("tone.wav"));
        std::vector<uint8_t> const wave = ReadAll(At("out.wav"));
        // Keeps two empty or header-only files from passing as equal. Half a second at 22050 Hz in
        // 16-bit stereo is 44100 bytes of samples.
        ASSERT_GT(tone.size(), 44u);
        // sox writes a plain 44-byte header for 16-bit stereo as well.
        EXPECT_EQ(wave, tone);
    }

    TEST_F(SoundFixture, MovieWithoutSoundFailsAndWritesNothing)
    {
        win::ComPtr<IOVVideoStream> movie = OpenMovie(testing::Fixture("clip.mov"));
        RecordingProgress progress;
        EXPECT_EQ(movie->ExtractAudio(At("out.wav").c_str(), 0, &progress, 0), win::E_FAIL);
        EXPECT_FALSE(std::filesystem::exists(At("out.wav")));
        // Leaves open whether Begin is called for a movie without sound, but if it is, End must
        // follow.
        EXPECT_EQ(progress.ends, progress.begins);
        EXPECT_EQ(ExtractSoundToWave(testing::Fixture("clip.mov"), At("out.wav")), SoundExtraction::NoSound);
        EXPECT_EQ(ExtractSoundToWave(At("missing.mov"), At("out.wav")), SoundExtraction::Failed);
        // This test makes no movie of its own, so the directory started empty and any leftover, a
        // temporary file included, would show.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path().toStdString()));
    }

    TEST_F(SoundFixture, CancelledExtractionLeavesTheOldFileAlone)
    {
        MakeMovie("pcm.mov", 48000, 2, "1.0", { "-c:a", "pcm_s16le" });
        // The unnamed stream closes at the end of the statement, so the text is on disk before the
        // extraction starts.
        std::ofstream(At("out.wav")) << "earlier contents";
        win::ComPtr<IOVVideoStream> movie = OpenMovie(At("pcm.mov"));
        RecordingProgress progress;
        progress.stopAfter = 2;
        EXPECT_EQ(movie->ExtractAudio(At("out.wav").c_str(), 0, &progress, 0), win::E_FAIL);
        // Two accepted positions and the refused one: nothing more is reported after the refusal,
        // yet End is still called once.
        EXPECT_EQ(progress.positions.size(), 3u);
        EXPECT_EQ(progress.ends, 1);
        std::vector<uint8_t> const kept = ReadAll(At("out.wav"));
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "earlier contents");
        // Nothing else is left beside it.
        int files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString()))
            ++files;
        EXPECT_EQ(files, 3); // tone.wav, pcm.mov, out.wav
    }

    TEST_F(SoundFixture, ArgumentsAndStateAreCheckedFirst)
    {
        MakeMovie("pcm.mov", 48000, 2, "0.2", { "-c:a", "pcm_s16le" });
        win::ComPtr<IOVVideoStream> movie = OpenMovie(At("pcm.mov"));
        RecordingProgress progress;
        // A missing path and a missing callback are both refused before Begin and before any file
        // is created.
        EXPECT_EQ(movie->ExtractAudio(nullptr, 0, &progress, 0), win::E_FAIL);
        EXPECT_EQ(movie->ExtractAudio(At("out.wav").c_str(), 0, nullptr, 0), win::E_FAIL);
        EXPECT_EQ(progress.begins, 0);
        EXPECT_FALSE(std::filesystem::exists(At("out.wav")));
        movie->Close();
        // The arguments are valid this time, so the separate error code comes from the closed
        // reader alone.
        EXPECT_EQ(movie->ExtractAudio(At("out.wav").c_str(), 0, &progress, 0), win::OLE_E_ADVF);
        EXPECT_EQ(progress.begins, 0);
    }

} // namespace
} // namespace vistrel
