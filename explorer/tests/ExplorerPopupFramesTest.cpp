// The FTP connection holder against a real server on loopback, and the
// popup menus of the pool browser and the explorer styles frame through
// their own calls: entries, ids, check marks and what a choice selects.

#include "controls/TU_Menu.h"
#include "controls/dialogs/DirDialog.h"
#include "explorer/FtpConnectionHolder.h"
#include "explorer/frame/ExplorerStylesFrame.h"
#include "explorer/frame/PoolBrowserFrame.h"
#include "explorer/tests/FtpServer.h"
#include "explorer/tests/FtpSiteSupport.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <filesystem>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

using testing::kServerPassword;
using testing::kServerUser;

// Takes the holder through its results in order: 0 when quiet, 0 when the dialog is cancelled, 1
// once a connection is held. Each set of dialog answers lives in its own block, so the cancelling
// one is gone before the typing one takes over.
TEST(FtpConnectionHolder, TheDialogRunsOnceAndClosingTwiceIsHarmless)
{
    testing::SettingsScope settings;
    testing::TempDir served;
    fs::create_directories(served / "Styles");
    testing::FtpServer server { served.Path(), kServerUser, kServerPassword };
    ASSERT_TRUE(server.Running()) << "python3 -m pyftpdlib: scripts/setup installs python3-pyftpdlib";
    ui::ScriptedRequesters requesters;
    FtpConnectionHolder holder;
    EXPECT_EQ(holder.EnsureFtpConnection(true), 0) << "quiet: no dialog";
    {
        testing::SiteDialogAnswers cancelled([](QDialog& d) { testing::Button(d, 2)->click(); });
        EXPECT_EQ(holder.EnsureFtpConnection(false), 0);
        EXPECT_EQ(cancelled.Runs(), 1);
    }
    EXPECT_TRUE(holder.Cancelled());
    {
        testing::SiteDialogAnswers typed([&](QDialog& d) { testing::AnswerSite(d, server.Url(), kServerUser, kServerPassword); });
        EXPECT_EQ(holder.EnsureFtpConnection(false), 1);
        EXPECT_EQ(holder.EnsureFtpConnection(false), 1);
        EXPECT_EQ(typed.Runs(), 1) << "the second call uses the held connection";
    }
    EXPECT_FALSE(holder.Cancelled());
    ASSERT_NE(holder.Connection(), nullptr);
    // The address was typed without a final slash; the connection reports it with one.
    EXPECT_EQ(holder.Connection()->GetUrl(), server.Url() + "/");
    // Sets a location first, so that the empty one after closing proves it was cleared.
    holder.SetLocation(server.Url() + "/Styles");
    holder.CloseFtpConnection();
    EXPECT_EQ(holder.Connection(), nullptr);
    EXPECT_EQ(holder.Location(), "");
    holder.CloseFtpConnection();
    EXPECT_EQ(holder.Connection(), nullptr);
    EXPECT_TRUE(requesters.Shown().empty());
}

// An in-memory source whose public fields the tests set and read directly. Style 1 and pool 0 are
// current at the start, which puts the check marks on "Jazz" and "Basic". Indexes are not checked,
// so the frame must pass only those below the counts.
class Pools final : public PoolStyleSource {
public:
    int StyleCount() override { return int(styles.size()); }
    std::string StyleName(int i) override { return styles[size_t(i)]; }
    int CurrentStyle() override { return style; }
    void SelectStyle(int i) override { style = i; }
    int PoolCount(int) override { return int(pools.size()); }
    std::string PoolName(int i) override { return pools[size_t(i)]; }
    int CurrentPool() override { return pool; }
    void SelectPool(int i) override { pool = i; }
    void Refresh() override { ++refreshed; }
    void Apply() override { ++applied; }
    std::string DisplayName() override { return "Pools: " + (pool >= 0 ? pools[size_t(pool)] : std::string()); }

