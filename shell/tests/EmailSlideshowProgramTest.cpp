// The e-mail clip through the running program: a user drops photos and
// music on the storyboard, presses Shift+U, chooses the connection in
// "Song to e-mail", names the file in the save dialog; the slideshow is
// exported as a Windows Media file with the connection's streams (a ".wmv"
// with pictures, a ".WMA" for sound only, whatever extension was typed),
// lasting as long as the slideshow, and the mail client is started with the
// file attached as one argument; the slideshow keeps its title and unsaved
// changes. A stand-in xdg-email on PATH records what it was given. Also
// "Video as Windows Media..." from the export menu through its settings
// dialog.

#include "controls/dialogs/DialogRun.h"
#include "controls/tests/DialogRunnerScope.h"
#include "controls/tests/SkinTestSupport.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "editing/ArrangementQueries.h"
#include "editing/Rud4Doc.h"
#include "engine/projects/ProjektInfo.h"
#include "media/helpers/SongToEmail.h"
#include "media/writers/wm/CWMVExDlg.h"
#include "platform/desktop/ProgramLauncher.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/StoryboardSupport.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QThread>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::DropFiles;
using vistrel::testing::ProbeStreams;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;

// The last test hands this id straight to the document's OnCmdMsg, so it covers the export behind
// the menu entry and not the menu itself.
constexpr uint32_t kExportWindowsMedia = 33940;

using vistrel::testing::DialogRunnerScope;

// Takes the place of the program launcher for its lifetime, so no mail client or player starts
// during a test. The installed callback holds this object's address, so the scope must stay where
// it was built and outlive the program run that may call it.
struct LauncherScope {
    std::vector<std::vector<std::string>> started;
    LauncherScope()
    {
        SetProgramLauncher([this](const std::string& program, const std::vector<std::string>& arguments) {
            // The program goes in front of its arguments, so a whole call compares as one list,
            // such as { "xdg-email", "--attach", file }. Returning true below tells the caller
            // that the start succeeded.
            std::vector<std::string> call { program };
            call.insert(call.end(), arguments.begin(), arguments.end());
            started.push_back(call);
            return true;
        });
    }
    // The callback must not outlast the object whose address it captured.
    ~LauncherScope() { SetProgramLauncher(nullptr); }
};

// One connection choice and what its clip must hold.
struct Clip {
    int connection; // the button of "Song to e-mail"
    bool audioOnly;
    std::string typed; // the name typed in the save dialog
    // Differs from the typed name on purpose: "Holiday.txt" has its extension replaced, "Wide"
    // gets one added, and "Tune.wmv" becomes "Tune.WMA" because the clip has sound only. The
    // capitals count, since the path is compared and opened exactly as written here.
    std::string written; // the file the clip becomes
    int sampleRate, channels;
    int width, height, fps; // 0: no pictures
};

// When the file's last packet ends, in seconds (a Windows Media file's
// sound starts its encoder's start-up delay before 0, so the span from the
// first packet is that much longer than the film).
double FormatDuration(const std::string& path)
{
    std::string out;
    // ffprobe prints one line per packet of every stream, holding the packet's start and its
    // length in seconds, separated by a comma.
    RunProgram({ "ffprobe", "-v", "error", "-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0", path },
        &out);
    // Packets of sound and pictures are mixed, so the last line need not end last and the maximum
    // is kept. Packets "2.96,0.04" and then "2.90,0.05" end at 3.00 and 2.95, which leaves 3.00.
    // Output without a readable line gives 0.
    double end = 0;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        double at = 0, length = 0;
        // Both numbers must be read. A line with a missing or non-numeric value is skipped and not
        // counted as time 0.
        if (std::sscanf(line.c_str(), "%lf,%lf", &at, &length) == 2)
            end = std::max(end, at + length);
    }
    return end;
}

