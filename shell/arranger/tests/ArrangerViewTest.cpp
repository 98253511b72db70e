/*
 * Drives a CRud4View over a new slideshow and checks its track layout, its header controls and how
 * it passes on a play command. The fixture starts the engine, registers the services and creates
 * the project; a test then sets whatever the first layout should see and calls MakeView. Results
 * are read back from the tracks' views entries, the recorded service calls and the header
 * controls. TearDown takes the set-up apart again, beginning with the view.
 */
#include "platform/testing/TestPaths.h"
#include "shell/arranger/ArrangerView.h"

#include "controls/SkinFiles.h"
#include "editing/EditingServices.h"
#include "editing/RangesTrackViews.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"
#include "shell/arranger/ArrangerViewServices.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace shell {
namespace {

    using namespace vistrel;

    struct RecordingServices : ArrangerViewServices {
        // Zero stays reserved for "never called", so a test can tell a missing call from either
        // mode.
        void ApplyInterfaceMode(CRud4View&, bool simple) override { modeApplied = simple ? 1 : 2; }
        void PlaceViewControls(ProjektInfo*, int view, const ViewControlPlaces& p) override
        {
            // Only view 0 is kept; a later call for another view would otherwise overwrite the
            // places under test.
            if (view == 0)
                places = p;
        }
        void PaintProjektViews(ProjektInfo*, gdi::DeviceContext&, int) override { ++paints; }
        int modeApplied = 0;
        int paints = 0;
        ViewControlPlaces places {};
    };

