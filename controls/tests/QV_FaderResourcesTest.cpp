/*
 * Tests a fader built by CreateFromResources() from bitmap resources, and the key messages it
 * passes to its parent. SetUp() draws three one-colour pictures with ImageMagick, registers them
 * under test ids and shows the owner window; a test then makes a fader as a child of that window
 * and creates it from those ids. Size and colour tell the pictures apart, so a thumb size or a
 * sampled pixel shows which one was used. Key messages land in the owner's `keys`, apart from the
 * messages the base window records.
 */
#include "controls/QV_Fader.h"
#include "platform/testing/TestPaths.h"

#include "controls/tests/NotifyTestSupport.h"
#include "controls/tests/SkinTestSupport.h"
#include "platform/ui/VirtualKeys.h"
#include "resources/BitmapResources.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace vistrel {
namespace {

using namespace ui;
using testing::Magick;

// Ids 9998 and 9999, used below for missing resources, must stay outside this set.
constexpr uint32_t kBackground = 9101;
constexpr uint32_t kThumb = 9102;
constexpr uint32_t kDefaultThumb = 9103;

// Records the key messages the fader hands on, besides what the owner records.
class KeyRecordingWindow : public testing::RecordingWindow {
public:
    LRESULT WindowProc(win::UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Both key messages lie below WM_USER and are not in the base class's list, so without
        // this they would go unrecorded. The call below still gives them their normal handling.
        if (message == WM_KEYDOWN || message == WM_KEYUP)
            keys.push_back({ message, wParam, lParam });
        return RecordingWindow::WindowProc(message, wParam, lParam);
    }
    std::vector<testing::Message> keys;
};

class FaderResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testing::HaveProgram("convert")) << "ImageMagick's convert is missing: scripts/setup installs it";
        Register(kBackground, { "-size", "100x20", "xc:#2040A0" });
        Register(kThumb, { "-size", "10x20", "xc:#E02020" });
        Register(kDefaultThumb, { "-size", "14x18", "xc:#20C020" });
        owner.resize(200, 100);
        owner.show();
    }
    void TearDown() override
    {
        // The resources are registered outside the fixture, so they are taken out again here; left
        // in, they would still be there for later tests in the same process.
        for (uint32_t id : { kBackground, kThumb, kDefaultThumb })
            res::RemoveBitmapResource(res::BitmapResourceName(id));
    }

    void Register(uint32_t id, std::vector<std::string> args)
    {
        const std::filesystem::path path = dir / (std::to_string(id) + ".bmp");
        // BMP3 gives the plain Windows header, and TrueColor keeps ImageMagick from storing a
        // one-colour picture with a palette.
        args.insert(args.end(), { "-type", "TrueColor", "BMP3:" + path.string() });
        ASSERT_EQ(Magick(args), 0);
        std::ifstream in(path, std::ios::binary);
        // A program module holds a bitmap resource without the file's 14-byte header.
        std::vector<uint8_t> bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        ASSERT_GT(bytes.size(), 14u);
        res::AddBitmapResource(res::BitmapResourceName(id), { bytes.begin() + 14, bytes.end() });
    }

    QV_Fader& Make(int width, int height)
    {
        // The owner is the Qt parent and deletes the fader, so a test can make several and free
        // none.
        auto* fader = new QV_Fader(&owner);
        fader->setGeometry(10, 10, width, height);
        fader->show();
        return *fader;
    }

    testing::TempDir dir;
    KeyRecordingWindow owner;
};

