/*
 * Tests the rubber options, the curve generator, the slideshow deletion question, the in-place
 * editor, the player settings and the display mode lists. Some dialogs are built and shown
 * directly, so the test can go on while they are open. Others are opened by a function or a button
 * that waits for the answer; there a DialogRunnerScope hands the open dialog to a lambda that
 * plays the user. Controls are found by number, and results are read from return codes, dialog
 * members or the caller's own object.
 */
#include "controls/dialogs/DialogRun.h"
#include "controls/dialogs/DisplayEnumeration.h"
#include "controls/dialogs/RubberDialogs.h"
#include "controls/dialogs/SmallDialogs.h"
#include "platform/ui/ScriptedRequesters.h"
#include "controls/tests/DialogRunnerScope.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace vistrel {
namespace {

// Removes the dialog runner at the end of a test.
using vistrel::testing::DialogRunnerScope;

// Types key by key instead of calling setText, because QLineEdit emits textEdited just for user
// input. Handlers also see the values in between: "70" arrives as "7" and then "70".
void TypeOver(QLineEdit* edit, const char* text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

TEST(RubberOptions, TheDelaysNeverAddUpToMoreThanAHundred)
{
    CRubberOptionsDialog dialog(RubberOptions {}, nullptr);
    dialog.show();
    TypeOver(dialog.Edit(548), "50");
    // 50 + 70 would be 120, so the field not being typed in gives way and drops to 100 - 70 = 30.
    // In the next step 45 pushes the other one from 70 down to 55.
    TypeOver(dialog.Edit(103), "70");
    EXPECT_EQ(dialog.Edit(548)->text(), QStringLiteral("30"));
    TypeOver(dialog.Edit(548), "45");
    EXPECT_EQ(dialog.Edit(103)->text(), QStringLiteral("55"));
    TypeOver(dialog.Edit(548), "20");
    EXPECT_EQ(dialog.Edit(103)->text(), QStringLiteral("55")) << "a smaller sum changes nothing";
}

TEST(RubberOptions, AShiftOutsideItsRangeIsRefused)
{
    ui::ScriptedRequesters requesters;
    CRubberOptionsDialog dialog(RubberOptions {}, nullptr);
    dialog.show();
    // 60 is above the limit of 50, so OK shows a message, keeps the dialog open and leaves the
    // options as they were.
    TypeOver(dialog.Edit(106), "60");
    dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, "Please enter an integer between -50 and 50.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Options().curveShift, 0);

    // The limit itself is allowed, so -50 passes. The options are read after the accepted click,
    // which is when the typed values reach them.
    TypeOver(dialog.Edit(106), "-50");
    TypeOver(dialog.Edit(546), "10");
    TypeOver(dialog.Edit(102), "90");
    dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Options().curveShift, -50);
    EXPECT_EQ(dialog.Options().curveMinimum, 10);
    EXPECT_EQ(dialog.Options().curveMaximum, 90);
}

TEST(CurveGenerator, TheSourceEnablesItsControlsAndOptionsAreCopiedBack)
{
    // The second argument is the permission to scan. With 0 the scan choice 539 is disabled, and
    // so is 370, which depends on it.
    CCreateRubberDialog dialog(nullptr, 0);
    dialog.Prepare();
    dialog.show();
    EXPECT_FALSE(dialog.Control(539)->isEnabled()) << "no scan without permission";
    EXPECT_FALSE(dialog.Control(370)->isEnabled());
    EXPECT_TRUE(dialog.Control(549)->isEnabled());
    EXPECT_TRUE(static_cast<QRadioButton*>(dialog.Control(542))->isChecked()) << "full bar by default";

    CCreateRubberDialog scanning(nullptr, 1);
    scanning.Prepare();
    scanning.show();
    // Choosing the scan turns on its own control and turns off those of the other sources,
    // including button 549, which opens the options. That is why the click on 549 further down
    // uses the first dialog.
    static_cast<QRadioButton*>(scanning.Control(539))->click();
    EXPECT_TRUE(scanning.Control(370)->isEnabled());
    for (int id : { 541, 155, 154, 542, 543, 156, 157, 158, 549 })
        EXPECT_FALSE(scanning.Control(id)->isEnabled()) << id;

    // Must be in place before 549 is clicked, since that click opens the options and returns after
    // they close. The cast relies on the options dialog being the one dialog opened while this
    // runner is in scope.
    DialogRunnerScope runner([](QDialog& options) {
        auto& dialog = static_cast<CRubberOptionsDialog&>(options);
        dialog.show();
        TypeOver(dialog.Edit(548), "50");
        TypeOver(dialog.Edit(103), "70");
        TypeOver(dialog.Edit(106), "-20");
        dialog.accept();
        return dialog.result();
    });
    static_cast<QPushButton*>(dialog.Control(549))->click();
    // Typing 70 into 103 cut the 50 in 548 to 30, so the pair comes back as 70 and 30. The curve
    // maximum was not touched and keeps its 100.
    EXPECT_EQ(dialog.DelayAtMaximum, 70);
    EXPECT_EQ(dialog.DelayAtMinimum, 30);
    EXPECT_EQ(dialog.CurveShift, -20);
    EXPECT_EQ(dialog.CurveMaximum, 100);
}

TEST(DeleteSlideshow, WithoutSharingSlideshowsTheShortDialogDefaultsToAllFiles)
{
    std::vector<std::string> const used = { "/photos/a.jpg", "/music/b.wav" };
    // A null list of sharing slideshows selects the short layout, which hides that list and the
    // button for unused files.
    CDelPhysFilesDlg dialog("Trip", used, nullptr, nullptr);
    dialog.show();
    EXPECT_EQ(dialog.size(), QSize(361, 302));
    auto* all = static_cast<QPushButton*>(dialog.Control(115));
    EXPECT_TRUE(all->isDefault());
    // Where the test window is not activated, no widget has the focus at all, so that case is
    // accepted too.
    EXPECT_TRUE(all->hasFocus() || QApplication::focusWidget() == nullptr);
    EXPECT_FALSE(dialog.Control(320)->isVisible());
    EXPECT_FALSE(dialog.Control(114)->isVisible());
    EXPECT_TRUE(dialog.Control(821)->isVisible());
    EXPECT_EQ(static_cast<QListWidget*>(dialog.Control(112))->count(), 2);
}

TEST(DeleteSlideshow, WithSharingSlideshowsTheTallDialogDefaultsToUnusedFiles)
{
    std::vector<std::string> const used = { "/photos/a.jpg" };
    std::vector<std::string> const sharing = { "Other.dsq" };
    CDelPhysFilesDlg dialog("Trip", used, &sharing, nullptr);
    dialog.show();
    // The sharing list makes the dialog 160 pixels taller, and the default button moves from 115
    // to 320, so Enter no longer picks all files.
    EXPECT_EQ(dialog.size(), QSize(361, 462));
    EXPECT_TRUE(static_cast<QPushButton*>(dialog.Control(320))->isDefault());
    EXPECT_FALSE(static_cast<QPushButton*>(dialog.Control(115))->isDefault());
    EXPECT_TRUE(dialog.Control(114)->isVisible());
    EXPECT_EQ(static_cast<QListWidget*>(dialog.Control(114))->item(0)->text(), QStringLiteral("Other.dsq"));
}

TEST(DeleteSlideshow, TheButtonsGiveTheirCodes)
{
    std::vector<std::string> const used = { "/photos/a.jpg" };
    std::vector<std::string> const sharing = { "Other.dsq" };
    // The sharing list is passed in each round because without it button 320 is hidden. Button 2
    // is Cancel and gives 0.
    for (auto [id, code] : { std::pair { 115, 3 }, { 320, 2 }, { 821, 1 }, { 2, 0 } }) {
        DialogRunnerScope runner([id](QDialog& dialog) {
            dialog.show();
            dialog.findChild<QPushButton*>(QString::number(id))->click();
            return dialog.result();
        });
        EXPECT_EQ(AskDeleteSlideshow("Trip", &used, &sharing, nullptr), code) << id;
    }
    // Without a list of used files, or with an empty name, the answer is 0, the same as Cancel. No
    // runner is in scope here.
    EXPECT_EQ(AskDeleteSlideshow("Trip", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(AskDeleteSlideshow("", &used, nullptr, nullptr), 0);
}

TEST(EditInPlace, CoversTheRectangleAndEnterConfirms)
{
    std::string text = "Holidays";
    DialogRunnerScope runner([](QDialog& dialog) {
        dialog.show();
        EXPECT_EQ(dialog.geometry(), QRect(100, 200, 160, 24));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("506"));
        EXPECT_EQ(edit->text(), QStringLiteral("Holidays"));
        TypeOver(edit, "Summer");
        // Return in the field accepts the dialog, so the call gives 1 and writes the new text back
        // into the caller's string.
        QTest::keyClick(edit, Qt::Key_Return);
        return dialog.result();
    });
    EXPECT_EQ(EditInPlace(text, QRect(100, 200, 160, 24)), 1);
    EXPECT_EQ(text, "Summer");
}

// Keeps the settings in memory in place of a real exporter. The counter shows whether the dialog
// handed its settings back, and how often.
class FakeExporter : public WebPlayerSettingsHolder {
public:
    int GetWebPlayerSettings(WebPlayerSettings& settings) override
    {
        settings = current;
        return 0;
    }
    void SetWebPlayerSettings(const WebPlayerSettings& settings) override
    {
        current = settings;
        ++stored;
    }
    WebPlayerSettings current;
    int stored = 0;
};

TEST(PlayerConfig, FillsFromTheExporterAndHandsBackTheChoice)
{
    // Without a holder there is nothing to edit, and the call gives 0.
    EXPECT_EQ(EditPlayerConfig(0, nullptr), 0);
    FakeExporter exporter;
    exporter.current.title = "Bretagne";
    exporter.current.tracker = true;
    // Set to the opposite of what the caller's flags will say, to show which of the two wins.
    exporter.current.captionArea = true;
    DialogRunnerScope runner([](QDialog& dialog) {
        dialog.show();
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("104"))->text(), QStringLiteral("Bretagne"));
        EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("849"))->isChecked());
        EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("853"))->isChecked()) << "from the caller's flags";
        EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("852"))->isChecked()) << "from the caller's flags";
        dialog.findChild<QCheckBox*>(QStringLiteral("857"))->setChecked(true);
        dialog.accept();
        return dialog.result();
    });
    // The flags 0x8 tick 852 and leave 853 clear, overriding the exporter's own values. After OK
    // gotoBar is therefore true and captionArea false, while the untouched title comes back
    // unchanged.
    EXPECT_EQ(EditPlayerConfig(0x8, &exporter), 1);
    EXPECT_EQ(exporter.stored, 1);
    EXPECT_EQ(exporter.current.title, "Bretagne");
    EXPECT_TRUE(exporter.current.autoStart);
    EXPECT_TRUE(exporter.current.gotoBar);
    EXPECT_FALSE(exporter.current.captionArea);
}

