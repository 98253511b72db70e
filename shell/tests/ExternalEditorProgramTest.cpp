// Editing a picture in an outside program, in the whole program: the paint
// program is chosen in its path dialog (33195); "Edit picture..." (33354)
// on a picture named `my "pic"; $(touch x).jpg` starts a test script with
// the path as its one argument (nothing of the name is run), the script
// negates the picture a second later, and the idle polling reloads it into
// both slideshows that show it. A missing program shows "File not found"
// with its name and then the path dialog; a selected sound leaves 33354
// without effect.

#include "controls/tests/SkinTestSupport.h"
#include "editing/TrackObjects.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/VideoService.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/Settle.h"
#include "tempo/ExternalEditor.h"
#include "video/monitor/VideoMonitor.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::DialogAnswers;
using vistrel::testing::DropFiles;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
namespace fs = std::filesystem;

constexpr uint32_t kEditPicture = 33354;
constexpr uint32_t kEditorPath = 33195;

using vistrel::testing::Settle;

// Runs the program's events until `done` holds or `ms` have passed.
bool WaitForEditor(const std::function<bool()>& done, int ms)
{
    return vistrel::testing::SettleUntil(done, ms);
}

// Searches track by track and, within a track, from the first entry on, and returns the first
// object whose sample flags share at least one bit with `flags`. A combined mask therefore means
// "either of these". Entries without a source track are passed over; nullptr means that no object
// matched.
PlayListEntry* ObjectOfKind(ProjektInfo* project, int32_t flags)
{
    for (int32_t t = 0; t < project->trackCount; ++t)
        for (PlayListEntry* o = FirstTrackEntry(TrackAt(project, t)); o; o = NextEntry(o))
            if (o->sourceTrack && (o->sourceTrack->sampleFlags & flags))
                return o;
    return nullptr;
}

PlayListEntry* Picture(ProjektInfo* project) { return ObjectOfKind(project, kSamplePicture); }

void Select(PlayListEntry* object)
{
    // The selection goes by time, not by object: whatever else on the same track overlaps
    // start..end is selected too. `object` is dereferenced unchecked, so callers must have found
    // it first.
    TrackObjectOperation(
        FindTrackOfEntry(object), object->start, object->end, TrackOperation::SelectOverlapping);
}

using vistrel::testing::ViewOf;

// The path dialog's answer: `path` typed into the edit, then OK.
DialogAnswers::Answer TypeEditor(const std::string& path)
{
    // `path` is captured by copy because the answer runs when the dialog opens, long after the
    // caller's temporary string is gone.
    return [path](QDialog& dialog) {
        auto* forge = dynamic_cast<CForge*>(&dialog);
        EXPECT_NE(forge, nullptr) << dialog.windowTitle().toStdString();
        if (!forge)
            return int(QDialog::Rejected);
        forge->Edit()->setText(QString::fromStdString(path));
        // The click comes after the text is set, since OK ends the dialog with whatever the edit
        // holds then; result() hands that outcome on.
        QTest::mouseClick(forge->findChild<QWidget*>("1"), Qt::LeftButton);
        return forge->result();
    };
}

// How far the monitor's picture lies from `path` (mean difference per
// colour channel over the saturated area the monitor shows).
double MonitorDifference(CMainFrame& frame, const std::string& path)
{
    // 255 is the largest mean difference possible, so a missing monitor fails every "close to"
    // check. It would pass a "far from" check, which is why such a check needs a "close to" check
    // beside it.
    CGraphics* monitor = VideoMonitor();
    if (!monitor)
        return 255.0;
    const QImage screen = frame.grab().toImage();
    const QRect inside = monitor->geometry().intersected(screen.rect());
    QRect shown;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // A pixel counts as picture when its strongest and weakest channels differ by more
            // than 80: pure red gives 255 - 0 = 255, any grey gives 0. The negated colours, cyan
            // and yellow, pass as well, so the same search works before and after the edit.
            // `shown` grows into the bounding box of these pixels.
            const QColor c = screen.pixelColor(x, y);
            if (std::max({ c.red(), c.green(), c.blue() }) - std::min({ c.red(), c.green(), c.blue() }) > 80)
                shown |= QRect(x, y, 1, 1);
        }
    // Three pixels go from each side so that blended edge pixels stay out of the comparison.
    shown.adjust(3, 3, -3, -3);
    // This also catches the case where no saturated pixel was found: the empty box has a negative
    // size after the trimming.
    if (shown.width() < 16 || shown.height() < 16)
        return 255.0;
    // The file is scaled to the box as it was before trimming and then cut by the same 3 pixels,
    // which keeps both images aligned. A box of 200 x 150 is trimmed to 194 x 144; the file is
    // scaled to 200 x 150 and copied from (3, 3) at 194 x 144.
    const QImage picture
        = QImage(QString::fromStdString(path))
              .scaled(shown.width() + 6, shown.height() + 6, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .copy(3, 3, shown.width(), shown.height());
    double sum = 0.0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor a = screen.pixelColor(shown.left() + x, shown.top() + y);
            const QColor b = picture.pixelColor(x, y);
            sum += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
                + std::abs(a.blue() - b.blue());
        }
    // Three channels per pixel make the result a mean from 0 to 255. Red against its negative cyan
    // sums to 765 per pixel, hence 255; red against blue sums to 510, hence 170.
    return sum / (3.0 * shown.width() * shown.height());
}

