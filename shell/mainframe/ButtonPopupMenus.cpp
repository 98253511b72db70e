/*
 * Registers four popup menus as resources and shows one of them at the button that asked for it. A
 * request goes from the command id through the button table to the anchor button; then the menu is
 * loaded, coloured, given its command states and tracked, and the chosen command goes along the
 * main window's route. Registration has to come first, because the menus are loaded by their
 * resource number. The slideshow menu gets its items when it is built, from the engine's list.
 */
#include "shell/mainframe/ButtonPopupMenus.h"

#include "controls/TU_Menu.h"
#include "controls/QV_UniButton.h"
#include "editing/WindowCommands.h"
#include "engine/core/EngineState.h"
#include "engine/projects/ProjektInfo.h"
#include "resources/MenuResources.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/TransportWnd.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"

#include <QRect>
#include <QWidget>

namespace vistrel {

namespace {

    // Colours of the arranger's menus (0x00BBGGRR).
    constexpr win::COLORREF kMenuBack = 0x673938;
    constexpr win::COLORREF kMenuBackSelected = 0x3EA4FF;
    constexpr win::COLORREF kMenuText = 0xFFFFFF;
    constexpr win::COLORREF kMenuTextSelected = 0x000000;
    constexpr win::UINT kRightAlign = 0x8;

    constexpr uint32_t kSlideshowPlaceholder = 33721;
    // Ids count up from here in list order: the third open slideshow gets 24002.
    constexpr uint32_t kFirstSlideshowItem = 24000;

    struct ButtonMenu {
        uint32_t command;
        uint32_t menu;
        bool rightAligned;
        bool pressed; ///< the button looks pressed while the menu is open
    };
    constexpr ButtonMenu kButtonMenus[] = {
        { 33816, kCutPopupMenu, true, false },
        { 33817, kSlideshowsPopupMenu, true, false },
        { 33788, kNewSlideshowPopupMenu, false, true },
        { 33819, kToolsPopupMenu, true, true },
    };

    // Gives global screen coordinates, because the popup is placed on the screen and not inside
    // the button's parent.
    QRect ScreenRect(const QWidget& widget) { return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size()); }

    // The button a menu hangs from: the transport's cut button, else the
    // header button of the project's view.
    QV_UniButton* AnchorButton(ProjektInfo* project, uint32_t command)
    {
        if (command == 33816) {
            shell::CTransport* transport = shell::TransportWindow();
            return transport ? &transport->CutButton() : nullptr;
        }
        auto* view = project ? static_cast<shell::CRud4View*>(project->view) : nullptr;
        // The cast gives null when the control is missing or is another kind of widget;
        // ShowButtonPopupMenu then shows nothing and returns false.
        return view ? dynamic_cast<QV_UniButton*>(view->HeaderControl(int(command))) : nullptr;
    }

} // namespace

void RegisterButtonPopupMenus()
{
    using res::MenuCommand;
    using res::MenuPopup;
    using res::MenuSeparator;
    res::RegisterMenuResource({ kCutPopupMenu,
        { MenuPopup("IDR_POPUP_CUT_MOVIE",
            {
                MenuCommand(33809, "Cut object\tT"),
                MenuCommand(33810, "Delete object beginning\tCtrl + T"),
                MenuCommand(33811, "Delete object ending\tShift + T"),
                MenuSeparator(),
                MenuCommand(33808, "Split slideshow\tAlt + T"),
            }) } });
    res::RegisterMenuResource({ kSlideshowsPopupMenu,
        { MenuPopup("IDR_POPUP_MOVIES", { MenuCommand(kSlideshowPlaceholder, "Slideshows") }) } });
    res::RegisterMenuResource({ kNewSlideshowPopupMenu,
        { MenuPopup("IDR_POPUP_VIP_MENU",
            {
                MenuCommand(33070, "New slideshow\tCtrl + N"),
                MenuCommand(33071, "Load slideshow...\tCtrl + O"),
                MenuCommand(33072, "Save slideshow...\tCtrl + S"),
                MenuCommand(33807, "Remove slideshow...\tShift + O"),
                MenuSeparator(),
                MenuCommand(33861, "Delete slideshow..."),
            }) } });
    res::RegisterMenuResource({ kToolsPopupMenu,
        { MenuPopup("IDR_POPUP_TOOLS",
            {
                MenuCommand(32949, "Storyboard\tTab"),
                MenuSeparator(),
                MenuCommand(32968, "Undo\tCtrl + Z"),
                MenuCommand(32969, "Redo\tCtrl + Y"),
                MenuSeparator(),
                MenuCommand(33812, "Cut\tShift + Del"),
                MenuCommand(33813, "Copy\tCtrl + Insert"),
                MenuCommand(33814, "Paste\tShift + Insert"),
                MenuCommand(33076, "Delete objects\tDel"),
                MenuSeparator(),
                MenuCommand(33079, "Optimize slideshow view\tShift + B"),
            }) } });
}

