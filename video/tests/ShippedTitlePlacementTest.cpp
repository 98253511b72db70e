// Where each shipped title preset puts its text in a rendered frame: the
// preset is loaded into a title over a grey picture, the frame is composed
// at full PAL size, and the rows and columns whose pixels leave the grey
// are the text's box. A caption meant for the bottom must sit there, a
// scroll must run the way its description says.

#include "editing/EffectParameters.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Objects.h"
#include "engine/samples/Tracks.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestPaths.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"
#include "video/StillTitleLayer.h"
#include "video/effects/ObjectPictureEffects.h"
#include "video/titles/TitleRendering.h"
#include "video/titles/TitleText.h"
#include "video/Titles.h"
#include "video/tests/TitleFixture.h"
#include "video/titles/ShippedTitles.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vistrel::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kPalWidth = 720;
constexpr int kPalHeight = 576;
constexpr int32_t kTitleLength = 8 * 44100;

// The box of the pixels that differ from the grey background; empty when
// no pixel does.
QRect TextBox(const QImage& frame)
{
    QRect box;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            if (std::abs(c.red() - 128) + std::abs(c.green() - 128) + std::abs(c.blue() - 128) > 90)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

class ShippedTitlePlacement : public TitleFixture {
protected:
    void SetUp() override
    {
        TitleFixture::SetUp();
        m_saved = Settings();
        const char* home = std::getenv("VISTREL_HOME");
        m_savedHome = home ? home : "";
        setenv("VISTREL_HOME", (m_dir / "home").c_str(), 1);
        Settings().TitleDirectory = "Titles/";
        m_buffers.Resize(kPalWidth, kPalHeight);

        // A mid-grey picture under the titles on the first track.
        ProjektInfo* grey = PictureProject("xc:#808080", 320, 256);
        PlayListEntry* picture = CreatePlayListEntry(__FILE__, __LINE__, false);
        picture->start = 0;
        picture->end = kTitleLength;
        picture->sourceProjekt = grey;
        picture->sourceTrack = SourceTrack(grey);
        ++picture->sourceTrack->si_Users;
        picture->sourceEnd = kTitleLength;
        AddTail(&FirstTrack(m_show)->playList, &picture->node, &FirstTrack(m_show)->entryCount);
    }
    void TearDown() override
    {
        Settings() = m_saved;
        setenv("VISTREL_HOME", m_savedHome.c_str(), 1);
        TitleFixture::TearDown();
    }

    // The shipped preset `name` as a title on the second track over the
    // whole picture.
    PlayListEntry* PresetTitle(const std::string& name)
    {
        const fs::path path = fs::path(TitleFolder()) / (name + ".tpt");
        EXPECT_TRUE(fs::exists(path)) << path;
        PlayListEntry* title = AddTitle(path.string(), 0, kTitleLength, 1);
        EXPECT_EQ(LoadTitleFile(title), 1);
        return title;
    }

    // The text's box in the frame at `fraction` of the title's length.
    QRect BoxAt(double fraction, const std::string& shot)
    {
        const PackedDIB* frame = ComposeFrame(
            m_show, int32_t(kTitleLength * fraction), nullptr, { 0, 0, kPalWidth, kPalHeight }, m_buffers.Buffers(), nullptr);
        EXPECT_NE(frame, nullptr);
        if (!frame)
            return {};
        const QImage image = FrameToQImage(frame);
        QDir().mkpath(VISTREL_SCREENSHOT_DIR);
        image.save(QString(VISTREL_SCREENSHOT_DIR) + "/title_placement_" + QString::fromStdString(shot) + ".png");
        return TextBox(image);
    }

    ProgramSettings m_saved;
    std::string m_savedHome;
    CGraphicBuffers m_buffers;
};

// The static presets: the rows (fractions of the frame's height, from the
// top) their text must lie within, and for a left-aligned one the columns.
struct StaticPlace {
    const char* preset;
    double top, bottom;
    double right; ///< the text's right end lies left of this fraction of the width
};

TEST_F(ShippedTitlePlacement, EachStaticPresetPutsItsTextWhereItsNameSays)
{
    const StaticPlace kPlaces[] = {
        { "_design1", 0.30, 0.70, 1.0 },
        { "Caption at the bottom", 0.80, 1.00, 1.0 },
        { "Yellow outline", 0.30, 0.70, 1.0 },
        { "Blue in depth", 0.15, 0.55, 1.0 },
        { "Quiet serif", 0.66, 1.00, 0.60 },
        { "Black on white", 0.30, 0.70, 1.0 },
    };
    for (const StaticPlace& place : kPlaces) {
        SCOPED_TRACE(place.preset);
        PlayListEntry* title = PresetTitle(place.preset);
        const QRect box = BoxAt(0.5, place.preset);
        ASSERT_FALSE(box.isEmpty()) << "no text in the frame";
        EXPECT_GE(box.top(), int(place.top * kPalHeight)) << "text rows " << box.top() << " to " << box.bottom();
        EXPECT_LE(box.bottom(), int(place.bottom * kPalHeight)) << "text rows " << box.top() << " to " << box.bottom();
        EXPECT_LE(box.right(), int(place.right * kPalWidth)) << "text columns " << box.left() << " to " << box.right();
        // The next preset alone over the picture.
        RemoveObjectFromTrack(TrackAt(m_show, 1), title);
    }
}

TEST_F(ShippedTitlePlacement, TheCreditsRollUpAndTheTickerRunsLeftAlongTheBottom)
{
    PlayListEntry* credits = PresetTitle("Rolling credits");
    const QRect early = BoxAt(0.25, "credits_early");
    const QRect late = BoxAt(0.75, "credits_late");
    ASSERT_FALSE(early.isEmpty());
    ASSERT_FALSE(late.isEmpty());
    EXPECT_GT(early.top(), kPalHeight / 2) << "the credits come in from the bottom";
    EXPECT_LT(late.bottom(), kPalHeight / 2) << "the credits leave at the top";
    RemoveObjectFromTrack(TrackAt(m_show, 1), credits);

    PresetTitle("News ticker");
    const QRect first = BoxAt(0.3, "ticker_early");
    const QRect second = BoxAt(0.7, "ticker_late");
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_LT(second.center().x(), first.center().x()) << "the ticker runs from right to left";
    for (const QRect& box : { first, second })
        EXPECT_GE(box.top(), int(0.8 * kPalHeight)) << "the ticker runs along the bottom, rows " << box.top();
}

// A still title is drawn once and blended from its kept layer on the next
// frames; every change to what it is drawn from shows at once, as a frame
// drawn afresh shows it.
TEST_F(ShippedTitlePlacement, AStillTitleKeptFromFrameToFrameFollowsEveryChange)
{
    PlayListEntry* title = PresetTitle("Caption at the bottom");
    auto frameBytes = [&](double fraction) {
        const PackedDIB* frame = ComposeFrame(m_show, int32_t(kTitleLength * fraction), nullptr,
            { 0, 0, kPalWidth, kPalHeight }, m_buffers.Buffers(), nullptr);
        EXPECT_NE(frame, nullptr);
        size_t const bytes = size_t(DIBRowStride(kPalWidth, 24) * kPalHeight);
        return frame ? std::vector<uint8_t>(PackedDIBPixels(frame), PackedDIBPixels(frame) + bytes)
                     : std::vector<uint8_t>();
    };
    auto fresh = [&](double fraction) {
        ForgetStillTitleLayers();
        return frameBytes(fraction);
    };
    std::vector<uint8_t> const drawn = fresh(0.5);
    EXPECT_EQ(frameBytes(0.6), drawn) << "a still title over a still picture changes nothing";

    struct Change {
        const char* what;
        std::function<void()> make;
        bool shows; ///< the frame differs from the one before
    };
    Change const changes[] = {
        { "placement", [&] { TitleOf(title)->placementY = 0.3f; }, true },
        { "text",
            [&] {
                SetText(title, "Other words\nin two lines");
                RenderTitleToDIB(TitleScratchDocument(), title, kPalWidth, kPalHeight);
            },
            true },
        // The fade level is part of what the kept layer is drawn from; this
        // preset's frame does not change with it (neither drawn afresh).
        { "fade-in", [&] { title->fadeIn = kTitleLength; }, false },
        { "level", [&] { title->volume = 30000; }, false },
        { "brightness",
            [&] {
                SetObjectEffectOn(title, kParamBrightness);
                title->effectParameters[kParamBrightness] = 9000;
            },
            true },
    };
    std::vector<uint8_t> before = drawn;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        std::vector<uint8_t> const kept = frameBytes(0.5);
        EXPECT_EQ(kept, fresh(0.5));
        if (change.shows) {
            EXPECT_NE(kept, before) << "the change shows";
        }
        before = kept;
        EXPECT_EQ(frameBytes(0.5), kept);
    }
}

