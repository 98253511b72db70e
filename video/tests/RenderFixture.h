#pragma once
// A slideshow with picture objects for the renderer tests: picture files
// made by ImageMagick, source projects and tracks made by hand, the engine
// set up and given back.

#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/core/Pools.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/testing/FakeSlideshow.h"
#include "imaging/PictureProjects.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "video/GraphicBuffers.h"
#include "video/RenderServices.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vistrel::testing {

/// Pure colours the tests paint, as a pixel's blue, green and red bytes.
constexpr std::array<int, 3> kRed { 0, 0, 255 };
constexpr std::array<int, 3> kBlue { 255, 0, 0 };
constexpr std::array<int, 3> kBlack { 0, 0, 0 };

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitEngine(), 1); }

    void TearDown() override
    {
        PictureSources().ForgetPictures();
        m_slideshow.reset();
        for (auto& s : m_sources) {
            // As deleting a project does: its decoded copies and its
            // thumbnail, which a registered video service may have made.
            ReleaseProjektPictures(s.project);
            MyGlobalFreeMem(s.track, int32_t(sizeof(SampleInfo)), kMemSampleInfo);
            MyGlobalFreeMem(s.project, int32_t(sizeof(ProjektInfo)), kMemProjektInfo);
        }
        ExitEngine();
    }

    /// Writes a picture with ImageMagick (`spec` such as "xc:red") and makes
    /// a picture source project for it.
    ProjektInfo* PictureProject(const std::string& spec, int width, int height, int32_t sampleFlags = kSamplePicture,
        const std::vector<std::string>& drawing = {})
    {
        std::string const name = "p" + std::to_string(m_sources.size()) + ".png";
        std::string const size = std::to_string(width) + "x" + std::to_string(height);
        std::vector<std::string> args { "convert", "-size", size, spec };
        args.insert(args.end(), drawing.begin(), drawing.end());
        args.insert(args.end(), { "-depth", "8", "-type", "TrueColor", "PNG24:" + (m_dir / name).string() });
        EXPECT_EQ(RunProgram(args), 0);
        auto* project = static_cast<ProjektInfo*>(MyGlobalAllocMemPtr(int32_t(sizeof(ProjektInfo)), kMemProjektInfo));
        auto* track = static_cast<SampleInfo*>(MyGlobalAllocMemPtr(int32_t(sizeof(SampleInfo)), kMemSampleInfo));
        std::strncpy(project->folder, m_dir.Path().c_str(), sizeof project->folder - 1);
        std::strncpy(project->name, name.c_str(), sizeof project->name - 1);
        project->rate = 44100;
        track->sampleFlags = sampleFlags;
        m_sources.push_back({ project, track });
        return project;
    }

    SampleInfo* SourceTrack(ProjektInfo* project)
    {
        for (auto& s : m_sources)
            if (s.project == project)
                return s.track;
        return nullptr;
    }

    /// The slideshow, made on first use with `tracks` tracks.
    FakeSlideshow& Slideshow(int tracks = 2)
    {
        if (!m_slideshow) {
            m_slideshow = std::make_unique<FakeSlideshow>(tracks);
            m_slideshow->Project()->rate = 44100;
            m_slideshow->Project()->tempo = 120;
        }
        return *m_slideshow;
    }

    PlayListEntry* AddPicture(int track, ProjektInfo* source, int32_t start, int32_t end, uint32_t videoFlags = 0)
    {
        PlayListEntry* e = Slideshow().AddObject(track, start, end);
        e->sourceProjekt = source;
        e->sourceTrack = SourceTrack(source);
        ++e->sourceTrack->si_Users; // the object holds its source track, as inserted objects do
        e->sourceStart = 0;
        e->sourceEnd = end - start;
        e->flags4 = videoFlags;
        return e;
    }

    TempDir m_dir;
    ui::ScriptedRequesters m_requesters;

private:
    struct Source {
        ProjektInfo* project;
        SampleInfo* track;
    };
    std::vector<Source> m_sources;
    std::unique_ptr<FakeSlideshow> m_slideshow;
};

/// Blue, green, red of the pixel at column x and top-down row y.
inline std::array<int, 3> PixelAt(const PackedDIB* dib, int x, int y)
{
    int64_t const stride = DIBRowStride(DIBWidth(dib), 24);
    const uint8_t* p = PackedDIBPixels(dib) + (DIBHeight(dib) - 1 - y) * stride + x * 3;
    return { p[0], p[1], p[2] };
}

} // namespace vistrel::testing
