#include "controls/tool/TU_Fader.h"

#include "controls/tool/DialogItem.h"
#include "controls/tool/tests/ToolTestSupport.h"
#include "platform/ui/VirtualKeys.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace vistrel {
namespace {

using namespace ui;
using testing::DragTo;
using testing::Press;
using testing::ReleaseAt;
using testing::SendMouse;

constexpr int kId = 1201;

class TUFaderTest : public ::testing::Test {
protected:
    void SetUp() override { owner.show(); }

    // A fader over a placeholder of the owner, as a dialog makes one.
    TU_Fader& Make(QRect place, int maximum, int defaultValue, int value, uint32_t options, QSize thumb = { 20, 18 })
    {
        const int id = kId + m_made++;
        auto* placeholder = new QLabel(&owner);
        placeholder->setObjectName(QString::number(id));
        placeholder->setGeometry(place);
        auto* fader = new TU_Fader;
        EXPECT_TRUE(SubclassDialogItem(fader, &owner, id));
        const bool horizontal = options & kTUFaderHorizontal;
        fader->Create(id, maximum, defaultValue, 0, value, &owner, "Bitmaps\\ZRFader_Thumb.bmp",
                      "Bitmaps\\ZRFader_ThumbV.bmp",
                      horizontal ? "Bitmaps\\ZRFadeBK_150_18.bmp" : "Bitmaps\\ZRFadeBK_18_150.bmp", options);
        fader->SetThumbSize(thumb.width(), thumb.height());
        fader->show();
        QCoreApplication::processEvents();
        owner.messages.clear();
        return *fader;
    }

    std::vector<int> Values(win::UINT message)
    {
        std::vector<int> values;
        for (const auto& m : owner.Of(message)) {
            EXPECT_EQ(m.wParam, WPARAM(kId + m_made - 1));
            values.push_back(int(m.lParam));
        }
        return values;
    }

