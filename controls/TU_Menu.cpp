/*
 * Builds popup menus from a resource or item by item, measures and paints their entries, and
 * reports the chosen command. Every TU_Menu owns a QMenu and a parallel list of items, and Insert
 * keeps both in the same order. Load fills up to three levels, with the top menu owning the
 * sub-menus of both lower levels. While the popup is open, MenuStyle finds the TU_Menu through a
 * property of the widget and calls MeasureItem and DrawItem. Sizes come from MeasureText, which
 * must have seen a text before the menu is shown for that text to count.
 */
#include "controls/TU_Menu.h"

#include "controls/StatusSink.h"
#include "resources/MenuResources.h"
#include "resources/StringTable.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vistrel {

using namespace ui;

namespace {

// The AVI (33599) and MPEG (33618) video exports and the e-mail clip (57612)
// are offered: the program carries them out.
constexpr std::array<uint32_t, 45> kCommandsNotOffered = {
    33208, 33301, 33319, 33355, 33356, 33363, 33508, 33509, 33515, 33521, 33564, 33565,
    33584, 33585, 33590, 33592, 33593, 33604, 33605, 33606, 33607, 33608, 33615,
    33623, 33624, 33625, 33626, 33627, 33628, 33657, 33661, 33662, 33695, 33736,
    33737, 33744, 33792, 33796, 33801, 33843, 33900, 33901, 33902, 33912, 33913,
};

// Name of the widget property that holds the address of the owning TU_Menu. The constructor writes
// it and MenuStyle::MenuOf reads it; the address stays valid because the TU_Menu owns the popup
// and deletes it first.
const char* const kMenuProperty = "vistrelMenu";

// The height given here is replaced in SetFont by the stored heights; the face and the weight are
// what callers get from it.
gdi::LogFont DefaultMenuFont()
{
    gdi::LogFont font;
    font.height = -11;
    font.weight = gdi::FW_NORMAL;
    font.faceName = "Arial";
    return font;
}

// The text proper and the accelerator text of an item text.
std::pair<std::string, std::string> SplitAtTab(const std::string& text)
{
    // Only the first tab divides: "Save\tCtrl+S" gives "Save" and "Ctrl+S", and a further tab
    // would stay in the accelerator.
    size_t tab = text.find('\t');
    if (tab == std::string::npos)
        return { text, {} };
    return { text.substr(0, tab), text.substr(tab + 1) };
}

// The size a text takes when drawn, in whole pixels. The advance is rounded
// to the nearest pixel, while the antialiased outlines of the last character
// (an "O", a "W", a digit) may end past it and colour the pixel they end in.
// A text without tabs is therefore measured to the right end of its outlines
// or advance, rounded up, and one clear pixel more: the widest accelerator,
// drawn flush with the item's right edge, keeps off that edge. (The outline
// box does not follow tab stops; a text with a tab keeps its advance.)
win::SIZE Extent(const gdi::LogFont& font, const std::string& text)
{
    // A one-pixel bitmap is enough, since the context only measures and draws nothing.
    gdi::MemoryDC dc(1, 1);
    QFont qfont = gdi::MakeFont(font);
    dc.SelectFont(qfont);
    win::SIZE size = dc.GetTextExtent(text);
    if (text.empty() || text.find('\t') != std::string::npos)
        return size;
    QFontMetricsF metrics(qfont);
    QString qtext = QString::fromStdString(text);
    double right = std::max(metrics.horizontalAdvance(qtext), metrics.boundingRect(qtext).right());
    // With a right end of 40.2 the width becomes 41 + 1 = 42, unless the device context already
    // reported more.
    size.cx = std::max(size.cx, int(std::ceil(right)) + 1);
    return size;
}

// At most 31 bytes of UTF-8, cut on a character boundary.
void CopyTitle(SubMenuTitle& record, const std::string& title)
{
    // Steps back while the first byte left out is a continuation byte. With 30 ASCII letters and
    // one two-byte character, n starts at 31, byte 31 is the second half of that character, and n
    // drops to 30, so the character is left out whole. A title that fits has n equal to its size
    // and is not shortened.
    size_t n = std::min<size_t>(title.size(), sizeof record.title - 1);
    while (n > 0 && n < title.size() && (uint8_t(title[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(record.title, title.data(), n);
    record.title[n] = 0;
}

// Sizes and draws the items of every menu of ours through the menu object
// the popup belongs to.
class MenuStyle : public QProxyStyle {
public:
    static MenuStyle* Instance()
    {
        // Created on first use and shared by all menus. QWidget::setStyle takes no ownership, so
        // the application object is made the parent and deletes it.
        static MenuStyle* style = [] {
            auto* s = new MenuStyle;
            s->setParent(qApp);
            return s;
        }();
        return style;
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        // Without margins and frame the items reach the edges of the popup, so the menu's own
        // background colour covers it completely.
        switch (metric) {
        case PM_MenuPanelWidth:
        case PM_MenuHMargin:
        case PM_MenuVMargin:
        case PM_MenuDesktopFrameWidth:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        const TU_Menu* menu = MenuOf(widget);
        if (type != CT_MenuItem || !menu)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        bool separator = item && item->menuItemType == QStyleOptionMenuItem::Separator;
        // MeasureItem only tells 0 from other ids, so 1 stands for every item that is not a
        // separator.
        win::SIZE s = menu->MeasureItem(separator ? 0 : 1);
        return { s.cx, s.cy };
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // Panel and frame of our own menus stay unpainted because the items paint their whole
        // area; widgets without the property get the normal drawing.
        if (MenuOf(widget) && (element == PE_PanelMenu || element == PE_FrameMenu))
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const TU_Menu* menu = MenuOf(widget);
        if (element != CE_MenuItem || !menu) {
            if (!(menu && element == CE_MenuEmptyArea))
                QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const QRect r = option->rect;
        // The style option does not carry the action, so it is looked up by the centre of the
        // item's rectangle. The cast holds because the property that MenuOf found is set only on a
        // QMenu.
        QAction* action = static_cast<const QMenu*>(widget)->actionAt(r.center());
        const TU_Menu::Item* item = menu->ItemOfAction(action);
        if (!item || r.isEmpty())
            return;
        // The item is drawn into a bitmap of its own with the origin at 0,0 and then copied to its
        // place in the popup.
        gdi::MemoryDC dc(r.width(), r.height());
        menu->DrawItem(dc, *item, { 0, 0, r.width(), r.height() }, (option->state & State_Selected) != 0);
        dc.Flush();
        painter->drawImage(r.topLeft(), dc.Bitmap());
    }

private:
    // Gives null for a missing widget and for widgets without the property, which makes the
    // callers fall back to the base style.
    static const TU_Menu* MenuOf(const QWidget* widget)
    {
        if (!widget)
            return nullptr;
        QVariant v = widget->property(kMenuProperty);
        return v.isValid() ? reinterpret_cast<const TU_Menu*>(v.value<quintptr>()) : nullptr;
    }
};

}  // namespace

bool IsMenuCommandOffered(uint32_t commandId)
{
    return std::find(kCommandsNotOffered.begin(), kCommandsNotOffered.end(), commandId) == kCommandsNotOffered.end();
}

TU_Menu::TU_Menu()
    : m_popup(std::make_unique<QMenu>())
{
    m_popup->setProperty(kMenuProperty, QVariant::fromValue(quintptr(this)));
    m_popup->setStyle(MenuStyle::Instance());
    // The lambda holds a bare this pointer. That works because the connection ends with the popup,
    // which does not outlive this object.
    QObject::connect(m_popup.get(), &QMenu::hovered, [this](QAction* action) { ShowPrompt(action); });
}

TU_Menu::~TU_Menu()
{
    // The popup goes first; the sub-menus' popups take their entries along.
    m_popup.reset();
    // Taken from the back, a third-level menu goes before the second-level menu that shows its
    // action, since Load stores the second-level one first.
    while (!m_subMenus.empty())
        m_subMenus.pop_back();
}

bool TU_Menu::LoadMenu(uint32_t menuId, const char*, int mode) { return Load(menuId, mode, false); }

bool TU_Menu::LoadMenuFiltered(uint32_t menuId, const char*, int mode) { return Load(menuId, mode, true); }

// Colours are copied at this moment, so a colour set on the parent after loading does not reach
// its sub-menus. The font is the default one at height 11, whatever the parent uses.
void TU_Menu::InitSubMenu(TU_Menu& sub, uint32_t menuId)
{
    sub.SetFont(DefaultMenuFont());
    sub.m_menuId = menuId;
    sub.SetFontHeights(11, 11);
    sub.SetBackColors(m_backNormal, m_backSelected);
    sub.SetTextColors(m_textNormal, m_textSelected);
}

// Each record has its own allocation, so a returned pointer stays valid when the vector grows.
// Titles of all levels are kept by the top menu, and the cut to 31 bytes carries over into the
// item text made from them.
const char* TU_Menu::TitleOf(TU_Menu& top, const std::string& title)
{
    auto record = std::make_unique<SubMenuTitle>();
    CopyTitle(*record, title);
    top.m_titles.push_back(std::move(record));
    return top.m_titles.back()->title;
}

bool TU_Menu::Load(uint32_t menuId, int mode, bool filterAll)
{
    m_loadMode = mode == 0 ? 2 : mode;
    SetFont(DefaultMenuFont());
    m_menuId = menuId;
    // Comes before the resource lookup, so this mode succeeds even for an unknown menu id;
    // ItemText then notices the missing menu when drawing.
    if (m_loadMode & 1)
        return true;
    const res::MenuResource* resource = res::FindMenuResource(menuId);
    if (!resource)
        return false;
    // Only the first popup of the resource is used, and its children become the first level here.
    // A resource without a popup gives an empty menu and still counts as loaded.
    auto first = std::find_if(resource->items.begin(), resource->items.end(),
                              [](const res::MenuItem& i) { return i.kind == res::MenuItem::Kind::Popup; });
    if (first == resource->items.end())
        return true;
    // Used for levels two and three only; the first level calls the command filter directly and is
    // therefore filtered in both load variants.
    auto offered = [filterAll](const res::MenuItem& i) { return !filterAll || IsMenuCommandOffered(i.id); };
    using Kind = res::MenuItem::Kind;
    for (const res::MenuItem& level1 : first->items) {
        if (level1.kind != Kind::Popup) {
            if (IsMenuCommandOffered(level1.id))
                AppendItem(level1.id, level1.text, 0);
            continue;
        }
        // From here on MeasureText reserves room for " >" after each text, and DrawItemText moves
        // the accelerators 10 pixels to the left.
        m_hasSubMenus = true;
        m_subMenus.push_back(std::make_unique<TU_Menu>());
        // The reference survives the push_back for a third-level menu below, because the vector
        // holds pointers and the menus themselves do not move.
        TU_Menu& level2 = *m_subMenus.back();
        InitSubMenu(level2, menuId);
        for (const res::MenuItem& item2 : level1.items) {
            if (item2.kind != Kind::Popup) {
                if (offered(item2))
                    level2.AppendItem(item2.id, item2.text, 0);
                continue;
            }
            // Third-level menus go into the top menu's list too, not into level2, so
            // TrackPopupMenu finds every command with one flat loop.
            m_subMenus.push_back(std::make_unique<TU_Menu>());
            TU_Menu& level3 = *m_subMenus.back();
            InitSubMenu(level3, menuId);
            for (const res::MenuItem& item3 : item2.items) {
                // Deeper popups are not copied.
                if (item3.kind != Kind::Popup && offered(item3))
                    level3.AppendItem(item3.id, item3.text, 0);
            }
            level2.Insert(-1, { 0, MF_OWNERDRAW | MF_POPUP, TitleOf(*this, item2.text), &level3, nullptr });
        }
        Insert(-1, { 0, MF_OWNERDRAW | MF_POPUP, TitleOf(*this, level1.text), &level2, nullptr });
    }
    return true;
}

// A position from 0 to size - 1 inserts before that item; -1 or a position past the end appends.
// With three items, position 1 puts the new one second, both in the popup and in m_items. The two
// lists must stay in step, because the action to insert before is taken from m_items.
void TU_Menu::Insert(int position, Item item)
{
    QAction* before = position >= 0 && size_t(position) < m_items.size() ? m_items[size_t(position)].action : nullptr;
    if (item.popup) {
        // A popup item uses the menu action that belongs to the sub-menu's own QMenu, so this menu
        // does not own it.
        item.action = item.popup->m_popup->menuAction();
        item.action->setText(QString::fromStdString(item.text));
        m_popup->insertAction(before, item.action);
    } else {
        item.action = new QAction(m_popup.get());
        if (item.flags & MF_SEPARATOR)
            item.action->setSeparator(true);
        else
            item.action->setText(QString::fromStdString(SplitAtTab(item.text).first));
        // The flags are turned into action states here, and DrawItemText later reads the action,
        // so changes made to the action afterwards show up in the drawing.
        item.action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
        if (item.flags & MF_CHECKED) {
            // An action that is not checkable reports itself as unchecked, so checkable has to be
            // set as well.
            item.action->setCheckable(true);
            item.action->setChecked(true);
        }
        m_popup->insertAction(before, item.action);
    }
    if (position >= 0 && size_t(position) < m_items.size())
        m_items.insert(m_items.begin() + position, std::move(item));
    else
        m_items.push_back(std::move(item));
}

void TU_Menu::AppendItem(uint32_t commandId, const std::string& text, win::UINT flags)
{
    if (text.empty()) {
        Insert(-1, { commandId, flags | MF_OWNERDRAW | MF_SEPARATOR, {}, nullptr, nullptr });
        return;
    }
    MeasureText(text);
    Insert(-1, { commandId, flags | MF_OWNERDRAW, text, nullptr, nullptr });
}

void TU_Menu::InsertItem(int position, win::UINT flags, uint32_t commandId, const std::string& text)
{
    // Items that fail this test are inserted without being measured, so their text does not widen
    // the menu.
    if ((flags & MF_OWNERDRAW) && !(flags & MF_SEPARATOR) && !text.empty() && text.size() <= 255)
        MeasureText(text);
    Insert(position, { commandId, flags, text, nullptr, nullptr });
}

void TU_Menu::SetBackColors(win::COLORREF normal, win::COLORREF selected)
{
    m_backNormal = normal;
    m_backSelected = selected;
}

void TU_Menu::SetTextColors(win::COLORREF normal, win::COLORREF selected)
{
    m_textNormal = normal;
    m_textSelected = selected;
}

// The height in the font passed in is ignored. The longest text so far is measured again at once,
// but the recorded widths only grow, so a narrower font does not shrink the menu.
void TU_Menu::SetFont(const gdi::LogFont& font)
{
    m_fontNormal = font;
    m_fontSelected = font;
    m_fontNormal.height = -m_fontHeightNormal;
    m_fontSelected.height = -m_fontHeightSelected;
    MeasureText(m_longestCombined);
}

void TU_Menu::SetFontHeights(int normal, int selected)
{
    m_fontHeightNormal = normal;
    m_fontHeightSelected = selected;
    m_fontNormal.height = -normal;
    m_fontSelected.height = -selected;
    MeasureText(m_longestCombined);
}

// Keeps the widest text and the widest accelerator apart, even if they come from different items.
// If "Save\tCtrl+S" measures 60 and 40, the item width is 100; if "Delete all\tDel" then measures
// 90 and 20, the width is 90 + 40 = 130 and the combined text is "Delete all\tCtrl+S". Should that
// pair need 140 in the selected font, 140 is used.
void TU_Menu::MeasureText(const std::string& text)
{
    auto [proper, accelerator] = SplitAtTab(text);
    // The five leading blanks are the ones DrawItemText puts before an unchecked item, so they
    // have to be part of the width.
    win::SIZE size = Extent(m_fontNormal, (m_hasSubMenus ? "     " + proper + " >" : "     " + proper));
    if (size.cx > m_widestText) {
        m_widestText = size.cx;
        m_itemHeight = size.cy + 2;
        m_longestText = proper;
    }
    if (!accelerator.empty()) {
        win::SIZE a = Extent(m_fontNormal, accelerator);
        if (a.cx > m_widestAccelerator) {
            m_widestAccelerator = a.cx;
            m_longestAccelerator = accelerator;
        }
    }
    m_itemWidth = m_widestText + m_widestAccelerator;
    m_longestCombined = m_longestText + "\t" + m_longestAccelerator;
    // The combined text always contains a tab, so Extent returns the plain advance for it.
    win::SIZE combined = Extent(m_fontSelected, m_longestCombined);
    if (combined.cx > m_itemWidth) {
        m_itemWidth = combined.cx;
        m_itemHeight = combined.cy + 2;
    }
}

// All items share one width and one height; only separators differ, and only in height.
win::SIZE TU_Menu::MeasureItem(uint32_t itemId) const
{
    return { m_itemWidth, itemId == 0 ? 10 : m_itemHeight };
}

// The result points into m_items, so it must not be kept across an insertion.
const TU_Menu::Item* TU_Menu::ItemOfAction(const QAction* action) const
{
    if (!action)
        return nullptr;
    for (const Item& item : m_items)
        if (item.action == action)
            return &item;
    return nullptr;
}

std::string TU_Menu::ItemText(const Item& item) const
{
    const res::MenuResource* resource = res::FindMenuResource(m_menuId);
    if (!resource)
        return "KeinMenu";
    // Popup items are stored with id 0 and have no command text to look up, so they go straight to
    // their own title.
    std::string text = item.popup ? std::string() : res::MenuStringOf(*resource, item.id);
    return text.empty() ? item.text : text;
}

void TU_Menu::DrawItem(gdi::DeviceContext& dc, const Item& item, const win::RECT& rect, bool selected) const
{
    dc.SetBkMode(gdi::TRANSPARENT);
    if (item.flags & MF_SEPARATOR) {
        dc.FillSolidRect(rect, m_backNormal);
        // In a separator 10 pixels high the dark line lies at offset 5 and the light one at 6,
        // which gives an engraved look.
        int y = rect.top + (rect.bottom - rect.top) / 2;
        dc.FillSolidRect(rect.left, y, rect.right - rect.left, 1, win::RGB(128, 128, 128));
        dc.FillSolidRect(rect.left, y + 1, rect.right - rect.left, 1, win::RGB(192, 192, 192));
        return;
    }
    std::string text = ItemText(item);
    if (!text.empty() || !selected)
        dc.FillSolidRect(rect, selected ? m_backSelected : m_backNormal);
    dc.SetTextColor(selected ? m_textSelected : m_textNormal);
    DrawItemText(dc, item, text, rect, selected ? m_fontSelected : m_fontNormal);
    // A popup item shows the arrow of its sub-menu at its right end, in the
    // colour of its text: a triangle 4 pixels wide and 7 high.
    if (item.popup) {
        bool const disabled = item.action && !item.action->isEnabled();
        win::COLORREF const colour
            = disabled ? win::RGB(128, 128, 128) : (selected ? m_textSelected : m_textNormal);
        int const x = rect.right - 7;
        int const y = rect.top + (rect.bottom - rect.top) / 2;
        // Each column starts one pixel lower and is two shorter: heights 7, 5, 3 and 1, starting
        // at y - 3, y - 2, y - 1 and y. The columns run from right - 7 to right - 4, leaving three
        // pixels free at the edge.
        for (int i = 0; i < 4; ++i)
            dc.FillSolidRect(x + i, y - 3 + i, 1, 7 - 2 * i, colour);
    }
}

void TU_Menu::DrawItemText(gdi::DeviceContext& dc, const Item& item, const std::string& text, const win::RECT& rect,
                           const gdi::LogFont& font) const
{
    auto [proper, accelerator] = SplitAtTab(text);
    dc.SelectFont(gdi::MakeFont(font));
    // The action's state counts once the item has been inserted; the flags serve only an item that
    // has no action.
    bool checked = item.action ? item.action->isChecked() : (item.flags & MF_CHECKED) != 0;
    bool disabled = item.action ? !item.action->isEnabled() : (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    if (disabled)
        dc.SetTextColor(win::RGB(128, 128, 128));
    dc.DrawText((checked ? "  > " : "     ") + proper, rect, gdi::DT_VCENTER | gdi::DT_NOPREFIX);
    if (!accelerator.empty()) {
        win::RECT a = rect;
        // All accelerators start in one column set by the widest of them. In an item 130 wide with
        // a widest accelerator of 40 they start at 90, or at 80 when the menu has sub-menus.
        a.left = rect.right - m_widestAccelerator - (m_hasSubMenus ? 10 : 0);
        dc.DrawText(accelerator, a, gdi::DT_VCENTER | gdi::DT_NOPREFIX);
    }
}

// An action that is not in this menu's own list is ignored, as are popups and separators; the
// previous prompt then stays.
void TU_Menu::ShowPrompt(QAction* action) const
{
    const Item* item = ItemOfAction(action);
    if (!item || item->popup || (item->flags & MF_SEPARATOR))
        return;
    // The low 16 bits of the command id are the string id. A command without a string sends an
    // empty prompt, which replaces the previous one.
    std::string prompt = res::LoadString(item->id & 0xFFFF).value_or(std::string());
    // Only the first line is shown: "Saves the file\nSave" gives "Saves the file".
    size_t lineFeed = prompt.find('\n');
    if (lineFeed != std::string::npos)
        prompt.resize(lineFeed);
    ShowStatusPrompt(prompt);
}

uint32_t TU_Menu::TrackPopupMenu(win::UINT, int x, int y, MessageTarget* owner)
{
    // Blocks until the popup closes, and gives null when it is dismissed without a choice.
    QAction* chosen = m_popup->exec(QPoint(x, y));
    if (!chosen)
        return 0;
    const Item* item = ItemOfAction(chosen);
    // The choice may come from a sub-menu, so the search goes on through the flat list of
    // second-level and third-level menus until an item is found.
    for (size_t i = 0; !item && i < m_subMenus.size(); ++i)
        item = m_subMenus[i]->ItemOfAction(chosen);
    if (!item || item->popup || (item->flags & MF_SEPARATOR))
        return 0;
    if (owner)
        owner->sendMessage(WM_COMMAND, MAKEWPARAM(int(item->id), 0), 0);
    return item->id;
}

}  // namespace vistrel
