/*
 * Checks a doubly linked list whose nodes are embedded in the caller's records and whose length
 * lives in a separate counter. The fixture starts each test with an empty list and four named
 * nodes; Fill links some of them, the call under test changes the chain, and Order reads it back
 * as a string. CheckList then compares the links with an expected length, because a forward walk
 * alone would not notice a bad back link. Two tables of cases cover insertion by predecessor and
 * by index.
 */
#include "engine/core/Lists.h"

#include <gtest/gtest.h>

#include <string>

namespace vistrel {
namespace {

    // Named nodes, so that a list's order reads as a string.
    struct Named {
        // Has to stay the first member: Order and the RemHead test cast a ListNode pointer
        // straight to Named, which works only while both share one address.
        ListNode node;
        char name;
    };

    class ListFixture : public ::testing::Test {
    protected:
        void SetUp() override
        {
            NewList(&list, &count);
            // The string index runs along with the node index, so nodes[3] becomes X. Fill(3)
            // links only A, B and C, which leaves X free to be inserted by a test.
            for (int i = 0; i < 4; ++i)
                nodes[i].name = "ABCX"[i];
        }

        // Appends the first n of A, B, C.
        void Fill(int n)
        {
            for (int i = 0; i < n; ++i)
                AddTail(&list, &nodes[i].node, &count);
        }

        std::string Order() const
        {
            std::string order;
            for (ListNode* n = FirstNode(&list); n; n = NextNode(n))
                order += reinterpret_cast<Named*>(n)->name;
            return order;
        }

        ListNode* X() { return &nodes[3].node; }
        ListNode* Header() { return reinterpret_cast<ListNode*>(&list); }
        // The address of list.tail viewed as a node. The last real node's succ points here and not
        // to null, so a walk has to use NextNode, which turns this address into null.
        ListNode* EndMarker() { return reinterpret_cast<ListNode*>(&list.tail); }

        ListHeader list;
        // Starts at -1 so that the 0 seen after SetUp must have been written by NewList.
        int32_t count = -1;
        Named nodes[4];
    };

    TEST_F(ListFixture, NewListIsEmptyAndConsistent)
    {
        EXPECT_EQ(count, 0);
        // An empty list holds no null head: head points at the end marker and tailPred back at the
        // header, so testing head against null does not tell whether the list is empty.
        EXPECT_EQ(list.head, EndMarker());
        EXPECT_EQ(list.tail, nullptr);
        EXPECT_EQ(list.tailPred, Header());
        EXPECT_TRUE(CheckList(&list, 0));
    }

    TEST_F(ListFixture, OneNodeIsHeadAndTailBetweenHeaderAndEndMarker)
    {
        Fill(1);
        ListNode* a = &nodes[0].node;
        EXPECT_EQ(list.head, a);
        EXPECT_EQ(list.tailPred, a);
        EXPECT_EQ(a->pred, Header());
        EXPECT_EQ(a->succ, EndMarker());
        EXPECT_EQ(count, 1);
        EXPECT_EQ(NextNode(a), nullptr);
        EXPECT_EQ(PrevNode(a), nullptr);
        EXPECT_TRUE(CheckList(&list, 1));
    }

    TEST_F(ListFixture, RemHeadOnEmptyListGivesNullAndKeepsCount)
    {
        EXPECT_EQ(RemHead(&list, &count), nullptr);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(RemHead(&list, nullptr), nullptr);
        EXPECT_TRUE(CheckList(&list, 0));
    }

    TEST_F(ListFixture, RemHeadTakesFromTheFrontUntilEmpty)
    {
        Fill(3);
        std::string taken;
        // RemHead's null result ends the loop. The count passed to CheckList falls 2, 1, 0, so the
        // links are checked after each removal, including the one that empties the list.
        while (ListNode* n = RemHead(&list, &count)) {
            taken += reinterpret_cast<Named*>(n)->name;
            EXPECT_TRUE(CheckList(&list, count));
        }
        EXPECT_EQ(taken, "ABC");
        EXPECT_EQ(count, 0);
    }

    TEST_F(ListFixture, AddHeadPutsInFrontAndRemoveNodeUnlinksKeepingItsLinks)
    {
        Fill(3);
        AddHead(&list, X(), &count);
        EXPECT_EQ(Order(), "XABC");
        ListNode* b = &nodes[1].node;
        ListNode* oldSucc = b->succ;
        ListNode* oldPred = b->pred;
        RemoveNode(b, &count);
        EXPECT_EQ(Order(), "XAC");
        EXPECT_EQ(count, 3);
        // B still points at C and A although neither points back at it. Non-null links therefore
        // do not show that a node is in a list.
        EXPECT_EQ(b->succ, oldSucc);
        EXPECT_EQ(b->pred, oldPred);
        EXPECT_TRUE(CheckList(&list, count));
    }

    TEST_F(ListFixture, WalksStopAtTheEnds)
    {
        Fill(3);
        EXPECT_EQ(NextNode(&nodes[2].node), nullptr);
        EXPECT_EQ(PrevNode(&nodes[0].node), nullptr);
        EXPECT_EQ(NextNode(&nodes[0].node), &nodes[1].node);
        EXPECT_EQ(PrevNode(&nodes[2].node), &nodes[1].node);
        EXPECT_EQ(NextNode(nullptr), nullptr);
        EXPECT_EQ(PrevNode(nullptr), nullptr);
        // Indexes start at 0, so with three nodes 2 is the last valid one. Both 3 and -1 give null
        // instead of a neighbouring marker.
        EXPECT_EQ(NodeAtIndex(&list, count, 2), &nodes[2].node);
        EXPECT_EQ(NodeAtIndex(&list, count, 3), nullptr);
        EXPECT_EQ(NodeAtIndex(&list, count, -1), nullptr);
    }

