// The simple and the expert interface of a slideshow window: which header
// buttons show, where the sound button goes, and which display the
// slideshow takes.

#include "shell/mainframe/InterfaceMode.h"

#include "controls/SkinFiles.h"
#include "editing/EditingServices.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/EditingService.h"
#include "engine/services/ShellService.h"
#include "shell/arranger/ObjectDrawing.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/ArrangerLayout.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ArrangerViewServices.h"
#include "platform/gdi/GdiObjects.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>

#include <memory>
#include <vector>

namespace shell {
namespace {

    using namespace vistrel;

    constexpr int kToolsCommand = 33819;
    constexpr int kSound = 33818;
    constexpr int kExpert = 33799;
    constexpr int kEditButtons[8] = { 32968, 32969, 33812, 33813, 33814, 33076, 32949, 33079 };

    // Frees what the drawing keeps of tracks and objects, as the main
    // window's service does in the program.
    struct DrawingRelease : ShellService {
        void FreeObjectDrawing(PlayListEntry& entry) override { FreeObjectImageCache(entry); }
        void FreeTrackDrawing(SampleInfo& track) override { FreeTrackDrawState(track); }
    };

    class InterfaceModeTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            RegisterEditingServices();
            RegisterShellService(&release);
            Settings().DisplayFlagTable[0] = 0x55;
            Settings().DisplayFlagTable[1] = 0x113;
            Settings().DisplayFlagTable[2] = 0x53;
            Settings().Flags2 = 0;
            SkinFolder();
            ASSERT_TRUE(CutArrangerSkin(skin));
            Engine()->defaultArrangerMode = 3;
            project = NewSlideshow(0);
            ASSERT_NE(project, nullptr);
            ASSERT_NE(project->arrangerMode, 0);
            view = std::make_unique<CRud4View>(FindDocumentOf(project), &skin);
            view->resize(1100, 500);
            view->OnInitialUpdate();
            view->show();
            QCoreApplication::processEvents();
            ASSERT_EQ(view->HeaderControlsMade(), kHeaderControlCount);
        }
        void TearDown() override
        {
            view.reset();
            Settings().Flags2 = 0;
            CurrentProjekt = nullptr;
            project->changeCounter = 0;
            EXPECT_TRUE(CloseAllProjekts());
            RegisterEditingService(nullptr);
            ExitEngine();
            RegisterShellService(nullptr);
        }

        bool Shown(int id) { return view->HeaderControl(id)->isVisible(); }

        // Pairs of shown header controls that cover each other.
        std::vector<std::pair<int, int>> Overlaps()
        {
            std::vector<std::pair<int, int>> pairs;
            const auto& controls = HeaderControls();
            for (size_t a = 0; a < controls.size(); ++a)
                for (size_t b = a + 1; b < controls.size(); ++b) {
                    QWidget* first = view->HeaderControl(controls[a].id);
                    QWidget* second = view->HeaderControl(controls[b].id);
                    if (first->isVisible() && second->isVisible()
                        && first->geometry().intersects(second->geometry()))
                        pairs.push_back({ controls[a].id, controls[b].id });
                }
            return pairs;
        }