    std::vector<std::string> styles { "Rock & Roll", "Jazz" };
    std::vector<std::string> pools { "Basic", "My soundpool 2" };
    int style = 1;
    int pool = 0;
    int refreshed = 0;
    int applied = 0;
};

// Flattens a menu into pairs that compare in one step, with a check mark shown as " [x]". A
// separator comes out as id 0 with empty text.
std::vector<std::pair<uint32_t, std::string>> Entries(const TU_Menu& menu)
{
    std::vector<std::pair<uint32_t, std::string>> entries;
    for (const TU_Menu::Item& item : menu.Items())
        entries.emplace_back(item.id, item.text + ((item.flags & MF_CHECKED) ? " [x]" : ""));
    return entries;
}

TEST(PoolBrowserFrame, ThePopupListsStylesPoolsAndTheFolderEntriesAndAChoiceSelects)
{
    Pools source;
    CPoolBrowserFrame frame(source);
    {
        TU_Menu menu;
        frame.BuildPopupMenu(menu);
        // Ids run on from 34230 through styles, pools and folder entries, and the separator uses
        // none up: two styles take 34230 and 34231, so the pools start at 34232. The "&" is
        // doubled because a menu would otherwise take a single one as a shortcut mark.
        std::vector<std::pair<uint32_t, std::string>> const expected { { 34230, "Rock && Roll" },
            { 34231, "Jazz [x]" }, { 0, "" }, { 34232, "Basic [x]" }, { 34233, "My soundpool 2" },
            { 34234, "Set style..." }, { 34235, "Choose your own folder..." } };
        EXPECT_EQ(Entries(menu), expected);
    }
    // The ids of these two commands follow the last pool, so they move with the number of styles
    // and pools.
    EXPECT_EQ(frame.ChooseFolderCommand(), 34234);
    EXPECT_EQ(frame.OwnFolderCommand(), 34235);

    // Shown as the frame shows it, the popup's picture goes to the build
    // folder; closed, it chooses nothing.
    QImage shot;
    // ShowPopupMenu holds the test until the popup closes, so the picture has to be taken from a
    // timer that fires meanwhile. Ticks before the popup is up do nothing and the next one tries
    // again.
    QTimer grabber;
    grabber.setInterval(10);
    QObject::connect(&grabber, &QTimer::timeout, [&] {
        if (auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            grabber.stop();
            shot = shown->grab().toImage();
            shown->close();
        }
    });
    grabber.start();
    frame.ShowPopupMenu();
    grabber.stop();
    ASSERT_FALSE(shot.isNull()) << "the popup did not show";
    fs::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QString::fromStdString(std::string(VISTREL_SCREENSHOT_DIR) + "/pool-browser-popup.png")));
    EXPECT_EQ(source.applied, 0);

    frame.OnPopupChoice(34230);
    EXPECT_EQ(source.style, 0);
    EXPECT_EQ(source.applied, 1);
    // After two styles, 34233 is the second pool, index 1. The style chosen before must stay as it
    // was.
    frame.OnPopupChoice(34233);
    EXPECT_EQ(source.pool, 1);
    EXPECT_EQ(source.style, 0);
    EXPECT_EQ(frame.Caption(), "Pools: My soundpool 2");

    // The own-folder entry opens the folder chooser (it selects no pool).
    testing::TempDir folder;
    int pickerRuns = 0;
    // The runner stands in for showing the dialog: it types the folder and accepts. It holds
    // references to locals of this test, so it is taken out again right after the choice.
    CDirDialog::SetRunner([&](CDirDialog& picker) {
        ++pickerRuns;
        picker.FolderEdit()->setText(QString::fromStdString(folder.Path().string()));
        picker.OnSelectFolder();
        return int(picker.result());
    });
    // Puts the selection back to "Basic", so that index 1 afterwards can only come from the folder
    // choice.
    source.pool = 0;
    frame.OnPopupChoice(34235);
    CDirDialog::SetRunner({});
    EXPECT_EQ(pickerRuns, 1);
    EXPECT_EQ(source.refreshed, 1);
    EXPECT_EQ(source.pool, 1) << "the pool \"My soundpool\" is selected";

    // Names are matched without regard to case; an empty name or a null source gives -1.
    EXPECT_EQ(CPoolBrowserFrame::FindItemIndex(&source, "JAZZ"), 1);
    EXPECT_EQ(CPoolBrowserFrame::FindItemIndex(&source, ""), -1);
    EXPECT_EQ(CPoolBrowserFrame::FindItemIndex(nullptr, "Jazz"), -1);
    EXPECT_EQ(CPoolBrowserFrame::FindMyPoolIndex(&source), 1);

    // A single pool is not listed.
    source.pools = { "Basic" };
    // Two styles, one separator and the two folder entries make 5; the lone pool adds nothing.
    TU_Menu single;
    frame.BuildPopupMenu(single);
    EXPECT_EQ(Entries(single).size(), 5u);
}

