/*
 * Lays styles, sound pools and two folder commands out on one run of command ids and turns a
 * chosen id back into a selection. BuildPopupMenu hands out the ids, ShowPopupMenu tracks the
 * menu, and OnPopupChoice decodes the result by the same order, so the two ends must change
 * together. Selections go to the style source and take effect through its Apply; afterwards the
 * caption and the bookmark buttons are refreshed. The static lookups work on a source alone,
 * without a frame.
 */
#include "explorer/frame/PoolBrowserFrame.h"

#include "controls/TU_Menu.h"
#include "controls/dialogs/DirDialog.h"
#include "explorer/frame/DirectoryView.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/frame/ResourceDisplay.h"
#include "platform/ui/Requesters.h"
#include "resources/MenuResources.h"
#include "resources/StringTable.h"

#include <QApplication>
#include <QString>

#include <algorithm>

namespace vistrel {

namespace {

    constexpr uint32_t kStylesMenu = 946;

    // A single '&' in menu text marks the shortcut letter, so "Drum & Bass" must become "Drum &&
    // Bass" to show its ampersand.
    std::string PoolDoubledAmpersands(const std::string& text)
    {
        std::string out;
        for (char c : text) {
            out += c;
            if (c == '&')
                out += '&';
        }
        return out;
    }

    // Comparing as QString decodes the names as UTF-8, so letters outside ASCII are matched
    // without regard to case too.
    bool SameIgnoringCase(const std::string& a, const std::string& b)
    {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
    }

} // namespace

void RegisterExplorerStylesMenu()
{
    // BuildPopupMenu comes through here for each popup; the test keeps the menu from being
    // registered again.
    if (!res::FindMenuResource(kStylesMenu))
        res::RegisterMenuResource(
            { kStylesMenu, { res::MenuPopup("Explorer Styles", { res::MenuCommand(33721, "Dummy") }) } });
}

CPoolBrowserFrame::CPoolBrowserFrame(PoolStyleSource& source, QWidget* parent)
    : CInputFrameWnd(parent)
    , m_source(source)
{
}

// FindItemIndex and FindMyPoolIndex repeat this fallback because they have no frame. All three
// must count alike, since their indices go to the same SelectPool.
int CPoolBrowserFrame::PoolCount()
{
    int count = m_source.PoolCount(0);
    if (count == 0)
        count = m_source.PoolCount(1);
    return count;
}

// Ids run on without gaps, and the separator takes none. With 3 styles and 2 pools the styles get
// 34230 to 34232, the pools 34233 and 34234, and the folder entries 34235 and 34236. A single pool
// is not listed, so the folder entries then follow the styles directly.
void CPoolBrowserFrame::BuildPopupMenu(TU_Menu& menu)
{
    RegisterExplorerStylesMenu();
    menu.LoadMenu(kStylesMenu, "bitmaps\\menu.bmp", 1);
    menu.SetBackColors(0x673938, 0x3EA4FF);
    menu.SetTextColors(0xFFFFFF, 0x000000);
    int id = kFirstChoice;
    int const styles = m_source.StyleCount();
    for (int i = 0; i < styles && id <= kLastChoice; ++i, ++id)
        menu.AppendItem(uint32_t(id), PoolDoubledAmpersands(m_source.StyleName(i)),
            i == m_source.CurrentStyle() ? MF_CHECKED : 0);
    if (styles > 0)
        menu.AppendItem(0, "", 0);
    int const pools = PoolCount();
    if (pools > 1)
        for (int i = 0; i < pools && id <= kLastChoice; ++i, ++id)
            menu.AppendItem(uint32_t(id), PoolDoubledAmpersands(m_source.PoolName(i)),
                i == m_source.CurrentPool() ? MF_CHECKED : 0);
    // 0 means the entry did not fit below kLastChoice. It can't match a command by accident,
    // because OnPopupChoice first rejects ids below kFirstChoice.
    m_chooseFolderCommand = 0;
    m_ownFolderCommand = 0;
    if (id <= kLastChoice) {
        m_chooseFolderCommand = id;
        menu.AppendItem(uint32_t(id++), res::StringOrError(2292), 0);
    }
    if (id <= kLastChoice) {
        m_ownFolderCommand = id;
        menu.AppendItem(uint32_t(id), res::StringOrError(2520), 0);
    }
}

void CPoolBrowserFrame::ShowPopupMenu()
{
    // The wait cursor covers only the building of the menu. Qt stacks override cursors, so this
    // call needs its restore before the menu is tracked.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TU_Menu menu;
    BuildPopupMenu(menu);
    gdi::LogFont font;
    font.faceName = "Arial";
    // A negative height asks for the character height rather than the cell height. A scale of 1.5
    // gives 14; a scale of 0.5 would give 5 and is raised to 9.
    font.height = -std::max(9, int(9.0f * m_placement.yScale + 0.5f));
    menu.SetFont(font);
    QApplication::restoreOverrideCursor();
    QWidget* owner = m_popupOwner ? m_popupOwner : this;
    QPoint const at = owner->mapToGlobal(QPoint(int(24.0f * m_placement.xScale), owner->height()));
    uint32_t const command = menu.TrackPopupMenu(TPM_RIGHTBUTTON, at.x(), at.y(), nullptr);
    if (command != 0)
        OnPopupChoice(int(command));
}

void CPoolBrowserFrame::ChooseOwnFolder()
{
    ExplorerHost* host = GetExplorerHost();
    std::string const start = host ? host->ExportDirectory() : std::string();
    CDirDialog picker(start, nullptr, kDirShowFolderEdit, host ? host->MainWindow() : window());
    picker.title = res::StringOrError(2013);
    if (picker.DoModal() != ui::IDOK)
        return;
    std::string const folder = picker.GetFolderPath();
    if (folder.empty())
        return;
    // The project folder is set before the refresh, and the pool is looked up after it, so that
    // the index belongs to the refreshed list. Without a matching pool the selection stays as it
    // is and Apply is not called.
    SetProjectsFolder(folder);
    m_source.Refresh();
    if (int const mine = FindMyPoolIndex(&m_source); mine >= 0) {
        m_source.SelectPool(mine);
        m_source.SelectStyle(0);
        m_source.Apply();
    }
}

void CPoolBrowserFrame::OnPopupChoice(int command)
{
    if (command < kFirstChoice || command > kLastChoice)
        return;
    if (command == m_chooseFolderCommand || command == m_ownFolderCommand) {
        // Both entries lead to the folder chooser; the own-folder entry
        // would otherwise select a pool past the last one.
        ChooseOwnFolder();
    } else {
        // Reverses the numbering of BuildPopupMenu: with 3 styles, 34231 gives n = 1 and selects
        // style 1, while 34234 gives n = 4 and selects pool 1. A change of pool also goes back to
        // style 0.
        int const n = command - kFirstChoice;
        int const styles = m_source.StyleCount();
        if (n >= styles) {
            m_source.SelectPool(n - styles);
            m_source.SelectStyle(0);
        } else {
            m_source.SelectStyle(n);
        }
        m_source.Apply();
    }
    // This part runs after a cancelled folder chooser as well.
    UpdateFrameCaption();
    if (CDirectoryView* bar = m_paneHost ? m_paneHost->GetBookmarkPane() : nullptr) {
        bar->SetRebuildNeeded();
        bar->RebuildButtons();
    }
}

void CPoolBrowserFrame::UpdateFrameCaption()
{
    m_caption = m_source.DisplayName();
    setWindowTitle(QString::fromStdString(m_caption));
    update();
}

bool CPoolBrowserFrame::OnCmdMsg(win::UINT id, int code)
{
    if (int(id) == kPopupCommand) {
        ShowPopupMenu();
        return true;
    }
    // Reported as handled without any action, so the base class does not see this command.
    if (int(id) == kSongButtonCommand)
        return true;
    if (int(id) >= kFirstChoice && int(id) <= kLastChoice) {
        OnPopupChoice(int(id));
        return true;
    }
    return CInputFrameWnd::OnCmdMsg(id, code);
}

ui::LRESULT CPoolBrowserFrame::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    if (message == kStaticClick) {
        ShowPopupMenu();
        return 0;
    }
    return CInputFrameWnd::WindowProc(message, wParam, lParam);
}

