/*
 * Plays mouse input into a skinned button and checks the notification codes its parent gets, its
 * pressed and checked state, and how long captions are cut. Make() creates a button with id 12 on
 * the owner, lets pending events run and clears the record; Codes() then lists what arrived since.
 * Caption fitting is also tested without a window, with a made-up letter width. The last test
 * saves a sheet of eight buttons in different states.
 */
#include "controls/QV_UniButton.h"
#include "platform/testing/TestPaths.h"

#include "controls/QV_Static.h"
#include "controls/SkinFiles.h"
#include "controls/tests/NotifyTestSupport.h"
#include "controls/tests/SkinTestSupport.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

using namespace ui;
using testing::Hover;
using testing::Press;
using testing::ReleaseAt;

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SkinFolder();
        for (const char* name : { "Buttons", "ButtonsS", "ButtonsH", "ButtonsD" })
            ASSERT_TRUE(LoadSkinBitmap(name, skins[name], false)) << name;
        owner.move(100, 100);
        owner.show();
    }

    QV_UniButton& Make(uint32_t flags, const QString& caption = {}, bool withPressed = true)
    {
        auto* button = new QV_UniButton(&owner);
        win::RECT r {};
        ReadSkinRect("BUTTONS", "BUTTON", r);
        button->setGeometry(20, 20, r.right - r.left, r.bottom - r.top);
        button->Create(12, skins["Buttons"].get(), withPressed ? skins["ButtonsS"].get() : nullptr, caption, flags,
                       nullptr, nullptr, skins["ButtonsD"].get(), r.left, r.top, r.right, r.bottom);
        button->SetHoverBitmap(skins["ButtonsH"].get(), r.left, r.top, r.right, r.bottom);
        button->SetTextColor(0xEBE9E8);
        button->show();
        // Pending events run before the record is cleared, or a posted message from the set-up
        // could turn up in a test.
        QCoreApplication::processEvents();
        owner.messages.clear();
        return *button;
    }

    // The notification codes the owner got, in order (posted ones included
    // once the queue has run).
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const auto& m : owner.Of(WM_COMMAND)) {
            // WM_COMMAND carries the control's id in the low word of wParam and the code in the
            // high word.
            EXPECT_EQ(LOWORD(m.wParam), 12);
            codes.push_back(HIWORD(m.wParam));
        }
        return codes;
    }

    testing::ProgramHome home;
    std::map<std::string, std::unique_ptr<SkinPicture>> skins;
    // Destroyed before `skins`, so the child buttons go before the pictures they were given by
    // plain pointer.
    testing::RecordingWindow owner;
};

TEST_F(ButtonTest, AnAutoRepeatButtonHeldRepeatsThenReleasesAndClicks)
{
    QV_UniButton& button = Make(kUniButtonAutoRepeat);
    EXPECT_EQ(button.RepeatInterval(), 160);
    Press(button, QPoint(10, 10));
    EXPECT_TRUE(button.LooksPressed());
    // No event loop has run since the press, so its notification is sent at once.
    EXPECT_EQ(Codes(), std::vector<int>({ QVN_PRESS }));
    // Held through three periods of the repeat timer (160, 320, 480 ms).
    ASSERT_TRUE(testing::WaitForEvents([&] { return Codes().size() == 4; }));
    ReleaseAt(button, QPoint(10, 10));
    EXPECT_FALSE(button.IsRepeating());
    // One press, three clicks from the timer, then a release and the click of the release itself:
    // six codes.
    EXPECT_EQ(Codes(), std::vector<int>({ QVN_PRESS, QVN_CLICKED, QVN_CLICKED, QVN_CLICKED, QVN_RELEASE, QVN_CLICKED }));
}

TEST_F(ButtonTest, LeavingTheButtonWhileHoldingStopsTheRepetition)
{
    QV_UniButton& button = Make(kUniButtonAutoRepeat);
    Press(button, QPoint(10, 10));
    testing::DragTo(button, QPoint(-30, -30));
    EXPECT_FALSE(button.LooksPressed());
    // The timer message is sent by hand, with the button's id as timer id, in place of a wait of
    // 160 ms. With the pointer outside, the tick sends no click.
    button.sendMessage(WM_TIMER, 12);
    EXPECT_FALSE(button.IsRepeating());
    QCoreApplication::processEvents();
    ReleaseAt(button, QPoint(-30, -30));
    EXPECT_EQ(Codes(), std::vector<int>({ QVN_PRESS }));
}

TEST_F(ButtonTest, ReleasingOutsideSendsOnlyThePressAndComingBackRestoresIt)
{
    QV_UniButton& button = Make(0);
    Press(button, QPoint(10, 10));
    testing::DragTo(button, QPoint(200, 10));
    EXPECT_FALSE(button.LooksPressed());
    testing::DragTo(button, QPoint(12, 10));
    EXPECT_TRUE(button.LooksPressed());
    ReleaseAt(button, QPoint(12, 10));
    EXPECT_EQ(Codes(), std::vector<int>({ QVN_PRESS, QVN_RELEASE, QVN_CLICKED }));
    owner.messages.clear();
    Press(button, QPoint(10, 10));
    testing::DragTo(button, QPoint(200, 10));
    ReleaseAt(button, QPoint(200, 10));
    // A press that ends outside gives neither QVN_RELEASE nor QVN_CLICKED, so the parent cannot
    // count on a release after every press.
    EXPECT_EQ(Codes(), std::vector<int>({ QVN_PRESS }));
}

