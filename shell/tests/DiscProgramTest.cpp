// A video DVD made in the running program: two saved slideshows (three and
// two photos) become the movies of a new disc project in the disc
// workspace, a chapter gets its menu text, and "Make disc image" writes an
// ISO image that lsdvd, xorriso and ffprobe read back: two titles with
// three and two chapters as long as the slideshows, the DVD-Video files,
// and MPEG-2 PAL video with sound. Without a writer "Burn" is off and says
// why; with one (a stand-in xorriso) it receives the image as one argument.
// The disc project file brings the movies back; the chapter's menu text
// goes through the slideshow file ("mcin") as the library wrote it. The
// disc's own intermediate movie is never offered to the file manager.

#include "controls/dialogs/DialogLook.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/ArrangementQueries.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projectfile/SourceResolution.h"
#include "engine/projects/Objects.h"
#include "engine/projects/ProjektInfo.h"
#include "explorer/AppPath.h"
#include "explorer/frame/InputFrameWnd.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/QtRequesters.h"
#include "platform/ui/ScriptedRequesters.h"
#include "publishing/disc/DiscChapters.h"
#include "publishing/disc/DiscHandles.h"
#include "publishing/disc/DiscHostCallbacks.h"
#include "publishing/disc/DiscProject.h"
#include "publishing/disc/DiscTime.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/TransportWnd.h"
#include "shell/documents/DocTemplate.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainToolBar.h"
#include "shell/tests/DiscSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"

#include <QRegularExpression>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace vistrel;
using vistrel::testing::ChooseFromToolMenu;
using vistrel::testing::ClickToolButton;
using vistrel::testing::DropFiles;
using vistrel::testing::FindShown;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::SavePhotoShow;

namespace fs = std::filesystem;

// The data of every "mcin" chunk of a RIFF file, in hex, one per line.
std::string ChapterChunks(const fs::path& file)
{
    static const char* walk = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
def walk(start, end):
    while start + 8 <= end:
        cid, size = struct.unpack('<4sI', data[start:start + 8])
        body = start + 8
        if cid in (b'RIFF', b'LIST'):
            walk(body + 4, body + size)
        elif cid == b'mcin':
            print(data[body:body + size].hex())
        start = body + size + (size & 1)
walk(0, len(data))
)";
    std::string out;
    EXPECT_EQ(RunProgram({ "python3", "-c", walk, file.string() }, &out), 0);
    return out;
}

std::string Hex(const std::string& bytes)
{
    std::ostringstream out;
    for (unsigned char c : bytes)
        out << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
    return out.str();
}

// Whether two 0xRRGGBB colours differ by at most 40 in each channel.
bool NearRgb(long colour, long expected)
{
    for (int shift : { 0, 8, 16 })
        if (std::abs(((colour >> shift) & 255) - ((expected >> shift) & 255)) > 40)
            return false;
    return true;
}

/// Passes every request on to the backend below it and notes, for each file
/// dialog, whether the disc's edit tab was showing meanwhile.
class EditTabWatch final : public ui::RequesterBackend {
public:
    explicit EditTabWatch(ui::RequesterBackend& below) : m_below(below) { ui::SetRequesterBackend(this); }
    ~EditTabWatch() override { ui::SetRequesterBackend(&m_below); }
    int MessageBox(const std::string& text, const std::string& caption, win::UINT type, int helpId) override
    {
        return m_below.MessageBox(text, caption, type, helpId);
    }
    int Choice(const std::string& text, const std::string& caption, const std::vector<std::string>& buttons,
        int defaultButton) override
    {
        return m_below.Choice(text, caption, buttons, defaultButton);
    }
    bool FileDialog(ui::FileDialogRequest& request) override
    {
        shownDuringDialog.push_back(IsDiscEditTabVisible());
        // What the dialog would be seen over: no window of the slideshow
        // workspace, the one made for the new disc (never placed here)
        // included.
        bool slideshowWindows = shell::TransportWindow() && shell::TransportWindow()->isVisible();
        for (QWidget* widget : QApplication::allWidgets())
            slideshowWindows
                = slideshowWindows || (dynamic_cast<CRudMDIChildWnd*>(widget) && widget->isVisible());
        slideshowWindowsDuringDialog.push_back(slideshowWindows);
        if (CMainFrame* frame = GetMainFrame()) {
            fs::create_directories(VISTREL_SCREENSHOT_DIR);
            frame->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/disc-behind-load-dialog.png");
        }
        return m_below.FileDialog(request);
    }
    std::vector<bool> shownDuringDialog;
    std::vector<bool> slideshowWindowsDuringDialog;

private:
    ui::RequesterBackend& m_below;
};

