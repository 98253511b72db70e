/*
 * Chooses and shows the arranger view's popup menus. For the object menu, the focus object's
 * selection and its source's sample flags decide the id, and 0 means that nothing is shown. Both
 * kinds of menu then go through one helper that loads, colours and tracks a menu built afresh for
 * the call, with the given window as owner.
 */
#include "shell/arranger/ArrangerMenus.h"

#include "controls/TU_Menu.h"
#include "editing/PictureClippingCommands.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "platform/ui/MessageWindow.h"
#include "resources/MenuResources.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/mainframe/MainMenus.h"
#include "video/transitions/TransitionMenus.h"

#include <QPoint>
#include <QWidget>

namespace shell {

using namespace vistrel;

namespace {

    // Colours of the arranger's menus (0x00BBGGRR).
    constexpr win::COLORREF kMenuBack = 0x673938;
    constexpr win::COLORREF kMenuBackSelected = 0x3EA4FF;
    constexpr win::COLORREF kMenuText = 0xFFFFFF;
    constexpr win::COLORREF kMenuTextSelected = 0x000000;

    // The steps depend on their order: the menu must be loaded before entries can be built into it
    // or their states set, and both must be done before it is tracked. Returns the tracked result,
    // or 0 when loading fails.
    uint32_t ShowMenu(ui::MessageTarget& owner, uint32_t id, const QPoint& screen, PlayListEntry* object, bool objectMenu)
    {
        TU_Menu menu;
        menu.SetBackColors(kMenuBack, kMenuBackSelected);
        menu.SetTextColors(kMenuText, kMenuTextSelected);
        if (!menu.LoadMenuFiltered(id, "bitmaps\\menu.bmp", 2))
            return 0;
        // The last argument tells the builder that no particular object was given, which is the
        // case when the call comes from ObjectContextMenu.
        if (objectMenu)
            BuildTransitionMenu(menu, id, object, object == nullptr);
        // The sound menu's audio commands need a selected sound object.
        if (id == kSoundObjectMenu)
            vistrel::ApplyCommandStates(menu);
        gdi::LogFont font;
        font.height = -11;
        font.weight = gdi::FW_NORMAL;
        font.faceName = "Arial";
        menu.SetFont(font);
        menu.SetFontHeights(11, 11);
        return menu.TrackPopupMenu(TPM_RIGHTBUTTON, screen.x(), screen.y(), &owner);
    }

} // namespace

void RegisterArrangerMenus()
{
    // The menu is defined here in code under the id that ZoomMenuAtPoint asks for. In the texts a
    // doubled ampersand shows as a single one, and the tab sets off the shortcut.
    res::RegisterMenuResource({ kZoomMenu,
        { res::MenuPopup("Zoom",
            {
                res::MenuCommand(33465, "Zoom to range between start && end markers\tCtrl + 1"),
                res::MenuCommand(33654, "Zoom to show entire slideshow\tCtrl + 2"),
                res::MenuCommand(33656, "Zoom to show many pictures\tCtrl + 3"),
            }) } });
}

uint32_t ObjectContextMenuId(const ProjektInfo* project)
{
    const PlayListEntry* object = FindFocusObject(project);
    if (!object || !(object->flags & kEntrySelected) || !object->sourceTrack)
        return 0;
    // The order of the tests settles sources with several bits: a visual effect wins over video or
    // picture, and those win over sound. Sound needs data in memory or in a file, and a MIDI or
    // title bit rules it out.
    const int32_t flags = object->sourceTrack->sampleFlags;
    if (flags & kSampleVisualEffect)
        return kEffectObjectMenu;
    if (flags & (kSampleVideo | kSamplePicture))
        return kVideoObjectMenu;
    if ((flags & (kSampleInMemory | kSampleInFile)) && !(flags & (kSampleMidi | kSampleTitle)))
        return kSoundObjectMenu;
    return 0;
}

void ObjectContextMenu(ui::MessageTarget& window, const QPoint& p, ProjektInfo* project)
{
    if (const uint32_t id = ObjectContextMenuId(project))
        ShowObjectMenu(window, p, id, nullptr);
}

uint32_t ShowObjectMenu(ui::MessageTarget& window, const QPoint& p, uint32_t id, PlayListEntry* object)
{
    // The offset is added in client coordinates before mapping, so a click at (100, 50) opens the
    // menu at the screen position of (110, 60).
    return ShowMenu(window, id, window.Widget().mapToGlobal(p + QPoint(10, 10)), object, true);
}

uint32_t ZoomMenuAtPoint(ui::MessageTarget& window, ProjektInfo* project, const QPoint& p)
{
    if (!project || !project->view || IsStoryboardDisplay(project))
        return 0;
    return ShowMenu(window, kZoomMenu, window.Widget().mapToGlobal(p + QPoint(10, 0)), nullptr, false);
}

} // namespace shell
