// Help pictures and bookmark hints: the picture of the folder a path lies
// in is drawn into the monitor's picture area with its text scaled to the
// area's width; nothing is drawn while a project plays (the name still
// changes); the status hint is that of the last special folder matching,
// with the button's shortcut digit.

#include "explorer/HelpPictures.h"

#include "controls/tests/SkinTestSupport.h"
#include "explorer/frame/ExplorerHost.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

// Exercises the help picture functions against a host that answers from plain fields and records
// what it is told. The fixture registers this host, the functions under test fetch folders,
// picture area and busy state from it, and their results come back as the last picture, the status
// text and two counters. A test steers the outcome by changing the host's fields between calls.
// The current picture name is kept outside the host, so TearDown has to clear it between tests.
class MonitorHost final : public ExplorerHost {
public:
    int GetIniInt(const char*, const char*, int value) override { return value; }
    std::string GetIniString(const char*, const char*, const char* text) override { return text; }
    void WriteIniInt(const char*, const char*, int) override { }
    void WriteIniString(const char*, const char*, const char*) override { }
    bool LoadSkinBitmap(const char*, std::unique_ptr<SkinPicture>&) override { return false; }
    QWidget* MainWindow() override { return nullptr; }
    win::RECT MainWindowArea() override { return {}; }
    win::RECT DockedMonitorRect() override { return {}; }
    int WindowLayout() override { return 0; }
    SpecialFolders Folders() override { return folders; }
    std::string ExportDirectory() override { return projects; }
    std::string BorderDirectory() override { return folders.borders; }
    void SetStatusText(const std::string& text) override { status = text; }
    bool MonitorPictureArea(win::RECT& r) override
    {
        r = area;
        return true;
    }
    bool MonitorBusy() override { return busy; }
    void ShowMonitorPicture(const QImage& picture) override
    {
        shown = picture;
        ++pictures;
    }
    void RemoveMonitorPicture() override { ++removed; }

    SpecialFolders folders;
    std::string projects;
    std::string status;
    win::RECT area { 0, 0, 640, 480 };
    bool busy = false;
    QImage shown;
    int pictures = 0;
    int removed = 0;
};

// The registered host is a member of the fixture, so its pointer must be withdrawn before the
// fixture is destroyed.
class HelpPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.folders.audioEffects = (home.Path() / "Presets" / "AFX").string();
        host.folders.borders = (home.Path() / "Borders").string();
        host.projects = (home.Path() / "Projects").string();
        fs::create_directories(home.Path() / "Bitmaps" / "Help");
        QImage red(320, 240, QImage::Format_RGB32);
        red.fill(QColor(200, 0, 0));
        // This is the one help picture on disk. The other names used below are checked by name
        // alone.
        ASSERT_TRUE(red.save(QString::fromStdString((home.Path() / "Bitmaps" / "Help" / "help_afx.jpg").string())));
        RegisterExplorerHost(&host);
    }
    void TearDown() override
    {
        // Hiding comes before the host is withdrawn, because it calls the host's
        // RemoveMonitorPicture. It also empties the current name, which would otherwise carry over
        // into the next test.
        ShowHelpBitmap(false, "", "", 0, 0);
        RegisterExplorerHost(nullptr);
    }

    testing::ProgramHome home;
    MonitorHost host;
};

TEST_F(HelpPictures, TheTextScalesWithTheMonitorWidth)
{
    HelpTextLayout const small = LayoutHelpText(QRect(0, 0, 320, 240), 20, 173, 1.0);
    EXPECT_EQ(small.fontPixelSize, 12);
    // QRect's right and bottom are inclusive: 319 - 20 = 299 on the right, and 239 - 10 = 229 at
    // the bottom.
    EXPECT_EQ(small.textRect, QRect(QPoint(20, 173), QPoint(299, 229)));
    HelpTextLayout const large = LayoutHelpText(QRect(0, 0, 640, 480), 20, 173, 2.0);
    EXPECT_EQ(large.fontPixelSize, 24);
    // Left, top and right follow the factor 2: 20 becomes 40, 173 becomes 346, and 639 - 40 = 599.
    // The gap at the bottom stays 10: 479 - 10 = 469.
    EXPECT_EQ(large.textRect, QRect(QPoint(40, 346), QPoint(599, 469))) << "margins doubled";
}

