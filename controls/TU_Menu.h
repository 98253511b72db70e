#pragma once
// The program's context menu: a popup menu whose items are all drawn in the
// program's colours and font. It is built by copying a menu resource (up to
// three levels deep, leaving out the commands this program does not offer)
// or item by item, shown once and destroyed. While the pointer is on a
// command, the command's string-table prompt goes to the main window's
// status line (StatusSink.h).
//
// The items are shown by a QMenu whose style asks this object for every
// item's size and drawing.
//
// Thread: the user-interface thread.

#include "platform/gdi/DeviceContext.h"
#include "platform/ui/MessageWindow.h"

#include <QMenu>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace res {
struct MenuResource;
}

namespace vistrel {

// Item flags (Windows values).
constexpr win::UINT MF_GRAYED = 0x1;
constexpr win::UINT MF_DISABLED = 0x2;
constexpr win::UINT MF_CHECKED = 0x8;
constexpr win::UINT MF_POPUP = 0x10;
constexpr win::UINT MF_OWNERDRAW = 0x100;
constexpr win::UINT MF_BYPOSITION = 0x400;
constexpr win::UINT MF_SEPARATOR = 0x800;
constexpr win::UINT TPM_RIGHTBUTTON = 0x2;

/// False for the 48 commands this program leaves out of its menus.
bool IsMenuCommandOffered(uint32_t commandId);

/// The title of one popup item: at most 31 characters.
struct SubMenuTitle {
    char title[32] = {};
};

class TU_Menu {
public:
    /// One item of the menu as it was added.
    struct Item {
        uint32_t id = 0;
        win::UINT flags = 0;
        std::string text;         ///< the item's own text (item data)
        TU_Menu* popup = nullptr; ///< the sub-menu of a popup item
        QAction* action = nullptr;
    };

    TU_Menu();
    ~TU_Menu();
    TU_Menu(const TU_Menu&) = delete;
    TU_Menu& operator=(const TU_Menu&) = delete;

    /// Copies menu `menuId` with the command filter on its first level only.
    /// `picture` is accepted and not used. Mode 0 counts as 2; with bit 0
    /// set nothing is copied (items are then added by hand, their texts
    /// still looked up in that menu). False when a copy was asked for and
    /// the menu does not exist.
    bool LoadMenu(uint32_t menuId, const char* picture, int mode);
    /// The same with the command filter on every level.
    bool LoadMenuFiltered(uint32_t menuId, const char* picture, int mode);

    /// An empty text appends a separator; otherwise the text is measured
    /// and an item appended.
    void AppendItem(uint32_t commandId, const std::string& text, win::UINT flags);
    /// An owner-drawn item with 1 to 255 characters of text is measured and
    /// inserted before `position` (by position); others are inserted as they are.
    void InsertItem(int position, win::UINT flags, uint32_t commandId, const std::string& text);

    void SetBackColors(win::COLORREF normal, win::COLORREF selected);
    void SetTextColors(win::COLORREF normal, win::COLORREF selected);
    /// Both fonts from `font`, their heights from the stored heights.
    void SetFont(const gdi::LogFont& font);
    void SetFontHeights(int normal, int selected);

    /// The size of item `itemId` (0: a separator, 10 pixels high).
    win::SIZE MeasureItem(uint32_t itemId) const;
    /// Draws `item` into `rect` of `dc`, selected or not.
    void DrawItem(gdi::DeviceContext& dc, const Item& item, const win::RECT& rect, bool selected) const;
    /// The text an item shows: its command's text in the menu resource, the
    /// item's own text when the resource has none, "KeinMenu" when the
    /// resource does not exist.
    std::string ItemText(const Item& item) const;

    /// Shows the menu at the screen point and waits for a choice; a chosen
    /// command is sent to `owner` as WM_COMMAND. Returns the command, 0 for none.
    uint32_t TrackPopupMenu(win::UINT flags, int x, int y, ui::MessageTarget* owner);

    QMenu& Menu() { return *m_popup; }
    const std::vector<Item>& Items() const { return m_items; }
    const Item* ItemOfAction(const QAction* action) const;
    bool HasSubMenus() const { return m_hasSubMenus; }
    uint32_t MenuId() const { return m_menuId; }

private:
    bool Load(uint32_t menuId, int mode, bool filterAll);
    void InitSubMenu(TU_Menu& sub, uint32_t menuId);
    void MeasureText(const std::string& text);
    void DrawItemText(gdi::DeviceContext& dc, const Item& item, const std::string& text, const win::RECT& rect,
                      const gdi::LogFont& font) const;
    void Insert(int position, Item item);
    void ShowPrompt(QAction* action) const;
    static const char* TitleOf(TU_Menu& top, const std::string& title);

    uint32_t m_menuId = 0;
    bool m_hasSubMenus = false;
    int m_loadMode = 2;
    std::vector<std::unique_ptr<TU_Menu>> m_subMenus;
    std::vector<std::unique_ptr<SubMenuTitle>> m_titles;
    win::COLORREF m_textNormal = 0;
    win::COLORREF m_textSelected = 0;
    win::COLORREF m_backSelected = win::RGB(0, 48, 0);
    win::COLORREF m_backNormal = win::RGB(0, 48, 0);
    int m_fontHeightNormal = 11;
    int m_fontHeightSelected = 11;
    int m_itemWidth = 5;
    int m_itemHeight = 10;
    int m_widestText = 5;
    int m_widestAccelerator = 0;
    std::string m_longestCombined;
    std::string m_longestText;
    std::string m_longestAccelerator;
    gdi::LogFont m_fontNormal;
    gdi::LogFont m_fontSelected;
    std::vector<Item> m_items;
    std::unique_ptr<QMenu> m_popup;
};

}  // namespace vistrel
