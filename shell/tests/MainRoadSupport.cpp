/*
 * Drives the program from a test as a user would and measures what comes out. Files reach the
 * arranger view as synthetic drag events, menus and dialogs are answered while their own event
 * loops run, and saved, played or exported results are read back through sox, ffprobe and ffmpeg.
 * Exported pictures and sound can then be held against the program's own renderer and mixer. The
 * helpers work on live program state, namely the project's marked range and play flags, the title
 * rendering and the dialog runner. Scope guards put much of it back, so the order of their
 * declarations matters.
 */
#include "platform/testing/TestPaths.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/Settle.h"

#include "audio/ArrangementMixer.h"
#include "audio/MixUnit.h"
#include "audio/ObjectRendering.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/ProjectOutput.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/testing/FrozenClock.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "editing/ArrangementQueries.h"
#include "imaging/PackedDIB.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"
#include "video/RenderServices.h"
#include "video/Titles.h"
#include "video/fullscreen/FullScreenWindow.h"
#include "video/monitor/VideoMonitor.h"
#include "media/writers/AviExportDlg.h"
#include "media/writers/mpeg/MPEGEncoderConfig.h"

#include "controls/dialogs/DialogRun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QListWidget>
#include <QDropEvent>
#include <QMenu>
#include <QTest>
#include <QMimeData>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace vistrel::testing {

FullScreenWindow* OpenFullScreenWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<FullScreenWindow*>(w); window && window->isVisible())
            return window;
    return nullptr;
}

bool DropFiles(shell::CRud4View& view, const std::vector<std::string>& paths)
{
    return DropFiles(view, paths, view.rect().center());
}

bool DropFiles(shell::CRud4View& view, const std::vector<std::string>& paths, QPoint at)
{
    // Both events carry a pointer to this one local object, so it has to outlive the two sendEvent
    // calls. sendEvent delivers synchronously, which makes a stack object enough.
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    data.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    // As with a real drag, a view that refuses the entering drag never gets the drop.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &drop);
    return drop.isAccepted();
}

