// Photos and videos that stand otherwise than their pixels lie, dragged from
// the file manager onto the storyboard of the running program, look as an
// image viewer and a video player show them: on the storyboard, in the
// video monitor and in exported films, before the slideshow is saved, after
// it was saved, removed and opened again with Ctrl+O, and in a program
// started afresh that opens it.
//
// - Photos: one portrait in its pixels without an orientation whose
//   embedded small picture still lies on its side (as a tool that turned
//   the pixels leaves it), and three whose Exif orientation turns them (6,
//   3 and 8, with the small picture a camera embeds), among landscape
//   photos: each matches ImageMagick's -auto-orient, pillarboxed where it is
//   a portrait, on the storyboard, in the monitor and in a DVD.
// - Videos: a phone's video stored lying (16:9) with a display rotation of
//   90, 180 and 270 degrees matches ffmpeg's turned decode: one turned a
//   quarter is a portrait picture, pillarboxed on the storyboard, in the
//   monitor, in a DVD and in an AVI; one turned a half is letterboxed there
//   as any 16:9 video is.
//
// Pictures are compared by the correlation of their grey levels with the
// reference placed as it must be placed (black around a fitted picture).

#include "controls/tests/DialogRunnerScope.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/StoryboardLayout.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "imaging/PackedDIB.h"
#include "media/writers/AviExportDlg.h"
#include "media/writers/mpeg/MPEGEncoderConfig.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/DiscSupport.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramCommandIds.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/StoryboardSupport.h"
#include "editing/Rud4Doc.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"
#include "video/monitor/VideoMonitor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// A namespace of its own: the unity batches of the test files share one
// anonymous namespace.
namespace turned_pictures {

using namespace vistrel;
using vistrel::testing::ArrangerOf;
using vistrel::testing::ChooseFromToolMenu;
using vistrel::testing::ClickSlide;
using vistrel::testing::DecodedFrame;
using vistrel::testing::DialogRunnerScope;
using vistrel::testing::DragRowsOntoStoryboard;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::Slides;
using vistrel::testing::WithFileListAt;

namespace fs = std::filesystem;

// How a picture lies in a frame: whole with its own shape, black beside or
// above and below it, or filling the frame.
enum class Placement { Fitted, Filling };

// What a slide must show: the upright picture and how a frame places it.
struct Expected {
    QImage upright;
    Placement inFrames = Placement::Fitted;
};

// `upright` placed into a black picture of `width` x `height` shown at the
// shape `shownAspect` (width : height as a viewer sees the whole).
QImage Placed(const QImage& upright, int width, int height, double shownAspect, Placement placement)
{
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(Qt::black);
    QRect where(0, 0, width, height);
    if (placement == Placement::Fitted) {
        const double shape = double(upright.width()) / upright.height();
        if (shape < shownAspect) {
            const int w = int(std::lround(width * shape / shownAspect));
            where = QRect((width - w) / 2, 0, w, height);
        } else {
            const int h = int(std::lround(height * shownAspect / shape));
            where = QRect(0, (height - h) / 2, width, h);
        }
    }
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(where, upright);
    return out;
}

// The correlation of the grey levels of two pictures of one size (-1 to 1).
double Correlation(const QImage& a, const QImage& b)
{
    if (a.isNull() || a.size() != b.size())
        return -2.0;
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    const double n = double(a.width()) * a.height();
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const double p = qGray(a.pixel(x, y)), q = qGray(b.pixel(x, y));
            sa += p, sb += q, saa += p * p, sbb += q * q, sab += p * q;
        }
    const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return va > 0 && vb > 0 ? (sab - sa * sb / n) / std::sqrt(va * vb) : 0.0;
}

// The picture a file holds, read by Qt (a PNG the outside tools wrote).
QImage ReadPicture(const fs::path& path)
{
    QImage image(QString::fromStdString(path.string()));
    return image.convertToFormat(QImage::Format_RGB32);
}

// A film's picture `frame` as ffmpeg decodes it.
QImage FilmPicture(const std::string& film, int frame, int width, int height)
{
    const std::string rgb = DecodedFrame(film, frame);
    if (rgb.size() != size_t(3) * width * height)
        return {};
    return QImage(reinterpret_cast<const uchar*>(rgb.data()), width, height, 3 * width, QImage::Format_RGB888)
        .convertToFormat(QImage::Format_RGB32);
}

