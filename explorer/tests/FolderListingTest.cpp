/*
 * Checks how a folder becomes rows in the explorer's list: which files pass the patterns, which
 * image each row gets, how rows are sorted and what their cells show. The listing tests put real
 * files in a temporary folder, call ListLocalFolder and sort before comparing, while the sorting
 * tests build rows in memory through the fixture. The last two tests cover the pure helpers for
 * file types, special folders, wildcards, lists and path roots.
 */
#include "explorer/FileTypes.h"
#include "explorer/FolderListing.h"
#include "explorer/ItemKinds.h"
#include "explorer/PathHelpers.h"
#include "explorer/tests/ShellCommandSupport.h"
#include "platform/win/Registry.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

using testing::Sh;

// Reduces rows to their labels in row order, so that one comparison checks both the content and
// the sorting.
std::vector<std::string> Labels(const ListRows& rows)
{
    std::vector<std::string> labels;
    for (const auto& row : rows)
        labels.push_back(row->Label());
    return labels;
}

class FolderListing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.path().toStdString();
    }
    // Builds a row from made-up find data without creating a file, so that a test can choose size
    // and time freely.
    std::unique_ptr<ListedItem> File(const std::string& name, uint64_t size, int64_t time)
    {
        auto data = NewFindData(name);
        data->attributes = FILE_ATTRIBUTE_NORMAL;
        data->size = size;
        data->lastWriteTime = time;
        return std::make_unique<ListedItem>(root.string(), std::move(data), 26, -1);
    }
    std::unique_ptr<ListedItem> Folder(const std::string& name, int64_t time)
    {
        auto data = NewFindData(name);
        data->attributes = FILE_ATTRIBUTE_DIRECTORY;
        data->lastWriteTime = time;
        return std::make_unique<ListedItem>(root.string(), std::move(data), 7, -1);
    }
    QTemporaryDir m_dir;
    fs::path root;
};

TEST_F(FolderListing, FoldersFirstThenOnlyTheMediaFiles)
{
    // Opens a shell quote that each command below closes after its file name.
    const std::string q = "'" + root.string() + "/";
    ASSERT_EQ(Sh("sox -n -r 44100 -c 2 " + q + "tone.wav' synth 0.2 sine 440"), 0);
    ASSERT_EQ(Sh("convert -size 32x24 xc:red " + q + "Photo.JPG'"), 0);
    ASSERT_EQ(Sh("ffmpeg -v quiet -f lavfi -i sine=d=0.2 -c:a libmp3lame " + q + "song.mp3'"), 0);
    std::ofstream(root / "notes.txt") << "hello";
    fs::create_directories(root / "zeta");
    fs::create_directories(root / "Alpha");

    ListRows rows;
    const xAppPath location(root.string(), ThisComputer);
    ASSERT_TRUE(ListLocalFolder(location, GetListPatterns(location, "*.*", false, {}), {}, rows));
    // The file system promises no order, so the rows are sorted before they are compared.
    SortListRows(rows, SortNameUp);
    EXPECT_EQ(Labels(rows), (std::vector<std::string> { "Alpha", "zeta", "Photo.JPG", "song.mp3", "tone.wav" }));
    // Qualified because the fixture's own File and Folder methods hide the enumerators.
    EXPECT_EQ(rows[0]->Kind(), vistrel::Folder);
    EXPECT_EQ(rows[2]->Kind(), vistrel::File);

    // Here the third argument of GetListPatterns is true, which lets notes.txt in: 2 folders and 4
    // files make 6 rows.
    ListRows all;
    ASSERT_TRUE(ListLocalFolder(location, GetListPatterns(location, "*.*", true, {}), {}, all));
    EXPECT_EQ(all.size(), 6u);
    ListRows none;
    // A folder that cannot be listed gives false, which tells it from an empty one.
    EXPECT_FALSE(ListLocalFolder(xAppPath((root / "missing").string(), 0), { "*.*" }, {}, none));
}

TEST_F(FolderListing, AFileMatchingTwoPatternsIsOneRow)
{
    std::ofstream(root / "a.jpg");
    ListRows rows;
    // a.jpg fits both patterns and would appear twice if each pattern simply added its matches.
    ASSERT_TRUE(ListLocalFolder(xAppPath(root.string(), 0), { "*.jpg", "a*" }, {}, rows));
    EXPECT_EQ(Labels(rows), std::vector<std::string> { "a.jpg" });
}

