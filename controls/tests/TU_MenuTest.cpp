/*
 * Checks popup menus built from registered menu resources, and the static text label with its line
 * splitting, placing and shortening. A menu test registers a resource under an id of its own or
 * the fixture's, loads it into a TU_Menu and then looks at the items, their texts or their
 * measured heights. The drawing tests go on to grab the widget into an image, save it as a PNG in
 * the screenshot folder and, for menus, read single pixels back. Registered resources and the
 * status sink are state outside the test objects, so the tests take them out again.
 */
#include "controls/TU_Menu.h"
#include "platform/testing/TestPaths.h"

#include "controls/QV_Static.h"
#include "controls/SkinFiles.h"
#include "controls/StatusSink.h"
#include "controls/tests/NotifyTestSupport.h"
#include "resources/MenuResources.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

namespace vistrel {
namespace {

using namespace res;

// The tests below register further resources as 9002, 9003 and 9004; a new one needs an id outside
// this range.
constexpr uint32_t kMenuId = 9001;

// A context menu with the left-out command 33363 on all three levels.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The outer popup "Context" only wraps the menu: its children become the items of the
        // loaded TU_Menu, which is why the command 100 is expected on level 1.
        RegisterMenuResource({ kMenuId,
                               { MenuPopup("Context",
                                           { MenuCommand(33363, "Audio as AIFF..."), MenuCommand(100, "Open\tCtrl+O"),
                                             MenuSeparator(),
                                             MenuPopup("Export", { MenuCommand(33363, "Audio as AIFF..."),
                                                                   MenuCommand(101, "Save"),
                                                                   MenuPopup("More", { MenuCommand(33363, "AIFF"),
                                                                                       MenuCommand(102, "Copy") }) }),
                                             MenuCommand(2239, "Reload skin") }) } });
    }
    void TearDown() override { UnregisterMenuResource(kMenuId); }

    // Command ids by level (1 = the menu itself).
    static void Collect(const TU_Menu& menu, int level, std::map<int, std::set<uint32_t>>& out)
    {
        // A popup adds no id of its own, only those of its children one level deeper. Separators
        // are skipped, as they are not commands. A level without commands gets no entry in the
        // map, which matters when whole maps are compared.
        for (const auto& item : menu.Items()) {
            if (item.popup)
                Collect(*item.popup, level + 1, out);
            else if (!(item.flags & MF_SEPARATOR))
                out[level].insert(item.id);
        }
    }
};

struct FilterCase {
    const char* name;
    bool filtered;
    std::map<int, std::set<uint32_t>> want;
};
// MenuTest is already a ::testing::Test, so only the parameter interface is added here;
// TestWithParam would bring in a second Test base.
class MenuFilter : public MenuTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(MenuFilter, LeavesOutCommandsNotOffered)
{
    const FilterCase& c = GetParam();
    TU_Menu menu;
    ASSERT_TRUE(c.filtered ? menu.LoadMenuFiltered(kMenuId, "bitmaps\\menu.bmp", 2)
                           : menu.LoadMenu(kMenuId, "bitmaps\\menu.bmp", 2));
    std::map<int, std::set<uint32_t>> got;
    Collect(menu, 1, got);
    EXPECT_EQ(got, c.want);
    EXPECT_TRUE(menu.HasSubMenus());
}
// Plain loading already drops 33363 from the menu's own level but keeps it in the popups below;
// filtered loading drops it on all three levels.
const FilterCase kFilterCases[] = {
    { "Filtered", true, { { 1, { 100, 2239 } }, { 2, { 101 } }, { 3, { 102 } } } },
    { "Plain", false, { { 1, { 100, 2239 } }, { 2, { 33363, 101 } }, { 3, { 33363, 102 } } } },
};
INSTANTIATE_TEST_SUITE_P(Menu, MenuFilter, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MenuOffer, TheVideoExportsAreOfferedAndTheLeftOutCommandsAreNot)
{
    // The AVI and MPEG video exports are carried out by the program: a
    // filtered menu keeps them.
    EXPECT_TRUE(IsMenuCommandOffered(33599));
    EXPECT_TRUE(IsMenuCommandOffered(33618));
    EXPECT_TRUE(IsMenuCommandOffered(57612));
    for (uint32_t id : { 33363u, 33792u, 33590u })
        EXPECT_FALSE(IsMenuCommandOffered(id)) << id;
    constexpr uint32_t kExports = 9003;
    RegisterMenuResource({ kExports, { MenuPopup("File", { MenuCommand(33599, "Video as AVI..."),
                                                     MenuCommand(33618, "Video as MPEG video..."),
                                                     MenuCommand(33792, "Video as Mainconcept MPEG...") }) } });
    TU_Menu menu;
    ASSERT_TRUE(menu.LoadMenuFiltered(kExports, "bitmaps\\menu.bmp", 2));
    std::vector<uint32_t> ids;
    for (const auto& item : menu.Items())
        ids.push_back(item.id);
    // The comparison covers the order too: the kept commands stay in the order of the resource,
    // and 33792 leaves no gap or empty item behind.
    EXPECT_EQ(ids, (std::vector<uint32_t> { 33599, 33618 }));
    UnregisterMenuResource(kExports);
}