        DrawingRelease release;
        ArrangerSkin skin;
        ProjektInfo* project = nullptr;
        std::unique_ptr<CRud4View> view;
    };

    TEST_F(InterfaceModeTest, ExpertShowsTheEditButtonsAndTheTimeline)
    {
        SetSimpleInterface();
        SetExpertInterface();
        EXPECT_EQ(Settings().Flags2 & kFlags2SimpleInterface, 0);
        auto* expert = dynamic_cast<QV_UniButton*>(view->HeaderControl(kExpert));
        ASSERT_NE(expert, nullptr);
        EXPECT_TRUE(expert->IsChecked());
        EXPECT_FALSE(Shown(kToolsCommand));
        for (int id : kEditButtons)
            EXPECT_TRUE(Shown(id)) << id;
        EXPECT_TRUE(Shown(kSound));
        EXPECT_EQ(view->HeaderControl(kSound)->geometry().right() + 1,
                  view->HeaderControl(kExpert)->geometry().left() - 3);
        EXPECT_EQ(Overlaps(), (std::vector<std::pair<int, int>> {}));
        EXPECT_EQ(project->displayType, 0) << "the expert works on the timeline";
        EXPECT_EQ(Settings().ProjectDrawMode, 0) << "new slideshows open the same way";
    }

    TEST_F(InterfaceModeTest, SimpleShowsToolsAndTheStoryboard)
    {
        SetExpertInterface();
        SetSimpleInterface();
        EXPECT_NE(Settings().Flags2 & kFlags2SimpleInterface, 0);
        EXPECT_FALSE(dynamic_cast<QV_UniButton*>(view->HeaderControl(kExpert))->IsChecked());
        EXPECT_TRUE(Shown(kToolsCommand));
        for (int id : kEditButtons)
            EXPECT_FALSE(Shown(id)) << id;
        EXPECT_TRUE(Shown(kSound));
        EXPECT_EQ(view->HeaderControl(kSound)->geometry().right() + 1,
                  view->HeaderControl(kExpert)->geometry().left() - view->HeaderControl(kToolsCommand)->width() - 6);
        EXPECT_EQ(Overlaps(), (std::vector<std::pair<int, int>> {}));
        EXPECT_EQ(project->displayType, 1) << "the simple interface is the storyboard";
    }

    TEST_F(InterfaceModeTest, ToggleFlipsTheModeAndTheExpertButtonToo)
    {
        SetExpertInterface();
        ToggleInterfaceMode();
        EXPECT_NE(Settings().Flags2 & kFlags2SimpleInterface, 0);
        EXPECT_TRUE(Shown(kToolsCommand));
        // The expert button's click reaches the view's command.
        view->sendMessage(ui::WM_COMMAND, ui::MAKEWPARAM(kExpert, QVN_CLICKED), 0);
        EXPECT_EQ(Settings().Flags2 & kFlags2SimpleInterface, 0);
        EXPECT_FALSE(Shown(kToolsCommand));
    }

    TEST_F(InterfaceModeTest, ToggleStoryboardSwitchesOnlyWithTheArrangerMode)
    {
        SetExpertInterface();
        ASSERT_EQ(project->displayType, 0);
        // Without the arranger mode the display stays as it is.
        const int32_t mode = project->arrangerMode;
        project->arrangerMode = 0;
        ToggleStoryboard(project);
        EXPECT_EQ(project->displayType, 0);
        project->arrangerMode = mode;
        ToggleStoryboard(project);
        EXPECT_EQ(project->displayType, 1);
        ToggleStoryboard(project);
        EXPECT_EQ(project->displayType, 0);
    }

    // The header on a small screen (its controls anchored further left) and
    // the caption "Active slideshow:" before the title box: nothing covers
    // anything in either interface.
    TEST_F(InterfaceModeTest, SmallScreenHeaderAndCaptionLeaveEachOtherRoom)
    {
        struct SmallScreen : ArrangerViewServices {
            double GetScreenScale() override { return 800.0 / 1024.0; }
        } small;
        for (bool smallScreen : { false, true }) {
            RegisterArrangerViewServices(smallScreen ? &small : nullptr);
            view = std::make_unique<CRud4View>(FindDocumentOf(project), &skin);
            view->resize(smallScreen ? 780 : 1100, 500);
            view->OnInitialUpdate();
            view->show();
            QCoreApplication::processEvents();
            for (bool simple : { true, false }) {
                simple ? SetSimpleInterface() : SetExpertInterface();
                EXPECT_EQ(Overlaps(), (std::vector<std::pair<int, int>> {})) << smallScreen << simple;
            }
            win::RECT caption;
            ASSERT_TRUE(GetSkinRect("ARRANGER", smallScreen ? "EDIT_MOVIE_TEXT_800x600" : "EDIT_MOVIE_TEXT", caption,
                                    1, 1));
            gdi::LogFont font;
            font.faceName = "Arial";
            font.height = smallScreen ? -14 : -16;
            font.weight = gdi::FW_MEDIUM;
            const int width = QFontMetrics(gdi::MakeFont(font)).horizontalAdvance(QStringLiteral("Active slideshow:"));
            EXPECT_LT(caption.left + width, view->HeaderControl(1203)->geometry().left()) << smallScreen;
            RegisterArrangerViewServices(nullptr);
        }
    }

} // namespace
} // namespace shell
