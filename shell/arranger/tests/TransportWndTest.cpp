/*
 * Drives the transport window through the free functions that show, update and destroy it, and
 * checks what its slider, time text and buttons display and how its slider moves the project's
 * start marker. Every test starts the engine with one new slideshow, and a host object supplies
 * the main window, skin, active project and monitor rectangle in place of the program. There is a
 * single window at a time, so a test shows it first and destroys it before showing it again.
 * Teardown runs in the opposite direction to setup: window, projects, editing service, engine.
 */
#include "platform/testing/TestPaths.h"
#include "shell/arranger/TransportWnd.h"
#include "shell/mainframe/MainFrm.h"

#include "controls/SkinFiles.h"
#include "editing/EditingServices.h"
#include "editing/Markers.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"
#include "shell/arranger/TransportButtons.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <cstdio>
#include <filesystem>

namespace shell {
namespace {

    using namespace vistrel;

    class MainWindowStandIn : public ui::MessageWindow<QWidget> { };

    // Answers the transport window out of public fields, so a test steers the next call by
    // changing `active`, `docked` or `monitor` beforehand.
    class Host : public TransportHost {
    public:
        ui::MessageTarget* MainWindow() override { return &main; }
        const TransportSkin* Skin() override { return &skin; }
        ProjektInfo* GetActiveChildProjekt() override { return active; }
        bool DockedMonitorRect(win::RECT& rect) override
        {
            // The rectangle is filled in even when nothing is docked; the return value alone says
            // whether it counts.
            rect = monitor;
            return docked;
        }
        void SetStatusText(const std::string& text) override { status = text; }

        MainWindowStandIn main;
        TransportSkin skin;
        ProjektInfo* active = nullptr;
        bool docked = false;
        // The bottom edge, 360, is the y at which the docked test expects the window to start.
        win::RECT monitor { 0, 48, 400, 360 };
        std::string status = "unset";
    };

    class TransportWndTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            RegisterEditingServices();
            SkinFolder();
            // The host hands out a pointer to this skin, so it must be cut before a test shows the
            // window; the tests also take the expected window size from its background.
            ASSERT_TRUE(CutTransportSkin(host.skin));
            host.main.resize(1024, 400);
            // Qt counts a child widget as visible only while its parents are shown, and several
            // tests check visibility.
            host.main.show();
            project = NewSlideshow(0);
            ASSERT_NE(project, nullptr);
            host.active = project;
        }
        void TearDown() override
        {
            // The window goes first, while the host and the project it was shown with still exist.
            DestroyTransportWindow();
            CurrentProjekt = nullptr;
            // A fatal failure in SetUp skips the test body but still runs TearDown, so the project
            // may be null here.
            if (project)
                project->changeCounter = 0;
            EXPECT_TRUE(CloseAllProjekts());
            RegisterEditingService(nullptr);
            ExitEngine();
        }

        // An object [start, end) on the first track.
        void AddObject(int32_t start, int32_t end)
        {
            // The cast from node to track holds only while the list node is the first member of
            // SampleInfo. The track is used without a null check, so the new slideshow has to come
            // with at least one.
            auto* track = reinterpret_cast<SampleInfo*>(FirstNode(&project->tracks));
            PlayListEntry* entry = CreatePlayListEntry(__FILE__, __LINE__, false);
            entry->start = start;
            entry->end = end;
            // The track's entry count is passed along with the list so that the two stay in step.
            AddTail(&track->playList, &entry->node, &track->entryCount);
        }