// A file that does not exist yet gives an empty list, so this can be polled before the script has
// written its log.
std::vector<std::string> Lines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(ExternalEditorProgram, TheScriptGetsThePathWholeAndBothSlideshowsShowTheSavedPicture)
{
    ProgramHome home;
    fs::create_directories(home.Path() / "Pictures");
    std::string const picture = (home.Path() / "Pictures" / "my \"pic\"; $(touch x).jpg").string();
    // Red and blue halves side by side make a 160 x 120 picture that is saturated everywhere, as
    // MonitorDifference needs to find it on the screen.
    ASSERT_EQ(RunProgram({ "convert", "-size", "80x120", "xc:red", "-size", "80x120", "xc:blue", "+append",
                  "-quality", "95", picture }),
        0);
    std::string const original = (home.Path() / "original.png").string();
    std::string const negated = (home.Path() / "negated.png").string();
    // Both references are made before the editor runs, because the script overwrites the picture
    // itself. PNG keeps the pixels as decoded from the JPEG, without a second lossy step.
    ASSERT_EQ(RunProgram({ "convert", picture, original }), 0);
    ASSERT_EQ(RunProgram({ "convert", picture, "-negate", negated }), 0);
    fs::path const log = home.Path() / "editor.log";
    fs::path const script = home.Path() / "editor.sh";
    {
        std::ofstream out(script);
        // The log gets the argument count first, then the path. The slow part runs in a background
        // subshell with its output redirected, so the script itself ends at once and the save
        // comes after its exit.
        out << "#!/bin/sh\n"
            << "echo \"$#\" >> '" << log.string() << "'\n"
            << "printf '%s\\n' \"$1\" >> '" << log.string() << "'\n"
            << "(sleep 1; convert \"$1\" -negate \"$1\") >/dev/null 2>&1 &\n";
    }
    // A newly written file is not executable. The block above has closed the stream by now; a
    // script still open for writing may be refused when it is started.
    fs::permissions(script, fs::perms::owner_all);

    ui::ScriptedRequesters requesters;
    DialogAnswers answers;
    answers.Add(TypeEditor(script.string()));
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* first = GetActiveProjekt();
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(DropFiles(*ViewOf(first), { picture }));
        Settle();
        ASSERT_NE(Picture(first), nullptr);
        EXPECT_TRUE(RouteMainCommand(frame, kEditorPath, 0));
        EXPECT_EQ(answers.Answered(), 1) << "33195 opened no path dialog";
        EXPECT_EQ(Settings().ExternalProgramName1, script.string());

        frame.OnCmdMsg(cmd::NewSlideshow, 0);
        ProjektInfo* second = GetActiveProjekt();
        ASSERT_NE(second, first);
        ASSERT_TRUE(DropFiles(*ViewOf(second), { picture }));
        Settle();
        PlayListEntry* shown = Picture(second);
        ASSERT_NE(shown, nullptr);
        // The sources before the edit are kept only to compare pointers: a reload shows as an
        // object that refers to a different source.
        ProjektInfo* const before[2] = { Picture(first)->sourceProjekt, shown->sourceProjekt };
        Video().RenderVideoFrame(second, (shown->start + shown->end) / 2);
        EXPECT_LT(MonitorDifference(frame, original), 20.0) << "the picture as it was";

        // Only the object in the second slideshow is selected; the first slideshow must follow
        // although nothing in it was chosen.
        Select(shown);
        EXPECT_TRUE(RouteMainCommand(frame, kEditPicture, 0));
        // Waiting for two lines matters because the script appends them separately; after the
        // first, the path could still be missing.
        ASSERT_TRUE(WaitForEditor([&] { return Lines(log).size() >= 2; }, vistrel::testing::kStateDeadlineMs)) << "the editor did not start";
        EXPECT_EQ(Lines(log), (std::vector<std::string> { "1", picture }));

        // The script saves a second later; the polling reloads the picture.
        ASSERT_TRUE(WaitForEditor(
            [&] {
                // The pictures are looked up afresh at each poll, with a null check, so the wait
                // does not depend on the objects staying the same during the reload.
                return Picture(first) && Picture(second) && Picture(first)->sourceProjekt != before[0]
                    && Picture(second)->sourceProjekt != before[1];
            },
            vistrel::testing::kStateDeadlineMs))
            << "the saved picture was not reloaded into both slideshows";
        EXPECT_EQ(Picture(first)->sourceProjekt, Picture(second)->sourceProjekt);
        for (ProjektInfo* project : { first, second }) {
            PlayListEntry* object = Picture(project);
            Video().RenderVideoFrame(project, (object->start + object->end) / 2);
            EXPECT_LT(MonitorDifference(frame, negated), 20.0) << "the negated picture";
            // With the check above, this rules out a stale picture: the original lies near 255
            // from the negated one, far beyond both limits.
            EXPECT_GT(MonitorDifference(frame, original), 60.0);
        }
        EXPECT_TRUE(frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/external-editor-reloaded.png"));
        first->changeCounter = 0;
        second->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
    // `touch x` would write relative to the working directory of whatever shell ran it, so each
    // likely folder is searched.
    for (const fs::path& folder : { fs::current_path(), home.Path(), home.Path() / "Pictures" })
        EXPECT_FALSE(fs::exists(folder / "x")) << "a part of the name ran in " << folder;
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

TEST(ExternalEditorProgram, AMissingProgramShowsFileNotFoundThenThePathDialog)
{
    ProgramHome home;
    fs::create_directories(home.Path() / "Media");
    std::string const picture = (home.Path() / "Media" / "Tower.jpg").string();
    std::string const sound = (home.Path() / "Media" / "Tone.wav").string();
    ASSERT_EQ(RunProgram({ "convert", "-size", "64x48", "xc:green", picture }), 0);
    ASSERT_EQ(
        RunProgram({ "sox", "-r", "44100", "-n", "-c", "2", "-b", "16", sound, "synth", "1", "sine", "440" }),
        0);
    std::string const missing = (home.Path() / "no-such-editor").string();
    ui::ScriptedRequesters requesters;
    DialogAnswers answers;
    answers.Add(TypeEditor(missing));
    int pathDialogs = 0;
    // This second answer is for the dialog that follows the failed start; the first one is used up
    // when the path is set. Rejecting it ends the exchange, and the counter shows when the dialog
    // came.
    answers.Add([&](QDialog& dialog) {
        ++pathDialogs;
        auto* forge = dynamic_cast<CForge*>(&dialog);
        EXPECT_NE(forge, nullptr);
        if (forge) {
            EXPECT_EQ(forge->Path(), missing) << "the dialog offers the path that failed";
        }
        dialog.reject();
        return int(QDialog::Rejected);
    });
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        ASSERT_TRUE(DropFiles(*ViewOf(project), { sound }));
        Settle();
        ASSERT_TRUE(DropFiles(*ViewOf(project), { picture }));
        Settle();
        EXPECT_TRUE(RouteMainCommand(frame, kEditorPath, 0));

        // A selected sound: nothing happens.
        PlayListEntry* tone = ObjectOfKind(project, kSampleInMemory | kSampleInFile);
        ASSERT_NE(tone, nullptr);
        // The flags are bits that could occur together, so this makes sure the object found is not
        // a picture as well, which would make the next check meaningless.
        ASSERT_EQ(tone->sourceTrack->sampleFlags & kSamplePicture, 0);
        // The range from 0 to INT32_MAX takes in the sound's whole track, whatever the sound's
        // position.
        TrackObjectOperation(FindTrackOfEntry(tone), 0, INT32_MAX, TrackOperation::SelectOverlapping);
        RouteMainCommand(frame, kEditPicture, 0);
        // Pending events run first, so that a message or dialog opened with a delay would be
        // counted too.
        Settle();
        EXPECT_TRUE(requesters.Shown().empty());
        EXPECT_EQ(pathDialogs, 0);
        // The sound is deselected so that the next command meets the picture alone.
        TrackObjectOperation(FindTrackOfEntry(tone), 0, INT32_MAX, TrackOperation::DeselectOverlapping);

        Select(Picture(project));
        EXPECT_TRUE(RouteMainCommand(frame, kEditPicture, 0));
        Settle();
        // This has to stop the test on failure, since the next line reads the first request.
        ASSERT_EQ(requesters.Shown().size(), 1u);
        std::string const& text = requesters.Shown()[0].text;
        EXPECT_NE(text.find("File not found"), std::string::npos) << text;
        EXPECT_NE(text.find(missing), std::string::npos) << text;
        EXPECT_EQ(pathDialogs, 1) << "the path dialog follows the message";
        // A start that failed must not leave the picture marked as being edited outside.
        EXPECT_FALSE(IsEditedExternally(Picture(project)->sourceProjekt));
        project->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
}

} // namespace
