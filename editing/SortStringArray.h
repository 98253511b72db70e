#pragma once
// A string array with sorting: sorted insertion, a bubble sort, and the
// file-list order (directories first, files grouped by extension, filtered
// by a pattern list) with a companion array of file attributes kept in
// step. All comparisons ignore case (ASCII letters).
//
// Thread: the thread that owns the array.

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

/// The attribute bit of a directory in the companion array.
constexpr uint32_t kAttributeDirectory = 0x10;

/// A string array in case-insensitive order, kept by sorted insertion.
class CSortStringArray {
public:
    /// Inserts before the first element that compares greater (after equal
    /// ones); returns the index.
    int InsertSorted(const std::string& text);
    int InsertSortedText(const char* text) { return InsertSorted(text ? text : ""); }
    /// InsertSorted for each of `others` in order; gives their count.
    int InsertAllSorted(const std::vector<std::string>& others);
    /// Neighbour swaps until a pass swaps nothing.
    void Sort();
    /// Swaps elements n and n + 1 when n compares greater; true when swapped.
    bool SwapIfGreater(int n);
    void SwapElements(int i, int j);

    int GetSize() const { return int(m_items.size()); }
    const std::string& operator[](int i) const { return m_items[size_t(i)]; }
    const std::vector<std::string>& Items() const { return m_items; }
    std::vector<std::string>& Items() { return m_items; }
    void Add(const std::string& text) { m_items.push_back(text); }
    void RemoveAt(int i) { m_items.erase(m_items.begin() + i); }
    void RemoveAll() { m_items.clear(); }

private:
    std::vector<std::string> m_items;
};

/// The order of the array: a case-insensitive comparison (<0, 0, >0).
int CompareNoCase(const std::string& a, const std::string& b);

/// Sorts `names` and `attributes` (one per name) together for a file list.
/// Without patterns, or with the one pattern "*" or "*.*": directories
/// first, then the files grouped by extension in descending order of the
/// extension (files without an extension last), alphabetical inside each
/// group. With other patterns ("*.jpg"): directories first, then the files
/// grouped by the pattern their extension matches, last pattern first;
/// files that match none are removed with their attribute.
void SortByExtension(CSortStringArray& names, const std::vector<std::string>* patterns,
    std::vector<uint32_t>& attributes);

/// The first index from `start` on whose element equals `text` (`exact`)
/// or contains it, ignoring case; -1 when none.
int FindInStringArray(const std::vector<std::string>& array, const std::string& text, int start, bool exact);

} // namespace vistrel