// Works in two stages: all clips are exported in one run of the program, with the dialogs answered
// by callbacks, and the files and recorded launcher calls are checked after the program has ended.
// What the second stage needs is therefore kept in locals outside the run.
TEST(EmailSlideshowProgram, ShiftUMailsAClipOfTheChosenConnection)
{
    ProgramHome home;
    const std::filesystem::path media = home.Path() / "Pictures";
    std::filesystem::create_directories(media);
    const std::string beach = (media / "Beach.jpg").string();
    const std::string forest = (media / "Forest.jpg").string();
    const std::string music = (media / "Waves.wav").string();
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "gradient:blue-yellow", beach }), 0);
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "xc:red", forest }), 0);
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music, "synth", "3", "sine", "330",
                  "vol", "0.5" }),
        0);
    // Kept apart from the pictures, so the directory scan at the end meets only what the exports
    // wrote.
    const std::filesystem::path mail = home.Path() / "Mail";
    std::filesystem::create_directories(mail);
    // The order of this table ties the test together: the queued file names, the connection
    // dialogs, the key presses and the recorded launcher calls are all matched to a clip by
    // position.
    const std::vector<Clip> clips = {
        { kEmailModem56, false, (mail / "Holiday.txt").string(), (mail / "Holiday.wmv").string(), 11025, 1, 160, 120,
            15 },
        { kEmailDsl, false, (mail / "Wide").string(), (mail / "Wide.wmv").string(), 22050, 2, 320, 240, 15 },
        { kEmailModem28, true, (mail / "Tune.wmv").string(), (mail / "Tune.WMA").string(), 32000, 2, 0, 0, 0 },
        { kEmailModem56, true, (mail / "Tune56").string(), (mail / "Tune56.WMA").string(), 32000, 2, 0, 0, 0 },
        { kEmailDsl, true, (mail / "TuneDsl").string(), (mail / "TuneDsl.WMA").string(), 44100, 2, 0, 0, 0 },
    };

    ui::ScriptedRequesters requesters;
    for (const Clip& clip : clips)
        requesters.QueueFileDialogAnswer({ true, { clip.typed }, 0 });
    // Counts the connection dialogs answered so far and is also the index of the clip the next
    // dialog belongs to. The loop over the clips checks it after each key press.
    size_t asked = 0;
    std::vector<std::string> proposed;
    DialogRunnerScope runner([&](QDialog& shown) {
        auto* dialog = dynamic_cast<CSongToEmail*>(&shown);
        // The count is tested before clips is indexed, so one dialog too many is reported and
        // rejected instead of reading past the end of the table.
        if (!dialog || asked >= clips.size()) {
            ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        const Clip& clip = clips[asked++];
        shown.show();
        QApplication::processEvents();
        static_cast<QAbstractButton*>(dialog->Control(clip.connection))->click();
        auto* audio = static_cast<QAbstractButton*>(dialog->Control(kEmailAudioOnly));
        // A click toggles the box, so it is clicked only when its state differs from the wanted
        // one. A click made regardless would switch off a box that already stood right.
        if (audio->isChecked() != clip.audioOnly)
            audio->click();
        // Control 1 confirms the dialog. The result is read only after this click, as it tells the
        // program whether to go on with the export.
        static_cast<QAbstractButton*>(dialog->Control(1))->click();
        return shown.result();
    });
    LauncherScope launcher;
    double slideshowSeconds = 0;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::Unchanged unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { beach, forest }));
        ASSERT_TRUE(DropFiles(*view, { music }));
        // The arrangement's end is divided by the project's rate to get seconds. The cast keeps
        // the fraction: 154350 at a rate of 44100 gives 3.5, where a whole-number division would
        // give 3.
        slideshowSeconds = double(GetArrangementEnd(project)) / project->rate;
        CRud4Doc* document = FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        const std::string title = document->GetTitle();
        for (size_t i = 0; i < clips.size(); ++i) {
            // Set again before each export, so that every round shows on its own that the export
            // did not clear the flag.
            document->SetModifiedFlag(true);
            frame.activateWindow();
            QApplication::setActiveWindow(&frame);
            // Keys go to the widget that has the focus, as they would from a keyboard, and to the
            // main window if nothing has it.
            QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;
            QTest::keyClick(keys, Qt::Key_U, Qt::ShiftModifier);
            QCoreApplication::processEvents();
            // The dialog is answered inside the key press or the event processing after it, so the
            // count has already gone up by one here: after the third clip, with i = 2, it must be
            // 3.
            EXPECT_EQ(asked, i + 1) << "Shift+U asked for the connection";
            // Only the mail program gets the clip: the slideshow keeps its
            // title and its unsaved changes.
            EXPECT_TRUE(document->IsModified());
            EXPECT_EQ(document->GetTitle(), title);
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(requesters.PendingAnswers(), 0u) << "every clip asked for its file";
    // File dialogs are expected, one for each clip. Any other request, such as an error message,
    // fails the test with its text.
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog)
            ADD_FAILURE() << "shown: " << shown.text;

    // Fatal on a mismatch, because the loop below indexes the recorded calls by clip.
    ASSERT_EQ(launcher.started.size(), clips.size());
    for (size_t i = 0; i < clips.size(); ++i) {
        const Clip& clip = clips[i];
        SCOPED_TRACE(clip.written);
        EXPECT_EQ(launcher.started[i], (std::vector<std::string> { "xdg-email", "--attach", clip.written }));
        ASSERT_TRUE(std::filesystem::exists(clip.written));
        const auto streams = ProbeStreams(clip.written);
        // A width of 0 marks a clip without pictures, which must hold the sound stream alone and
        // not an empty picture stream beside it.
        ASSERT_EQ(streams.size(), clip.width ? 2u : 1u);
        // Each stream is recognised by its type, so the order in which the file stores them does
        // not matter.
        for (const auto& stream : streams) {
            if (stream.at("codec_type") == "audio") {
                EXPECT_EQ(stream.at("codec_name"), "wmav2");
                EXPECT_EQ(stream.at("sample_rate"), std::to_string(clip.sampleRate));
                EXPECT_EQ(stream.at("channels"), std::to_string(clip.channels));
            } else {
                EXPECT_EQ(stream.at("codec_name"), "wmv2");
                EXPECT_EQ(stream.at("width"), std::to_string(clip.width));
                EXPECT_EQ(stream.at("height"), std::to_string(clip.height));
                // ffprobe reports the rate as a fraction, so 15 pictures a second read "15/1".
                EXPECT_EQ(stream.at("r_frame_rate"), std::to_string(clip.fps) + "/1");
            }
        }
        // The length may be off by one picture: 1/15 or about 0.067 seconds for the clips with
        // pictures. Sound-only clips have fps 0, which cannot be divided by, so they use 1/25 or
        // 0.04 seconds.
        const double frame = 1.0 / (clip.fps ? clip.fps : 25);
        EXPECT_NEAR(FormatDuration(clip.written), slideshowSeconds, frame) << "as long as the slideshow";
    }
    // The typed extension must be replaced, with no file left under the name as it was typed.
    EXPECT_FALSE(std::filesystem::exists(mail / "Holiday.txt"));
    for (const auto& entry : std::filesystem::directory_iterator(mail))
        EXPECT_NE(entry.path().extension(), ".wvx") << "the e-mail clip writes no playlist";
}

