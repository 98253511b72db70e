// The export render loop through real writers and the real renderer and
// mixer: the frames are the renderer's frames, the audio blocks follow the
// frame grid without drift, the output appears only when the export
// completed, and the post-export command gets the file as one argument.

#include "media/export/tests/ExportFixture.h"

#include "audio/Mixdown.h"
#include "media/export/BMPSeriesExport.h"
#include "media/export/PostExportCommand.h"
#include "platform/ui/KeyTracker.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"
#include "engine/services/ShellService.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <chrono>
#include <optional>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace vistrel::testing {
namespace {

namespace fs = std::filesystem;

// At 44100 samples a second and 25 frames a second a frame lasts 1764 samples, so this length
// gives exactly 50 frames with no remainder.
constexpr int32_t kTwoSeconds = 88200;

// Gives bare names, not paths, and does not descend into subfolders. The set sorts them, so
// comparisons do not depend on the order in which the file system lists entries.
std::set<std::string> FilesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// The progress interface as the program's progress window offers it: it
// notes what the loop reports, and on a chosen frame the user presses Escape.
class ProgressRecorder : public UserInterfaceCallbackBase {
public:
    win::HRESULT SetStatusText(const char*, int32_t) override { return 0; }
    win::HRESULT BeginProgress(const char* text, int32_t start, int32_t end) override
    {
        beginText = text;
        range = { start, end };
        ++begun;
        return 0;
    }
    win::HRESULT SetProgress(int32_t position) override
    {
        // Recorded before the Escape check, so the frame on which the user presses Escape counts
        // as reported: escapeAt 20 leaves positions 0 to 20, 21 entries.
        positions.push_back(position);
        if (position == escapeAt && window) {
            // Posted, not sent: the key arrives only when events are next processed, not inside
            // this call. Qt owns and deletes posted events, so they must come from new.
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        }
        return 0;
    }
    win::HRESULT EndProgress() override
    {
        ++ended;
        return 0;
    }
    // Turns true once more than cancelAfter positions have been noted. With cancelAfter 2 the
    // positions 0 and 1 pass, and after the third report the answer is 1.
    win::HRESULT IsCancelled() override { return int32_t(positions.size()) > cancelAfter ? 1 : 0; }
    win::HRESULT ShowMessage(const char*, int32_t) override { return 0; }

    std::string beginText;
    std::pair<int32_t, int32_t> range;
    int begun = 0;
    int ended = 0;
    std::vector<int32_t> positions;
    // Positions count from 0, so -1 matches none and Escape is not pressed unless a test sets a
    // frame.
    int32_t escapeAt = -1;
    int32_t cancelAfter = INT32_MAX;
    QWidget* window = nullptr;
};

// Holds the one writer a test exports with and gives it back afterwards. Tests set `writer`
// themselves or through BitmapWriter; cleanup sits in TearDown so that it also runs when an ASSERT
// leaves the test early.
class ExportRenderLoop_ : public ExportTest {
protected:
    void TearDown() override
    {
        // The registration is global and would otherwise reach into the next test. It is cleared
        // for every test, also for those that did not set it.
        RegisterBitmapSeriesSettingsDialog(nullptr);
        if (writer)
            writer->Release();
        writer = nullptr;
        ExportTest::TearDown();
    }

    // Registers the settings function before Configure, so that it is in place when the writer is
    // configured for 320 x 240. The caller must not release the result: TearDown does.
    IOVVideoExport* BitmapWriter()
    {
        RegisterBitmapSeriesSettingsDialog(&SettingsOf320x240);
        writer = CreateBitmapSeriesExporter();
        EXPECT_EQ(writer->Configure(slideshow->Project(), int32_t(sizeof(ProjektInfo)), 0, 0, nullptr), 0);
        return writer;
    }

    // Owned by the fixture. Assigning does not release an earlier writer, so a test sets it once
    // and reuses it for further jobs.
    IOVVideoExport* writer = nullptr;
};

TEST_F(ExportRenderLoop_, BitmapSeriesOfTwoSecondsIsFiftyFramesOfTheRenderer)
{
    MakeShow(kTwoSeconds);
    fs::path const out = dir / "frames";
    fs::create_directory(out);
    ProgressRecorder progress;
    VideoExportJob& j = Job(BitmapWriter(), (out / "show.bmp").string(), 320, 240);
    j.callback = &progress;
    ASSERT_EQ(ExportRenderLoop(&j), 1);

    std::set<std::string> want;
    // The five-digit number goes between the stem and the extension and counts from 0:
    // show00000.bmp to show00049.bmp.
    for (int k = 0; k < 50; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "show%05d.bmp", k);
        want.insert(name);
    }
    EXPECT_EQ(FilesIn(out), want);

