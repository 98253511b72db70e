/*
 * Checks how paths are taken apart, put together, cleaned of unwanted characters and given another
 * extension. The central rule is that a folder part keeps its final slash and an extension keeps
 * its dot, so plain joining restores the path. The splitting cases run as a parameterized table,
 * one test per record; the other tests loop over local tables or call the functions directly. The
 * functions that change a string do so in place, so those tests work on a fresh copy for each
 * case.
 */
#include "engine/core/Paths.h"

#include <gtest/gtest.h>

#include <string>

namespace vistrel {
namespace {

    struct SplitCase {
        const char* name;
        const char* path;
        const char* folder;
        const char* file;
        const char* extension;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
    // An extension starts at the last dot behind the last slash. "a/b.tar.gz" thus gives "a/",
    // "b.tar" and ".gz", while the dot in "/my.folder/readme" belongs to the folder and leaves the
    // extension empty.
    const SplitCase kSplitCases[] = {
        { "FolderNameExtension", "/home/me/show.dsq", "/home/me/", "show", ".dsq" },
        { "LastDotStartsExtension", "a/b.tar.gz", "a/", "b.tar", ".gz" },
        { "DotInFolderOnly", "/my.folder/readme", "/my.folder/", "readme", "" },
        { "BareName", "take", "", "take", "" },
        { "FolderOnly", "/home/me/", "/home/me/", "", "" },
        { "LeadingDotIsExtension", "/home/.rc", "/home/", "", ".rc" },
        { "Empty", "", "", "", "" },
    };

    class SplitPathTable : public ::testing::TestWithParam<SplitCase> { };

    TEST_P(SplitPathTable, SplitsAndPutsTogetherAgain)
    {
        const SplitCase& c = GetParam();
        PathParts const parts = SplitPath(c.path);
        EXPECT_EQ(parts.folder, c.folder);
        EXPECT_EQ(parts.name, c.file);
        EXPECT_EQ(parts.extension, c.extension);
        // The way back has to be exact for each record, also for the empty path and for a folder
        // alone, where no stray slash or dot may appear.
        EXPECT_EQ(MakePath(parts), c.path);
        EXPECT_EQ(GetFolderOfPath(c.path), c.folder);
        EXPECT_EQ(GetFileNameOfPath(c.path), std::string(c.file) + c.extension);
    }

    // GoogleTest wants these names unique and made of letters, digits or underscores, so a new
    // record's name must keep to that.
    INSTANTIATE_TEST_SUITE_P(Paths, SplitPathTable, ::testing::ValuesIn(kSplitCases),
        [](const auto& info) { return std::string(info.param.name); });

    // Missing marks are added and existing ones are not doubled. An empty folder gets no
    // separator, so a relative name stays relative.
    TEST(Paths, MakePathAddsTheSeparatorAndTheDot)
    {
        EXPECT_EQ(MakePath({ "/a", "b", "wav" }), "/a/b.wav");
        EXPECT_EQ(MakePath({ "", "b", ".wav" }), "b.wav");
    }

    // The last part is folder even if it looks like a file: "show.d" is not split into name and
    // extension, with or without the final slash.
    TEST(Paths, SplitFolderPathPutsTheWholeFolderInTheFolderPart)
    {
        for (const char* folder : { "/home/me/show.d", "/home/me/show.d/" }) {
            SCOPED_TRACE(folder);
            PathParts const parts = SplitFolderPath(folder);
            EXPECT_EQ(parts.folder, "/home/me/show.d/");
            EXPECT_EQ(parts.name, "");
            EXPECT_EQ(parts.extension, "");
        }
    }

