/*
 * Shows the engine's messages, questions and file dialogs, and turns each answer into a plain
 * return value. Message boxes go through ShowBox, which counts them and gives the main window the
 * focus, while two- and three-button questions go to the controls service. File dialogs fill a
 * request, show it and copy the chosen paths back out. Captions and texts given by id come from
 * the string table. The box count and the remembered filter index are plain statics without a
 * lock, so calls must stay on one thread.
 */
#include "engine/core/Messages.h"

#include "engine/core/Paths.h"
#include "engine/services/ControlsService.h"
#include "engine/services/ShellService.h"
#include "platform/ui/Requesters.h"
#include "resources/StringTable.h"

#include <cstdarg>
#include <cstdio>

namespace vistrel {

namespace {

    constexpr const char* kCaption = ""; // The application's name.
    constexpr const char* kNoMemoryStatus = "Katastrophe: Kein Speicher";
    constexpr size_t kMaxBoxText = 259;

    // The remembered type of the last confirmed single-file dialog.
    int s_filterIndex = 0;
    // Message boxes shown so far.
    long s_boxesShown = 0;

    // Formats in two passes, the first only measuring. That pass uses up the argument list it is
    // given, so it runs on a copy and leaves args intact for the second. An empty result and a
    // formatting error both give an empty string.
    std::string FormatV(const std::string& format, va_list args)
    {
        va_list measure;
        va_copy(measure, args);
        int const length = std::vsnprintf(nullptr, 0, format.c_str(), measure);
        va_end(measure);
        if (length <= 0)
            return {};
        // One byte more than the length, because vsnprintf also writes a terminator: a text of 5
        // characters needs 6 bytes and is cut back to 5 afterwards.
        std::string text(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format.c_str(), args);
        text.resize(static_cast<size_t>(length));
        return text;
    }

    // Requester texts may hold "%1" where the dialog would insert an argument;
    // these requesters have none to insert.
    std::string RequesterText(std::string text)
    {
        // The search resumes at the place of the erasure because the rest of the text has moved up
        // to it, so "%1%1" loses both markers.
        for (size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at))
            text.erase(at, 2);
        return text;
    }

    int ShowBox(const std::string& text, unsigned type, long helpId)
    {
        // Counted before the box opens, so a box that then fails and returns 0 is included in
        // MessageBoxesShown.
        ++s_boxesShown;
        Shell().FocusMainWindow();
        return ui::ShowMessageBox(text, kCaption, type, static_cast<int>(helpId));
    }