TEST_F(FolderListing, EachFileRowTakesTheImageOfItsOwnExtension)
{
    win::HKEY key = nullptr;
    // Creates the .wav entry before the listing, so that it is there when the rows get their
    // images.
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CLASSES_ROOT, ".wav", &key), win::ERROR_SUCCESS);
    win::RegCloseKey(key);
    // The content is a bare "x" in every file, so an image can only come from the name.
    for (const char* name : { "tone.wav", "LOOP.WAV", "song.mp3", "more.mp3", "SETUP.EXE", "take.wav" })
        std::ofstream(root / name) << "x";

    ListRows rows;
    const xAppPath location(root.string(), ThisComputer);
    ASSERT_TRUE(ListLocalFolder(location, GetListPatterns(location, "*.*", true, {}), {}, rows));
    SortListRows(rows, SortNameUp);
    std::vector<std::pair<std::string, int>> images;
    for (const auto& row : rows)
        images.emplace_back(row->Label(), row->GetImage());
    // Extensions alternate in this order, so an image carried over from a neighbouring row would
    // show. LOOP.WAV and take.wav share 10, so case does not matter.
    EXPECT_EQ(images, (std::vector<std::pair<std::string, int>> { { "LOOP.WAV", 10 }, { "more.mp3", 26 },
                          { "SETUP.EXE", 19 }, { "song.mp3", 26 }, { "take.wav", 10 },
                          { "tone.wav", 10 } }));
    // The image stored in the row has to agree with the one worked out afresh from its kind and
    // path.
    for (const auto& row : rows)
        EXPECT_EQ(row->GetImage(), ImageForKind(row->Kind(), row->GetPath())) << row->Label();
}

TEST_F(FolderListing, SortKeysGiveTheirOrders)
{
    // One sort key and the labels it has to give. Folders come first under every key, and only the
    // name and time keys change their order among themselves.
    struct OrderCase {
        int key;
        std::vector<std::string> want;
    };
    // b.TXT and a.txt share an extension and a size; c.wav and d have equal
    // times: such ties follow the names.
    const OrderCase cases[] = {
        { SortNameUp, { "Pics", "zz", "a.txt", "b.TXT", "c.wav", "d" } },
        { SortNameDown, { "zz", "Pics", "d", "c.wav", "b.TXT", "a.txt" } },
        { SortTypeUp, { "Pics", "zz", "d", "a.txt", "b.TXT", "c.wav" } },
        { SortTypeDown, { "Pics", "zz", "c.wav", "a.txt", "b.TXT", "d" } },
        { SortSizeUp, { "Pics", "zz", "d", "a.txt", "b.TXT", "c.wav" } },
        { SortSizeDown, { "Pics", "zz", "c.wav", "a.txt", "b.TXT", "d" } },
        { SortNewestFirst, { "zz", "Pics", "a.txt", "c.wav", "d", "b.TXT" } },
        { SortOldestFirst, { "Pics", "zz", "b.TXT", "c.wav", "d", "a.txt" } },
    };
    // The rows are built anew in the same mixed order for each key, so no case profits from the
    // sorting of the one before. For SortSizeDown the sizes 900, 10, 10, 5 give c.wav, a.txt,
    // b.TXT, d: the tie stays in rising name order although the sizes fall.
    for (const OrderCase& c : cases) {
        ListRows rows;
        rows.push_back(File("c.wav", 900, 20));
        rows.push_back(File("d", 5, 20));
        rows.push_back(Folder("zz", 50));
        rows.push_back(File("b.TXT", 10, 10));
        rows.push_back(File("a.txt", 10, 30));
        rows.push_back(Folder("Pics", 40));
        SortListRows(rows, c.key);
        EXPECT_EQ(Labels(rows), c.want) << "key " << c.key;
    }
}

TEST_F(FolderListing, EqualRowsNeverCompareEqual)
{
    // The two rows differ in name alone, so every key has to fall back on it.
    const auto a = File("a.wav", 10, 5), b = File("b.wav", 10, 5);
    // Relies on the sort keys being consecutive numbers from SortNameUp to SortOldestFirst.
    for (int key = SortNameUp; key <= SortOldestFirst; ++key) {
        const int forward = CompareListRows(*a, *b, key);
        EXPECT_NE(forward, 0) << key;
        // Swapping the rows has to flip the sign, or a sort could not rely on the comparison.
        EXPECT_EQ(CompareListRows(*b, *a, key), -forward) << key;
        // Under SortNameDown the name is the key itself, so b.wav comes first; elsewhere it only
        // breaks the tie, in rising order.
        if (key != SortNameDown) {
            EXPECT_LT(forward, 0) << key;
        }
    }
}

