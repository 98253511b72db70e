/*
 * Drives the picture button with made-up mouse input, messages and clock times, then checks the
 * notifications its owner receives, its check state, its help text and its pixels. Make builds
 * each button on a placeholder and empties the owner's message record, so Codes reports only what
 * happened after the latest Make. The help label is created before any button, since each button
 * is given its id. Tests that depend on time set the test clock themselves, and TearDown hands it
 * back.
 */
#include "controls/tool/TU_UniButton.h"

#include "controls/tool/DialogItem.h"
#include "controls/tool/tests/ToolTestSupport.h"
#include "engine/services/ShellService.h"

#include <QLabel>
#include <QTest>

#include <fstream>
#include <gtest/gtest.h>

namespace vistrel {
namespace {

using namespace ui;
using testing::Hover;
using testing::Press;
using testing::ReleaseAt;

constexpr int kHelpItem = 1300;

const TU_UniButtonPictures kPush { "bitmaps\\ZRBtn_75_18_u.bmp", "bitmaps\\ZRBtn_75_18_d.bmp",
                                   "bitmaps\\ZRBtn_75_18_g.bmp", "bitmaps\\ZRBtn_75_18_h.bmp" };
// The third picture is left empty, which the test of the disabled button relies on.
const TU_UniButtonPictures kSpin { "bitmaps\\SpinUp_U.bmp", "bitmaps\\SpinUp_D.bmp", "", "bitmaps\\SpinUp_H.bmp" };

// Records the previews the buttons ask for.
class PreviewShell : public ShellService {
public:
    // Buttons reach the shell through the global registration, so an instance must live through
    // the hovering it records. The destructor clears the registration and does not bring back an
    // earlier shell.
    PreviewShell() { RegisterShellService(this); }
    ~PreviewShell() override { RegisterShellService(nullptr); }
    bool PreviewFile(const std::string& path) override
    {
        previews.push_back(path);
        return true;
    }
    std::vector<std::string> previews;
};

class TUUniButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        help = new QLabel(&owner);
        help->setObjectName(QString::number(kHelpItem));
        // Lies below the buttons of the tests, inside the owner's 360 by 220 pixels, so it covers
        // none of them.
        help->setGeometry(10, 180, 300, 20);
        owner.show();
    }
    // Runs after a failed ASSERT as well, so a fixed time never leaks into the next test.
    void TearDown() override { SetClockMillisecondsForTests(std::nullopt); }

    TU_UniButton& Make(const TU_UniButtonPictures& pictures, uint32_t options, QRect place = { 20, 20, 75, 18 },
                       const std::string& caption = "Play", const std::string& preview = {},
                       const std::vector<std::string>& helpStrings = {})
    {
        const int id = 1200 + m_made++;
        auto* placeholder = new QLabel(QStringLiteral("Window text"), &owner);
        placeholder->setObjectName(QString::number(id));
        placeholder->setGeometry(place);
        auto* button = new TU_UniButton;
        EXPECT_TRUE(SubclassDialogItem(button, &owner, id));
        button->Setup(id, pictures, caption, options, kHelpItem, 2239, 0xEBE9E8, 0xFFFFFF, preview, helpStrings);
        button->show();
        QCoreApplication::processEvents();
        // Drops whatever was recorded during set-up, and also the messages of buttons made
        // earlier. Check the codes of one button before making the next.
        owner.messages.clear();
        m_id = id;
        return *button;
    }

    // The notification codes of the last made button, in order.
    std::vector<int> Codes()
    {
        std::vector<int> codes;
        // Of runs the pending events first, so posted notifications are included as well as sent
        // ones. The low word holds the button's id and the high word the code.
        for (const auto& m : owner.Of(WM_COMMAND)) {
            // Fails when an earlier button sends something after a newer one was made, because
            // m_id follows the latest Make.
            EXPECT_EQ(LOWORD(m.wParam), m_id);
            codes.push_back(HIWORD(m.wParam));
        }
        return codes;
    }

    testing::ToolSkinHome skin;
    testing::ToolOwner owner;
    // Owned by the owner as its child, so nothing here deletes it.
    QLabel* help = nullptr;
    int m_made = 0;
    int m_id = 0;
};

