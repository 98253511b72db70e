/*
 * Decides, without a window, what the folder picker shows and does with a typed folder text. A
 * text is first made a full path against the current folder, then checked with a fresh look at the
 * disk, so answers follow the file system at the moment of the call. The verdict, its message and
 * the creation-failure message are separate steps: the caller judges first, then asks for the text
 * that fits. No state is kept between calls; the current folder is handed in wherever a relative
 * text may occur.
 */
#include "controls/dialogs/DirDialogRules.h"

#include "controls/dialogs/FolderHelpers.h"
#include "platform/desktop/Volumes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sys/stat.h>

namespace vistrel {

namespace {

    // Holds for anything that starts like a drive, so "c:foo" counts as well as "c:";
    // IsDriveLetterOnly is the narrower test.
    bool IsDriveLetterText(const std::string& text)
    {
        return text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
    }

    // A drive letter with a colon, alone or followed by one separator.
    bool IsDriveLetterOnly(const std::string& text)
    {
        return IsDriveLetterText(text) && (text.size() == 2 || (text.size() == 3 && (text[2] == '/' || text[2] == '\\')));
    }

    // Two separators and a server name without a further separator.
    bool IsServerWithoutShare(const std::string& text)
    {
        return text.size() > 2 && text.compare(0, 2, "//") == 0 && text.find('/', 2) == std::string::npos;
    }

    enum class Found { Nothing, Folder, File };

    Found Look(const std::string& path)
    {
        struct stat info { };
        // stat follows symbolic links, so a link to a folder counts as a folder. Any failure reads
        // as Nothing, including a dangling link or a parent folder that may not be searched.
        if (::stat(path.c_str(), &info) != 0)
            return Found::Nothing;
        return S_ISDIR(info.st_mode) ? Found::Folder : Found::File;
    }

    // Works byte by byte and so keeps the length, which the prefix comparison in
    // CompleteFolderText relies on. The cast matters because tolower is undefined for negative
    // char values other than EOF.
    std::string Lower(std::string text)
    {
        for (char& c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    std::string Upper(std::string text)
    {
        for (char& c : text)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }

    bool IsNetworkFileSystem(const std::string& type)
    {
        static const char* const kTypes[] = { "nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs" };
        return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return type == t; });
    }

