// Photos opened from JPEG files as a drop opens them, exported. One that a
// slow zoom and pan move is placed from a copy at least as large as the
// movement places it, not from one fitted into the frame and enlarged: its
// frames keep the detail of the photo scaled by ffmpeg's lanczos to the
// placed size, and the frames composed ahead on the pool's threads (which
// decode the photo there) equal the calling thread's. A still photo is
// placed from its copy fitted into the frame, as before.

#include "media/export/tests/ExportFixture.h"

#include "editing/Snapping.h"
#include "engine/projects/Projects.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"
#include "imaging/ShrinkCopies.h"
#include "video/LayerGeometry.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace vistrel::testing {
namespace {

    constexpr int32_t kPhotoShown = 44100; // one second, 25 frames
    constexpr int kPhotoFilmWidth = 320, kPhotoFilmHeight = 240;

    // The luma (BT.601) of an exported bitmap, top-down.
    cv::Mat BitmapLuma(const std::vector<uint8_t>& bmp)
    {
        if (bmp.size() < 54)
            return {};
        size_t const offset = size_t(bmp[10]) | size_t(bmp[11]) << 8 | size_t(bmp[12]) << 16;
        size_t const stride = size_t(DIBRowStride(kPhotoFilmWidth, 24));
        if (bmp.size() < offset + stride * kPhotoFilmHeight)
            return {};
        cv::Mat luma(kPhotoFilmHeight, kPhotoFilmWidth, CV_64F);
        for (int y = 0; y < kPhotoFilmHeight; ++y) {
            const uint8_t* row = bmp.data() + offset + size_t(kPhotoFilmHeight - 1 - y) * stride;
            for (int x = 0; x < kPhotoFilmWidth; ++x)
                luma.at<double>(y, x) = 0.114 * row[3 * x] + 0.587 * row[3 * x + 1] + 0.299 * row[3 * x + 2];
        }
        return luma;
    }

    class MovingPhotoExport_ : public ExportTest {
    protected:
        void TearDown() override
        {
            for (PlayListEntry* e = FirstTrackEntry(slideshow->Track(1)); e; e = NextEntry(e)) {
                e->sourceProjekt = nullptr;
                e->sourceTrack = nullptr;
            }
            for (ProjektInfo* project : photos) {
                ReleaseProjektPictures(project); // the imaging service is not registered here
                DeleteProjekt(project);
            }
            photos.clear();
            ExportTest::TearDown();
        }

        // A JPEG photo of `width` x `height` drawn by ImageMagick from
        // `drawing`, opened as a drop opens it and shown for one second.
        PlayListEntry* ShowPhoto(const std::vector<std::string>& drawing, int width, int height)
        {
            photo = PathOf("photo.jpg");
            std::vector<std::string> args { "convert", "-size",
                std::to_string(width) + "x" + std::to_string(height) };
            args.insert(args.end(), drawing.begin(), drawing.end());
            args.insert(args.end(), { "-quality", "95", photo });
            EXPECT_EQ(RunProgram(args), 0);
            MakeTone(kPhotoShown, 2);
            ProjektInfo* project = CreatePictureProject(photo, slideshow->Project(), kPictureQuick);
            if (!project)
                return nullptr;
            photos.push_back(project);
            PlayListEntry* shown = slideshow->AddObject(1, 0, kPhotoShown);
            shown->sourceProjekt = project;
            shown->sourceTrack = FirstTrack(project);
            shown->sourceStart = 0;
            shown->sourceEnd = kPhotoShown;
            return shown;
        }

        // Exported with `threads` composing threads, as after the drop:
        // nothing decoded for a frame.
        std::vector<std::vector<uint8_t>> ExportPhoto(int threads, const std::string& folder)
        {
            for (ProjektInfo* project : photos)
                FreeProjectPicture(project);
            return ExportBitmaps(threads, folder);
        }

