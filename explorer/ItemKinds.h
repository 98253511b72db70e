#pragma once
// The kinds of explorer items: one numbering shared by locations (xAppPath),
// list rows and tree nodes, the group tests that decide what a row can do,
// the named roots, and the image index of each kind.
//
// Thread: any, except where a function says it reads the drive table or the
// registry (then any thread too, each call reads afresh).

#include <map>
#include <string>
#include <string_view>

namespace vistrel {

enum ItemKind : int {
    NoKind = -1,
    ThisComputer = 0,
    Drive = 1,
    Folder = 2,
    File = 3,
    RemoteConnection = 4,
    SerialLink = 5,
    ParallelLink = 6,
    ModemLink = 7,
    TcpIpLink = 8,
    LinkDrive = 9,
    LinkFolder = 10,
    LinkFile = 11,
    NetworkNeighbourhood = 12,
    NetworkProvider = 13,
    NetworkDomain = 14,
    NetworkServer = 15,
    UncFolder = 16,
    UncFile = 17,
    FtpConnection = 18,
    FtpFolder = 20,
    FtpFile = 21,
    PoolFile = 23,
};

/// Rows shown by name, not by a file system path: 0, 4-8, 12-15, 18, 22.
bool IsNamedKind(int kind);
/// The named kinds without the serial, parallel and modem links (6, 7).
bool IsNamedKindExceptPortLinks(int kind);
bool IsDriveKind(int kind); ///< 1, 9, 19
bool IsFolderKind(int kind); ///< 2, 10, 16, 20
bool IsFileKind(int kind); ///< 3, 11, 17, 21, 23
bool IsNetworkKind(int kind); ///< 12 to 17
bool IsFtpConnectionKind(int kind); ///< 18
bool IsRemoteKind(int kind); ///< 4 to 11, 18 to 21
bool IsLocalKind(int kind); ///< 0 to 3

/// Exact, case-sensitive name tests. `IsSpecialRootName` is false for an
/// empty path and one whose second character is ':'; otherwise true for the
/// eight root names ("This Computer", "Network Neighbourhood", "Remote
/// Connection", "FTP Connection" and the four links).
bool IsSpecialRootName(std::string_view path);
bool IsLinkName(std::string_view text);
bool IsFtpConnectionName(std::string_view text);

/// The explorer's image for a drive type (desktop/DriveType.h numbering):
/// removable 2, fixed 3, remote 5, CD-ROM 1, RAM disk 4, any other 0.
int ImageForDriveType(int driveType);

/// The image of a kind. Drive kind 1: by the drive type of `path`. File
/// kinds: 26 without an extension, 19 for ".exe" and ".bat" (any case), 10
/// when the dotted extension is a key under HKEY_CLASSES_ROOT, else 26.
/// Looking up a folder kind sets the folder image pair (7, 8) the first time.
int ImageForKind(int kind, const std::string& path);
/// `ImageForKind` of a file kind, through `known`, which keeps the image of
/// each extension already looked up: a listing asks the registry once per
/// extension, not once per file.
int ImageForFilePath(const std::string& path, std::map<std::string, int>& known);

/// The folder image pair the folder tree inserts its nodes with: (-1, -1)
/// until `ImageForKind` has seen a folder kind, then (7, 8).
int FolderImage();
int FolderSelectedImage();

} // namespace vistrel