TEST(DiscProgram, TwoSlideshowsBecomeADvdImageWithChaptersAndAMenu)
{
    ProgramHome home;
    std::vector<std::string> photos;
    const char* looks[] = { "gradient:blue-yellow", "xc:red", "gradient:green-white", "xc:navy", "plasma:fractal" };
    for (int i = 0; i < 5; ++i) {
        photos.push_back((home.Path() / ("Photo" + std::to_string(i) + ".jpg")).string());
        ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", looks[i], photos.back() }), 0);
    }
    const fs::path coast = home.Path() / "Coast.dsq";
    const fs::path hills = home.Path() / "Hills.dsq";
    const fs::path fakeTools = home.Path() / "tools";
    fs::create_directories(fakeTools);
    double coastSeconds = 0.0, hillsSeconds = 0.0;
    std::string image;
    std::string savedChunks;

    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* first = GetActiveProjekt();
        ASSERT_NE(first, nullptr);
        coastSeconds = SavePhotoShow(first, { photos[0], photos[1], photos[2] }, coast);
        frame.OnCmdMsg(cmd::NewSlideshow, 0); // File > New slideshow
        ProjektInfo* second = GetActiveProjekt();
        ASSERT_NE(second, first);
        hillsSeconds = SavePhotoShow(second, { photos[3], photos[4] }, hills);

        // The disc workspace, then the disc's "New": every slideshow closes,
        // and a new disc with an empty slideshow begins.
        ClickToolButton(frame, 3);
        ASSERT_EQ(frame.GetWorkspace(), 1);
        ClickToolButton(frame, 6);
        EXPECT_EQ(GetDiscProjectName(GetDiscProject()), "New.dip");
        ASSERT_TRUE(IsDiscEditTabVisible());
        {
            EditTabWatch watch(requesters);
            for (const fs::path& show : { coast, hills }) {
                requesters.QueueFileDialogAnswer({ true, { show.string() }, 0 });
                ChooseFromToolMenu(frame, 0, { "Load slideshow..." });
            }
            EXPECT_EQ(watch.shownDuringDialog, (std::vector<bool> { false, false }))
                << "the edit tab gives the dialog the main window's space";
            EXPECT_EQ(watch.slideshowWindowsDuringDialog, (std::vector<bool> { false, false }))
                << "the space shows pieces of the slideshow workspace";
        }
        EXPECT_TRUE(IsDiscEditTabVisible()) << "and comes back afterwards";
        ASSERT_EQ(Engine()->slideshowCount, 2) << "the empty slideshow made room for the first one loaded";

        auto* tree = FindShown<QTreeWidget>("MovieTree");
        ASSERT_NE(tree, nullptr) << "the edit tab shows in the disc workspace";
        EXPECT_EQ(tree->windowTitle(), "DVD Movie Tree");
        ASSERT_EQ(tree->topLevelItemCount(), 2);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), "Coast");
        EXPECT_EQ(tree->topLevelItem(0)->childCount(), 3);
        EXPECT_EQ(tree->topLevelItem(1)->childCount(), 2);
        // The menu text of the first chapter, typed into the tree.
        tree->topLevelItem(0)->child(0)->setText(2, "Arrival");

        QPushButton* burn = FindShown<QPushButton>("BurnDisc");
        ASSERT_NE(burn, nullptr);
        EXPECT_FALSE(burn->isEnabled()) << "no writer here";
        EXPECT_EQ(burn->toolTip(), "No disc writer was found on this computer.");

        QPushButton* make = FindShown<QPushButton>("MakeDiscImage");
        ASSERT_NE(make, nullptr);
        make->click();
        auto* status = FindShown<QLabel>("DiscStatus");
        ASSERT_NE(status, nullptr);
        image = (fs::path(Settings().HDDirectory) / "New.iso").string();
        EXPECT_EQ(status->text().toStdString(), "The disc image was written to " + image + ".");
        fs::create_directories(VISTREL_SCREENSHOT_DIR);
        frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/disc-edit-tab.png");

        // A writer appears: a stand-in xorriso that lists one and keeps
        // what it is asked to do.
        const fs::path fake = fakeTools / "xorriso";
        {
            std::ofstream script(fake);
            script << "#!/bin/sh\n"
                      "if [ \"$1\" = -devices ]; then echo \"0  -dev '/dev/sr7' rwrw-- :  'Fake' 'Writer'\"; exit 0; fi\n"
                      "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                   << (fakeTools / "arguments").string() << "\"\n";
        }
        fs::permissions(fake, fs::perms::owner_all);
        const std::string path = std::getenv("PATH");
        ::setenv("PATH", (fakeTools.string() + ":" + path).c_str(), 1);
        ClickToolButton(frame, 2);
        ClickToolButton(frame, 3);
        burn = FindShown<QPushButton>("BurnDisc");
        ASSERT_NE(burn, nullptr);
        EXPECT_TRUE(burn->isEnabled());
        burn->click();
        ::setenv("PATH", path.c_str(), 1);

        // The disc project saved and opened again: the disc's movies come
        // back from their slideshow files, the menu text with them.
        const fs::path dip = home.Path() / "Trip.dip";
        requesters.QueueFileDialogAnswer({ true, { (home.Path() / "Trip").string() }, 0 });
        ClickToolButton(frame, 8);
        ASSERT_TRUE(fs::exists(dip));
        EXPECT_EQ(GetDiscProjectName(GetDiscProject()), "Trip.dip");
        EXPECT_EQ(GetDiscProject()->changeCounter, 0);
        requesters.QueueFileDialogAnswer({ true, { dip.string() }, 0 });
        ClickToolButton(frame, 7);
        EXPECT_EQ(Engine()->slideshowCount, 2);
        tree = FindShown<QTreeWidget>("MovieTree");
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->topLevelItemCount(), 2);
        EXPECT_EQ(tree->topLevelItem(1)->text(0), "Hills");
        EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(2), "Arrival");

        // Saving the loaded slideshow writes the chapter data as it was read.
        ProjektInfo* loadedCoast = nullptr;
        for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
            if (std::string(AsProjekt(n)->name) == "Coast.dsq")
                loadedCoast = AsProjekt(n);
        ASSERT_NE(loadedCoast, nullptr);
        savedChunks = ChapterChunks(coast);
        ASSERT_EQ(SaveProjektFile(loadedCoast, coast.string(), 1, 0), 1);
        for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
            AsProjekt(n)->changeCounter = 0;
        GetDiscProject()->changeCounter = 0;
        ClickToolButton(frame, 2);
    });
    EXPECT_EQ(code, 0);

    // The burn got the image as one argument.
    std::ifstream recorded(fakeTools / "arguments");
    std::string line, arguments;
    bool imageArgument = false;
    while (std::getline(recorded, line)) {
        arguments += line + " ";
        imageArgument = imageArgument || line == image;
    }
    EXPECT_TRUE(imageArgument) << arguments;
    EXPECT_NE(arguments.find("dev=/dev/sr7"), std::string::npos) << arguments;

    // The chapter data: three for the first slideshow, the first with its
    // menu text.
    const std::string chunks = ChapterChunks(coast);
    std::string const arrival = "QLC1" + std::string("\x07\x00\x00\x00", 4) + "Arrival";
    std::string const empty = "QLC1" + std::string(4, '\0');
    EXPECT_EQ(chunks, Hex(arrival) + "\n" + Hex(empty) + "\n" + Hex(empty) + "\n");
    EXPECT_EQ(chunks, savedChunks) << "a load and a save change none of the library's bytes";

    ASSERT_TRUE(fs::exists(image));
    std::string listing;
    ASSERT_EQ(RunProgram({ "lsdvd", image }, &listing), 0);
    QRegularExpression const title(R"(Title: (\d+), Length: (\d+):(\d+):(\d+)\.(\d+) Chapters: (\d+))");
    std::vector<std::pair<double, int>> titles;
    for (auto it = title.globalMatch(QString::fromStdString(listing)); it.hasNext();) {
        QRegularExpressionMatch const m = it.next();
        titles.emplace_back(m.captured(2).toDouble() * 3600 + m.captured(3).toDouble() * 60 + m.captured(4).toDouble()
                + m.captured(5).toDouble() / 1000.0,
            m.captured(6).toInt());
    }
    ASSERT_EQ(titles.size(), 2u) << listing;
    EXPECT_EQ(titles[0].second, 3);
    EXPECT_EQ(titles[1].second, 2);
    EXPECT_NEAR(titles[0].first, coastSeconds, 0.5);
    EXPECT_NEAR(titles[1].first, hillsSeconds, 0.5);

    std::string files;
    ASSERT_EQ(RunProgram({ "xorriso", "-indev", image, "-find", "/VIDEO_TS" }, &files), 0);
    for (const char* name : { "VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB" })
        EXPECT_NE(files.find(name), std::string::npos) << files;

    const fs::path vob = home.Path() / "title.vob";
    ASSERT_EQ(RunProgram({ "xorriso", "-osirrox", "on", "-indev", image, "-extract", "/VIDEO_TS/VTS_01_1.VOB",
                  vob.string() }),
        0);
    std::string streams;
    ASSERT_EQ(RunProgram({ "ffprobe", "-v", "error", "-show_entries", "stream=codec_type,codec_name,width,height",
                  "-of", "csv=p=0", vob.string() },
                  &streams),
        0);
    EXPECT_NE(streams.find("mpeg2video,video,720,576"), std::string::npos) << streams;
    EXPECT_NE(streams.find("audio"), std::string::npos) << streams;

    // The menu: each movie's button shows the movie's first photo at its
    // left (the second movie begins with a navy one).
    const fs::path menu = home.Path() / "menu.vob";
    ASSERT_EQ(RunProgram({ "xorriso", "-osirrox", "on", "-indev", image, "-extract", "/VIDEO_TS/VIDEO_TS.VOB",
                  menu.string() }),
        0);
    EXPECT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-i", menu.string(), "-map", "0:v:0", "-frames:v", "1",
                  std::string(VISTREL_SCREENSHOT_DIR) + "/disc-menu.png" }),
        0);
    std::string frameBytes;
    ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", menu.string(), "-map", "0:v:0", "-frames:v", "1", "-f",
                  "rawvideo", "-pix_fmt", "rgb24", "-" },
                  &frameBytes),
        0);
    ASSERT_EQ(frameBytes.size(), size_t(720 * 576 * 3));
    const std::string pixel = frameBytes.substr(size_t(232 * 720 + 150) * 3, 3);
    long const thumb = long(uint8_t(pixel[0])) << 16 | long(uint8_t(pixel[1])) << 8 | uint8_t(pixel[2]);
    EXPECT_TRUE(NearRgb(thumb, 0x000080)) << std::hex << thumb;
}