// What the storyboard shows of the slide: the picture part of its slot,
// from the view as it is drawn.
QImage StoryboardPicture(ProjektInfo* project, PlayListEntry* slide)
{
    shell::CRud4View* view = ArrangerOf(project);
    SampleInfo* track = FirstTrack(project);
    ViewRegion content;
    if (!view || !track
        || !CalcViewRegion(
            content, TrackViewRegion(track, 0), slide, track, project, kRegionContent, kRegionAbsolute, kRegionUnclipped))
        return {};
    EXPECT_TRUE(view->rect().contains(QRect(content.left, content.top, content.width, content.height)))
        << slide->name << " lies outside the storyboard's view";
    view->repaint();
    return view->grab().toImage().copy(content.left, content.top, content.width, content.height).convertToFormat(
        QImage::Format_RGB32);
}

// What the video monitor shows after a click on the slide.
QImage MonitorPicture(ProjektInfo* project, PlayListEntry* slide)
{
    ClickSlide(ArrangerOf(project), project, slide);
    vistrel::testing::Settle(200);
    CGraphics* monitor = VideoMonitor();
    return monitor ? FrameToQImage(monitor->Buffers().frame).copy().convertToFormat(QImage::Format_RGB32)
                   : QImage();
}

constexpr double kAlike = 0.9;

// Saves the two pictures of a look that does not match, to be looked at.
void SaveMismatch(const QImage& shown, const QImage& expected, const std::string& name)
{
    fs::create_directories(VISTREL_SCREENSHOT_DIR);
    const QString base = QString("%1/turned-%2").arg(VISTREL_SCREENSHOT_DIR).arg(QString::fromStdString(name));
    shown.save(base + "-shown.png");
    expected.save(base + "-expected.png");
}

void ExpectAlike(const QImage& shown, const QImage& expected, const std::string& name)
{
    const double r = Correlation(shown, expected);
    if (r < kAlike)
        SaveMismatch(shown, expected, name);
    EXPECT_GE(r, kAlike) << name << ": the correlation with the upright picture placed is " << r;
}

// The slides by name.
std::map<std::string, PlayListEntry*> SlidesByName(ProjektInfo* project)
{
    std::map<std::string, PlayListEntry*> slides;
    for (PlayListEntry* slide : Slides(project))
        slides[slide->name] = slide;
    return slides;
}

// A film exported through the document's export command, and its pictures
// at each slide's middle against the slide's upright picture.
struct Film {
    uint32_t command;
    std::string extension;
};

void ExpectFilmPictures(ProjektInfo* project, ui::ScriptedRequesters& requesters, const fs::path& folder,
    const std::string& when, const Film& film, const std::map<std::string, Expected>& expected)
{
    const std::string path = (folder / (when + film.extension)).string();
    requesters.QueueFileDialogAnswer({ true, { path }, 0 });
    CRud4Doc* document = FindDocumentOf(project);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->OnCmdMsg(film.command, 0));
    ASSERT_TRUE(fs::exists(path)) << path;
    const std::vector<std::map<std::string, std::string>> streams = vistrel::testing::ProbeStreams(path);
    int width = 0, height = 0;
    double framesPerSecond = 0;
    for (const auto& stream : streams)
        if (stream.count("codec_type") && stream.at("codec_type") == "video") {
            width = std::stoi(stream.at("width"));
            height = std::stoi(stream.at("height"));
            const std::string rate = stream.at("r_frame_rate");
            framesPerSecond = std::stod(rate.substr(0, rate.find('/'))) / std::stod(rate.substr(rate.find('/') + 1));
        }
    ASSERT_GT(width, 0) << path;
    ASSERT_GT(framesPerSecond, 0) << path;
    for (const auto& [name, picture] : expected) {
        PlayListEntry* slide = SlidesByName(project)[name];
        ASSERT_NE(slide, nullptr) << name;
        const double middle = (slide->start + slide->end) / 2.0 / project->rate;
        const QImage shown = FilmPicture(path, int(middle * framesPerSecond), width, height);
        ASSERT_FALSE(shown.isNull()) << path << " at " << middle << " s";
        ExpectAlike(shown, Placed(picture.upright, width, height, 4.0 / 3.0, picture.inFrames),
            when + "-" + name + film.extension);
    }
}

