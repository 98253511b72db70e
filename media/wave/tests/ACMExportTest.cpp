/*
 * Runs a generated tone through the wave writer and examines the resulting files. WriteTone takes
 * a writer through its required order, Configure, SetAudioFormat, Open, WriteAudio, Close, and the
 * parameterised test does this for each entry of WaveCodecs, then checks codec and tag with
 * ffprobe and the chunk layout byte by byte. Smaller tests cover the codec list itself and
 * WriteAudio without an open file.
 */
#include "media/wave/ACMExport.h"

#include "media/wave/WaveCodecs.h"
#include "platform/ByteOrder.h"
#include "platform/testing/TestMain.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace vistrel {
namespace {

    WAVEFORMATEX Pcm44100Stereo()
    {
        WAVEFORMATEX pcm;
        pcm.wFormatTag = 1;
        pcm.nChannels = 2;
        pcm.nSamplesPerSec = 44100;
        pcm.nBlockAlign = 4;
        pcm.nAvgBytesPerSec = 44100 * 4;
        pcm.wBitsPerSample = 16;
        return pcm;
    }

    // One second of a 440 Hz tone through the writer, in blocks of 11025.
    bool WriteTone(const std::string& path, const WAVEFORMATEX& target)
    {
        CACMExport* writer = CreateACMExporter();
        WAVEFORMATEX const pcm = Pcm44100Stereo();
        // 18 bytes is a WAVEFORMATEX with no codec data after it; the 1 asks for a silent run,
        // which takes the target from the context instead of a dialog.
        bool ok = writer->Configure(const_cast<WAVEFORMATEX*>(&target), 18, 1, 0, nullptr) == win::S_OK
            && writer->SetAudioFormat(&pcm, 0) == win::S_OK
            && writer->Open(path.c_str(), nullptr, 0, &pcm, 0) == win::S_OK;
        std::vector<int16_t> block(11025 * 2);
        for (int b = 0; ok && b < 4; ++b) {
            for (int i = 0; i < 11025; ++i)
                block[2 * i] = block[2 * i + 1]
                    = int16_t(8000 * std::sin(2 * M_PI * 440.0 * double(b * 11025 + i) / 44100.0));
            int32_t taken = 0;
            // The count is in source bytes: 11025 frames of 4 bytes are 44100.
            ok = writer->WriteAudio(4, b * 11025, block.data(), 11025, &taken) == win::S_OK && taken == 11025 * 4;
        }
        ok = writer->Close() == win::S_OK && ok;
        writer->Release();
        return ok;
    }

    TEST(WaveCodecs, ListHoldsPcmAndCompressedEncodersWithTheirTags)
    {
        const auto& list = WaveCodecs();
        bool pcm = false, msAdpcm = false;
        for (const WaveCodec& c : list) {
            pcm |= c.name == "pcm_s16le" && c.formatTag == 1;
            msAdpcm |= c.name == "adpcm_ms" && c.formatTag == 2;
        }
        EXPECT_TRUE(pcm);
        EXPECT_TRUE(msAdpcm);
    }

    class WaveCodecFiles : public ::testing::TestWithParam<size_t> {};

    TEST_P(WaveCodecFiles, FfprobeReadsTheCodecAndTagWritten)
    {
        const WaveCodec& codec = WaveCodecs()[GetParam()];
        testing::TempDir dir;
        std::string const path = (dir / (codec.name + ".wav")).string();
        ASSERT_TRUE(WriteTone(path, codec.target)) << codec.name;
        std::string out;
        ASSERT_EQ(testing::RunProgram({ "ffprobe", "-v", "error", "-show_entries", "stream=codec_name,codec_tag",
                                          "-of", "csv=p=0", path },
                      &out),
            0)
            << codec.name;
        char tag[16];
        std::snprintf(tag, sizeof tag, "0x%04x", codec.formatTag);
        // ffprobe reports the codec, not the encoder, so the name comes from the codec id. For
        // pcm_s16le the line is "pcm_s16le,0x0001".
        EXPECT_EQ(out, std::string(avcodec_get_name(codec.codec->id)) + "," + tag + "\n") << codec.name;

        // The chunks in their order, with a "fact" chunk also for PCM.
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        // 58 bytes are the headers of a PCM file without sound: 12 for RIFF, 26 for "fmt ", 12 for
        // "fact" and 8 for "data".
        ASSERT_GT(bytes.size(), 58u);
        // The RIFF size leaves out its own first 8 bytes.
        EXPECT_EQ(LoadLe32(&bytes[4]) + 8, bytes.size());
        uint32_t const fmtBytes = LoadLe32(&bytes[16]);
        // Chunks start at even offsets, so an odd format size is followed by a pad byte. With 18
        // bytes "fact" is at 38, its count at 46 and "data" at 50.
        size_t const fact = 20 + fmtBytes + fmtBytes % 2;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[fact]), 4), "fact");
        if (codec.formatTag == 1) {
            EXPECT_EQ(fmtBytes, 18u);
        }
        // At other rates the tone is resampled and the count differs.
        if (codec.target.nSamplesPerSec == 44100) {
            EXPECT_EQ(LoadLe32(&bytes[fact + 8]), 44100u) << "one second of sample frames";
        }
        EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[fact + 12]), 4), "data");
    }

    // The range is needed before any test runs; WaveCodecs builds its list on demand, so this
    // works during start-up.
    INSTANTIATE_TEST_SUITE_P(Media, WaveCodecFiles, ::testing::Range(size_t(0), WaveCodecs().size()),
        [](const auto& info) {
            std::string name = WaveCodecs()[info.param].name;
            // GoogleTest accepts only letters, digits and underscores in these names.
            for (char& c : name)
                if (!std::isalnum(static_cast<unsigned char>(c)))
                    c = '_';
            return name;
        });

    TEST(ACMExport, AudioWithAnotherTimeFormatIsRefused)
    {
        CACMExport* writer = CreateACMExporter();
        int16_t samples[4] = {};
        // No file is open in either call, so the time format must be checked first for this one to
        // fail.
        EXPECT_EQ(writer->WriteAudio(2, 0, samples, 1, nullptr), win::E_FAIL);
        EXPECT_EQ(writer->WriteAudio(4, 0, samples, 1, nullptr), win::S_OK) << "not open: nothing written";
        writer->Release();
    }

} // namespace
} // namespace vistrel
