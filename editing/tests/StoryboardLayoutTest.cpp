// The storyboard's commands.

#include "editing/DocumentCommands.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

    TEST(StoryboardLayout, StoryboardCommandsHaveTheirHandlersAndUpdates)
    {
        for (uint32_t id : { 33812u, 33813u, 33814u, 33864u }) {
            const DocumentCommandEntry* entry = FindDocumentCommand(id);
            // This has to stop the test when the command is unknown, because the next check reads
            // through the pointer.
            ASSERT_NE(entry, nullptr) << id;
            EXPECT_NE(entry->handler, nullptr) << id;
        }
        // Handlers are expected for all four ids, updates are checked for these two.
        EXPECT_NE(FindDocumentUpdate(33814), nullptr);
        EXPECT_NE(FindDocumentUpdate(33864), nullptr);
    }

} // namespace
} // namespace vistrel
