// The plug-in slot menu as a model and as the QMenu a user sees: its first
// entries, the maker sub-menus and their limit, and the check mark.

#include "AudioEffects/plugins/PlugInSlotMenu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistrel {
namespace {

    std::vector<std::string> Texts(const std::vector<SlotMenuItem>& items)
    {
        std::vector<std::string> texts;
        for (const SlotMenuItem& item : items)
            texts.push_back(item.IsSeparator() ? "-" : item.text);
        return texts;
    }

    TEST(PlugInSlotMenu, NoEffectFirstReverbOnlyForTheInsertSlots)
    {
        std::vector<std::string> const names = { "Amplifier", "Delay" };
        for (int kind : { 1, 2, 3, 6 }) {
            std::vector<SlotMenuItem> const menu = BuildPlugInSlotMenu(kind, names, kSlotMenuNoEffect);
            bool const insert = kind == 3 || kind == 6;
            std::vector<std::string> const expected = insert
                ? std::vector<std::string> { "No Effect", "Reverb", "-", "Amplifier", "Delay" }
                : std::vector<std::string> { "No Effect", "Amplifier", "Delay" };
            EXPECT_EQ(Texts(menu), expected) << kind;
            EXPECT_EQ(menu[0].command, kSlotMenuNoEffect);
            EXPECT_TRUE(menu[0].checked);
            if (insert) {
                EXPECT_EQ(menu[1].command, kSlotMenuReverb);
            }
            EXPECT_EQ(menu[menu.size() - 2].command, 34602u) << "plug-in 1 is 34601 + 1";
            EXPECT_EQ(menu.back().command, 34603u);
        }
        std::vector<SlotMenuItem> const checked = BuildPlugInSlotMenu(3, names, 34603);
        EXPECT_FALSE(checked[0].checked);
        EXPECT_TRUE(checked.back().checked);
    }

    TEST(PlugInSlotMenu, MakerRunsGoIntoSubMenusOfAtMostThirty)
    {
        // 32 runs, alternating two makers, then a run of the first maker
        // again and a last plug-in of no maker.
        std::vector<std::string> names;
        for (int run = 0; run < 32; ++run) {
            std::string const maker = run % 2 ? "Waves " : "VST ";
            names.push_back(maker + std::to_string(run) + "a");
            names.push_back(maker + std::to_string(run) + "b");
        }
        names.push_back("Zither");
        std::vector<SlotMenuItem> const menu = BuildPlugInSlotMenu(1, names, 34601 + 65);
        int subMenus = 0;
        for (const SlotMenuItem& item : menu)
            subMenus += item.IsSubMenu();
        EXPECT_EQ(subMenus, kSlotMenuSubMenus);
        ASSERT_TRUE(menu[1].IsSubMenu());
        EXPECT_EQ(menu[1].text, "VST");
        ASSERT_EQ(menu[1].items.size(), 2u);
        EXPECT_EQ(menu[1].items[1].command, 34603u);
        EXPECT_EQ(menu[2].text, "Waves");
        // After the 30th sub-menu the plug-ins stand in the main menu.
        EXPECT_EQ(menu[31].text, "VST 30a");
        EXPECT_EQ(menu[31].command, 34601u + 61);
        EXPECT_EQ(menu.back().text, "Zither");
        EXPECT_TRUE(menu.back().checked);

        // The last run in list order gets its sub-menu too.
        std::vector<SlotMenuItem> const last = BuildPlugInSlotMenu(2, { "Amp", "TC Echo", "TC Hall" }, 0);
        ASSERT_EQ(last.size(), 3u);
        ASSERT_TRUE(last[2].IsSubMenu());
        EXPECT_EQ(last[2].text, "TC ");
        EXPECT_EQ(Texts(last[2].items), (std::vector<std::string> { "TC Echo", "TC Hall" }));
        // Prefixes compare with case: "tc " and "waves" begin no run.
        EXPECT_FALSE(BuildPlugInSlotMenu(2, { "tc x", "waves y" }, 0)[1].IsSubMenu());
    }

    TEST(PlugInSlotMenu, TheQMenuCarriesTheCommandIdsAndAnswersTheChoice)
    {
        std::vector<SlotMenuItem> const model = BuildPlugInSlotMenu(3, { "Amp", "TC Echo", "TC Hall" }, 34600);
        QMenu menu;
        FillSlotMenu(menu, model);
        QList<QAction*> const actions = menu.actions();
        ASSERT_EQ(actions.size(), 5);
        EXPECT_EQ(SlotMenuCommandOf(actions[0]), kSlotMenuNoEffect);
        EXPECT_EQ(SlotMenuCommandOf(actions[1]), kSlotMenuReverb);
        EXPECT_TRUE(actions[1]->isChecked());
        EXPECT_TRUE(actions[2]->isSeparator());
        ASSERT_NE(actions[4]->menu(), nullptr);
        EXPECT_EQ(actions[4]->text(), "TC ");
        EXPECT_EQ(SlotMenuCommandOf(actions[4]->menu()->actions()[1]), 34604u);

        // Shown, the menu gives the command of the entry the user takes.
        int tries = 0;
        QTimer picker;
        picker.setInterval(10);
        QObject::connect(&picker, &QTimer::timeout, [&] {
            auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (shown) {
                picker.stop();
                for (QAction* a : shown->actions())
                    if (a->text() == "Amp")
                        shown->setActiveAction(a);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(shown, &enter);
            } else if (++tries > 500) {
                ADD_FAILURE() << "the menu never showed";
                picker.stop();
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* m = qobject_cast<QMenu*>(w))
                        m->close();
            }
        });
        picker.start();
        EXPECT_EQ(RunPlugInSlotMenu(model, nullptr, QPoint(100, 100)), 34602u);
        picker.stop();
    }

} // namespace
} // namespace vistrel