TEST_F(HelpPictures, TheFolderPictureIsDrawnIntoTheIdleMonitorWithItsText)
{
    EXPECT_TRUE(ShowFolderHelp(host.folders.audioEffects + "/Echo"));
    EXPECT_EQ(CurrentHelpPictureName(), "help_afx");
    ASSERT_EQ(host.pictures, 1);
    ASSERT_EQ(host.shown.size(), QSize(640, 480));
    // JPEG is lossy, so the red 200 written in SetUp is tested with limits and not for equality.
    QColor const corner = host.shown.pixelColor(5, 5);
    EXPECT_GT(corner.red(), 150);
    EXPECT_LT(corner.green(), 60);
    // White text within the doubled margins, none above them.
    int whiteInside = 0, whiteAbove = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            QColor const c = host.shown.pixelColor(x, y);
            // The threshold passes over the softened edges of the letters. Whatever is white
            // outside the text rectangle, at its sides as well as above, goes into whiteAbove.
            bool const white = c.red() > 230 && c.green() > 230 && c.blue() > 230;
            if (!white)
                continue;
            (y >= 346 && x >= 40 && x < 600 ? whiteInside : whiteAbove)++;
        }
    EXPECT_GT(whiteInside, 200);
    EXPECT_EQ(whiteAbove, 0);

    // A path in no special folder changes nothing.
    EXPECT_FALSE(ShowFolderHelp((home.Path() / "Elsewhere").string()));
    EXPECT_EQ(CurrentHelpPictureName(), "help_afx");

    // While a project plays nothing is drawn, but the name changes.
    host.busy = true;
    EXPECT_TRUE(ShowBookmarkHelp(33232));
    EXPECT_EQ(CurrentHelpPictureName(), "help_myav");
    EXPECT_EQ(host.pictures, 1);
    EXPECT_FALSE(ShowBookmarkHelp(33230));

    // The host is still busy here, so taking the picture away does not depend on an idle monitor.
    // The count of 1 also shows that the earlier calls removed nothing.
    ShowHelpBitmap(false, "", "", 0, 0);
    EXPECT_EQ(CurrentHelpPictureName(), "");
    EXPECT_EQ(host.removed, 1);
    // After "help_nosoundpool", "help_soundpool" is ignored.
    host.busy = false;
    ShowHelpBitmap(true, "help_nosoundpool", "No pool", 20, 173);
    ShowHelpBitmap(true, "help_soundpool", "Pool", 20, 173);
    EXPECT_EQ(CurrentHelpPictureName(), "help_nosoundpool");
}

TEST_F(HelpPictures, BookmarkHintsNameTheFolderAndTheShortcut)
{
    // The second argument counts buttons from 0, so button 1 has the digit 2 and button 0 the
    // digit 1.
    ShowBookmarkStatusText(host.projects, 1);
    EXPECT_EQ(host.status, "Goes to the standard directory for own media files (Shortcut 2)");
    // A folder below a special folder gets that folder's hint, as "Gold" does here.
    ShowBookmarkStatusText(host.folders.borders + "/Gold", 10);
    EXPECT_EQ(host.status, "Borders directory\nBorders directory") << "no digit after the tenth button";
    std::string const plain = (home.Path() / "Trips").string();
    ShowBookmarkStatusText(plain, 0);
    EXPECT_EQ(host.status, plain + " (Shortcut 1)");
    // The last matching folder wins: borders inside the projects folder.
    host.folders.borders = host.projects + "/Frames";
    EXPECT_EQ(BookmarkHint(host.folders.borders), "Borders directory\nBorders directory");
}

} // namespace
} // namespace vistrel
