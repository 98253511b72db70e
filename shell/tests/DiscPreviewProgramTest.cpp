// The disc library's edit tab in the running program, on a new disc
// project: its slideshow of two photos becomes a VCD image through
// vcdimager that vcd-info reads as a VCD 2.0 with one MPEG track; a
// slideshow made with File > New slideshow joins the disc as a movie; the
// tab's "Preview" plays the selected chapter in the program and hears when
// the program's playback stops (Space); "Writer settings..." shows the
// MPEG writer's settings; NTSC chosen in the system settings becomes the
// disc's TV norm.

#include "audio/PlaybackControl.h"
#include "controls/dialogs/DialogControls.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/ArrangementQueries.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "publishing/disc/DiscLibraryBridge.h"
#include "publishing/disc/DiscProject.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/mainframe/MainToolBar.h"
#include "shell/services/SubsystemServices.h"
#include "shell/tests/DiscSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace vistrel;
using vistrel::testing::ClickToolButton;
using vistrel::testing::DropFiles;
using vistrel::testing::FindShown;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;

namespace fs = std::filesystem;

constexpr uint32_t kSystemSettings = 32808;

// The tab shown again, so that it lists the disc's movies as they are now.
QTreeWidget* RefreshedTree(CMainFrame& frame)
{
    ClickToolButton(frame, 2);
    ClickToolButton(frame, 3);
    return FindShown<QTreeWidget>("MovieTree");
}

TEST(DiscPreviewProgram, AVcdImageANewSlideshowAsMovieThePreviewAndTheWriterSettings)
{
    ProgramHome home;
    std::vector<std::string> photos;
    for (const char* look : { "gradient:blue-yellow", "xc:red" }) {
        photos.push_back((home.Path() / ("Photo" + std::to_string(photos.size()) + ".jpg")).string());
        ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", look, photos.back() }), 0);
    }
    ui::ScriptedRequesters requesters;
    std::string vcdStatus, cue;
    int moviesBefore = -1, moviesAfter = -1;
    std::string playingStatus, stoppedStatus, settingsTitle;
    bool played = false, stopped = false;
    BlockRange previewed {};
    int32_t secondChapter = -1, thirdChapter = -1;
    int32_t normBefore = -1, normAfter = -1;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        // PAL chosen before, whatever the language of this machine.
        Settings().Flags3 = (Settings().Flags3 & ~0x1000) | 0x2000;
        ClickToolButton(frame, 3);
        ASSERT_EQ(frame.GetWorkspace(), 1);
        ClickToolButton(frame, 6); // the disc's "New", with an empty slideshow
        ProjektInfo* show = GetActiveProjekt();
        ASSERT_NE(show, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(show->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, photos));

        // A VCD of the slideshow.
        QTreeWidget* tree = RefreshedTree(frame);
        ASSERT_NE(tree, nullptr);
        moviesBefore = tree->topLevelItemCount();
        auto* type = FindShown<QComboBox>("DiscType");
        ASSERT_NE(type, nullptr);
        type->setCurrentIndex(1);
        QPushButton* make = FindShown<QPushButton>("MakeDiscImage");
        ASSERT_NE(make, nullptr);
        make->click();
        vcdStatus = FindShown<QLabel>("DiscStatus")->text().toStdString();
        cue = (fs::path(Settings().HDDirectory) / "New.cue").string();
        type->setCurrentIndex(0);

        // File > New slideshow: a further movie of the disc.
        frame.OnCmdMsg(cmd::NewSlideshow, 0);
        tree = RefreshedTree(frame);
        ASSERT_NE(tree, nullptr);
        moviesAfter = tree->topLevelItemCount();

        // The second chapter of the first movie previewed; Space stops the
        // program's playback and the tab hears of it.
        ASSERT_GE(tree->topLevelItemCount(), 1);
        ASSERT_GE(tree->topLevelItem(0)->childCount(), 2);
        tree->setCurrentItem(tree->topLevelItem(0)->child(1));
        FindShown<QPushButton>("DiscPreview")->click();
        QCoreApplication::processEvents();
        played = Playback().PlaybackActive();
        previewed = show->markedRange;
        int32_t index = 0;
        for (ListNode* n = FirstNode(&show->markers); n; n = NextNode(n))
            if (AsEntry(n)->markerKind == kMarkerKindChapter) {
                if (index == 1)
                    secondChapter = AsEntry(n)->start;
                if (index == 2)
                    thirdChapter = AsEntry(n)->start;
                ++index;
            }
        if (thirdChapter < 0)
            thirdChapter = GetArrangementEnd(show);
        playingStatus = FindShown<QLabel>("DiscStatus")->text().toStdString();
        TogglePlayback(show, 0);
        QCoreApplication::processEvents();
        stopped = !Playback().PlaybackActive();
        stoppedStatus = FindShown<QLabel>("DiscStatus")->text().toStdString();
        FindShown<QPushButton>("DiscStopPreview")->click();

        // The writer's settings show as a dialog of their own; cancelled.
        SetDialogRunner([&](QDialog& dialog) {
            dialog.show();
            settingsTitle = dialog.windowTitle().toStdString();
            fs::create_directories(VISTREL_SCREENSHOT_DIR);
            dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/disc-writer-settings.png");
            return int(QDialog::Rejected);
        });
        FindShown<QPushButton>("DiscWriterSettings")->click();
        SetDialogRunner({});
        fs::create_directories(VISTREL_SCREENSHOT_DIR);
        frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/disc-preview-tab.png");

        // NTSC chosen in the system settings: the disc takes it at once.
        DiscRecord before {};
        before.size = sizeof before;
        GetVideoDiscProp(GetDiscHandle(GetDiscProject()), before);
        normBefore = before.tvNorm;
        SetDialogRunner([&](QDialog& dialog) {
            dialog.show();
            auto* ntsc = ControlById<QRadioButton>(dialog, 1236);
            if (ntsc) {
                ntsc->click();
                dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/system-settings-tv-norm.png");
            }
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(RouteMainCommand(frame, kSystemSettings, 0));
        SetDialogRunner({});
        DiscRecord after {};
        after.size = sizeof after;
        GetVideoDiscProp(GetDiscHandle(GetDiscProject()), after);
        normAfter = after.tvNorm;

        for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
            AsProjekt(n)->changeCounter = 0;
        GetDiscProject()->changeCounter = 0;
        ClickToolButton(frame, 2);
    });
    EXPECT_EQ(code, 0);

    EXPECT_EQ(moviesBefore, 1);
    EXPECT_EQ(moviesAfter, 2) << "the new slideshow joined the disc";

    EXPECT_TRUE(played);
    EXPECT_EQ(playingStatus, "Preview playing.");
    EXPECT_EQ(previewed.start, secondChapter);
    EXPECT_NEAR(previewed.end, thirdChapter, 2);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(stoppedStatus, "Preview stopped.");
    EXPECT_FALSE(settingsTitle.empty()) << "the writer's settings were shown";
    EXPECT_EQ(normBefore, 0);
    EXPECT_EQ(normAfter, 1) << "NTSC chosen in the system settings";

    EXPECT_NE(vcdStatus.find("The disc image was written to"), std::string::npos) << vcdStatus;
    ASSERT_TRUE(fs::exists(cue));
    std::string info;
    ASSERT_EQ(RunProgram({ "vcd-info", "--no-banner", "-c", cue }, &info), 0) << info;
    EXPECT_NE(info.find("VCD 2.0"), std::string::npos) << info;
}

} // namespace