// PATH with `folder` first, put back at the end of the scope.
struct PathScope {
    std::string saved;
    explicit PathScope(const std::filesystem::path& folder)
    {
        const char* path = std::getenv("PATH");
        // Copied before setenv runs, because the pointer from getenv may no longer be valid once
        // the variable changes. A PATH that was not set counts as empty, and is put back as empty,
        // not unset.
        saved = path ? path : "";
        // The search takes the first match, so a program in the folder hides one of the same name
        // installed on the system.
        setenv("PATH", (folder.string() + ":" + saved).c_str(), 1);
    }
    ~PathScope() { setenv("PATH", saved.c_str(), 1); }
};

// The lines of `file` once it exists, waiting until the deadline of a state
// for the stand-in started in the background to write it (whole: it renames
// the file into place).
std::vector<std::string> WaitForLines(const std::filesystem::path& file)
{
    QDeadlineTimer deadline(vistrel::testing::kStateDeadlineMs);
    while (!std::filesystem::exists(file) && !deadline.hasExpired())
        QThread::msleep(20);
    // Stays empty if the file never came, so the caller's comparison fails and shows what was
    // expected.
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Leaves the real launcher in place, unlike the other tests here, so an actual process is started
// and the arguments are checked as that process receives them.
TEST(EmailSlideshowProgram, TheDesktopMailProgramGetsTheClipAsOneArgument)
{
    ProgramHome home;
    const std::filesystem::path media = home.Path() / "Pictures";
    std::filesystem::create_directories(media);
    const std::string music = (media / "Waves.wav").string();
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music, "synth", "2", "sine", "330",
                  "vol", "0.5" }),
        0);
    // A stand-in for xdg-email that writes each argument on a line.
    const std::filesystem::path bin = home.Path() / "bin";
    std::filesystem::create_directories(bin);
    const std::filesystem::path record = home.Path() / "mail-arguments.txt";
    {
        // The inner block closes the stream, so the script is completely written before it is made
        // executable and run.
        std::ofstream script(bin / "xdg-email");
        // The quoted "$@" keeps each argument whole, so a path that had been split at its spaces
        // would show up as extra lines. Writing to a ".part" file and moving it afterwards means
        // that the record, once it exists, is complete.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << record.string()
               << ".part\"\nmv \"" << record.string() << ".part\" \"" << record.string() << "\"\n";
    }
    std::filesystem::permissions(bin / "xdg-email", std::filesystem::perms::owner_all);
    // The spaces and single quotes would break a command line put together as text without proper
    // quoting.
    const std::filesystem::path mail = home.Path() / "My 'Mail' folder";
    std::filesystem::create_directories(mail);
    const std::string typed = (mail / "Tune one.mp3").string();
    const std::string written = (mail / "Tune one.WMA").string();

    ui::ScriptedRequesters requesters;
    requesters.QueueFileDialogAnswer({ true, { typed }, 0 });
    DialogRunnerScope runner([&](QDialog& shown) {
        auto* dialog = dynamic_cast<CSongToEmail*>(&shown);
        if (!dialog) {
            ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        shown.show();
        QApplication::processEvents();
        EXPECT_TRUE(static_cast<QAbstractButton*>(dialog->Control(kEmailAudioOnly))->isChecked())
            << "a slideshow without pictures can only be sent as sound";
        static_cast<QAbstractButton*>(dialog->Control(1))->click();
        return shown.result();
    });
    // Must stand before the program run, which looks up xdg-email through PATH, and lasts until
    // the end of the test.
    PathScope path(bin);
    std::string title;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::Unchanged unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { music }));
        CRud4Doc* document = FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        document->SetModifiedFlag(true);
        title = document->GetTitle();
        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;
        QTest::keyClick(keys, Qt::Key_U, Qt::ShiftModifier);
        QCoreApplication::processEvents();
        EXPECT_TRUE(document->IsModified());
        EXPECT_EQ(document->GetTitle(), title);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(WaitForLines(record), (std::vector<std::string> { "--attach", written }));
    const auto streams = ProbeStreams(written);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("codec_name"), "wmav2");
    std::string format;
    RunProgram({ "ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "csv=p=0", written },
        &format);
    // Only the start is compared, since the captured output may carry a line end after the name.
    EXPECT_EQ(format.substr(0, 3), "asf");
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog)
            ADD_FAILURE() << "shown: " << shown.text;
}

