// The default skin holds every rectangle the windows ask for: the keys are
// not listed by hand but recorded while the program starts (main window,
// tool bar, monitor, transport, arranger view of the new slideshow), on a
// large and on a small screen, whose storyboard reads its own section.

#include "controls/SkinFiles.h"
#include "controls/tests/SkinTestSupport.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/Profile.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/ScreenMetrics.h"
#include "shell/tests/ProgramInProcess.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

using KeyBinding = std::pair<std::string, std::string>;

struct Asked {
    std::set<KeyBinding> found;
    std::set<KeyBinding> missing;
};

// Starts the program on a `width` x `height` screen and records every
// rectangle the skin lookups asked for until the main window stands.
Asked AskedWhileStarting(int width, int height)
{
    Asked asked;
    vistrel::SetSkinRectObserver([&](const char* section, const char* key, bool found) {
        (found ? asked.found : asked.missing).insert({ section, key });
    });
    vistrel::ScreenInfo screen;
    screen.width = width;
    screen.height = height;
    screen.workArea = { 0, 0, width, height };
    ui::ScriptedRequesters requesters;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess(screen, {}, [](vistrel::CMainFrame&) {}), 0);
    vistrel::SetSkinRectObserver({});
    EXPECT_TRUE(requesters.Shown().empty()) << requesters.Shown().front().text;
    return asked;
}

TEST(DefaultSkin, HoldsEveryRectangleTheStartingWindowsAskFor)
{
    vistrel::testing::ProgramHome home;
    std::string const ini = (vistrel::SkinFolder() / "Surface.ini").string();
    for (auto [width, height] : { std::pair { 1280, 800 }, std::pair { 800, 600 } }) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Asked const asked = AskedWhileStarting(width, height);
        // The recording reaches the main window's tool bar, the monitor, the
        // transport and the arranger view.
        for (const char* section : { "MAINFRAME", "VIDEO_MONITOR", "TRANSPORT_CONTROL", "ARRANGER" }) {
            bool seen = false;
            for (const KeyBinding& key : asked.found)
                seen = seen || key.first == section;
            EXPECT_TRUE(seen) << section;
        }
        EXPECT_TRUE(asked.found.count(
            { width < 1024 ? "ARRANGEMENT_OBJECT_800x600" : "ARRANGEMENT_OBJECT", "SLIDE_FRAME" }));
        EXPECT_GT(asked.found.size(), 50u);
        // A section's offset is optional: a section without one is laid out
        // as it stands.
        for (const KeyBinding& key : asked.missing)
            if (key.second != "SectionOffset")
                ADD_FAILURE() << "the default skin lacks " << key.first << "/" << key.second;
        // Each key is in the skin's layout file with a value.
        for (const KeyBinding& key : asked.found) {
            char value[128];
            EXPECT_GT(win::GetPrivateProfileString(
                          key.first.c_str(), key.second.c_str(), "", value, sizeof value, ini.c_str()),
                0u)
                << key.first << "/" << key.second;
        }
    }
}

} // namespace