        // The photo's luma scaled once by ffmpeg's lanczos to `g` rounded,
        // then moved onto the frame by its fraction of a pixel.
        cv::Mat Reference(const LayerGeometry& g)
        {
            int const rw = std::max(1, int(std::lround(g.width)));
            int const rh = std::max(1, int(std::lround(g.height)));
            std::string const raw = PathOf("reference.rgb");
            EXPECT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-nostdin", "-y", "-i", photo, "-vf",
                          "scale=" + std::to_string(rw) + ":" + std::to_string(rh)
                              + ":flags=lanczos+accurate_rnd+full_chroma_int+full_chroma_inp,format=rgb24",
                          "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", raw }),
                0);
            std::vector<uint8_t> const rgb = ReadBytes(raw);
            if (rgb.size() < size_t(rw) * size_t(rh) * 3)
                return {};
            cv::Mat scaled(rh, rw, CV_64F);
            for (int y = 0; y < rh; ++y)
                for (int x = 0; x < rw; ++x) {
                    const uint8_t* p = rgb.data() + (size_t(y) * size_t(rw) + size_t(x)) * 3;
                    scaled.at<double>(y, x) = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
                }
            double const ax = rw / g.width, ay = rh / g.height;
            cv::Matx23d const map(ax, 0, (0.5 - g.left) * ax - 0.5, 0, ay, (0.5 - g.top) * ay - 0.5);
            cv::Mat placed;
            cv::warpAffine(scaled, placed, map, cv::Size(kPhotoFilmWidth, kPhotoFilmHeight),
                cv::INTER_LANCZOS4 | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
            return placed;
        }

        std::string photo;
        std::vector<ProjektInfo*> photos;
    };

    // PSNR of the frame's luma against the reference's, clear of the edges.
    double InnerPsnr(const cv::Mat& frame, const cv::Mat& reference)
    {
        cv::Rect const inner(12, 12, kPhotoFilmWidth - 24, kPhotoFilmHeight - 24);
        cv::Mat const d = frame(inner) - reference(inner);
        double const mse = cv::mean(d.mul(d))[0];
        return 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-10));
    }

    // A photo of 3:2 with fine detail (ImageMagick's plasma fractal, its
    // levels stretched, under rings about ten pixels apart in the frame)
    // zooming in by about a sixth while it pans: a copy fitted into the 4:3
    // frame would be enlarged by up to 1.3 times upwards, losing detail the
    // frame can show.
    TEST_F(MovingPhotoExport_, AZoomAndPanKeepTheDetailALanczosScalingKeeps)
    {
        ASSERT_TRUE(HaveProgram("ffmpeg")) << "ffmpeg is missing: scripts/setup installs it";
        PlayListEntry* shown = ShowPhoto(
            { "-seed", "7", "plasma:", "-contrast-stretch", "1%", "(", "radial-gradient:", "-function",
                "Sinusoid", "20,0,0.3,0.5", ")", "-compose", "Overlay", "-composite" },
            1500, 1000);
        ASSERT_NE(shown, nullptr);
        LineCurve(shown, kParamWidth, 0, 3000);
        LineCurve(shown, kParamHeight, 0, 3000);
        LineCurve(shown, kParamXPos, -12000, 12000);
        LineCurve(shown, kParamYPos, 9000, -9000);
        std::vector<std::vector<uint8_t>> const pooled = ExportPhoto(3, "pooled");
        ExportFramePoolCounts const counts = LastExportFramePoolCounts();
        std::vector<std::vector<uint8_t>> const alone = ExportPhoto(0, "alone");
        ASSERT_EQ(alone.size(), 25u);
        ASSERT_EQ(pooled.size(), alone.size());
        for (size_t k = 0; k < alone.size(); ++k)
            EXPECT_TRUE(alone[k] == pooled[k]) << "frame " << k;
        EXPECT_GE(counts.taken, 23) << "the caller composed " << counts.missed;

        // The copy the calling thread placed from covers the largest size
        // the movement places the photo at.
        win::RECT const area { 0, 0, kPhotoFilmWidth, kPhotoFilmHeight };
        double largestWidth = 0, largestHeight = 0;
        ASSERT_TRUE(LargestPlacement(*shown, area, largestWidth, largestHeight));
        auto const* copy = static_cast<const PackedDIB*>(photos[0]->picture);
        ASSERT_NE(copy, nullptr);
        EXPECT_GE(DIBWidth(copy), largestWidth);
        EXPECT_GE(DIBHeight(copy), largestHeight);
        // Decoded at half size: a quarter would not cover it.
        EXPECT_EQ(DIBWidth(copy), 750);
        EXPECT_EQ(DIBHeight(copy), 500);

        for (int k : { 0, 6, 12, 18, 24 }) {
            int32_t const time = SnapToTimeGrid(*slideshow->Project(), k * kPhotoShown / 25, 0.5);
            LayerGeometry const g = ComputeGeometry(*shown, slideshow->Track(1), time, area);
            ASSERT_TRUE(g.animated);
            ASSERT_LE(g.width, largestWidth + 1e-9);
            ASSERT_LE(g.height, largestHeight + 1e-9);
            cv::Mat const reference = Reference(g);
            cv::Mat const frame = BitmapLuma(alone[size_t(k)]);
            ASSERT_FALSE(reference.empty());
            ASSERT_FALSE(frame.empty());
            EXPECT_GE(InnerPsnr(frame, reference), 44.0) << "frame " << k;
        }
        // The smoothed copies were the export's: none is left behind.
        EXPECT_EQ(ShrinkCopyCount(), 0);
    }

    // A still photo zoomed 1.2 times by a value, not a curve: placed from
    // the copy fitted into the frame, on the pool's threads as on the
    // caller's.
    TEST_F(MovingPhotoExport_, AStillPhotoIsPlacedFromItsCopyFittedIntoTheFrame)
    {
        PlayListEntry* shown = ShowPhoto({ "-seed", "7", "plasma:" }, 1500, 1000);
        ASSERT_NE(shown, nullptr);
        shown->effectSwitches.SetBit(kParamZoom);
        shown->effectParameters[kParamZoom] = -24904;
        shown->effectSwitches.SetBit(kParamXPos);
        shown->effectSwitches.SetBit(kParamYPos);
        std::vector<std::vector<uint8_t>> const pooled = ExportPhoto(3, "pooled");
        std::vector<std::vector<uint8_t>> const alone = ExportPhoto(0, "alone");
        ASSERT_EQ(alone.size(), 25u);
        ASSERT_EQ(pooled.size(), alone.size());
        for (size_t k = 0; k < alone.size(); ++k) {
            EXPECT_TRUE(alone[k] == pooled[k]) << "frame " << k;
            EXPECT_TRUE(alone[k] == alone[0]) << "frame " << k;
        }
        win::RECT const area { 0, 0, kPhotoFilmWidth, kPhotoFilmHeight };
        double largestWidth = 0, largestHeight = 0;
        EXPECT_FALSE(LargestPlacement(*shown, area, largestWidth, largestHeight));
        auto const* copy = static_cast<const PackedDIB*>(photos[0]->picture);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(DIBWidth(copy), 320);
        EXPECT_EQ(DIBHeight(copy), 213);
    }

} // namespace
} // namespace vistrel::testing