TEST_F(FolderListing, ColumnClicksTurnTheOrderRound)
{
    // A click on the column already sorted by reverses it; a click on another column starts with
    // that column's rising order.
    EXPECT_EQ(NextSortKey(SortNameUp, 0), SortNameDown);
    EXPECT_EQ(NextSortKey(SortNameDown, 0), SortNameUp);
    EXPECT_EQ(NextSortKey(SortNameUp, 2), SortSizeUp);
    EXPECT_EQ(NextSortKey(SortSizeUp, 2), SortSizeDown);
    EXPECT_EQ(NextSortKey(SortTypeDown, 1), SortTypeUp);
    // Column 1001 switches between the two time orders.
    EXPECT_EQ(NextSortKey(SortNewestFirst, 1001), SortOldestFirst);
    // A column without a sort order of its own leaves the key unchanged.
    EXPECT_EQ(NextSortKey(SortSizeDown, 5), SortSizeDown);
}

TEST_F(FolderListing, DetailsCellsShowGroupedSizes)
{
    ASSERT_EQ(Sh("dd if=/dev/zero of='" + (root / "CLIP.WAV").string() + "' bs=1 count=1234567 status=none"), 0);
    ListRows rows;
    ASSERT_TRUE(ListLocalFolder(xAppPath(root.string(), 0), { "*.wav" }, {}, rows));
    ASSERT_EQ(rows.size(), 1u);
    // A name all in capitals is shown with only its first letter large. The last argument decides
    // about the extension: 0 drops it, 2 keeps it in small letters.
    EXPECT_EQ(GetCellText(*rows[0], 0, 0), "Clip");
    EXPECT_EQ(GetCellText(*rows[0], 0, 2), "Clip.wav");
    EXPECT_EQ(GetCellText(*rows[0], 1, 0), "WAV");
    EXPECT_EQ(GetCellText(*rows[0], 2, 0), "1,234,567");
    EXPECT_EQ(FormatGroupedSize(0), "0");
    // Three digits get no comma; the first one appears at 1000.
    EXPECT_EQ(FormatGroupedSize(999), "999");
    EXPECT_EQ(FormatGroupedSize(1000), "1,000");
    EXPECT_EQ(FormatGroupedSize(5368709120u), "5,368,709,120");
}

TEST(FileTypes, ListTypesAndPatterns)
{
    EXPECT_EQ(std::string(kKnownExtensions).size(), 211u);
    // 0 is a valid code and -1 means unknown, so callers have to test for a negative value, not
    // for zero.
    EXPECT_EQ(GetFileTypeCode("a.wav"), 0);
    EXPECT_EQ(GetFileTypeCode("x.MP"), 4);
    EXPECT_EQ(GetFileTypeCode("clip.AVI"), 38);
    EXPECT_EQ(GetFileTypeCode("b.vob"), 93);
    EXPECT_EQ(GetFileTypeCode("t.cda"), 131);
    EXPECT_EQ(GetFileTypeCode("t.tpt"), 151);
    EXPECT_EQ(GetFileTypeCode("t.tak"), 187);
    EXPECT_EQ(GetFileTypeCode("t.afx"), 191);
    EXPECT_EQ(GetFileTypeCode("t.ifx"), 195);
    EXPECT_EQ(GetFileTypeCode("notes.txt"), -1);
    // Kinds read by the program that the string lacks: the type of their group.
    for (const char* name : { "a.mp4", "a.MKV", "a.webm", "a.m4v", "a.ts" })
        EXPECT_EQ(GetFileTypeCode(name), GetFileTypeCode("a.avi")) << name;
    EXPECT_EQ(GetFileTypeCode("a.png"), GetFileTypeCode("a.bmp"));
    for (const char* name : { "a.ogg", "a.flac", "a.oga", "a.m4a", "a.aac" })
        EXPECT_EQ(GetFileTypeCode(name), GetFileTypeCode("a.mp3")) << name;
    EXPECT_EQ(GetFileTypeCode("a.midi"), GetFileTypeCode("a.mid"));
    SpecialFolders folders;
    folders.audioEffects = "/p/AudioEffects/";
    folders.videoEffects = "/p/VideoEffects/";
    folders.titles = "/p/Titles/";
    // The folder is recognised despite its small letters and missing final slash.
    EXPECT_EQ(GetFolderPattern("/p/audioeffects", folders), "*.afx;*.tak");
    // The special pattern holds for the folder itself; a subfolder such as Mix falls back to the
    // media pattern.
    EXPECT_EQ(GetFolderPattern("/p/VideoEffects/Mix", folders), kMediaPattern);
    // The same subfolder name is hidden inside the effects folder and shown elsewhere, so the
    // parent decides.
    EXPECT_FALSE(IsSubfolderShown("/p/AudioEffects", "Vorschau-MP3s", folders));
    EXPECT_TRUE(IsSubfolderShown("/p/Music", "Vorschau-MP3s", folders));
    EXPECT_FALSE(IsSubfolderShown("/p/VideoEffects/", "Icons", folders));
    EXPECT_TRUE(IsSubfolderShown("/p/VideoEffects/", "Mix", folders));
    EXPECT_TRUE(IsFileShown("/p/titles/", "a.tpt", folders));
    EXPECT_FALSE(IsFileShown("/p/titles/", "a.jpg", folders));
    // A file type shown in the titles folder is hidden in its icons subfolder.
    EXPECT_FALSE(IsFileShown("/p/titles/icons/", "a.tpt", folders));
    EXPECT_EQ(GetDisplayName("loop.wav", 0), "loop");
    EXPECT_EQ(GetDisplayName("loop.wav", 2), "loop.wav");
    EXPECT_EQ(GetDisplayName("echo.afx", 1), "echo");
}

