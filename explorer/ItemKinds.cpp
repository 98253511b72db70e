/*
 * Sorts the kinds of explorer rows into groups and finds the image number for a kind, drive type
 * or file name. ImageForKind leads: it asks the drive type for a drive, the extension and the
 * registry for a file, and has fixed numbers for the rest. ImageForFilePath spares repeated
 * registry lookups through a map the caller keeps. The two folder images are shared state, -1
 * until ImageForKind first meets a folder kind.
 */
#include "explorer/ItemKinds.h"

#include "platform/desktop/DriveType.h"
#include "platform/win/Registry.h"

#include <atomic>
#include <strings.h>

namespace vistrel {

namespace {

    std::atomic<int> s_folderImage { -1 };
    std::atomic<int> s_folderSelectedImage { -1 };

    bool EqualsIgnoringCase(std::string_view a, std::string_view b)
    {
        // A string_view need not end in a null, so the comparison is bounded by the size, which
        // must be equal first.
        return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
    }

    // The image of a file row by its extension.
    int ImageForFileName(const std::string& path)
    {
        const size_t dot = path.rfind('.');
        if (path.empty() || dot == std::string::npos)
            return 26;
        const std::string extension = path.substr(dot);
        // Programs are tested before the registry, so they get 19 whether or not their extension
        // is registered.
        if (EqualsIgnoringCase(extension, ".exe") || EqualsIgnoringCase(extension, ".bat"))
            return 19;
        win::HKEY key = nullptr;
        // The key is opened only to learn whether the extension is registered, and closed at once:
        // 10 when it is, 26 when not.
        if (win::RegOpenKeyEx(win::HKEY_CLASSES_ROOT, extension.c_str(), &key) == win::ERROR_SUCCESS) {
            win::RegCloseKey(key);
            return 10;
        }
        return 26;
    }

} // namespace

bool IsNamedKind(int kind)
{
    switch (kind) {
    case 0: case 4: case 5: case 6: case 7: case 8: case 12: case 13: case 14: case 15: case 18: case 22:
        return true;
    default:
        return false;
    }
}

bool IsNamedKindExceptPortLinks(int kind)
{
    return IsNamedKind(kind) && kind != ParallelLink && kind != ModemLink;
}

// Together with IsNamedKind, the drive, folder and file tests place each kind from 0 to 23 in
// exactly one group; a new kind needs a place in one of them.
bool IsDriveKind(int kind) { return kind == 1 || kind == 9 || kind == 19; }
bool IsFolderKind(int kind) { return kind == 2 || kind == 10 || kind == 16 || kind == 20; }
bool IsFileKind(int kind) { return kind == 3 || kind == 11 || kind == 17 || kind == 21 || kind == 23; }
// The network, remote and local tests divide the kinds a second way, by where a row lives: 16 is
// both a folder and a network kind. Kinds 22 and 23 belong to none of the three.
bool IsNetworkKind(int kind) { return kind >= 12 && kind <= 17; }
bool IsFtpConnectionKind(int kind) { return kind == 18; }
bool IsRemoteKind(int kind) { return (kind >= 4 && kind <= 11) || (kind >= 18 && kind <= 21); }
bool IsLocalKind(int kind) { return kind >= 0 && kind <= 3; }

bool IsSpecialRootName(std::string_view path)
{
    // A path with a colon in second place, such as "C:\", is ruled out before the names are
    // compared.
    if (path.empty() || (path.size() > 1 && path[1] == ':'))
        return false;
    return path == "This Computer" || path == "Network Neighbourhood" || path == "Remote Connection"
        || path == "FTP Connection" || IsLinkName(path);
}

bool IsLinkName(std::string_view text)
{
    return text == "Remote Connection" || text == "Serial Link" || text == "Parallel Link" || text == "Modem Link"
        || text == "Tcp/ip Link";
}

bool IsFtpConnectionName(std::string_view text) { return text == "FTP Connection"; }

int ImageForDriveType(int driveType)
{
    switch (driveType) {
    case desktop::DRIVE_REMOVABLE: return 2;
    case desktop::DRIVE_FIXED: return 3;
    case desktop::DRIVE_REMOTE: return 5;
    case desktop::DRIVE_CDROM: return 1;
    case desktop::DRIVE_RAMDISK: return 4;
    default: return 0;
    }
}

int ImageForKind(int kind, const std::string& path)
{
    if (IsFolderKind(kind) && s_folderImage.load() < 0) {
        s_folderImage = 7;
        s_folderSelectedImage = 8;
    }
    switch (kind) {
    case ThisComputer: return 12;
    // The drive type is read from the path, so a drive row needs its path set before its image is
    // asked for.
    case Drive: return ImageForDriveType(desktop::GetDriveType(path));
    case Folder: case LinkFolder: case UncFolder: case FtpFolder: return 7;
    case File: case LinkFile: case UncFile: case FtpFile: case PoolFile: return ImageForFileName(path);
    case RemoteConnection: return 18;
    case SerialLink: return 14;
    case ParallelLink: return 15;
    case ModemLink: return 11;
    case TcpIpLink: return 17;
    case NetworkNeighbourhood: return 13;
    case NetworkProvider: return 20;
    case NetworkDomain: return 21;
    case NetworkServer: return 12;
    case FtpConnection: return 16;
    case 22: return 1;
    default: return -1;
    }
}

int ImageForFilePath(const std::string& path, std::map<std::string, int>& known)
{
    const size_t dot = path.rfind('.');
    // A path without an extension has no key for the map and is answered directly.
    if (path.empty() || dot == std::string::npos)
        return ImageForFileName(path);
    // The key keeps its case, so ".JPG" and ".jpg" are looked up once each. An answer stays as
    // long as the map does, even if the extension is registered later.
    const std::string extension = path.substr(dot);
    const auto found = known.find(extension);
    if (found != known.end())
        return found->second;
    return known.emplace(extension, ImageForFileName(path)).first->second;
}

int FolderImage() { return s_folderImage.load(); }
int FolderSelectedImage() { return s_folderSelectedImage.load(); }

} // namespace vistrel
