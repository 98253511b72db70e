#include "explorer/PathAbbreviation.h"

#include <vector>

namespace vistrel {

namespace {

// Byte offsets of the characters of `text`, and its byte length at the end.
std::vector<size_t> CharacterStarts(const std::string& text)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

// Character indices above 1 that hold `separator`. Indices 0 and 1 never
// count, so the two backslashes of a UNC head stay in the head.
std::vector<size_t> SeparatorsOf(const std::string& path, const std::vector<size_t>& starts, char separator)
{
    std::vector<size_t> found;
    for (size_t c = 2; c + 1 < starts.size(); ++c)
        if (path[starts[c]] == separator)
            found.push_back(c);
    return found;
}

}  // namespace

std::string AbbreviatePath(std::string path, int maxLength, bool cutAtEnd)
{
    const std::vector<size_t> starts = CharacterStarts(path);
    const int n = int(starts.size()) - 1;
    if (n <= maxLength)
        return path;
    const int keep = maxLength > 3 ? maxLength - 3 : 0;
    auto head = [&](int characters) { return path.substr(0, starts[size_t(characters)]); };
    auto tailFrom = [&](int character) { return path.substr(starts[size_t(character)]); };
    if (cutAtEnd)
        return head(keep) + "...";
    std::vector<size_t> separators = SeparatorsOf(path, starts, '\\');
    if (separators.empty())
        separators = SeparatorsOf(path, starts, '/');
    if (separators.size() < 2)
        return "..." + tailFrom(n - keep);
    const int first = int(separators.front());
    size_t e = separators.size() - 1;
    auto candidate = [&](size_t index) { return first + 1 + (n - int(separators[index])); };
    while (e > 1 && candidate(e) < keep)
        --e;
    return head(first + 1) + "..." + tailFrom(int(separators[e]));
}

}  // namespace vistrel
