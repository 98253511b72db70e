/*
 * Feeds video files to CJpegVideoStream and checks its time range, its choice of frame, its
 * refusal of damaged files and the import registry's choice of this reader. Apart from a stored
 * masked sample and an eight-byte RIFF stub, the files come from WriteNumberedFrames, which paints
 * each frame in one colour computed from its number, so a single red byte tells which frame came
 * back. Times are in milliseconds (time format 2), and at the default 25 frames per second a slot
 * lasts 40 ms. Tests call Start before reading frames; after Stop a read is refused. The damage
 * cases patch a good file on disk before a Reader opens it.
 */
#include "media/ovv/JpegVideoStream.h"
#include "platform/testing/TestPaths.h"

#include "media/ovv/tests/OvvTestFiles.h"
#include "media/registry/FileImportController.h"
#include "platform/com/Guid.h"
#include "platform/ByteOrder.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/FileBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

namespace vistrel {
namespace {

    void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        // The temporary stream replaces the old contents and closes at the end of this statement,
        // so the file is complete before a Reader opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Header fields, at their file offsets (top list 24 + chunk header 16).
    constexpr size_t kTableOffsetAt = 40 + 8;
    // A 64-bit field; the table it counts has one entry more than this, the last marking the end
    // of the final slot.
    constexpr size_t kFrameCountAt = 40 + 16;
    // A 32-bit field, unlike its neighbours, so tests must patch it with StoreLe32 to leave the
    // following bytes alone.
    constexpr size_t kLargestAt = 40 + 24;

    // Holds one reference to a stream for the length of a test. The result of Open is not checked
    // here: a damaged file shows itself in the Start or GetFrame result that the test examines.
    struct Reader {
        CJpegVideoStream* stream = new CJpegVideoStream();
        Reader(const std::string& path, win::DWORD flags = 0)
        {
            // The reference is taken before Open and given back by the destructor, so the stream
            // outlives every read made through this object.
            stream->AddRef();
            stream->Open(path.c_str(), MEDIASUBTYPE_RGB24, flags);
        }
        ~Reader() { stream->Release(); }
        // The red byte of the frame at `ms` (the frames are solid), or -1.
        int Red(int64_t ms, win::HRESULT* result = nullptr)
        {
            PackedDIB* picture = nullptr;
            win::HRESULT const r = stream->GetFrame(2, &ms, nullptr, &picture, 0, 0);
            if (result)
                *result = r;
            // Pixels of a 24-bit frame are stored blue, green, red, so index 2 is the red byte of
            // the first pixel. The -1 lies more than the tolerance of 8 below the red values the
            // tests expect, so a failed read cannot pass for a picture.
            return r == win::S_OK ? PackedDIBPixels(picture)[2] : -1;
        }
    };

    int RedOf(int32_t number)
    {
        uint8_t b, g, r;
        // Red is (number * 31 + 200) % 256: frame 0 gives 200, frame 1 gives 231, frame 2 wraps to
        // 6. Neighbours differ by at least 31, well beyond the tolerance of 8 that lossy JPEG
        // coding needs.
        ovvtest::FrameColour(number, b, g, r);
        return r;
    }

    TEST(JpegVideoStream, TimeTableOfFiftyFramesAtTwentyFive)
    {
        testing::TempDir dir;
        std::string const path = (dir / "fifty.ovv").string();
        std::vector<int64_t> numbers;
        for (int64_t i = 0; i < 50; ++i)
            numbers.push_back(i);
        ASSERT_TRUE(ovvtest::WriteNumberedFrames(path, numbers, 32, 32));
        Reader reader(path);
        int64_t end = 0;
        EXPECT_EQ(reader.stream->GetTimeRange(2, 2, &end), win::S_OK);
        // 50 frames at 25 per second last 50 * 1000 / 25 = 2000 ms. The range is asked for before
        // Start, so it must be available from Open alone.
        EXPECT_EQ(end, 2000);
        EXPECT_EQ(reader.stream->GetTimeRange(2, 4, &end), kTimeFormatNotSupported);
        ASSERT_EQ(reader.stream->Start(2, 0, 0), win::S_OK);
        // The end time itself still belongs to the last frame: 2000 ms would compute to slot 50,
        // one past the end, yet frame 49 is expected. One millisecond more, below, must fail.
        EXPECT_NEAR(reader.Red(2000), RedOf(49), 8);
        EXPECT_NEAR(reader.Red(1999), RedOf(49), 8);
        EXPECT_NEAR(reader.Red(0), RedOf(0), 8);
        // 1000 ms * 25 / 1000 is slot 25, whose red is 975 % 256 = 207.
        EXPECT_NEAR(reader.Red(1000), RedOf(25), 8);
        win::HRESULT result = win::S_OK;
        EXPECT_EQ(reader.Red(2001, &result), -1);
        EXPECT_EQ(result, win::E_FAIL);
        VideoStreamInfo info;
        EXPECT_EQ(reader.stream->GetInfo(&info), win::S_OK);
        EXPECT_EQ(info.sourceKind, kSourceOwnFormat);
        EXPECT_EQ(info.frameRect.right, 32);
        EXPECT_DOUBLE_EQ(info.framesPerSecond, 25.0);
        EXPECT_EQ(reader.stream->Stop(), win::S_OK);
        // Time 0 was readable while the stream was started, so only the Stop can explain this
        // failure, and its code differs from the E_FAIL of a time out of range.
        EXPECT_EQ(reader.Red(0, &result), -1);
        EXPECT_EQ(result, win::OLE_E_ADVF) << "released at the last stop";
    }

