#pragma once
// The one container of the effect framework: a doubly linked ring of data
// pointers with its own re-entrant lock, one shared iteration cursor and a
// stack of saved cursors. The list never owns its data: whoever removes an
// element decides what happens to what it pointed at.
//
// Thread: any. Each step takes and leaves the list lock; a whole walk is
// atomic only when bracketed by PushCursor ... PopCursor, which keep the lock
// entered. The cursor is shared by every user of one list.

#include "platform/win/Sync.h"

#include <cstdint>

namespace vistrel {

/// One link of a list. A fresh element (the sentinel of an empty list) points
/// to itself with all three fields.
class CQNListElem {
public:
    CQNListElem()
        : prev(this)
        , next(this)
        , data(this)
    {
    }
    /// A new element holding `item`, linked right after `after` in walking order.
    CQNListElem(CQNListElem* after, void* item)
        : prev(after)
        , next(after->next)
        , data(item)
    {
        after->next->prev = this;
        after->next = this;
    }
    CQNListElem(const CQNListElem&) = delete;
    CQNListElem& operator=(const CQNListElem&) = delete;
    /// Unlinks the element from both neighbours, then clears its fields.
    virtual ~CQNListElem() { Unlink(); }

    void* GetData() const { return data; }
    /// Stores `item` and gives the pointer it replaced.
    void* SetData(void* item)
    {
        void* old = data;
        data = item;
        return old;
    }
    void Unlink()
    {
        if (prev && next && prev != this) {
            prev->next = next;
            next->prev = prev;
        }
        prev = next = nullptr;
        data = nullptr;
    }

    CQNListElem* prev;
    CQNListElem* next;
    void* data;
};

template <typename T>
class CQNList {
public:
    CQNList() = default;
    CQNList(const CQNList&) = delete;
    CQNList& operator=(const CQNList&) = delete;
    /// Frees only the list's own links: owners empty their lists first.
    virtual ~CQNList()
    {
        while (head.next != &head)
            delete head.next;
        while (stack.next != &stack)
            delete stack.next;
        while (spare) {
            CQNListElem* e = spare;
            spare = e->next;
            e->next = e->prev = nullptr;
            delete e;
        }
        head.Unlink();
        stack.Unlink();
    }

    int32_t count = 0;
    int32_t depth = 0;