        Host host;
        ProjektInfo* project = nullptr;
    };

    TEST_F(TransportWndTest, BuildsEveryControlFromTheSkinAndStartsAtZeroTime)
    {
        CTransport* transport = ShowTransportWindow(host);
        ASSERT_NE(transport, nullptr);
        EXPECT_EQ(TransportWindow(), transport);
        EXPECT_EQ(ShowTransportWindow(host), nullptr); // there is only one
        EXPECT_EQ(transport->ControlCount(), 4);
        EXPECT_EQ(transport->PositionText().Text(), "00:00:00:00");
        EXPECT_EQ(transport->PositionLabel().Text(), "Position:");
        EXPECT_EQ(transport->Slider().GetRangeMax(), 1000);
        EXPECT_EQ(transport->size(), QSize(host.skin.background.GetWidth(), host.skin.background.GetHeight()));
        // The button index is also the number in the skin key, so button 0 has to sit exactly at
        // TRANSP_BUTTON_0, and so on up to 5.
        for (int i = 0; i < 6; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "TRANSP_BUTTON_%d", i);
            win::RECT r;
            ASSERT_TRUE(GetSkinRect("TRANSPORT_CONTROL", key, r, 1, 1));
            EXPECT_TRUE(transport->Button(i).isVisible()) << i;
            // RECT stores its right and bottom edges while QRect takes a width and a height, hence
            // the subtractions.
            EXPECT_EQ(transport->Button(i).geometry(), QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
        }
        EXPECT_TRUE(transport->CutButton().isVisible());
        EXPECT_EQ(transport->Button(1).toolTip(), "Fast forward (Ctrl + right arrow)");

        // Handles pending layout and paint events before the window is grabbed.
        QCoreApplication::processEvents();
        QImage shot = transport->grab().toImage();
        // QImage::save does not create folders; create_directories accepts one that is already
        // there.
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/transport-window.png"));
    }

    TEST_F(TransportWndTest, SliderFollowsTheProjectPositionOverTheArrangement)
    {
        CTransport* transport = ShowTransportWindow(host);
        ASSERT_NE(transport, nullptr);

        // No objects: the arrangement ends at 0 and the slider stays.
        transport->Slider().SetPosQuiet(123);
        // With an arrangement length of 0 there is nothing to divide by, so the position is
        // ignored. 123 is neither end of the slider, so a reset to 0 or a jump to 1000 would show.
        ShowTransportPosition(project, 44100);
        EXPECT_EQ(transport->Slider().GetPos(), 123);

        AddObject(0, 88200);
        struct Row {
            int32_t position;
            int slider;
        };
        // trunc(position x 1000 / 88200)
        const Row rows[] = { { 0, 0 }, { 44100, 500 }, { 88199, 999 }, { 88200, 1000 }, { 30000, 340 } };
        // 88199 tells truncation from rounding: 88199 x 1000 / 88200 is 999.99, which has to give
        // 999. 30000 gives 340.1, hence 340.
        for (const Row& row : rows) {
            ShowTransportPosition(project, row.position);
            EXPECT_EQ(transport->Slider().GetPos(), row.slider) << row.position;
        }
        SetTransportPositionText("00:00:01:00");
        EXPECT_EQ(transport->PositionText().Text(), "00:00:01:00");
    }

    // The main window's position display: the slider and the time text of
    // the transport follow the position, in the project's time format (bars
    // and beats counted from one at 120 beats a minute, time codes with the
    // flags 4).
    TEST_F(TransportWndTest, CursorPositionShowsInTheTransport)
    {
        CTransport* transport = ShowTransportWindow(host);
        ASSERT_NE(transport, nullptr);
        AddObject(0, 88200);
        project->timeFormat = 3;
        // 44100 samples are one second here: half of the 88200 long arrangement, so 500 on the
        // slider, and one second with no frames left over in the text.
        ShowCursorPosition(project, 44100);
        EXPECT_EQ(transport->Slider().GetPos(), 500);
        EXPECT_EQ(transport->PositionText().Text(), "00:00:01:00");
        project->timeFormat = 6;
        // At 120 beats a minute a beat lasts half a second, 22050 samples, so 88200 is four full
        // beats. Counted from one, that is the first beat of bar 2.
        ShowCursorPosition(project, 88200);
        EXPECT_EQ(transport->Slider().GetPos(), 1000);
        EXPECT_EQ(transport->PositionText().Text(), "002:1:000");
        ShowCursorPosition(nullptr, 0);
        EXPECT_EQ(transport->PositionText().Text(), "002:1:000") << "no project, nothing shown";
    }

    // A start presses the play button (looped playback) and releases stop; a
    // stop the other way round. Without the window nothing happens.
    TEST_F(TransportWndTest, PlayAndStopShowOnTheButtons)
    {
        // Both calls come before the window exists and must simply return. The buttons are checked
        // as released after it is shown, so these calls may not be remembered either.
        CheckTransportPlay();
        CheckTransportStop();
        CTransport* transport = ShowTransportWindow(host);
        ASSERT_NE(transport, nullptr);
        QV_UniButton& play = transport->Button(kTransportPlayButton);
        QV_UniButton& stop = transport->Button(kTransportStopButton);
        EXPECT_EQ(play.toolTip(), "Looped Playback (Spacebar)");
        EXPECT_EQ(stop.toolTip(), "Stop (Spacebar)");
        EXPECT_FALSE(play.LooksPressed());
        EXPECT_FALSE(stop.LooksPressed());
        CheckTransportPlay();
        EXPECT_TRUE(play.LooksPressed());
        EXPECT_FALSE(stop.LooksPressed());
        CheckTransportStop();
        EXPECT_FALSE(play.LooksPressed());
        EXPECT_TRUE(stop.LooksPressed());
        for (int i : { 0, 1, 2, 5 })
            EXPECT_FALSE(transport->Button(i).LooksPressed()) << i;
    }

    TEST_F(TransportWndTest, SliderSeeksTheStartMarkerOfTheActiveProject)
    {
        CTransport* transport = ShowTransportWindow(host);
        ASSERT_NE(transport, nullptr);
        AddObject(0, 88200);

        // The end of the slider is the end of the arrangement.
        SeekFromTransport(1000, false);
        // 88200 is exactly 50 frames of 1764 samples, so snapping leaves it alone. The marker "S"
        // and the start of the marked range have to move together.
        EXPECT_EQ(GetCursorEntryPos(project, "S"), 88200);
        EXPECT_EQ(project->markedRange.start, 88200);

        // The slider's own change message, by its id only: 200 thousandths
        // are 17640 samples, ten frames at 25 fps; 210 thousandths (18522)
        // snap to the nearest frame, 18 522 / 1764 = 10.5 frames -> 11.
        transport->sendMessage(UM_FADER_HCHANGED, kTransportSliderId, 210);
        // 11 frames x 1764 samples are 19404; the half frame goes up.
        EXPECT_EQ(GetCursorEntryPos(project, "S"), 19404);
        transport->sendMessage(UM_FADER_HCHANGED, kTransportSliderId, 200);
        EXPECT_EQ(GetCursorEntryPos(project, "S"), 17640);
        // Under the slider's own id 750 thousandths would seek near sample 66150, so the unchanged
        // marker shows that the id is checked.
        transport->sendMessage(UM_FADER_HCHANGED, kTransportSliderId + 1, 750);
        EXPECT_EQ(GetCursorEntryPos(project, "S"), 17640);
        // Releasing the slider only scrolls.
        transport->sendMessage(UM_FADER_DRAGEND, kTransportSliderId, 900);
        // 900 thousandths would be sample 79380; the marker stays at the last real seek.
        EXPECT_EQ(GetCursorEntryPos(project, "S"), 17640);

        // Without an active project nothing moves.
        host.active = nullptr;
        // Only the host's answer is null. The project itself is still open, so its marker can be
        // read to show that it did not move.
        SeekFromTransport(500, false);
        EXPECT_EQ(GetCursorEntryPos(project, "S"), 17640);
    }

    TEST_F(TransportWndTest, ClosingRequestsDoNotCloseIt)
    {
        CTransport* transport = ShowTransportWindow(host);
        ASSERT_NE(transport, nullptr);
        QCoreApplication::processEvents();
        ASSERT_TRUE(transport->isVisible());
        // QWidget::close returns false when the widget ignores the close event. The message on the
        // next line asks for the same by the other route.
        EXPECT_FALSE(transport->close());
        transport->sendMessage(ui::WM_CLOSE);
        QCoreApplication::processEvents();
        EXPECT_TRUE(transport->isVisible());
        EXPECT_EQ(TransportWindow(), transport);
    }

    TEST_F(TransportWndTest, SitsBelowADockedMonitorAndKeepsItsPlaceOtherwise)
    {
        // The left edge and the top come from the monitor's left and bottom edges, the size from
        // the scaled skin: 624 x 0.75 = 468 and 72 x 0.75 = 54. The monitor's own width of 400
        // does not limit it.
        const win::RECT r = CalcTransportRect({ 10, 48, 410, 360 }, 624, 72, 0.75, 0.75);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 360);
        EXPECT_EQ(r.right, 10 + 468);
        EXPECT_EQ(r.bottom, 360 + 54);

        host.docked = true;
        CTransport* transport = ShowTransportWindow(host);
        ASSERT_NE(transport, nullptr);
        EXPECT_EQ(transport->geometry(), QRect(0, 360, host.skin.background.GetWidth(), host.skin.background.GetHeight()));
        // Showing returns null while a window exists, so the docked one has to be destroyed before
        // the second case.
        DestroyTransportWindow();
        EXPECT_EQ(TransportWindow(), nullptr);

        host.docked = false;
        transport = ShowTransportWindow(host);
        ASSERT_NE(transport, nullptr);
        // The host still fills in the monitor rectangle, but undocked it must not move the window
        // down to 360.
        EXPECT_EQ(transport->pos(), QPoint(0, 0));
    }

} // namespace
} // namespace shell
