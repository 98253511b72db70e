/*
 * Keeps an ordered list of owned C strings and answers selection calls from its own field or,
 * while a dialog is bound, from that dialog, which turns two combobox messages into calls on a
 * QComboBox. Add makes the heap copies; Clear, run by the destructor and by Assign, frees them.
 * Walks are bracketed by PushCursor and PopCursor because GetFirst and GetNextItem share the
 * list's cursor.
 */
#include "AudioEffects/ComboBoxList.h"

#include <QComboBox>

#include <cstring>
#include <new>

namespace vistrel {

intptr_t QComboBoxDialog::SendItemMessage(int32_t controlId, uint32_t message, intptr_t wParam)
{
    auto const it = boxes.find(controlId);
    if (it == boxes.end() || !it->second)
        return CB_ERR;
    QComboBox* box = it->second;
    switch (message) {
    case CB_GETCURSEL: return box->currentIndex();
    case CB_SETCURSEL:
        if (wParam >= 0 && wParam < box->count()) {
            box->setCurrentIndex(int(wParam));
            return wParam;
        }
        box->setCurrentIndex(-1);
        return CB_ERR;
    default: return CB_ERR;
    }
}

CComboBoxList::~CComboBoxList() { Clear(); }

void CComboBoxList::Clear()
{
    strings.PushCursor();
    while (char* s = strings.GetFirst()) {
        strings.RemoveCurrent();
        delete[] s;
    }
    strings.PopCursor();
}

void CComboBoxList::Add(const char* text)
{
    // Null text is stored as an empty string, so it still takes an index; when the allocation
    // fails, nothing is added.
    size_t const n = text ? std::strlen(text) : 0;
    char* copy = new (std::nothrow) char[n + 1];
    if (!copy)
        return;
    if (n)
        std::memcpy(copy, text, n);
    copy[n] = 0;
    strings.AddTail(copy);
}

CComboBoxList& CComboBoxList::Assign(CComboBoxList& other)
{
    // Without this test Clear would delete the strings that are about to be copied.
    if (&other == this)
        return *this;
    Clear();
    selection = other.selection;
    dialog = other.dialog;
    other.strings.PushCursor();
    for (char* s = other.strings.GetFirst(); s; s = other.strings.GetNextItem())
        Add(s);
    other.strings.PopCursor();
    return *this;
}

// Walks from the head, so index 2 takes two steps, and s turns null once the end is passed. The
// pointer still belongs to the list and dies with Clear.
const char* CComboBoxList::GetAt(int32_t index)
{
    if (index < 0)
        return nullptr;
    strings.PushCursor();
    char* s = strings.GetFirst();
    for (int32_t i = 0; s && i < index; ++i)
        s = strings.GetNextItem();
    strings.PopCursor();
    return s;
}

int32_t CComboBoxList::GetSelection(int32_t controlId)
{
    if (dialog)
        return int32_t(dialog->SendItemMessage(controlId, CB_GETCURSEL, 0));
    return selection;
}

int32_t CComboBoxList::SetSelection(int32_t controlId, int32_t index)
{
    if (dialog)
        return int32_t(dialog->SendItemMessage(controlId, CB_SETCURSEL, index));
    if (index < 0 || index > strings.count)
        return -1;
    selection = index;
    return index;
}

} // namespace vistrel
