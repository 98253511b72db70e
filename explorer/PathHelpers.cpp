#include "explorer/PathHelpers.h"

#include <strings.h>

namespace vistrel {

void CollapseRepeatedChar(std::string& text, char ch)
{
    if (text.size() > 259)
        text.resize(259);
    if (ch == 0)
        return;
    std::string out;
    for (char c : text)
        if (!(c == ch && !out.empty() && out.back() == ch))
            out += c;
    text = out;
}

void LowerCaseInPlace(std::string& text)
{
    // Only ASCII letters change, so the bytes of multi-byte UTF-8 characters stay intact.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
}

bool MatchWildcard(const std::string& patternIn, const std::string& nameIn, bool caseSensitive)
{
    if (patternIn == "*")
        return true;
    std::string pattern = patternIn;
    // The name is cut to the same 259 characters as the pattern, so a tail is compared with the
    // end of the cut name.
    std::string name = nameIn.substr(0, 259);
    CollapseRepeatedChar(pattern, '*');
    if (!caseSensitive) {
        LowerCaseInPlace(pattern);
        LowerCaseInPlace(name);
    }
    const size_t firstStar = pattern.find('*');
    // Without a star this is a prefix test: "kick" matches "kick01.wav", and an empty pattern
    // matches every name.
    if (firstStar == std::string::npos)
        return name.compare(0, pattern.size(), pattern) == 0;
    const size_t lastStar = pattern.rfind('*');
    const std::string head = pattern.substr(0, firstStar);
    const std::string tail = pattern.substr(lastStar + 1);
    // The length test comes first: it stops head and tail from sharing characters ("ab*ba" must
    // not match "aba") and keeps the subtraction below from wrapping.
    if (head.size() + tail.size() > name.size() || name.compare(0, head.size(), head) != 0
        || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    size_t at = head.size();
    const size_t end = name.size() - tail.size();
    size_t piece = firstStar + 1;
    while (piece < lastStar) {
        const size_t next = pattern.find('*', piece);
        const std::string text = pattern.substr(piece, next - piece);
        // Taking the leftmost hit leaves the most room for later pieces. For "a*b*c" on "aXbYc"
        // the search starts at 1, finds "b" at 2 and goes on from 3; a piece must end by 4, where
        // the tail begins.
        const size_t found = name.find(text, at);
        if (found == std::string::npos || found + text.size() > end)
            return false;
        at = found + text.size();
        piece = next + 1;
    }
    return true;
}

bool SplitToStringArray(const std::string& text, char separator, std::vector<std::string>& items)
{
    if (text.empty())
        return false;
    size_t start = text[0] == separator ? 1 : 0;
    bool added = false;
    bool sawSeparator = false;
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] == separator) {
            items.push_back(text.substr(start, i - start));
            added = true;
            sawSeparator = true;
            start = i + 1;
        }
    }
    const std::string rest = text.substr(start);
    // Text with no separator at all is one item, even if it is a single character.
    if (!sawSeparator && start == 0) {
        items.push_back(rest);
        return true;
    }
    // "ab;;c" gives "ab" and an empty item but drops "c", while ";x" keeps "x" because no
    // separator follows the skipped leading one.
    if (rest.size() >= 2 || (!sawSeparator && !rest.empty())) {
        items.push_back(rest);
        added = true;
    }
    return added;
}

std::string GetPathRoot(const std::string& path)
{
    if (path.size() < 3)
        return "";
    if (strncasecmp(path.c_str(), "ftp://", 6) == 0)
        return "";
    if (path[0] == '/')
        return "/";
    if (path[0] == '\\' && path[1] == '\\') {
        // Counting starts after the two leading backslashes; the second one found closes the
        // share, so "\\nas\mix\a.wav" gives "\\nas\mix\".
        int found = 0;
        for (size_t i = 2; i < path.size() && i < 259; ++i)
            if (path[i] == '\\' && ++found == 2)
                return path.substr(0, i + 1);
        return "";
    }
    return path[1] == ':' ? path.substr(0, 2) : "";
}

bool IsValidItemName(const std::string& name)
{
    return name.find_first_of("\\/:=?<>|") == std::string::npos;
}

std::string AppendPathSeparator(const std::string& path)
{
    const bool ftp = strncasecmp(path.c_str(), "ftp://", 6) == 0;
    const char separator = (ftp || (!path.empty() && path[0] == '/')) ? '/' : '\\';
    if (!path.empty() && path.back() == separator)
        return path;
    return path + separator;
}

} // namespace vistrel
