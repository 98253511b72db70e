// A WAVE file written by sox, pulled through effect chains block by block the
// way the mixer pulls an object, and compared byte for byte with cmp.

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/EffectFactory.h"
#include "ByteSource.h"
#include "TestEffects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

// A file that cannot be opened gives an empty vector, since the iterator of a failed stream is at
// once equal to the end. DataChunk then reports size 0 and the size check in PullAndCompare fails.
std::vector<uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Shifting byte by byte gives the same number on hosts of either byte order; bytes 10 01 00 00
// (hex) make 0x110, 272. There is no bounds check here: the caller must have four bytes from `at`
// on, which DataChunk's loop condition ensures.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Offset and size of the "data" chunk's payload; size 0 when there is none.
std::pair<size_t, size_t> DataChunk(const std::vector<uint8_t>& wav)
{
    // The first chunk follows the 12 bytes of "RIFF", the file size and "WAVE". Each chunk begins
    // with a four-letter id and a 32-bit size, so a header needs 8 readable bytes.
    for (size_t at = 12; at + 8 <= wav.size();) {
        uint32_t const size = Le32(wav, at + 4);
        if (std::string(wav.begin() + long(at), wav.begin() + long(at + 4)) == "data")
            return { at + 8, std::min<size_t>(size, wav.size() - at - 8) };
        // RIFF pads chunks of odd size to an even length without counting the pad byte: a size of
        // 17 advances by 8 + 17 + 1 = 26.
        at += 8 + size + (size & 1);
    }
    return { 0, 0 };
}

class ChainSox : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder of this test's own: ctest runs the cases of this suite as
        // parallel processes, and each makes its own (random) noise file.
        m_folder = std::filesystem::path(::testing::TempDir())
            / ("chain-sox-" + std::to_string(getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        m_input = m_folder / "pink.wav";
        // Two seconds of 16-bit stereo at 44100 Hz are 352800 bytes of audio, well above the
        // 100000 that PullAndCompare asks for.
        std::string const command = "sox -D -n -b 16 -c 2 -r 44100 '" + m_input.string() + "' synth 2 pinknoise";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // The file with its audio pulled through `chain`; the cmp exit status
    // against the input.
    int PullAndCompare(CAudioEffChain* chain)
    {
        // Only the audio payload of this copy is overwritten, so the header bytes stay equal and
        // cmp can differ only through the chain.
        std::vector<uint8_t> wav = ReadAll(m_input);
        auto [offset, size] = DataChunk(wav);
        EXPECT_GT(size, 100000u);
        ByteSource source { std::vector<uint8_t>(wav.begin() + long(offset), wav.begin() + long(offset + size)) };
        std::vector<uint8_t> block(4096);
        int32_t position = 0;
        for (size_t done = 0; done < size; done += block.size()) {
            // The last block is short: 352800 bytes are 86 blocks of 4096 and a rest of 544.
            int32_t const bytes = int32_t(std::min(block.size(), size - done));
            EXPECT_EQ(chain->RenderThroughEffect(block.data(), bytes, &source.description, kFillSourceObject, position,
                          6, 6, &FillFromByteSource),
                0);
            std::copy(block.begin(), block.begin() + bytes, wav.begin() + long(offset + done));
            // Positions count frames of two 16-bit samples, so a full block of 4096 bytes advances
            // by 1024.
            position += bytes / 4;
            EXPECT_EQ(chain->GetRenderPosition(), position);
        }
        chain->GlobalPlayStop();
        std::filesystem::path const output = m_folder / "out.wav";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before cmp reads it.
        std::ofstream(output, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), long(wav.size()));
        std::string const command = "cmp -s '" + m_input.string() + "' '" + output.string() + "'";
        return std::system(command.c_str());
    }

    std::filesystem::path m_folder;
    std::filesystem::path m_input;
};

class Invert : public ProbeEffect {
public:
    int32_t ProcessBlock(void* buffer, int32_t bytes) override
    {
        // A complement never equals its input (0 becomes -1), so any block that passes through
        // here differs in every sample.
        auto* s = static_cast<int16_t*>(buffer);
        for (int32_t i = 0; i < bytes / 2; ++i)
            s[i] = int16_t(~s[i]);
        return 0;
    }
};

// `extra` keeps the switch it comes with and lands at index 3, behind a type 3 effect, a volume
// and a nested chain. The caller releases the returned chain.
CAudioEffChain* ChainOfEffectsThatAreAllOff(CAudioEffect* extra)
{
    auto* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
    chain->Append(CreateAudioEffect(3));
    CAudioEffect* volume = CreateAudioEffect(192);
    volume->SetParameterValue(2, 0.25f);
    volume->SetOn(false, false, false);
    chain->Append(volume);
    auto* nested = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
    nested->Append(new ProbeEffect(150, FXSW_OFF));
    chain->Append(nested);
    chain->Append(extra);
    return chain;
}

} // namespace

TEST_F(ChainSox, PinkNoiseThroughEffectsThatAreAllOffIsUnchanged)
{
    CAudioEffChain* chain = ChainOfEffectsThatAreAllOff(new Invert);
    chain->MemberAt(3)->SetOn(false, false, false);
    EXPECT_EQ(PullAndCompare(chain), 0);
    chain->Release();
}

// The counterpart of the test above: the same chain with Invert left on must differ, which shows
// that the comparison notices a working member.
TEST_F(ChainSox, AnEffectThatIsOnShowsInTheComparison)
{
    CAudioEffChain* chain = ChainOfEffectsThatAreAllOff(new Invert);
    EXPECT_NE(PullAndCompare(chain), 0);
    chain->Release();
}
