// The plug-in slot menu as a model and as the QMenu a user sees: its first
// entries, the plug-ins in use, the class sub-menus and their limit, "Other"
// for the rest, and the check mark.

#include "AudioEffects/plugins/PlugInSlotMenu.h"
#include "platform/testing/Deadline.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistrel {
namespace {

    // Flattens one level: a separator becomes "-" and a sub-menu gives just its own title. The
    // entries inside a sub-menu are therefore compared by a call of their own.
    std::vector<std::string> Texts(const std::vector<SlotMenuItem>& items)
    {
        std::vector<std::string> texts;
        for (const SlotMenuItem& item : items)
            texts.push_back(item.IsSeparator() ? "-" : item.text);
        return texts;
    }

    // Makes plug-ins with no class and not in use, the plainest input for the menu: they give
    // neither class sub-menus nor entries at the top.
    std::vector<SlotMenuPlugIn> Plain(std::vector<std::string> const& names)
    {
        std::vector<SlotMenuPlugIn> plugIns;
        for (const std::string& name : names)
            plugIns.push_back({ name, "", false });
        return plugIns;
    }

    // Builds the menu for four slot kinds from the same two plug-ins, so the kind is the sole
    // cause of a difference.
    TEST(PlugInSlotMenu, NoEffectFirstReverbOnlyForTheInsertSlots)
    {
        std::vector<SlotMenuPlugIn> const names = Plain({ "Amplifier", "Delay" });
        for (int kind : { 1, 2, 3, 6 }) {
            std::vector<SlotMenuItem> const menu = BuildPlugInSlotMenu(kind, names, kSlotMenuNoEffect);
            // Of the kinds tried, 3 and 6 are the insert slots. They get "Reverb" and the
            // separator, the others go straight on to "Other".
            bool const insert = kind == 3 || kind == 6;
            std::vector<std::string> const expected = insert
                ? std::vector<std::string> { "No Effect", "Reverb", "-", "Other" }
                : std::vector<std::string> { "No Effect", "Other" };
            EXPECT_EQ(Texts(menu), expected) << kind;
            EXPECT_EQ(menu[0].command, kSlotMenuNoEffect);
            EXPECT_TRUE(menu[0].checked);
            if (insert) {
                EXPECT_EQ(menu[1].command, kSlotMenuReverb);
            }
            ASSERT_TRUE(menu.back().IsSubMenu()) << "plug-ins of no class: in \"Other\"";
            EXPECT_EQ(Texts(menu.back().items), (std::vector<std::string> { "Amplifier", "Delay" }));
            EXPECT_EQ(menu.back().items[0].command, 34602u) << "plug-in 1 is 34601 + 1";
            EXPECT_EQ(menu.back().items[1].command, 34603u);
        }
        // 34603 is 34601 + 2, the second plug-in. The check mark leaves "No Effect" and appears on
        // "Delay" inside the sub-menu.
        std::vector<SlotMenuItem> const checked = BuildPlugInSlotMenu(3, names, 34603);
        EXPECT_FALSE(checked[0].checked);
        EXPECT_TRUE(checked.back().items[1].checked);
    }

    TEST(PlugInSlotMenu, ClassesGoIntoSubMenusByNameOfAtMostThirtyTheRestIntoOtherAndThoseInUseComeFirst)
    {
        // Each entry holds a name, a class and whether the plug-in is in use. Its place in this
        // list, counted from 1, gives its command, wherever the menu puts it.
        std::vector<SlotMenuPlugIn> const plugIns = {
            { "Amp", "Amplifier", false },
            { "Echo", "Delay", true },
            { "Gain", "Amplifier", false },
            { "Hall", "reverb", false },
            { "Meter", "", false },
            { "Tape delay", "Delay", false },
        };
        std::vector<SlotMenuItem> const menu = BuildPlugInSlotMenu(3, plugIns, 34601 + 2);
        // The one plug-in in use stands between two separators. The classes follow by name, and
        // "Other" closes the menu because "Meter" has no class.
        EXPECT_EQ(Texts(menu),
            (std::vector<std::string> { "No Effect", "Reverb", "-", "Echo", "-", "Amplifier", "Delay", "reverb",
                "Other" }));
        EXPECT_EQ(menu[3].command, 34603u);
        EXPECT_TRUE(menu[3].checked) << "the plug-in in use, checked where it stands";
        EXPECT_EQ(Texts(menu[5].items), (std::vector<std::string> { "Amp", "Gain" }));
        // "Gain" is second in its sub-menu but third in the list, hence 34601 + 3.
        EXPECT_EQ(menu[5].items[1].command, 34604u);
        // "Echo" is listed here as well as at the top. Both entries belong to the same plug-in,
        // and both carry the check mark.
        EXPECT_EQ(Texts(menu[6].items), (std::vector<std::string> { "Echo", "Tape delay" }));
        EXPECT_TRUE(menu[6].items[0].checked);
        EXPECT_EQ(Texts(menu.back().items), (std::vector<std::string> { "Meter" })) << "no class: \"Other\"";
        EXPECT_EQ(menu.back().items[0].command, 34606u);

        // 32 classes: 30 sub-menus in the order of their names, the
        // plug-ins of the rest in "Other" after them, in list order.
        std::vector<SlotMenuPlugIn> many;
        // The classes are made in descending order, so that sorting by name has something to do.
        // The letter counts tens and the digit units: 31 gives "Class D1", 29 "Class C9" and 0
        // "Class A0".
        for (int c = 31; c >= 0; --c) {
            std::string const group = "Class " + std::string(1, char('A' + c / 10)) + std::to_string(c % 10);
            many.push_back({ group + " a", group, false });
            many.push_back({ group + " b", group, false });
        }
        std::vector<SlotMenuItem> const limited = BuildPlugInSlotMenu(1, many, 0);
        int subMenus = 0;
        for (const SlotMenuItem& item : limited)
            subMenus += item.IsSubMenu();
        // The extra one is "Other", itself a sub-menu but not counted against the limit.
        EXPECT_EQ(subMenus, kSlotMenuSubMenus + 1);
        ASSERT_TRUE(limited[1].IsSubMenu());
        // Index 0 is "No Effect", so the thirty classes take 1 to 30, from A0 to C9.
        EXPECT_EQ(limited[1].text, "Class A0");
        EXPECT_EQ(limited[30].text, "Class C9");
        ASSERT_EQ(limited.size(), 1u + 30u + 1u);
        EXPECT_EQ(limited[31].text, "Other");
        // D1 comes before D0 because the rest keeps the order of the list, where 31 was added
        // before 30.
        EXPECT_EQ(Texts(limited[31].items),
            (std::vector<std::string> { "Class D1 a", "Class D1 b", "Class D0 a", "Class D0 b" }));
    }