    // InsertNode by predecessor: index of the predecessor among
    // -2 null, -1 header, 0..2 a node, 3 end marker.
    struct InsertNodeCase {
        const char* name;
        int predecessor;
        const char* order;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const InsertNodeCase& c, std::ostream* os) { *os << c.name; }

    const InsertNodeCase kInsertNodeCases[] = {
        { "NullPredecessorGoesToHead", -2, "XABC" },
        { "HeaderGoesToHead", -1, "XABC" },
        { "BehindFirst", 0, "AXBC" },
        { "BehindLast", 2, "ABCX" },
        { "EndMarkerAppends", 3, "ABCX" },
    };

    class InsertNodeTable : public ListFixture, public ::testing::WithParamInterface<InsertNodeCase> { };

    TEST_P(InsertNodeTable, InsertsBehindThePredecessorCountingOnce)
    {
        Fill(3);
        int const p = GetParam().predecessor;
        // Nothing may follow the end marker, so with p == 3 the node lands in front of it, which
        // is behind C.
        ListNode* predecessor = p == -2 ? nullptr
            : p == -1                   ? Header()
            : p == 3                    ? EndMarker()
                                        : &nodes[p].node;
        InsertNode(&list, X(), predecessor, &count);
        EXPECT_EQ(Order(), GetParam().order);
        EXPECT_EQ(count, 4);
        EXPECT_TRUE(CheckList(&list, count));
    }

    // The case name becomes part of the test name, so it must be unique within the table and use
    // only characters that GoogleTest accepts there.
    INSTANTIATE_TEST_SUITE_P(Lists, InsertNodeTable, ::testing::ValuesIn(kInsertNodeCases),
        [](const auto& info) { return std::string(info.param.name); });

    // One insertion by index: filled nodes are linked first, then X goes in at index. Without
    // withCount the function gets a null counter and must find the end by the links. For example,
    // index 9 in ABC gives ABCX either way.
    struct InsertAtCase {
        const char* name;
        int filled;
        int32_t index;
        bool withCount;
        const char* order;
    };
    void PrintTo(const InsertAtCase& c, std::ostream* os) { *os << c.name; }

    const InsertAtCase kInsertAtCases[] = {
        { "NegativeIsHead", 3, -5, true, "XABC" },
        { "ZeroOnEmptyIsHead", 0, 0, true, "X" },
        { "ZeroIsHead", 3, 0, true, "XABC" },
        { "MiddleTakesThatIndex", 3, 1, true, "AXBC" },
        { "LastIndexGoesBeforeLast", 3, 2, true, "ABXC" },
        { "IndexEqualToCountAppends", 3, 3, true, "ABCX" },
        { "IndexBeyondCountAppends", 3, 9, true, "ABCX" },
        { "NoCountMiddle", 3, 1, false, "AXBC" },
        { "NoCountAtLengthAppends", 3, 3, false, "ABCX" },
        { "NoCountBeyondAppends", 3, 9, false, "ABCX" },
        { "NoCountOnEmpty", 0, 4, false, "X" },
    };

    class InsertNodeAtTable : public ListFixture, public ::testing::WithParamInterface<InsertAtCase> { };

    TEST_P(InsertNodeAtTable, PutsTheNodeAtItsIndex)
    {
        const InsertAtCase& c = GetParam();
        Fill(c.filled);
        EXPECT_TRUE(InsertNodeAt(&list, c.withCount ? &count : nullptr, X(), c.index));
        EXPECT_EQ(Order(), c.order);
        // Fill has already counted its nodes, so without a counter argument count stays at filled
        // while the list is one longer. That is why CheckList below gets filled + 1 and not count.
        EXPECT_EQ(count, c.filled + (c.withCount ? 1 : 0));
        EXPECT_TRUE(CheckList(&list, c.filled + 1));
    }

    INSTANTIATE_TEST_SUITE_P(Lists, InsertNodeAtTable, ::testing::ValuesIn(kInsertAtCases),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(ListFixture, InsertNodeAtRefusesNullListOrNode)
    {
        EXPECT_FALSE(InsertNodeAt(nullptr, &count, X(), 0));
        EXPECT_FALSE(InsertNodeAt(&list, &count, nullptr, 0));
        EXPECT_EQ(count, 0);
    }

    TEST_F(ListFixture, CheckListCatchesAWrongCountAndABrokenLink)
    {
        Fill(3);
        EXPECT_FALSE(CheckList(&list, 2));
        EXPECT_FALSE(CheckList(&list, 4));
        // B now points back at C, while the forward chain still runs A, B, C with three nodes. The
        // length is right, so only a check of the back links can fail here.
        nodes[1].node.pred = &nodes[2].node;
        EXPECT_FALSE(CheckList(&list, 3));
    }

    TEST(ListLock, IsReentrantForItsOwner)
    {
        // Held until the end of the test, so the list calls below run while this thread already
        // owns the lock. A lock that is not reentrant would hang or fail at NewList.
        win::CriticalSectionGuard outer(ListLock());
        ListHeader list;
        int32_t count = 0;
        ListNode node;
        NewList(&list, &count); // takes the lock again on this thread
        AddTail(&list, &node, &count);
        EXPECT_EQ(count, 1);
    }

} // namespace
} // namespace vistrel