TEST_F(TUUniButtonTest, AHeldAutoRepeatButtonWaitsFourTicksThenClicksEveryTick)
{
    TU_UniButton& button = Make(kSpin, kTUButtonKeyed | kTUButtonAutoRepeat, { 20, 20, 14, 10 }, "");
    int64_t now = 1'700'000'000'000;
    // Fixes the clock before the press, so the press and the ticks are measured from the same
    // moment.
    SetClockMillisecondsForTests(now);
    Press(button, QPoint(5, 5));
    ASSERT_TRUE(button.IsRepeating());
    EXPECT_EQ(button.RepeatInterval(), 180);
    // The repeat timer's ticks, one period apart on the test clock.
    for (int tick = 1; tick <= 7; ++tick) {
        SetClockMillisecondsForTests(now + tick * 180);
        // Sends the tick by hand with the button's id as timer id, so the test need not wait for
        // real time to pass.
        button.sendMessage(WM_TIMER, WPARAM(m_id));
        QCoreApplication::processEvents();
    }
    std::vector<int64_t> times;
    for (const auto& m : owner.Of(WM_COMMAND))
        times.push_back(m.at - now);
    // The ticks at 180, 360, 540 and 720 stay silent. The fifth, at 5 * 180 = 900, gives the first
    // click, and the sixth and seventh follow one period apart.
    EXPECT_EQ(times, std::vector<int64_t>({ 900, 1080, 1260 }));
    ReleaseAt(button, QPoint(5, 5));
    EXPECT_FALSE(button.IsRepeating());
    // Three clicks come from the ticks and the fourth from the release.
    EXPECT_EQ(Codes(), std::vector<int>({ 0, 0, 0, 0 }));
}

TEST_F(TUUniButtonTest, CheckMessagesAndThePassiveToggle)
{
    TU_UniButton& toggle = Make(kPush, kTUButtonToggle);
    // A value of 2 does not check this toggle; the state read back is still 0.
    toggle.sendMessage(TU_BM_SETCHECK, 2);
    EXPECT_EQ(toggle.sendMessage(TU_BM_GETCHECK), 0);
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(10, 9));
    EXPECT_EQ(toggle.GetCheck(), 1);
    EXPECT_TRUE(toggle.LooksPressed());
    // Held down, a check message changes nothing.
    Press(toggle, QPoint(10, 9));
    toggle.sendMessage(TU_BM_SETCHECK, 0);
    EXPECT_EQ(toggle.GetCheck(), 1);
    // Released outside: no click, no flip.
    testing::DragTo(toggle, QPoint(200, 9));
    ReleaseAt(toggle, QPoint(200, 9));
    EXPECT_EQ(toggle.GetCheck(), 1);
    // Only the first full click was reported; the press that ended outside added nothing.
    EXPECT_EQ(Codes(), std::vector<int>({ 0 }));

    TU_UniButton& passive = Make(kPush, kTUButtonToggle | kTUButtonPassive, { 20, 60, 75, 18 });
    QTest::mouseClick(&passive, Qt::LeftButton, {}, QPoint(10, 9));
    QTest::mouseClick(&passive, Qt::LeftButton, {}, QPoint(10, 9));
    // Both clicks are reported but neither flips the state. A passive toggle changes here only
    // through the check message below.
    EXPECT_EQ(passive.GetCheck(), 0);
    EXPECT_EQ(Codes(), std::vector<int>({ 0, 0 }));
    passive.sendMessage(TU_BM_SETCHECK, 1);
    EXPECT_EQ(passive.GetCheck(), 1);

    TU_UniButton& push = Make(kPush, 0, { 20, 100, 75, 18 });
    // A button without the toggle option answers -1, which keeps it apart from an unchecked
    // toggle's 0.
    EXPECT_EQ(push.GetCheck(), -1);
    testing::SendMouse(push, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton, Qt::RightButton);
    testing::SendMouse(push, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::RightButton, Qt::NoButton);
    // A double click as the window system delivers it: press, release,
    // double click, release.
    Press(push, QPoint(5, 5));
    ReleaseAt(push, QPoint(5, 5));
    testing::SendMouse(push, QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    ReleaseAt(push, QPoint(5, 5));
    // The right click gives 2 and the first left click 0; the double click and its release then
    // add 5 and 0.
    EXPECT_EQ(Codes(), std::vector<int>({ 2, 0, 5, 0 }));
}