    class ArrangerViewTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            RegisterEditingServices();
            RegisterArrangerViewServices(&services);
            // The display types' flag words as the program sets them.
            Settings().DisplayFlagTable[0] = 0x55;
            Settings().DisplayFlagTable[1] = 0x113;
            Settings().DisplayFlagTable[2] = 0x53;
            SkinFolder();
            ASSERT_TRUE(CutArrangerSkin(skin));
            project = NewSlideshow(0);
            ASSERT_NE(project, nullptr);
            document = FindDocumentOf(project);
            ASSERT_NE(document, nullptr);
        }
        void TearDown() override
        {
            // The view goes first, while the services, skin, document and project it was built on
            // still exist.
            view.reset();
            RegisterArrangerViewServices(nullptr);
            CurrentProjekt = nullptr;
            project->changeCounter = 0;
            EXPECT_TRUE(CloseAllProjekts());
            RegisterEditingService(nullptr);
            ExitEngine();
        }

        SampleInfo* Track(int i)
        {
            // The cast relies on the list node lying at the very start of SampleInfo.
            return reinterpret_cast<SampleInfo*>(NodeAtIndex(&project->tracks, project->trackCount, i));
        }

        // The size is set before OnInitialUpdate so that the first layout already works with it.
        // Running the event loop afterwards delivers the pending resize and show events before a
        // test reads any result.
        void MakeView(int width, int height)
        {
            view = std::make_unique<CRud4View>(document, &skin);
            view->resize(width, height);
            view->OnInitialUpdate();
            view->show();
            QCoreApplication::processEvents();
        }

        RecordingServices services;
        ArrangerSkin skin;
        ProjektInfo* project = nullptr;
        CRud4Doc* document = nullptr;
        std::unique_ptr<CRud4View> view;
    };

    TEST_F(ArrangerViewTest, LaysOutTheVisibleTracksOnEverySize)
    {
        project->displayType = 0; // timeline
        project->arrangerMode = 0;
        project->firstVisibleTrack[0] = 0;
        project->trackSpan[0] = 3;
        MakeView(800, 386);
        EXPECT_EQ(project->view, view.get());
        // 51 above the tracks and 35 below leave 386 - 86 = 300, which is 100 for each of the
        // three tracks.
        EXPECT_EQ(view->TrackHeight(), 100);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Track(i)->views[0][kViewTop], 51 + 100 * i) << i;
            EXPECT_EQ(Track(i)->views[0][kViewHeight], 100) << i;
            EXPECT_EQ(Track(i)->views[0][kViewLeft], 14);
            EXPECT_EQ(Track(i)->views[0][kViewWidth], 800 - 15 - 14);
        }
        EXPECT_EQ(services.places.overviewBar.top, 386 - 35);

        // A new size lays everything out again: four tracks in 300 - 86.
        project->trackSpan[0] = 4;
        view->resize(800, 300);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->TrackHeight(), 54); // 214 / 4 = 53.5 -> 54
        // The last track takes what rounding leaves: 214 - 162 = 52, so the tracks end at 265,
        // exactly 35 above the bottom.
        EXPECT_EQ(Track(3)->views[0][kViewHeight], 214 - 3 * 54);
        EXPECT_EQ(Track(3)->views[0][kViewTop], 51 + 3 * 54);

        // The storyboard display: the first row takes the view, zoom hides.
        project->displayType = 1;
        // Changing displayType moves nothing by itself, and with no resize here the layout has to
        // be asked for.
        view->LayoutTrackViews();
        EXPECT_EQ(Track(0)->views[0][kViewHeight], 214);
        EXPECT_EQ(Track(1)->views[0][kViewHeight], 0);
        // Equal top and bottom make an empty rectangle, which is how the hidden zoom button shows
        // up.
        EXPECT_EQ(services.places.zoomIn.bottom, services.places.zoomIn.top);
    }

    TEST_F(ArrangerViewTest, BuildsTheHeaderAndAppliesTheInterfaceMode)
    {
        MakeView(1024, 400);
        EXPECT_EQ(view->HeaderControlsMade(), kHeaderControlCount);
        EXPECT_NE(services.modeApplied, 0);
        // The expert button's right edge at 1020 - 11.
        EXPECT_EQ(view->HeaderControl(33799)->geometry().right() + 1, 1009);
        EXPECT_TRUE(view->HeaderControl(32949)->isVisible());

        QImage shot = view->grab().toImage();
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/arranger-view-frame.png"));
    }

    TEST_F(ArrangerViewTest, SkinWithoutOptimizeButtonStopsTheHeaderAfterSix)
    {
        const std::filesystem::path ini = SkinFolder() / "Surface.ini";
        std::ifstream in(ini);
        std::stringstream kept;
        std::string line;
        // rfind with position 0 matches only at the line's start, so just the lines beginning with
        // that key are dropped.
        while (std::getline(in, line))
            if (line.rfind("OPTIMIZE_BUTTON", 0) != 0)
                kept << line << "\n";
        in.close();
        const std::string original = [&] {
            std::ifstream again(ini);
            std::stringstream all;
            all << again.rdbuf();
            return all.str();
        }();
        // The temporary stream closes at the end of the statement, so the shortened file is on
        // disk before MakeView builds the header.
        std::ofstream(ini) << kept.str();
        MakeView(1024, 400);
        // The full text goes back before the checks, so later tests find the button again whatever
        // the outcome here.
        std::ofstream(ini) << original;
        EXPECT_EQ(view->HeaderControlsMade(), 6);
        // Zero means that a header cut short also never reaches the step that applies the
        // interface mode.
        EXPECT_EQ(services.modeApplied, 0);
    }

    TEST_F(ArrangerViewTest, LoopedPlayCommandGoesToThePlaybackService)
    {
        struct Playback : AudioService {
            bool StartPlayback(ProjektInfo* p, bool looped) override
            {
                played = p;
                loop = looped;
                return true;
            }
            ProjektInfo* played = nullptr;
            bool loop = false;
        } playback;
        RegisterAudioService(&playback);
        MakeView(800, 386);
        EXPECT_TRUE(view->OnCmdMsg(33313, 0));
        EXPECT_EQ(playback.played, project);
        EXPECT_TRUE(playback.loop);
        // The local object must be unregistered before it goes out of scope; Audio() then answers
        // with the default service.
        RegisterAudioService(nullptr);
        // The default says that there is no playback yet.
        EXPECT_FALSE(Audio().StartPlayback(project, true));
    }

} // namespace
} // namespace shell