// The storyboard's and the monitor's pictures of each slide named in
// `expected`, and the pictures of each film.
void ExpectLooks(ProjektInfo* project, ui::ScriptedRequesters& requesters, const fs::path& films,
    const std::string& when, const std::map<std::string, Expected>& expected, const std::vector<Film>& exports)
{
    SCOPED_TRACE(when);
    ASSERT_NE(project, nullptr);
    vistrel::testing::Settle(200);
    for (const auto& [name, picture] : expected) {
        PlayListEntry* slide = SlidesByName(project)[name];
        ASSERT_NE(slide, nullptr) << name;
        const QImage board = StoryboardPicture(project, slide);
        ASSERT_FALSE(board.isNull()) << name;
        ExpectAlike(board,
            Placed(picture.upright, board.width(), board.height(), double(board.width()) / board.height(),
                Placement::Fitted),
            when + "-" + name + "-storyboard");
        const QImage monitor = MonitorPicture(project, slide);
        ASSERT_FALSE(monitor.isNull()) << name;
        ExpectAlike(monitor, Placed(picture.upright, monitor.width(), monitor.height(), 4.0 / 3.0, picture.inFrames),
            when + "-" + name + "-monitor");
    }
    for (const Film& film : exports)
        ExpectFilmPictures(project, requesters, films, when, film, expected);
}

// The slideshow saved as `dsq` with File > Save slideshow as..., and
// removed with File > Remove slideshow....
void SaveAndRemove(CMainFrame& frame, ui::ScriptedRequesters& requesters, const fs::path& dsq)
{
    requesters.QueueFileDialogAnswer({ true, { dsq.string() }, 0 });
    ChooseFromToolMenu(frame, 0, { "Save slideshow as..." });
    EXPECT_TRUE(fs::exists(dsq));
    ChooseFromToolMenu(frame, 0, { "Remove slideshow..." });
    QCoreApplication::processEvents();
}

// Ctrl+O in the main window, answered with `dsq`; the slideshow opened.
ProjektInfo* OpenWithCtrlO(CMainFrame& frame, ui::ScriptedRequesters& requesters, const fs::path& dsq)
{
    requesters.QueueFileDialogAnswer({ true, { dsq.string() }, 0 });
    frame.activateWindow();
    QApplication::setActiveWindow(&frame);
    QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;
    QTest::keyClick(keys, Qt::Key_O, Qt::ControlModifier);
    vistrel::testing::Settle(200);
    ProjektInfo* project = GetActiveProjekt();
    EXPECT_TRUE(project && fs::path(project->name) == dsq.filename()) << "Ctrl+O opened nothing";
    return project;
}

// The main window made wide enough for the storyboard to show eight
// slides side by side.
void ShowAllSlides(CMainFrame& frame)
{
    frame.resize(1800, 1000);
    vistrel::testing::Settle(200);
}

// Answers the dialogs the looks open: the picture duration (2 s, for
// every slide), the DVD encoder's settings as proposed, the AVI settings
// at 640 x 480.
int AnswerDialogs(QDialog& shown)
{
    shown.show();
    QApplication::processEvents();
    if (shown.windowTitle() == "Set picture duration") {
        auto* edit = shown.findChild<QLineEdit*>("1242");
        auto* all = shown.findChild<QPushButton*>("113");
        EXPECT_TRUE(edit && all) << "the duration's field and Apply to all";
        if (edit && all) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, "2");
            all->click();
        }
        return shown.result();
    }
    if (dynamic_cast<CMPEGEncoderConfig*>(&shown)) {
        shown.accept();
        return shown.result();
    }
    if (auto* avi = dynamic_cast<CAviExportDlg*>(&shown)) {
        vistrel::testing::ChooseAviSettings(*avi, kSize640);
        static_cast<QAbstractButton*>(avi->Control(1))->click();
        return shown.result();
    }
    ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
    return int(QDialog::Rejected);
}