// The center pixel of what callback 6 draws of `project` at `seconds` into
// a 64 x 48 bitmap, as 0xRRGGBB; -1 when it reports failure.
long DrawnCenter(ProjektInfo* project, double seconds)
{
    uint8_t header[40] = {};
    int32_t const width = 64, height = 48, stride = width * 3;
    std::vector<uint8_t> bits(size_t(stride * height), 0);
    auto put = [](uint8_t* at, int32_t value) { std::memcpy(at, &value, 4); };
    put(header, 40);
    put(header + 4, width);
    put(header + 8, height);
    header[12] = 1;
    header[14] = 24;
    uint8_t request[48] = {};
    put(request + 12, width);
    put(request + 16, height);
    DiscTime const time = ToDiscTime(int64_t(seconds * project->rate), project);
    std::memcpy(request + 24, &time, sizeof time);
    DiscHandle32 const headerHandle = HoldDiscHandle(header), bitsHandle = HoldDiscHandle(bits.data());
    put(request + 40, int32_t(headerHandle));
    put(request + 44, int32_t(bitsHandle));
    auto draw = reinterpret_cast<int32_t (*)(void*, void*)>(
        ResolveDiscHandle(DiscCallbackTable().entries[kDiscCbRenderFrame - 1]));
    int32_t const result = draw(project, request);
    ReleaseDiscHandle(headerHandle);
    ReleaseDiscHandle(bitsHandle);
    if (result != 0)
        return -1;
    const uint8_t* pixel = bits.data() + size_t(height / 2) * stride + 3 * (width / 2);
    return long(pixel[2]) << 16 | long(pixel[1]) << 8 | pixel[0];
}