bool BuildButtonPopupMenu(TU_Menu& menu, uint32_t menuId)
{
    menu.SetBackColors(kMenuBack, kMenuBackSelected);
    menu.SetTextColors(kMenuText, kMenuTextSelected);
    // The slideshow menu is filled by hand: its placeholder stays out.
    bool const slideshows = menuId == kSlideshowsPopupMenu;
    if (!menu.LoadMenuFiltered(menuId, "bitmaps\\menu.bmp", slideshows ? 1 : 2))
        return false;
    if (slideshows) {
        // Counts list nodes, not menu positions, so the ids start at 24000 whatever the menu
        // already holds.
        int index = 0;
        // Without an engine no item is added, and the build still counts as a success.
        if (EngineInfo* engine = Engine())
            for (ListNode* node = FirstNode(&engine->slideshows); node; node = NextNode(node), ++index)
                menu.InsertItem(int(menu.Items().size()), MF_OWNERDRAW | MF_BYPOSITION,
                    kFirstSlideshowItem + uint32_t(index), AsProjekt(node)->name);
    }
    gdi::LogFont font;
    // By the GDI convention a negative height asks for the height of the characters, not of the
    // whole text cell.
    font.height = -11;
    font.weight = gdi::FW_NORMAL;
    font.faceName = "Arial";
    menu.SetFont(font);
    menu.SetFontHeights(11, 11);
    return true;
}

bool ShowButtonPopupMenu(CMainFrame& frame, ProjektInfo* project, uint32_t id)
{
    // Stays null for an id outside the table; the function then returns false before a menu is
    // made.
    const ButtonMenu* row = nullptr;
    for (const ButtonMenu& m : kButtonMenus)
        if (m.command == id)
            row = &m;
    QV_UniButton* button = row ? AnchorButton(project, id) : nullptr;
    if (!button)
        return false;
    TU_Menu menu;
    if (!BuildButtonPopupMenu(menu, row->menu))
        return false;
    // Comes after the build, so that the slideshow items inserted there are in the menu when the
    // states are set.
    ApplyCommandStates(menu);
    QRect const anchor = ScreenRect(*button);
    win::UINT flags = TPM_RIGHTBUTTON;
    int x = anchor.left();
    if (row->rightAligned) {
        flags |= kRightAlign;
        // QRect::right() is the last pixel inside: a button at 100 and 30 wide has right() 129,
        // and the menu's right edge goes to 130.
        x = anchor.right() + 1;
    }
    // In the full-size arranger the menu opens over the button.
    int const y = WindowLayout().layout == kStandardLayout ? anchor.bottom() + 1 : anchor.top();
    // The button stays pressed for as long as the tracking call runs. A return added between Press
    // and Release would leave it looking pressed.
    if (row->pressed)
        button->Press();
    uint32_t const chosen = menu.TrackPopupMenu(flags, x, y, nullptr);
    if (row->pressed)
        button->Release();
    // Zero means the menu was closed without a choice. The result is true even then, as it tells
    // that the menu was shown.
    if (chosen)
        RouteMainCommand(frame, chosen, 0);
    return true;
}

} // namespace vistrel