TEST(DisplayEnumeration, ModesOfEightBitsAreSkipped)
{
    std::unique_ptr<DisplayModeNode> modes;
    // The result is 1 for skipped modes as well, so it doesn't tell whether the mode was kept; the
    // list does.
    EXPECT_EQ(CollectDisplayMode({ 640, 480, kPixelFormatRgb, 8 }, modes), 1);
    EXPECT_EQ(CollectDisplayMode({ 800, 600, kPixelFormatRgb, 16 }, modes), 1);
    EXPECT_EQ(CollectDisplayMode({ 1024, 768, 0, 32 }, modes), 1) << "not RGB";
    EXPECT_EQ(CollectDisplayMode({ 1024, 768, kPixelFormatRgb, 32 }, modes), 1);
    ASSERT_TRUE(modes);
    // Of the four modes, the one with 8 bits and the one without the RGB flag are left out. The
    // other two stay in the order they came.
    EXPECT_EQ(modes->width, 800);
    EXPECT_EQ(modes->bitsPerPixel, 16);
    ASSERT_TRUE(modes->next);
    EXPECT_EQ(modes->next->bitsPerPixel, 32);
    EXPECT_FALSE(modes->next->next);

    std::unique_ptr<DisplayDeviceNode> devices;
    win::GUID const id { 1, 2, 3, { 4, 5, 6, 7, 8, 9, 10, 11 } };
    CollectDisplayDevice(nullptr, "Primary", "display", devices);
    CollectDisplayDevice(&id, "Second", "hdmi", devices);
    ASSERT_TRUE(devices && devices->next);
    // A device reported without an identifier keeps an empty one, so it has to be tested before it
    // is read.
    EXPECT_FALSE(devices->guid);
    EXPECT_EQ(devices->next->description, "Second");
    ASSERT_TRUE(devices->next->guid);
    EXPECT_EQ(devices->next->guid->Data1, 1u);
}

} // namespace
} // namespace vistrel
