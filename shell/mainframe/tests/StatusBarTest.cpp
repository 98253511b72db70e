/*
 * Checks how a tool's text reaches the user: its first line goes to the status line and its second
 * to a tooltip. Table tests cover the pure parts, splitting the text and placing the tip, while
 * the window tests show a real bar and tip and look at draw counts, state flags and pixels.
 * OnNeedText joins the two halves, sending the status part to the registered StatusSink and
 * returning the tooltip part. The sink is global, so a test that sets one must clear it again.
 */
#include "platform/testing/TestPaths.h"
#include "shell/mainframe/StatusBar.h"
#include "shell/mainframe/ToolTip.h"

#include "controls/SkinFiles.h"
#include "controls/StatusSink.h"
#include "engine/core/ProgramSettings.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <gtest/gtest.h>

namespace vistrel {
namespace {

struct ToolTextCase {
    const char* name;
    const char* text;
    const char* status;
    const char* tooltip;
};
// Without a line break the whole text is the status and the tooltip stays empty. A second line of
// just %s, in either case, also means no tooltip.
const ToolTextCase kToolTexts[] = {
    { "NoLineBreak", "Opens the cut menu", "Opens the cut menu", "" },
    { "Both", "Stops playback\nStop (Spacebar)", "Stops playback", "Stop (Spacebar)" },
    { "PercentS", "Only in the status line\n%s", "Only in the status line", "" },
    { "PercentSAnyCase", "Only in the status line\n%S", "Only in the status line", "" },
};
class ToolTextTable : public ::testing::TestWithParam<ToolTextCase> {};

TEST_P(ToolTextTable, SplitsIntoStatusAndTooltip)
{
    const ToolTextCase& c = GetParam();
    ToolText parts = SplitToolText(c.text);
    EXPECT_EQ(parts.status, c.status);
    EXPECT_EQ(parts.tooltip, c.tooltip);
}
// The generator puts the case's name into the test name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(StatusBar, ToolTextTable, ::testing::ValuesIn(kToolTexts),
                         [](const auto& info) { return std::string(info.param.name); });

class RecordingSink : public StatusSink {
public:
    void SetStatusText(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

TEST(StatusBar, AToolOfTheStringTableGivesItsStatusAndTooltip)
{
    RecordingSink sink;
    // The sink lives on this test's stack. It is unregistered before the ASSERT below, which could
    // otherwise return early and leave a dangling pointer.
    SetStatusSink(&sink);
    CToolDialogBar bar;
    // Text 2239: a first line, a line break, a second line.
    std::string tip = bar.OnNeedText(2239);
    // Id 0 yields an empty tip and sends nothing to the sink, which is why one text is expected
    // after two calls.
    EXPECT_EQ(bar.OnNeedText(0), "");
    SetStatusSink(nullptr);
    ASSERT_EQ(sink.texts.size(), 1u);
    // A %s inside the first line is passed on unformatted; it isn't taken for the marker that
    // suppresses the tooltip.
    EXPECT_EQ(sink.texts[0], "File \"%s\" could not be loaded.");
    EXPECT_EQ(tip, "Please install the program again or contact our Customer Service.");
}

TEST(StatusBar, MapsSkinRectanglesAndPicksTheFaceByScale)
{
    win::RECT r {};
    // With the last argument false, all four edges are scaled: 568 * 0.75 = 426, 12 * 0.75 = 9,
    // 808 * 0.75 = 606 and 36 * 0.75 = 27.
    CToolDialogBar::MapSkinRect(568, 12, 808, 36, r, 0.75f, 0.75f, false);
    EXPECT_EQ(r.left, 426);
    EXPECT_EQ(r.top, 9);
    EXPECT_EQ(r.right, 606);
    EXPECT_EQ(r.bottom, 27);
    // With true only the top left corner is scaled. The size stays as in the skin, 808 - 568 = 240
    // by 36 - 12 = 24.
    CToolDialogBar::MapSkinRect(568, 12, 808, 36, r, 0.75f, 0.75f, true);
    EXPECT_EQ(r.right, 426 + 240);
    EXPECT_EQ(r.bottom, 9 + 24);
    EXPECT_EQ(CToolDialogBar(nullptr, 0.78125f, 0.78125f).StatusFaceName(), "Arial Black");
    EXPECT_EQ(CToolDialogBar(nullptr, 1.0f, 1.0f).StatusFaceName(), "Arial");
}

class StatusBarWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        SkinFolder();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // picture.
        ASSERT_TRUE(LoadBitmapFile("Bitmaps/MainFrameBkgU.bmp", picture, true));
        bar.SetStatusDisplay(true);
        bar.SetSkin(&bar, 2, 1024, 48, 8, picture.get(), 4, 4);
        bar.resize(1024, 48);
        bar.show();
        QCoreApplication::processEvents();
    }
    // The bar is given this picture as a raw pointer. Members are destroyed in reverse order, so
    // declaring the picture first keeps it alive until the bar is gone.
    std::unique_ptr<SkinPicture> picture;
    CToolDialogBar bar;
};

TEST_F(StatusBarWindow, TheSameStatusTextTwiceIsDrawnOnce)
{
    // Showing the bar in SetUp may already have drawn the status, so the draws are counted from
    // here.
    int before = bar.StatusDraws();
    bar.ShowStatusText("Ready", true);
    bar.ShowStatusText("Ready", true);
    EXPECT_EQ(bar.StatusDraws(), before + 1);
    bar.ShowStatusText("Playing", true);
    EXPECT_EQ(bar.StatusDraws(), before + 2);
    EXPECT_EQ(StatusTextLeft, 568);
    EXPECT_EQ(bar.StatusRect().right, 808);
}

TEST_F(StatusBarWindow, Screenshot)
{
    bar.ShowStatusText("Moves the start marker to the beginning of the slideshow", true);
    QCoreApplication::processEvents();
    QImage shot = bar.grab().toImage();
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/status-bar.png"));
    // The outline of the status area.
    EXPECT_EQ(shot.pixelColor(568, 20), QColor(0x71, 0x71, 0x71));
}

// The tip goes 2 right of and 18 below the point, then is pushed back at each edge it would cross.
// At (790, 100) its right side would reach 792 + 60 = 852, so x becomes 800 - 60 = 740 while y
// stays 118.
struct PlaceCase {
    const char* name;
    QPoint at;
    QPoint want;
};
// 60 x 20 tips on an 800 x 600 area.
const PlaceCase kPlaces[] = {
    { "Free", { 100, 100 }, { 102, 118 } },
    { "RightEdge", { 790, 100 }, { 740, 118 } },
    { "BottomEdge", { 100, 590 }, { 102, 580 } },
    { "Corner", { 799, 599 }, { 740, 580 } },
};
class ToolTipPlacement : public ::testing::TestWithParam<PlaceCase> {};
TEST_P(ToolTipPlacement, StaysInsideTheAvailableArea)
{
    EXPECT_EQ(PlaceToolTip(GetParam().at, QSize(60, 20), QRect(0, 0, 800, 600)), GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(ToolTip, ToolTipPlacement, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ToolTip, ATwoLineTipNearTheScreenEdgeIsShownInsideIt)
{
    Settings().Flags2 |= 0x8;
    QWidget owner;
    QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The owner sits in the bottom right corner, which puts the point (110, 50) used below 10
    // pixels from both edges, too close for the tip to fit at its usual offset.
    owner.setGeometry(available.right() - 120, available.bottom() - 60, 120, 60);
    owner.show();
    CToolTip tip;
    ASSERT_TRUE(tip.Create(&owner));
    tip.SetTextSource([](int, QPoint, CToolTip* t) {
        if (t)
            t->sendMessage(ui::WM_SETTEXT, 0, ui::LPARAM("Volume\n-6.0 dB"));
        return true;
    });
    QCursor::setPos(owner.mapToGlobal(QPoint(110, 50)));
    tip.sendMessage(ui::WM_SETTEXT, 0, ui::LPARAM("Volume\n-6.0 dB"));
    EXPECT_TRUE(tip.State() & CToolTip::kMultiLine);
    tip.ShowAtCursor(false, 110, 50);
    ASSERT_TRUE(tip.State() & CToolTip::kShown);
    QRect shown = tip.frameGeometry();
    EXPECT_TRUE(available.contains(shown)) << shown.x() << "," << shown.y();
    QCoreApplication::processEvents();
    QImage shot = tip.grab().toImage();
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/mixer-tooltip.png"));
    // A yellow header over a lavender body.
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(255, 255, 225));
    EXPECT_EQ(shot.pixelColor(1, shot.height() - 2), QColor(240, 240, 255));

    // A press pops it; it stays away while the mouse stays over the text.
    tip.Pop();
    EXPECT_FALSE(tip.State() & CToolTip::kShown);
    // This is the same point as before the press, so the request to show is refused.
    tip.ShowAtCursor(false, 110, 50);
    EXPECT_FALSE(tip.State() & CToolTip::kShown);
}

}  // namespace
}  // namespace vistrel
