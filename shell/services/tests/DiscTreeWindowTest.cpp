/*
 * Checks that the disc tree window is found by its whole title in any letter case, and only while
 * it exists.
 */
#include "shell/services/DiscTreeWindow.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace vistrel {
namespace {

TEST(DiscTreeWindow, FoundByItsTitleWithoutRegardToCase)
{
    EXPECT_EQ(FindDiscTreeWindow(), nullptr);
    auto other = std::make_unique<QWidget>();
    other->setWindowTitle("DVD Movie Tree 2");
    EXPECT_EQ(FindDiscTreeWindow(), nullptr) << "the whole title must match";
    auto tree = std::make_unique<QWidget>();
    tree->setWindowTitle("dvd movie TREE");
    EXPECT_EQ(FindDiscTreeWindow(), tree.get());
    // Destroying the widget must be enough to end the match.
    tree.reset();
    EXPECT_EQ(FindDiscTreeWindow(), nullptr);
}

}  // namespace
}  // namespace vistrel
