/*
 * Covers making a desktop link through `CShortcut` and the text format underneath it. `Create`
 * takes a description and writes the link file, and the needs-saving mark then decides whether a
 * later `Save` writes again. The cases follow that mark through success and failure, and the last
 * one checks the escaping in `FormatLinkFile` directly.
 */
#include "explorer/Shortcut.h"

#include "platform/desktop/LinkFile.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

// The link takes the item's full name plus `.desktop`, so `a.jpg` becomes `a.jpg.desktop`. Nothing
// here touches the disk: the caller has to make the `desktop` folder.
ShortcutDescription DescribeItem(const fs::path& desktop, const fs::path& item)
{
    ShortcutDescription d;
    d.linkFile = (desktop / (item.filename().string() + ".desktop")).string();
    d.target = item.string();
    d.workingDirectory = item.parent_path().string();
    d.description = "Shortcut";
    d.iconFile = item.string();
    d.showCommand = 1;
    return d;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Shortcut, CreateWritesALinkToTheItem)
{
    testing::TempDir dir;
    fs::create_directory(dir / "Desktop");
    fs::create_directory(dir / "My Photos");
    CShortcut shortcut;
    ASSERT_TRUE(shortcut.Create(DescribeItem(dir / "Desktop", dir / "My Photos")));
    EXPECT_FALSE(shortcut.NeedsSaving());
    const fs::path link = dir / "Desktop" / "My Photos.desktop";
    const std::string text = ReadText(link);
    EXPECT_NE(text.find("Type=Link\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Name=My Photos\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Comment=Shortcut\n"), std::string::npos) << text;

    // The desktop's own reader finds the target through the URL.
    if (testing::HaveProgram("python3")) {
        // `RawConfigParser` leaves percent signs alone, so the `%20` in the URL reaches `unquote`
        // intact and turns back into the space of `My Photos`.
        std::string url;
        ASSERT_EQ(testing::RunProgram({ "python3", "-c",
                      "import configparser,sys,urllib.parse as u; c=configparser.RawConfigParser(); "
                      "c.optionxform=str; c.read(sys.argv[1]); "
                      "print(u.unquote(u.urlparse(c['Desktop Entry']['URL']).path), end='')",
                      link.string() },
                      &url),
            0);
        EXPECT_EQ(url, (dir / "My Photos").string());
    }
}

TEST(Shortcut, SavingAgainAfterCreateWritesNothing)
{
    testing::TempDir dir;
    CShortcut shortcut;
    ASSERT_TRUE(shortcut.Create(DescribeItem(dir.Path(), dir / "a.jpg")));
    // With the link removed, a second write would show as the file coming back. `Save` still
    // returns true, because having nothing to save counts as success.
    fs::remove(dir / "a.jpg.desktop");
    EXPECT_TRUE(shortcut.Save());
    EXPECT_FALSE(fs::exists(dir / "a.jpg.desktop"));
}

TEST(Shortcut, AMissingFolderFailsAndKeepsTheMarkForALaterSave)
{
    testing::TempDir dir;
    CShortcut shortcut;
    // `Desktop` does not exist yet, so the link cannot be written.
    EXPECT_FALSE(shortcut.Create(DescribeItem(dir / "Desktop", dir / "a.jpg")));
    EXPECT_TRUE(shortcut.NeedsSaving());
    fs::create_directory(dir / "Desktop");
    // No description is passed again: `Save` works from the one kept by the failed `Create`.
    EXPECT_TRUE(shortcut.Save());
    EXPECT_TRUE(fs::exists(dir / "Desktop" / "a.jpg.desktop"));
}

TEST(LinkFile, ValuesAreEscapedAsTheEntryFormatWants)
{
    desktop::LinkFileContent c;
    c.name = "two\nlines\\";
    // A bare `#` would begin a URL fragment and cut the path short, so it has to become `%23`.
    c.target = "/a b/c#d";
    const std::string text = desktop::FormatLinkFile(c);
    EXPECT_NE(text.find("Name=two\\nlines\\\\\n"), std::string::npos) << text;
    EXPECT_NE(text.find("URL=file:///a%20b/c%23d\n"), std::string::npos) << text;
}

} // namespace
} // namespace vistrel
