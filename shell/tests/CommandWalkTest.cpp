// Every command a user can reach from the main window's menus, its object
// popups and its accelerator table has somewhere to go in the running
// program: the document's table with an operation (never a row that says
// the operation is not there), the main window or the application, or the
// arranger view's own commands.

#include "controls/tests/SkinTestSupport.h"
#include "editing/DocumentCommands.h"
#include "resources/Accelerators.h"
#include "resources/MainMenus.h"
#include "resources/MenuResources.h"
#include "resources/ObjectMenus.h"
#include "shell/arranger/ArrangerViewCommands.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/tests/ProgramInProcess.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

using namespace vistrel;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgramInProcess;

// Commands whose work cannot be done on this system, each with its reason
// (the README's "What Vistrel does not do" lists the same).
const std::map<uint32_t, std::string>& NotOnThisSystem()
{
    static const std::map<uint32_t, std::string> commands = {};
    return commands;
}

void Collect(const std::vector<res::MenuItem>& items, const std::string& path, std::map<uint32_t, std::string>& out)
{
    for (const res::MenuItem& item : items) {
        if (item.kind == res::MenuItem::Kind::Popup)
            Collect(item.items, path + item.text + " > ", out);
        else if (item.kind == res::MenuItem::Kind::Command && item.id != 0)
            out.emplace(item.id, path + item.text);
    }
}

TEST(CommandWalk, EveryCommandOfTheMenusAndKeysHasItsOperation)
{
    ProgramHome home;
    std::map<uint32_t, std::string> reachable;
    std::set<uint32_t> missingMenus;
    int const code = RunProgramInProcess({}, [&](CMainFrame&) {
        for (uint32_t menuId : { res::kFileMenu, res::kEditMenu, res::kEffectsMenu, res::kViewMenu, res::kHelpMenu,
                 res::kTransitionObjectMenu, res::kIntroTransitionObjectMenu, res::kEndTransitionObjectMenu,
                 res::kPictureEffectsObjectMenu }) {
            const res::MenuResource* menu = res::FindMenuResource(menuId);
            if (!menu) {
                missingMenus.insert(menuId);
                continue;
            }
            Collect(menu->items, "", reachable);
        }
        for (const res::Accelerator& key : res::MainAccelerators())
            reachable.emplace(key.command, "key " + std::to_string(key.command));
    });
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(missingMenus.empty());
    ASSERT_GT(reachable.size(), 100u);

    std::ostringstream unbound;
    for (const auto& [id, where] : reachable) {
        if (NotOnThisSystem().count(id))
            continue;
        const DocumentCommandEntry* entry = FindDocumentCommand(id);
        bool const mainFrame = MainFrameHandlesCommand(id);
        bool const view = shell::IsArrangerViewCommand(id);
        if (entry && !entry->handler && !mainFrame)
            unbound << "  " << id << " " << where << ": \"" << (entry->unavailable ? entry->unavailable : "") << "\"\n";
        else if (!entry && !mainFrame && !view)
            unbound << "  " << id << " " << where << ": no operation\n";
    }
    EXPECT_EQ(unbound.str(), "") << "commands a user reaches without their operation:\n" << unbound.str();
}

} // namespace
