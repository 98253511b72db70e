// Named clipboard formats: one number per name for the whole run.

#include "platform/ui/ClipboardFormats.h"

#include <gtest/gtest.h>

namespace {

TEST(ClipboardFormats, OneNumberPerNameWithoutRegardToCase)
{
    uint32_t const fileName = ui::RegisterClipboardFormat("FileName");
    EXPECT_GE(fileName, ui::kFirstRegisteredClipboardFormat);
    EXPECT_EQ(ui::RegisterClipboardFormat("FileName"), fileName);
    // The lookup ignores case, so this spelling adds no second format.
    EXPECT_EQ(ui::RegisterClipboardFormat("FILENAME"), fileName);
    uint32_t const other = ui::RegisterClipboardFormat("Vistrel test format");
    EXPECT_NE(other, fileName);
    // The first spelling registered is the one kept, although "FILENAME" was registered after it.
    EXPECT_EQ(ui::ClipboardFormatName(fileName), "FileName");
    EXPECT_EQ(ui::ClipboardFormatName(other), "Vistrel test format");
    EXPECT_EQ(ui::RegisterClipboardFormat(""), 0u);
    EXPECT_EQ(ui::ClipboardFormatName(0), "");
    // A number well past the last one given here has no name, and asking for it is not an error.
    EXPECT_EQ(ui::ClipboardFormatName(other + 1000), "");
}

}  // namespace
