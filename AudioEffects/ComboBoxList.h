#pragma once
// A thread-safe list of strings with a current selection that lives either
// in the list itself or in a combobox of a dialog: the denoiser dialog keeps
// its noise print names in one and binds it to its combobox, the denoiser
// face reads the names and sets the selection through it, and a copied
// compound effect gets a copy (Assign), binding included.
//
// Thread: the string list takes its own lock; a bound combobox is a widget
// and is only asked on the user-interface thread.

#include <cstdint>
#include <map>

#include "AudioEffects/CQNList.h"

class QComboBox;

namespace vistrel {

/// The combobox messages a bound dialog answers.
enum : uint32_t {
    CB_GETCURSEL = 0x0147,
    CB_SETCURSEL = 0x014E,
};
constexpr intptr_t CB_ERR = -1;

/// A dialog whose combobox items answer CB_GETCURSEL and CB_SETCURSEL.
class ComboBoxDialog {
public:
    virtual ~ComboBoxDialog() = default;
    /// `message` sent to the item `controlId`; CB_ERR for an item it lacks.
    virtual intptr_t SendItemMessage(int32_t controlId, uint32_t message, intptr_t wParam) = 0;
};

/// A ComboBoxDialog over the QComboBox widgets of a dialog, by control id:
/// CB_GETCURSEL gives the current index (-1 for none); CB_SETCURSEL selects
/// an index inside the list and gives it, and for any other index clears
/// the selection and gives CB_ERR.
class QComboBoxDialog final : public ComboBoxDialog {
public:
    void Bind(int32_t controlId, QComboBox* box) { boxes[controlId] = box; }
    intptr_t SendItemMessage(int32_t controlId, uint32_t message, intptr_t wParam) override;

private:
    std::map<int32_t, QComboBox*> boxes;
};

class CComboBoxList {
public:
    CComboBoxList() = default;
    /// Clear, then the list goes.
    virtual ~CComboBoxList();
    CComboBoxList(const CComboBoxList&) = delete;
    CComboBoxList& operator=(const CComboBoxList&) = delete;

    /// Deletes every string; the list is then empty.
    void Clear();
    /// Nothing for the same list; otherwise Clear, then the other's
    /// selection, binding and a copy of each of its strings in order.
    CComboBoxList& Assign(CComboBoxList& other);
    /// Appends a copy of `text`.
    void Add(const char* text);
    /// The string at a 0-based index; null past the end.
    const char* GetAt(int32_t index);
    /// The bound combobox's selection, else the list's own.
    int32_t GetSelection(int32_t controlId);
    /// Bound: CB_SETCURSEL's answer. Unbound: an index from 0 to the number
    /// of strings (both included) becomes the selection and is returned;
    /// any other gives -1 and keeps the selection.
    int32_t SetSelection(int32_t controlId, int32_t index);
    int32_t GetCount() const { return strings.count; }

    int32_t selection = 0;
    CQNList<char> strings;
    ComboBoxDialog* dialog = nullptr; ///< not owned; null while unbound
};

} // namespace vistrel
