// The older effect state tables: the numbering they use, a hand-made table
// applied to an object's pair, and counts that do not fit their chunk.

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/EffectPairs.h"
#include "AudioEffects/EffectPersistence.h"
#include "AudioEffects/EffectStateTable.h"
#include "engine/projects/PlayListEntry.h"
#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

#include <vector>

namespace vistrel {
namespace {

    // The numbering runs in stretches with a constant offset, and the cases pin the ends of the
    // longer ones: 5 to 15 add 15 (5 gives 20, 15 gives 30), 16 to 32 add 23, 33 to 41 add 26. A
    // stretch that is one too long or too short shows up at its edge. Numbers outside the table,
    // 84 and -1, give 0.
    TEST(EffectStateTable, OldEffectNumbersTurnIntoTypeIds)
    {
        struct Case {
            int32_t index, typeId;
        } const cases[] = { { 0, 0 }, { 1, 1 }, { 3, 3 }, { 4, 10 }, { 5, 20 }, { 15, 30 }, { 16, 39 }, { 32, 55 },
            { 33, 59 }, { 41, 67 }, { 42, 79 }, { 58, 95 }, { 59, 99 }, { 60, 101 }, { 61, 120 }, { 68, 127 },
            { 69, 139 }, { 70, 190 }, { 71, 191 }, { 72, 140 }, { 79, 147 }, { 80, 169 }, { 81, 171 },
            { 82, 172 }, { 83, 192 }, { 84, 0 }, { -1, 0 } };
        for (const Case& c : cases)
            EXPECT_EQ(OldEffectIndexToTypeId(c.index), c.typeId) << c.index;
    }

    // One table entry: its place in the chain, the old effect number, the switch word, and pairs
    // of parameter id and raw 32-bit value.
    struct Entry {
        uint32_t index, oldId, switchWord;
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
    };

    // Appends one table chunk to `out`, so repeated calls put tables one after another. The body
    // is a count, then for each entry four words, the last being its number of pairs, followed by
    // the pairs. `claimedCount` replaces the true count to make a damaged table; its default ~0u
    // means the true count.
    void Table(std::vector<uint8_t>& out, const std::vector<Entry>& entries, uint32_t claimedCount = ~0u)
    {
        std::vector<uint8_t> body;
        auto put = [&](uint32_t v) {
            uint8_t b[4];
            StoreLe32(b, v);
            body.insert(body.end(), b, b + 4);
        };
        put(claimedCount == ~0u ? uint32_t(entries.size()) : claimedCount);
        for (const Entry& e : entries) {
            put(e.index);
            put(e.oldId);
            put(e.switchWord);
            put(uint32_t(e.pairs.size()));
            for (auto [id, value] : e.pairs) {
                put(id);
                put(value);
            }
        }
        EffectRiffWriter file;
        file.Chunk(kStateTable, body.data(), body.size());
        out.insert(out.end(), file.bytes.begin(), file.bytes.end());
    }

    // Frees the pair on scope exit, including when a failed ASSERT leaves the test early.
    struct Object {
        PlayListEntry entry {};
        ~Object() { FreeObjectFxPair(&entry); }
    };

    // Two tables, one per chain: old effect 83 is the volume, 3 no effect and
    // 60 the graphic equaliser; values are fractions of 2^32 of a range.
    TEST(EffectStateTable, AHandMadeTableGivesTheObjectItsEffects)
    {
        std::vector<uint8_t> file;
        // The entries are listed as 1, 0, 2 on purpose: the checks below expect them in the order
        // of their index, not in the order of the file.
        Table(file,
            { { 1, 83, 0, { { 0, 0x80000000u }, { 1, 0xC0000000u } } }, { 0, 3, 2, {} }, { 2, 60, 0, {} } });
        Table(file, { { 0, 83, 1, { { 0, 0 } } } });
        Object object;
        CreateObjectFxPair(&object.entry, nullptr, 0);
        CAudioEffect** pair = ObjectFxPair(object.entry);
        ASSERT_NE(pair, nullptr);
        EffectChunkWalk walk(file, 0, file.size());
        // A single walk passes over both chunks: the first table fills the first chain and the
        // second table the second.
        ASSERT_TRUE(ApplyStateTableToAudioObject(file, walk, pair, 2));

        auto* first = static_cast<CAudioEffChain*>(pair[0]);
        ASSERT_EQ(first->GetMemberCount(), 3);
        EXPECT_EQ(first->MemberAt(0)->GetTypeId(), 3);
        EXPECT_EQ(first->MemberAt(0)->GetSwitchWord(), 2);
        CAudioEffect* volume = first->MemberAt(1);
        EXPECT_EQ(volume->GetTypeId(), 192);
        // -50 + 62 x 1/2 and -50 + 62 x 3/4.
        EXPECT_FLOAT_EQ(volume->GetParameterValue(0), -19.0f);
        EXPECT_FLOAT_EQ(volume->GetParameterValue(1), -3.5f);
        // Old effect 60 is the graphic equaliser.
        EXPECT_EQ(first->MemberAt(2)->GetTypeId(), 101);

        auto* second = static_cast<CAudioEffChain*>(pair[1]);
        ASSERT_EQ(second->GetMemberCount(), 1);
        EXPECT_EQ(second->MemberAt(0)->GetTypeId(), 192);
        EXPECT_EQ(second->MemberAt(0)->GetSwitchWord(), 1);
        // The raw value 0 is the bottom of the range: -50 + 62 x 0.
        EXPECT_FLOAT_EQ(second->MemberAt(0)->GetParameterValue(0), -50.0f);
    }