TEST_F(MenuTest, TextsComeFromTheResourceThenTheItemAndKeinMenuWithoutOne)
{
    TU_Menu byHand;
    // With 1 as the last argument the load succeeds but adds no items, so the test appends them by
    // hand. With 2 the items come from the resource.
    ASSERT_TRUE(byHand.LoadMenu(kMenuId, "bitmaps\\menu.bmp", 1));
    EXPECT_TRUE(byHand.Items().empty());
    // The id 100 is in the resource, so the resource's text wins over the one given here. The id
    // 555 is not, so that item shows its own text.
    byHand.AppendItem(100, "Not this", 0);
    byHand.AppendItem(555, "Mine", 0);
    EXPECT_EQ(byHand.ItemText(byHand.Items()[0]), "Open\tCtrl+O");
    EXPECT_EQ(byHand.ItemText(byHand.Items()[1]), "Mine");

    TU_Menu unknown;
    // An id without a resource fails only when the items are to be loaded from it. With 1 the load
    // still succeeds, but each text asked for is then "KeinMenu", even though the item brought its
    // own.
    EXPECT_FALSE(unknown.LoadMenu(424242, "bitmaps\\menu.bmp", 2));
    ASSERT_TRUE(unknown.LoadMenu(424242, "bitmaps\\menu.bmp", 1));
    unknown.AppendItem(555, "Mine", 0);
    EXPECT_EQ(unknown.ItemText(unknown.Items()[0]), "KeinMenu");
}

TEST_F(MenuTest, ASeparatorIsTenPixelsHighWhateverTheFont)
{
    TU_Menu menu;
    ASSERT_TRUE(menu.LoadMenuFiltered(kMenuId, "bitmaps\\menu.bmp", 2));
    // Both heights are far above 10, so a separator that followed the font would show up in the
    // check.
    menu.SetFontHeights(30, 30);
    EXPECT_EQ(menu.MeasureItem(0).cy, 10);
    EXPECT_GT(menu.MeasureItem(100).cy, 30);
    QAction* separator = nullptr;
    for (const auto& item : menu.Items())
        if (item.flags & MF_SEPARATOR)
            separator = item.action;
    ASSERT_NE(separator, nullptr);
    menu.Menu().adjustSize();
    // The height Qt lays out has to agree with MeasureItem, for the separator and for a command.
    // Items()[0] is the command 100 here because filtering removed 33363 from in front of it.
    EXPECT_EQ(menu.Menu().actionGeometry(separator).height(), 10);
    EXPECT_EQ(menu.Menu().actionGeometry(menu.Items()[0].action).height(), menu.MeasureItem(100).cy);
}

TEST_F(MenuTest, ATitleOfThirtyOneCharactersFitsItsRecord)
{
    std::string title(31, 'T');
    // The second title has 31 + 7 = 38 characters and is cut to 31, so both items end up with the
    // same text.
    RegisterMenuResource({ 9002, { MenuPopup("Top", { MenuPopup(title, { MenuCommand(1, "One") }),
                                                      MenuPopup(title + "TooLong", { MenuCommand(2, "Two") }) }) } });
    TU_Menu menu;
    ASSERT_TRUE(menu.LoadMenu(9002, "", 2));
    ASSERT_EQ(menu.Items().size(), 2u);
    EXPECT_EQ(menu.ItemText(menu.Items()[0]), title);
    EXPECT_EQ(menu.ItemText(menu.Items()[1]), title);
    UnregisterMenuResource(9002);
}