TEST_F(TUUniButtonTest, AKeyedButtonDrawsNothingWhileDisabled)
{
    TU_UniButton& button = Make(kSpin, kTUButtonKeyed | kTUButtonAutoRepeat, { 20, 20, 14, 10 }, "");
    const QColor back("#25272B");
    QImage shot = button.grab().toImage();
    // Proves that the enabled button does draw something, otherwise the all-background check below
    // would pass for a button that never paints. The corner pixel shows the background through the
    // keyed picture.
    EXPECT_NE(shot.pixelColor(7, 1), back);
    EXPECT_EQ(shot.pixelColor(0, 0), back);
    button.setEnabled(false);
    QCoreApplication::processEvents();
    shot = button.grab().toImage();
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ASSERT_EQ(shot.pixelColor(x, y), back) << x << "," << y;
}

TEST_F(TUUniButtonTest, HoverShowsTheHelpWithItsTextAndPlaysThePreview)
{
    PreviewShell shell;
    testing::TempDir folder;
    const std::string preview = (folder.Path() / "loop.wav").string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // button is given its path. Its content does not matter, as PreviewShell only records the
    // path.
    std::ofstream(preview) << "RIFF";
    TU_UniButton& button
        = Make(kPush, kTUButtonHelpFormat, { 20, 20, 75, 18 }, "Play", preview, { "Play" });
    // The entry of the help strings takes the place of the %s in the text; without a list the %s
    // stays, as checked at the end.
    EXPECT_EQ(button.HelpText(), "File \"Play\" could not be loaded.\n"
                                 "Please install the program again or contact our Customer Service.");
    Hover(button, QPoint(10, 9));
    EXPECT_EQ(help->text().toStdString(), button.HelpText());
    EXPECT_TRUE(button.IsHoverShown());
    EXPECT_EQ(shell.previews, std::vector<std::string>({ preview }));
    // Moving within the button must not ask for the preview again.
    Hover(button, QPoint(12, 9));
    EXPECT_EQ(shell.previews.size(), 1u);
    // x = 120 is past the right edge of 75. Leaving clears the help and asks for the same path a
    // second time.
    Hover(button, QPoint(120, 9));
    EXPECT_FALSE(button.IsHoverShown());
    EXPECT_TRUE(help->text().isEmpty());
    EXPECT_EQ(shell.previews, std::vector<std::string>({ preview, preview }));

    // Without the list the text stays as it is; the window text is the
    // caption when none is given.
    TU_UniButton& plain = Make(kPush, kTUButtonWindowText, { 20, 60, 75, 18 }, "");
    EXPECT_NE(plain.HelpText().find("%s"), std::string::npos);
    EXPECT_EQ(plain.Caption().toStdString(), "Window text");
}

// Makes a picture for a person to look at and compares no pixels itself.
TEST_F(TUUniButtonTest, Screenshot)
{
    owner.resize(280, 110);
    owner.setAutoFillBackground(true);
    help->hide();
    Make(kPush, 0, { 12, 12, 75, 18 }, "Normal");
    TU_UniButton& hover = Make(kPush, 0, { 99, 12, 75, 18 }, "Hover");
    TU_UniButton& pressed = Make(kPush, 0, { 186, 12, 75, 18 }, "Pressed");
    TU_UniButton& disabled = Make(kPush, 0, { 12, 42, 75, 18 }, "Disabled");
    TU_UniButton& checked = Make(kPush, kTUButtonToggle, { 99, 42, 75, 18 }, "Checked");
    Make({ "bitmaps\\ZRBtnToStart_u.bmp", "bitmaps\\ZRBtnToStart_d.bmp", "bitmaps\\ZRBtnToStart_g.bmp", "" }, 0,
         { 186, 42, 24, 18 }, "");
    // This button covers rows 40 to 49 and the next starts at 51, so one row of the owner shows
    // between the pair.
    Make(kSpin, kTUButtonKeyed | kTUButtonAutoRepeat, { 220, 40, 14, 10 }, "");
    Make({ "bitmaps\\SpinDown_U.bmp", "bitmaps\\SpinDown_D.bmp", "", "bitmaps\\SpinDown_H.bmp" },
         kTUButtonKeyed | kTUButtonAutoRepeat, { 220, 51, 14, 10 }, "");
    Make(kPush, kTUButtonStretch, { 12, 72, 120, 24 }, "Stretched");
    Hover(hover, QPoint(10, 9));
    Press(pressed, QPoint(10, 9));
    disabled.setEnabled(false);
    checked.SetCheck(true);
    testing::SaveScreenshot(owner, "tu-unibutton.png");
    // The button has to stay held until the picture is saved; releasing it afterwards ends the
    // press before the owner is destroyed.
    ReleaseAt(pressed, QPoint(10, 9));
}

}  // namespace
}  // namespace vistrel
