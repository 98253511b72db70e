#include "engine/core/Memory.h"

#include "engine/services/PicturesService.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace vistrel {
namespace {

    // Looks for text anywhere inside a shown message, so a requester may carry further words
    // around it and still match.
    bool WasShown(const ui::ScriptedRequesters& requesters, const std::string& text)
    {
        for (const auto& shown : requesters.Shown())
            if (shown.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    struct RejectedSize {
        const char* name;
        int32_t size;
        const char* message;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const RejectedSize& c, std::ostream* os) { *os << c.name; }

    // Zero has a message of its own. INT32_MIN is included because negating it does not fit in 32
    // bits, so a check built on the absolute size could miss it.
    const RejectedSize kRejectedSizes[] = {
        { "Zero", 0, "Zero memory allocation!" },
        { "MinusOne", -1, "Negative memory allocation!" },
        { "Smallest", INT32_MIN, "Negative memory allocation!" },
    };

    class RejectedSizeTable : public ::testing::TestWithParam<RejectedSize> { };

    TEST_P(RejectedSizeTable, GivesNullReportsAndLeavesEveryCounter)
    {
        ui::ScriptedRequesters requesters;
        auto before = MemTypeCounters();
        EXPECT_EQ(MyGlobalAllocMemPtr(GetParam().size, kMemTemporary), nullptr);
        EXPECT_EQ(MemTypeCounters(), before);
        EXPECT_TRUE(WasShown(requesters, GetParam().message));
    }

    INSTANTIATE_TEST_SUITE_P(Memory, RejectedSizeTable, ::testing::ValuesIn(kRejectedSizes),
        [](const auto& info) { return std::string(info.param.name); });

    TEST(Memory, TypeOutsideTheTableGivesMemoryAndCountsNothing)
    {
        // These are the nearest invalid values on either side of the table, whose valid indexes
        // run from 0 to kMemTypeCount - 1. Unlike a bad size, a bad type still yields a usable
        // block.
        for (int32_t type : { kMemTypeCount, -1 }) {
            ui::ScriptedRequesters requesters;
            auto before = MemTypeCounters();
            void* block = MyGlobalAllocMemPtr(64, type);
            ASSERT_NE(block, nullptr) << type;
            std::memset(block, 0x5a, 64); // the whole block is usable
            EXPECT_EQ(MemTypeCounters(), before) << type;
            MyGlobalFreeMem(block, 64, type);
            EXPECT_EQ(MemTypeCounters(), before) << type;
            EXPECT_TRUE(WasShown(requesters, "Bad MemType")) << type;
        }
    }

    TEST(Memory, AllocateThenFreeRestoresTheCounterOfEveryType)
    {
        for (int32_t type = 0; type < kMemTypeCount; ++type) {
            // Other code may already hold memory of this type, so the test expects a change of
            // 1000 bytes and a return to this value, not a fixed total.
            int32_t const before = MemTypeCounter(type);
            void* block = MyGlobalAllocMemPtr(1000, type);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(MemTypeCounter(type), before + 1000) << type;
            MyGlobalFreeMem(block, 1000, type);
            EXPECT_EQ(MemTypeCounter(type), before) << type;
        }
    }

    TEST(Memory, ExactlyTheListedTypesAreClearedAndReadAsZeros)
    {
        // The loop compares both ways: a type missing from this list must report false, so making
        // another type cleared means extending the list too.
        const int32_t cleared[] = { 0, 5, 7, 8, 9, 10, 16, 33, 37, 39 };
        for (int32_t type = 0; type < kMemTypeCount; ++type) {
            bool const listed = std::find(std::begin(cleared), std::end(cleared), type) != std::end(cleared);
            EXPECT_EQ(IsClearedMemType(type), listed) << type;
            if (!listed)
                continue;
            // Dirty a block of the same size first, so that the heap is likely to
            // hand back used memory.
            void* dirty = MyGlobalAllocMemPtr(4096, kMemTemporary);
            std::memset(dirty, 0xa5, 4096);
            MyGlobalFreeMem(dirty, 4096, kMemTemporary);
            auto* block = static_cast<unsigned char*>(MyGlobalAllocMemPtr(4096, type));
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(std::all_of(block, block + 4096, [](unsigned char b) { return b == 0; })) << type;
            MyGlobalFreeMem(block, 4096, type);
        }
    }

    TEST(Memory, ClearingGoesThroughThePictureService)
    {
        // Counts the calls and forwards to the base class, so the block is still cleared while the
        // test watches.
        struct CountingPictures : PicturesService {
            int calls = 0;
            void FastMemZero(void* address, size_t bytes) override
            {
                ++calls;
                PicturesService::FastMemZero(address, bytes);
            }
        } pictures;
        RegisterPicturesService(&pictures);
        void* cleared = MyGlobalAllocMemPtr(32, kMemSampleInfo);
        void* uncleared = MyGlobalAllocMemPtr(32, kMemPage);
        // The service is deregistered before pictures, a local object, goes out of scope;
        // otherwise the registered pointer would dangle for later tests. Both allocations must
        // come before this line. The count is 1 because only the kMemSampleInfo block is cleared.
        RegisterPicturesService(nullptr);
        EXPECT_EQ(pictures.calls, 1);
        MyGlobalFreeMem(cleared, 32, kMemSampleInfo);
        MyGlobalFreeMem(uncleared, 32, kMemPage);
    }

    TEST(Memory, FreeWithNegativeSizeReportsAndKeepsTheBlock)
    {
        ui::ScriptedRequesters requesters;
        int32_t const before = MemTypeCounter(kMemTemporary);
        auto* block = static_cast<char*>(MyGlobalAllocMemPtr(16, kMemTemporary));
        MyGlobalFreeMem(block, -16, kMemTemporary);
        EXPECT_TRUE(WasShown(requesters, "Negative memory deallocation!"));
        block[15] = 1; // still ours: a sanitizer build fails here if it was freed
        // The refused call must not touch the counter in either direction: it still shows the 16
        // bytes of the allocation, and the proper free below takes them off.
        EXPECT_EQ(MemTypeCounter(kMemTemporary), before + 16);
        MyGlobalFreeMem(block, 16, kMemTemporary);
        EXPECT_EQ(MemTypeCounter(kMemTemporary), before);
    }

    TEST(Memory, CountedHeapBalancesItsOwnCounter)
    {
        int32_t const before = MemTypeCounter(kMemCHeap);
        void* a = CountedAlloc(100);
        void* b = CountedAlloc(3);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(MemTypeCounter(kMemCHeap), before + 103);
        // CountedFree gets no size, yet the counter must drop by exactly the 100 bytes of this
        // block, from 103 to 3 above the start. Freeing null further down must change nothing.
        CountedFree(a);
        EXPECT_EQ(MemTypeCounter(kMemCHeap), before + 3);
        CountedFree(b);
        CountedFree(nullptr);
        EXPECT_EQ(MemTypeCounter(kMemCHeap), before);
    }

    TEST(Memory, ShortNamesFollowTheMemoryDisplay)
    {
        EXPECT_STREQ(MemTypeShortName(0), "Base");
        // The comparison is byte by byte, so the umlaut matches only while this file and the name
        // table are compiled to the same character encoding.
        EXPECT_STREQ(MemTypeShortName(12), "Temporär");
        EXPECT_STREQ(MemTypeShortName(20), "SI Display C");
        EXPECT_STREQ(MemTypeShortName(36), "malloc/free");
        EXPECT_STREQ(MemTypeShortName(41), "DIB");
        EXPECT_STREQ(MemTypeShortName(15), "");
        EXPECT_STREQ(MemTypeShortName(44), "");
    }

} // namespace
} // namespace vistrel
