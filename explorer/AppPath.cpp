/*
 * Sorts explorer places by the shape of their text and by their item kind, and finds names,
 * servers and parents by cutting that text. The separator is chosen anew from the first character
 * on each call, so native and Windows-shaped paths share most of the code. Most answers need no
 * disk access and do not tell whether the place exists. The order of the checks matters, since
 * special roots have to be ruled out before the drive and folder rules apply.
 */
#include "explorer/AppPath.h"

#include "explorer/ItemKinds.h"
#include "platform/desktop/DriveType.h"
#include "platform/desktop/Volumes.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>
#include <system_error>

namespace vistrel {

namespace {

    bool IsNative(const std::string& path) { return !path.empty() && path[0] == '/'; }

    // Only a leading '/' selects '/'. An FTP URL begins with a letter and so counts as
    // backslash-separated, which is why GetParent handles that kind by itself.
    char SeparatorOf(const std::string& path) { return IsNative(path) ? '/' : '\\'; }

    size_t CountOf(const std::string& path, char c) { return size_t(std::count(path.begin(), path.end(), c)); }

    bool BeginsWithTwoBackslashes(const std::string& path)
    {
        return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
    }

} // namespace

bool xAppPath::operator==(const xAppPath& other) const
{
    return m_kind == other.m_kind && m_path.size() == other.m_path.size()
        && strcasecmp(m_path.c_str(), other.m_path.c_str()) == 0;
}

bool xAppPath::IsLocal() const { return IsLocalKind(m_kind); }
bool xAppPath::IsRemote() const { return IsRemoteKind(m_kind); }

bool xAppPath::IsSpecialRoot() const
{
    // Providers and domains are recognised by kind alone, whatever their text; the named roots by
    // text alone.
    return IsSpecialRootName(m_path) || m_kind == NetworkProvider || m_kind == NetworkDomain || IsUncServer();
}

bool xAppPath::IsDriveRoot() const
{
    if (IsSpecialRoot())
        return false;
    return (m_path.size() == 3 && m_path[1] == ':') || m_path == "/";
}

bool xAppPath::IsSubFolder() const
{
    if (IsSpecialRoot())
        return false;
    if (IsNative(m_path))
        return m_path.size() > 1;
    // The length check comes first so that reading index 1 is valid. "C:\" has three characters
    // and fails, "C:\A" has four and passes.
    return m_path.size() > 3 && (m_path[1] == ':' || IsBelowUncShare());
}

bool xAppPath::IsUnc() const { return m_path.size() > 2 && BeginsWithTwoBackslashes(m_path); }
// UNC levels are told apart by counting backslashes, the leading two included: \\server has 2,
// \\server\share 3 and \\server\share\dir 4. A trailing backslash counts too.
bool xAppPath::IsUncServer() const { return BeginsWithTwoBackslashes(m_path) && CountOf(m_path, '\\') == 2; }
bool xAppPath::IsUncShare() const { return BeginsWithTwoBackslashes(m_path) && CountOf(m_path, '\\') == 3; }
bool xAppPath::IsBelowUncShare() const { return BeginsWithTwoBackslashes(m_path) && CountOf(m_path, '\\') > 3; }

// A path that ends in its separator, such as "C:\" or "/", gives an empty name.
std::string xAppPath::GetName() const
{
    const size_t last = m_path.rfind(SeparatorOf(m_path));
    return last == std::string::npos ? m_path : m_path.substr(last + 1);
}

std::string xAppPath::GetParentFolder() const
{
    const char separator = SeparatorOf(m_path);
    const size_t last = m_path.rfind(separator);
    std::string parent = last == std::string::npos ? m_path : m_path.substr(0, last);
    if (IsNative(m_path))
        return parent.empty() ? std::string("/") : parent;
    // Cutting "C:\A" at its last backslash leaves "C:", which names no root, so the backslash is
    // put back. "C:\A\B" gives "C:\A" and needs nothing.
    if (parent.size() < 3)
        parent += '\\';
    return parent;
}

std::string xAppPath::GetServer() const
{
    size_t found = 0;
    for (size_t i = 0; i < m_path.size(); ++i)
        if (m_path[i] == '\\' && ++found == 3)
            return m_path.substr(0, i);
    return m_path;
}

void xAppPath::AppendBackslash()
{
    // An empty path is not native, so it becomes a single backslash.
    const char separator = SeparatorOf(m_path);
    if (m_path.empty() || m_path.back() != separator)
        m_path += separator;
}

xAppPath xAppPath::GetParent() const
{
    if (IsLocalKind(m_kind) && ((m_path.size() == 3 && m_path[1] == ':') || m_path == "/"))
        return xAppPath("This Computer", m_kind);
    if (IsUncShare())
        return xAppPath(GetServer(), m_kind);
    if (m_kind == FtpConnection) {
        if (CountOf(m_path, '/') > 2)
            return xAppPath(m_path.substr(0, m_path.rfind('/')), FtpConnection);
        return xAppPath(m_path, FtpConnection);
    }
    return xAppPath(GetParentFolder(), m_kind);
}

bool xAppPath::IsFixedDrive() const
{
    if (!IsLocal() || IsSpecialRoot() || m_path.empty())
        return false;
    // A Windows-shaped path is reduced to its drive, "C:\A" to "C:\", while a native path is
    // passed whole. The empty path was ruled out above.
    const int type = desktop::GetDriveType(IsNative(m_path) ? m_path : m_path.substr(0, 1) + ":\\");
    return type == desktop::DRIVE_FIXED || type == desktop::DRIVE_RAMDISK;
}

xAppPath GetCurrentDriveRoot()
{
    // With an error code current_path does not throw, for example when the current folder has been
    // deleted; the function then falls through to "/".
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (!error) {
        if (const auto volume = desktop::FindVolume(current.string()))
            return xAppPath(volume->rootPath, ThisComputer);
    }
    return xAppPath("/", ThisComputer);
}

} // namespace vistrel
