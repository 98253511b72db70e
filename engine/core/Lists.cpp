#include "engine/core/Lists.h"

namespace vistrel {

namespace {

    // The header seen as a node: its successor is the head word and its
    // predecessor the null tail word.
    ListNode* HeaderNode(ListHeader* list) { return reinterpret_cast<ListNode*>(list); }

    const ListNode* HeaderNode(const ListHeader* list) { return reinterpret_cast<const ListNode*>(list); }

    // The end marker: the tail word (successor, always null) and the tail
    // predecessor (predecessor).
    ListNode* EndMarker(ListHeader* list) { return reinterpret_cast<ListNode*>(&list->tail); }

    const ListNode* EndMarker(const ListHeader* list)
    {
        return reinterpret_cast<const ListNode*>(&list->tail);
    }

    void Increment(int32_t* count)
    {
        if (count)
            ++*count;
    }

    // Links `node` between two neighbours that are adjacent now.
    void LinkBetween(ListNode* before, ListNode* node, ListNode* after)
    {
        node->succ = after;
        node->pred = before;
        before->succ = node;
        after->pred = node;
    }

} // namespace

win::CriticalSection& ListLock()
{
    // Never destroyed: threads that still change lists while the process
    // exits must not meet a destroyed lock.
    static win::CriticalSection* const s_lock = new win::CriticalSection;
    return *s_lock;
}

// Make sure the lock exists before main, as the engine expects.
[[maybe_unused]] static const bool s_listLockReady = (ListLock(), true);

void NewList(ListHeader* list, int32_t* count)
{
    win::CriticalSectionGuard guard(ListLock());
    list->head = EndMarker(list);
    list->tail = nullptr;
    list->tailPred = HeaderNode(list);
    if (count)
        *count = 0;
}

void AddHead(ListHeader* list, ListNode* node, int32_t* count)
{
    win::CriticalSectionGuard guard(ListLock());
    LinkBetween(HeaderNode(list), node, list->head);
    Increment(count);
}

void AddTail(ListHeader* list, ListNode* node, int32_t* count)
{
    win::CriticalSectionGuard guard(ListLock());
    // In this order, so that a walk from the head never meets a node whose
    // successor is not yet set.
    ListNode* oldLast = list->tailPred;
    list->tailPred = node;
    node->pred = oldLast;
    node->succ = oldLast->succ;
    oldLast->succ = node;
    Increment(count);
}

ListNode* RemHead(ListHeader* list, int32_t* count)
{
    win::CriticalSectionGuard guard(ListLock());
    ListNode* first = list->head;
    if (!first->succ)
        return nullptr;
    ListNode* second = first->succ;
    list->head = second;
    second->pred = HeaderNode(list);
    if (count)
        --*count;
    return first;
}

void RemoveNode(ListNode* node, int32_t* count)
{
    win::CriticalSectionGuard guard(ListLock());
    node->pred->succ = node->succ;
    node->succ->pred = node->pred;
    if (count)
        --*count;
}

void InsertNode(ListHeader* list, ListNode* node, ListNode* predecessor, int32_t* count)
{
    win::CriticalSectionGuard guard(ListLock());
    if (!predecessor) {
        AddHead(list, node, count);
        return;
    }
    if (!predecessor->succ) {
        // The end marker: append behind the last node.
        AddTail(list, node, count);
        return;
    }
    LinkBetween(predecessor, node, predecessor->succ);
    Increment(count);
}

bool InsertNodeAt(ListHeader* list, int32_t* count, ListNode* node, int32_t index)
{
    if (!list || !node)
        return false;
    win::CriticalSectionGuard guard(ListLock());
    if (index <= 0) {
        AddHead(list, node, count);
        return true;
    }
    if (count) {
        if (index < *count) {
            ListNode* at = NodeAtIndex(list, *count, index);
            InsertNode(list, node, at->pred, count);
        } else {
            AddTail(list, node, count);
        }
        return true;
    }
    ListNode* at = list->head;
    for (int32_t step = 0; step < index && at && at->succ; ++step)
        at = at->succ;
    if (at && at->succ)
        InsertNode(list, node, at->pred, count);
    else
        AddTail(list, node, count);
    return true;
}

ListNode* NextNode(const ListNode* node)
{
    if (!node || !node->succ || !node->succ->succ)
        return nullptr;
    return node->succ;
}

ListNode* PrevNode(const ListNode* node)
{
    // The header seen as a node is the one whose predecessor (the tail word)
    // is null.
    if (!node || !node->pred || !node->pred->pred)
        return nullptr;
    return node->pred;
}

ListNode* NodeAtIndex(const ListHeader* list, int32_t count, int32_t index)
{
    if (index < 0 || index >= count)
        return nullptr;
    ListNode* node = list->head;
    for (int32_t i = 0; i < index && node->succ; ++i)
        node = node->succ;
    return node->succ ? node : nullptr;
}

ListNode* FirstNode(const ListHeader* list) { return list->head && list->head->succ ? list->head : nullptr; }

bool CheckList(const ListHeader* list, int32_t count)
{
    if (list->tail || !list->head || !list->tailPred)
        return false;
    const ListNode* previous = HeaderNode(list);
    const ListNode* node = list->head;
    int32_t forward = 0;
    while (node->succ) {
        if (node->pred != previous || ++forward > count)
            return false;
        previous = node;
        node = node->succ;
    }
    if (node != EndMarker(list) || list->tailPred != previous || forward != count)
        return false;
    int32_t backward = 0;
    for (node = list->tailPred; node != HeaderNode(list); node = node->pred) {
        if (!node || ++backward > count)
            return false;
    }
    return backward == count;
}

} // namespace vistrel
