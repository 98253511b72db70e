// What the exports of a pan look like, read back by outside tools: Vistrel
// starts, a detailed photo dropped on the storyboard gets the pan "50 % left
// -> right" from its effects menu, and the export commands write it as the
// "Export slideshow" menu does. ffmpeg decodes the films and ffprobe reads
// their flags; dvdauthor takes the DVD file.
//
// - The AVI with the frame type "Frames" (the default) is progressive: each
//   picture is the renderer's whole frame at its time, no more combed than
//   that frame. "Field A" and "Field B" give interlaced films flagged so, the
//   upper or the lower field first: the first field's rows are the
//   renderer's frame at the frame's time, the other field's rows the frame
//   half a frame later.
// - The DVD MPEG-2 is shown at 4:3 (its pixels 16:15 in PAL, 8:9 in NTSC),
//   an aspect dvdauthor knows; its pictures are whole frames, flagged
//   progressive.
// - After an export the file manager shows the film's folder and the film
//   is on the clipboard to be copied.
// - While it runs, an export keeps its writer in the slideshow's writer
//   slot, renders the titles at the film's size and reads DV videos at the
//   export's decode precision ("Bouncing Precision" of the program's
//   settings); afterwards the slot is empty, the titles are rendered at the
//   monitor's size and the videos read at the normal precision again.

#include "controls/dialogs/DialogRun.h"
#include "controls/tests/DialogRunnerScope.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/EffectParameters.h"
#include "editing/Rud4Doc.h"
#include "editing/StoryboardLayout.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "imaging/PackedDIB.h"
#include "media/export/ExportWriterSlot.h"
#include "media/writers/AviExportDlg.h"
#include "media/writers/mpeg/MPEGEncoderConfig.h"
#include "platform/testing/Deadline.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramCommandIds.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/StoryboardSupport.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"
#include "video/RenderServices.h"
#include "video/monitor/MonitorGeometry.h"
#include "video/titles/TitleRecord.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::DecodedFrame;
using vistrel::testing::DropFiles;
using vistrel::testing::PopupChooser;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;

namespace fs = std::filesystem;

using vistrel::testing::kExportAvi;
using vistrel::testing::kExportMpeg;
using vistrel::testing::DialogRunnerScope;

// Clicks the slide's effects button and chooses `path` in the menu.
void ChooseFromEffectsMenu(QWidget* view, ProjektInfo* project, PlayListEntry* slide, const QStringList& path)
{
    ObjectHotSpotRects spots {};
    StoryboardLayout().HitTestObject(project, FirstTrack(project), slide, -1, -1, spots);
    const win::RECT r = spots[size_t(kSpotEffectsButton)];
    ASSERT_GT(r.right, r.left) << "the slide shows its effects button";
    PopupChooser chooser(path);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    EXPECT_TRUE(chooser.Chosen()) << chooser.Seen().join("\n").toStdString();
}

// The frame flags of picture `frame` of a film as ffprobe reads them.
std::map<std::string, std::string> FrameFlags(const std::string& path, int frame)
{
    std::string text;
    RunProgram({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                   "frame=interlaced_frame,top_field_first", "-read_intervals", "%+#" + std::to_string(frame + 1),
                   "-of", "compact=p=0", path },
        &text);
    std::istringstream lines(text);
    std::string line, last;
    while (std::getline(lines, line))
        if (line.find("interlaced_frame") != std::string::npos)
            last = line;
    std::map<std::string, std::string> fields;
    std::istringstream parts(last);
    std::string part;
    while (std::getline(parts, part, '|'))
        if (const size_t equals = part.find('='); equals != std::string::npos)
            fields[part.substr(0, equals)] = part.substr(equals + 1);
    return fields;
}

// The luma of a top-down RGB picture and of the renderer's bottom-up frame.
std::vector<double> LumaOfDecoded(const std::string& rgb, int width, int height)
{
    std::vector<double> y(size_t(width) * size_t(height));
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = 0.299 * uint8_t(rgb[3 * i]) + 0.587 * uint8_t(rgb[3 * i + 1]) + 0.114 * uint8_t(rgb[3 * i + 2]);
    return y;
}

std::vector<double> LumaOfFrame(const PackedDIB* frame, int width, int height)
{
    const uint8_t* pixels = PackedDIBPixels(frame);
    const int64_t stride = DIBRowStride(width, 24);
    std::vector<double> y(size_t(width) * size_t(height));
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = pixels + (height - 1 - row) * stride + 3 * x;
            y[size_t(row) * width + x] = 0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0];
        }
    return y;
}