    TEST(Paths, BuildPathAddsOneSeparator)
    {
        struct Case {
            const char* folder;
            const char* name;
            const char* want;
        };
        // An empty folder gives "/a.wav" here, whereas MakePath leaves the slash out in that case.
        // The two are not interchangeable for relative names.
        const Case cases[] = {
            { "/home/me", "a.wav", "/home/me/a.wav" },
            { "/home/me/", "a.wav", "/home/me/a.wav" },
            { "", "a.wav", "/a.wav" },
            { "/", "a.wav", "/a.wav" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(BuildPath(c.folder, c.name), c.want) << c.folder;
    }

    TEST(Paths, StripBadFileNameCharsKeepsTheRestInOrder)
    {
        struct Case {
            const char* name;
            std::string text;
            const char* want;
        };
        // The digits in the second record separate the characters to be removed, so the result
        // shows which one survived if it fails. Bytes of 0x80 and above have to stay; where char
        // is signed they are negative, and a plain comparison with the blank would remove them as
        // control characters.
        const Case cases[] = {
            { "ColonQuestionDot", "a:b?c.d", "abcd" },
            { "EveryBadCharacter", "1\"2*3.4/5:6<7>8?9\\0|!", "1234567890!" },
            { "ControlAndDelete", std::string("x\x01y\x1fz\x7f") + "w", "xyzw" },
            { "Utf8Kept", "Caf\xC3\xA9 \xC2\xB0", "Caf\xC3\xA9 \xC2\xB0" },
            { "BlanksKept", "my show", "my show" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::string text = c.text;
            StripBadFileNameChars(text);
            EXPECT_EQ(text, c.want);
            std::string buffer = c.text;
            // Runs the char* overload on the same input. It shortens the text by moving the
            // terminator and cannot change the string's own size, hence the comparison through
            // c_str().
            StripBadFileNameChars(buffer.data());
            EXPECT_STREQ(buffer.c_str(), c.want);
        }
        // Passes by returning: a null buffer is allowed and does nothing.
        StripBadFileNameChars(static_cast<char*>(nullptr));
    }

    TEST(Paths, SetFileExtensionKeepsOrReplacesByForce)
    {
        struct Case {
            const char* name;
            const char* path;
            bool force;
            const char* want;
        };
        // In the fourth record ".txt" goes first as the extension, then the remaining name
        // "sum:mer?.x" loses its colon, question mark and dot, which gives "summerx" and finally
        // "summerx.DSQ". The folder is not cleaned, so the dot in "/my.shows" stays.
        const Case cases[] = {
            { "NoExtensionGetsOne", "/shows/summer", false, "/shows/summer.DSQ" },
            { "OtherExtensionKept", "/shows/summer.txt", false, "/shows/summer.txt" },
            { "OtherExtensionForced", "/shows/summer.txt", true, "/shows/summer.DSQ" },
            { "BadCharactersLeaveTheName", "/shows/sum:mer?.x.txt", true, "/shows/summerx.DSQ" },
            { "DotInFolderLeftAlone", "/my.shows/summer", false, "/my.shows/summer.DSQ" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::string path = c.path;
            SetExtDSQ(path, c.force);
            EXPECT_EQ(path, c.want);
        }
    }

    TEST(Paths, EachExtensionSetterUsesItsOwnSpelling)
    {
        struct Case {
            void (*set)(std::string&, bool);
            const char* want;
        };
        // Upper and lower case are part of the contract: "wmv" and "aif" are small, the others are
        // capitals. On a case-sensitive file system another spelling names another file.
        const Case cases[] = {
            { SetExtHDP, "a.HDP" },
            { SetExtRAP, "a.RAP" },
            { SetExtWAV, "a.WAV" },
            { SetExtMID, "a.MID" },
            { SetExtDSQ, "a.DSQ" },
            { SetExtDIP, "a.DIP" },
            { SetExtASC, "a.ASC" },
            { SetExtAVI, "a.AVI" },
            { SetExtWMV, "a.wmv" },
            { SetExtAIF, "a.aif" },
            { SetExtWMA, "a.WMA" },
            { SetExtTAK, "a.TAK" },
        };
        for (const Case& c : cases) {
            std::string path = "a.x";
            c.set(path, true);
            EXPECT_EQ(path, c.want);
        }
    }

    TEST(Paths, StripFileExtensionCopiesThenCutsTheExtension)
    {
        std::string result = "old";
        StripFileExtension(result, "/shows/summer.dsq");
        EXPECT_EQ(result, "/shows/summer");
        // With a null source the function works on what the result already holds. There is no
        // extension left here, so nothing changes; the call on "take.raw" below shows the cut in
        // place.
        StripFileExtension(result, nullptr);
        EXPECT_EQ(result, "/shows/summer");
        result = "/shows/take.raw";
        StripFileExtension(result, nullptr);
        EXPECT_EQ(result, "/shows/take");
    }

} // namespace
} // namespace vistrel
