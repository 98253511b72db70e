#pragma once
// How the engine and the commands report to the user: the internal-error box,
// message boxes from the string table or from a text, two- and three-button
// questions, and the open and save file dialogs.
//
// Every function here is modal (it returns when the box is closed), first
// gives the keyboard focus to the main window, and may only be called on the
// user-interface thread. In tests the boxes answer from the scripted
// requester queue (platform/ui/ScriptedRequesters.h).

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

/// Shows "Sorry, Internal Error!\n %s\nFile: %s\nLine: %ld\n" with the three
/// values in an error box (stop icon, one OK button, no help). The composed
/// text is cut to 259 characters. Pass the name of your own source file and
/// the line of the check (`__FILE__`, `__LINE__`), or the caller's when you
/// received them. Null texts are shown as empty.
void InternalError(const char* message, const char* sourceFile, long line);

/// The string-table text of `id`, or "Error #<id>" when the table has none.
std::string TableText(long id);

/// The string-table text of `id` (as TableText) used as a printf format for
/// the arguments that follow; pass `long` for %ld and C strings for %s.
std::string FormatTableText(long id, ...);

/// A message box with the string-table text of `id` and the box type
/// `boxType` (ui::MB_* buttons and icon); `id` is also the help context.
/// When the table has no text for `id` the box shows "Error #<id>" with one
/// OK button, whatever type was asked for. Gives the box's result (ui::IDOK,
/// ui::IDYES, ...), or 0 when the box could not be shown (the status line
/// then reads "Katastrophe: Kein Speicher").
int MessageBoxId(long id, unsigned boxType);

/// How many message boxes (of MessageBoxId, MessageBoxText, MessageBoxTextHelp
/// and InternalError) were shown so far: a caller that reports a failure of
/// the work it called compares the count before and after, so that a
/// failure already reported there is not reported twice.
long MessageBoxesShown();

/// A message box with `text` and one OK button. Gives the box's result, or 0
/// when it could not be shown (the text then goes to the status line).
int MessageBoxText(const char* text);

/// A message box with `text`, one OK button and the help context `helpId`.
/// Gives the box's result; 0 when it could not be shown (the status line then
/// reads "Katastrophe: Kein Speicher").
int MessageBoxTextHelp(const char* text, long helpId);

/// A two-button question: the question and both button captions are
/// string-table texts ("%1" in them stands for nothing). Gives 1 when the
/// first button (the default) was chosen, 0 for anything else.
int TwoRequesterId(long textId, long firstButtonId, long secondButtonId);

/// The same with the question given as a text.
int TwoRequesterText(const char* text, long firstButtonId, long secondButtonId);

/// A three-button question whose captions are string-table texts. Gives 1
/// for the first button, 2 for the second (also when closed without a
/// choice) and 5 for the third.
int ThreeRequester(const char* text, long firstButtonId, long secondButtonId, long thirdButtonId);

/// The same with a dialog layout: 19 words holding the rectangles of the
/// dialog, its text and its buttons, used only when `layoutCount` is above 4.
int ThreeRequesterLayout(const char* text, long firstButtonId, long secondButtonId, long thirdButtonId,
    const int32_t* layout, int layoutCount);

/// True when the title id `titleId` names an open dialog (0, 47, 197, 304,
/// 1852 to 1855, 1866, 1868, 1870, 1916, 1935); every other id saves.
bool IsOpenDialogTitle(long titleId);

/// Remembered type index of the last confirmed single-file dialog (starts at
/// 0, shared by every single-file dialog of the process).
int RememberedFilterIndex();

/// An open or a save dialog (see IsOpenDialogTitle) titled with the
/// string-table text of `titleId`, filtered by the string-table text of
/// `filterId` ("Description|*.ext|...||"). See FileDialogWithFilter for the
/// in and out values. Gives 1 when the user confirmed, 0 otherwise.
int FileDialogById(std::string& resultPath, long titleId, std::string* folder, std::string* fileName,
    long filterId, unsigned long extraFlags);

/// The dialog behind FileDialogById, with a filter text (null: no filter).
/// `resultPath` is cleared, then receives the full chosen path. `folder`,
/// when given, is the initial folder (a trailing '/' is dropped) and receives
/// the chosen file's folder, ending in '/'. `fileName`, when given, is the
/// proposed name and receives the chosen file's name with its extension.
/// `extraFlags` are the dialog option bits (ui::OFN_*), passed on to the dialog. Gives 1 when the user
/// confirmed, else 0; the chosen type index is remembered for the next dialog.
int FileDialogWithFilter(std::string& resultPath, long titleId, std::string* folder, std::string* fileName,
    const char* filter, bool open, unsigned long extraFlags);

/// An open dialog that accepts several files, with the title text `title`.
/// Each chosen path is appended to `result` in the dialog's order. Gives 1
/// when the user confirmed, 0 otherwise (also for a null list). Does not
/// touch the remembered type index.
int MultiFileDialog(std::vector<std::string>* result, const char* title, const char* initialFolder,
    const char* fileName, const char* filter, unsigned long extraFlags);

} // namespace vistrel
