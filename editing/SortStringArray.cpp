/*
 * Keeps string lists in an order that ignores case, groups file names by extension and searches
 * string arrays. CompareNoCase decides the order for both the insertions and the exchange sorts.
 * SortByExtension carries names, attributes and keys as parallel arrays, so a swap or removal in
 * one must be repeated in the others. It sorts by name first and by group afterwards, and the
 * second sort keeps the first one's order among equal keys.
 */
#include "editing/SortStringArray.h"

#include <algorithm>
#include <cctype>

namespace vistrel {

namespace {

    std::string Upper(std::string text)
    {
        // The cast matters: toupper is undefined for negative char values other than EOF.
        for (char& c : text)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }

    // The text from the last '.' on (with the dot); empty without one.
    std::string ExtensionOf(const std::string& name)
    {
        // Only the last dot counts: "a.tar.gz" gives ".gz", and a name that starts with its only
        // dot is all extension.
        const size_t dot = name.rfind('.');
        return dot == std::string::npos ? std::string() : name.substr(dot);
    }

    bool IsDirectory(const std::string& name, uint32_t attributes)
    {
        return (attributes & kAttributeDirectory) || name == "." || name == "..";
    }

    // The extension a pattern stands for ("*.jpg" -> ".jpg"); its whole
    // text when it has no dot.
    std::string PatternExtension(const std::string& pattern)
    {
        // "*.*" becomes ".*" and "*" stays "*", the two forms SortByExtension tests for.
        const std::string extension = ExtensionOf(pattern);
        return extension.empty() ? pattern : extension;
    }

} // namespace

int CompareNoCase(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one text is the start of the other, the shorter comes first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CSortStringArray::InsertSorted(const std::string& text)
{
    // The list must already be sorted, since the scan stops at the first larger item. Equal texts
    // are kept, the new one after the old.
    size_t i = 0;
    while (i < m_items.size() && CompareNoCase(m_items[i], text) <= 0)
        ++i;
    m_items.insert(m_items.begin() + std::ptrdiff_t(i), text);
    return int(i);
}

int CSortStringArray::InsertAllSorted(const std::vector<std::string>& others)
{
    // `others` must not be this list's own items, because inserting can move them during the loop.
    for (const std::string& s : others)
        InsertSorted(s);
    return int(others.size());
}

void CSortStringArray::Sort()
{
    if (m_items.size() < 2)
        return;
    bool swapped = true;
    while (swapped) {
        swapped = false;
        // SwapIfGreater stands first so that it runs for every pair; after `swapped ||` it would
        // be skipped once a swap had happened.
        for (int n = 0; n + 1 < int(m_items.size()); ++n)
            swapped = SwapIfGreater(n) || swapped;
    }
}

bool CSortStringArray::SwapIfGreater(int n)
{
    // Equal neighbours are not swapped, which keeps their order and lets the sort end.
    if (n < 0 || n + 1 >= int(m_items.size()) || CompareNoCase(m_items[size_t(n)], m_items[size_t(n) + 1]) <= 0)
        return false;
    SwapElements(n, n + 1);
    return true;
}

void CSortStringArray::SwapElements(int i, int j)
{
    if (i < 0 || j < 0 || i >= int(m_items.size()) || j >= int(m_items.size()))
        return;
    std::swap(m_items[size_t(i)], m_items[size_t(j)]);
}

void SortByExtension(CSortStringArray& names, const std::vector<std::string>* patterns,
    std::vector<uint32_t>& attributes)
{
    // Names without an attribute get 0, so only "." and ".." among them count as directories.
    attributes.resize(size_t(names.GetSize()), 0);
    auto swapBoth = [&](int i) {
        names.SwapElements(i, i + 1);
        std::swap(attributes[size_t(i)], attributes[size_t(i) + 1]);
    };
    // 1. Alphabetical, the attributes following their names.
    for (bool swapped = names.GetSize() >= 2; swapped;) {
        swapped = false;
        for (int i = 0; i + 1 < names.GetSize(); ++i)
            if (CompareNoCase(names[i], names[i + 1]) > 0) {
                swapBoth(i);
                swapped = true;
            }
    }
    // 2. Ordering mode groups by every extension found; filter mode keeps
    // only the patterns' extensions.
    bool ordering = !patterns || patterns->empty();
    // A lone catch-all pattern means no filtering; in a longer list no such test is made.
    if (patterns && patterns->size() == 1) {
        const std::string only = PatternExtension((*patterns)[0]);
        ordering = only == "*" || only == ".*";
    }
    CSortStringArray extensions;
    if (ordering) {
        for (int i = 0; i < names.GetSize(); ++i) {
            const std::string extension = ExtensionOf(names[i]);
            // A folder named "photos.old" must not create a group.
            if (IsDirectory(names[i], attributes[size_t(i)]) || extension.empty())
                continue;
            const auto& have = extensions.Items();
            // ".JPG" and ".jpg" share one group.
            if (std::none_of(have.begin(), have.end(),
                    [&](const std::string& e) { return CompareNoCase(e, extension) == 0; }))
                extensions.InsertSorted(extension);
        }
        extensions.Sort();
        // Index 0 is for names without an extension; as the smallest key it puts them last.
        extensions.Items().insert(extensions.Items().begin(), std::string());
    }
    // 3. The key of each name: directories -1, files the index of their group.
    std::vector<uint32_t> keys;
    // The index advances only past kept names, since a removal moves the next name into the same
    // place.
    for (int i = 0; i < names.GetSize();) {
        if (IsDirectory(names[i], attributes[size_t(i)])) {
            // As unsigned this is the largest value, above any group index. Directories are tested
            // before the patterns, so filtering does not remove them.
            keys.push_back(uint32_t(-1));
            ++i;
            continue;
        }
        const std::string extension = ExtensionOf(names[i]);
        int key = -1;
        if (ordering) {
            for (int k = 0; k < extensions.GetSize() && key < 0; ++k)
                if (CompareNoCase(extensions[k], extension) == 0)
                    key = k;
            keys.push_back(uint32_t(std::max(key, 0)));
            ++i;
            continue;
        }
        // The first matching pattern gives the key; a file without an extension matches none.
        for (size_t k = 0; k < patterns->size() && key < 0; ++k)
            if (!extension.empty() && CompareNoCase(PatternExtension((*patterns)[k]), extension) == 0)
                key = int(k);
        // No key is stored for a removed name, so the three arrays stay aligned.
        if (key < 0) {
            names.RemoveAt(i);
            attributes.erase(attributes.begin() + i);
            continue;
        }
        keys.push_back(uint32_t(key));
        ++i;
    }
    // 4. Larger keys first (directories, as the largest, lead); the
    // alphabetical order stays inside a group.
    for (bool swapped = names.GetSize() >= 2; swapped;) {
        swapped = false;
        // Extension groups come out in reverse: a.jpg (1), b.png (2), readme (0) and a folder end
        // as folder, b.png, a.jpg, readme. In filter mode the last pattern's files lead.
        for (int i = 0; i + 1 < names.GetSize(); ++i)
            if (keys[size_t(i)] < keys[size_t(i) + 1]) {
                swapBoth(i);
                std::swap(keys[size_t(i)], keys[size_t(i) + 1]);
                swapped = true;
            }
    }
}

int FindInStringArray(const std::vector<std::string>& array, const std::string& text, int start, bool exact)
{
    if (start < 0 || start >= int(array.size()))
        return -1;
    const std::string wanted = Upper(text);
    for (int i = start; i < int(array.size()); ++i) {
        const std::string element = Upper(array[size_t(i)]);
        // In a partial search an empty text matches the element at `start`.
        if (exact ? element == wanted : element.find(wanted) != std::string::npos)
            return i;
    }
    return -1;
}

} // namespace vistrel
