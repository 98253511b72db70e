/*
 * Builds the popup menu of a plug-in slot as a tree of plain items, turns that tree into a QMenu
 * and returns the command chosen. RegisteredSlotMenuPlugIns collects the plug-ins in list order,
 * BuildPlugInSlotMenu arranges them, and RunPlugInSlotMenu shows the result. A command encodes the
 * plug-in's place in the list and not its place in the menu, so the list must keep its order
 * between building the menu and acting on the choice.
 */
#include "AudioEffects/plugins/PlugInSlotMenu.h"

#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/PlugInHost.h"

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QWidget>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace vistrel {

namespace {

    // A plug-in in use stands both at the top and in its sub-menu, so the search goes on after a
    // match and checks both entries. Command 0 checks nothing, as separators carry it too.
    void CheckSlotMenuEntries(std::vector<SlotMenuItem>& items, uint32_t command)
    {
        for (SlotMenuItem& item : items) {
            if (item.IsSubMenu())
                CheckSlotMenuEntries(item.items, command);
            else if (item.command == command && command != 0)
                item.checked = true;
        }
    }

    bool SlotMenuGroupLess(const std::string& a, const std::string& b)
    {
        // Names that differ only in case count as equal here, and the stable sort keeps them in
        // the order found; they still get separate sub-menus.
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    }

} // namespace

std::vector<SlotMenuItem> BuildPlugInSlotMenu(int kind, const std::vector<SlotMenuPlugIn>& plugIns, uint32_t checked)
{
    std::vector<SlotMenuItem> menu;
    menu.push_back({ kSlotMenuNoEffect, "No Effect", false, {} });
    if (kind == 3 || kind == 6) {
        menu.push_back({ kSlotMenuReverb, "Reverb", false, {} });
        menu.push_back({});
    }
    // The index counts from 0 and commands start one past "No Effect", so the first plug-in is
    // 34602. An entry made twice for the same plug-in has the same command.
    auto entry = [&](size_t i) { return SlotMenuItem { kSlotMenuNoEffect + uint32_t(i + 1), plugIns[i].name, false, {} }; };
    // The plug-ins in use, at hand.
    bool anyUsed = false;
    for (size_t i = 0; i < plugIns.size(); ++i)
        if (plugIns[i].used) {
            menu.push_back(entry(i));
            anyUsed = true;
        }
    if (anyUsed)
        menu.push_back({});
    // One sub-menu per class, in the order of the classes' names (at most
    // 30), then one, "Other", for the plug-ins of no class and those of the
    // classes past the 30th: the menu stays one short column however many
    // plug-ins are installed.
    std::vector<std::string> groups;
    bool anyOther = false;
    for (const SlotMenuPlugIn& plugIn : plugIns) {
        if (plugIn.group.empty())
            anyOther = true;
        else if (std::find(groups.begin(), groups.end(), plugIn.group) == groups.end())
            groups.push_back(plugIn.group);
    }
    // Sorted before the cut, so that the groups kept are the first 30 by name and not the first 30
    // met in the list.
    std::stable_sort(groups.begin(), groups.end(), SlotMenuGroupLess);
    if (groups.size() > size_t(kSlotMenuSubMenus)) {
        groups.resize(size_t(kSlotMenuSubMenus));
        anyOther = true;
    }
    for (const std::string& group : groups) {
        SlotMenuItem sub { 0, group, false, {} };
        for (size_t i = 0; i < plugIns.size(); ++i)
            if (plugIns[i].group == group)
                sub.items.push_back(entry(i));
        menu.push_back(std::move(sub));
    }
    if (anyOther) {
        SlotMenuItem other { 0, kSlotMenuOther, false, {} };
        // One test covers both cases: an empty group was never added to the list, and a group past
        // the limit has just been cut from it.
        for (size_t i = 0; i < plugIns.size(); ++i)
            if (std::find(groups.begin(), groups.end(), plugIns[i].group) == groups.end())
                other.items.push_back(entry(i));
        menu.push_back(std::move(other));
    }
    // Done last, when all copies of an entry are in place.
    CheckSlotMenuEntries(menu, checked);
    return menu;
}

std::vector<std::string> RegisteredPlugInNames()
{
    InitPlugInHost();
    std::vector<std::string> names;
    // Positions count from 1, and the first null node ends the list.
    for (int position = 1; const RegNode* node = RegisteredPlugInAt(position); ++position)
        names.emplace_back(node->name);
    return names;
}

std::vector<SlotMenuPlugIn> RegisteredSlotMenuPlugIns()
{
    InitPlugInHost();
    std::set<std::string> used;
    // Use is judged by the plug-in's URI over all live graphs, so a plug-in counts as used
    // wherever its graph belongs. Empty graph and node entries are skipped.
    for (const FilterGraph* graph : ThePlugInHost().liveGraphs)
        if (graph)
            for (const auto& node : graph->nodes)
                if (node)
                    used.insert(node->uri);
    std::vector<SlotMenuPlugIn> plugIns;
    for (int position = 1; const RegNode* node = RegisteredPlugInAt(position); ++position)
        plugIns.push_back({ node->name, node->group, used.count(node->uri) > 0 });
    return plugIns;
}

void FillSlotMenu(QMenu& menu, const std::vector<SlotMenuItem>& items)
{
    for (const SlotMenuItem& item : items) {
        if (item.IsSeparator()) {
            menu.addSeparator();
        } else if (item.IsSubMenu()) {
            QMenu* sub = menu.addMenu(QString::fromStdString(item.text));
            FillSlotMenu(*sub, item.items);
        } else {
            QAction* action = menu.addAction(QString::fromStdString(item.text));
            action->setData(uint(item.command));
            // Only the checked entry is made checkable; the others stay plain commands.
            action->setCheckable(item.checked);
            action->setChecked(item.checked);
        }
    }
}

uint32_t SlotMenuCommandOf(const QAction* action)
{
    // No action, or one without data such as a separator, gives 0, which is no plug-in's command.
    return action ? uint32_t(action->data().toUInt()) : 0;
}

uint32_t RunPlugInSlotMenu(const std::vector<SlotMenuItem>& items, QWidget* owner, const QPoint& centre)
{
    QMenu menu(owner);
    menu.setObjectName("PlugInSlotMenu");
    FillSlotMenu(menu, items);
    QSize const size = menu.sizeHint();
    // exec takes the top left corner, so half the expected size is subtracted: a centre of 500,
    // 400 and a size of 200 by 300 give 400, 250. The command is read while the menu, which owns
    // the action, still exists.
    return SlotMenuCommandOf(menu.exec(centre - QPoint(size.width() / 2, size.height() / 2)));
}

} // namespace vistrel