// A video as a disc's movie: the library's frame callback draws the film's
// frame at the time it asks (red in the first two seconds, blue after).
// A disc project whose slideshow has since moved to another drive finds
// it there, below the same folders, without asking.
TEST(DiscProgram, AVideoMovieIsDrawnAtItsTimesAndAMovedSlideshowIsFoundOnAnotherDrive)
{
    ProgramHome home;
    const fs::path clip = home.Path() / "Colours.avi";
    ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "color=c=red:s=160x120:r=25:d=2[a];color=c=blue:s=160x120:r=25:d=2[b];[a][b]concat=n=2:v=1:a=0",
                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=4", "-c:v", "mpeg4", "-q:v",
                  "2", "-c:a", "pcm_s16le", "-shortest", clip.string() }),
        0);
    const fs::path driveA = home.Path() / "DriveA", driveB = home.Path() / "DriveB";
    fs::create_directories(driveA / "Shows");
    fs::create_directories(driveB / "Shows");
    fs::create_directories(home.Path() / "Discs");

    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* show = GetActiveProjekt();
        ASSERT_NE(show, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(show->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { clip.string() }));
        long const early = DrawnCenter(show, 0.5), late = DrawnCenter(show, 3.0);
        EXPECT_TRUE(NearRgb(early, 0xFF0000)) << std::hex << early;
        EXPECT_TRUE(NearRgb(late, 0x0000FF)) << std::hex << late;
        EXPECT_EQ(DrawnCenter(show, 60.0), -1) << "no object there";

        // Saved on drive B; the disc remembers it on drive A.
        const fs::path saved = driveB / "Shows" / "Colours.dsq";
        ASSERT_EQ(SaveProjektFile(show, saved.string(), 1, 0), 1);
        fs::copy_file(saved, driveB / "Shows" / "Moved.dsq");
        SetDriveRootsForTests(std::vector<std::string> { driveA.string(), driveB.string() });
        auto open = reinterpret_cast<void* (*)(const char*, int32_t, const char*)>(
            ResolveDiscHandle(DiscCallbackTable().entries[kDiscCbOpenSlideshow - 1]));
        size_t const asked = requesters.Shown().size();
        const std::string remembered = (driveA / "Shows" / "Moved.dsq").string();
        const std::string discFile = (home.Path() / "Discs" / "Trip.dip").string();
        auto* moved = static_cast<ProjektInfo*>(open(remembered.c_str(), 0, discFile.c_str()));
        SetDriveRootsForTests(std::nullopt);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(JoinPath(moved->folder, moved->name), (driveB / "Shows" / "Moved.dsq").string());
        EXPECT_EQ(requesters.Shown().size(), asked) << "found without a dialog";
        EXPECT_EQ(CountChapterMarkers(moved), 1) << "its chapters were brought up to date";
        for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
            AsProjekt(n)->changeCounter = 0;
        if (ProjektInfo* disc = GetDiscProject())
            disc->changeCounter = 0;
        (void)frame;
    });
    EXPECT_EQ(code, 0);
}