// Starts with nothing selected. CurrentStyleName checks its index where StyleName does not,
// because a test empties the list while `style` still holds an old index.
class Styles final : public StyleContentSource {
public:
    int StyleCount() override { return int(styles.size()); }
    std::string StyleName(int i) override { return styles[size_t(i)]; }
    int VariantCount() override { return int(variants.size()); }
    std::string VariantName(int i) override { return variants[size_t(i)]; }
    void SelectStyle(int i) override { style = i; }
    void SelectVariant(int i) override { variant = i; }
    void Refresh() override { ++refreshed; }
    std::string CurrentStyleName() override { return style >= 0 && style < StyleCount() ? styles[size_t(style)] : ""; }

    std::vector<std::string> styles;
    std::vector<std::string> variants;
    int style = -1;
    int variant = -1;
    int refreshed = 0;
};

TEST(ExplorerStylesFrame, TheMenuEndsAtItsLastIdAndListsVariantsOnlyWhenThereAreTwo)
{
    Styles source;
    for (int i = 0; i < 180; ++i)
        source.styles.push_back("Style " + std::to_string(i));
    source.styles[0] = "Salt & Pepper";
    source.variants = { "Only" };
    CExplorerStylesFrame frame(source);
    {
        TU_Menu menu;
        frame.BuildStyleMenu(menu);
        // Ids 34230 to 34400, both included, leave room for 171 entries, so of the 180 styles the
        // last one listed has index 170. The single variant is not listed either.
        ASSERT_EQ(menu.Items().size(), 171u) << "ids 34230 to 34400";
        EXPECT_EQ(menu.Items().front().text, "Salt && Pepper");
        EXPECT_EQ(menu.Items().back().id, 34400u);
    }
    source.styles.resize(3);
    source.variants = { "Day", "Night" };
    TU_Menu menu;
    frame.BuildStyleMenu(menu);
    // Here the separator does use up a number: the styles end at 34232, 34233 is skipped and the
    // variants start at 34234. The pool popup counts differently.
    std::vector<std::pair<uint32_t, std::string>> const expected { { 34230, "Salt && Pepper" }, { 34231, "Style 1" },
        { 34232, "Style 2" }, { 0, "" }, { 34234, "Day" }, { 34235, "Night" } };
    EXPECT_EQ(Entries(menu), expected);

    frame.OnChoose(34232);
    EXPECT_EQ(source.style, 2);
    EXPECT_EQ(frame.StyleCaption(), "Style 2");
    // 34235 less the first variant id 34234 is variant 1. Choosing a variant also puts the style
    // back to 0, and each of the two choices has refreshed the source once.
    frame.OnChoose(34235);
    EXPECT_EQ(source.variant, 1);
    EXPECT_EQ(source.style, 0);
    EXPECT_EQ(source.refreshed, 2);
    source.styles.clear();
    // The caption is brought up to date by this call after the source has changed. With the list
    // empty, index 0 is out of range and the source's current name is empty, so the fallback text
    // appears.
    frame.UpdateStyleCaption();
    EXPECT_EQ(frame.StyleCaption(), "no style");
}

} // namespace
} // namespace vistrel
