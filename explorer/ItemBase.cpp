/*
 * Works out path, kind and image of an explorer row from its constructor's arguments. The path is
 * built first, because both the kind and the image are read from it. The last constructor computes
 * nothing and stores its arguments as they are, even an image of 0.
 */
#include "explorer/ItemBase.h"

#include "explorer/ItemKinds.h"

#include <QString>

#include <strings.h>

namespace vistrel {

namespace {

    bool BeginsWithFtp(const std::string& path) { return strncasecmp(path.c_str(), "ftp://", 6) == 0; }

    // The kind of a file system row by its path: UNC, ftp, local.
    int KindOfPath(const std::string& path, bool directory)
    {
        // A path of two backslashes alone is not UNC; something must follow them.
        if (path.size() > 2 && path[0] == '\\' && path[1] == '\\')
            return directory ? UncFolder : UncFile;
        if (BeginsWithFtp(path))
            return directory ? FtpFolder : FtpFile;
        return directory ? Folder : File;
    }

} // namespace

std::string PrettifyShortName(const std::string& name)
{
    // Converted to UTF-32 so that the limit of 12, the length of an 8.3 name with its dot, counts
    // characters and not bytes.
    const std::u32string text = QString::fromUtf8(name).toStdU32String();
    if (text.empty() || text.size() > 12)
        return name;
    for (char32_t c : text)
        if (QChar::isLower(c))
            return name;
    std::u32string result(1, text[0]);
    for (size_t i = 1; i < text.size(); ++i)
        result += char32_t(QChar::toLower(text[i]));
    return QString::fromStdU32String(result).toStdString();
}

std::string JoinItemPath(const std::string& folder, const std::string& name)
{
    // "C:\" and "a" give "C:\a", "/home" and "a" give "/home/a"; an empty folder gives "\a".
    const char separator = (BeginsWithFtp(folder) || (!folder.empty() && folder[0] == '/')) ? '/' : '\\';
    std::string path = folder;
    if (path.empty() || path.back() != separator)
        path += separator;
    return path + name;
}

xItemBase::xItemBase(const std::string& folder, std::unique_ptr<FindData> findData, int image, int length)
    : m_findData(std::move(findData)), m_length(length)
{
    // The argument has been moved into the member, so only the member can be tested from here on.
    if (!m_findData) {
        m_kind = Drive;
        m_path = folder;
    } else {
        m_folder = folder;
        m_path = JoinItemPath(folder, m_findData->fileName);
        m_kind = KindOfPath(m_path, IsDirectory(*m_findData));
    }
    m_image = image != 0 ? image : ImageForKind(m_kind, m_path);
}

xItemBase::xItemBase(const std::string& folder, int kind, std::unique_ptr<FindData> findData)
    : m_kind(kind), m_findData(std::move(findData)), m_folder(folder)
{
    m_path = m_findData ? JoinItemPath(folder, m_findData->fileName) : folder;
    m_image = ImageForKind(m_kind, m_path);
}

xItemBase::xItemBase(const std::string& name, int kind, int image) : m_kind(kind)
{
    // For other kinds the path stays empty, and the image is looked up with that empty path.
    if (kind == LinkDrive)
        m_path = name.substr(0, 3);
    m_image = image != 0 ? image : ImageForKind(m_kind, m_path);
}

xItemBase::xItemBase(const std::string& folder, const std::string& path, std::unique_ptr<FindData> findData,
    int variants, int kind, int image)
    : m_kind(kind), m_image(image), m_findData(std::move(findData)), m_path(path), m_folder(folder),
      m_variants(variants)
{
}

xItemBase::~xItemBase() = default;

} // namespace vistrel
