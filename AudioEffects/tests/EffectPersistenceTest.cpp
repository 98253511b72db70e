// Effect pairs written as RIFF chunks and read back: the tree an independent
// walker finds, byte-identical rewrites, and damaged chunks refused.

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/EffectPersistence.h"
#include "AudioEffects/NULLEffect.h"
#include "AudioEffects/Volume.h"
#include "platform/ByteOrder.h"
#include "AudioEffects/tests/TestEffects.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using vistrel::testing::Releaser;

    // Holds one reference to each non-null entry and releases it on scope exit, so a test that
    // leaves early through a failed ASSERT still gives its effects back. Null entries are skipped,
    // because an empty chain is stored as a null pointer.
    struct Pair {
        CAudioEffect* entries[2] = {};
        ~Pair()
        {
            for (CAudioEffect* e : entries)
                if (e)
                    e->Release();
        }
    };

    // Chain 0 holds a volume at -6 dB left and +3 dB right; chain 1 is empty.
    void FillPair(Pair& pair)
    {
        // Type 1 is the chain and type 192 the volume, which is what the cast to CAudioEffChain
        // relies on.
        auto* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
        CAudioEffect* volume = CreateAudioEffect(192);
        volume->SetParameterValue(0, -6.0f);
        volume->SetParameterValue(1, 3.0f);
        // The chain takes over the volume here, so only the chain goes into the pair. Releasing
        // the volume as well would let go of it twice.
        chain->Append(volume);
        pair.entries[0] = chain;
    }

    // A failed write is recorded with EXPECT and the bytes written so far are still returned,
    // since ASSERT cannot be used in a function that returns a value.
    std::vector<uint8_t> Written(CAudioEffect* const* entries, int32_t count)
    {
        EffectRiffWriter file;
        EXPECT_TRUE(WriteEffectArray(file, entries, count));
        return file.bytes;
    }

    // The contents of the whole LIST "AUFX" in `bytes`.
    std::span<const uint8_t> Contents(const std::vector<uint8_t>& bytes)
    {
        // Skips the 12 bytes of a RIFF list head: chunk id, size and list type, four bytes each.
        // Shorter input gives an empty span instead of an offset past the end. The span only
        // points into `bytes`, so callers keep the vector in a named variable for as long as they
        // read from it.
        return std::span<const uint8_t>(bytes).subspan(bytes.size() >= 12 ? 12 : bytes.size());
    }

    std::string Walk(const std::vector<uint8_t>& bytes)
    {
        vistrel::testing::TempDir dir;
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before the script below opens it.
        auto const path = dir / "pair.riff";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::string out;
        EXPECT_EQ(vistrel::testing::RunProgram({ "/usr/bin/python3",
                      std::string(VISTREL_SOURCE_DIR) + "/AudioEffects/tests/effect_pair_walk.py", path.string() },
                      &out),
            0);
        return out;
    }

    TEST(EffectPersistence, AnIndependentWalkerFindsThePairAsWritten)
    {
        Pair pair;
        FillPair(pair);
        std::vector<uint8_t> const bytes = Written(pair.entries, 2);
        // The outermost AFXE is a chain wrapped around the array, with one member per entry. The
        // null entry is written as type 3 with switch word 2, so the second position is not lost.
        // The volume stores only parameters 0 and 1; the linked gain that it also answers for as
        // parameter 2 is not in the tree.
        EXPECT_EQ(Walk(bytes),
            "AUFX\n"
            "  AFXE type=1 count=2 switch=0x0\n"
            "    AFXE type=1 count=1 switch=0x0\n"
            "      AFXE type=192 count=2 switch=0x0\n"
            "        AFXP id=0 name=vol left dB min=-50 max=12 default=0 value=-6.0000\n"
            "        AFXP id=1 name=vol right dB min=-50 max=12 default=0 value=3.0000\n"
            "    AFXE type=3 count=0 switch=0x2\n");
    }

    // Compares a few values first, so that a failure is easy to place, then writes the read pair
    // again and compares whole files. The second step catches any stored field the reader drops.
    // It also shows that a null entry and the placeholder read in its stead are written alike.
    TEST(EffectPersistence, ReadBackAndWrittenAgainTheBytesAreTheSame)
    {
        Pair pair;
        FillPair(pair);
        std::vector<uint8_t> const first = Written(pair.entries, 2);
        auto const contents = Contents(first);

        Pair read;
        // ASSERT is used here and for the pointers below because the later lines dereference both
        // entries.
        ASSERT_TRUE(ReadEffectArrayChunk(contents, WholeList(contents), read.entries, 2));
        ASSERT_NE(read.entries[0], nullptr);
        ASSERT_NE(read.entries[1], nullptr);
        // The empty entry comes back as a switched-off placeholder.
        EXPECT_EQ(read.entries[1]->GetTypeId(), 3);
        EXPECT_FALSE(read.entries[1]->IsOn(false));
        auto* chain = static_cast<CAudioEffChain*>(read.entries[0]);
        ASSERT_EQ(chain->GetMemberCount(), 1);
        CAudioEffect* volume = chain->MemberAt(0);
        EXPECT_EQ(volume->GetTypeId(), 192);
        EXPECT_FLOAT_EQ(volume->GetParameterValue(0), -6.0f);
        EXPECT_FLOAT_EQ(volume->GetParameterValue(1), 3.0f);
        // The linked gains followed the values read.
        EXPECT_NEAR(volume->GetParameterValue(2), 0.501187f, 1e-5);

        EXPECT_EQ(Written(read.entries, 2), first);
    }

    // Differs from the pair with one empty chain, where the null entry gets a placeholder: when
    // both entries are null, not even an empty list appears, and that still counts as success.
    TEST(EffectPersistence, AnArrayOfEmptyEntriesWritesNothingAndSucceeds)
    {
        CAudioEffect* empty[2] = {};
        EffectRiffWriter file;
        EXPECT_TRUE(WriteEffectArrayChunk(file, empty, 2));
        EXPECT_TRUE(file.bytes.empty());
    }

    // An effect list written by hand: "FXHD" of `typeId`, then a LIST
    // "AFXD" whose contents `fill` writes.
    template <typename Fill>
    void HandEffect(EffectRiffWriter& file, uint32_t typeId, uint32_t version, uint32_t flags, Fill fill)
    {
        // The lists nest, so they are closed in reverse order: the data list first, then the
        // effect list around it.
        size_t const list = file.OpenList(kEffectList);
        // Version at offset 0, type id at 12 and flags at 20; the rest of the 24 bytes stays zero.
        uint8_t header[24] = {};
        StoreLe32(header, version);
        StoreLe32(header + 12, typeId);
        StoreLe32(header + 20, flags);
        file.Chunk(kEffectHeader, header, sizeof header);
        size_t const data = file.OpenList(kEffectData);
        fill(file);
        file.Close(data);
        file.Close(list);
    }

    // Writes a 40-byte record with the id at offset 0, a name from offset 4 and the float's bits
    // at 36. The range fields stay zero and "hand" is not the volume's own name for the parameter,
    // yet the flags test expects the value to arrive, so a reader has to go by the id.
    void Parameter(EffectRiffWriter& file, uint32_t id, float value)
    {
        uint8_t record[40] = {};
        StoreLe32(record, id);
        std::memcpy(record + 4, "hand", 4);
        StoreLe32(record + 36, std::bit_cast<uint32_t>(value));
        file.Chunk(kEffectParameter, record, sizeof record);
    }

    // Reads the first chunk as an effect and passes the new reference to the caller, who must
    // release it. Null also comes back when the first chunk is no effect list. HandEffect begins
    // with one, so for its files null means that ReadEffect refused the contents.
    CAudioEffect* ReadOne(const std::vector<uint8_t>& bytes)
    {
        EffectChunkWalk walk(bytes, 0, bytes.size());
        EffectChunk list;
        if (!walk.Next(list) || !list.IsList(kEffectList))
            return nullptr;
        return ReadEffect(bytes, list, nullptr);
    }

    // Both files carry 0x1234 in the flags field and differ only in version. An `expected` of 0
    // stands for "whatever a fresh volume has": with EffectFileVersion the word in the file must
    // be ignored and the effect must keep its own flags.
    TEST(EffectPersistence, TheFlagsWordIsTakenOnlyFromFilesThatStoreIt)
    {
        struct Case {
            uint32_t version;
            uint16_t expected;
        } const cases[] = { { kEffectFlagsFileVersion, 0x1234 }, { EffectFileVersion, 0 } };
        for (const Case& c : cases) {
            EffectRiffWriter file;
            HandEffect(file, 192, c.version, 0x1234, [](EffectRiffWriter& f) { Parameter(f, 0, -12.0f); });
            CAudioEffect* read = ReadOne(file.bytes);
            ASSERT_NE(read, nullptr);
            // Declared after the null check and inside the loop, so each pass releases its own
            // effect.
            Releaser keep { read };
            uint16_t const own = CVolume(1.0f, 1.0f).GetFlagsWord();
            EXPECT_EQ(read->GetFlagsWord(), c.expected ? c.expected : own) << std::hex << c.version;
            EXPECT_FLOAT_EQ(read->GetParameterValue(0), -12.0f);
        }
    }

    // The header is that of a valid volume in every case, and only the contents of the data list
    // are damaged, so a null result comes from the damage named in `what`. The lambdas capture
    // nothing, which lets them convert to the plain function pointer in Case.
    TEST(EffectPersistence, DamagedEffectListsAreRefused)
    {
        struct Case {
            const char* what;
            void (*fill)(EffectRiffWriter&);
        } const cases[] = {
            { "a parameter the effect does not know", [](EffectRiffWriter& f) { Parameter(f, 7, 1.0f); } },
            { "a user block list that does not begin with its header",
                [](EffectRiffWriter& f) {
                    size_t const l = f.OpenList(kUserBlockList);
                    f.Chunk(kUserBlockData, "abcd", 4);
                    f.Close(l);
                } },
            { "a user block longer than its data",
                [](EffectRiffWriter& f) {
                    size_t const l = f.OpenList(kUserBlockList);
                    uint8_t h[12] = {};
                    // Offset 4 of the block header claims 5000 bytes, while the data chunk that
                    // follows has 4. A reader trusting the claim would run past the chunk.
                    StoreLe32(h + 4, 5000);
                    f.Chunk(kUserBlockHeader, h, sizeof h);
                    f.Chunk(kUserBlockData, "abcd", 4);
                    f.Close(l);
                } },
            { "a parameter chunk cut short", [](EffectRiffWriter& f) { f.Chunk(kEffectParameter, "abcd", 4); } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EffectRiffWriter file;
            HandEffect(file, 192, EffectFileVersion, 0, c.fill);
            EXPECT_EQ(ReadOne(file.bytes), nullptr);
        }
    }

    // A pair's list with `extra` after its chain.
    std::vector<uint8_t> PairWith(void (*extra)(EffectRiffWriter&))
    {
        // Builds the list by hand instead of through WriteEffectArray, because `extra` has to
        // write its chunks while the outer list is still open, as siblings of the wrapper chain.
        Pair pair;
        FillPair(pair);
        // The pair's wrapper chain, holding chain 0 alone.
        auto* wrapper = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
        // The pair releases its own chain on return, and the wrapper releases its members, so the
        // wrapper gets a clone. Appending the original would leave two owners for one reference.
        wrapper->Append(pair.entries[0]->Clone(0));
        vistrel::testing::Releaser keep { wrapper };
        EffectRiffWriter file;
        size_t const list = file.OpenList(kAudioFxList);
        WriteRiff(file, wrapper);
        extra(file);
        file.Close(list);
        return file.bytes;
    }

    TEST(EffectPersistence, APairListWithAForeignChunkFailsTheWholeRead)
    {
        // The first two cases show that the hand-built list reads, and that known chunks without
        // an effect in them are skipped. In the others the chain ahead of the bad chunk is intact,
        // yet the read must fail as a whole and not hand out that chain. The cut header is four
        // raw bytes, where a RIFF chunk needs eight for id and size.
        struct Case {
            const char* what;
            void (*extra)(EffectRiffWriter&);
            bool reads;
        } const cases[] = {
            { "nothing else", [](EffectRiffWriter&) {}, true },
            { "a header and an old table are passed over",
                [](EffectRiffWriter& f) {
                    f.Chunk(kEffectHeader, "0123456789abcdefghijklmn", 24);
                    f.Chunk(kStateTable, "\0\0\0\0", 4);
                },
                true },
            { "an unknown chunk", [](EffectRiffWriter& f) { f.Chunk(EffectFourCC('J', 'U', 'N', 'K'), "x", 1); },
                false },
            { "an unknown list", [](EffectRiffWriter& f) { f.Close(f.OpenList(EffectFourCC('J', 'U', 'N', 'K'))); },
                false },
            { "a chunk header cut short", [](EffectRiffWriter& f) { f.Write("FXST", 4); }, false },
            { "an effect list without its header", [](EffectRiffWriter& f) { f.Close(f.OpenList(kEffectList)); },
                false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<uint8_t> const bytes = PairWith(c.extra);
            auto const contents = Contents(bytes);
            Pair read;
            // What was there before is let go of either way.
            read.entries[1] = CreateAudioEffect(1);
            EXPECT_EQ(ReadEffectArrayChunk(contents, WholeList(contents), read.entries, 2), c.reads);
            if (c.reads) {
                ASSERT_NE(read.entries[0], nullptr);
                EXPECT_EQ(static_cast<CAudioEffChain*>(read.entries[0])->GetMemberCount(), 1);
            } else {
                EXPECT_EQ(read.entries[0], nullptr);
            }
            // The wrapper holds one member, so a successful read leaves the second entry empty,
            // and a failed one clears both. Because this entry started out as a chain, null here
            // proves that the old pointer was replaced.
            EXPECT_EQ(read.entries[1], nullptr);
        }
    }

    TEST(EffectPersistence, APairListHoldingTheRestorationCompoundIsRefused)
    {
        // The compound's faces exist only inside it: handed out as the
        // pair's chains, they were written as effects no read makes again.
        CAudioEffect* compound = CreateAudioEffect(203);
        ASSERT_NE(compound, nullptr);
        // Checked first because the refusal below would prove nothing if type 203 were an ordinary
        // effect.
        ASSERT_EQ(compound->GetContainerKind(), kContainerCompound);
        EffectRiffWriter file;
        size_t const list = file.OpenList(kAudioFxList);
        // The compound takes the place of the wrapper chain at the top of the list. Writing it
        // succeeds, so the refusal has to happen on reading.
        EXPECT_TRUE(WriteRiff(file, compound));
        EXPECT_TRUE(file.Close(list));
        compound->Release();
        auto const contents = Contents(file.bytes);
        Pair read;
        EXPECT_FALSE(ReadEffectArrayChunk(contents, WholeList(contents), read.entries, 2));
        EXPECT_EQ(read.entries[0], nullptr);
        EXPECT_EQ(read.entries[1], nullptr);
    }

    TEST(EffectPersistence, ChainsNestedBeyondAnyRealPairAreRefused)
    {
        // Each level a chain holding the next; the innermost a volume.
        std::vector<uint8_t> inner;
        {
            EffectRiffWriter f;
            // A volume without parameters, with nothing damaged in it, so that depth is what the
            // read fails on.
            HandEffect(f, 192, EffectFileVersion, 0, [](EffectRiffWriter&) {});
            inner = f.bytes;
        }
        // Builds from the inside out, as each list must contain the finished bytes of the one
        // below. After 40 rounds the volume sits inside 40 chains. `inner` is already a complete
        // list chunk, so it is written raw, without another chunk header.
        for (int level = 0; level < 40; ++level) {
            EffectRiffWriter f;
            HandEffect(f, 1, EffectFileVersion, 0, [&](EffectRiffWriter& w) { w.Write(inner.data(), inner.size()); });
            inner = f.bytes;
        }
        // A member nested too deep cannot be read, and a chain with a member
        // that cannot be read is not read either: the whole effect is
        // refused, never kept cut short in silence.
        EXPECT_EQ(ReadOne(inner), nullptr);
    }

} // namespace
} // namespace vistrel
