// Videos dragged from the file manager onto the storyboard of the running
// program are placed in a 4:3 slideshow as photos are: whole, with the shape
// a player shows them with. A 16:9 video (an unturned Matroska file) is
// letterboxed in the video monitor, in a DVD film (720 x 576, shown 4:3) and
// in an AVI film of 768 x 576, its band as high as ffmpeg's decode scaled
// and padded to the frame's shape within 1 %; a 4:3 video fills them.

#include "controls/tests/DialogRunnerScope.h"
#include "editing/Rud4Doc.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "media/writers/AviExportDlg.h"
#include "media/writers/mpeg/MPEGEncoderConfig.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramCommandIds.h"
#include "shell/tests/Settle.h"
#include "shell/tests/StoryboardSupport.h"
#include "video/FrameRenderer.h"
#include "video/monitor/VideoMonitor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// A namespace of its own: the unity batches of the test files share one
// anonymous namespace.
namespace video_placement {

using namespace vistrel;
using vistrel::testing::ArrangerOf;
using vistrel::testing::ClickSlide;
using vistrel::testing::DecodedFrame;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::Slides;
using vistrel::testing::WithFileListAt;

namespace fs = std::filesystem;

// A video of the test: its file and the shape a player shows it with.
struct PlacedVideo {
    std::string name;
    int width;
    int height;
};

const PlacedVideo kPlacedVideos[] = {
    { "Wide.mkv", 640, 360 }, // 16:9, letterboxed in a 4:3 frame
    { "Television.mp4", 480, 360 }, // 4:3, filling it
};

// A still scene of `width` x `height`, light all over (a sand ground, a red
// block, a green block), 2 s of 25 frames.
void MakePlacedVideo(const PlacedVideo& video, const fs::path& folder)
{
    const std::string w = std::to_string(video.width), h = std::to_string(video.height);
    const std::string scene = "color=c=0xD0B070:size=" + w + "x" + h + ":rate=25:duration=2,drawbox=x=iw/10:y=ih/8:w=iw/3"
        + ":h=ih/3:color=0xC83228:t=fill,drawbox=x=iw*6/10:y=ih/2:w=iw/4:h=ih/3:color=0x40A060:t=fill";
    ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", scene, "-c:v", "libx264", "-pix_fmt",
                  "yuv420p", (folder / video.name).string() }),
        0)
        << video.name;
}

// ffmpeg's decode of `path` placed in a black frame of `width` x `height`
// shown at the shape `shownAspect`: scaled to the frame's width where the
// video is wider, and padded above and below; filling the frame where the
// bars would be thinner than 1/11 of it (the program's stretch threshold).
// (The videos here are no narrower than 4:3.)
QImage ReferencePlacement(const std::string& path, const PlacedVideo& video, int width, int height, double shownAspect)
{
    const double shape = double(video.width) / video.height;
    int band = shape > shownAspect ? int(std::lround(height * shownAspect / shape)) / 2 * 2 : height;
    if ((height - band) / 2 < height / 11)
        band = height;
    const std::string filter = "scale=" + std::to_string(width) + ":" + std::to_string(band) + ",pad="
        + std::to_string(width) + ":" + std::to_string(height) + ":0:" + std::to_string((height - band) / 2);
    std::string rgb;
    EXPECT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", path, "-frames:v", "1", "-vf", filter, "-f", "rawvideo",
                  "-pix_fmt", "rgb24", "-" },
                  &rgb),
        0);
    if (rgb.size() != size_t(3) * width * height)
        return {};
    return QImage(reinterpret_cast<const uchar*>(rgb.data()), width, height, 3 * width, QImage::Format_RGB888)
        .convertToFormat(QImage::Format_RGB32);
}

// The rows of `picture` that show the video: those whose mean grey is more
// than half the middle row's.
int PictureRows(const QImage& picture)
{
    auto rowGrey = [&](int y) {
        double sum = 0;
        for (int x = 0; x < picture.width(); ++x)
            sum += qGray(picture.pixel(x, y));
        return sum / picture.width();
    };
    const double middle = rowGrey(picture.height() / 2);
    int rows = 0;
    for (int y = 0; y < picture.height(); ++y)
        rows += rowGrey(y) > middle / 2 ? 1 : 0;
    return rows;
}

// The columns of `picture` that show the video, measured as the rows are.
int PictureColumns(const QImage& picture)
{
    return PictureRows(picture.transformed(QTransform().rotate(90)));
}

// The grey levels' signal-to-noise ratio of `shown` against `reference`
// (dB).
double GreyPsnr(const QImage& shown, const QImage& reference)
{
    if (shown.size() != reference.size() || shown.isNull())
        return 0.0;
    double sum = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const double d = qGray(shown.pixel(x, y)) - qGray(reference.pixel(x, y));
            sum += d * d;
        }
    const double mse = sum / (double(shown.width()) * shown.height());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// `shown` (what the user sees of `video` in `where`, at the shape