    // An outside program reads the files too, so the headers are checked by something other than
    // the project's own bitmap code.
    std::vector<std::string> identify { "identify", "-format", "%w %h\n" };
    for (const auto& name : want)
        identify.push_back((out / name).string());
    std::string sizes;
    ASSERT_EQ(RunProgram(identify, &sizes), 0);
    std::string wantSizes;
    for (int k = 0; k < 50; ++k)
        wantSizes += "320 240\n";
    EXPECT_EQ(sizes, wantSizes);

    // Buffers of the test's own: each frame is composed afresh here rather than taken from what
    // the export left behind.
    CGraphicBuffers renderer;
    renderer.Resize(320, 240);
    for (int k = 0; k < 50; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "show%05d.bmp", k);
        std::vector<uint8_t> const file = ReadBytes((out / name).string());
        // 320 pixels of 3 bytes make rows of 960 bytes, which need no padding; 240 rows are 230400
        // bytes, plus 54 bytes of headers. The comparison below relies on this size and must not
        // run on a shorter file.
        ASSERT_EQ(file.size(), 230454u) << name;
        // Frame k starts at sample k * 1764 (44100 / 25), so frame 49 is composed at sample 86436.
        PackedDIB* frame = ComposeFrame(slideshow->Project(), k * 1764, nullptr, { 0, 0, 320, 240 },
            renderer.Buffers(), nullptr);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(std::memcmp(file.data() + 54, PackedDIBPixels(frame), 230400), 0) << "frame " << k;
    }

    EXPECT_EQ(progress.beginText, "Mixdown...");
    // The end of the range is the number of frames, one past the last position reported, which is
    // 49.
    EXPECT_EQ(progress.range, std::make_pair(0, 50));
    ASSERT_EQ(progress.positions.size(), 50u);
    EXPECT_EQ(progress.positions.back(), 49);
    EXPECT_EQ(progress.ended, 1);
    EXPECT_EQ(Video().ProgramFrameRate(), 25.0);
    EXPECT_FALSE(ExportRendering());
}

// The program's clock, set by the test and moved on by the frames the export
// writes: each frame takes a frame's time (40 ms at 25 frames a second), so
// that "a few times a second" is the same on any machine.
constexpr int64_t kClockStart = 1700000000000;
constexpr int64_t kFrameMs = 40;

// Sets the clock for as long as the object lives. The destructor takes the test time away again
// even when an ASSERT returns early, so later tests do not run on a stopped clock.
struct FrameClock {
    FrameClock() { SetClockMillisecondsForTests(now); }
    ~FrameClock() { SetClockMillisecondsForTests(std::nullopt); }
    void Step() { SetClockMillisecondsForTests(now += kFrameMs); }
    // Initialised before the constructor's body runs, so the clock starts at kClockStart.
    int64_t now = kClockStart;
};

// A recording writer after each of whose frames the clock moves on.
class FrameClockWriter : public RecordingWriter {
public:
    FrameClockWriter(ExportVideoInfo info, FrameClock& clock)
        : RecordingWriter(info)
        , m_clock(clock)
    {
    }
    win::HRESULT WriteVideoFrame(int32_t stream, int64_t time, const PackedDIB* frame, int32_t* bytes) override
    {
        // The frame is recorded first and the clock moves afterwards, so frame k is handled at
        // kClockStart + 40 * k ms: the first at the start time itself.
        win::HRESULT const result = RecordingWriter::WriteVideoFrame(stream, time, frame, bytes);
        m_clock.Step();
        return result;
    }

private:
    // The clock is a local of the test while the writer lives on until TearDown, so this may be
    // used only while frames are written, not on release.
    FrameClock& m_clock;
};