// How much the picture combs (a lossy codec's noise adds a little; two
// moments of a pan in alternate rows add an order of magnitude): the mean of |2 Y(row) - Y(row above) - Y(row
// below)| over the picture. Rows of two moments of a pan make it large at
// every edge that moves.
double Comb(const std::vector<double>& y, int width, int height)
{
    double sum = 0.0;
    for (int row = 1; row + 1 < height; ++row)
        for (int x = 0; x < width; ++x)
            sum += std::abs(2 * y[size_t(row) * width + x] - y[size_t(row - 1) * width + x]
                - y[size_t(row + 1) * width + x]);
    return sum / (double(width) * (height - 2));
}

// The signal-to-noise ratio in dB of the luma rows of one field (rows
// `parity`, `parity` + 2, ... from the top) of `a` against `b`.
double FieldPsnr(const std::vector<double>& a, const std::vector<double>& b, int width, int height, int parity)
{
    double sum = 0.0;
    int64_t count = 0;
    for (int row = parity; row < height; row += 2)
        for (int x = 0; x < width; ++x, ++count) {
            const double d = a[size_t(row) * width + x] - b[size_t(row) * width + x];
            sum += d * d;
        }
    const double mse = sum / double(count);
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The renderer's frame of the slideshow at sample `position` as an export
// renders it (a moving photo placed from the copy an export decodes for
// it, not the preview's), as luma.
std::vector<double> RenderedLuma(ProjektInfo* project, int32_t position, int width, int height)
{
    CGraphicBuffers renderer;
    renderer.Resize(width, height);
    SetExportRendering(true);
    const PackedDIB* drawn = ComposeFrame(project, position, nullptr, { 0, 0, width, height }, renderer.Buffers(), nullptr);
    SetExportRendering(false);
    EXPECT_NE(drawn, nullptr);
    return drawn ? LumaOfFrame(drawn, width, height) : std::vector<double>(size_t(width) * size_t(height));
}

enum class Fields { Whole, UpperFirst, LowerFirst };

// What picture `frame` of a film of the pan must show: whole frames are the
// renderer's frame at the frame's time and comb no more than it; two fields
// are flagged in their order, the first field's rows from the frame's time
// and the second field's from half a frame later.
void ExpectPanFrame(ProjektInfo* project, const std::string& path, int frame, int width, int height,
    double framesPerSecond, Fields fields)
{
    SCOPED_TRACE(path + " picture " + std::to_string(frame));
    const std::string decoded = DecodedFrame(path, frame);
    ASSERT_EQ(decoded.size(), size_t(3) * width * height);
    const std::vector<double> film = LumaOfDecoded(decoded, width, height);
    const int32_t at = int32_t(std::lround(frame * project->rate / framesPerSecond));
    const int32_t halfLater = at + int32_t(std::lround(project->rate / (2.0 * framesPerSecond)));
    const std::vector<double> now = RenderedLuma(project, at, width, height);
    const std::vector<double> later = RenderedLuma(project, halfLater, width, height);
    // The pan moves between the two moments, or nothing here can tell.
    ASSERT_LT(FieldPsnr(now, later, width, height, 0), 30.0);

    const std::map<std::string, std::string> flags = FrameFlags(path, frame);
    if (fields == Fields::Whole) {
        EXPECT_EQ(flags.count("interlaced_frame") ? flags.at("interlaced_frame") : "?", "0");
        const double filmComb = Comb(film, width, height);
        const double renderedComb = Comb(now, width, height);
        EXPECT_LT(filmComb, 1.6 * renderedComb) << "the film combs: " << filmComb << " against the renderer's "
                                                 << renderedComb;
        EXPECT_GT(FieldPsnr(film, now, width, height, 0), 30.0);
        EXPECT_GT(FieldPsnr(film, now, width, height, 1), 30.0);
        return;
    }
    EXPECT_EQ(flags.count("interlaced_frame") ? flags.at("interlaced_frame") : "?", "1");
    EXPECT_EQ(flags.count("top_field_first") ? flags.at("top_field_first") : "?",
        fields == Fields::UpperFirst ? "1" : "0");
    const int first = fields == Fields::UpperFirst ? 0 : 1;
    const int second = 1 - first;
    EXPECT_GT(FieldPsnr(film, now, width, height, first), FieldPsnr(film, later, width, height, first) + 3.0)
        << "the first field shows the frame's time";
    EXPECT_GT(FieldPsnr(film, later, width, height, second), FieldPsnr(film, now, width, height, second) + 3.0)
        << "the second field shows half a frame later";
    EXPECT_GT(FieldPsnr(film, now, width, height, first), 28.0);
    EXPECT_GT(FieldPsnr(film, later, width, height, second), 28.0);
}

// The program's stdout and stderr together, and its exit code.
int RunMerged(const QString& program, const QStringList& arguments, std::string& output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(vistrel::testing::kStateDeadlineMs))
        return -1;
    output = process.readAll().toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Answers the "Set picture duration" dialog with `seconds`, as a hand
// types it; false for another dialog.
bool AnswerDuration(QDialog& dialog, int seconds)
{
    if (dialog.windowTitle() != "Set picture duration")
        return false;
    auto* edit = dialog.findChild<QLineEdit*>("1242");
    auto* ok = dialog.findChild<QPushButton*>("1");
    EXPECT_TRUE(edit && ok) << "the duration's field and OK";
    if (!edit || !ok)
        return true;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::number(seconds));
    ok->click();
    return true;
}