std::string SavedProjektBytes(ProjektInfo* project, const std::filesystem::path& path)
{
    // Held until the function returns, so the clock stands still for the whole save.
    FrozenClock clock;
    // An expectation and not an assertion, because ASSERT cannot return from a function with a
    // value. After a failed save the test is marked failed and whatever can be read at the path is
    // still returned.
    EXPECT_EQ(SaveProjektFile(project, path.string(), 1, 0), 1);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<int16_t> SoxSamples(const std::string& path)
{
    std::string raw;
    if (RunProgram({ "sox", path, "-t", "s16", "-c", "2", "-" }, &raw) != 0)
        return {};
    // Two bytes make one sample and two samples one stereo frame: 400 bytes give 200 samples, or
    // 100 frames.
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

std::vector<int16_t> OfflineMix(ProjektInfo* project, int32_t from, int32_t to)
{
    // Takes its copy of the marked range before the lines below overwrite it. The destructor also
    // runs on the early return of a failed buffer, so the mark comes back and the read pointers
    // are released on both ways out.
    struct Restore {
        ProjektInfo* project;
        BlockRange marked;
        ~Restore()
        {
            project->markedRange = marked;
            ReleaseMixReadPointers();
        }
    } const restore { project, project->markedRange };
    project->markedRange.start = from;
    project->markedRange.end = to;
    // Counted in stereo frames: 4096 frames are 8192 16-bit samples in each vector and 16384 bytes
    // in bufferBytes. The three figures must change together.
    constexpr int32_t kFrames = 4096;
    std::vector<int16_t> output(2 * kFrames), trackBuffer(2 * kFrames), objectBuffer(2 * kFrames);
    MixUnit unit {};
    unit.project = project;
    unit.framesPerBuffer = kFrames;
    unit.bufferBytes = 4 * kFrames;
    unit.playMode = kPlayModeStopAtStart;
    unit.position = from;
    unit.rangeStart = from;
    unit.rangeEnd = to;
    unit.ring[0] = output.data();
    unit.trackBuffer = trackBuffer.data();
    unit.objectBuffer = objectBuffer.data();
    std::vector<int16_t> all;
    // The mixer fills whole buffers, so the loop runs until at least the wanted frames are there.
    // For 44100 frames it takes 11 buffers, which is 45056 frames. An empty range mixes nothing.
    while (int32_t(all.size() / 2) < to - from) {
        if (MixArrangementBuffer(&unit, -1) != 1)
            return {};
        all.insert(all.end(), output.begin(), output.end());
    }
    // Cuts off what the last buffer holds past the range: of the 90112 samples in 11 buffers,
    // 88200 stay for 44100 frames.
    all.resize(size_t(2 * (to - from)));
    return all;
}

PopupChooser::PopupChooser(QStringList path, int giveUpMs)
    : m_path(std::move(path))
{
    // Polling from a timer also works while a popup menu blocks its caller in an event loop of its
    // own, as the timer fires inside that loop.
    m_poll.setInterval(20);
    QObject::connect(&m_poll, &QTimer::timeout, [this] { Look(); });
    m_poll.start();
    m_giveUp.setSingleShot(true);
    QObject::connect(&m_giveUp, &QTimer::timeout, [this] {
        m_poll.stop();
        // Closing one popup can bring its parent menu back as the active one, so this repeats
        // until none is left.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    m_giveUp.start(giveUpMs);
}

PopupChooser::~PopupChooser()
{
    m_poll.stop();
    m_giveUp.stop();
}

// One step of the poll: it clicks at most one item and returns, and the sub-menu that opens is
// handled by a later tick. A popup without the wanted, enabled item is not remembered in m_last,
// so it is looked at again every 20 ms and its texts are added to m_seen each time.
void PopupChooser::Look()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // A menu already clicked may still be the active popup while its sub-menu is opening. Skipping
    // it keeps the next text of the path from being looked for in the old menu.
    if (!menu || menu == m_last || m_index >= m_path.size())
        return;
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text().section('\t', 0, 0).trimmed();
    m_seen << texts.join(" | ");
    const QString wanted = m_path[m_index];
    for (QAction* action : menu->actions()) {
        if (action->text().section('\t', 0, 0).trimmed() != wanted || !action->isEnabled())
            continue;
        // All state is updated before the click, because the click can run the item's command
        // before it returns. If that command opens an event loop, the timer may call Look again,
        // which must find the step already done.
        m_last = menu;
        const QPoint at = menu->actionGeometry(action).center();
        QTest::mouseMove(menu, at);
        ++m_index;
        if (m_index == m_path.size()) {
            m_poll.stop();
            m_chosen = true;
        }
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
        // Fallback for a sub-menu that the click left closed: making its title the active item
        // opens it.
        if (action->menu() && !action->menu()->isVisible())
            menu->setActiveAction(action);
        return;
    }
}

DialogAnswers::DialogAnswers()
{
    // The runner captures this object, so the destructor has to take it out again before the queue
    // is gone.
    SetDialogRunner([this](QDialog& dialog) {
        dialog.show();
        QApplication::processEvents();
        if (m_answers.empty()) {
            ADD_FAILURE() << "an unexpected dialog: " << dialog.windowTitle().toStdString();
            dialog.reject();
            return int(QDialog::Rejected);
        }
        // Taken off the queue before it is called, so an answer whose action opens another dialog
        // gets the next answer and not itself again.
        Answer answer = std::move(m_answers.front());
        m_answers.pop_front();
        ++m_answered;
        // The caller gets the number the answer returns, not the dialog's own result, so an answer
        // must return what its clicks meant.
        const int result = answer(dialog);
        dialog.hide();
        return result;
    });
}

DialogAnswers::~DialogAnswers() { SetDialogRunner(nullptr); }

// The sound and picture streams of a media file as ffprobe reports them,
// video frames counted: one map of field to value per stream.
std::vector<std::map<std::string, std::string>> ProbeStreams(const std::string& path)
{
    std::string text;
    if (RunProgram({ "ffprobe", "-v", "error", "-count_frames", "-show_entries",
                       "stream=codec_type,codec_name,width,height,r_frame_rate,sample_aspect_ratio,sample_rate,channels,"
                       "nb_read_frames",
                       "-of", "compact=p=0", path },
            &text)
        != 0)
        return {};
    std::vector<std::map<std::string, std::string>> streams;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::map<std::string, std::string> fields;
        std::istringstream parts(line);
        std::string part;
        // Each line is one stream, its fields split at the bars and then at the first equals sign:
        // "codec_type=video|width=720" becomes two entries. A part without an equals sign is
        // dropped.
        while (std::getline(parts, part, '|')) {
            const size_t equals = part.find('=');
            if (equals != std::string::npos)
                fields[part.substr(0, equals)] = part.substr(equals + 1);
        }
        // A DVD program stream also carries its navigation packets.
        if (fields["codec_type"] == "video" || fields["codec_type"] == "audio")
            streams.push_back(fields);
    }
    return streams;
}

// The picture with index `frame` of the file's first video stream as ffmpeg
// decodes it: top-down RGB.
std::string DecodedFrame(const std::string& path, int frame)
{
    std::string rgb;
    // The comma in the select expression is escaped because ffmpeg would otherwise read it as the
    // start of the next filter. The exit code is not looked at; a failed decode shows as a string
    // of the wrong size, which the caller must check.
    RunProgram({ "ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-vf",
                   "select=eq(n\\," + std::to_string(frame) + ")", "-vsync", "0", "-frames:v", "1", "-f", "rawvideo",
                   "-pix_fmt", "rgb24", "-" },
        &rgb);
    return rgb;
}

// The signal-to-noise ratio in dB of the decoded top-down RGB picture
// against the renderer's 24-bit bottom-up frame of the same size.
double Psnr(const std::string& rgb, const vistrel::PackedDIB* frame, int width, int height)
{
    const uint8_t* pixels = vistrel::PackedDIBPixels(frame);
    // Rows of the packed picture are padded to a multiple of four bytes: 322 pixels take 966 bytes
    // and a stride of 968.
    const int stride = (3 * width + 3) & ~3;
    double sum = 0.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const double a = uint8_t(rgb[size_t(3 * (y * width + x) + c)]);
                // Undoes both differences in layout: the rows are counted from the bottom, and the
                // channels lie as blue, green, red, so c = 0 (red) reads byte 2 of the pixel.
                const double b = pixels[(height - 1 - y) * stride + 3 * x + (2 - c)];
                sum += (a - b) * (a - b);
            }
    const double mse = sum / (3.0 * width * height);
    // Equal pictures would divide by zero, so they get a fixed 99 dB. A mean square error of 20
    // gives about 35.1 dB, just above the limit ExpectFilm sets.
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

void ExpectFilm(vistrel::ProjektInfo* project, const std::string& path, const std::string& codec, int width,
    int height, const std::string& rate, double framesPerSecond, const std::vector<double>& seconds)
{
    SCOPED_TRACE(path);
    ASSERT_TRUE(std::filesystem::exists(path));
    // The film stays in the build folder to be looked at.
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    std::filesystem::copy_file(path, std::filesystem::path(VISTREL_SCREENSHOT_DIR) / ("main-road-export-" + std::filesystem::path(path).filename().string()),
        std::filesystem::copy_options::overwrite_existing);
    const auto streams = ProbeStreams(path);
    // A failed assertion leaves only this function; the calling test goes on unless it checks for
    // the failure itself.
    ASSERT_EQ(streams.size(), 2u);
    const auto& video = streams[0].at("codec_type") == "video" ? streams[0] : streams[1];
    EXPECT_EQ(video.at("codec_name"), codec);
    EXPECT_EQ(video.at("width"), std::to_string(width));
    EXPECT_EQ(video.at("height"), std::to_string(height));
    EXPECT_EQ(video.at("r_frame_rate"), rate);
    const double length = double(vistrel::GetArrangementEnd(project)) / project->rate;
    const double filmSeconds = std::stod(video.at("nb_read_frames")) / framesPerSecond;
    // Frames counted by ffprobe are compared, not a duration from the file's header: 150 frames at
    // 25 a second are 6 s, and 0.04 s either way is allowed.
    EXPECT_NEAR(filmSeconds, length, 1.0 / framesPerSecond);

    // The export fits pictures and renders titles for the screen the film
    // is shown on, its width that of the pixels ffprobe reads (a disc's
    // 720 pixels of 16/15 fill a screen 768 wide); so does the reference.
    int pixelNum = 1, pixelDen = 1;
    const auto aspect = video.find("sample_aspect_ratio");
    if (aspect != video.end() && std::sscanf(aspect->second.c_str(), "%d:%d", &pixelNum, &pixelDen) == 2
        && pixelNum > 0 && pixelDen > 0) {
        vistrel::SetPictureAspectScale(double(pixelDen) / pixelNum, 1.0);
    } else {
        // A ratio such as 0:1 has already been written into the two numbers when it is turned
        // down, so they go back to square pixels before the width below is worked out.
        pixelNum = pixelDen = 1;
    }
    vistrel::RerenderTitles(int(std::lround(double(width) * pixelNum / pixelDen)), height);
    // Titles and aspect scale are shared by the whole program. The guard gives them back even when
    // an assertion in the loop returns early.
    struct MonitorTitles {
        ~MonitorTitles()
        {
            vistrel::SetPictureAspectScale(1.0, 1.0);
            vistrel::RerenderTitles(-1, -1);
        }
    } const monitorTitles;
    for (double at : seconds) {
        SCOPED_TRACE("the picture at " + std::to_string(at) + " s");
        // The slideshow time below comes from this rounded frame number, not from the seconds, so
        // both pictures belong to the same instant. At 3 s and 25 frames/s it is frame 75, which
        // at a rate of 44100 is sample 132300.
        const int frame = int(std::lround(at * framesPerSecond));
        const std::string decoded = DecodedFrame(path, frame);
        // Psnr indexes the string without checking its length, so a missing or short picture has
        // to stop here.
        ASSERT_EQ(decoded.size(), size_t(3 * width * height));
        vistrel::CGraphicBuffers renderer;
        renderer.Resize(width, height);
        const vistrel::PackedDIB* drawn = vistrel::ComposeFrame(project, int32_t(std::lround(frame * project->rate / framesPerSecond)),
            nullptr, { 0, 0, width, height }, renderer.Buffers(), nullptr);
        ASSERT_NE(drawn, nullptr);
        EXPECT_GE(Psnr(decoded, drawn, width, height), 35.0);
    }
}

bool Choose(CMainFrame& frame, uint32_t id) { return RouteMainCommand(frame, id, 0); }

void PressInView(CMainFrame& frame, QWidget& view, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    frame.activateWindow();
    QApplication::setActiveWindow(&frame);
    view.setFocus();
    // Lets the change of window and focus take effect before the key arrives; the second call lets
    // work queued by the key run before the caller looks.
    QCoreApplication::processEvents();
    QTest::keyClick(&view, key, modifiers);
    QCoreApplication::processEvents();
}

shell::CRud4View* ViewOf(ProjektInfo* project)
{
    return project ? dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view)) : nullptr;
}