// `shownAspect`) against ffmpeg's decode placed so: the same band within 1 %
// of its height, the whole width, and the same picture.
void ExpectPlacedAsReference(const QImage& shown, const std::string& path, const PlacedVideo& video,
    const std::string& where, double shownAspect)
{
    SCOPED_TRACE(video.name + " in " + where);
    ASSERT_FALSE(shown.isNull());
    const QImage reference = ReferencePlacement(path, video, shown.width(), shown.height(), shownAspect);
    ASSERT_FALSE(reference.isNull());
    const std::string base = std::string(VISTREL_SCREENSHOT_DIR) + "/video-placement-" + where + "-" + video.name;
    fs::create_directories(VISTREL_SCREENSHOT_DIR);
    shown.save(QString::fromStdString(base + "-shown.png"));
    reference.save(QString::fromStdString(base + "-reference.png"));
    const int rows = PictureRows(shown), expectedRows = PictureRows(reference);
    EXPECT_NEAR(rows, expectedRows, 0.01 * expectedRows) << "the video's band is " << rows << " rows high";
    EXPECT_GE(PictureColumns(shown), shown.width() - 2) << "the video's whole width";
    EXPECT_GE(GreyPsnr(shown, reference), 22.0) << "the picture placed as ffmpeg's";
}

// What the video monitor shows after a click on the slide.
QImage MonitorPictureOf(ProjektInfo* project, PlayListEntry* slide)
{
    ClickSlide(ArrangerOf(project), project, slide);
    vistrel::testing::Settle(200);
    CGraphics* monitor = VideoMonitor();
    return monitor ? FrameToQImage(monitor->Buffers().frame).copy().convertToFormat(QImage::Format_RGB32) : QImage();
}

// A film's picture `frame` as ffmpeg decodes it.
QImage FilmPictureAt(const std::string& film, int frame, int width, int height)
{
    const std::string rgb = DecodedFrame(film, frame);
    if (rgb.size() != size_t(3) * width * height)
        return {};
    return QImage(reinterpret_cast<const uchar*>(rgb.data()), width, height, 3 * width, QImage::Format_RGB888)
        .convertToFormat(QImage::Format_RGB32);
}

// The writers' settings as a user gives them: the DVD encoder's as
// proposed, the AVI writer's at 768 x 576.
int AnswerPlacementExports(QDialog& shown)
{
    shown.show();
    QApplication::processEvents();
    if (dynamic_cast<CMPEGEncoderConfig*>(&shown)) {
        shown.accept();
        return shown.result();
    }
    if (auto* avi = dynamic_cast<CAviExportDlg*>(&shown)) {
        vistrel::testing::ChooseAviSettings(*avi, kSize768);
        static_cast<QAbstractButton*>(avi->Control(1))->click();
        return shown.result();
    }
    ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
    return int(QDialog::Rejected);
}

TEST(VideoPlacement, WideVideosAreLetterboxedInTheMonitorAndInFilmsAndFourByThreeVideosFill)
{
    ProgramHome home;
    const fs::path folder = home.Path() / "Videos";
    const fs::path films = home.Path() / "Films";
    fs::create_directories(folder);
    fs::create_directories(films);
    std::vector<std::string> names;
    for (const PlacedVideo& video : kPlacedVideos) {
        ASSERT_NO_FATAL_FAILURE(MakePlacedVideo(video, folder));
        names.push_back(video.name);
    }
    ui::ScriptedRequesters requesters;
    vistrel::testing::DialogRunnerScope runner(&AnswerPlacementExports);
    WithFileListAt(folder, [&](CMainFrame&, CAppListView& list) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        ASSERT_NO_FATAL_FAILURE(vistrel::testing::DragRowsOntoStoryboard(list, project, folder, names));
        std::vector<PlayListEntry*> const slides = Slides(project);
        ASSERT_EQ(slides.size(), names.size());
        std::map<std::string, PlayListEntry*> byName;
        for (PlayListEntry* slide : slides)
            byName[slide->name] = slide;
        for (const PlacedVideo& video : kPlacedVideos) {
            ASSERT_NE(byName[video.name], nullptr) << video.name;
            const QImage monitor = MonitorPictureOf(project, byName[video.name]);
            // The monitor shows its frame in square pixels.
            ExpectPlacedAsReference(monitor, (folder / video.name).string(), video, "monitor",
                double(monitor.width()) / std::max(1, monitor.height()));
            if (CGraphics* window = VideoMonitor())
                window->grab().save(QString::fromStdString(
                    std::string(VISTREL_SCREENSHOT_DIR) + "/video-placement-monitor-window-" + video.name + ".png"));
        }

        struct FilmKind {
            uint32_t command;
            std::string file;
            int width;
            int height;
        };
        CRud4Doc* document = FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        for (const FilmKind& film : { FilmKind { vistrel::testing::kExportMpeg, "Placed.mpg", 720, 576 },
                 FilmKind { vistrel::testing::kExportAvi, "Placed.avi", 768, 576 } }) {
            const std::string path = (films / film.file).string();
            requesters.QueueFileDialogAnswer({ true, { path }, 0 });
            EXPECT_TRUE(document->OnCmdMsg(film.command, 0));
            ASSERT_TRUE(fs::exists(path)) << path;
            for (const PlacedVideo& video : kPlacedVideos) {
                PlayListEntry* slide = byName[video.name];
                const double middle = (slide->start + slide->end) / 2.0 / project->rate;
                const QImage shown = FilmPictureAt(path, int(middle * 25.0), film.width, film.height);
                // Both films are shown at 4:3 (the DVD's 720 pixels wide).
                ExpectPlacedAsReference(shown, (folder / video.name).string(), video, film.file, 4.0 / 3.0);
            }
        }
        project->changeCounter = 0;
    });
    EXPECT_EQ(requesters.PendingAnswers(), 0u) << "a file dialog was not shown";
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog)
            ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace video_placement