    // A third table holds the object's own values: entry 1 its channel
    // gains, as fractions of 2^32 of 4.5.
    TEST(EffectStateTable, TheObjectsTableGivesItsChannelGains)
    {
        std::vector<uint8_t> file;
        Table(file, { { 0, 60, 0, {} } });
        Table(file, { { 0, 83, 0, {} } });
        // The gains entry has a pair for id 0, the left gain, and none for the right, which
        // therefore has to keep its value.
        Table(file, { { 4, 80, 0, { { 0, 0x10000000u } } }, { 0, 0, 0, { { 0, 477218588u } } } });
        Object object;
        object.entry.volume = 65535;
        object.entry.balance = 0;
        // The buffer holds bare tables without a list head around them, so the chunk is described
        // by hand as a list whose contents start at offset 0 and fill the buffer.
        EffectChunk const whole { kChunkList, kAudioFxList, 0, file.size() };
        ASSERT_TRUE(ReadObjectAudioFxState(file, whole, &object.entry));
        // 477218588 / 2^32 x 4.5 = 0.5: the left gain halves, the right stays.
        EXPECT_EQ(object.entry.volume, 65535);
        // Volume stays at the louder side, and a positive balance means that the left is quieter.
        // Half of 65535 is 32767.5, expected here as 32767. One step of 1/65535 is about 1.5e-5,
        // so the tolerance of 1e-6 would not let 32768 through.
        EXPECT_NEAR(object.entry.balance, 32767.0 / 65535.0, 1e-6);

        // Without the third table the gains stay.
        std::vector<uint8_t> two;
        Table(two, { { 0, 60, 0, {} } });
        Table(two, { { 0, 83, 0, {} } });
        Object plain;
        plain.entry.volume = 65535;
        EffectChunk const whole2 { kChunkList, kAudioFxList, 0, two.size() };
        ASSERT_TRUE(ReadObjectAudioFxState(two, whole2, &plain.entry));
        EXPECT_EQ(plain.entry.balance, 0.0f);
    }

    // An entry takes at least 16 bytes, so 0x40000000 entries need 2^34 bytes, which is 0 when cut
    // to 32 bits. A size check done in 32 bits would find that this count fits; dividing the space
    // left by the entry size avoids that.
    TEST(EffectStateTable, CountsThatDoNotFitTheirChunkFailTheRead)
    {
        struct Case {
            const char* what;
            std::vector<Entry> entries;
            uint32_t claimed;
        } const cases[] = {
            { "more entries than the chunk holds", { { 0, 83, 0, {} } }, 2 },
            { "an entry count that would take all memory", { { 0, 83, 0, {} } }, 0x40000000u },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<uint8_t> file;
            Table(file, c.entries, c.claimed);
            StateTable table;
            EffectChunkWalk walk(file, 0, file.size());
            EXPECT_FALSE(ReadStateTable(file, walk, table));
        }
        // A pair count past the chunk's end.
        std::vector<uint8_t> file;
        Table(file, { { 0, 83, 0, { { 0, 1 } } } });
        // Skips the chunk header (8), the entry count (4) and the entry's index, old number and
        // switch word (12), and so overwrites its pair count. 0x20000000 pairs of 8 bytes make
        // 2^32, again 0 in 32 bits.
        StoreLe32(&file[8 + 4 + 12], 0x20000000u);
        StateTable table;
        EffectChunkWalk walk(file, 0, file.size());
        EXPECT_FALSE(ReadStateTable(file, walk, table));
        // The chain keeps what it had.
        Object object;
        CreateObjectFxPair(&object.entry, nullptr, 0);
        CAudioEffect** pair = ObjectFxPair(object.entry);
        // Gives the chain a member to lose. A table has to be read and checked completely before
        // the chain is touched, or a damaged file would empty it.
        static_cast<CAudioEffChain*>(pair[0])->Append(CreateAudioEffect(192));
        // A new walk from offset 0, as the one above has already been used for a read.
        EffectChunkWalk again(file, 0, file.size());
        EXPECT_FALSE(ApplyStateTableToAudioObject(file, again, pair, 2));
        EXPECT_EQ(static_cast<CAudioEffChain*>(pair[0])->GetMemberCount(), 1);
    }

} // namespace
} // namespace vistrel