// Each static preset, and each change a user makes to a title between two
// frames (its text as the title editor gives it, its place, a fade over its
// length, a lower level): every frame blended from the kept layer, through
// its runs once it is used again, holds the bytes of the same frame drawn
// afresh, and a change shows in the very next frame.
TEST_F(ShippedTitlePlacement, EveryKeptTitleFrameIsTheFreshFrameAndAChangeShowsInTheNextFrame)
{
    auto frameAt = [&](double fraction) {
        const PackedDIB* frame = ComposeFrame(m_show, int32_t(kTitleLength * fraction), nullptr,
            { 0, 0, kPalWidth, kPalHeight }, m_buffers.Buffers(), nullptr);
        EXPECT_NE(frame, nullptr);
        size_t const bytes = size_t(DIBRowStride(kPalWidth, 24) * kPalHeight);
        return frame ? std::vector<uint8_t>(PackedDIBPixels(frame), PackedDIBPixels(frame) + bytes)
                     : std::vector<uint8_t>();
    };
    auto fresh = [&](double fraction) {
        ForgetStillTitleLayers();
        return frameAt(fraction);
    };
    struct Change {
        const char* what;
        std::function<void(PlayListEntry*)> make;
        bool shows; ///< the next frame differs from the one before
    };
    Change const changes[] = {
        { "text",
            [](PlayListEntry* title) {
                SetText(title, "Other words\nin two lines");
                RenderTitleToDIB(TitleScratchDocument(), title, 0, 0);
            },
            true },
        { "place", [](PlayListEntry* title) { TitleOf(title)->placementY = 0.3f; }, true },
        { "fade", [](PlayListEntry* title) { title->fadeIn = kTitleLength; }, true },
        { "level", [](PlayListEntry* title) { title->volume = 30000; }, false },
    };
    for (const char* preset :
        { "_design1", "Caption at the bottom", "Yellow outline", "Blue in depth", "Quiet serif", "Black on white" })
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(preset) + ", " + change.what);
            PlayListEntry* title = PresetTitle(preset);
            std::vector<uint8_t> const first = fresh(0.5);
            std::vector<uint8_t> const kept = frameAt(0.5);
            EXPECT_EQ(kept, first) << "the kept layer blended through its runs";
            change.make(title);
            std::vector<uint8_t> const next = frameAt(0.5);
            if (change.shows) {
                EXPECT_NE(next, first) << "the change shows in the next frame";
            }
            EXPECT_EQ(next, fresh(0.5));
            for (double fraction : { 0.55, 0.8 }) {
                std::vector<uint8_t> const later = frameAt(fraction);
                EXPECT_EQ(later, fresh(fraction)) << "at " << fraction;
            }
            RemoveObjectFromTrack(TrackAt(m_show, 1), title);
        }
}

} // namespace
} // namespace vistrel::testing