// Checks the film while the program is still running, straight after the command returns, and the
// player's start after the run.
TEST(EmailSlideshowProgram, TheExportMenuWritesWindowsMediaWithTheChosenProfile)
{
    ProgramHome home;
    const std::filesystem::path media = home.Path() / "Pictures";
    std::filesystem::create_directories(media);
    const std::string beach = (media / "Beach.jpg").string();
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "gradient:blue-yellow", beach }), 0);
    const std::filesystem::path films = home.Path() / "Films";
    std::filesystem::create_directories(films);
    const std::string film = (films / "Beach.wmv").string();

    ui::ScriptedRequesters requesters;
    requesters.QueueFileDialogAnswer({ true, { (films / "Beach").string() }, 0 });
    int settingsShown = 0;
    DialogRunnerScope runner([&](QDialog& shown) {
        auto* dialog = dynamic_cast<CWMVExDlg*>(&shown);
        if (!dialog) {
            ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        ++settingsShown;
        auto* list = static_cast<QListWidget*>(dialog->Control(kWmProfileList));
        // The checks on the finished film depend on this row: width 320 and a rate of "25/1".
        list->setCurrentRow(3); // broadband: 320 x 240 at 25
        static_cast<QLineEdit*>(dialog->Control(kWmTitle))->setText("Beach day");
        dialog->accept();
        return dialog->result();
    });
    // Records the start of the player, which would otherwise open on the desktop of whoever runs
    // the test.
    LauncherScope launcher;
    const int code = RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::Unchanged unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { beach }));
        CRud4Doc* document = FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        // The export has to be finished when this call returns, as the file is probed right below.
        EXPECT_TRUE(document->OnCmdMsg(kExportWindowsMedia, 0));
        const double seconds = double(GetArrangementEnd(project)) / project->rate;
        const auto streams = ProbeStreams(film);
        ASSERT_EQ(streams.size(), 2u);
        // Takes whichever of the two streams holds the pictures, since their order in the file is
        // not fixed.
        const auto& video = streams[0].at("codec_type") == "video" ? streams[0] : streams[1];
        EXPECT_EQ(video.at("codec_name"), "wmv2");
        EXPECT_EQ(video.at("width"), "320");
        EXPECT_EQ(video.at("r_frame_rate"), "25/1");
        EXPECT_NEAR(FormatDuration(film), seconds, 1.0 / 25);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(settingsShown, 1);
    EXPECT_EQ(requesters.PendingAnswers(), 0u);
    // The finished film plays in the desktop's player; without stored
    // settings no playlist is written.
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0], (std::vector<std::string> { "xdg-open", film }));
    EXPECT_FALSE(std::filesystem::exists(films / "Beach.wvx"));
}

} // namespace
