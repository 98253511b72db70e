// The window and interface commands: the layout state machine of the main
// window driven through the document's command table, their check marks,
// and the switches of "Flags2" and "TimeWindowFlags".

#include "editing/WindowCommands.h"

#include "editing/DocumentCommands.h"
#include "editing/DocumentWindowService.h"
#include "editing/EditingServices.h"
#include "editing/ObjectDrag.h"
#include "editing/ObjectMouse.h"
#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/services/EditingService.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    // The windows as the commands see them: which are shown, and what was
    // asked of them.
    class LayoutWindows : public DocumentWindowService {
    public:
        bool HasMonitorWindow() override { return hasMonitor; }
        bool HasMediaPool() override { return hasMediaPool; }
        void ShowMonitorWindow(bool show) override { monitorShown = show; }
        void ShowMediaPool(bool show) override { mediaPoolShown = show; }
        // Keeps only the last request, so a test sees the final placement and not how many
        // placements led to it.
        void PlaceChildWindowsFor(bool standard) override { placedStandard = standard; }
        // Counted because the call carries no argument to record; tests compare the count before
        // and after.
        void ArrangeChildWindows() override { ++arranged; }
        void ApplyTooltips(bool on) override { tooltips = on; }
        bool CanOpenWebAddresses() override { return true; }
        // Records the address and reports success, so no browser is started and the order of
        // openings can be checked.
        bool OpenWebAddress(const std::string& address) override
        {
            opened.push_back(address);
            return true;
        }
        std::string SkinDescriptionFile() override { return skinFile; }

        // The shown flags and placedStandard start out matching the standard layout, the state
        // that SetUp resets WindowLayout() to. A test may clear hasMonitor to act as a desktop
        // lacking that window.
        bool hasMonitor = true;
        bool hasMediaPool = true;
        bool monitorShown = true;
        bool mediaPoolShown = true;
        bool placedStandard = true;
        bool tooltips = false;
        int arranged = 0;
        std::string skinFile;
        std::vector<std::string> opened;
    };

    constexpr uint32_t kFullSize = 33587;
    constexpr uint32_t kMonitor = 59399;
    // A second id for the monitor command; the table checks that pressing it twice ends in the
    // same state as kMonitor twice.
    constexpr uint32_t kMonitorButton = 33798;
    constexpr uint32_t kMediaPool = 33588;

    class WindowCommandsTest : public testing::SlideshowPlacingTest {
    protected:
        void SetUp() override
        {
            SlideshowPlacingTest::SetUp();
            Settings().Flags = 0x2000183;
            // The layout state is shared by the whole program, so it is reset here and again in
            // TearDown; otherwise each case would start from where the previous one stopped.
            WindowLayout() = {};
            // Registered before the document is opened, so any window calls made while opening
            // already reach the recording object.
            RegisterDocumentWindowService(&windows);
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.name = "Layout.DSQ";
            // The request is handed over through a global that points to a local. It has to be set
            // before OpenNewDocument and cleared before SetUp returns, or it would dangle. The
            // clearing comes ahead of the assertions, because a failing ASSERT leaves the function
            // at once.
            GlobalNewProjekt = &info;
            Editing().OpenNewDocument();
            project = GlobalCreatedProjekt;
            GlobalNewProjekt = nullptr;
            GlobalCreatedProjekt = nullptr;
            ASSERT_NE(project, nullptr);
            document = FindDocumentOf(project);
            ASSERT_NE(document, nullptr);
        }
        void TearDown() override
        {
            // The service is a member of this fixture, so it is unregistered before the fixture
            // goes away. The projects are then closed with no window service present.
            RegisterDocumentWindowService(nullptr);
            WindowLayout() = {};
            EXPECT_TRUE(CloseAllProjekts());
            SlideshowPlacingTest::TearDown();
        }
        // Only a check value of exactly 1 counts as checked; any other value reads as unchecked.
        bool Checked(uint32_t id) { return QueryDocumentCommand(*document, id).check == 1; }

        LayoutWindows windows;
        ui::ScriptedRequesters requesters;
        ProjektInfo* project = nullptr;
        CRud4Doc* document = nullptr;
    };

    // One row: the commands sent in order from the standard layout, then the state expected after
    // the last of them. States in between are not compared.
    struct LayoutCase {
        const char* name;
        std::vector<uint32_t> commands;
        int32_t layout;
        // Set when hiding a window took the layout out of standard, so that showing it again can
        // bring standard back instead of full size.
        bool returnToStandard;
        bool monitorShown;
        bool mediaPoolShown;
    };

    // In the layout column 2 goes with the monitor shown and 4 with the media pool shown; the
    // remaining 1 is present only in the standard value 7. Full size thus gives 7 - 1 = 6. Hiding
    // the monitor from standard gives 4 and sets returnToStandard, so a second press restores 7.
    // Hiding it from full size also gives 4 but leaves the flag false, so the second press stops
    // at 6.
    const LayoutCase kLayoutCases[] = {
        { "FullSizeShowsBoth", { kFullSize }, 6, false, true, true },
        { "FullSizeAndBack", { kFullSize, kFullSize }, 7, false, true, true },
        { "MonitorFromStandardLeavesIt", { kMonitor }, 4, true, false, true },
        { "MonitorTwiceReturnsToStandard", { kMonitor, kMonitor }, 7, false, true, true },
        { "MonitorButtonIsTheMonitorCommand", { kMonitorButton, kMonitorButton }, 7, false, true, true },
        { "MonitorHiddenInFullSizeClearsTheFlag", { kFullSize, kMonitor }, 4, false, false, true },
        { "MonitorShownAgainStaysFullSize", { kFullSize, kMonitor, kMonitor }, 6, false, true, true },
        { "MediaPoolFromStandard", { kMediaPool }, 2, true, true, false },
        { "MediaPoolTwiceReturnsToStandard", { kMediaPool, kMediaPool }, 7, false, true, true },
        { "BothHiddenFromStandardThenMonitor", { kMonitor, kMediaPool, kMonitor }, 2, false, true, false },
        { "FullSizeFromMonitorHiddenShowsItAgain", { kMonitor, kFullSize }, 7, true, true, true },
    };

    // Joins the fixture with the parameter interface, so every row gets its own SetUp, document
    // and TearDown.
    class WindowLayoutTable : public WindowCommandsTest, public ::testing::WithParamInterface<LayoutCase> { };

    TEST_P(WindowLayoutTable, CommandsMoveTheLayoutState)
    {
        const LayoutCase& c = GetParam();
        for (uint32_t id : c.commands)
            EXPECT_TRUE(DispatchDocumentCommand(*document, id)) << id;
        EXPECT_EQ(WindowLayout().layout, c.layout);
        EXPECT_EQ(WindowLayout().returnToStandard, c.returnToStandard);
        EXPECT_EQ(windows.monitorShown, c.monitorShown);
        EXPECT_EQ(windows.mediaPoolShown, c.mediaPoolShown);
        // The windows must have been told the same thing as the state says: standard placement for
        // the standard layout, the other one for anything else.
        EXPECT_EQ(windows.placedStandard, c.layout == kStandardLayout);
        // The check marks follow the state.
        EXPECT_EQ(Checked(kFullSize), c.layout != kStandardLayout);
        EXPECT_EQ(Checked(kMonitor), (c.layout & kLayoutMonitorShown) != 0);
        EXPECT_EQ(Checked(kMediaPool), (c.layout & kLayoutMediaPoolShown) != 0);
    }

    // The row name becomes part of the test name, so it has to be unique and made of letters and
    // digits only.
    INSTANTIATE_TEST_SUITE_P(Layout, WindowLayoutTable, ::testing::ValuesIn(kLayoutCases),
                             [](const auto& info) { return std::string(info.param.name); });

    TEST_F(WindowCommandsTest, WithoutAMonitorTheMonitorCommandOnlyArrangesAndSaysWhy)
    {
        windows.hasMonitor = false;
        const CommandState state = QueryDocumentCommand(*document, kMonitor);
        EXPECT_FALSE(state.enabled);
        EXPECT_FALSE(state.reason.empty());
        // Opening the document may already have arranged the windows, so only the difference
        // counts.
        const int arranged = windows.arranged;
        // Called directly, since the query above reports the command as disabled. The layout must
        // stay standard, with no return pending, because there was nothing to hide.
        ToggleMonitorWindow(project);
        EXPECT_EQ(windows.arranged, arranged + 1);
        EXPECT_EQ(WindowLayout().layout, kStandardLayout);
        EXPECT_FALSE(WindowLayout().returnToStandard);
    }

    TEST_F(WindowCommandsTest, SwitchesFlipTheirBitsAndTheirChecks)
    {
        // Both Flags2 switches start set and the time window switch starts clear, so the loop
        // covers flipping in both directions.
        Settings().Flags2 = 0x1000028;
        Settings().TimeWindowFlags = 2;
        struct Switch {
            uint32_t id;
            // Points into the live settings, so reading through it after the dispatch sees the new
            // value.
            int32_t* word;
            int32_t bit;
        };
        const Switch switches[] = {
            { 33473, &Settings().Flags2, kFlags2ToolTips },
            { 33576, &Settings().TimeWindowFlags, kTimeWindowShown },
            { 33489, &Settings().Flags2, kFlags2DirectSound },
        };
        for (const Switch& s : switches) {
            SCOPED_TRACE(s.id);
            const bool before = (*s.word & s.bit) != 0;
            EXPECT_EQ(Checked(s.id), before);
            EXPECT_TRUE(DispatchDocumentCommand(*document, s.id));
            EXPECT_EQ((*s.word & s.bit) != 0, !before);
            EXPECT_EQ(Checked(s.id), !before);
        }
        // The other bits stay.
        EXPECT_EQ(Settings().Flags2, 0x1000000);
        // The bit that was already there is kept: 2 with the switch's bit 1 added gives 3.
        EXPECT_EQ(Settings().TimeWindowFlags, 3);
        EXPECT_FALSE(windows.tooltips);
    }

    TEST_F(WindowCommandsTest, WebLinksOpenTheSkinsAddressOrTheirOwn)
    {
        const std::filesystem::path skin = std::filesystem::path(dir) / "Surface.ini";
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before a command reads it.
        std::ofstream(skin) << "[WEB]\nBrevantHome=https://brevant.example/photos\n";
        windows.skinFile = skin.string();
        EXPECT_TRUE(QueryDocumentCommand(*document, 33701).enabled);
        // Addresses are recorded in dispatch order, so opened[0] to opened[2] belong to 33701,
        // 33702 and 33703. The skin file has an entry for the second alone; the other two fall
        // back to their defaults.
        for (uint32_t id : { 33701u, 33702u, 33703u })
            EXPECT_TRUE(DispatchDocumentCommand(*document, id));
        ASSERT_EQ(windows.opened.size(), 3u);
        EXPECT_EQ(windows.opened[0], DefaultWebAddress("OrvelHome"));
        EXPECT_EQ(windows.opened[1], "https://brevant.example/photos");
        EXPECT_EQ(windows.opened[2], DefaultWebAddress("VelnetHome"));
        // Guards against both lookups yielding one shared default, which the comparisons above
        // would not notice.
        EXPECT_NE(windows.opened[0], windows.opened[2]);
    }

    TEST_F(WindowCommandsTest, ProjectAndProgramSwitchesFlipOneBitEach)
    {
        // Each word starts with other bits set, to show that they survive: 0x800 becomes 0x840 by
        // bit 0x40, and 0x3 becomes 0x13 by bit 0x10. A second dispatch takes the same bit out
        // again.
        Settings().Flags3 = 0x800;
        project->playbackWord = 0x3;
        EXPECT_TRUE(DispatchDocumentCommand(*document, 33617));
        EXPECT_EQ(Settings().Flags3, 0x840);
        EXPECT_TRUE(DispatchDocumentCommand(*document, 33022));
        EXPECT_EQ(project->playbackWord, 0x13);
        EXPECT_TRUE(DispatchDocumentCommand(*document, 33617));
        EXPECT_TRUE(DispatchDocumentCommand(*document, 33022));
        EXPECT_EQ(Settings().Flags3, 0x800);
        EXPECT_EQ(project->playbackWord, 0x3);
        Settings().Flags3 = 0;
    }

    TEST_F(WindowCommandsTest, FrameSelectionIsArmedOnceUntilTheRelease)
    {
        // The drag state is shared as well, so the test sets its own starting point.
        DragState().frameSelection = false;
        EXPECT_TRUE(QueryDocumentCommand(*document, 33041).enabled);
        EXPECT_TRUE(DispatchDocumentCommand(*document, 33041));
        EXPECT_TRUE(DragState().frameSelection);
        EXPECT_FALSE(QueryDocumentCommand(*document, 33041).enabled) << "armed already";
        // The mouse release disarms the selection, and that makes the command available again.
        ObjectMouseUp(project, 0, 0, 0);
        EXPECT_FALSE(DragState().frameSelection);
        EXPECT_TRUE(QueryDocumentCommand(*document, 33041).enabled);
    }

    TEST_F(WindowCommandsTest, SlideshowItemsBeyondTheLastCountAsTheLast)
    {
        // Just one project is open, so index 0 is also the last and index 99 falls back to it. The
        // command ids behave alike: 24099 is 24000 + 99 and shows the same check mark as 24000.
        EXPECT_EQ(SlideshowByIndex(0), project);
        EXPECT_EQ(SlideshowByIndex(99), project);
        EXPECT_EQ(QueryDocumentCommand(*document, 24000).check, 1);
        EXPECT_EQ(QueryDocumentCommand(*document, 24099).check, 1);
    }

    TEST_F(WindowCommandsTest, WithoutADesktopWebLinksAreDisabledWithAReason)
    {
        // Takes away the service that SetUp registered; the command must then be disabled and
        // still give a reason, not fail on the missing service.
        RegisterDocumentWindowService(nullptr);
        const CommandState state = QueryDocumentCommand(*document, 33702);
        EXPECT_FALSE(state.enabled);
        EXPECT_FALSE(state.reason.empty());
    }

}  // namespace
}  // namespace vistrel
