/*
 * Checks an inverted scroll bar, a project's sample rate with the guard on changing it, and a
 * bounded string copy. The scroll cases come from a table, and each row runs on a new bar with a
 * maximum of 100. The guard is asked between InitEngine and ExitEngine, about a slideshow that is
 * filled step by step.
 */
#include "controls/SmallRoutines.h"

#include "engine/core/EngineState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/testing/FakeSlideshow.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/ui/WinMessages.h"

#include <QScrollBar>
#include <gtest/gtest.h>

#include <cstring>

namespace vistrel {
namespace {

// The value grows upwards while the bar's position grows downwards, so the position is 100 -
// value: value 95 sits at position 5.
struct ScrollCase {
    const char* name;
    int code;
    int thumb;
    int value;
    int want;
    int wantThumb; ///< the bar's position afterwards (it starts at max - value)
};

// A page is 10, and a page step that would leave 0..100 is dropped, not clamped: 95 + 10 stays 95,
// while 90 + 10 gives 100.
const ScrollCase kScrollCases[] = {
    { "PageUpNearTopStays", ui::SB_PAGEUP, 0, 95, 95, 5 },
    { "PageUpFits", ui::SB_PAGEUP, 0, 90, 100, 0 },
    { "PageDownBelowTenStays", ui::SB_PAGEDOWN, 0, 5, 5, 95 },
    { "PageDownFits", ui::SB_PAGEDOWN, 0, 10, 0, 100 },
    { "LineDown", ui::SB_LINEDOWN, 0, 5, 4, 96 },
    { "LineDownAtZero", ui::SB_LINEDOWN, 0, 0, 0, 100 },
    { "LineUpAtMax", ui::SB_LINEUP, 0, 100, 100, 0 },
    { "LineUp", ui::SB_LINEUP, 0, 50, 51, 49 },
    { "ThumbToTopIsMax", ui::SB_THUMBTRACK, 0, 30, 100, 0 },
    { "ThumbPosition", ui::SB_THUMBPOSITION, 25, 30, 75, 25 },
    { "Top", ui::SB_TOP, 0, 30, 100, 0 },
    { "Bottom", ui::SB_BOTTOM, 0, 30, 0, 100 },
    { "EndScrollChangesNothing", ui::SB_ENDSCROLL, 0, 30, 30, 70 },
};

class InvertedScroll : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(InvertedScroll, GivesTheValueAndMovesTheThumb)
{
    const ScrollCase& c = GetParam();
    QScrollBar bar(Qt::Vertical);
    SetInvertedScrollBar(&bar, 100, c.value);
    EXPECT_EQ(bar.value(), 100 - c.value);
    EXPECT_EQ(HandleInvertedScroll(c.code, c.thumb, &bar, 100, c.value), c.want);
    EXPECT_EQ(bar.value(), c.wantThumb);
}

INSTANTIATE_TEST_SUITE_P(Controls, InvertedScroll, ::testing::ValuesIn(kScrollCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SampleRate, WithAndWithoutProject)
{
    ProjektInfo project {};
    SetProjektSampleRate(&project, 48000);
    EXPECT_EQ(GetProjektSampleRate(&project), 48000);
    // Without a project the rate is not kept, and the getter answers 1.
    SetProjektSampleRate(nullptr, 22050);
    EXPECT_EQ(GetProjektSampleRate(nullptr), 1);
}

TEST(SampleRate, ChangesOnlyWhileTheSlideshowIsEmpty)
{
    ASSERT_EQ(InitEngine(), 1);
    {
        // This inner block destroys the slideshow and the requesters before ExitEngine runs.
        ui::ScriptedRequesters requesters;
        testing::FakeSlideshow show(2);
        EXPECT_TRUE(CanChangeProjektSampleRate(nullptr));
        EXPECT_TRUE(CanChangeProjektSampleRate(show.Project()));
        PlayListEntry* placeholder = show.AddObject(0, 0, 100);
        // An entry with this flag does not count as content, so the slideshow still passes as
        // empty.
        placeholder->flags |= kEntryPlaceholder;
        EXPECT_TRUE(CanChangeProjektSampleRate(show.Project()));
        EXPECT_TRUE(requesters.Shown().empty());

        show.AddObject(1, 0, 100);
        EXPECT_FALSE(CanChangeProjektSampleRate(show.Project()));
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, "The sample rate can only be changed for empty slideshows");
        EXPECT_EQ(requesters.Shown()[0].type & 0xf, ui::MB_OK);
    }
    ExitEngine();
}

TEST(CopyStringTerminated, CutsAndTerminates)
{
    // The size counts the terminator: 6 leaves room for five characters, 1 for none. The 'x' left
    // in buffer[1] shows that nothing is written past the size.
    char buffer[6];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_STREQ(CopyStringTerminated(buffer, "abcdefgh", 6), "abcde");
    EXPECT_STREQ(CopyStringTerminated(buffer, "ab", 6), "ab");
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_STREQ(CopyStringTerminated(buffer, "abc", 1), "");
    EXPECT_EQ(buffer[1], 'x');
}

}  // namespace
}  // namespace vistrel
