// A popup item of a skinned menu shows the arrow of its sub-menu at its right
// end, as the window system's menus do; a command without an accelerator
// leaves that end clear.
#include "controls/TU_Menu.h"
#include "platform/testing/TestPaths.h"

#include "resources/MenuResources.h"

#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>

namespace vistrel {
namespace {

using namespace res;

constexpr uint32_t kArrowMenu = 9011;

// Pixels of the last 7 columns of `r` that differ from the item's
// background (its top-left pixel).
int InkAtRightEnd(const QImage& shot, const QRect& r)
{
    const QColor back = shot.pixelColor(r.left(), r.top());
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.right() - 6; x <= r.right(); ++x)
            ink += shot.pixelColor(x, y) != back;
    return ink;
}

TEST(MenuSubmenuArrow, APopupItemShowsItsArrowAndACommandDoesNot)
{
    RegisterMenuResource({ kArrowMenu,
                           { MenuPopup("Picture",
                                       { MenuPopup("Movement", { MenuCommand(33889, "Zoom in") }),
                                         MenuCommand(33763, "Symmetry vertical") }) } });
    struct Unregister {
        ~Unregister() { UnregisterMenuResource(kArrowMenu); }
    } unregister;
    for (bool selected : { false, true }) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        TU_Menu menu;
        menu.SetBackColors(win::RGB(56, 57, 103), win::RGB(255, 164, 62));
        menu.SetTextColors(win::RGB(255, 255, 255), 0);
        ASSERT_TRUE(menu.LoadMenuFiltered(kArrowMenu, "bitmaps\\menu.bmp", 2));
        gdi::LogFont font;
        font.height = -11;
        font.faceName = "Arial";
        menu.SetFont(font);
        menu.SetFontHeights(11, 11);
        menu.Menu().adjustSize();
        ASSERT_EQ(menu.Items().size(), 2u);
        ASSERT_NE(menu.Items()[0].popup, nullptr);
        if (selected)
            menu.Menu().setActiveAction(menu.Items()[0].action);
        const QImage shot = menu.Menu().grab().toImage();
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/tu-menu-submenu-arrow"
            + (selected ? "-selected" : "") + ".png"));
        const QRect movement = menu.Menu().actionGeometry(menu.Items()[0].action);
        const QRect command = menu.Menu().actionGeometry(menu.Items()[1].action);
        EXPECT_GE(InkAtRightEnd(shot, movement), 12) << "no arrow after Movement";
        EXPECT_EQ(InkAtRightEnd(shot, command), 0);
    }
}

} // namespace
} // namespace vistrel