// The user's whole road: the files dragged from the file manager, looked
// at, saved, removed and opened again, then opened in a new program.
void FollowTheRoad(const fs::path& home, const fs::path& media, const std::vector<std::string>& names,
    const std::map<std::string, Expected>& expected, const std::vector<Film>& exports, bool setDuration)
{
    const fs::path dsq = home / "Turned.dsq";
    const fs::path films = home / "Films";
    fs::create_directories(films);
    ui::ScriptedRequesters requesters;
    DialogRunnerScope runner(&AnswerDialogs);
    WithFileListAt(media, [&](CMainFrame& frame, CAppListView& list) {
        ShowAllSlides(frame);
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        ASSERT_NO_FATAL_FAILURE(DragRowsOntoStoryboard(list, project, media, names));
        ASSERT_EQ(Slides(project).size(), names.size());
        if (setDuration) {
            const win::RECT time = vistrel::testing::SpotOf(project, Slides(project)[0], kSpotTime);
            QTest::mouseClick(ArrangerOf(project), Qt::LeftButton, Qt::NoModifier, vistrel::testing::Centre(time));
            QCoreApplication::processEvents();
            for (PlayListEntry* slide : Slides(project))
                EXPECT_EQ(slide->end - slide->start, 2 * project->rate) << slide->name << " lasts 2 s";
        }
        ExpectLooks(project, requesters, films, "before", expected, exports);

        SaveAndRemove(frame, requesters, dsq);
        ProjektInfo* reopened = OpenWithCtrlO(frame, requesters, dsq);
        ExpectLooks(reopened, requesters, films, "reopened", expected, exports);
        if (reopened)
            reopened->changeCounter = 0;
    });
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        ShowAllSlides(frame);
        ProjektInfo* opened = OpenWithCtrlO(frame, requesters, dsq);
        ExpectLooks(opened, requesters, films, "fresh", expected, exports);
        if (opened)
            opened->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(requesters.PendingAnswers(), 0u) << "a file dialog was not shown";
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog)
            ADD_FAILURE() << "shown: " << shown.text;
}

TEST(TurnedPictures, PhotosLookAsAViewerShowsThemBeforeSavingAfterReopeningAndInAFreshProgram)
{
    ProgramHome home;
    const fs::path media = home.Path() / "Photos";
    const fs::path made = home.Path() / "Made";
    fs::create_directories(media);
    fs::create_directories(made);
    // A scene that looks like nothing else turned or mirrored: a gradient
    // from the top left, a red block near the top left corner, a green disc
    // lower right, a dark bar along the top.
    auto draw = [&](int w, int h, const std::string& from, const fs::path& out) {
        auto px = [](int side, double part) { return std::to_string(int(side * part)); };
        ASSERT_EQ(RunProgram({ "convert", "-size", std::to_string(w) + "x" + std::to_string(h), "-define",
                      "gradient:direction=southeast", "gradient:" + from + "-#F0E0B0", "-fill", "#C83228", "-draw",
                      "rectangle " + px(w, 0.08) + "," + px(h, 0.12) + " " + px(w, 0.38) + "," + px(h, 0.40), "-fill",
                      "#208848", "-draw",
                      "circle " + px(w, 0.72) + "," + px(h, 0.70) + " " + px(w, 0.72) + "," + px(h, 0.88), "-fill",
                      "#181818", "-draw", "rectangle 0,0 " + px(w, 1.0) + "," + px(h, 0.05), "-quality", "92",
                      out.string() }),
            0);
    };
    // The pixel portrait: a landscape turned by a tool, which left the
    // small picture embedded in it lying as the landscape was and wrote no
    // orientation.
    const fs::path lying = made / "lying.jpg";
    const fs::path small = made / "small.jpg";
    ASSERT_NO_FATAL_FAILURE(draw(2560, 1600, "#1E3C78", lying));
    ASSERT_EQ(RunProgram({ "convert", lying.string(), "-resize", "160x100", small.string() }), 0);
    ASSERT_EQ(RunProgram({ "convert", lying.string(), "-rotate", "90", (media / "B-Portrait.jpg").string() }), 0);
    ASSERT_EQ(RunProgram({ "exiftool", "-q", "-overwrite_original", "-ThumbnailImage<=" + small.string(),
                  (media / "B-Portrait.jpg").string() }),
        0);
    // Camera photos stored as the sensor lay, turned by their orientation,
    // each with the small picture a camera embeds (lying as the pixels do).
    const fs::path sensor = made / "sensor.jpg";
    const fs::path sensorSmall = made / "sensor-small.jpg";
    ASSERT_NO_FATAL_FAILURE(draw(2400, 1800, "#503070", sensor));
    ASSERT_EQ(RunProgram({ "convert", sensor.string(), "-resize", "160x120", sensorSmall.string() }), 0);
    for (const auto& [name, orientation] : std::vector<std::pair<std::string, std::string>> {
             { "D-Exif6.jpg", "6" }, { "E-Exif3.jpg", "3" }, { "G-Exif8.jpg", "8" } }) {
        ASSERT_EQ(RunProgram({ "cp", sensor.string(), (media / name).string() }), 0);
        ASSERT_EQ(RunProgram({ "exiftool", "-q", "-overwrite_original", "-ThumbnailImage<=" + sensorSmall.string(),
                      "-Orientation=" + orientation, "-n", (media / name).string() }),
            0);
    }
    // Landscape photos around them.
    const char* landscapes[][2] = { { "A-Beach.jpg", "#2F7FE0" }, { "C-Lake.jpg", "#206040" },
        { "F-Hill.jpg", "#805020" }, { "H-Town.jpg", "#404040" } };
    for (const auto& [name, colour] : landscapes)
        ASSERT_NO_FATAL_FAILURE(draw(1600, 1200, colour, media / name));

    // As an image viewer shows them.
    std::map<std::string, Expected> expected;
    std::vector<std::string> names;
    for (const fs::directory_entry& file : fs::directory_iterator(media))
        names.push_back(file.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 8u);
    for (const std::string& name : names) {
        const fs::path upright = made / (name + ".png");
        ASSERT_EQ(RunProgram({ "convert", (media / name).string(), "-auto-orient", upright.string() }), 0);
        expected[name] = { ReadPicture(upright), Placement::Fitted };
        ASSERT_FALSE(expected[name].upright.isNull()) << name;
    }
    EXPECT_LT(expected["B-Portrait.jpg"].upright.width(), expected["B-Portrait.jpg"].upright.height());
    EXPECT_LT(expected["D-Exif6.jpg"].upright.width(), expected["D-Exif6.jpg"].upright.height());

    FollowTheRoad(home.Path(), media, names, expected, { { vistrel::testing::kExportMpeg, ".mpg" } }, true);
}