void ChooseAviSettings(CAviExportDlg& dialog, int sizeButton)
{
    auto click = [&](int id) { static_cast<QAbstractButton*>(dialog.Control(id))->click(); };
    click(sizeButton);
    click(kRate25);
    auto* list = static_cast<QListWidget*>(dialog.Control(kCompressorList));
    // Found by its text, so its place in the list does not matter.
    for (int i = 0; list && i < list->count(); ++i)
        if (list->item(i)->text() == "MPEG-4 Part 2")
            list->setCurrentRow(i);
}

int AnswerAviSettings(QDialog& shown, int& asked)
{
    shown.show();
    QApplication::processEvents();
    auto* dialog = dynamic_cast<CAviExportDlg*>(&shown);
    if (!dialog) {
        ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
        shown.reject();
        return int(QDialog::Rejected);
    }
    ++asked;
    ChooseAviSettings(*dialog, kSize320);
    static_cast<QAbstractButton*>(dialog->Control(1))->click();
    // A dialog still visible was not closed by the click, for instance because it turned the
    // settings down, and counts as cancelled.
    return shown.isVisible() ? int(QDialog::Rejected) : shown.result();
}

int ExportSettingsAnswers::operator()(QDialog& shown)
{
    shown.show();
    QApplication::processEvents();
    if (dynamic_cast<CMPEGEncoderConfig*>(&shown)) {
        ++mpeg;
        shown.accept();
    } else if (dynamic_cast<CAviExportDlg*>(&shown)) {
        return AnswerAviSettings(shown, avi);
    } else {
        ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
        shown.reject();
    }
    return shown.isVisible() ? int(QDialog::Rejected) : shown.result();
}

// The marked range stays at [from, to) afterwards, unlike in OfflineMix, which gives it back.
void PlayRangeOnce(ProjektInfo* project, int32_t from, int32_t to)
{
    project->markedRange.start = from;
    project->markedRange.end = to;
    // Set before the key press, so that playback ends at the range's end and the wait below can
    // finish.
    project->playbackWord |= kPlayFlagOnce;
    CGraphics* monitor = VideoMonitor();
    ASSERT_NE(monitor, nullptr);
    QTest::keyClick(monitor, Qt::Key_Space);
    EXPECT_EQ(ThePlaybackState().playing, 1) << "nothing plays";
    SettleUntil([] { return !ThePlaybackState().playing; }, vistrel::testing::kStateDeadlineMs);
    EXPECT_EQ(ThePlaybackState().playing, 0);
    StopPlayback();
    CloseAllPlaybackUnits();
    project->playbackWord &= ~kPlayFlagOnce;
}

}  // namespace vistrel::testing