class RecordingSink : public StatusSink {
public:
    void SetStatusText(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

TEST_F(MenuTest, TheStatusPromptFollowsTheHoveredCommandUpToItsLineFeed)
{
    RecordingSink sink;
    SetStatusSink(&sink);
    TU_Menu menu;
    ASSERT_TRUE(menu.LoadMenuFiltered(kMenuId, "", 2));
    // The last item is the command 2239. hover() sends the action's hovered signal directly, so
    // the menu need not be open and no mouse is needed.
    menu.Items().back().action->hover();
    SetStatusSink(nullptr);
    // The sink appends each text it gets, so a size of 1 also proves that the one hover set the
    // status text just once.
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(sink.texts[0], "File \"%s\" could not be loaded.");
}

TEST_F(MenuTest, Screenshot)
{
    TU_Menu menu;
    menu.SetBackColors(win::RGB(56, 57, 103), win::RGB(255, 164, 62));
    menu.SetTextColors(win::RGB(255, 255, 255), 0);
    ASSERT_TRUE(menu.LoadMenuFiltered(kMenuId, "bitmaps\\menu.bmp", 2));
    gdi::LogFont font;
    font.height = -11;
    font.faceName = "Arial";
    menu.SetFont(font);
    menu.SetFontHeights(11, 11);
    // Inserting at 0 moves the loaded items down by one, so Items()[1], selected below, is the
    // command 100.
    menu.InsertItem(0, MF_OWNERDRAW | MF_CHECKED, 103, "Checked item");
    menu.Menu().adjustSize();
    menu.Menu().setActiveAction(menu.Items()[1].action);
    QImage shot = menu.Menu().grab().toImage();
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/tu-menu.png"));
    // The separator's two lines.
    QRect separator;
    for (const auto& item : menu.Items())
        if (item.flags & MF_SEPARATOR)
            separator = menu.Menu().actionGeometry(item.action);
    // Rows are counted from the item's top: in a separator 10 pixels high the dark line is row 5
    // and the light one row 6, right below it.
    EXPECT_EQ(shot.pixelColor(4, separator.top() + 5), QColor(128, 128, 128));
    EXPECT_EQ(shot.pixelColor(4, separator.top() + 6), QColor(192, 192, 192));
}

// The columns of `shot` between `left` and `right` (inclusive) on which the
// rows of `r` show something other than the item's background.
std::vector<bool> InkColumns(const QImage& shot, const QRect& r)
{
    // The top left pixel stands for the background, so it must be free of ink. Index 0 of the
    // result is column r.left(): for a rectangle over columns 10 to 12, ink[2] tells about column
    // 12.
    const QColor back = shot.pixelColor(r.left(), r.top());
    std::vector<bool> ink(size_t(r.width()), false);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (shot.pixelColor(x, y) != back)
                ink[size_t(x - r.left())] = true;
    return ink;
}

// Menus whose widest accelerator ends in a letter whose antialiased outline
// fills the pixel it ends in ("O", "S") or reaches past its advance ("W").
struct AcceleratorCase {
    const char* name;
    // The order matters: the test gives the last one to the checked item as well and selects the
    // command that carries it.
    std::vector<std::string> accelerators; ///< the widest last
    // GoogleTest finds this by argument lookup and prints the case's name in its messages instead
    // of the raw bytes of the struct.
    friend void PrintTo(const AcceleratorCase& c, std::ostream* os) { *os << c.name; }
};
class MenuAccelerators : public ::testing::TestWithParam<AcceleratorCase> {};

TEST_P(MenuAccelerators, StartInOneColumnAndEndInsideTheirItems)
{
    // One item per accelerator, one checked item and a selected one; the
    // longest text has none, so that a wide gap parts every item's text
    // from its accelerator.
    const AcceleratorCase& c = GetParam();
    constexpr uint32_t kAccelerators = 9004;
    const char* const texts[] = { "New slideshow", "Fullscreen playback...", "Remove slideshow..." };
    std::vector<MenuItem> commands;
    for (size_t i = 0; i < c.accelerators.size(); ++i)
        commands.push_back(MenuCommand(uint32_t(501 + i), std::string(texts[i % 3]) + "\t" + c.accelerators[i]));
    commands.push_back(MenuCommand(509, "Video als Folge von Einzelbildern..."));
    RegisterMenuResource({ kAccelerators, { MenuPopup("File", commands) } });
    // The destructor takes the resource out on every way out of the test, including the early
    // return of a failed ASSERT.
    struct Unregister {
        ~Unregister() { UnregisterMenuResource(kAccelerators); }
    } unregister;
    TU_Menu menu;
    menu.SetBackColors(win::RGB(0x30, 0x33, 0x38), win::RGB(0x4A, 0x9E, 0xFF));
    menu.SetTextColors(win::RGB(0xE8, 0xE9, 0xEB), win::RGB(0xFF, 0xFF, 0xFF));
    ASSERT_TRUE(menu.LoadMenuFiltered(kAccelerators, "bitmaps\\menu.bmp", 2));
    menu.InsertItem(0, MF_OWNERDRAW | MF_CHECKED, 510, "Loop playback\t" + c.accelerators.back());
    gdi::LogFont font;
    font.height = -11;
    font.faceName = "Arial";
    menu.SetFont(font);
    menu.SetFontHeights(11, 11);
    menu.Menu().adjustSize();
    // The checked item took index 0, so the commands with accelerators sit at 1 to size(). With
    // three accelerators this selects index 3, the one with the widest.
    menu.Menu().setActiveAction(menu.Items()[c.accelerators.size()].action);
    QImage shot = menu.Menu().grab().toImage();
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/tu-menu-accelerators-" + c.name + ".png"));

    // Collects the column in which each accelerator starts; if they line up, the set holds a
    // single value.
    std::set<int> starts;
    size_t items = 0;
    for (const auto& item : menu.Items()) {
        if (menu.ItemText(item).find('\t') == std::string::npos)
            continue;
        ++items;
        const QRect r = menu.Menu().actionGeometry(item.action);
        const std::vector<bool> ink = InkColumns(shot, r);
        // The accelerator: the last run of ink, gaps narrower than 8 pixels
        // (the spaces inside it) included.
        int last = int(ink.size()) - 1;
        while (last >= 0 && !ink[size_t(last)])
            --last;
        ASSERT_GE(last, 0) << menu.ItemText(item);
        int first = last;
        // The window moves along with each ink column found. With first at 100 the scan looks back
        // to column 93; ink there becomes the new first, while ink met only at 92 already belongs
        // to the item's text.
        for (int x = last; x >= 0 && first - x < 8; --x)
            if (ink[size_t(x)])
                first = x;
        // QRect::right() is the last column inside the item, so at least that one stays clear: in
        // an item over columns 0 to 99 the ink may reach 98.
        EXPECT_LE(r.left() + last, r.right() - 1) << menu.ItemText(item) << ": no clear pixel before the item's edge";
        starts.insert(r.left() + first);
    }
    // Makes sure that the loop measured what it was meant to: one item per accelerator plus the
    // checked one. Without this, skipped items would go unnoticed.
    EXPECT_EQ(items, c.accelerators.size() + 1);
    EXPECT_EQ(starts.size(), 1u) << "the accelerators start in " << starts.size() << " columns";
}
const AcceleratorCase kAcceleratorCases[] = {
    { "ShiftO", { "Ctrl + N", "Ctrl + H", "Shift + O" } },
    { "CtrlS", { "E", "Alt + T", "Ctrl + S" } },
    { "CtrlShiftW", { "Ctrl + N", "Shift + O", "Ctrl + Shift + W" } },
};
INSTANTIATE_TEST_SUITE_P(Menu, MenuAccelerators, ::testing::ValuesIn(kAcceleratorCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LinesCase {
    const char* name;
    const char* text;
    size_t lines;
};
// A line feed at the very end closes the line but opens no empty one after it, so "A\n" counts as
// one line.
const LinesCase kLinesCases[] = { { "Two", "A\nB", 2 }, { "TrailingLineFeed", "A\n", 1 }, { "One", "A", 1 } };
class StaticLinesTable : public ::testing::TestWithParam<LinesCase> {};
TEST_P(StaticLinesTable, SplitsAtLineFeeds) { EXPECT_EQ(StaticLines(GetParam().text).size(), GetParam().lines); }
INSTANTIATE_TEST_SUITE_P(Static, StaticLinesTable, ::testing::ValuesIn(kLinesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The numbers after the rectangle are line count, line index, text width, line height and shift.
// Across, centring gives (100 - 20) / 2 + 1 = 41 and right alignment 100 - 20 + 1 = 81.
TEST(Static, TwoCentredLinesAreABlockCentredVertically)
{
    win::RECT r { 0, 0, 100, 40 };
    // Lines 10 high in 40: the block spans 10..30 (plus the 1-pixel shift).
    EXPECT_EQ(StaticLineOrigin(StaticAlign::Center, r, 2, 0, 20, 10, 1), QPoint(41, 11));
    EXPECT_EQ(StaticLineOrigin(StaticAlign::Center, r, 2, 1, 20, 10, 1), QPoint(41, 21));
    EXPECT_EQ(StaticLineOrigin(StaticAlign::Right, r, 2, 1, 20, 10, 1), QPoint(81, 11));
    EXPECT_EQ(StaticLineOrigin(StaticAlign::Left, r, 2, 1, 20, 10, 1), QPoint(1, 11));
}

TEST(Static, AWideLineEndsInDotsAndIsNarrowerDownToFourCharacters)
{
    // Each character is 10 wide. In 75 the seven characters of "ABCD..." fit with 70, and eight
    // would need 80. In 20 not even "A..." fits, but shortening stops at one letter and the dots.
    auto measure = [](const QString& t) { return int(t.size()) * 10; };
    EXPECT_EQ(FitStaticText("ABCDEFGHIJ", 75, measure).toStdString(), "ABCD...");
    EXPECT_EQ(FitStaticText("ABCDEFGHIJ", 20, measure).toStdString(), "A...");
    EXPECT_EQ(FitStaticText("ABC", 100, measure).toStdString(), "ABC");
}

TEST(Static, KeepsTheFirst255CharactersAndTellsItsWindowOfClicks)
{
    testing::RecordingWindow owner;
    auto* label = new QV_Static(&owner);
    label->setGeometry(10, 10, 160, 24);
    QV_StaticParams params;
    params.notificationId = 44;
    params.text = std::string(300, 'x');
    label->Create(params);
    EXPECT_EQ(label->Text().size(), 255);
    owner.show();
    testing::Press(*label, QPoint(5, 5));
    auto clicks = owner.Of(UM_STATIC_CLICKED);
    ASSERT_EQ(clicks.size(), 1u);
    // The click message carries the label's notificationId in wParam, which lets an owner tell
    // several labels apart.
    EXPECT_EQ(clicks[0].wParam, 44u);
    label->sendMessage(ui::WM_SETTEXT, 0, ui::LPARAM("Set by message"));
    EXPECT_EQ(label->Text(), "Set by message");
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

TEST(Static, Screenshot)
{
    // Declared before the sheet, so it is destroyed after it: the labels are given a plain pointer
    // to this picture.
    std::unique_ptr<SkinPicture> skin;
    SkinFolder();
    ASSERT_TRUE(LoadSkinBitmap("Buttons", skin, false));
    win::RECT r {};
    ReadSkinRect("BUTTONS", "STATIC_BKG", r);
    testing::RecordingWindow sheet;
    sheet.resize(360, 120);
    // Rows with kStaticStyleAlignment take their alignment from the style, where 0 is left as in
    // Win32; rows with flags 0 show the label's default.
    struct Shown { const char* text; uint32_t flags; uint32_t style; QRect at; };
    const Shown shown[] = {
        { "Centred project name", 0, 0, { 8, 8, 160, 24 } },
        { "A name far too long for the field", 0, 0, { 180, 8, 160, 24 } },
        { "Left", kStaticStyleAlignment, 0, { 8, 40, 160, 24 } },
        { "Right", kStaticStyleAlignment, SS_RIGHT, { 180, 40, 160, 24 } },
        { "00:01:02\nframe 27", 0, 0, { 8, 72, 160, 40 } },
    };
    for (const Shown& s : shown) {
        auto* label = new QV_Static(&sheet);
        label->setGeometry(s.at);
        label->SetStyle(s.style);
        QV_StaticParams params;
        params.text = s.text;
        params.fontHeight = 12;
        params.textColor = 0xEBE9E8;
        params.flags = s.flags;
        params.skin = skin.get();
        params.skinLeft = r.left;
        params.skinTop = r.top;
        params.skinRight = r.right;
        params.skinBottom = r.bottom;
        label->Create(params);
    }
    sheet.show();
    // Delivers the events that showing the sheet has queued before the picture is taken.
    QCoreApplication::processEvents();
    QImage shot = sheet.grab().toImage();
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    // Only the saving is checked; unlike the menu's screenshot test, this one compares no pixels.
    EXPECT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/qv-static.png"));
}

}  // namespace
}  // namespace vistrel