    TEST(JpegVideoStream, ARateThatPutsTheEndBeyondAnyTimeFails)
    {
        // Found by the fuzz target: 1e-300 frames per second.
        testing::TempDir dir;
        std::string const path = (dir / "slow.ovv").string();
        ASSERT_TRUE(ovvtest::WriteNumberedFrames(path, { 0, 1 }));
        std::vector<uint8_t> bytes = ReadFileBytes(path);
        double const rate = 1e-300;
        uint64_t bits;
        // The rate is stored as the bit pattern of a double, so the bits are copied over
        // unchanged; a conversion to an integer would turn 1e-300 into 0 and test a different
        // case.
        std::memcpy(&bits, &rate, 8);
        StoreLe64(&bytes[40 + 40], bits);
        WriteBytes(path, bytes);
        Reader reader(path);
        int64_t end = 0;
        // Two frames at this rate would end near 2e303 ms, while a signed 64-bit time stops near
        // 9.2e18. The range must be reported as a failure, not as a wrapped number, and the frames
        // must stay readable all the same.
        EXPECT_EQ(reader.stream->GetTimeRange(2, 2, &end), win::E_FAIL);
        ASSERT_EQ(reader.stream->Start(2, 0, 0), win::S_OK);
        win::HRESULT result = win::S_OK;
        EXPECT_NEAR(reader.Red(0, &result), RedOf(0), 8);
        // 2^62 ms is about 4.6e18, which times 1e-300 / 1000 is still far below one, so the slot
        // truncates to 0.
        EXPECT_NEAR(reader.Red(int64_t(1) << 62, &result), RedOf(0), 8) << "still within the first frame";
        reader.stream->Stop();
    }

    TEST(JpegVideoStream, RepeatSlotsShowTheFrameBefore)
    {
        testing::TempDir dir;
        std::string const path = (dir / "gaps.ovv").string();
        // Numbers 5, 6 and 9 span five slots, counted from the first number: slots 0 and 1 hold
        // frames 5 and 6, slots 2 and 3 stand for the absent 7 and 8 and repeat 6, and slot 4
        // holds 9.
        ASSERT_TRUE(ovvtest::WriteNumberedFrames(path, { 5, 6, 9 }));
        Reader reader(path);
        ASSERT_EQ(reader.stream->Start(2, 0, 0), win::S_OK);
        int const expected[] = { RedOf(5), RedOf(6), RedOf(6), RedOf(6), RedOf(9) };
        for (int slot = 0; slot < 5; ++slot)
            EXPECT_NEAR(reader.Red(slot * 40), expected[slot], 8) << slot;
        // Backwards, then forwards again: each read seeks where it must.
        EXPECT_NEAR(reader.Red(0), RedOf(5), 8);
        // 160 ms is slot 4. Jumping there straight from slot 0 skips the repeat slots, so the
        // picture cannot depend on having read them in order.
        EXPECT_NEAR(reader.Red(160), RedOf(9), 8);
        reader.stream->Stop();
    }