// The shell's status bar of the main window, as far as the export's progress
// goes: it notes each position the mark is drawn at, and the clock's time.
class TimedStatusBar : public ShellService {
public:
    // Registers its own address, which is why copying is deleted and why the destructor must
    // unregister before the object is gone.
    TimedStatusBar() { RegisterShellService(this); }
    ~TimedStatusBar() override { RegisterShellService(nullptr); }
    TimedStatusBar(const TimedStatusBar&) = delete;
    TimedStatusBar& operator=(const TimedStatusBar&) = delete;

    void StartStatusProgress(int32_t, int32_t, int32_t) override { ++started; }
    // Takes the time along with the position, so that the test can measure the gaps between marks
    // in clock time.
    void DrawProgressMark(int64_t position) override { marks.emplace_back(position, ClockMillisecondsSince1970()); }
    void RepaintStatusBar() override { ++repainted; }

    int started = 0;
    int repainted = 0;
    std::vector<std::pair<int64_t, int64_t>> marks;
};

TEST_F(ExportRenderLoop_, WithoutAProgressWindowTheStatusBarMarkMovesAFewTimesASecond)
{
    MakeShow(kTwoSeconds);
    FrameClock clock;
    TimedStatusBar bar;
    writer = new FrameClockWriter(VideoInfo(320, 240, 25.0), clock);
    // No callback is set on this job, unlike in the tests with a ProgressRecorder; the progress is
    // expected at the registered status bar instead.
    VideoExportJob& j = Job(writer, PathOf("show.avi"), 320, 240);
    ASSERT_EQ(ExportRenderLoop(&j), 1);
    EXPECT_EQ(static_cast<FrameClockWriter*>(writer)->frameTimes.size(), 50u);

    EXPECT_EQ(bar.started, 1);
    ASSERT_FALSE(bar.marks.empty());
    EXPECT_EQ(bar.marks.front().first, 0) << "the first frame shows at once";
    for (size_t i = 1; i < bar.marks.size(); ++i) {
        EXPECT_GT(bar.marks[i].first, bar.marks[i - 1].first) << i;
        int64_t const gap = bar.marks[i].second - bar.marks[i - 1].second;
        EXPECT_GE(gap, 100) << "a tenth of a second at least between marks, " << i;
        // After a mark at frame 0 the next frames come at 40, 80 and 120 ms. Only 120 reaches the
        // tenth of a second, so the gap is 120 and the marks fall on frames 0, 3, 6 up to 48.
        EXPECT_LT(gap, 100 + kFrameMs) << "the first frame after a tenth of a second moves it, " << i;
    }
    // 50 frames of 40 ms: a mark every third frame.
    EXPECT_EQ(bar.marks.size(), 17u);
    EXPECT_EQ(bar.repainted, 1) << "the end of the export clears the bar";
}

// A window that shows the last position reported to it, as the position
// display shows the frame being exported; it notes what each repaint showed.
class PositionWindow : public QWidget {
public:
    // update() only asks for a repaint. Several calls before events are processed merge into one
    // paintEvent, which notes the newest position and skips those between.
    void Show(int32_t position)
    {
        shown = position;
        update();
    }
    int32_t shown = -1;
    std::vector<int32_t> painted;

protected:
    void paintEvent(QPaintEvent*) override { painted.push_back(shown); }
};

class RepaintingProgress : public ProgressRecorder {
public:
    win::HRESULT SetProgress(int32_t position) override
    {
        // The display gets the position before the base class notes it, so both have seen the same
        // positions when the export ends.
        display->Show(position);
        return ProgressRecorder::SetProgress(position);
    }
    PositionWindow* display = nullptr;
};

