#pragma once
// Doubly linked lists with a three-word header, the way every engine list is
// kept. The header's first word doubles as the successor of the header seen
// as a node; its second and third words form the end marker, a pseudo-node
// whose successor is null and whose predecessor is the last node. The count
// is not part of the header: each owner keeps a signed 32-bit count beside
// the list, and every primitive takes a pointer to it (null when the owner
// keeps none).
//
// Every change goes through the primitives below, which hold the list lock
// for their whole duration; walks take no lock.

#include "platform/win/Sync.h"

#include <cstdint>

namespace vistrel {

/// The two links every listed record begins with.
struct ListNode {
    ListNode* succ = nullptr; ///< successor; null only for an end marker
    ListNode* pred = nullptr; ///< predecessor
};

/// The list header: head, null tail word, tail predecessor.
struct ListHeader {
    ListNode* head = nullptr; ///< first node, or the end marker (&tail) when empty
    ListNode* tail = nullptr; ///< always null
    ListNode* tailPred = nullptr; ///< last node, or the header itself when empty
};

/// The process-wide list lock. Re-entrant: code that must make several list
/// changes appear as one holds it around the primitives it calls.
/// Exists before any engine state and is never destroyed.
win::CriticalSection& ListLock();

/// Makes `list` empty and sets `*count` to 0.
void NewList(ListHeader* list, int32_t* count);

/// Inserts `node` before the first node; count plus 1.
void AddHead(ListHeader* list, ListNode* node, int32_t* count);

/// Inserts `node` behind the last node; count plus 1.
void AddTail(ListHeader* list, ListNode* node, int32_t* count);

/// Removes and returns the first node; count minus 1. An empty list gives
/// null and leaves the count alone. The removed node's links keep their
/// old values.
ListNode* RemHead(ListHeader* list, int32_t* count);

/// Unlinks `node` from whatever list holds it; count minus 1. The node's own
/// two links are left as they were.
void RemoveNode(ListNode* node, int32_t* count);

/// Inserts `node` directly behind `predecessor`, a node of `list` or the
/// header itself. A null predecessor inserts at the head; the end marker (a
/// node whose successor is null) appends. Count plus 1 in every case.
void InsertNode(ListHeader* list, ListNode* node, ListNode* predecessor, int32_t* count);

/// Inserts `node` so that it stands at `index`. False when list or node is
/// null. Index 0 or less inserts at the head. With a count, an index below
/// the count puts the node before the node now at that index, any other
/// index appends. Without a count it walks `index` steps from the head and
/// inserts before the node it lands on, or at the tail. Walks O(index).
bool InsertNodeAt(ListHeader* list, int32_t* count, ListNode* node, int32_t index);

/// The successor of `node`, or null when node is null or the last node.
/// No lock.
ListNode* NextNode(const ListNode* node);

/// The predecessor of `node`, or null when node is null or the first node.
/// No lock.
ListNode* PrevNode(const ListNode* node);

/// The node at zero-based `index`, walking from the head; null when the
/// index is negative or not below `count`. No lock.
ListNode* NodeAtIndex(const ListHeader* list, int32_t count, int32_t index);

/// The first real node, or null for an empty list. No lock.
ListNode* FirstNode(const ListHeader* list);

/// Checks the invariants of `list`: a walk from the head meets the end
/// marker after exactly `count` nodes, a walk back from the tail predecessor
/// meets the header after `count` nodes, and every link agrees with its
/// neighbour's. For tests and assertions.
bool CheckList(const ListHeader* list, int32_t count);

/// True when `node` is the header of `list` itself, where a walk back from
/// the tail ends.
inline bool IsHeader(const ListNode* node, const ListHeader* list)
{
    return node == reinterpret_cast<const ListNode*>(list);
}

} // namespace vistrel
