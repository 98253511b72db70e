/*
 * Tests a list that stores pointers to elements it does not own and walks them with one cursor
 * kept in the list itself. GetFirst, GetNextItem and GetPrevItem move that cursor, and inserting
 * and removing work at its position. Since walks share it, an inner walk is put between PushCursor
 * and PopCursor, which also hold the list's lock. Tests that fill a list take the elements out
 * again before it goes out of scope.
 */
#include "AudioEffects/CQNList.h"

#include <gtest/gtest.h>

#include <string>

using namespace vistrel;

namespace {

// Uses the list's own cursor and leaves it on the last element, so the position a caller had is
// lost unless it was pushed.
std::string Walk(CQNList<char>& list)
{
    std::string out;
    for (char* c = list.GetFirst(); c; c = list.GetNextItem())
        out += *c;
    return out;
}

// The list holds addresses, so these must outlive it; each test declares them before the list for
// that reason.
struct Items {
    char a = 'a', b = 'b', c = 'c', d = 'd', e = 'e';
};

} // namespace

TEST(CQNList, EmptyListHasNoCurrentAndRemovesNothing)
{
    CQNList<char> list;
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_EQ(list.GetCurrent(), nullptr);
    list.RemoveCurrent();
    EXPECT_EQ(list.count, 0);
}

TEST(CQNList, HeadAndTailAddsWalkInOrder)
{
    Items i;
    CQNList<char> list;
    list.AddTail(&i.a);
    list.AddTail(&i.b);
    list.AddHead(&i.c);
    EXPECT_EQ(Walk(list), "cab");
    EXPECT_EQ(list.count, 3);
    // The walk ended on b, so the steps back give a, c and then null. The null step does not move
    // the cursor, which stays on c.
    EXPECT_EQ(list.GetPrevItem(), &i.a);
    EXPECT_EQ(list.GetPrevItem(), &i.c);
    EXPECT_EQ(list.GetPrevItem(), nullptr);
    EXPECT_EQ(list.GetCurrent(), &i.c);
    while (list.GetFirst())
        list.RemoveCurrent();
}

TEST(CQNList, InsertAfterCursorWithoutCurrentGoesToTheFront)
{
    Items i;
    CQNList<char> list;
    list.InsertAfterCursor(&i.a);
    // The first insert did not make its element current, so this one goes to the front as well and
    // the order is "ba".
    list.InsertAfterCursor(&i.b);
    EXPECT_EQ(Walk(list), "ba");
    list.GetFirst();
    list.InsertAfterCursor(&i.c);
    EXPECT_EQ(Walk(list), "bca");
    while (list.GetFirst())
        list.RemoveCurrent();
}

TEST(CQNList, RemovingWhileWalkingContinuesAfterTheRemovedElement)
{
    Items i;
    CQNList<char> list;
    for (char* c : { &i.a, &i.b, &i.c, &i.d })
        list.AddTail(c);
    std::string seen;
    for (char* c = list.GetFirst(); c; c = list.GetNextItem()) {
        seen += *c;
        if (*c == 'b')
            list.RemoveCurrent();
    }
    EXPECT_EQ(seen, "abcd");
    EXPECT_EQ(Walk(list), "acd");
    // Removing the first element lands on the new first one, which the next
    // step then skips.
    list.GetFirst();
    list.RemoveCurrent();
    EXPECT_EQ(list.GetCurrent(), &i.c);
    EXPECT_EQ(list.GetNextItem(), &i.d);
    while (list.GetFirst())
        list.RemoveCurrent();
    EXPECT_EQ(list.count, 0);
}

TEST(CQNList, NestedWalkRestoresTheOuterCursor)
{
    Items i;
    CQNList<char> list;
    for (char* c : { &i.a, &i.b, &i.c, &i.d })
        list.AddTail(c);
    list.PushCursor();
    list.GetFirst();
    list.GetNextItem(); // outer walker on b
    list.PushCursor();
    EXPECT_EQ(Walk(list), "abcd");
    list.PopCursor();
    EXPECT_EQ(list.GetCurrent(), &i.b);
    // The depth counts the pushes still open: two during the inner walk, one after its pop.
    EXPECT_EQ(list.depth, 1);
    list.PopCursor();
    EXPECT_EQ(list.depth, 0);
    while (list.GetFirst())
        list.RemoveCurrent();
}

TEST(CQNList, NestedWalkThatRemovedTheOuterElementLeavesTheCursor)
{
    Items i;
    CQNList<char> list;
    for (char* c : { &i.a, &i.b, &i.c, &i.d })
        list.AddTail(c);
    list.PushCursor();
    list.GetFirst();
    list.GetNextItem(); // outer walker on b
    list.PushCursor();
    list.Seek(&i.b);
    list.RemoveCurrent(); // cursor moves back to a
    list.GetNextItem(); // and on to c
    // The saved element b is gone, so there is no place to return to and the cursor stays on c.
    list.PopCursor();
    EXPECT_EQ(list.GetCurrent(), &i.c);
    list.PopCursor();
    EXPECT_EQ(Walk(list), "acd");
    while (list.GetFirst())
        list.RemoveCurrent();
}

TEST(CQNList, CursorPushesHoldTheLockAgainstOtherThreads)
{
    Items i;
    CQNList<char> list;
    list.AddTail(&i.a);
    list.PushCursor();
    bool entered = true;
    // The attempt needs a thread of its own: the nested tests show that the owning thread can push
    // again while it holds the lock. Joining before the check makes sure the result has been
    // written.
    std::thread other([&] { entered = list.lock.TryEnter(); if (entered) list.lock.Leave(); });
    other.join();
    EXPECT_FALSE(entered);
    // The only push is undone here, which frees the lock for the second thread.
    list.PopCursor();
    std::thread again([&] { entered = list.lock.TryEnter(); if (entered) list.lock.Leave(); });
    again.join();
    EXPECT_TRUE(entered);
    list.GetFirst();
    list.RemoveCurrent();
}