TEST_F(FaderResources, PicturesComeFromResourcesAndSizeTheWindowAndThumb)
{
    QV_Fader& fader = Make(40, 40);
    ASSERT_TRUE(fader.CreateFromResources(5, 100, 50, 0, 50, &owner, kThumb, kDefaultThumb, kBackground,
                                          kFaderHorizontal | kFaderSizeToBackground, 0, 0));
    EXPECT_EQ(fader.size(), QSize(100, 20)) << "the window takes the background's size";
    EXPECT_EQ(fader.ThumbWidth(), 14) << "the default-position picture sizes the thumb";
    EXPECT_EQ(fader.ThumbHeight(), 18);
    EXPECT_EQ(fader.GetPageSize(), 10);
    EXPECT_EQ(fader.GetPos(), 50);

    QImage shot = fader.grab().toImage();
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/qv-fader-resources.png");
    // The 14-pixel thumb is centred near x = 50, far from x = 2.
    EXPECT_EQ(shot.pixelColor(2, 10), QColor("#2040A0")) << "background";
    const win::RECT thumb = fader.ThumbRect();
    const QPoint centre((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    EXPECT_EQ(shot.pixelColor(centre), QColor("#20C020")) << "at the default position the default thumb shows";

    fader.SetPos(20, false, false);
    shot = fader.grab().toImage();
    const win::RECT moved = fader.ThumbRect();
    EXPECT_EQ(shot.pixelColor((moved.left + moved.right) / 2, 10), QColor("#E02020")) << "elsewhere the thumb";
}

TEST_F(FaderResources, ThumbSizeByOrientationAndPicture)
{
    struct Case { const char* name; uint32_t flags; uint32_t defaultThumb; int width, height; };
    const Case cases[] = {
        { "HorizontalWithPicture", kFaderHorizontal, kDefaultThumb, 14, 18 },
        { "HorizontalWithout", kFaderHorizontal, 0, 30, 18 },
        { "VerticalFromPicture", kFaderThumbFromPicture, kDefaultThumb, 14, 18 },
        { "VerticalFromPictureWithout", kFaderThumbFromPicture, 0, 18, 40 },
        { "VerticalIgnoresPicture", 0, kDefaultThumb, 10, 20 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV_Fader& fader = Make(60, 60);
        // No case sets kFaderSizeToBackground. The expected 30 x 18 and 18 x 40 match none of the
        // registered pictures: they are the fader's own sizes for when there is no
        // default-position picture.
        ASSERT_TRUE(fader.CreateFromResources(5, 10, 5, 0, 3, &owner, kThumb, c.defaultThumb, kBackground, c.flags,
                                              0, 0));
        EXPECT_EQ(fader.ThumbWidth(), c.width);
        EXPECT_EQ(fader.ThumbHeight(), c.height);
        EXPECT_EQ(fader.size(), QSize(60, 60)) << "without the size flag the window keeps its size";
    }
}

TEST_F(FaderResources, AMissingResourceStopsTheCreation)
{
    QV_Fader& fader = Make(60, 20);
    EXPECT_FALSE(fader.CreateFromResources(5, 10, 5, 0, 3, &owner, 9999, kDefaultThumb, kBackground,
                                           kFaderHorizontal | kFaderSizeToBackground, 0, 0));
    // The background is loaded and sizes the window before the thumb is looked up, so a failure at
    // the thumb leaves the new size behind: 60 x 20 has become 100 x 20.
    EXPECT_EQ(fader.size(), QSize(100, 20)) << "the background loaded before the thumb failed";
    // A 14 here would mean the default picture was still applied after the failure.
    EXPECT_EQ(fader.ThumbWidth(), 10) << "the rest is skipped: the thumb keeps its size";
    QV_Fader& other = Make(60, 20);
    EXPECT_FALSE(other.CreateFromResources(5, 10, 5, 0, 3, &owner, kThumb, kDefaultThumb, 9998,
                                           kFaderHorizontal | kFaderSizeToBackground, 0, 0));
    // With the background missing, creation stops before the window is resized.
    EXPECT_EQ(other.size(), QSize(60, 20));
}

TEST_F(FaderResources, KeysGoToTheParent)
{
    QV_Fader& fader = Make(100, 20);
    ASSERT_TRUE(fader.CreateFromResources(5, 10, 5, 0, 3, &owner, kThumb, 0, kBackground, kFaderHorizontal, 0, 0));
    QTest::keyPress(&fader, Qt::Key_Left);
    QTest::keyRelease(&fader, Qt::Key_Left);
    QTest::keyClick(&fader, Qt::Key_A);
    // A held key: Qt repeats the press; the fader hands on only the first.
    QTest::keyPress(&fader, Qt::Key_F5);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&fader, &repeat);
    QTest::keyRelease(&fader, Qt::Key_F5);

    struct Want { win::UINT message; WPARAM key; LPARAM flags; };
    const Want wants[] = {
        { WM_KEYDOWN, 0x25, kKeyExtended },
        { WM_KEYUP, 0x25, kKeyExtended | kKeyWasDown | kKeyReleasing },
        { WM_KEYDOWN, 'A', 0 },
        { WM_KEYUP, 'A', kKeyWasDown | kKeyReleasing },
        { WM_KEYDOWN, 0x74, 0 },
        { WM_KEYUP, 0x74, kKeyWasDown | kKeyReleasing },
    };
    // Three keys, each pressed and released, make six messages; the repeated F5 press would be a
    // seventh. The loop indexes `keys`, so a wrong count has to end the test here.
    ASSERT_EQ(owner.keys.size(), std::size(wants));
    for (size_t i = 0; i < std::size(wants); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(owner.keys[i].message, wants[i].message);
        EXPECT_EQ(owner.keys[i].wParam, wants[i].key);
        EXPECT_EQ(owner.keys[i].lParam & 0xFFFF, 1) << "repeat count";
        // The mask drops the repeat count in bits 0-15 and the scan code in bits 16-23, leaving
        // the flags from bit 24 up. The scan code is left unchecked.
        EXPECT_EQ(owner.keys[i].lParam & ~LPARAM(0xFFFFFF), wants[i].flags);
    }
    EXPECT_EQ(fader.GetPos(), 3) << "keys do not move the fader";
}

}  // namespace
}  // namespace vistrel