    TEST(JpegVideoStream, TwoReadersAlternatingKeepTheirOwnPositions)
    {
        testing::TempDir dir;
        std::string const a = (dir / "a.ovv").string(), b = (dir / "b.ovv").string();
        ASSERT_TRUE(ovvtest::WriteNumberedFrames(a, { 0, 1, 2, 3 }));
        ASSERT_TRUE(ovvtest::WriteNumberedFrames(b, { 10, 11, 12, 13 }));
        Reader first(a), second(b);
        ASSERT_EQ(first.stream->Start(2, 0, 0), win::S_OK);
        ASSERT_EQ(second.stream->Start(2, 0, 0), win::S_OK);
        // Reads alternate so that any position or picture shared between the two streams would
        // show. At each step the expected reds are at least 54 apart, for example 200 against 254
        // at k = 0.
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(first.Red(k * 40), RedOf(k), 8);
            EXPECT_NEAR(second.Red(k * 40), RedOf(10 + k), 8);
        }
        first.stream->Stop();
        second.stream->Stop();
    }

    // A damaged or crafted file: each case changes the bytes of a good
    // four-frame file and says whether Start or the frame read must fail.
    struct DamageCase {
        // Also becomes the suffix of the test's name, so it must be unique and hold only letters,
        // digits and underscores, as googletest requires.
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        // True when the damage lies in what Start checks, the header and the table; false when it
        // lies inside a frame's chunk, which comes to light only when that frame is read.
        bool startFails;
    };

    // The offset of the frame table, taken from the header. A case that overwrites this field must
    // not use it afterwards. Entries are 8 bytes wide, so in a four-frame file +16 is entry 2 and
    // +32 is entry 4, the end of the last slot.
    uint64_t TableAt(const std::vector<uint8_t>& f) { return LoadLe64(&f[kTableOffsetAt]); }

    // The counts and sizes are chosen to strain arithmetic as well as comparisons: with a count of
    // ~0 the one extra table entry wraps the number of entries to 0, so a check made after that
    // addition would let it through.
    const DamageCase kDamageCases[] = {
        { "TableOffsetNeverWritten", [](auto& f) { StoreLe64(&f[kTableOffsetAt], 16); }, true },
        { "FrameCountBeyondTheTable", [](auto& f) { StoreLe64(&f[kFrameCountAt], 1ull << 40); }, true },
        { "FrameCountHuge", [](auto& f) { StoreLe64(&f[kFrameCountAt], ~0ull); }, true },
        { "EntriesDecrease", [](auto& f) { StoreLe64(&f[TableAt(f) + 16], LoadLe64(&f[TableAt(f)]) - 1); }, true },
        { "EntryBeyondTheFile", [](auto& f) { StoreLe64(&f[TableAt(f) + 32], uint64_t(f.size()) + 100); }, true },
        { "SlotLongerThanTheLargestFrame", [](auto& f) { StoreLe32(&f[kLargestAt], 20); }, true },
        { "LargestFrameHuge", [](auto& f) { StoreLe32(&f[kLargestAt], 0xFFFFFFF0u); }, true },
        { "RateZero", [](auto& f) { StoreLe64(&f[40 + 40], 0); }, true },
        { "NoHeaderChunk", [](auto& f) { std::memcpy(&f[24], "XXXXXXXX", 8); }, true },
        { "JpegSizeBeyondItsSlot",
            [](auto& f) {
                uint64_t const chunk = LoadLe64(&f[TableAt(f)]);
                // The size follows the 8-byte chunk name. 2^33 has its low 32 bits all zero, so a
                // reader that cut it to 32 bits would see 0 and miss the excess.
                StoreLe64(&f[chunk + 8], 1ull << 33);
            },
            false },
        { "JpegBytesGarbled",
            [](auto& f) {
                uint64_t const chunk = LoadLe64(&f[TableAt(f)]);
                // Skips the 16-byte chunk header and overwrites the start of the JPEG data, so the
                // sizes still agree and it is the decoder that has to fail.
                std::memset(&f[chunk + 16], 0x5A, 40);
            },
            false },
    };

    class JpegVideoStreamDamage : public ::testing::TestWithParam<DamageCase> {};

    TEST_P(JpegVideoStreamDamage, RefusedWithoutReadingPastItsBuffers)
    {
        testing::TempDir dir;
        std::string const path = (dir / "d.ovv").string();
        ASSERT_TRUE(ovvtest::WriteNumberedFrames(path, { 0, 1, 2, 3 }));
        std::vector<uint8_t> bytes = ReadFileBytes(path);
        // The damage is done in memory on a complete, valid file, so each case differs from a good
        // file only in the bytes it names.
        GetParam().damage(bytes);
        WriteBytes(path, bytes);
        Reader reader(path);
        win::HRESULT const started = reader.stream->Start(2, 0, 0);
        if (GetParam().startFails) {
            EXPECT_EQ(started, win::E_FAIL);
            return;
        }
        ASSERT_EQ(started, win::S_OK);
        win::HRESULT result = win::S_OK;
        EXPECT_EQ(reader.Red(0, &result), -1);
        EXPECT_EQ(result, win::E_FAIL);
        // 40 ms is slot 1, whose chunk neither of these cases touches. One bad frame must fail
        // alone and leave the stream started.
        EXPECT_NEAR(reader.Red(40), RedOf(1), 8) << "the other frames still play";
        reader.stream->Stop();
    }
    // Each case runs as its own test under its name, for example
    // Ovv/JpegVideoStreamDamage.RefusedWithoutReadingPastItsBuffers/RateZero.
    INSTANTIATE_TEST_SUITE_P(Ovv, JpegVideoStreamDamage, ::testing::ValuesIn(kDamageCases),
        [](const auto& info) { return std::string(info.param.name); });