    // The nearest folder above `path` that exists, for asking the mount table.
    std::string NearestExisting(std::string path)
    {
        // Each round drops the last path part: "/media/usb/new/sub" becomes "/media/usb" when only
        // that exists. A relative text without a '/' ends up empty.
        while (!path.empty() && Look(path) != Found::Folder) {
            size_t const cut = path.rfind('/');
            path = cut == std::string::npos ? std::string() : cut == 0 ? std::string("/") : path.substr(0, cut);
        }
        return path;
    }

} // namespace

uint32_t NormalizeDirOptions(uint32_t options)
{
    // The tests run from the highest bit down so that one pass carries the whole chain: 0x80 grows
    // to 0xC0, then 0xE0, then 0xE8. In another order a bit set late would miss its own
    // consequences.
    if (options & kDirFreeSpaceMb)
        options |= kDirFreeSpaceKb;
    if (options & kDirFreeSpaceKb)
        options |= kDirInfoFreeSpace;
    if (options & (kDirInfoFreeSpace | kDirInfoLine2))
        options |= kDirInfoLine1;
    return options & 0xC0FFu;
}

std::string DirDialogFilter(const char* filters)
{
    std::string list = "Show Folders Only|.|";
    list += filters ? filters : "All Files (*.*)|*.*||";
    return list;
}

// Counts the bits as given, so pass normalized options: 0x20 alone gives 0 rows, but normalized to
// 0x28 it gives 1.
int DirExtraRowCount(uint32_t options)
{
    int rows = 0;
    for (uint32_t bit : { kDirKeepFileType, kDirShowFolderEdit, kDirExtraRow, kDirInfoLine1, kDirInfoLine2 })
        rows += (options & bit) ? 1 : 0;
    return rows;
}

std::string DirStartFolder(std::string start)
{
    while (!start.empty() && !FolderExists(start)) {
        size_t const cut = start.rfind('/');
        // The root is never reached by cutting: "/missing" has its only '/' at 0 and gives the
        // empty text, while "/home/missing" gives "/home" if that exists. Each cut shortens the
        // text, so the loop ends.
        if (cut == std::string::npos || cut < 1)
            return std::string();
        start.resize(cut);
    }
    return start;
}

std::string CompletedFolderName(const std::string& typedPart, std::string name)
{
    bool const hasBlank = name.find(' ') != std::string::npos;
    bool const hasLower = std::any_of(name.begin(), name.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
    // Must come before the comparison with the typed letter, which looks at the already recased
    // name: for "DOCS", typing "do" gives "Docs", while typing "DO" finds 'O' against 'o' and
    // turns it back to "DOCS".
    if (!hasBlank && !hasLower && !name.empty())
        name = name.substr(0, 1) + Lower(name.substr(1));
    if (!typedPart.empty() && typedPart.size() <= name.size()) {
        char const typed = typedPart.back();
        char const found = name[typedPart.size() - 1];
        if (typed != found)
            name = std::isupper(static_cast<unsigned char>(typed)) ? Upper(name) : Lower(name);
    }
    return name;
}

std::string ResolveFolderText(const std::string& text, const std::string& currentFolder)
{
    // An empty text stays empty instead of turning into the current folder.
    if (text.empty() || text[0] == '/' || currentFolder.empty())
        return text;
    std::string path = currentFolder;
    if (path.back() != '/')
        path += '/';
    return path + text;
}

std::optional<FolderCompletion> CompleteFolderText(const std::string& text, const std::string& currentFolder)
{
    size_t const cut = text.find_last_of("/:");
    std::string const typedPart = cut == std::string::npos ? text : text.substr(cut + 1);
    if (typedPart.empty())
        return std::nullopt;
    // The separator stays in the folder part, so "/us" is searched in "/" and not mistaken for a
    // name in the current folder.
    std::string const typedFolder = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
    std::string const folder = typedFolder.empty() ? currentFolder : ResolveFolderText(typedFolder, currentFolder);
    if (folder.empty())
        return std::nullopt;

    std::vector<std::string> names;
    std::error_code error;
    std::string const wanted = Lower(typedPart);
    // The error_code overloads keep an unreadable folder from throwing; the loop simply ends, and
    // names gathered before an error still count.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // A separate error variable, so that one entry whose kind can't be read is skipped without
        // ending the whole search.
        std::error_code kindError;
        if (!it->is_directory(kindError))
            continue;
        std::string name = it->path().filename().string();
        if (name.size() >= typedPart.size() && Lower(name.substr(0, typedPart.size())) == wanted)
            names.push_back(std::move(name));
    }
    if (names.empty())
        return std::nullopt;
    std::sort(names.begin(), names.end());
    std::string const name = CompletedFolderName(typedPart, names.front());
    FolderCompletion completion;
    // Only the missing tail is added and the typed characters stay as they are: "/us" with a
    // folder "usr" gives "/usr" with selectFrom 3.
    completion.text = text + name.substr(typedPart.size());
    completion.selectFrom = int(text.size());
    return completion;
}

// With Enter the outcome is either Navigate or AskCreate; the complaints about drives, servers and
// files arise only for OK.
FolderVerdict JudgeFolderText(const std::string& text, const std::string& currentFolder, bool enter)
{
    std::string t = text;
    if (!enter) {
        // These tests need the text before its closing '/' is removed: "//" would otherwise shrink
        // to "/" and be accepted as the root.
        if (t.empty() || t == "/")
            return FolderVerdict::Accept;
        if (IsDriveLetterOnly(t))
            return FolderVerdict::InvalidDrive;
        if (t == "//")
            return FolderVerdict::NotAFolder;
    }
    // The length test keeps a lone "/" whole. Removing the separator lets "//server/" be
    // recognized as a server without a share.
    if (t.size() > 1 && t.back() == '/')
        t.pop_back();
    if (enter) {
        if (t.empty() || t == "/" || t == "//" || IsServerWithoutShare(t) || IsDriveLetterOnly(text)
            || IsDriveLetterOnly(t))
            return FolderVerdict::Navigate;
    }
    // Drive-like texts never reach the disk, even if a folder here is really named "a:b". A server
    // with a share, such as "//server/share", is looked up like an ordinary path.
    if (!IsDriveLetterText(t) && !IsServerWithoutShare(t)) {
        switch (Look(ResolveFolderText(t, currentFolder))) {
        case Found::Folder:
            return enter ? FolderVerdict::Navigate : FolderVerdict::Accept;
        case Found::File:
            return enter ? FolderVerdict::Navigate : FolderVerdict::IsFile;
        case Found::Nothing:
            return FolderVerdict::AskCreate;
        }
    }
    if (IsDriveLetterText(t))
        return enter ? FolderVerdict::Navigate : FolderVerdict::InvalidDrive;
    return enter ? FolderVerdict::Navigate : FolderVerdict::NotAFolder;
}

std::string FolderVerdictMessage(FolderVerdict verdict, const std::string& text)
{
    switch (verdict) {
    case FolderVerdict::InvalidDrive:
        return text + "\nThe drive is invalid.";
    case FolderVerdict::NotAFolder:
        return text + "\nThis is not a valid folder.";
    case FolderVerdict::AskCreate:
        return text + "\nThis folder does not exist.\n\nDo you want to create it?";
    case FolderVerdict::IsFile:
        return text + "\nThis is a file not a directory.";
    // Accept and Navigate have nothing to report and give an empty text.
    default:
        return std::string();
    }
}

std::string FolderCreationFailureMessage(const std::string& path, bool enter)
{
    // The folder itself could not be made, so the file system is found through its nearest
    // existing parent. Without one, the general text is used.
    std::string const existing = NearestExisting(path);
    if (std::optional<desktop::VolumeInfo> volume = existing.empty() ? std::nullopt : desktop::FindVolume(existing)) {
        // Tested before the mount point, so that an optical disc mounted below /media/ gets the
        // disc message and not the write-protection one.
        if (volume->optical)
            return "You cannot create this folder\nas the CD ROM medium is read-only.";
        if (IsNetworkFileSystem(volume->fileSystemType))
            return "You do not have permission to create\nthis folder on the network.";
        std::string const& root = volume->rootPath;
        if (root.rfind("/media/", 0) == 0 || root.rfind("/run/media/", 0) == 0)
            return "You cannot create this folder.\nThe medium may be write-protected.";
    }
    return enter ? "You do not have permission or\notherwise cannot create this folder."
                 : "You do not have permission\nto create this folder.";
}

bool SameTextNoCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

} // namespace vistrel