    // Checks the filled QMenu at rest first, then shows a menu from the same model and operates it
    // by key events.
    TEST(PlugInSlotMenu, TheQMenuCarriesTheCommandIdsAndAnswersTheChoice)
    {
        std::vector<SlotMenuItem> const model = BuildPlugInSlotMenu(
            3, { { "Amp", "", false }, { "TC Echo", "Delay", false }, { "TC Hall", "Delay", false } }, 34600);
        QMenu menu;
        FillSlotMenu(menu, model);
        QList<QAction*> const actions = menu.actions();
        // "No Effect", "Reverb", the separator, "Delay" and "Other". The two plug-ins of one class
        // share a single entry at this level.
        ASSERT_EQ(actions.size(), 5);
        EXPECT_EQ(SlotMenuCommandOf(actions[0]), kSlotMenuNoEffect);
        EXPECT_EQ(SlotMenuCommandOf(actions[1]), kSlotMenuReverb);
        EXPECT_TRUE(actions[1]->isChecked());
        EXPECT_TRUE(actions[2]->isSeparator());
        ASSERT_NE(actions[3]->menu(), nullptr);
        EXPECT_EQ(actions[3]->text(), "Delay");
        // "TC Hall" is second in the sub-menu and third in the list, so its command is 34601 + 3.
        EXPECT_EQ(SlotMenuCommandOf(actions[3]->menu()->actions()[1]), 34604u);
        ASSERT_NE(actions[4]->menu(), nullptr);
        EXPECT_EQ(actions[4]->text(), "Other");
        EXPECT_EQ(SlotMenuCommandOf(actions[4]->menu()->actions()[0]), 34602u);

        // Shown, the menu gives the command of the entry the user takes
        // (in "Other", opened with Right).
        QDeadlineTimer const showing(vistrel::testing::kStateDeadlineMs);
        QMenu* opened = nullptr;
        QTimer picker;
        picker.setInterval(10);
        // RunPlugInSlotMenu does not return before the menu is closed, so the keys have to come
        // from a timer that fires while it is waiting. Each tick looks at the popup on top and
        // takes at most one step.
        QObject::connect(&picker, &QTimer::timeout, [&] {
            auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // The popup already handled is remembered, so ticks that arrive before the sub-menu is
            // up do not send Right again. They fall through to the deadline check.
            if (shown && shown != opened) {
                for (QAction* a : shown->actions()) {
                    // An entry "Other" marks the top menu. The sub-menu has none, so there the
                    // loop runs out and the choice below is made.
                    if (a->text() == "Other") {
                        opened = shown;
                        shown->setActiveAction(a);
                        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
                        QApplication::sendEvent(shown, &right);
                        return;
                    }
                }
                // Stopped before Return is sent, so that no further tick acts on a menu that is
                // closing.
                picker.stop();
                for (QAction* a : shown->actions())
                    if (a->text() == "Amp")
                        shown->setActiveAction(a);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(shown, &enter);
            } else if (showing.hasExpired()) {
                ADD_FAILURE() << "the menu never showed";
                picker.stop();
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* m = qobject_cast<QMenu*>(w))
                        m->close();
            }
        });
        // Has to be started before the call below, which blocks.
        picker.start();
        EXPECT_EQ(RunPlugInSlotMenu(model, nullptr, QPoint(100, 100)), 34602u);
        // Covers a return without a choice: the callback refers to local variables and must not
        // fire any more.
        picker.stop();
    }

} // namespace
} // namespace vistrel
