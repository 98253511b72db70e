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
#include "video/FrameRenderer.h"
#include "video/monitor/MediaPreview.h"
#include "video/monitor/VideoMonitor.h"
#include "video/tests/RenderFixture.h"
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

class MonitorPreviewTest : public testing::SlideshowPlacingTest {
protected:
    void SetUp() override
    {
        SlideshowPlacingTest::SetUp();
        const char* home = std::getenv("VISTREL_HOME");
        savedHome = home ? home : "";
        setenv("VISTREL_HOME", dir.c_str(), 1);
        RegisterImagingServices();
        RegisterVideoServices();
        CreateImportController();
        Settings().SlideDirectory = (dir / "Plugins").string() + "/";
        std::filesystem::create_directories(dir / "Plugins");
        std::filesystem::path const plugins(VISTREL_TEST_PLUGIN_DIR);
        std::filesystem::copy_file(plugins / "CrossFade.vfx", dir / "Plugins" / "CrossFade.vfx");
        std::filesystem::copy_file(plugins / "CrossFade.vfx", dir / "Plugins" / "WAVE.VFX");
        std::filesystem::copy_file(plugins / "ResultInB.vfx", dir / "Plugins" / "ResultInB.vfx");
        std::filesystem::path const skin = ShippedSkinRoot();
        ASSERT_FALSE(skin.empty());
        std::filesystem::create_directories(ProgramFolder() / "Bitmaps");
        for (const char* name : { "Dummy_A.bmp", "Dummy_B.bmp", "Black.bmp" })
            std::filesystem::copy_file(skin / name, ProgramFolder() / "Bitmaps" / name);
        show = NewShow(2);
        monitor = std::make_unique<CGraphics>(nullptr, MonitorSkin {});
        monitor->SetDocked(true);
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
        DestroyImportController();
        SlideshowPlacingTest::TearDown();
        setenv("VISTREL_HOME", savedHome.c_str(), 1);
    }

    PlayListEntry* Picture(const char* colour, int32_t start, int32_t end)
    {
        std::string const path = (dir / ("p" + std::to_string(count++) + ".png")).string();
        EXPECT_EQ(testing::RunProgram({ "convert", "-size", "64x48", std::string("xc:") + colour, "-depth", "8",
                      "-type", "TrueColor", "PNG24:" + path }),
            0);
        ProjektInfo* source = LoadMediaFile(path, show, false, 0);
        EXPECT_NE(source, nullptr);
        PlayListEntry* object = InsertProjektAt(source, path.c_str(), 0, start, show, 0, 0, 0);
        EXPECT_NE(object, nullptr);
        object->end = end;
        object->displayEnd = end;
        object->sourceEnd = object->sourceStart + end - start;
        return object;
    }

    PlayListEntry* ApplyPlugIn(PlayListEntry* a, const char* file, int32_t length)
    {
        CTransitionInfo info;
        EXPECT_TRUE(info.SetKind(kTransitionPlugIn, (dir / "Plugins" / file).string()));
        EXPECT_TRUE(info.ApplyToObject(a, length, false));
        PlayListEntry* attached = AsEntry(NextNode(&a->node));
        EXPECT_TRUE(attached && (attached->flags2 & 0x10000));
        return attached;
    }

    ProjektInfo* PlugInProject(const char* file)
    {
        ProjektInfo* project = Video().LoadVideoEffectPlugIn((dir / "Plugins" / file).string(), show);
        EXPECT_NE(project, nullptr);
        if (project)
            loaded.push_back(project);
        return project;
    }

    static QRgb Middle(const QImage& image) { return image.pixel(image.width() / 2, image.height() / 2); }

    std::string savedHome;
    ProjektInfo* show = nullptr;
    std::unique_ptr<CGraphics> monitor;
    std::vector<ProjektInfo*> loaded;
    int count = 0;
};

} // namespace vistrel
