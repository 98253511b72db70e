/*
 * Splits paths at the last '/' and the last dot, joins them again and edits file names on that
 * basis. SplitPath and MakePath do the basic work; the extension setters split a path, clean its
 * name, choose the extension and join the parts. ExistingCaseOf alone looks at the disk, the rest
 * is pure text work, and no state is kept between calls.
 */
#include "engine/core/Paths.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace vistrel {

namespace {

    constexpr char kSeparator = '/';

    bool EndsWithSeparator(std::string_view text) { return !text.empty() && text.back() == kSeparator; }

} // namespace

// The folder keeps its closing '/' and the extension its dot, so the three parts strung together
// give the input again. "/a/b.tar.gz" splits into "/a/", "b.tar" and ".gz"; without a slash the
// folder is empty.
PathParts SplitPath(std::string_view path)
{
    PathParts parts;
    size_t const slash = path.rfind(kSeparator);
    size_t const nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    parts.folder = path.substr(0, nameStart);
    std::string_view const last = path.substr(nameStart);
    // Like the C library, the extension starts at the last dot of the last
    // component, even when that dot is its first character.
    size_t const dot = last.rfind('.');
    if (dot == std::string_view::npos) {
        parts.name = last;
    } else {
        parts.name = last.substr(0, dot);
        parts.extension = last.substr(dot);
    }
    return parts;
}

// Adds a separator or dot only where one is missing: "a", "b" and "wav" give "a/b.wav". An empty
// folder gets no separator, so a relative name stays relative.
std::string MakePath(const PathParts& parts)
{
    std::string path = parts.folder;
    if (!path.empty() && !EndsWithSeparator(path))
        path += kSeparator;
    path += parts.name;
    if (!parts.extension.empty()) {
        if (parts.extension.front() != '.')
            path += '.';
        path += parts.extension;
    }
    return path;
}

// The added separator keeps the last component from being taken for a file: "/a/b.c" becomes
// "/a/b.c/", all of it folder, with name and extension empty.
PathParts SplitFolderPath(std::string_view folder)
{
    std::string withSeparator(folder);
    if (!EndsWithSeparator(withSeparator))
        withSeparator += kSeparator;
    return SplitPath(withSeparator);
}

// Unlike MakePath, this puts a separator behind an empty folder too, so "" and "x" give "/x".
std::string BuildPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (!EndsWithSeparator(path))
        path += kSeparator;
    path += name;
    return path;
}

std::string JoinPath(std::string_view folder, std::string_view name) { return BuildPath(folder, name); }

std::string GetFileNameOfPath(std::string_view path)
{
    PathParts const parts = SplitPath(path);
    return parts.name + parts.extension;
}

std::string GetFolderOfPath(std::string_view path) { return SplitPath(path).folder; }

// Ignores case in the last component only; the folder has to exist as written. When nothing
// matches, the path comes back unchanged, and of several matches the first in directory order
// wins.
std::string ExistingCaseOf(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path native(path);
    if (path.empty() || std::filesystem::exists(native, error))
        return path;
    const std::filesystem::path folder = native.parent_path();
    const std::string name = native.filename().string();
    if (name.empty() || !std::filesystem::is_directory(folder, error))
        return path;
    for (const auto& item : std::filesystem::directory_iterator(folder, error))
        if (strcasecmp(item.path().filename().c_str(), name.c_str()) == 0)
            return item.path().string();
    return path;
}

bool IsBadFileNameChar(char c)
{
    // Where char is signed, bytes of 128 and above would be negative and fail the test against 32,
    // so UTF-8 letters would be rejected without this cast.
    auto const byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127)
        return true;
    // The list holds '.' and '/', so this test suits a bare name and not a whole path. A zero
    // character, which strchr would find at the end of the list, has already returned above.
    return std::strchr("\"*./:<>?\\|", c) != nullptr;
}

void StripBadFileNameChars(char* text)
{
    if (!text)
        return;
    // Compacts the text in place: out never gets ahead of in, so no unread character is
    // overwritten.
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (!IsBadFileNameChar(*in))
            *out++ = *in;
    }
    *out = '\0';
}

void StripBadFileNameChars(std::string& text)
{
    text.erase(std::remove_if(text.begin(), text.end(), IsBadFileNameChar), text.end());
}

// The name is cleaned even when the extension is kept, while the folder is left alone. Dots inside
// the name go as well: "/a/b.c.wav" forced to ".HDP" becomes "/a/bc.HDP".
void SetFileExtension(std::string& path, std::string_view extension, bool force)
{
    PathParts parts = SplitPath(path);
    StripBadFileNameChars(parts.name);
    if (force || parts.extension.empty())
        parts.extension = extension;
    path = MakePath(parts);
}

// With a null path, result is stripped in place. The forced empty extension makes MakePath add no
// dot either.
void StripFileExtension(std::string& result, const char* path)
{
    if (path)
        result = path;
    SetFileExtension(result, {}, true);
}

// In this and the following setters, force replaces an existing extension; without it "a.mp3"
// keeps its own and only a path like "a" gains the new one.
void SetExtHDP(std::string& path, bool force) { SetFileExtension(path, ".HDP", force); }
void SetExtRAP(std::string& path, bool force) { SetFileExtension(path, ".RAP", force); }
void SetExtWAV(std::string& path, bool force) { SetFileExtension(path, ".WAV", force); }
void SetExtMID(std::string& path, bool force) { SetFileExtension(path, ".MID", force); }
void SetExtDSQ(std::string& path, bool force) { SetFileExtension(path, ".DSQ", force); }
void SetExtDIP(std::string& path, bool force) { SetFileExtension(path, ".DIP", force); }
void SetExtASC(std::string& path, bool force) { SetFileExtension(path, ".ASC", force); }
void SetExtAVI(std::string& path, bool force) { SetFileExtension(path, ".AVI", force); }
void SetExtWMV(std::string& path, bool force) { SetFileExtension(path, ".wmv", force); }
void SetExtAIF(std::string& path, bool force) { SetFileExtension(path, ".aif", force); }
void SetExtWMA(std::string& path, bool force) { SetFileExtension(path, ".WMA", force); }
void SetExtTAK(std::string& path, bool force) { SetFileExtension(path, ".TAK", force); }

} // namespace vistrel
