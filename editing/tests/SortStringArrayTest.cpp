/*
 * Checks a sort that orders file names by extension while a second array of attributes moves along
 * with them, and a search over lists of names. One helper copies a listing, sorts the copy and
 * returns both arrays, so a test can compare names and attributes entry by entry. The same string
 * array is then filled through its sorted insert, which orders by name instead of by extension.
 */
#include "editing/SortStringArray.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

    struct Listing {
        std::vector<std::string> names;
        std::vector<uint32_t> attributes;
    };

    // The sort changes both arrays in place, so it runs on copies and the input can be reused with
    // other patterns, as the loop in the first test does. The attribute at an index belongs to the
    // name at the same index, before and after.
    Listing Sorted(const Listing& in, const std::vector<std::string>* patterns)
    {
        CSortStringArray names;
        for (const std::string& n : in.names)
            names.Add(n);
        std::vector<uint32_t> attributes = in.attributes;
        SortByExtension(names, patterns, attributes);
        return { names.Items(), attributes };
    }

    TEST(SortStringArray, FileListOrderGroupsByExtensionAndFilters)
    {
        const Listing folder { { "c", "b.txt", "dir", "A.jpg" }, { 1, 2, kAttributeDirectory, 4 } };
        const std::vector<std::string> all { "*.*" };
        // No patterns and the single pattern "*.*" must give the same listing, and "*.*" must keep
        // "c" and "dir" although they have no dot. The cast gives both elements of the braced list
        // one type, without which the loop does not compile.
        for (const std::vector<std::string>* patterns : { (const std::vector<std::string>*)nullptr, &all }) {
            const Listing sorted = Sorted(folder, patterns);
            EXPECT_EQ(sorted.names, (std::vector<std::string> { "dir", "b.txt", "A.jpg", "c" }));
            EXPECT_EQ(sorted.attributes, (std::vector<uint32_t> { kAttributeDirectory, 2, 4, 1 }));
        }

        const std::vector<std::string> pictures { "*.jpg", "*.png" };
        // "x.txt" matches no pattern and goes together with its attribute 7, while "sub" stays
        // because its attribute marks it as a directory. "b.PNG" passes "*.png", so patterns
        // ignore case.
        const Listing mixed { { "x.txt", "b.PNG", "a.jpg", "sub", "c.jpg" }, { 7, 8, 9, kAttributeDirectory, 10 } };
        const Listing filtered = Sorted(mixed, &pictures);
        EXPECT_EQ(filtered.names, (std::vector<std::string> { "sub", "b.PNG", "a.jpg", "c.jpg" }));
        EXPECT_EQ(filtered.attributes, (std::vector<uint32_t> { kAttributeDirectory, 8, 9, 10 }));

        const Listing one = Sorted({ { "only.txt" }, { 5 } }, nullptr);
        EXPECT_EQ(one.names, (std::vector<std::string> { "only.txt" }));
        EXPECT_EQ(one.attributes, (std::vector<uint32_t> { 5 }));
    }

    TEST(SortStringArray, SearchesExactlyOrByContentIgnoringCase)
    {
        const std::vector<std::string> files { "/a/Song.wav", "/a/song.WAV.h0", "/b/other.avi" };
        EXPECT_EQ(FindInStringArray(files, "/A/SONG.WAV", 0, true), 0);
        // The search starts at index 1, behind the match at 0. Entry 1 only begins with the text,
        // which is not enough for an exact search, so the result is -1.
        EXPECT_EQ(FindInStringArray(files, "/A/SONG.WAV", 1, true), -1);
        EXPECT_EQ(FindInStringArray(files, "song.wav", 1, false), 1);
        EXPECT_EQ(FindInStringArray(files, "AVI", 0, false), 2);
        // A start index of 5 lies behind the last of three entries and gives -1 like any failed
        // search.
        EXPECT_EQ(FindInStringArray(files, "x", 5, false), -1);

        CSortStringArray names;
        // "b" and "B" compare as equal, yet both are kept: the one inserted first stays in front.
        EXPECT_EQ(names.InsertAllSorted({ "b", "A", "c", "B" }), 4);
        EXPECT_EQ(names.Items(), (std::vector<std::string> { "A", "b", "B", "c" }));
    }

} // namespace
} // namespace vistrel
