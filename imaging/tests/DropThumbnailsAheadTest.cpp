#include "imaging/DropThumbnailsAhead.h"

#include "PictureTestSupport.h"
#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "imaging/ImagingServices.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"
#include "platform/testing/Deadline.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

class DropThumbnailsAheadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(InitEngine(), 1);
        RegisterImagingServices();
    }
    void TearDown() override
    {
        while (Engine()->waveProjektCount)
            DeleteProjekt(reinterpret_cast<ProjektInfo*>(FirstNode(&Engine()->waveProjekts)));
        EXPECT_EQ(MemTypeCounter(kMemVideoCache), 0);
        ExitEngine();
    }

    std::string PathOf(const std::string& name) const { return (dir / name).string(); }

    std::string MakeJpeg(const std::string& name, int width, int height, int seed, const std::string& extra = "")
    {
        std::string const ppm = PathOf(name + ".ppm");
        EXPECT_TRUE(RunTool({ "convert", "-size", std::to_string(width) + "x" + std::to_string(height), "-seed",
            std::to_string(seed), "plasma:", ppm }));
        std::string const jpg = PathOf(name + ".jpg");
        std::vector<std::string> args { "cjpeg", "-quality", "90" };
        if (!extra.empty())
            args.push_back(extra);
        args.insert(args.end(), { "-outfile", jpg, ppm });
        EXPECT_TRUE(RunTool(args));
        return jpg;
    }

    static std::vector<uint8_t> Thumbnail(const ProjektInfo* p)
    {
        auto* dib = static_cast<const PackedDIB*>(p->thumbnail);
        return dib ? TopDownBgr(dib, PackedDIBPixels(dib)) : std::vector<uint8_t> {};
    }

    // Waits until the drop's threads have taken `wanted` files; false when
    // they have not by the deadline.
    static bool UntilDropStarted(const DropThumbnailsAhead& drop, int wanted)
    {
        auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStateDeadlineMs);
        while (drop.Started() < wanted && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return drop.Started() >= wanted;
    }

    ui::ScriptedRequesters requesters;
    TempDir dir;
};

} // namespace

// The files of a drop, placed in their order, get each its own thumbnail,
// byte for byte the one it gets alone, most of them from the threads: plain,
// progressive, turned by the file and by the options; a damaged file and a
// BMP among them decode (and report) themselves as without a drop.
TEST_F(DropThumbnailsAheadTest, EachFileGetsTheThumbnailItGetsAlone)
{
    ASSERT_TRUE(HaveTools({ "convert", "cjpeg", "exiftool" }))
        << "ImageMagick, libjpeg-turbo-progs or exiftool missing: scripts/setup installs it";
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i)
        files.push_back(MakeJpeg("photo" + std::to_string(i), 900 + 37 * i, 700 - 23 * i, i + 1,
            i % 2 ? "-progressive" : ""));
    ASSERT_TRUE(RunTool({ "exiftool", "-q", "-overwrite_original", "-Orientation#=6", files[3] }));
    std::vector<uint8_t> const bytes = ReadAllBytes(files[1]);
    WriteAllBytes(PathOf("cut.jpg"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 3));
    files.insert(files.begin() + 2, PathOf("cut.jpg"));
    ASSERT_TRUE(RunTool({ "convert", "-size", "40x30", "-seed", "3", "plasma:", "-type", "TrueColor",
        "BMP3:" + PathOf("p.bmp") }));
    files.insert(files.begin() + 4, PathOf("p.bmp"));

    for (uint32_t const options : { 0u, 0x10u | kPictureDeinterlace }) {
        SCOPED_TRACE("options " + std::to_string(options));
        std::vector<std::vector<uint8_t>> alone;
        size_t reportsAlone = requesters.Shown().size();
        for (const std::string& file : files) {
            ProjektInfo* p = CreatePictureProjectFromHeader(file, nullptr, options);
            alone.push_back(p ? Thumbnail(p) : std::vector<uint8_t> {});
            if (p)
                DeleteProjekt(p);
        }
        reportsAlone = requesters.Shown().size() - reportsAlone;
        EXPECT_EQ(reportsAlone, 1u) << "the damaged file is reported";

        size_t const before = requesters.Shown().size();
        int taken = 0;
        {
            DropThumbnailsAhead drop(files, 2);
            for (size_t i = 0; i < files.size(); ++i) {
                SCOPED_TRACE(files[i]);
                // The first placing starts the threads; each later file is
                // placed once a thread has taken it, as the placing of a
                // large drop finds it, however slowly the threads get going.
                if (i > 0) {
                    EXPECT_TRUE(UntilDropStarted(drop, int(i))) << "no thread takes the file";
                }
                ProjektInfo* p = CreatePictureProjectFromHeader(files[i], nullptr, options);
                EXPECT_EQ(p ? Thumbnail(p) : std::vector<uint8_t> {}, alone[i]);
                if (p)
                    DeleteProjekt(p);
            }
            taken = drop.Taken();
        }
        EXPECT_EQ(requesters.Shown().size() - before, reportsAlone);
        EXPECT_GE(taken, 4) << "the later JPEGs come from the threads";
    }
}

// The threads decode at most a window of files ahead of the one being
// placed, however many were dropped, and go on as the placing goes on.
TEST_F(DropThumbnailsAheadTest, NoMoreThanTheWindowIsDecodedAhead)
{
    ASSERT_TRUE(HaveTools({ "convert", "cjpeg" })) << "ImageMagick or libjpeg-turbo-progs missing";
    std::string const one = MakeJpeg("one", 320, 240, 1);
    std::vector<std::string> files;
    for (int i = 0; i < 20; ++i) {
        files.push_back(PathOf("copy" + std::to_string(i) + ".jpg"));
        WriteAllBytes(files.back(), ReadAllBytes(one));
    }
    DropThumbnailsAhead drop(files, 2);
    ASSERT_EQ(drop.Window(), 5);
    auto settled = [&](int wanted) {
        UntilDropStarted(drop, wanted);
        // Time for a thread to go past the window, were it let.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return drop.Started();
    };
    ProjektInfo* first = CreatePictureProjectFromHeader(files[0], nullptr, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(settled(5), 5) << "files 1 to 5 while file 0 is placed";
    ProjektInfo* second = CreatePictureProjectFromHeader(files[1], nullptr, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(settled(6), 6) << "one more once file 1 is placed";
    DeleteProjekt(first);
    DeleteProjekt(second);
}
