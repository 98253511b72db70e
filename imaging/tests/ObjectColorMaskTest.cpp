// The colour mask of an object: made zero-filled once, kept afterwards.

#include "imaging/ObjectColorMask.h"

#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/projects/PlayListEntry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vistrel {
namespace {

    TEST(ObjectColorMask, AMaskIsMadeZeroFilledOnceAndKept)
    {
        ASSERT_EQ(InitEngine(), 1);
        // Memory of type 38 comes uninitialised: a freed block of the same
        // size, filled first, is what the next allocation may get.
        auto* used = static_cast<uint8_t*>(MyGlobalAllocMemPtr(kEntryColourTableBytes, kMemPictureEffectTable));
        ASSERT_NE(used, nullptr);
        std::fill(used, used + kEntryColourTableBytes, uint8_t(0x5A));
        MyGlobalFreeMem(used, kEntryColourTableBytes, kMemPictureEffectTable);

        PlayListEntry object {};
        uint8_t* mask = AllocObjectColorMask(&object);
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(object.colourTable, mask);
        EXPECT_TRUE(std::all_of(mask, mask + kEntryColourTableBytes, [](uint8_t b) { return b == 0; }));
        mask[300] = 7;
        EXPECT_EQ(AllocObjectColorMask(&object), mask) << "an object keeps the mask it has";
        EXPECT_EQ(mask[300], 7);
        EXPECT_EQ(AllocObjectColorMask(nullptr), nullptr);
        MyGlobalFreeMem(mask, kEntryColourTableBytes, kMemPictureEffectTable);
        ExitEngine();
    }

} // namespace
} // namespace vistrel