TEST(TurnedPictures, PhoneVideosStandAsAPlayerShowsThemBeforeSavingAfterReopeningAndInAFreshProgram)
{
    ProgramHome home;
    const fs::path media = home.Path() / "Videos";
    const fs::path made = home.Path() / "Made";
    fs::create_directories(media);
    fs::create_directories(made);
    // A still scene lying on its side as a phone stores it, 2 s of 25
    // frames.
    const fs::path still = made / "still.png";
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x180", "-define", "gradient:direction=southeast",
                  "gradient:#1E3C78-#F0E0B0", "-fill", "#C83228", "-draw", "rectangle 26,22 122,72", "-fill",
                  "#208848", "-draw", "circle 230,126 230,158", "-fill", "#181818", "-draw", "rectangle 0,0 320,9",
                  still.string() }),
        0);
    const fs::path lying = made / "lying.mp4";
    ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-loop", "1", "-i", still.string(), "-t", "2", "-r", "25",
                  "-c:v", "libx264", "-pix_fmt", "yuv420p", lying.string() }),
        0);
    std::map<std::string, Expected> expected;
    std::vector<std::string> names;
    for (const char* turn : { "090", "180", "270" }) {
        const std::string name = std::string("Turned") + turn + ".mp4";
        // This ffmpeg writes the display matrix from the "rotate" tag when
        // it copies the stream.
        ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-i", lying.string(), "-c", "copy", "-metadata:s:v:0",
                      std::string("rotate=") + std::to_string(std::stoi(turn)), (media / name).string() }),
            0);
        std::string rotation;
        ASSERT_EQ(RunProgram({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                      "stream_side_data=rotation", "-of", "csv=p=0", (media / name).string() },
                      &rotation),
            0);
        ASSERT_NE(rotation.find(std::stoi(turn) == 180 ? "180" : "90"), std::string::npos)
            << name << " carries no display matrix: " << rotation;
        // ffmpeg's decode, turned upright as a player shows it.
        const fs::path upright = made / (name + ".png");
        ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-i", (media / name).string(), "-frames:v", "1",
                      upright.string() }),
            0);
        const QImage picture = ReadPicture(upright);
        ASSERT_FALSE(picture.isNull()) << name;
        const bool portrait = picture.width() < picture.height();
        EXPECT_EQ(portrait, std::stoi(turn) != 180) << name;
        expected[name] = { picture, Placement::Fitted };
        names.push_back(name);
    }
    FollowTheRoad(home.Path(), media, names, expected,
        { { vistrel::testing::kExportMpeg, ".mpg" }, { vistrel::testing::kExportAvi, ".avi" } },
        false);
}

} // namespace turned_pictures