// A slideshow of one detailed photo of 2 s with a pan, made through the
// window: the photo dropped, its time set in "Set picture duration" (the
// dialog runner answers it with AnswerDuration), the pan chosen.
ProjektInfo* PanShow(const std::string& photo)
{
    ProjektInfo* project = GetActiveProjekt();
    EXPECT_NE(project, nullptr);
    if (!project)
        return nullptr;
    auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
    EXPECT_NE(view, nullptr);
    if (!view || !DropFiles(*view, { photo }))
        return nullptr;
    PlayListEntry* slide = FirstTrackEntry(FirstTrack(project));
    EXPECT_NE(slide, nullptr);
    if (!slide)
        return nullptr;
    ObjectHotSpotRects spots {};
    StoryboardLayout().HitTestObject(project, FirstTrack(project), slide, -1, -1, spots);
    const win::RECT time = spots[size_t(kSpotTime)];
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
        QPoint((time.left + time.right) / 2, (time.top + time.bottom) / 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(slide->end - slide->start, 2 * project->rate) << "the slide lasts 2 s";
    ChooseFromEffectsMenu(view, project, slide, { "Movement", "50 % left -> right" });
    EXPECT_TRUE(IsRubberCurveOn(slide, 6)) << "the pan";
    return project;
}

// The folder the file manager's list shows.
fs::path FileManagerFolder()
{
    CInputFrameWnd* manager = GetInputFrame(0);
    if (!manager || !manager->PaneHost() || !manager->PaneHost()->GetListPane())
        return {};
    return fs::weakly_canonical(manager->PaneHost()->GetListPane()->CurrentFolder().Path());
}

std::string MakeDetailedPhoto(const fs::path& folder)
{
    fs::create_directories(folder);
    const std::string photo = (folder / "Checks.jpg").string();
    EXPECT_EQ(RunProgram({ "convert", "-size", "1600x1000", "pattern:checkerboard", "-fill", "#C04020", "-draw",
                  "circle 800,500 800,150", "-quality", "95", photo }),
        0);
    return photo;
}

TEST(ExportFrames, APanInAnAviIsWholeFramesUnlessFieldsAreChosenThenFlaggedInTheirOrder)
{
    ProgramHome home;
    const std::string photo = MakeDetailedPhoto(home.Path() / "Pictures");
    const fs::path films = home.Path() / "Films";
    fs::create_directories(films);
    struct Case {
        const char* file;
        int frameTypeButton;
        Fields fields;
    };
    const Case cases[] = {
        { "Frames.avi", kFrames, Fields::Whole },
        { "FieldA.avi", kFieldA, Fields::UpperFirst },
        { "FieldB.avi", kFieldB, Fields::LowerFirst },
    };
    ui::ScriptedRequesters requesters;
    for (const Case& c : cases)
        requesters.QueueFileDialogAnswer({ true, { (films / c.file).string() }, 0 });
    int answered = 0;
    // The AVI settings as a user sets them: 640 x 480 at 25 frames/s,
    // MPEG-4 Part 2, the frame type of the case, OK.
    DialogRunnerScope runner([&](QDialog& shown) {
        shown.show();
        QApplication::processEvents();
        if (AnswerDuration(shown, 2))
            return shown.result();
        auto* dialog = dynamic_cast<CAviExportDlg*>(&shown);
        if (!dialog) {
            ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        auto click = [&](int id) { static_cast<QAbstractButton*>(dialog->Control(id))->click(); };
        vistrel::testing::ChooseAviSettings(*dialog, kSize640);
        click(cases[answered++].frameTypeButton);
        click(1);
        return shown.result();
    });
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = PanShow(photo);
        ASSERT_NE(project, nullptr);
        vistrel::testing::Unchanged unchanged { project };
        CRud4Doc* document = FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            const std::string film = (films / c.file).string();
            EXPECT_TRUE(document->OnCmdMsg(kExportAvi, 0));
            ASSERT_TRUE(fs::exists(film));
            // After the export the file manager shows the film's folder.
            EXPECT_EQ(FileManagerFolder(), fs::weakly_canonical(films));
            for (int frame : { 15, 35 })
                ExpectPanFrame(project, film, frame, 640, 480, 25.0, c.fields);
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(answered, 3);
    EXPECT_EQ(requesters.PendingAnswers(), 0u) << "every export asked for its file";
}

TEST(ExportFrames, TheDvdIsFourByThreeAndProgressiveAndDvdauthorTakesIt)
{
    ASSERT_TRUE(vistrel::testing::HaveProgram("dvdauthor")) << "dvdauthor is missing: scripts/setup installs it";
    ProgramHome home;
    const std::string photo = MakeDetailedPhoto(home.Path() / "Pictures");
    const fs::path films = home.Path() / "Films";
    fs::create_directories(films);
    const std::string dvd = (films / "Pan.mpg").string();
    ui::ScriptedRequesters requesters;
    requesters.QueueFileDialogAnswer({ true, { dvd }, 0 });
    DialogRunnerScope runner([&](QDialog& shown) {
        shown.show();
        QApplication::processEvents();
        if (AnswerDuration(shown, 2))
            return shown.result();
        EXPECT_NE(dynamic_cast<CMPEGEncoderConfig*>(&shown), nullptr) << shown.windowTitle().toStdString();
        shown.accept();
        return shown.result();
    });
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = PanShow(photo);
        ASSERT_NE(project, nullptr);
        vistrel::testing::Unchanged unchanged { project };
        CRud4Doc* document = FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->OnCmdMsg(kExportMpeg, 0));
        ASSERT_TRUE(fs::exists(dvd));

        std::string probed;
        ASSERT_EQ(RunProgram({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                      "stream=width,height,sample_aspect_ratio,display_aspect_ratio,field_order", "-of",
                      "compact=p=0", dvd },
                      &probed),
            0);
        const int height = probed.find("height=480") != std::string::npos ? 480 : 576;
        EXPECT_NE(probed.find("width=720"), std::string::npos) << probed;
        EXPECT_NE(probed.find("display_aspect_ratio=4:3"), std::string::npos) << probed;
        EXPECT_NE(probed.find(height == 576 ? "sample_aspect_ratio=16:15" : "sample_aspect_ratio=8:9"),
            std::string::npos)
            << probed;
        EXPECT_NE(probed.find("field_order=progressive"), std::string::npos) << probed;
        for (int frame : { 15, 35 })
            ExpectPanFrame(project, dvd, frame, 720, height, height == 576 ? 25.0 : 29.97, Fields::Whole);

        // dvdauthor builds a title set of it and knows its aspect.
        std::string authored;
        const fs::path disc = home.Path() / "Disc";
        EXPECT_EQ(RunMerged("dvdauthor", { "-o", QString::fromStdString(disc.string()), "-t",
                                              QString::fromStdString(dvd) },
                      authored),
            0)
            << authored;
        EXPECT_EQ(authored.find("unknown mpeg2 aspect ratio"), std::string::npos) << authored;
        EXPECT_NE(authored.find("Aspect ratio: 4:3"), std::string::npos) << authored;
        EXPECT_TRUE(fs::exists(disc / "VIDEO_TS" / "VTS_01_1.VOB"));
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(requesters.PendingAnswers(), 0u);
}

TEST(ExportFrames, WhileItRunsAnExportHoldsItsWriterRendersTitlesAtItsSizeAndReadsVideosAtItsPrecision)
{
    ProgramHome home;
    // The user's settings: exports decode videos at half resolution.
    {
        std::ofstream ini(home.Path() / "vistrel.ini");
        ini << "[Video Settings]\nBouncing Precision=2\n";
    }
    const std::string photo = MakeDetailedPhoto(home.Path() / "Pictures");
    const std::string dv = (home.Path() / "Pictures" / "Camera.avi").string();
    ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=1",
                  "-c:v", "dvvideo", "-pix_fmt", "yuv420p", dv }),
        0);
    const fs::path films = home.Path() / "Films";
    fs::create_directories(films);
    const std::string dvd = (films / "Party.mpg").string();
    ui::ScriptedRequesters requesters;
    requesters.QueueFileDialogAnswer({ true, { dvd }, 0 });
    // The title editor as it opens with the shipped preset: a text, OK; then
    // the MPEG settings as proposed.
    int editors = 0, settings = 0;
    // Looks at the slideshow between the export's frames once its settings
    // are confirmed.
    QTimer watch;
    DialogRunnerScope runner([&](QDialog& shown) {
        shown.show();
        QApplication::processEvents();
        if (dynamic_cast<CMPEGEncoderConfig*>(&shown)) {
            ++settings;
            shown.accept();
            watch.start(5);
            return shown.result();
        }
        auto* ok = shown.findChild<QPushButton*>("1");
        if (!ok || editors > 0) {
            ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        ++editors;
        ok->click();
        return shown.result();
    });
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::Unchanged unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { photo, dv }));
        PlayListEntry* slide = FirstTrackEntry(FirstTrack(project));
        ASSERT_NE(slide, nullptr);
        PlayListEntry* video = NextEntry(slide);
        ASSERT_NE(video, nullptr);
        ProjektInfo* camera = video->sourceProjekt;
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->frameWidth, 720);
        // A title from the slide's title button.
        ObjectHotSpotRects spots {};
        StoryboardLayout().HitTestObject(project, FirstTrack(project), slide, -1, -1, spots);
        const win::RECT t = spots[size_t(kSpotTitleButton)];
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint((t.left + t.right) / 2, (t.top + t.bottom) / 2));
        QCoreApplication::processEvents();
        ASSERT_EQ(editors, 1) << "the title editor opened";
        const TitleRecord* title = nullptr;
        for (int track = 1; track < project->trackCount && !title; ++track)
            for (PlayListEntry* e = FirstTrackEntry(TrackAt(project, track)); e && !title; e = NextEntry(e))
                if (TitleOf(e))
                    title = TitleOf(e);
        ASSERT_NE(title, nullptr) << "a title on the slideshow";
        const int monitorWidth = MonitorFrameWidth(), monitorHeight = MonitorFrameHeight();
        EXPECT_EQ(title->renderedWidth, monitorWidth);
        ASSERT_NE(monitorWidth, 720) << "the monitor's size differs from the film's";

        // What the export holds while it runs, looked at between its frames.
        int looks = 0, held = 0, titlesAtFilmSize = 0, halfVideo = 0;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            ++looks;
            held += ProjektExportWriter(project) != nullptr;
            // Drawn for the screen's shape: the DVD's 720 pixels of 16/15
            // fill a 4:3 screen 768 wide.
            titlesAtFilmSize += title->renderedWidth == 768 && title->renderedHeight == 576;
            halfVideo += camera->frameWidth == 360;
        });
        CRud4Doc* document = FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->OnCmdMsg(kExportMpeg, 0));
        watch.stop();
        EXPECT_EQ(settings, 1);
        ASSERT_TRUE(fs::exists(dvd));
        ASSERT_GT(looks, 0) << "the export let the timer run";
        EXPECT_EQ(held, looks) << "the writer is in the slideshow's slot";
        EXPECT_EQ(titlesAtFilmSize, looks) << "titles at the film's screen size";
        EXPECT_EQ(halfVideo, looks) << "the DV video at the export's precision";

        EXPECT_EQ(ProjektExportWriter(project), nullptr);
        EXPECT_EQ(title->renderedWidth, monitorWidth);
        EXPECT_EQ(title->renderedHeight, monitorHeight);
        EXPECT_EQ(camera->frameWidth, 720);
        EXPECT_EQ(FileManagerFolder(), fs::weakly_canonical(films));
        const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(offered, nullptr);
        ASSERT_EQ(offered->urls().size(), 1);
        EXPECT_EQ(fs::weakly_canonical(offered->urls()[0].toLocalFile().toStdString()), fs::weakly_canonical(dvd));
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(requesters.PendingAnswers(), 0u);
}

} // namespace