// With no disc library the program runs as before and the disc commands
// do nothing, without a word.
TEST(DiscProgram, WithoutTheLibraryTheDiscCommandsDoNothing)
{
    ProgramHome home;
    {
        std::ofstream ini(home.Path() / "vistrel.ini");
        ini << "[Disc]\nLibrary=libno-disc-library.so\n";
    }
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(GetDiscProject(), nullptr);
        ClickToolButton(frame, 3);
        ASSERT_EQ(frame.GetWorkspace(), 1);
        for (int button : { 6, 7, 8 })
            ClickToolButton(frame, button);
        EXPECT_EQ(GetActiveProjekt(), project) << "New closed the slideshow";
        EXPECT_EQ(FindShown<QTreeWidget>("MovieTree"), nullptr);
        ClickToolButton(frame, 2);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(requesters.Shown().empty()) << requesters.Shown().front().text;
}

TEST(DiscProgram, TheChangedDiscsQuestionIsReadableInTheProgramsLook)
{
    ProgramHome home;
    const std::string photo = (home.Path() / "Photo.jpg").string();
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "gradient:blue-yellow", photo }), 0);
    const fs::path show = home.Path() / "Coast.dsq";
    ui::ScriptedRequesters requesters;
    std::vector<std::string> buttons;
    QString text;
    int labelLight = -1, labelGround = -1;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        SavePhotoShow(GetActiveProjekt(), { photo }, show);
        ClickToolButton(frame, 3);
        ASSERT_EQ(frame.GetWorkspace(), 1);
        requesters.QueueFileDialogAnswer({ true, { show.string() }, 0 });
        ChooseFromToolMenu(frame, 0, { "Load slideshow..." });
        ASSERT_NE(GetDiscProject()->changeCounter, 0) << "loading the slideshow left the disc unchanged";

        // The question as the running program shows it: a Qt box in the
        // program's look, answered Cancel.
        ui::QtRequesters boxes;
        boxes.SetDialogLook([](QWidget& dialog) { ApplyPlainDialogLook(dialog); });
        ui::SetRequesterBackend(&boxes);
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer.stop();
            const QImage shot = box->grab().toImage();
            fs::create_directories(VISTREL_SCREENSHOT_DIR);
            shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/disc-changed-question.png");
            text = box->text();
            for (QAbstractButton* b : box->buttons())
                buttons.push_back(b->text().toStdString());
            for (QLabel* label : box->findChildren<QLabel*>())
                if (label->text() == box->text()) {
                    const QRect r(label->mapTo(box, QPoint(0, 0)), label->size());
                    labelLight = 0;
                    for (int y = r.top(); y <= r.bottom(); ++y)
                        for (int x = r.left(); x <= r.right(); ++x)
                            labelLight += qGray(shot.pixel(x, y)) > 170 ? 1 : 0;
                    labelGround = qGray(shot.pixel(r.topLeft()));
                }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QLatin1String("Cancel"))
                    b->click();
        });
        timer.start();
        ClickToolButton(frame, 6); // the disc's New
        ui::SetRequesterBackend(&requesters);
        EXPECT_EQ(GetDiscProjectName(GetDiscProject()), "New.dip") << "Cancel keeps the disc";
        GetDiscProject()->changeCounter = 0;
        ClickToolButton(frame, 2);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(text.contains(QLatin1String("'New.dip'"))) << text.toStdString();
    EXPECT_EQ(buttons, (std::vector<std::string> { "Save project", "Cancel", "Don't save slideshow" }));
    EXPECT_GT(labelLight, 100) << "the question's text is not drawn light";
    EXPECT_LT(labelGround, 80) << "the box is not dark";
}

