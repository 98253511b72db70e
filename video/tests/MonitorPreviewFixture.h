/*
 * Sets up a slideshow and a visible docked monitor for preview tests, and can record what the
 * monitor paints. SetUp builds on the transition slideshow's folder: plug-ins and skin pictures go
 * in first, then the slideshow and the monitor are made. PreviewObject is state outside the
 * fixture, so it is cleared both before and after each test. TearDown hides the media player while
 * the monitor still exists, and only then removes the monitor and the base fixture's slideshow.
 */
#pragma once
// A slideshow of two tracks with the test plug-ins in its transition folder,
// the skin's dummy pictures in the program folder and a shown monitor, for
// the previews in the monitor.

#include "editing/PlaceSources.h"
#include "controls/SkinFiles.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/VideoService.h"
#include "engine/wave/MediaOpen.h"
#include "imaging/ImagingServices.h"
#include "media/registry/FileImportController.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "video/FrameRenderer.h"
#include "video/monitor/MediaPreview.h"
#include "video/monitor/VideoMonitor.h"
#include "video/tests/RenderFixture.h"
#include "video/tests/TransitionSlideshowFixture.h"
#include "video/transitions/TransitionInfo.h"
#include "video/transitions/VideoEffectPlugIn.h"

#include <QApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace vistrel {

constexpr int32_t kPreviewSecond = 44100;

// The frame buffer as each paint of the monitor shows it.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(CGraphics& monitor)
        : m_monitor(monitor)
    {
        monitor.installEventFilter(this);
    }
    // An event filter runs before the widget's own paint handler, so the buffer is taken as the
    // paint finds it. Returning false lets the paint go on.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            frames.push_back(FrameToQImage(m_monitor.Buffers().frame));
        return false;
    }
    std::vector<QImage> frames;

private:
    CGraphics& m_monitor;
};

class MonitorPreviewTest : public TransitionSlideshowTest {
protected:
    // Set in the constructor, so it already holds when the base fixture's SetUp runs.
    MonitorPreviewTest() { homeInDir = true; }

    void SetUp() override
    {
        TransitionSlideshowTest::SetUp();
        std::filesystem::path const plugins(VISTREL_TEST_PLUGIN_DIR);
        // copy_file creates no folders and throws if the target exists, so the base SetUp has to
        // come first and WAVE.VFX must not be there yet.
        std::filesystem::copy_file(plugins / "CrossFade.vfx", dir / "Plugins" / "WAVE.VFX");
        AddTransitions(plugins, { "CrossFade.vfx", "ResultInB.vfx" });
        // A fatal failure inside the helper would only leave the helper; the macro makes it end
        // SetUp too.
        ASSERT_NO_FATAL_FAILURE(AddSkinBitmaps({ "Dummy_A.bmp", "Dummy_B.bmp", "Black.bmp" }));
        show = NewShow(2);
        monitor = std::make_unique<CGraphics>(nullptr, MonitorSkin {});
        monitor->SetDocked(true);
        // Margins take 42 columns and 50 rows, so this window has a video area of 360 x 288.
        monitor->resize(402, 338);
        monitor->show();
        QApplication::processEvents();
        PreviewObject() = nullptr;
    }

    void TearDown() override
    {
        PreviewObject() = nullptr;
        HideMediaPlayer();
        monitor.reset();
        TransitionSlideshowTest::TearDown();
    }

    ProjektInfo* PlugInProject(const char* file)
    {
        ProjektInfo* project = Video().LoadVideoEffectPlugIn((dir / "Plugins" / file).string(), show);
        // ASSERT cannot be used in a function that returns a value, so a failed load is reported
        // here and the caller still gets the null pointer.
        EXPECT_NE(project, nullptr);
        if (project)
            loaded.push_back(project);
        return project;
    }

    static QRgb Middle(const QImage& image) { return image.pixel(image.width() / 2, image.height() / 2); }

    std::unique_ptr<CGraphics> monitor;
    std::vector<ProjektInfo*> loaded;
};

} // namespace vistrel
