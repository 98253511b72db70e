#pragma once
// Message boxes, questions, file dialogs and the colour dialog, reached
// through a backend. This file needs no Qt: the engine and the effects show
// their messages through it in jobs without windows too. The program
// installs the Qt dialogs (QtRequesters.h) at start-up; in tests a scripted
// backend answers from a queue, never blocks and records every text shown
// (see ScriptedRequesters.h); with none installed the text goes to standard
// error.
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <string>
#include <vector>

namespace ui {

// Box types and results (values as on Windows).
constexpr win::UINT MB_OK = 0x0;
constexpr win::UINT MB_OKCANCEL = 0x1;
constexpr win::UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr win::UINT MB_YESNOCANCEL = 0x3;
constexpr win::UINT MB_YESNO = 0x4;
constexpr win::UINT MB_RETRYCANCEL = 0x5;
constexpr win::UINT MB_TYPEMASK = 0xF;
constexpr win::UINT MB_ICONSTOP = 0x10;
constexpr win::UINT MB_ICONERROR = 0x10;
constexpr win::UINT MB_ICONHAND = 0x10;
constexpr win::UINT MB_ICONQUESTION = 0x20;
constexpr win::UINT MB_ICONEXCLAMATION = 0x30;
constexpr win::UINT MB_ICONWARNING = 0x30;
constexpr win::UINT MB_ICONINFORMATION = 0x40;
constexpr win::UINT MB_ICONMASK = 0xF0;
constexpr win::UINT MB_DEFBUTTON2 = 0x100;
constexpr win::UINT MB_DEFBUTTON3 = 0x200;
constexpr win::UINT MB_HELP = 0x4000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// File dialog option bits (values as on Windows). Only these two change what
// the dialog does; the other bits callers pass are accepted and ignored.
constexpr win::DWORD OFN_OVERWRITEPROMPT = 0x2; ///< save: ask before replacing a file
constexpr win::DWORD OFN_ALLOWMULTISELECT = 0x200; ///< the same as `multiSelect`
constexpr win::DWORD OFN_FILEMUSTEXIST = 0x1000; ///< open: only existing files

/// One open or save dialog. The filter is in the Windows form
/// "Description|*.ext;*.ext2|Other|*.x||"; `filterIndex` is 1-based and is
/// updated to the type the user chose.
struct FileDialogRequest {
    std::string title;
    std::string folder; ///< initial folder; empty: the dialog's own choice
    std::string fileName; ///< proposed name
    std::string filter;
    bool open = true;
    bool multiSelect = false;
    win::DWORD flags = 0; ///< OFN_* bits
    int filterIndex = 0;
    std::vector<std::string> chosenPaths; ///< out: full paths, in the dialog's order
};

/// What a backend shows. Each call blocks until the user answered (the Qt
/// backend) or answers at once (the scripted one).
class RequesterBackend {
public:
    virtual ~RequesterBackend() = default;
    /// A message box; returns IDOK, IDYES, ... or 0 when it could not be shown.
    /// An empty caption shows the application's name. `helpId` is the help
    /// context of the text (0: none).
    virtual int MessageBox(const std::string& text, const std::string& caption, win::UINT type, int helpId)
        = 0;
    /// A question with its own button captions; `defaultButton` is 0-based.
    /// Returns the 0-based index of the chosen button, or -1 when the question
    /// was closed without a choice or could not be shown.
    virtual int Choice(const std::string& text, const std::string& caption,
        const std::vector<std::string>& buttons, int defaultButton)
        = 0;
    /// Returns true when the user confirmed; fills `request.chosenPaths` and
    /// `request.filterIndex`. On false `chosenPaths` is empty and
    /// `filterIndex` unchanged.
    virtual bool FileDialog(FileDialogRequest& request) = 0;
    /// The colour dialog, opened on `colour` (0x00BBGGRR). Returns true when
    /// the user confirmed a colour, which is then in `colour`; on false
    /// `colour` is unchanged. A backend without a colour dialog answers false.
    virtual bool ColorDialog(win::COLORREF& colour);
};

/// Installs the backend used from now on (not owned; null restores the
/// default). The default refuses: every box answers 0, every question -1,
/// every dialog is cancelled, and the text goes to standard error, so that
/// nothing ever waits for an answer that cannot come.
void SetRequesterBackend(RequesterBackend* backend);
/// The backend installed with SetRequesterBackend, or null for the default.
RequesterBackend* InstalledRequesterBackend();
RequesterBackend& CurrentRequesterBackend();

/// How an internal-error box begins (the engine's InternalError).
inline constexpr const char* kInternalErrorPrefix = "Sorry, Internal Error!";

/// What is told of an internal-error box that no one looked at: one that no
/// one could answer (the refusing backend), or one that scripted requesters
/// recorded and their owner never read after it (see ScriptedRequesters).
/// Test programs install a reporter that fails the running test; null (the
/// default) reports nothing beyond standard error.
/// Gives the reporter installed before.
using UnseenErrorReporter = void (*)(const std::string& text);
UnseenErrorReporter SetUnseenErrorReporter(UnseenErrorReporter reporter);
/// Hands `text` to the installed reporter, when there is one.
void ReportUnseenError(const std::string& text);

/// Shortcuts through the current backend.
int ShowMessageBox(const std::string& text, const std::string& caption, win::UINT type, int helpId = 0);
int ShowChoice(const std::string& text, const std::string& caption, const std::vector<std::string>& buttons,
    int defaultButton = 0);
bool ShowFileDialog(FileDialogRequest& request);
bool ShowColorDialog(win::COLORREF& colour);

} // namespace ui
