#pragma once
// Shared set-up of the arrangement drawing tests: an engine state, a
// slideshow built by hand, a registered storyboard skin of known sizes and
// the program settings restored afterwards.

#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/testing/FakeSlideshow.h"
#include "engine/testing/SampleStoreFixture.h"
#include "engine/samples/Tracks.h"
#include "shell/arranger/ArrangerFlags.h"
#include "shell/arranger/ArrangerSkin.h"
#include "shell/arranger/Crossfades.h"
#include "shell/arranger/ViewRegions.h"

#include <QImage>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vistrel::testing {

// The sample rate the tests give their slideshows.
constexpr int kRate = 44100;

class ArrangerTest : public SampleStoreTest {
protected:
    void SetUp() override
    {
        SampleStoreTest::SetUp();
        savedSettings = Settings();
        Settings().DisplayFlagTable[0] = 0x55;
        Settings().DisplayFlagTable[1] = 0x113;
        Settings().DisplayFlagTable[2] = 0x53;
        Settings().Flags2 = 0;
        Settings().ArrangerModeFlags = 0x402;
        // Slides 100 x 80 with 20 pixels between them: slots of 120.
        skin.slide = QImage(100, 80, QImage::Format_RGB32);
        skin.slide.fill(Qt::gray);
        skin.selectedSlide = skin.slide;
        skin.slideSpacing = 20;
        skin.slideFrame = { 5, 5, 95, 60 };
        skin.fxButton = { 70, 62, 80, 72 };
        skin.audioButton = { 10, 62, 20, 72 };
        skin.rotateButton = { 25, 62, 35, 72 };
        skin.titleButton = { 40, 62, 50, 72 };
        skin.timeRect = { 82, 62, 95, 72 };
        skin.textRect = { 5, 66, 95, 78 };
        skin.transition = QImage(16, 30, QImage::Format_RGB32);
        skin.transitionOffsetX = 0;
        skin.transitionOffsetY = 25;
        RegisterArrangerDrawSkin(&skin);
        slideshow = std::make_unique<FakeSlideshow>(2);
        for (int i = 0; i < 2; ++i)
            slideshow->Track(i)->trackNumber = i;
        audio.sampleFlags = kSampleInFile | kSampleWaveHeader;
        audio.maxValue = 32767;
        audio.minValue = -32768;
    }

    void TearDown() override
    {
        // The objects' sources here are stand-ins (the member below or a
        // test's local record), never locked and possibly gone by now: the
        // objects let go of them before they are freed.
        for (ListNode* t = slideshow ? FirstNode(&Project()->tracks) : nullptr; t; t = NextNode(t))
            for (ListNode* node = FirstNode(&reinterpret_cast<SampleInfo*>(t)->playList); node; node = NextNode(node))
                reinterpret_cast<PlayListEntry*>(node)->sourceTrack = nullptr;
        slideshow.reset();
        RegisterArrangerDrawSkin(nullptr);
        Settings() = savedSettings;
        SampleStoreTest::TearDown();
    }

    ProjektInfo* Project() { return slideshow->Project(); }
    SampleInfo* Track(int n) { return slideshow->Track(n); }

    /// An object on track `n` over [start, end) playing the audio source.
    PlayListEntry* Add(int n, int32_t start, int32_t end, uint32_t flags = 0)
    {
        PlayListEntry* o = slideshow->AddObject(n, start, end);
        o->flags = flags;
        o->displayEnd = end;
        o->volume = 0xFFFF;
        o->sourceTrack = &audio;
        LockSample(&audio); // as placing a source does
        o->sourceStart = 0;
        o->sourceEnd = end - start;
        return o;
    }

    static ViewRegion View(int32_t left, int32_t top, int32_t width, int32_t height, int32_t first, int32_t last)
    {
        ViewRegion v;
        v.left = left;
        v.top = top;
        v.width = width;
        v.height = height;
        v.topValue = 32767;
        v.bottomValue = -32768;
        v.first = first;
        v.last = last;
        return v;
    }

    // The mean difference (0..255 per channel) between the tile drawn at
    // (left, top) of `image` and frame `n` of `clip` as ffmpeg scales it to
    // the tile's size; 255 when ffmpeg gives nothing.
    double TileDifferenceToFrame(const QImage& image, int left, int top, int tileWidth, int tileHeight,
        const std::string& clip, int n) const
    {
        std::string const scaled = PathOf("frame" + std::to_string(n) + ".rgb");
        EXPECT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-i", clip, "-vf",
                      "select=eq(n\\," + std::to_string(n) + "),scale=" + std::to_string(tileWidth) + ":"
                          + std::to_string(tileHeight) + ":flags=area",
                      "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", scaled, "-nostdin" }),
            0);
        std::vector<uint8_t> const rgb = ReadBytes(scaled);
        if (rgb.size() != size_t(tileWidth * tileHeight * 3))
            return 255.0;
        double sum = 0;
        for (int y = 0; y < tileHeight; ++y)
            for (int x = 0; x < tileWidth; ++x) {
                QRgb const p = image.pixel(left + x, top + y);
                const uint8_t* q = &rgb[size_t((y * tileWidth + x) * 3)];
                sum += std::abs(qRed(p) - q[0]) + std::abs(qGreen(p) - q[1]) + std::abs(qBlue(p) - q[2]);
            }
        return sum / (3.0 * tileWidth * tileHeight);
    }

    ProgramSettings savedSettings;
    ArrangerDrawSkin skin;
    std::unique_ptr<FakeSlideshow> slideshow;
    SampleInfo audio {};
};

} // namespace vistrel::testing
