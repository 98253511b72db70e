// The photos' own levels in exported films: a user drops a grey-to-white
// gradient and a white photo, zooms into the white one and lays a
// cross-fade between them, and exports the slideshow to a DVD MPEG-2 file
// and to an MPEG-4 AVI. ffmpeg reads the films' luma back; the mean luma
// of each photo's picture, the middle of the fade among it, is within half
// a level of the photo scaled by ffmpeg's lanczos filter (its luma in the
// encoder's studio range), where white is 235. Both exports compose their
// frames on the pool's threads.

#include "controls/tests/DialogRunnerScope.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/StoryboardLayout.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "media/export/ExportFramePool.h"
#include "media/writers/AviExportDlg.h"
#include "media/writers/mpeg/MPEGEncoderConfig.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramCommandIds.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/StoryboardSupport.h"
#include "controls/dialogs/DialogRun.h"
#include "editing/Rud4Doc.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::Slides;
using vistrel::testing::DropFiles;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::kExportAvi;
using vistrel::testing::kExportMpeg;

// The luma plane of frame `index` of a film (or of a picture file scaled to
// `width` x `height` by lanczos), as ffmpeg decodes it: 8-bit studio range.
struct Luma {
    int width = 0, height = 0;
    std::string y;
    /// 0 outside what ffmpeg gave (a failed decode was reported already).
    int At(int x, int yRow) const
    {
        size_t const i = size_t(yRow) * size_t(width) + size_t(x);
        return i < y.size() ? uint8_t(y[i]) : 0;
    }
};

Luma FilmLuma(const std::string& path, int index, int width, int height)
{
    Luma luma { width, height, {} };
    std::string raw;
    EXPECT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", path, "-vf", "select=eq(n\\," + std::to_string(index) + ")",
                  "-vsync", "0", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-" },
                  &raw),
        0);
    EXPECT_GE(raw.size(), size_t(width) * size_t(height)) << path << " frame " << index;
    luma.y = raw.substr(0, size_t(width) * size_t(height));
    return luma;
}

Luma LanczosLuma(const std::string& photo, int width, int height)
{
    Luma luma { width, height, {} };
    std::string raw;
    EXPECT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", photo, "-vf",
                  "scale=" + std::to_string(width) + ":" + std::to_string(height)
                      + ":flags=lanczos+accurate_rnd+full_chroma_int,format=yuv420p",
                  "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-" },
                  &raw),
        0);
    luma.y = raw.substr(0, std::min(raw.size(), size_t(width) * size_t(height)));
    return luma;
}

// Where a photo lies in a frame: the rows and columns brighter than the
// black around it.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