TEST_F(ButtonTest, AToggleClickedTwiceEndsUncheckedAndPushButtonsIgnoreSetCheck)
{
    QV_UniButton& toggle = Make(kUniButtonToggle);
    for (bool want : { true, false }) {
        Press(toggle, QPoint(10, 10));
        ReleaseAt(toggle, QPoint(10, 10));
        EXPECT_EQ(toggle.IsChecked(), want);
        EXPECT_EQ(toggle.LooksPressed(), want);
        EXPECT_EQ(toggle.sendMessage(BM_GETCHECK), want ? 1 : 0);
    }
    toggle.sendMessage(BM_SETCHECK, 2);
    EXPECT_FALSE(toggle.IsChecked());
    toggle.sendMessage(BM_SETCHECK, 1);
    EXPECT_TRUE(toggle.IsChecked());

    QV_UniButton& push = Make(0);
    push.SetCheck(true);
    EXPECT_FALSE(push.IsChecked());
    EXPECT_FALSE(push.LooksPressed());
}

TEST_F(ButtonTest, RightClickAndDoubleClickHaveTheirCodes)
{
    QV_UniButton& button = Make(0);
    testing::SendMouse(button, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton, Qt::RightButton);
    testing::SendMouse(button, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::RightButton, Qt::NoButton);
    testing::SendMouse(button, QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    // The right click is one code for press and release together; the double-click event gives its
    // own code and no QVN_PRESS.
    EXPECT_EQ(Codes(), std::vector<int>({ QVN_RIGHTCLICK, QVN_DOUBLECLICK }));
}

struct FitCase {
    const char* name;
    const char* caption;
    int faceWidth;
    const char* want;
};
// Letters are 10 pixels wide and dots 2; the limit is 95 % of the face.
const FitCase kFitCases[] = {
    { "Fits", "ABCDEFGHI", 100, "ABCDEFGHI" },
    { "Shortened", "ABCDEFGHIJKLMNOPQRST", 100, "ABCDEFGH..." },
    { "FirstRoundKeepsAllButTwo", "ABCDEFGHIJ", 94, "ABCDEFGH..." },
    { "KeepsFourCharacters", "ABCDEFGHIJ", 10, "A..." },
    { "TooShortToShorten", "AB", 10, "AB" },
};
class FitCaptionTable : public ::testing::TestWithParam<FitCase> {};

// On a face of 100 the limit is 95: eight letters and three dots take 86, nine would take 96. On a
// face of 10 even "A..." takes 16, but four characters are the least a shortened caption keeps,
// and "AB", which is shorter than that, comes back whole.
TEST_P(FitCaptionTable, EndsInDotsWithinTheLimit)
{
    const FitCase& c = GetParam();
    // The measuring function is passed in, so the result does not depend on installed fonts.
    QString got = FitCaption(c.caption, c.faceWidth, [](const QString& t) {
        return int(t.size() - t.count('.')) * 10 + int(t.count('.')) * 2;
    });
    EXPECT_EQ(got.toStdString(), c.want);
}
INSTANTIATE_TEST_SUITE_P(Button, FitCaptionTable, ::testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonTest, AWideCaptionIsFittedInTheRealFont)
{
    QV_UniButton& button = Make(0, "A caption far too long for this button");
    QString fitted = button.FittedCaption();
    EXPECT_TRUE(fitted.endsWith("..."));
    EXPECT_GE(fitted.size(), 4);
    EXPECT_LT(fitted.size(), button.Caption().size());
    button.SetCaption(QString(80, 'x'));
    // A caption is stored with at most 63 characters; the other 17 of the 80 are cut.
    EXPECT_EQ(button.Caption().size(), 63);
}

TEST_F(ButtonTest, Screenshot)
{
    QWidget sheet;
    sheet.resize(440, 120);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor("#25272B"));
    sheet.setPalette(palette);
    sheet.setAutoFillBackground(true);
    std::vector<QV_UniButton*> buttons;
    const char* captions[] = { "Normal", "Hover", "Pressed", "Disabled", "Checked", "A caption far too long", "Sunken", "" };
    for (int i = 0; i < 8; ++i) {
        // The fifth button is a toggle because SetCheck() has no effect on a push button; the
        // seventh gets no pressed picture, to show the pressed state without one.
        QV_UniButton& b = Make(i == 4 ? kUniButtonToggle : 0, captions[i], i != 6);
        b.setParent(&sheet);
        b.move(8 + (i % 4) * 108, 16 + (i / 4) * 52);
        b.show();
        buttons.push_back(&b);
    }
    // The events here are synthetic and do not move the real pointer, so the attribute behind
    // underMouse() is set by hand.
    buttons[1]->setAttribute(Qt::WA_UnderMouse);
    sheet.show();
    QCoreApplication::processEvents();
    Hover(*buttons[1], QPoint(10, 10));
    buttons[2]->Press();
    buttons[3]->setEnabled(false);
    buttons[4]->SetCheck(true);
    buttons[6]->Press();
    QCoreApplication::processEvents();
    QImage shot = sheet.grab().toImage();
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/qv-unibutton.png"));
    // The disabled face is the disabled picture: no caption drawn over it.
    EXPECT_EQ(shot.copy(QRect(buttons[3]->pos(), buttons[3]->size())),
              skins["ButtonsD"]->ToImage().copy(0, 0, 96, 28).convertToFormat(shot.format()));
}

}  // namespace
}  // namespace vistrel