// The result is a style index when the source has styles and a pool index otherwise. A name that
// matches no style is not looked for among the pools.
int CPoolBrowserFrame::FindItemIndex(PoolStyleSource* source, const std::string& name)
{
    if (!source || name.empty())
        return -1;
    int const styles = source->StyleCount();
    if (styles > 0) {
        for (int i = 0; i < styles; ++i)
            if (SameIgnoringCase(source->StyleName(i), name))
                return i;
        return -1;
    }
    int pools = source->PoolCount(0);
    if (pools == 0)
        pools = source->PoolCount(1);
    for (int i = 0; i < pools; ++i)
        if (SameIgnoringCase(source->PoolName(i), name))
            return i;
    return -1;
}

void CPoolBrowserFrame::SelectItemByName(PoolStyleSource* source, const std::string& name)
{
    int const index = FindItemIndex(source, name);
    if (index < 0)
        return;
    // Must test the same condition as FindItemIndex, or a style index would be used as a pool
    // index. This only selects; calling Apply is left to the caller.
    if (source->StyleCount() > 0)
        source->SelectStyle(index);
    else
        source->SelectPool(index);
}

int CPoolBrowserFrame::FindMyPoolIndex(PoolStyleSource* source)
{
    if (!source)
        return -1;
    QString const mine = QString::fromStdString(res::StringOrError(2576));
    int pools = source->PoolCount(0);
    if (pools == 0)
        pools = source->PoolCount(1);
    // Only the beginning has to match, so a name with something added after the prefix counts too,
    // and the lowest index wins.
    for (int i = 0; i < pools; ++i)
        if (QString::fromStdString(source->PoolName(i)).startsWith(mine, Qt::CaseInsensitive))
            return i;
    return -1;
}

} // namespace vistrel
