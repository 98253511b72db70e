#include "resources/BitmapResources.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ResourceLookUp {
    const char* added;
    const char* asked;
    bool found;
};

// A name is found under any case of its ASCII letters, other bytes as they
// are: the rule of QByteArray's case-insensitive comparison, which the table
// used before it had its own.
TEST(BitmapResources, NamesFoundWithAsciiCaseIgnored)
{
    const ResourceLookUp lookUps[] = {
        { "FADER_THUMB", "fader_thumb", true },
        { "#478", "#478", true },
        { "#478", "#47", false },
        { "Knob", "KNOBS", false },
        { "[Knob]", "{knob}", false }, // the bytes beside the letters are not their cases
        { "@Z", "`z", false },
        { "\xC3\x84rger", "\xC3\xA4rger", false }, // Ärger, ärger: not ASCII
        { "\xC3\x84RGER", "\xC3\x84rger", true },
    };
    for (const ResourceLookUp& l : lookUps) {
        res::AddBitmapResource(l.added, { 1, 2, 3 });
        EXPECT_EQ(!res::FindBitmapResource(l.asked).empty(), l.found) << l.added << " asked as " << l.asked;
        EXPECT_EQ(QByteArray(l.added).compare(QByteArray(l.asked), Qt::CaseInsensitive) == 0, l.found)
            << l.added << " asked as " << l.asked << " (Qt)";
        res::RemoveBitmapResource(l.added);
        EXPECT_TRUE(res::FindBitmapResource(l.added).empty());
    }
}

// Names that differ only in case are one resource; the last added holds.
TEST(BitmapResources, CaseVariantsAreOneResource)
{
    res::AddBitmapResource("Mixer", { 1 });
    res::AddBitmapResource("MIXER", { 2 });
    res::AddBitmapResource("Mixers", { 3 });
    ASSERT_EQ(res::FindBitmapResource("mixer").size(), 1u);
    EXPECT_EQ(res::FindBitmapResource("mixer")[0], 2);
    EXPECT_EQ(res::FindBitmapResource("MIXERS")[0], 3);
    res::RemoveBitmapResource("mixer");
    res::RemoveBitmapResource("mixers");
    EXPECT_TRUE(res::FindBitmapResource("Mixer").empty());
    EXPECT_TRUE(res::FindBitmapResource("Mixers").empty());
}

} // namespace