TEST(PathHelpers, WildcardsListsAndRoots)
{
    // The last argument turns case sensitivity on.
    EXPECT_TRUE(MatchWildcard("bass*", "Bass Loops", false));
    EXPECT_FALSE(MatchWildcard("bass*", "Bass Loops", true));
    EXPECT_TRUE(MatchWildcard("*pad*", "Warm Pads 2", false));
    // The text after the last star has to match the end of the name: abc does not end in z.
    EXPECT_FALSE(MatchWildcard("a*z", "abc", false));
    // A pattern without a star need not cover the whole name.
    EXPECT_TRUE(MatchWildcard("Drum", "Drums", true));
    EXPECT_TRUE(MatchWildcard("*.jpg", "A.JPG", false));
    EXPECT_FALSE(MatchWildcard("*.jpg", "A.JPG", true));
    EXPECT_TRUE(MatchWildcard("a**b*c", "aXbYc", false));
    // The parts around a star may not overlap: ab and ba need at least four characters, and aba
    // has three.
    EXPECT_FALSE(MatchWildcard("ab*ba", "aba", false));

    struct SplitCase {
        std::string text;
        std::vector<std::string> want;
    };
    // An empty piece in the middle is kept and one at the start is dropped; a last piece of a
    // single letter is dropped too.
    const SplitCase splits[] = {
        { "Drums;Perc;FX", { "Drums", "Perc", "FX" } },
        { "Drums;;FX", { "Drums", "", "FX" } },
        { "Drums;B", { "Drums" } },
        { ";Drums", { "Drums" } },
        { "Drums", { "Drums" } },
    };
    for (const SplitCase& c : splits) {
        std::vector<std::string> items;
        EXPECT_TRUE(SplitToStringArray(c.text, ';', items));
        EXPECT_EQ(items, c.want) << c.text;
    }
    std::vector<std::string> none;
    // Empty text gives false, so a caller can tell it from a list with one entry.
    EXPECT_FALSE(SplitToStringArray("", ';', none));

    // A network root includes the share and its final backslash, while a drive root is the letter
    // and colon alone. URLs and plain names have no root and give an empty string.
    EXPECT_EQ(GetPathRoot(R"(\\server\share\pool\x.wav)"), R"(\\server\share\)");
    EXPECT_EQ(GetPathRoot("ftp://host/x"), "");
    EXPECT_EQ(GetPathRoot(R"(D:\Pool\x.wav)"), "D:");
    EXPECT_EQ(GetPathRoot("ab"), "");
    EXPECT_EQ(GetPathRoot("/home/x.wav"), "/");
}

} // namespace
} // namespace vistrel
