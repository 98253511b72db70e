#pragma once
// The pool browser: an explorer frame that also carries a source of styles
// and sound pools and offers a popup menu (command 1451, or a click on its
// static control) from which the user picks a style, a sound pool or an
// own folder for its panes. After a choice the frame's bookmark bar builds
// its buttons again.
//
// Popup entries: one per style (34230 + i, '&' doubled, the current one
// checked), a separator, one per sound pool when there is more than one
// (the current one checked), then "Set style..." and "Choose your own
// folder..."; ids end at 34400. Both last entries open the folder
// chooser: the chosen folder becomes the project folder, the source
// refreshes and selects the pool "My soundpool" and style 0.
//
// Thread: the user-interface thread.

#include "explorer/frame/InputFrameWnd.h"

#include <string>

namespace vistrel {

class TU_Menu;

/// Registers menu 946 ("Explorer Styles", its placeholder 33721 "Dummy")
/// when it is not there yet.
void RegisterExplorerStylesMenu();

/// The styles and sound pools a pool browser offers.
class PoolStyleSource {
public:
    virtual ~PoolStyleSource() = default;
    virtual int StyleCount() = 0;
    virtual std::string StyleName(int index) = 0;
    virtual int CurrentStyle() = 0;
    virtual void SelectStyle(int index) = 0;
    /// The number of pools, asked with 0 and, when that gives none, with 1.
    virtual int PoolCount(int kind) = 0;
    virtual std::string PoolName(int index) = 0;
    virtual int CurrentPool() = 0;
    virtual void SelectPool(int index) = 0;
    virtual void Refresh() = 0;
    virtual void Apply() = 0;
    virtual std::string DisplayName() = 0;
};

class CPoolBrowserFrame : public CInputFrameWnd {
public:
    static constexpr int kPopupCommand = 1451;
    static constexpr int kSongButtonCommand = 1455;
    static constexpr int kStaticClick = 1254;
    static constexpr int kFirstChoice = 34230;
    static constexpr int kLastChoice = 34400;

    CPoolBrowserFrame(PoolStyleSource& source, QWidget* parent = nullptr);

    /// The control the popup opens under.
    void SetPopupOwner(QWidget* owner) { m_popupOwner = owner; }
    /// Fills `menu` with the popup's entries (see above).
    void BuildPopupMenu(TU_Menu& menu);
    /// Builds the popup and shows it under the popup owner.
    void ShowPopupMenu();
    /// A choice of the popup (34230 to 34400).
    void OnPopupChoice(int command);
    int ChooseFolderCommand() const { return m_chooseFolderCommand; }
    int OwnFolderCommand() const { return m_ownFolderCommand; }
    /// The frame's caption becomes the source's display name.
    void UpdateFrameCaption();
    const std::string& Caption() const { return m_caption; }

    bool OnCmdMsg(win::UINT id, int code) override;
    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

    /// The first style (or pool, when there are no styles) named `name`
    /// ignoring case; -1 for no source, an empty name or no match.
    static int FindItemIndex(PoolStyleSource* source, const std::string& name);
    static void SelectItemByName(PoolStyleSource* source, const std::string& name);
    /// The first pool whose name begins with "My soundpool"; -1 for none.
    static int FindMyPoolIndex(PoolStyleSource* source);

protected:
    bool LoadFrameBitmaps() override { return true; }

private:
    void ChooseOwnFolder();
    int PoolCount();

    PoolStyleSource& m_source;
    QWidget* m_popupOwner = nullptr;
    int m_chooseFolderCommand = 0;
    int m_ownFolderCommand = 0;
    std::string m_caption;
};

} // namespace vistrel