Box BrightBox(const Luma& frame, int above)
{
    Box box { frame.width, frame.height, 0, 0 };
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (frame.At(x, y) > above) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

// The mean luma of `box` less a margin of two pixels, read at (dx, dy)
// from the box's corner in `luma`.
double MeanLuma(const Luma& luma, const Box& box, int dx, int dy)
{
    double sum = 0;
    int count = 0;
    for (int y = 2; y < box.Height() - 2; ++y)
        for (int x = 2; x < box.Width() - 2; ++x) {
            sum += luma.At(dx + x, dy + y);
            ++count;
        }
    return count ? sum / count : -1;
}

// Answers the settings dialogs: the MPEG encoder's as proposed; the AVI's
// at 640 x 480, 25 frames/s, MPEG-4 Part 2.
int AnswerSettings(QDialog& shown)
{
    shown.show();
    QApplication::processEvents();
    if (auto* dialog = dynamic_cast<CAviExportDlg*>(&shown)) {
        vistrel::testing::ChooseAviSettings(*dialog, kSize640);
        static_cast<QAbstractButton*>(dialog->Control(1))->click();
    } else if (dynamic_cast<CMPEGEncoderConfig*>(&shown)) {
        shown.accept();
    } else {
        ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
        shown.reject();
    }
    return shown.isVisible() ? int(QDialog::Rejected) : shown.result();
}

using vistrel::testing::DialogRunnerScope;
using vistrel::testing::ChooseFromSlideMenu;

struct Film {
    std::string path;
    int width, height;
};

TEST(ExportLevels, PhotosKeepTheirLevelsInDvdAndAviFilms)
{
    ProgramHome home;
    const std::filesystem::path media = home.Path() / "Pictures";
    std::filesystem::create_directories(media);
    const std::string gradient = (media / "A-Gradient.jpg").string();
    const std::string white = (media / "B-White.jpg").string();
    ASSERT_EQ(RunProgram({ "convert", "-size", "1200x1600", "gradient:gray25-white", "-rotate", "90", "-quality",
                  "95", gradient }),
        0);
    ASSERT_EQ(RunProgram({ "convert", "-size", "1600x1200", "xc:white", "-quality", "95", white }), 0);
    const std::filesystem::path films = home.Path() / "Films";
    std::filesystem::create_directories(films);
    const Film dvd { (films / "Levels.mpg").string(), 720, 576 };
    const Film avi { (films / "Levels.avi").string(), 640, 480 };

    ui::ScriptedRequesters requesters;
    requesters.QueueFileDialogAnswer({ true, { (films / "Levels").string() }, 0 });
    requesters.QueueFileDialogAnswer({ true, { avi.path }, 0 });
    DialogRunnerScope runner(&AnswerSettings);
    const int code = RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::Unchanged unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { gradient, white }));
        ASSERT_EQ(Slides(project).size(), 2u);
        ChooseFromSlideMenu(view, project, Slides(project)[1], kSpotEffectsButton, { "Movement", "Zoom in" });
        ChooseFromSlideMenu(view, project, Slides(project)[0], kSpotTransition, { "CrossFade" });
        const std::vector<PlayListEntry*> slides = Slides(project);
        ASSERT_EQ(slides.size(), 2u);
        PlayListEntry* first = slides[0];
        PlayListEntry* second = slides[1];
        ASSERT_LT(second->start, first->end) << "the cross-fade overlaps the photos";
        CRud4Doc* document = FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        // Both exports compose their frames ahead on the pool's threads.
        EXPECT_TRUE(document->OnCmdMsg(kExportMpeg, 0));
        ExportFramePoolCounts const dvdPool = LastExportFramePoolCounts();
        EXPECT_GT(dvdPool.threads, 0);
        EXPECT_GT(dvdPool.taken, 10 * dvdPool.missed) << "the DVD's frames came from the pool";
        EXPECT_TRUE(document->OnCmdMsg(kExportAvi, 0));
        ExportFramePoolCounts const aviPool = LastExportFramePoolCounts();
        EXPECT_GT(aviPool.threads, 0);
        EXPECT_GT(aviPool.taken, 10 * aviPool.missed) << "the AVI's frames came from the pool";

        const double rate = project->rate;
        auto frameAt = [&](double samples) { return int(std::lround(samples / rate * 25.0)); };
        // The middle of each photo alone and the middle of the fade.
        const int gradientFrame = frameAt((first->start + second->start) / 2.0);
        const int whiteFrame = frameAt((first->end + second->end) / 2.0);
        const int fadeFrame = frameAt((second->start + first->end) / 2.0);
        const double fadeShare = (fadeFrame * rate / 25.0 - second->start) / double(first->end - second->start);
        for (const Film& film : { dvd, avi }) {
            SCOPED_TRACE(film.path);
            const Luma shownGradient = FilmLuma(film.path, gradientFrame, film.width, film.height);
            const Box box = BrightBox(shownGradient, 40);
            ASSERT_GT(box.Width(), film.width / 2);
            ASSERT_GT(box.Height(), film.height / 2);
            const Luma referenceGradient = LanczosLuma(gradient, box.Width(), box.Height());
            const Luma referenceWhite = LanczosLuma(white, box.Width(), box.Height());
            const double wantGradient = MeanLuma(referenceGradient, box, 0, 0);
            const double wantWhite = MeanLuma(referenceWhite, box, 0, 0);
            EXPECT_NEAR(wantWhite, 235.0, 0.2) << "ffmpeg's own white";
            EXPECT_NEAR(MeanLuma(shownGradient, box, box.left, box.top), wantGradient, 0.5) << "the gradient";
            const Luma shownWhite = FilmLuma(film.path, whiteFrame, film.width, film.height);
            EXPECT_NEAR(MeanLuma(shownWhite, box, box.left, box.top), wantWhite, 0.5) << "the zooming white photo";
            const Luma shownFade = FilmLuma(film.path, fadeFrame, film.width, film.height);
            const double wantFade = (1 - fadeShare) * wantGradient + fadeShare * wantWhite;
            EXPECT_NEAR(MeanLuma(shownFade, box, box.left, box.top), wantFade, 0.5)
                << "the fade, " << fadeShare << " of the way";
            std::printf("%s: mean luma gradient %.2f (lanczos %.2f), white %.2f (%.2f), fade %.2f (%.2f)\n",
                film.path.c_str(), MeanLuma(shownGradient, box, box.left, box.top), wantGradient,
                MeanLuma(shownWhite, box, box.left, box.top), wantWhite, MeanLuma(shownFade, box, box.left, box.top),
                wantFade);
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(requesters.PendingAnswers(), 0u) << "every export asked for its file";
}

} // namespace
