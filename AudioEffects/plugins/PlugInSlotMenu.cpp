#include "AudioEffects/plugins/PlugInSlotMenu.h"

#include "AudioEffects/plugins/PlugInHost.h"

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QWidget>

#include <cstring>

namespace vistrel {

const char* const kSlotMenuMakerPrefixes[15] = { "Waves", "Sonic Foundry", "ME ", "TC ", "Cakewalk", "Timeworks",
    "Antares", "AMSB", "DSP/FX", "AMSB", "VST", "fusion", "fxpansion", "QTools", "Hyperprism" };

namespace {

    bool BeginsWith(const std::string& name, const char* prefix)
    {
        return name.compare(0, std::strlen(prefix), prefix) == 0;
    }

    void Check(std::vector<SlotMenuItem>& items, uint32_t command)
    {
        for (SlotMenuItem& item : items) {
            if (item.IsSubMenu())
                Check(item.items, command);
            else if (item.command == command && command != 0)
                item.checked = true;
        }
    }

} // namespace

std::vector<SlotMenuItem> BuildPlugInSlotMenu(int kind, const std::vector<std::string>& names, uint32_t checked)
{
    std::vector<SlotMenuItem> menu;
    menu.push_back({ kSlotMenuNoEffect, "No Effect", false, {} });
    if (kind == 3 || kind == 6) {
        menu.push_back({ kSlotMenuReverb, "Reverb", false, {} });
        menu.push_back({});
    }
    int subMenusLeft = kSlotMenuSubMenus;
    SlotMenuItem group;
    const char* prefix = nullptr;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (prefix && !BeginsWith(name, prefix)) {
            menu.push_back(std::move(group));
            group = SlotMenuItem();
            prefix = nullptr;
        }
        if (!prefix && subMenusLeft > 0) {
            for (const char* p : kSlotMenuMakerPrefixes) {
                if (BeginsWith(name, p)) {
                    prefix = p;
                    group.text = p;
                    --subMenusLeft;
                    break;
                }
            }
        }
        SlotMenuItem entry { kSlotMenuNoEffect + uint32_t(i + 1), name, false, {} };
        if (prefix)
            group.items.push_back(std::move(entry));
        else
            menu.push_back(std::move(entry));
    }
    if (prefix)
        menu.push_back(std::move(group));
    Check(menu, checked);
    return menu;
}

std::vector<std::string> RegisteredPlugInNames()
{
    InitPlugInHost();
    std::vector<std::string> names;
    for (int position = 1; const RegNode* node = RegisteredPlugInAt(position); ++position)
        names.emplace_back(node->name);
    return names;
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
            action->setCheckable(item.checked);
            action->setChecked(item.checked);
        }
    }
}

uint32_t SlotMenuCommandOf(const QAction* action)
{
    return action ? uint32_t(action->data().toUInt()) : 0;
}

uint32_t RunPlugInSlotMenu(const std::vector<SlotMenuItem>& items, QWidget* owner, const QPoint& centre)
{
    QMenu menu(owner);
    menu.setObjectName("PlugInSlotMenu");
    FillSlotMenu(menu, items);
    QSize const size = menu.sizeHint();
    return SlotMenuCommandOf(menu.exec(centre - QPoint(size.width() / 2, size.height() / 2)));
}

} // namespace vistrel