    TEST(JpegVideoStream, ProbeAndOpen)
    {
        testing::TempDir dir;
        std::string const path = (dir / "p.ovv").string();
        ASSERT_TRUE(ovvtest::WriteNumberedFrames(path, { 0 }));
        Reader reader(path);
        // Both start at 7 so that the zeros expected below prove that Probe wrote them.
        win::DWORD output = 7, type = 7;
        EXPECT_EQ(reader.stream->Probe(path.c_str(), &output, &type), win::S_OK);
        EXPECT_EQ(output, 0u);
        EXPECT_EQ(type, 0u);
        WriteBytes((dir / "x.ovv").string(), { 'R', 'I', 'F', 'F', 0, 0, 0, 0 });
        EXPECT_EQ(reader.stream->Probe((dir / "x.ovv").string().c_str(), &output, &type), win::E_FAIL);
        EXPECT_EQ(reader.stream->Open((dir / "x.ovv").string().c_str(), MEDIASUBTYPE_RGB24, 0), win::E_FAIL)
            << "opened before under another name";
        ImportPlugInInfo info;
        ASSERT_EQ(reader.stream->GetPlugInInfo(&info), win::S_OK);
        EXPECT_STREQ(info.name, "Internal OVV Import");
        EXPECT_STREQ(info.extensions, "OVV");
        FreePlugInInfoStrings(info);
        EXPECT_EQ(reader.stream->ExtractAudio("a.wav", 0, nullptr, 0), win::E_FAIL);
        // One frame: two table entries, and the header points at the table.
        std::vector<uint8_t> const bytes = ReadFileBytes(path);
        EXPECT_EQ(LoadLe64(&bytes[kFrameCountAt]), 1u);
        // Two entries of 8 bytes make 16, and they reach exactly to the end of the file: the table
        // is the last thing written, and the header's offset must have been filled in.
        EXPECT_EQ(TableAt(bytes) + 16, bytes.size());
    }

    TEST(JpegVideoStream, RegistryHandsOwnFormatFilesToThisReader)
    {
        testing::TempDir dir;
        std::string const path = (dir / "r.ovv").string();
        ASSERT_TRUE(ovvtest::WriteNumberedFrames(path, { 0, 1 }));
        // The controller must exist before ImportController() is used, and it is destroyed at the
        // end so that later tests start without one.
        CreateImportController();
        win::GUID id;
        EXPECT_EQ(ImportController()->FindModuleForFile(path.c_str(), &id, 0), 45);
        EXPECT_EQ(win::GuidToString(id), "{4D50CF6F-1664-46D9-B3AB-DC3267F3A024}");
        DestroyImportController();
    }

    TEST(JpegVideoStream, MaskedFramesAreUnmasked)
    {
        // Written by an outside script: two 16 x 8 frames, every whole word
        // stored XOR 0x5A5AA5A5, a masking record before the frame list.
        std::string const path = std::string(VISTREL_SOURCE_DIR) + "/fuzz/seeds/ovv/masked.ovv";
        Reader reader(path);
        ASSERT_EQ(reader.stream->Start(2, 0, 0), win::S_OK);
        VideoStreamInfo info;
        ASSERT_EQ(reader.stream->GetInfo(&info), win::S_OK);
        EXPECT_EQ(info.sourceFlags, 0x100u);
        EXPECT_NEAR(reader.Red(0), 200, 8);
        EXPECT_NEAR(reader.Red(40), 10, 8);
        // XOR with the same mask twice gives the masked bytes back, so unmasking a kept buffer in
        // place would spoil the second read of frame 0. Reading frame 1 in between makes the
        // stream return to it.
        EXPECT_NEAR(reader.Red(0), 200, 8) << "read again: unmasked from the file's bytes, not twice";
        reader.stream->Stop();
    }

} // namespace
} // namespace vistrel