// The disc's movie is written under a name of the disc's own in a folder
// that goes away with the image made: neither the clipboard nor the file
// manager is given it, as they are a film the user exported.
TEST(DiscProgram, TheDiscsMovieIsNotOfferedToTheFileManager)
{
    ProgramHome home;
    std::vector<std::string> photos;
    for (const char* look : { "gradient:blue-yellow", "xc:red" }) {
        photos.push_back((home.Path() / ("Photo" + std::to_string(photos.size()) + ".jpg")).string());
        ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", look, photos.back() }), 0);
    }
    const fs::path show = home.Path() / "Holiday.dsq";
    ui::ScriptedRequesters requesters;
    std::string status, folderBefore, folderAfter, image;
    QString clipboard;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* first = GetActiveProjekt();
        ASSERT_NE(first, nullptr);
        SavePhotoShow(first, photos, show);
        ClickToolButton(frame, 3);
        ClickToolButton(frame, 6);
        requesters.QueueFileDialogAnswer({ true, { show.string() }, 0 });
        ChooseFromToolMenu(frame, 0, { "Load slideshow..." });
        CInputFrameWnd* files = GetCurrentInputFrame();
        ASSERT_NE(files, nullptr) << "the file manager";
        xAppPath folder;
        ASSERT_TRUE(files->GetCurrentFolder(folder));
        folderBefore = folder.Path();
        QGuiApplication::clipboard()->setText("kept");

        QPushButton* make = FindShown<QPushButton>("MakeDiscImage");
        ASSERT_NE(make, nullptr);
        make->click();
        status = FindShown<QLabel>("DiscStatus")->text().toStdString();
        image = (fs::path(Settings().HDDirectory) / "New.iso").string();
        // The folder the file manager lists is still the one it showed a
        // while after the image was written (its refresh timers have run).
        // A busy machine only makes the wait see less: a correct program
        // passes whatever the time.
        QTest::qWait(800);
        ASSERT_TRUE(files->GetCurrentFolder(folder));
        folderAfter = folder.Path();
        clipboard = QGuiApplication::clipboard()->text();
        GetDiscProject()->changeCounter = 0;
        for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
            AsProjekt(n)->changeCounter = 0;
        ClickToolButton(frame, 2);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(status, "The disc image was written to " + image + ".");
    EXPECT_EQ(folderAfter, folderBefore);
    EXPECT_TRUE(fs::is_directory(folderAfter)) << folderAfter;
    EXPECT_EQ(clipboard.toStdString(), "kept");
}

} // namespace
