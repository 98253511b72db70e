/*
 * Checks three things about the compare display: which folders a list may move to, how a live list
 * applies that rule to real folders, and which messages the pane buttons send. The rule is first
 * tested alone on path texts, without touching the disk, and then through a list in a temporary
 * folder whose callbacks count the questions and upward steps.
 */
#include "explorer/Framework/CompareDisplay.h"

#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <filesystem>

namespace vistrel {
namespace {

// At most one way out holds per row: list the target, with steppedUp when it lies between the
// current folder and the base, or askBelow, or neither, which leaves the list where it is.
TEST(CompareDisplay, ListsOnlyStepsTowardsTheBaseAndAgreedStepsBelowIt)
{
    struct Case {
        const char* base;
        const char* current;
        bool passThrough;
        const char* target;
        int targetKind;
        bool list, steppedUp, askBelow;
    };
    const Case cases[] = {
        {"", "", false, "C:\\A", 0, true, false, false}, // the first folder is always listed
        {"C:\\A", "C:\\A", true, "C:\\Q", 0, true, false, false}, // passed through once
        {"C:\\A", "C:\\A\\B\\D", false, "C:\\A\\B", 0, true, true, false}, // up towards the base
        {"C:\\A", "C:\\A\\B\\D", false, "c:\\a\\b", 0, true, true, false}, // case is ignored
        {"C:\\A", "C:\\A\\B\\D", false, "C:\\", 0, false, false, false}, // above the base
        {"C:\\A", "C:\\A\\B\\D", false, "C:\\X", 0, false, false, false}, // elsewhere
        {"C:\\A", "C:\\A", false, "C:\\A\\B", 0, false, false, true}, // below: the parent decides
        {"C:\\A", "C:\\A", false, "c:\\a\\b", 0, false, false, true},
        {"C:\\A", "C:\\A", false, "C:\\AB", 0, false, false, true}, // a prefix of the text counts
        {"C:\\A", "C:\\A", false, "D:\\A\\B", 0, false, false, false},
        {"C:\\A", "C:\\A", false, "C:\\A", 0, false, false, false}, // the folder shown
        {"C:\\A", "C:\\A\\B", false, "C:\\A\\C", 8, false, false, false}, // another kind
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " -> " + c.target);
        // An empty current folder becomes a default xAppPath, which stands for a list that has
        // shown nothing yet.
        const CompareListStep step = DecideCompareListStep(
            xAppPath(c.base, 0), c.current[0] ? xAppPath(c.current, 0) : xAppPath(), c.passThrough,
            xAppPath(c.target, c.targetKind));
        EXPECT_EQ(step.list, c.list);
        EXPECT_EQ(step.steppedUp, c.steppedUp);
        EXPECT_EQ(step.askBelow, c.askBelow);
    }
}

TEST(CompareDisplay, AListStaysWithinItsBaseFolder)
{
    testing::TempDir dir;
    std::filesystem::create_directories(dir / "base/inner/deeper");
    std::filesystem::create_directories(dir / "elsewhere");
    CCompareDisplay host;
    CCompareListView list("Compare", 1.0f, 1.0f, &host);
    int asked = 0, steps = 0;
    bool agree = false;
    // Answers for the parent. The first request below the base is refused and the second allowed,
    // because agree is captured by reference and changed in between.
    list.askBelowBase = [&](const xAppPath&) {
        ++asked;
        return agree;
    };
    list.steppedUp = [&] { ++steps; };
    const xAppPath base((dir / "base").string(), 0);
    ASSERT_TRUE(list.ListCompareFolder(base));
    EXPECT_EQ(list.BaseFolder(), base);
    EXPECT_EQ(list.CurrentFolder(), base);
    EXPECT_FALSE(list.ListCompareFolder(xAppPath((dir / "base/inner").string(), 0)));
    EXPECT_EQ(asked, 1);
    agree = true;
    EXPECT_TRUE(list.ListCompareFolder(xAppPath((dir / "base/inner/deeper").string(), 0)));
    EXPECT_EQ(list.CurrentFolder().Path(), (dir / "base/inner/deeper").string());
    EXPECT_TRUE(list.ListCompareFolder(xAppPath((dir / "base/inner").string(), 0)));
    // Neither the first listing nor the jump down to "deeper" counts; only the way back up to
    // "inner" does.
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(list.ListCompareFolder(xAppPath((dir / "elsewhere").string(), 0)));
    EXPECT_EQ(list.CurrentFolder().Path(), (dir / "base/inner").string());
}

TEST(CompareDisplay, ThePaneButtonsTellTheParent)
{
    CComparePane pane;
    std::vector<std::pair<int, int>> sent;
    pane.sendToParent = [&](int message, int wParam) { sent.emplace_back(message, wParam); };
    // The click order matters, since the messages are compared in sequence: 928 and 934 share
    // message 32889 and differ only in wParam, 2 or 3.
    for (int id : {928, 934, 929, 935, 933})
        pane.Button(id)->click();
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{32889, 2}, {32889, 3}, {32890, 2}, {32890, 3}, {32888, 0}}));
}

} // namespace
} // namespace vistrel
