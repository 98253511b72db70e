#pragma once
// The rules every requester backend shares, kept apart from the dialogs so
// that they can be checked without a window: which buttons a box type shows,
// which of them is the default, what Escape answers, and how a Windows-style
// file filter text becomes a list of Qt name filters.

#include "platform/win/WinTypes.h"

#include <string>
#include <vector>

namespace ui {

/// The results of the buttons a box of `type` shows, left to right
/// (MB_YESNOCANCEL gives IDYES, IDNO, IDCANCEL). An unknown button type
/// shows one OK button.
std::vector<int> BoxButtonIds(win::UINT type);

/// The result of the default button: the first button, or the second or
/// third with MB_DEFBUTTON2 or MB_DEFBUTTON3 when the box has that many.
int BoxDefaultId(win::UINT type);

/// What closing the box with Escape answers: IDCANCEL when it has a Cancel
/// button, IDOK for a lone OK button, 0 when Escape is not allowed (Yes/No,
/// Abort/Retry/Ignore).
int BoxEscapeId(win::UINT type);

/// One entry of a file filter: what the user reads and the name patterns.
struct FileFilterEntry {
    std::string description;
    std::vector<std::string> patterns;
    friend bool operator==(const FileFilterEntry&, const FileFilterEntry&) = default;
};

/// Splits a filter text "Description|*.a;*.b|Other|*.x||" into its entries.
/// Patterns are separated by ';' and trimmed. The text ends at the first
/// empty description or pattern field; a missing final "||" is accepted.
std::vector<FileFilterEntry> ParseFileFilter(const std::string& filter);

/// The Qt name filter of one entry: "Description (*.a *.b)". A pattern list
/// already written at the end of the description in parentheses is not
/// repeated, and "*.*" (every file) becomes "*".
std::string QtNameFilter(const FileFilterEntry& entry);

/// The 1-based filter index a dialog with `count` entries starts with:
/// `requested` when it names an entry, else 1 (0 when there are none).
int ClampFilterIndex(int requested, int count);

} // namespace ui
