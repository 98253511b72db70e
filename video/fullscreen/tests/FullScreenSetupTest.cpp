// Choosing the display of full-screen playback offscreen: the one screen
// of the offscreen platform is taken without asking, the mode dialog lists
// the RGB modes of more than 8 bits with the stored one selected, refuses
// a mode whose monitor would not fit on the desktop, and the choice (or,
// after a cancel, what was loaded) goes to the profile. Screenshots of both
// dialogs go to the build folder.

#include "platform/testing/TestPaths.h"
#include "video/fullscreen/FullScreenSetup.h"

#include "controls/dialogs/DialogRun.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/Profile.h"
#include "video/fullscreen/DisplayChoiceDialogs.h"
#include "video/fullscreen/FullScreenSettings.h"
#include "controls/tests/DialogRunnerScope.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using vistrel::testing::DialogRunnerScope;

    // The profile path is rebuilt for each call. The callers pass Ini().c_str() straight into the
    // profile function, and the temporary string lives until that call has returned.
    std::string Ini() { return ProgramIniPath().string(); }

    std::string Stored(const char* key)
    {
        char text[128] = {};
        win::GetPrivateProfileString("Setup", key, "<none>", text, sizeof text, Ini().c_str());
        return text;
    }

    void Store(const char* key, const char* value)
    {
        win::WritePrivateProfileString("Setup", key, value, Ini().c_str());
    }

    // Each test starts from an empty Setup section and leaves none behind: a null key makes the
    // profile call delete the whole section. Without this, a mode stored by one test would be the
    // preselected one in the next. The scripted requesters record the message boxes, which the
    // tests read through Shown().
    class FullScreenSetupTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            std::filesystem::create_directories(ProgramIniPath().parent_path());
            win::WritePrivateProfileString("Setup", nullptr, nullptr, Ini().c_str());
        }
        void TearDown() override { win::WritePrivateProfileString("Setup", nullptr, nullptr, Ini().c_str()); }
        ui::ScriptedRequesters m_requesters;
    };

    // The controls carry their numeric id as object name, so the list is found by the id written
    // in decimal. The buttons are looked up the same way, "1" for OK and "2" for Cancel.
    QListWidget* List(QDialog& dialog)
    {
        return dialog.findChild<QListWidget*>(QString::number(kDisplayChoiceList));
    }

    // Copies the texts in row order, so that they can still be compared after the dialog has gone.
    std::vector<std::string> Lines(QDialog& dialog)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < List(dialog)->count(); ++i)
            lines.push_back(List(dialog)->item(i)->text().toStdString());
        return lines;
    }

    // Clicks the line `text` and then the button `id` (1 OK, 2 Cancel).
    void Choose(QDialog& dialog, const QString& text, int button)
    {
        QListWidget* list = List(dialog);
        QList<QListWidgetItem*> const found = list->findItems(text, Qt::MatchExactly);
        // The match is exact, including the two blanks before the depth. A failed ASSERT in this
        // helper only leaves the helper: no button is pressed, and the calling lambda goes on to
        // return the dialog's result.
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        // visualItemRect is in viewport coordinates, so a row that is scrolled out of view has to
        // be brought in first or the click would miss it. This is also why the callers show the
        // dialog before choosing.
        list->scrollToItem(found[0]);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
        dialog.findChild<QPushButton*>(QString::number(button))->click();
    }

    void Photograph(QDialog& dialog, const char* name)
    {
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/" + name));
    }

    TEST_F(FullScreenSetupTest, OneScreenAsksOnlyForTheModeAndStoresTheChoice)
    {
        ASSERT_EQ(QGuiApplication::screens().size(), 1);
        QSize const screen = QGuiApplication::primaryScreen()->size();
        int deviceDialogs = 0;
        std::vector<std::string> lines;
        std::string selected;
        // The lambda acts as the user for each dialog the setup runs, and its return value is the
        // dialog's result. What it sees is copied into the locals and checked once the call is
        // over.
        DialogRunnerScope runner([&](QDialog& dialog) {
            // A device dialog would be a failure here. It is counted and cancelled, so that the
            // test reaches the check of the count.
            if (dynamic_cast<CDeviceDialog*>(&dialog)) {
                ++deviceDialogs;
                return int(QDialog::Rejected);
            }
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose a display mode"));
            dialog.show();
            lines = Lines(dialog);
            selected = List(dialog)->currentItem()->text().toStdString();
            Photograph(dialog, "display-mode-dialog.png");
            Choose(dialog, QStringLiteral("640 x 480 x  16bit"), 1);
            return dialog.result();
        });
        EXPECT_EQ(SetupFullScreenDisplay(), 1);
        EXPECT_EQ(deviceDialogs, 0) << "one screen is taken without asking";
        // With nothing stored, the largest mode the screen can play (its
        // monitor fits on the 800 x 800 offscreen screen) is selected.
        ASSERT_EQ(screen, QSize(800, 800));
        // A monitor is 1.075 times as wide and 1.125 times as high as its frame, as the sizes
        // checked in TheMonitorAFrameNeeds show. 720 x 576 therefore needs 774 x 648, which fits
        // on 800 x 800, while 800 x 600 would already need a width of 860.
        EXPECT_EQ(selected, "720 x 576 x  32bit") << "the largest playable mode is offered first";
        // The screen's own size at the four depths ends the list.
        std::string const own = std::to_string(screen.width()) + " x " + std::to_string(screen.height()) + " x  ";
        // front() and back() are undefined on an empty vector, so the test stops here if the list
        // had no lines.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "320 x 240 x  15bit");
        EXPECT_EQ(lines.back(), own + "32bit");
        for (const char* depth : { "15bit", "16bit", "24bit", "32bit" })
            EXPECT_NE(std::find(lines.begin(), lines.end(), own + depth), lines.end()) << depth;
        for (const std::string& line : lines)
            EXPECT_EQ(line.find(" 8bit"), std::string::npos) << "8-bit modes are never offered: " << line;

        EXPECT_EQ(Stored("DDDeviceGUID"), "") << "the primary screen is stored as none";
        EXPECT_EQ(Stored("DDExclSurfaceWidth"), "640");
        EXPECT_EQ(Stored("DDExclSurfaceHeight"), "480");
        EXPECT_EQ(Stored("DDExclSurfaceBpp"), "16");
        EXPECT_TRUE(m_requesters.Shown().empty());

        // The next choice starts on the stored mode.
        DialogRunnerScope again([&](QDialog& dialog) {
            // Overwrites the text seen in the first run, so the comparison below can only pass if
            // this second dialog was run on the stored mode.
            selected = List(dialog)->currentItem()->text().toStdString();
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(SetupFullScreenDisplay(), 0);
        EXPECT_EQ(selected, "640 x 480 x  16bit");
    }

    TEST_F(FullScreenSetupTest, CancellingTheModeStillWritesWhatWasLoaded)
    {
        DialogRunnerScope runner([&](QDialog& dialog) {
            dialog.show();
            dialog.findChild<QPushButton*>(QStringLiteral("2"))->click();
            return dialog.result();
        });
        EXPECT_EQ(SetupFullScreenDisplay(), 0);
        EXPECT_EQ(Stored("DDDeviceGUID"), "");
        // Nothing was stored: what was loaded is the largest playable mode.
        EXPECT_EQ(Stored("DDExclSurfaceWidth"), "720");
        EXPECT_EQ(Stored("DDExclSurfaceHeight"), "576");
        EXPECT_EQ(Stored("DDExclSurfaceBpp"), "32");
    }

    TEST_F(FullScreenSetupTest, AModeNoLongerOfferedLeavesTheFirstSelected)
    {
        Store("DDExclSurfaceWidth", "333");
        Store("DDExclSurfaceHeight", "222");
        Store("DDExclSurfaceBpp", "32");
        // Starts at a value that no selected row has, so the check for row 0 also fails if the
        // dialog is never run.
        int row = -1;
        DialogRunnerScope runner([&](QDialog& dialog) {
            row = List(dialog)->currentRow();
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(SetupFullScreenDisplay(), 0);
        EXPECT_EQ(row, 0);
        EXPECT_EQ(Stored("DDExclSurfaceWidth"), "333") << "a cancel keeps what was loaded";
    }

    TEST_F(FullScreenSetupTest, AScreenThatIsGoneStandsForThePrimaryAndTheChoiceIsKept)
    {
        // An id that belongs to no screen present. The setup goes on to the mode dialog without a
        // message, and accepting a mode replaces the id with the empty one of the primary screen.
        Store("DDDeviceGUID", "1-2-3-4-5");
        DialogRunnerScope runner([&](QDialog& dialog) {
            dialog.show();
            Choose(dialog, QStringLiteral("640 x 480 x  24bit"), 1);
            return dialog.result();
        });
        EXPECT_EQ(SetupFullScreenDisplay(), 1);
        EXPECT_EQ(Stored("DDDeviceGUID"), "");
        EXPECT_EQ(Stored("DDExclSurfaceWidth"), "640");
        EXPECT_EQ(Stored("DDExclSurfaceBpp"), "24");
        EXPECT_TRUE(m_requesters.Shown().empty());
    }

    TEST_F(FullScreenSetupTest, AModeWhoseMonitorWouldNotFitStaysUnchosen)
    {
        QSize const screen = QGuiApplication::primaryScreen()->size();
        // The screen's own mode is in the list but cannot be played: at 800 x 800 its monitor
        // would need 860 x 900.
        QString const own = QStringLiteral("%1 x %2 x  32bit").arg(screen.width()).arg(screen.height());
        bool openAfterRefusal = false;
        DialogRunnerScope runner([&](QDialog& dialog) {
            dialog.show();
            Choose(dialog, own, 1);
            // A dialog that has not been closed still has the result Rejected, so visibility is
            // what shows that OK was refused and the dialog stayed open. The second choice is then
            // made in the same dialog.
            openAfterRefusal = dialog.isVisible() && dialog.result() == QDialog::Rejected;
            Choose(dialog, QStringLiteral("640 x 480 x  32bit"), 1);
            return dialog.result();
        });
        EXPECT_EQ(SetupFullScreenDisplay(), 1);
        EXPECT_TRUE(openAfterRefusal);
        // Exactly one message: the refused mode raised it, and the 640 x 480 mode chosen
        // afterwards raised none.
        ASSERT_EQ(m_requesters.Shown().size(), 1u);
        // rfind with start position 0 can only match at the very beginning, so this tests for a
        // prefix and leaves the rest of the text open.
        EXPECT_EQ(m_requesters.Shown()[0].text.rfind("The slideshow cannot be played back in fullscreen mode", 0), 0u)
            << m_requesters.Shown()[0].text;
        EXPECT_EQ(Stored("DDExclSurfaceWidth"), "640");
        EXPECT_EQ(Stored("DDExclSurfaceHeight"), "480");
    }

    TEST(DisplayChoice, TheMonitorAFrameNeeds)
    {
        // The three sizes fix the ratios: 360 * 1.075 = 387 and 288 * 1.125 = 324, and the other
        // two frames give the same factors.
        EXPECT_EQ(MonitorSizeForFullScreenFrame(360, 288), QSize(387, 324));
        EXPECT_EQ(MonitorSizeForFullScreenFrame(640, 480), QSize(688, 540));
        EXPECT_EQ(MonitorSizeForFullScreenFrame(800, 600), QSize(860, 675));
    }

    TEST(DisplayChoice, TheDeviceDialogListsEveryDeviceAndGivesTheChosenOne)
    {
        std::unique_ptr<DisplayDeviceNode> devices;
        win::GUID second;
        second.Data1 = 0x1234;
        CollectDisplayDevice(nullptr, "Primary display", "xcb", devices);
        CollectDisplayDevice(&second, "HDMI-1 - Living room TV", "xcb", devices);
        // The dialog gets a plain pointer to the list, which stays owned by devices. That is
        // declared first and so outlives the dialog.
        CDeviceDialog dialog(devices.get(), nullptr);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose a display device"));
        EXPECT_EQ(Lines(dialog), (std::vector<std::string> { "Primary display", "HDMI-1 - Living room TV" }));
        EXPECT_EQ(List(dialog)->currentRow(), 0);
        Photograph(dialog, "display-device-dialog.png");
        Choose(dialog, QStringLiteral("HDMI-1 - Living room TV"), 1);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // Chosen() counts from zero in list order, so the second device is 1.
        EXPECT_EQ(dialog.Chosen(), 1);
    }

    TEST(DisplayChoice, EveryScreenIsADeviceThePrimaryWithoutGuid)
    {
        std::unique_ptr<DisplayDeviceNode> devices;
        EnumerateDisplayDevices(devices);
        ASSERT_NE(devices, nullptr);
        // The head of the list is the primary screen, and it is the missing GUID that marks it.
        // Looking up no GUID gives the primary screen again, whereas a GUID that no screen has
        // gives null.
        EXPECT_FALSE(devices->guid.has_value());
        EXPECT_EQ(devices->description, QGuiApplication::primaryScreen()->name().toStdString());
        EXPECT_EQ(devices->driverName, QGuiApplication::platformName().toStdString());
        EXPECT_EQ(DisplayDeviceScreen(std::nullopt), QGuiApplication::primaryScreen());
        win::GUID absent;
        absent.Data1 = 7;
        EXPECT_EQ(DisplayDeviceScreen(absent), nullptr);
    }

    TEST(DisplayChoice, TheErrorTextNamesResultAndLine)
    {
        // The result appears twice, in full as hexadecimal and then its low 16 bits in decimal:
        // 0x0235 is 565. The line number is the second argument.
        EXPECT_EQ(DisplayErrorText(kNoDisplayDevice, 554), "\r\nError Code: 88760235 - 565 \n line 554");
    }

} // namespace
} // namespace vistrel