    std::string WithoutTrailingSeparator(std::string folder)
    {
        // A lone "/" is kept, since without it the root folder would turn into an empty text.
        if (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }

} // namespace

long MessageBoxesShown() { return s_boxesShown; }

// Negative ids skip the table, because the cast to unsigned would turn -1 into 4294967295. They
// give "Error #-1" and the like.
std::string TableText(long id)
{
    if (id >= 0) {
        if (std::optional<std::string> text = res::LoadString(static_cast<uint32_t>(id)))
            return *text;
    }
    return "Error #" + std::to_string(id);
}

// The fallback text "Error #<id>" holds no percent sign, so an id without a table entry is still
// usable as a format and the extra arguments are ignored.
std::string FormatTableText(long id, ...)
{
    va_list args;
    va_start(args, id);
    std::string text = FormatV(TableText(id), args);
    va_end(args);
    return text;
}

void InternalError(const char* message, const char* sourceFile, long line)
{
    char text[kMaxBoxText + 1];
    // A long message or file path pushes the line number out first, because it stands last in the
    // text that is cut.
    std::snprintf(text, sizeof text, "Sorry, Internal Error!\n %s\nFile: %s\nLine: %ld\n",
        message ? message : "", sourceFile ? sourceFile : "", line);
    ShowBox(text, ui::MB_OK | ui::MB_ICONSTOP, 0);
}

int MessageBoxId(long id, unsigned boxType)
{
    std::optional<std::string> text;
    if (id >= 0)
        text = res::LoadString(static_cast<uint32_t>(id));
    // Looks the text up itself instead of using TableText, because a missing text must change the
    // box type too. A caller that asked a Yes/No question then gets the result of an OK box.
    int const result
        = text ? ShowBox(*text, boxType, id) : ShowBox("Error #" + std::to_string(id), ui::MB_OK, id);
    if (result == 0)
        Shell().SetStatusText(kNoMemoryStatus);
    return result;
}

int MessageBoxText(const char* text)
{
    // Kept as a string of its own because it is needed twice, for the box and for the status line
    // if the box fails.
    std::string const shown = text ? text : "";
    int const result = ShowBox(shown, ui::MB_OK, 0);
    if (result == 0)
        Shell().SetStatusText(shown);
    return result;
}

int MessageBoxTextHelp(const char* text, long helpId)
{
    int const result = ShowBox(text ? text : "", ui::MB_OK, helpId);
    if (result == 0)
        Shell().SetStatusText(kNoMemoryStatus);
    return result;
}

int TwoRequesterId(long textId, long firstButtonId, long secondButtonId)
{
    // The temporary string lives until the call has returned, so the pointer handed over stays
    // valid throughout.
    return TwoRequesterText(RequesterText(TableText(textId)).c_str(), firstButtonId, secondButtonId);
}

int TwoRequesterText(const char* text, long firstButtonId, long secondButtonId)
{
    Shell().FocusMainWindow();
    int const result = Controls().TwoReq(RequesterText(text ? text : ""),
        RequesterText(TableText(firstButtonId)), RequesterText(TableText(secondButtonId)));
    // A ticked "Don't show again" (4097) is deliberately not the first button.
    return result == 1 ? 1 : 0;
}

int ThreeRequester(const char* text, long firstButtonId, long secondButtonId, long thirdButtonId)
{
    return ThreeRequesterLayout(text, firstButtonId, secondButtonId, thirdButtonId, nullptr, 0);
}

int ThreeRequesterLayout(const char* text, long firstButtonId, long secondButtonId, long thirdButtonId,
    const int32_t* layout, int layoutCount)
{
    Shell().FocusMainWindow();
    // Without a layout the count is forced to 0, so the dialog never receives a word count that
    // belongs to a null pointer.
    if (!layout)
        layoutCount = 0;
    return Controls().ThreeReq(RequesterText(text ? text : ""), RequesterText(TableText(firstButtonId)),
        RequesterText(TableText(secondButtonId)), RequesterText(TableText(thirdButtonId)), layout,
        layoutCount);
}

// FileDialogById picks open or save by this list alone, so the id of a new open dialog has to be
// added here or its dialog will ask for a file to save.
bool IsOpenDialogTitle(long titleId)
{
    switch (titleId) {
    case 0:
    case 47:
    case 197:
    case 304:
    case 1852:
    case 1853:
    case 1854:
    case 1855:
    case 1866:
    case 1868:
    case 1870:
    case 1916:
    case 1935:
        return true;
    default:
        return false;
    }
}

int RememberedFilterIndex() { return s_filterIndex; }

int FileDialogById(std::string& resultPath, long titleId, std::string* folder, std::string* fileName,
    long filterId, unsigned long extraFlags)
{
    // A negative id or one missing from the table gives an empty filter text.
    std::string const filter
        = filterId >= 0 ? res::LoadString(static_cast<uint32_t>(filterId)).value_or("") : "";
    return FileDialogWithFilter(
        resultPath, titleId, folder, fileName, filter.c_str(), IsOpenDialogTitle(titleId), extraFlags);
}

int FileDialogWithFilter(std::string& resultPath, long titleId, std::string* folder, std::string* fileName,
    const char* filter, bool open, unsigned long extraFlags)
{
    // Cleared before folder and fileName are read, so resultPath must not be the same string as
    // either of them. After a cancelled dialog it stays empty, while folder, fileName and the
    // remembered index keep their values.
    resultPath.clear();
    ui::FileDialogRequest request;
    request.open = open;
    request.filter = filter ? filter : "";
    request.fileName = fileName ? *fileName : std::string();
    request.folder = folder ? WithoutTrailingSeparator(*folder) : std::string();
    if (titleId >= 0)
        request.title = res::LoadString(static_cast<uint32_t>(titleId)).value_or("");
    request.filterIndex = s_filterIndex;
    request.flags = static_cast<win::DWORD>(extraFlags);
    request.multiSelect = (extraFlags & ui::OFN_ALLOWMULTISELECT) != 0;
    // The platform switch of the older dialog interface and its structure
    // size belong to the Windows dialog; the platform dialog has neither.
    Shell().FocusMainWindow();
    // A confirmed dialog without a path counts as cancelled, which also guarantees that front()
    // below has an element.
    if (!ui::ShowFileDialog(request) || request.chosenPaths.empty())
        return 0;
    s_filterIndex = request.filterIndex;
    std::string const& chosen = request.chosenPaths.front();
    // Choosing "/a/b/song.wav" sets fileName to "song.wav" and folder to "/a/b/".
    if (fileName)
        *fileName = GetFileNameOfPath(chosen);
    if (folder)
        *folder = GetFolderOfPath(chosen);
    resultPath = chosen;
    return 1;
}

int MultiFileDialog(std::vector<std::string>* result, const char* title, const char* initialFolder,
    const char* fileName, const char* filter, unsigned long extraFlags)
{
    if (!result)
        return 0;
    ui::FileDialogRequest request;
    request.open = true;
    request.multiSelect = true;
    // The multi-select bit is set here whatever the caller passed, so that the flags agree with
    // multiSelect.
    request.flags = static_cast<win::DWORD>(extraFlags) | ui::OFN_ALLOWMULTISELECT;
    request.title = title ? title : "";
    request.folder = initialFolder ? initialFolder : "";
    request.fileName = fileName ? fileName : "";
    request.filter = filter ? filter : "";
    Shell().FocusMainWindow();
    if (!ui::ShowFileDialog(request) || request.chosenPaths.empty())
        return 0;
    // Appends behind what the caller's list already holds; a cancelled dialog leaves the list
    // unchanged.
    result->insert(result->end(), request.chosenPaths.begin(), request.chosenPaths.end());
    return 1;
}

} // namespace vistrel
