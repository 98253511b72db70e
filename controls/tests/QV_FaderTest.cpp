/*
 * Drives a fader with synthetic mouse events and checks its position and the messages its parent
 * receives. Make() builds a fader on the skin's track and thumb pictures, and empties the owner's
 * record so that a test sees just what its own actions cause. A drag is a press at the thumb's
 * centre, a move and a release, with the recorded messages read in between. The geometry test
 * calls the pixel and position functions directly, without a window, and the last test saves a
 * picture of several faders for a person to look at.
 */
#include "controls/QV_Fader.h"
#include "platform/testing/TestPaths.h"

#include "controls/SkinFiles.h"
#include "controls/tests/NotifyTestSupport.h"
#include "controls/tests/SkinTestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace vistrel {
namespace {

using namespace ui;
using testing::DragTo;
using testing::Press;
using testing::ReleaseAt;

// The default skin's fader pictures: tracks 160 x 16 (horizontal) and
// 16 x 120 (vertical), thumbs 12 x 16 and 16 x 12.
class FaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SkinFolder();
        ASSERT_TRUE(LoadSkinBitmap("Faders", tracks, false));
        ASSERT_TRUE(LoadSkinBitmap("FaderThumbs", thumbs, false));
        owner.show();
    }

    QV_Fader& Make(bool horizontal, int maximum, int position, uint32_t flags = 0)
    {
        auto* fader = new QV_Fader(&owner);
        win::RECT track {};
        ReadSkinRect("FADERS", horizontal ? "TRACK_H" : "TRACK_V", track);
        fader->setGeometry(10, 10, track.right - track.left, track.bottom - track.top);
        fader->show();
        int tw = horizontal ? 12 : 16, th = horizontal ? 16 : 12;
        // The third argument is the default position, half the maximum: 50 for a range to 100. The
        // double-click test and the accent thumb in the screenshot depend on it.
        fader->Create(7, maximum, maximum / 2, position, &owner, tracks.get(), thumbs.get(),
                      flags | (horizontal ? uint32_t(kFaderHorizontal) : 0u), track.left, track.top, track.right, track.bottom,
                      tw, th);
        owner.messages.clear();
        return *fader;
    }

    // The centre of the thumb, in the fader's client coordinates.
    static QPoint ThumbCentre(const QV_Fader& f)
    {
        win::RECT t = f.ThumbRect();
        return { (t.left + t.right) / 2, (t.top + t.bottom) / 2 };
    }

    testing::ProgramHome home;
    std::unique_ptr<SkinPicture> tracks;
    std::unique_ptr<SkinPicture> thumbs;
    // Declared last, so destroyed first: the faders are its children and were given plain pointers
    // to the pictures above.
    testing::RecordingWindow owner;
};

struct PastEndCase {
    const char* name;
    bool horizontal;
    int overshoot;  // pixels past the travel along x (horizontal) or y
    int wantCode;
    int wantPosition;
};
// The code follows the direction on screen and not the value: right and bottom give SB_TOP, left
// and top SB_BOTTOM. Values grow to the right but upwards, so SB_TOP comes with 100 on a
// horizontal fader and with 0 on a vertical one.
const PastEndCase kPastEnd[] = {
    { "RightEnd", true, 400, SB_TOP, 100 },
    { "LeftEnd", true, -400, SB_BOTTOM, 0 },
    { "BottomEnd", false, 400, SB_TOP, 0 },
    { "TopEnd", false, -400, SB_BOTTOM, 100 },
};
class FaderPastEnd : public FaderTest, public ::testing::WithParamInterface<PastEndCase> {};

TEST_P(FaderPastEnd, DraggingPastAnEndSendsItsScrollCodeWithTheEndValue)
{
    const PastEndCase& c = GetParam();
    QV_Fader& fader = Make(c.horizontal, 100, 50);
    QPoint grab = ThumbCentre(fader);
    Press(fader, grab);
    ASSERT_TRUE(fader.IsDragging());
    ASSERT_EQ(owner.Of(UM_FADER_DRAGSTART).size(), 1u);
    QPoint past = grab + (c.horizontal ? QPoint(c.overshoot, 0) : QPoint(0, c.overshoot));
    DragTo(fader, past);
    auto scrolls = owner.Of(c.horizontal ? WM_HSCROLL : WM_VSCROLL);
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(LOWORD(scrolls[0].wParam), c.wantCode);
    EXPECT_EQ(HIWORD(scrolls[0].wParam), c.wantPosition);
    auto changes = owner.Of(c.horizontal ? UM_FADER_HCHANGED : UM_FADER_VCHANGED);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].wParam, 7u);
    EXPECT_EQ(changes[0].lParam, c.wantPosition);

    // Coming half-way back still leaves the pointer past the end: the thumb
    // waits there.
    DragTo(fader, grab + (past - grab) / 2);
    // For RightEnd the grab is at x = 80, the far point at 480 and this one at 280, still beyond
    // the window's 160.
    EXPECT_EQ(fader.GetPos(), c.wantPosition);
    EXPECT_EQ(LOWORD(owner.Of(c.horizontal ? WM_HSCROLL : WM_VSCROLL).back().wParam), c.wantCode);

    ReleaseAt(fader, grab);
    EXPECT_FALSE(fader.IsDragging());
    ASSERT_EQ(owner.Of(UM_FADER_DRAGEND).size(), 1u);
    // The button is released at the grab point, yet the end value stands: a release ends the drag
    // without moving the thumb to the pointer.
    EXPECT_EQ(owner.Of(UM_FADER_DRAGEND)[0].lParam, c.wantPosition);
    // The end of the drag goes to the parent as SB_THUMBPOSITION.
    EXPECT_EQ(LOWORD(owner.Of(c.horizontal ? WM_HSCROLL : WM_VSCROLL).back().wParam), SB_THUMBPOSITION);
}
INSTANTIATE_TEST_SUITE_P(Fader, FaderPastEnd, ::testing::ValuesIn(kPastEnd),
                         [](const auto& info) { return std::string(info.param.name); });

