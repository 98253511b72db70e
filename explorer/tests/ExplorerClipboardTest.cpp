/*
 * Checks the clipboard forms in which the explorer offers files, and the list of drive roots.
 * Paths go in through the Put functions and are read back as QMimeData from the application's
 * clipboard, so a QGuiApplication must be running. The binary block is compared byte by byte once,
 * and later tests read single fields of it with Le32.
 */
#include "explorer/ExplorerClipboard.h"

#include "explorer/FileOperations.h"
#include "explorer/ItemKinds.h"
#include "platform/desktop/Volumes.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace vistrel {
namespace {

// Each byte goes through uint8_t first, because a signed char of 0x80 or more would spread its
// sign over the higher bits. The bytes 66 19 08 01 give 0x01081966. The caller makes sure that at
// + 3 lies inside the array.
uint32_t Le32(const QByteArray& b, int at)
{
    return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16
        | uint32_t(uint8_t(b[at + 3])) << 24;
}

TEST(ExplorerClipboard, DropFilesHoldsWideNamesEachEndedAndTheListEndedOnceMore)
{
    const auto block = BuildDropFiles({ "/a", "/bé" }, kCopyMarker, File);
    // A header of 20 bytes opens with its own length, which is where the names start. The marker
    // follows at offset 4, the item kind at 8 and the wide-character flag at 16. "é" is two bytes
    // in UTF-8 but the single unit E9 00 here, so the names take 6 and 8 bytes and the block 36
    // with the closing zero.
    const std::vector<uint8_t> want = {
        20, 0, 0, 0, 0x66, 0x19, 0x08, 0x01, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, //
        '/', 0, 'a', 0, 0, 0, //
        '/', 0, 'b', 0, 0xE9, 0, 0, 0, //
        0, 0,
    };
    EXPECT_EQ(block, want);
    EXPECT_TRUE(BuildDropFiles({}, 0, 0).empty());
}

TEST(ExplorerClipboard, ACutOfTheExplorerIsMarkedInEveryForm)
{
    ASSERT_TRUE(PutPathsOnClipboard({ xAppPath("/pics/a.jpg", File), xAppPath("/pics/b c.jpg", File) }, false));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    ASSERT_EQ(data->urls().size(), 2);
    EXPECT_EQ(data->urls()[1].toLocalFile(), "/pics/b c.jpg");
    // The space is written as %20 in this URI form, while toLocalFile above gives it back plain.
    EXPECT_EQ(data->data("x-special/gnome-copied-files"), "cut\nfile:///pics/a.jpg\nfile:///pics/b%20c.jpg");
    const QByteArray block = data->data(kDropFilesMimeType);
    ASSERT_GE(block.size(), 20);
    EXPECT_EQ(Le32(block, 4), kCutMarker);
    EXPECT_EQ(Le32(block, 8), uint32_t(File));
    EXPECT_FALSE(PutPathsOnClipboard({}, true));
}

TEST(ExplorerClipboard, AFileOfferedAloneCarriesTheFileNameBlock)
{
    const std::string path = "/videos/export.avi";
    PutFileOnClipboard(path);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    const QByteArray block = data->data(FileNameMimeType());
    ASSERT_EQ(block.size(), 261);
    // Building the string from a bare pointer stops at the first zero, so this also shows that the
    // path is ended inside the fixed 261 bytes.
    EXPECT_EQ(std::string(block.constData()), path);
    EXPECT_EQ(Le32(data->data(kDropFilesMimeType), 4), 0u);
}

TEST(ExplorerClipboard, DriveRootsAreTheMountPoints)
{
    // The entry already present shows that the roots are appended and the vector is not cleared,
    // hence the i + 1 below.
    std::vector<std::string> roots { "kept" };
    GetLogicalDriveRoots(roots);
    const auto volumes = desktop::MountedVolumes();
    ASSERT_EQ(roots.size(), volumes.size() + 1);
    EXPECT_EQ(roots[0], "kept");
    for (size_t i = 0; i < volumes.size(); ++i)
        EXPECT_EQ(roots[i + 1], volumes[i].rootPath);
}

} // namespace
} // namespace vistrel