    void AddHead(T* item)
    {
        win::CriticalSectionGuard guard(lock);
        new CQNListElem(&head, item);
        ++count;
    }
    void AddTail(T* item)
    {
        win::CriticalSectionGuard guard(lock);
        new CQNListElem(head.prev, item);
        ++count;
    }
    /// Right after the cursor element; at the front when there is none.
    void InsertAfterCursor(T* item)
    {
        win::CriticalSectionGuard guard(lock);
        new CQNListElem(Cursor(), item);
        ++count;
    }
    /// A new element right before the cursor element (at the end when there
    /// is none); used where a member must go before the one found.
    void InsertBeforeCursor(T* item)
    {
        win::CriticalSectionGuard guard(lock);
        new CQNListElem(Cursor()->prev, item);
        ++count;
    }
    T* GetFirst()
    {
        win::CriticalSectionGuard guard(lock);
        if (head.next == &head)
            return nullptr;
        SetCursor(head.next);
        return static_cast<T*>(head.next->data);
    }
    T* GetLast()
    {
        win::CriticalSectionGuard guard(lock);
        if (head.prev == &head)
            return nullptr;
        SetCursor(head.prev);
        return static_cast<T*>(head.prev->data);
    }
    T* GetNextItem()
    {
        win::CriticalSectionGuard guard(lock);
        CQNListElem* n = Cursor()->next;
        if (n == &head)
            return nullptr;
        SetCursor(n);
        return static_cast<T*>(n->data);
    }
    T* GetPrevItem()
    {
        win::CriticalSectionGuard guard(lock);
        CQNListElem* p = Cursor()->prev;
        if (p == &head)
            return nullptr;
        SetCursor(p);
        return static_cast<T*>(p->data);
    }
    /// The data at the cursor, null when there is no current element.
    T* GetCurrent()
    {
        win::CriticalSectionGuard guard(lock);
        CQNListElem* c = Cursor();
        return c == &head ? nullptr : static_cast<T*>(c->data);
    }
    /// Removes the cursor element (not its data); the cursor moves back one
    /// element, or to the new first element when that would be the sentinel.
    void RemoveCurrent()
    {
        win::CriticalSectionGuard guard(lock);
        CQNListElem* c = Cursor();
        if (c == &head)
            return;
        --count;
        CQNListElem* before = c->prev;
        delete c;
        SetCursor(before == &head ? head.next : before);
    }
    /// Puts `item` into the cursor element in place of its data; false when
    /// there is no current element.
    bool ReplaceCurrent(T* item)
    {
        win::CriticalSectionGuard guard(lock);
        CQNListElem* c = Cursor();
        if (c == &head)
            return false;
        c->SetData(item);
        return true;
    }
    /// Moves the cursor to the element holding `item` and gives true; false
    /// (cursor unchanged) when the list does not hold it.
    bool Seek(const T* item)
    {
        win::CriticalSectionGuard guard(lock);
        for (CQNListElem* e = head.next; e != &head; e = e->next) {
            if (e->data == item) {
                SetCursor(e);
                return true;
            }
        }
        return false;
    }
    /// The data of the element before / after the one holding `item`; null at
    /// either end or when the list does not hold `item`. The cursor stays.
    T* Before(const T* item)
    {
        win::CriticalSectionGuard guard(lock);
        for (CQNListElem* e = head.next; e != &head; e = e->next)
            if (e->data == item)
                return e->prev == &head ? nullptr : static_cast<T*>(e->prev->data);
        return nullptr;
    }
    bool Contains(const T* item)
    {
        win::CriticalSectionGuard guard(lock);
        for (CQNListElem* e = head.next; e != &head; e = e->next)
            if (e->data == item)
                return true;
        return false;
    }
    /// Enters the lock and keeps it; saves the cursor on the stack.
    void PushCursor()
    {
        lock.Enter();
        CQNListElem* saved = spare;
        if (saved) {
            // Reuse a link of an earlier walk, so that walks on the audio
            // thread allocate nothing once the stack has grown.
            spare = saved->next;
            saved->prev = saved->next = saved;
            saved->data = Cursor();
            CQNListElem* first = stack.next;
            saved->prev = &stack;
            saved->next = first;
            first->prev = saved;
            stack.next = saved;
        } else {
            new CQNListElem(&stack, Cursor());
        }
        ++depth;
    }
    /// Undoes the matching PushCursor: a nested walk gets its outer cursor
    /// back when that element is still in the list; then leaves the lock once.
    void PopCursor()
    {
        if (stack.next != &stack) {
            CQNListElem* top = stack.next;
            auto* saved = static_cast<CQNListElem*>(top->data);
            if (depth > 1 && (saved == &head || Holds(saved)))
                SetCursor(saved);
            --depth;
            top->prev->next = top->next;
            top->next->prev = top->prev;
            top->data = nullptr;
            top->prev = nullptr;
            top->next = spare;
            spare = top;
        }
        lock.Leave();
    }

    win::CriticalSection lock;

private:
    CQNListElem* Cursor() const { return static_cast<CQNListElem*>(head.data); }
    void SetCursor(CQNListElem* e) { head.data = e; }
    bool Holds(const CQNListElem* e) const
    {
        for (const CQNListElem* x = head.next; x != &head; x = x->next)
            if (x == e)
                return true;
        return false;
    }

    // The sentinel; its data is the cursor (the sentinel itself: no current element).
    CQNListElem head;
    // The second sentinel, heading the saved cursors, newest first.
    CQNListElem stack;
    // Links of popped cursors, kept for the next push (singly linked by next).
    CQNListElem* spare = nullptr;
};

} // namespace vistrel