class FaderSteps : public FaderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FaderSteps, AStepNotifyingDragOfFiveUnitsSendsFiveChangesWithTheFinalPosition)
{
    const bool horizontal = GetParam();
    // Travel 6..154 (horizontal) or 6..114 (vertical): one unit per pixel.
    const int maximum = horizontal ? 148 : 108;
    // Half the thumb, 6 pixels, is kept free at both ends: 160 - 12 = 148 and 120 - 12 = 108, so
    // position 50 moved by 5 pixels must give 55.
    QV_Fader& fader = Make(horizontal, maximum, 50, kFaderStepNotify);
    QPoint grab = ThumbCentre(fader);
    Press(fader, grab);
    // Right is up the range; on a vertical fader up is.
    DragTo(fader, grab + (horizontal ? QPoint(5, 0) : QPoint(0, -5)));
    ASSERT_EQ(fader.GetPos(), 55);
    auto changes = owner.Of(horizontal ? UM_FADER_HCHANGED : UM_FADER_VCHANGED);
    ASSERT_EQ(changes.size(), 5u);
    // There is one message for each unit crossed, but all five carry the final 55 and not 51 to
    // 55.
    for (const auto& m : changes)
        EXPECT_EQ(m.lParam, 55);
    // Horizontal faders send only the change message; vertical ones a
    // scroll message before each.
    EXPECT_EQ(owner.Of(horizontal ? WM_HSCROLL : WM_VSCROLL).size(), horizontal ? 0u : 5u);
    // A move that changes nothing sends nothing.
    owner.messages.clear();
    DragTo(fader, grab + (horizontal ? QPoint(5, 3) : QPoint(3, -5)));
    EXPECT_TRUE(owner.messages.empty());
    ReleaseAt(fader, grab);
}
INSTANTIATE_TEST_SUITE_P(Fader, FaderSteps, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Horizontal" : "Vertical"); });

TEST_F(FaderTest, APageClickMovesByThePageAndAnOvershootingOneDoesNothing)
{
    QV_Fader& fader = Make(true, 100, 50);
    // The thumb spans about 74 to 86, so x = 150 is on the bare track. The position goes one page
    // of 10 towards the click, not to the click itself, which would be about 97.
    Press(fader, QPoint(150, 8));
    ReleaseAt(fader, QPoint(150, 8));
    EXPECT_EQ(fader.GetPos(), 60);
    ASSERT_EQ(owner.Of(WM_HSCROLL).size(), 1u);
    EXPECT_EQ(LOWORD(owner.Of(WM_HSCROLL)[0].wParam), 0);
    EXPECT_EQ(owner.Of(UM_FADER_HCHANGED)[0].lParam, 60);

    // From 95 a page would reach 105, past the maximum of 100; the step is dropped whole and not
    // cut to 100.
    fader.SetPos(95, false, false);
    owner.messages.clear();
    Press(fader, QPoint(158, 8));
    ReleaseAt(fader, QPoint(158, 8));
    EXPECT_EQ(fader.GetPos(), 95);
    EXPECT_TRUE(owner.messages.empty());
}

TEST_F(FaderTest, SetPosDuringADragNeedsForce)
{
    QV_Fader& fader = Make(true, 100, 50);
    Press(fader, ThumbCentre(fader));
    // The last argument is the force flag. Without it a drag in progress keeps hold of the
    // position, and the parent hears nothing.
    fader.SetPos(20, true, false);
    EXPECT_EQ(fader.GetPos(), 50);
    EXPECT_TRUE(owner.Of(UM_FADER_HCHANGED).empty());
    fader.SetPos(20, true, true);
    EXPECT_EQ(fader.GetPos(), 20);
    EXPECT_EQ(owner.Of(UM_FADER_HCHANGED).size(), 1u);
    ReleaseAt(fader, ThumbCentre(fader));
}

TEST_F(FaderTest, SettersKeepTheRangeAndTheClientArea)
{
    QV_Fader& fader = Make(true, 100, 50);
    // Values outside 0 to 100 are ignored, not clamped: clamping would leave 100 or 0 here instead
    // of 50.
    fader.SetPos(101, true, false);
    fader.SetPos(-1, true, false);
    fader.SetPosQuiet(200);
    EXPECT_EQ(fader.GetPos(), 50);
    fader.SetPosQuiet(100);
    EXPECT_EQ(fader.GetPos(), 100);
    EXPECT_TRUE(owner.messages.empty());
    fader.SetThumbSize(161, 17);
    EXPECT_EQ(fader.ThumbWidth(), 12);
    EXPECT_EQ(fader.ThumbHeight(), 16);
    fader.SetThumbSize(160, 16);
    EXPECT_EQ(fader.ThumbWidth(), 160);
    EXPECT_EQ(fader.SetPageSize(5), 10);
    EXPECT_EQ(fader.GetPageSize(), 5);
    // A thumb as long as the fader still fits inside it.
    win::RECT t = fader.ThumbRect();
    EXPECT_GE(t.left, 0);
    EXPECT_LE(t.right, 160);
    // An empty range puts the thumb at the end of the travel.
    fader.SetThumbSize(12, 16);
    fader.SetRange(30, 30);
    EXPECT_EQ(fader.ThumbRect().right, 160);
}

TEST_F(FaderTest, DoubleClickTwiceReturnsToWhereItStarted)
{
    QV_Fader& fader = Make(true, 100, 20);
    auto doubleClick = [&] {
        testing::SendMouse(fader, QEvent::MouseButtonDblClick, ThumbCentre(fader), Qt::LeftButton, Qt::LeftButton);
        testing::ReleaseAt(fader, ThumbCentre(fader));
    };
    // The first double click goes to the default, 100 / 2, and the fader remembers 20 for the
    // second.
    doubleClick();
    EXPECT_EQ(fader.GetPos(), 50);
    doubleClick();
    EXPECT_EQ(fader.GetPos(), 20);
}

TEST(FaderGeometry, MapsPositionsBothWays)
{
    win::RECT client { 0, 0, 160, 16 };
    FaderTravel h = ComputeFaderTravel(true, client, 12, 16);
    EXPECT_EQ(h.start, 6);
    EXPECT_EQ(h.end, 154);
    EXPECT_EQ(FaderPositionToPixel(true, h, 0, 100, 0), 6);
    EXPECT_EQ(FaderPositionToPixel(true, h, 0, 100, 100), 154);
    // The vertical direction is reversed: the maximum lies at the start of the travel.
    EXPECT_EQ(FaderPositionToPixel(false, h, 0, 100, 100), 6);
    // (80 - 6) / 148 of 100 is 50. Pixel 80 is the middle of the travel, so the reversed direction
    // gives the same.
    EXPECT_EQ(FaderPixelToPosition(true, h, 0, 100, 80), 50);
    EXPECT_EQ(FaderPixelToPosition(false, h, 0, 100, 80), 50);
    // A thumb longer than the client area: inside it, at least 8 long.
    win::RECT t = FaderThumbRect(true, { 0, 0, 6, 16 }, 3, 40, 16);
    EXPECT_EQ(t.left, 0);
    EXPECT_EQ(t.right, 6);
}

TEST_F(FaderTest, Screenshot)
{
    QWidget sheet;
    sheet.resize(420, 170);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor("#25272B"));
    sheet.setPalette(palette);
    sheet.setAutoFillBackground(true);
    struct Shown { bool horizontal; int position; uint32_t flags; QPoint at; };
    const Shown shown[] = {
        { true, 0, 0, { 10, 10 } }, { true, 50, 0, { 10, 40 } }, { true, 80, 0, { 10, 70 } },
        { true, 30, kFaderSystemColors | kFaderDefaultMark, { 10, 100 } },
        { false, 10, 0, { 200, 10 } }, { false, 50, 0, { 240, 10 } }, { false, 100, 0, { 280, 10 } },
    };
    std::vector<QV_Fader*> faders;
    for (const Shown& s : shown) {
        QV_Fader& f = Make(s.horizontal, 100, s.position, s.flags);
        // setParent() hides a widget, hence the second show(). The sheet now owns the fader and
        // deletes it at the end of the test.
        f.setParent(&sheet);
        f.move(s.at);
        f.show();
    }
    sheet.show();
    QCoreApplication::processEvents();
    QImage shot = sheet.grab().toImage();
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/qv-fader.png"));
    // The thumb of the middle fader sits at the default position and shows
    // the accent thumb.
    QColor centre = shot.pixelColor(10 + 80, 40 + 8);
    EXPECT_GT(centre.blue(), 200);
    EXPECT_LT(centre.red(), 120);
}

}  // namespace
}  // namespace vistrel
