#pragma once
// A place the explorer can show: a path text and an item kind
// (ItemKinds.h). The text is a native folder ("/home/anna/Pictures"), a
// Windows-shaped path as the design writes them (C:\Pictures,
// \\server\share\dir), an FTP URL ("ftp://...") or one of the named roots
// ("This Computer", ...). The '\' rules below are those of the design; a
// native path (one that begins with '/') uses '/' as its separator, and its
// drive root is "/".
//
// Thread: any; only `IsFixedDrive` and `GetCurrentDriveRoot` read the mount
// table.

#include <string>

namespace vistrel {

class xAppPath {
public:
    xAppPath() = default;
    xAppPath(std::string path, int kind) : m_path(std::move(path)), m_kind(kind) {}

    const std::string& Path() const { return m_path; }
    int Kind() const { return m_kind; }
    void SetPath(std::string path) { m_path = std::move(path); }
    void SetKind(int kind) { m_kind = kind; }

    /// Equal paths ignoring case and equal kinds.
    bool operator==(const xAppPath& other) const;

    bool IsLocal() const;
    bool IsRemote() const;
    /// A named root, a network provider or domain, or a UNC server: no files
    /// of its own to list.
    bool IsSpecialRoot() const;
    /// C:\ (three characters, ':' second), or the native root "/".
    bool IsDriveRoot() const;
    /// Below a drive root (C:\A, /home) or below a UNC share.
    bool IsSubFolder() const;
    bool IsUnc() const;
    bool IsUncServer() const; ///< \\server
    bool IsUncShare() const; ///< \\server\share
    bool IsBelowUncShare() const; ///< \\server\share\dir
    bool IsEmpty() const { return m_path.empty(); }
    /// The text after the last separator; the whole path when there is none.
    std::string GetName() const;
    /// The text before the last separator; C: becomes C:\, and a native path
    /// directly below "/" gives "/".
    std::string GetParentFolder() const;
    /// The characters before the third backslash (\\server).
    std::string GetServer() const;
    void AppendBackslash();
    /// One level up: a drive root goes to "This Computer", a share root to
    /// its server, an FTP URL loses its last "/" part (never the scheme's
    /// two), anything else its last component; the kind stays.
    xAppPath GetParent() const;
    /// Local, not special, on a fixed or RAM drive.
    bool IsFixedDrive() const;

private:
    std::string m_path;
    int m_kind = -1;
};

/// The root of the drive that holds the current folder, kind 0: the mount
/// point that holds it, "/" when none is found.
xAppPath GetCurrentDriveRoot();

} // namespace vistrel