    testing::ToolSkinHome skin;
    testing::ToolOwner owner;
    int m_made = 0;
};

TEST_F(TUFaderTest, TheThumbStandsWhereTheValuePutsIt)
{
    TU_Fader& fader = Make({ 10, 10, 150, 18 }, 30000, 0, 0, kTUFaderHorizontal);
    EXPECT_EQ(fader.LowestPosition(), 10);
    EXPECT_EQ(fader.HighestPosition(), 140);
    fader.SetValue(15000, false);
    EXPECT_EQ(fader.ThumbRect().left, 65);
    EXPECT_EQ(fader.ThumbRect().right, 85);
    // The light knob is drawn there; the track shows elsewhere.
    EXPECT_EQ(testing::Pixel(fader, 65 + 6, 9), QColor("#E8E9EB"));
    EXPECT_NE(testing::Pixel(fader, 30, 9), QColor("#E8E9EB"));
    EXPECT_TRUE(owner.Of(UM_TUFADER_HCHANGED).empty());
    // Above the maximum is the maximum; the same value again sends nothing.
    fader.SetValue(40000, true);
    EXPECT_EQ(fader.GetValue(), 30000);
    fader.SetValue(30000, true);
    EXPECT_EQ(Values(UM_TUFADER_HCHANGED), std::vector<int>({ 30000 }));

    TU_Fader& vertical = Make({ 200, 10, 18, 150 }, 100, 0, 0, 0, { 20, 10 });
    EXPECT_EQ(vertical.ThumbRect().bottom, 150);
    vertical.SetValue(100, false);
    EXPECT_EQ(vertical.ThumbRect().top, 0);
}

TEST_F(TUFaderTest, ADragPerUnitNotifiesOnceForEveryUnitAndEveryReleaseIsTold)
{
    // 130 pixels of travel for 130 units: one unit per pixel.
    TU_Fader& fader = Make({ 10, 10, 150, 18 }, 130, 0, 10, kTUFaderHorizontal | kTUFaderNotifyPerUnit);
    Press(fader, QPoint(20, 9));
    EXPECT_TRUE(fader.IsDragging());
    DragTo(fader, QPoint(17, 9));
    ReleaseAt(fader, QPoint(17, 9));
    EXPECT_EQ(fader.GetValue(), 7);
    EXPECT_EQ(Values(UM_TUFADER_HCHANGED), std::vector<int>({ 7, 7, 7 }));
    EXPECT_EQ(Values(UM_TUFADER_RELEASED), std::vector<int>({ 7 }));

    // Past the end and back: the thumb waits at the end until the pointer
    // is back where it left the track.
    owner.messages.clear();
    Press(fader, QPoint(17, 9));
    DragTo(fader, QPoint(-20, 9));
    EXPECT_EQ(fader.GetValue(), 0);
    DragTo(fader, QPoint(5, 9));
    EXPECT_EQ(fader.GetValue(), 0);
    DragTo(fader, QPoint(12, 9));
    EXPECT_EQ(fader.GetValue(), 2);
    ReleaseAt(fader, QPoint(12, 9));

    // A plain click on the track pages by 2 and is told as a release too.
    owner.messages.clear();
    QTest::mouseClick(&fader, Qt::LeftButton, {}, QPoint(120, 9));
    EXPECT_EQ(fader.GetValue(), 4);
    EXPECT_EQ(Values(UM_TUFADER_HCHANGED), std::vector<int>({ 4 }));
    EXPECT_EQ(Values(UM_TUFADER_RELEASED), std::vector<int>({ 4 }));
    // Within half a thumb height of the thumb's centre, beside the thumb: nothing.
    owner.messages.clear();
    fader.SetThumbSize(4, 18);
    QTest::mouseClick(&fader, Qt::LeftButton, {}, QPoint(fader.ThumbPosition() + 6, 9));
    EXPECT_EQ(fader.GetValue(), 4);
    EXPECT_EQ(Values(UM_TUFADER_RELEASED), std::vector<int>({ 4 }));
}

TEST_F(TUFaderTest, ADoubleClickTogglesBetweenTheDefaultAndTheSavedValue)
{
    TU_Fader& fader = Make({ 10, 10, 150, 18 }, 100, 50, 80, kTUFaderHorizontal);
    auto doubleClickThumb = [&] {
        const int x = fader.ThumbPosition();
        QTest::mouseDClick(&fader, Qt::LeftButton, {}, QPoint(x, 9));
    };
    doubleClickThumb();
    EXPECT_EQ(fader.GetValue(), 50);
    EXPECT_EQ(fader.GetSaved(), 80);
    doubleClickThumb();
    EXPECT_EQ(fader.GetValue(), 80);
    EXPECT_EQ(Values(UM_TUFADER_HCHANGED), std::vector<int>({ 50, 80 }));

    // At the default with the saved value the default: told all the same.
    TU_Fader& still = Make({ 10, 40, 150, 18 }, 100, 50, 50, kTUFaderHorizontal);
    QTest::mouseDClick(&still, Qt::LeftButton, {}, QPoint(still.ThumbPosition(), 9));
    EXPECT_EQ(still.GetValue(), 50);
    EXPECT_EQ(Values(UM_TUFADER_HCHANGED), std::vector<int>({ 50 }));
}

TEST_F(TUFaderTest, AVerticalFaderNoLongerThanItsThumbTakesADragAndKeepsItsValue)
{
    TU_Fader& fader = Make({ 10, 10, 18, 20 }, 100, 0, 40, 0, { 10, 20 });
    EXPECT_EQ(fader.LowestPosition(), fader.HighestPosition());
    Press(fader, QPoint(9, 10));
    ASSERT_TRUE(fader.IsDragging());
    DragTo(fader, QPoint(9, 2));
    DragTo(fader, QPoint(9, 19));
    ReleaseAt(fader, QPoint(9, 19));
    EXPECT_EQ(fader.GetValue(), 40);
    EXPECT_TRUE(owner.Of(UM_TUFADER_VCHANGED).empty());
    EXPECT_EQ(Values(UM_TUFADER_RELEASED), std::vector<int>({ 40 }));

    // A taller one: dragging up raises the value (the maximum at the top).
    TU_Fader& tall = Make({ 40, 10, 18, 150 }, 130, 0, 0, 0, { 20, 20 });
    Press(tall, QPoint(9, 140));
    DragTo(tall, QPoint(9, 75));
    ReleaseAt(tall, QPoint(9, 75));
    EXPECT_EQ(tall.GetValue(), 65);
    EXPECT_EQ(Values(UM_TUFADER_VCHANGED), std::vector<int>({ 65 }));
}

TEST_F(TUFaderTest, SpaceTogglesThePlaybackOfTheCurrentProject)
{
    testing::CountingAudio audio;
    TU_Fader& fader = Make({ 10, 10, 150, 18 }, 100, 0, 0, kTUFaderHorizontal);
    alignas(8) static char project[8];
    ProjektInfo* const saved = CurrentProjekt;
    CurrentProjekt = reinterpret_cast<ProjektInfo*>(project);
    fader.sendMessage(WM_KEYDOWN, VK_SPACE, 1);
    fader.sendMessage(WM_KEYDOWN, VK_SPACE, 1 | kKeyWasDown);
    fader.sendMessage(WM_KEYUP, VK_SPACE, 1);
    EXPECT_EQ(audio.toggles, 1);
    EXPECT_EQ(audio.lastProject, CurrentProjekt);
    EXPECT_EQ(audio.lastHold, 0);
    CurrentProjekt = nullptr;
    fader.sendMessage(WM_KEYDOWN, VK_SPACE, 1);
    EXPECT_EQ(audio.toggles, 1);
    CurrentProjekt = saved;
}

// What a person checks in the picture: each thumb stands where its value
// puts it (the maximum at the right and at the top), in the blue picture
// while the fader stands at its default and in the light one otherwise.
TEST_F(TUFaderTest, Screenshot)
{
    struct Shown {
        QRect place;
        int value;
        bool horizontal;
    };
    const Shown shown[] = { { { 16, 16, 150, 18 }, 50, true }, { { 16, 48, 150, 18 }, 20, true },
        { { 190, 16, 18, 150 }, 80, false }, { { 220, 16, 18, 73 }, 50, false } };
    Make(shown[0].place, 100, 50, shown[0].value, kTUFaderHorizontal);
    Make(shown[1].place, 100, 50, shown[1].value, kTUFaderHorizontal);
    Make(shown[2].place, 100, 50, shown[2].value, 0, { 20, 18 });
    TU_Fader& v2 = Make(shown[3].place, 100, 50, shown[3].value, kTUFaderStretch, { 20, 18 });
    v2.SetPictures(LoadToolPicture("Bitmaps\\ZRFader_Thumb.bmp"), LoadToolPicture("Bitmaps\\ZRFader_ThumbV.bmp"),
                   LoadToolPicture("Bitmaps\\ZRFadeBK_18_73.bmp"));
    owner.resize(260, 190);
    owner.setAutoFillBackground(true);
    const std::string path = testing::SaveScreenshot(owner, "tu-fader.png");
    const QImage shot(QString::fromStdString(path));
    ASSERT_FALSE(shot.isNull());
    // A thumb pixel is light (the plain thumb) or a strong blue (the thumb at
    // the default); the track and the panel are dark greys.
    auto blue = [](QColor c) { return c.blue() > 180 && c.red() < 120; };
    auto light = [&](QColor c) { return c.lightness() > 170 && !blue(c); };
    for (const Shown& f : shown) {
        SCOPED_TRACE(std::to_string(f.value) + (f.horizontal ? " horizontal" : " vertical"));
        // Where the thumb's middle belongs: the value's share of the travel
        // between half a thumb from either end (20 wide, 18 high).
        const int half = f.horizontal ? 10 : 9;
        const int travel = (f.horizontal ? f.place.width() : f.place.height()) - 2 * half;
        const double share = f.value / 100.0;
        const double expected = f.horizontal ? f.place.left() + half + travel * share
                                             : f.place.top() + half + travel * (1 - share);
        // The thumb's extent along the fader's middle line.
        int first = -1, last = -1, blues = 0, lights = 0;
        const int length = f.horizontal ? f.place.width() : f.place.height();
        for (int i = 0; i < length; ++i) {
            const QColor c = f.horizontal ? shot.pixelColor(f.place.left() + i, f.place.center().y())
                                          : shot.pixelColor(f.place.center().x(), f.place.top() + i);
            if (!light(c) && !blue(c))
                continue;
            blues += blue(c);
            lights += light(c);
            if (first < 0)
                first = i;
            last = i;
        }
        ASSERT_GE(first, 0) << "no thumb drawn";
        const int origin = f.horizontal ? f.place.left() : f.place.top();
        EXPECT_NEAR(origin + (first + last) / 2.0, expected, 2.5);
        // The thumb picture has a margin inside the thumb's rectangle.
        EXPECT_GE(last - first + 1, 8) << "the thumb's size";
        EXPECT_LE(last - first + 1, f.horizontal ? 20 : 18) << "the thumb's size";
        if (f.value == 50)
            EXPECT_GT(blues, lights) << "at the default the blue thumb";
        else
            EXPECT_GT(lights, blues) << "off the default the light thumb";
    }
}

}  // namespace
}  // namespace vistrel