TEST_F(ExportRenderLoop_, WindowsRepaintAFewTimesASecondDuringTheExportAndShowTheEnd)
{
    MakeShow(kTwoSeconds);
    FrameClock clock;
    PositionWindow display;
    display.resize(64, 16);
    display.show();
    // Lets the paint caused by show() happen now; the clear that follows drops it, so that only
    // repaints from the export are counted.
    QCoreApplication::processEvents();
    display.painted.clear();
    RepaintingProgress progress;
    progress.display = &display;
    writer = new FrameClockWriter(VideoInfo(320, 240, 25.0), clock);
    VideoExportJob& j = Job(writer, PathOf("show.avi"), 320, 240);
    j.callback = &progress;
    ASSERT_EQ(ExportRenderLoop(&j), 1);
    ASSERT_EQ(progress.positions.size(), 50u);

    // 50 frames of 40 ms are two seconds: at most one repaint a tenth of a
    // second, and the one at the start.
    EXPECT_LE(display.painted.size(), size_t(50 * kFrameMs / 100 + 1)) << "not a repaint for every frame";
    EXPECT_GE(display.painted.size(), 2u) << "the window moves during the export";
    // Delivers a repaint still waiting when the export returned; without this the last position
    // might not be painted yet.
    QCoreApplication::processEvents();
    ASSERT_FALSE(display.painted.empty());
    EXPECT_EQ(display.painted.back(), 49) << "after the export the window shows the last frame";
    // No frame is written any more, so the test clock stands still. This repaint can arrive only
    // if the export has lifted its limit on repaints.
    display.Show(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(display.painted.back(), 50) << "after the export repaints come at once again";
}

TEST_F(ExportRenderLoop_, AudioBlocksAt2997FollowTheFrameGridAndAreTheOfflineMix)
{
    int32_t const frames = 441000; // ten seconds: 300 frames at 29.97
    MakeTone(frames, 1);
    RecordingWriter* recorder = new RecordingWriter(VideoInfo(32, 24, 29.97));
    writer = recorder;
    VideoExportJob& j = Job(writer, PathOf("show.avi"), 32, 24);
    ASSERT_EQ(ExportRenderLoop(&j), 1);

    ASSERT_GE(recorder->audioCounts.size(), 299u);
    int64_t delivered = 0;
    for (size_t k = 0; k < recorder->audioCounts.size(); ++k) {
        int32_t const b = recorder->audioCounts[k];
        EXPECT_TRUE(b == 1471 || b == 1472) << "frame " << k << ": " << b;
        // The running total is checked, not only each block, because rounding every block alone
        // would drift. The totals begin 1471, 2943, 4414, so the blocks begin 1471, 1472, 1471.
        delivered += b;
        // 44100 / 29.97 = 1471.47 samples a frame, rounded half up in total.
        EXPECT_EQ(delivered, int64_t(std::floor((k + 1) * 44100.0 / 29.97 + 0.5))) << "frame " << k;
    }
    EXPECT_EQ(recorder->frameTimes.size(), recorder->audioCounts.size());

    // The sound is the offline mix of the same range.
    slideshow->Project()->markedRange.start = 0;
    // The marked range has to cover the same samples as the export, or the two mixes would not
    // line up from the first sample.
    slideshow->Project()->markedRange.end = frames;
    ASSERT_EQ(MixdownProjektToWave(slideshow->Project(), PathOf("mix.wav"), frames, false, 0), 1);
    std::vector<int16_t> const mix = SoxRaw(PathOf("mix.wav"));
    // SoxRaw gives interleaved stereo, hence two values for each sample frame.
    ASSERT_EQ(mix.size(), size_t(frames) * 2);
    size_t const compared = std::min(mix.size(), recorder->audio.size());
    // Ten seconds are 299.7 frames, so the two lengths need not agree. One video frame is about
    // 2943 interleaved values, so less than 3000 allows for roughly one missing frame.
    EXPECT_GT(compared, size_t(frames) * 2 - 3000);
    EXPECT_TRUE(std::equal(mix.begin(), mix.begin() + compared, recorder->audio.begin()));
}

TEST_F(ExportRenderLoop_, SplitPartsAreNamedOnAfterTheFirst)
{
    std::vector<std::string> names { "/x/name.ext" };
    // Each name is made from the one before, as in a running export: the old number must be
    // replaced, not added to, and 9 to 10 must cope with one more digit.
    for (uint32_t counter = 2; counter <= 11; ++counter)
        names.push_back(SplitPartName(names.back(), counter));
    std::vector<std::string> const want { "/x/name.ext", "/x/name_2.ext", "/x/name_3.ext", "/x/name_4.ext",
        "/x/name_5.ext", "/x/name_6.ext", "/x/name_7.ext", "/x/name_8.ext", "/x/name_9.ext", "/x/name_10.ext",
        "/x/name_11.ext" };
    EXPECT_EQ(names, want);
}

// The size is looked at before a frame is written, so each part takes the
// frame that carries it past the limit: two frames a part here.
TEST_F(ExportRenderLoop_, ASizeLimitBelowOneFrameSplitsIntoNumberedParts)
{
    MakeShow(kTwoSeconds / 2); // 25 frames
    RecordingWriter* recorder = new RecordingWriter(VideoInfo(32, 24, 25.0));
    writer = recorder;
    VideoExportJob& j = Job(writer, PathOf("show.avi"), 32, 24);
    // A frame of 32 x 24 pixels holds 2304 bytes, far above this limit, so every part is over it
    // as soon as it holds a picture.
    j.sizeLimit = 100;
    ASSERT_EQ(ExportRenderLoop(&j), 1);
    std::vector<std::string> opened;
    // The recorder notes an opening as "open " and the path; the five characters are cut off to
    // leave the file name.
    for (const auto& call : recorder->calls)
        if (call.rfind("open ", 0) == 0)
            opened.push_back(fs::path(call.substr(5)).filename().string());
    std::vector<std::string> want { "show.avi" };
    // 25 frames at two a part fill twelve parts and leave one frame for the thirteenth.
    for (int part = 2; part <= 13; ++part)
        want.push_back("show_" + std::to_string(part) + ".avi");
    EXPECT_EQ(opened, want);
    // The loop writes the name of the current part back into the job, so after the export it holds
    // the last one.
    EXPECT_EQ(std::string(j.fileName), PathOf("show_13.avi"));
    EXPECT_EQ(recorder->frameTimes.size(), 25u);
}

TEST_F(ExportRenderLoop_, EscapeInTheMiddleLeavesNoFileAndTheEarlierOneAsItWas)
{
    MakeShow(kTwoSeconds);
    fs::path const out = dir / "frames";
    fs::path const temp = dir / "tmp";
    fs::create_directory(out);
    fs::create_directory(temp);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // export starts.
    std::ofstream(out / "show00000.bmp") << "an earlier export";
    // Copied into a string because setenv may invalidate the pointer getenv returned. An unset and
    // an empty variable both become "" and are unset again afterwards.
    std::string const savedTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    // Points temporary files at an empty folder of the test's own, where anything left behind by
    // the export can be seen.
    setenv("TMPDIR", temp.c_str(), 1);

    ui::InstallKeyTracker();
    QWidget window;
    window.show();
    ProgressRecorder progress;
    progress.escapeAt = 20;
    progress.window = &window;
    VideoExportJob& j = Job(BitmapWriter(), (out / "show.bmp").string(), 320, 240);
    j.callback = &progress;
    Settings().ExternAVIEncoderOn = 1;
    Settings().ExternAVIEncoderPath = "touch " + PathOf("ran");
    // An EXPECT, not an ASSERT: leaving the test here would skip restoring TMPDIR for the tests
    // that follow.
    EXPECT_EQ(ExportRenderLoop(&j), -1);
    // Without waiting, a command started by mistake could create its file only after the check
    // that it is absent.
    WaitForPostExportCommands();
    if (savedTmp.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", savedTmp.c_str(), 1);

    EXPECT_EQ(progress.positions.size(), 21u);
    EXPECT_EQ(FilesIn(out), std::set<std::string> { "show00000.bmp" });
    std::vector<uint8_t> const earlier = ReadBytes((out / "show00000.bmp").string());
    EXPECT_EQ(std::string(earlier.begin(), earlier.end()), "an earlier export");
    EXPECT_TRUE(FilesIn(temp).empty());
    EXPECT_FALSE(fs::exists(PathOf("ran")));
    EXPECT_EQ(progress.ended, 1);
    EXPECT_EQ(Video().ProgramFrameRate(), 25.0);
    EXPECT_FALSE(ExportRendering());
}

TEST_F(ExportRenderLoop_, ACancelledOrFailedExportRestoresFrameRateAndFlag)
{
    MakeShow(kTwoSeconds / 10);
    // 30 frames a second differs from the program's 25, so a rate that was not restored would
    // show.
    RecordingWriter* recorder = new RecordingWriter(VideoInfo(32, 24, 30.0));
    writer = recorder;
    ProgressRecorder progress;
    progress.cancelAfter = 2;
    VideoExportJob& j = Job(writer, PathOf("show.avi"), 32, 24);
    j.callback = &progress;
    EXPECT_EQ(ExportRenderLoop(&j), -1);
    // The show lasts 8820 samples, six frames at 30 a second. The third report turns IsCancelled
    // true, and the frame reported with it is still written.
    EXPECT_EQ(recorder->frameTimes.size(), 3u);
    EXPECT_EQ(Video().ProgramFrameRate(), 25.0);
    EXPECT_FALSE(ExportRendering());

    VideoExportJob& broken = Job(writer, PathOf("show.avi"), 32, 24);
    broken.mask8 = nullptr; // a job without its mask buffer cannot open
    EXPECT_EQ(ExportRenderLoop(&broken), -1);
    EXPECT_EQ(Video().ProgramFrameRate(), 25.0);
    EXPECT_FALSE(ExportRendering());
    EXPECT_FALSE(fs::exists(PathOf("show.avi")));
}

// Post-export command lines and the arguments they give.
struct CommandCase {
    const char* name;
    const char* line;
    std::vector<std::string> want;
};
// The file name holds a space and a quotation mark, so a command line split only after the name
// was put in would break it apart. Blanks alone give no arguments at all, not even the file.
const CommandCase kCommands[] = {
    { "SlashDollar", "encode -i /$ -q 5", { "encode", "-i", "/o u\"t.avi", "-q", "5" } },
    { "BackslashDollar", "encode \\$", { "encode", "/o u\"t.avi" } },
    { "InsideAWord", "encode --in=/$", { "encode", "--in=/o u\"t.avi" } },
    { "Appended", "encode -q 5", { "encode", "-q", "5", "/o u\"t.avi" } },
    { "QuotedProgram", "\"/opt/my tools/enc\" /$", { "/opt/my tools/enc", "/o u\"t.avi" } },
    { "Empty", "  ", {} },
};
class PostExportArguments : public ::testing::TestWithParam<CommandCase> {};
TEST_P(PostExportArguments, PutTheFileInAsOneArgument)
{
    EXPECT_EQ(BuildPostExportArguments(GetParam().line, "/o u\"t.avi"), GetParam().want);
}
// Googletest allows only letters, digits and underscores in these names, so the cases are named in
// single words.
INSTANTIATE_TEST_SUITE_P(Export, PostExportArguments, ::testing::ValuesIn(kCommands),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportRenderLoop_, PostExportCommandGetsThePathAsOneArgumentAfterTheFinalPassOnly)
{
    ASSERT_TRUE(HaveProgram("sh"));
    MakeShow(kTwoSeconds / 10);
    fs::path const script = dir / "record args.sh";
    fs::path const record = dir / "args.txt";
    // Writes each argument on a line of its own. It appends, so a second run would add lines and
    // fail the comparison at the end.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << record.string() << "'; done\n";
    fs::permissions(script, fs::perms::owner_all);
    fs::path const folder = dir / "my \"odd\" 'folder'";
    fs::create_directory(folder);
    std::string const target = (folder / "a show; rm -rf x.avi").string();

    Settings().ExternAVIEncoderOn = 1;
    // The script's name contains a space and must be quoted to stay one word; the placeholder is
    // left unquoted on purpose, since the path has to stay whole without help.
    Settings().ExternAVIEncoderPath = "\"" + script.string() + "\" -o /$";
    RecordingWriter* recorder = new RecordingWriter(VideoInfo(32, 24, 25.0));
    writer = recorder;
    VideoExportJob& first = Job(writer, target, 32, 24);
    first.pass = 1;
    first.flags = kJobFinalPass; // the driver clears it for the first pass; an odd pass never shows
    ASSERT_EQ(ExportRenderLoop(&first), 1);
    // Waits before looking for the record, so its absence means that no command ran, not that one
    // was still running.
    WaitForPostExportCommands();
    EXPECT_FALSE(fs::exists(record));

    VideoExportJob& second = Job(writer, target, 32, 24);
    second.pass = 2;
    ASSERT_EQ(ExportRenderLoop(&second), 1);
    WaitForPostExportCommands();
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Exactly two lines prove both that the command ran once and that quotes, spaces and the
    // semicolon in the path reached it unchanged.
    EXPECT_EQ(lines, (std::vector<std::string> { "-o", target }));
    EXPECT_EQ(std::count(recorder->calls.begin(), recorder->calls.end(), "show"), 0);
}

} // namespace
} // namespace vistrel::testing
