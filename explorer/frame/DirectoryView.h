#pragma once
// The bookmark bar: a column of buttons on the left of the file manager,
// each standing for a folder (the CD-ROM, the project folder, the borders
// folder, then the links the user made, kept in the frame's ini section as
// "PathName_%d" and "BtnText_%d"). Pressing a button makes its folder the
// bar's current location; the pane host then lists it in the file list. A
// link whose folder has gone disappears when it is pressed. The context
// menu creates (with the folder picker), renames and deletes links; the
// digit keys 1 to 9 and 0 press the first ten buttons; the wheel scrolls
// a bar taller than its pane. The mouse resting on a button for a second
// shows the help picture of its folder in the idle monitor and names the
// folder (and the button's digit) in the status line. The buttons are
// built when the file manager is shown (RebuildButtons).
//
// Thread: the user-interface thread.

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

namespace vistrel {

/// One button of the bar.
struct ButtonInfo {
    std::string path;
    std::string text;
    int commandId = 33230; ///< 33232 the project folder, 33230 any other
    int kind = 0;  ///< 0 standard folder, 2 user link
};

class CDirectoryView : public QWidget {
    Q_OBJECT
public:
    CDirectoryView(const std::string& section, float scaleX, float scaleY, QWidget* parent = nullptr);
    /// Writes the user links back to the ini section.
    ~CDirectoryView() override;

    /// Builds the standard buttons and the user links (once, or again when
    /// a rebuild was asked for), while the bar's frame is the current one.
    void RebuildButtons();
    void SetRebuildNeeded() { m_rebuildNeeded = true; }
    /// The folder of the first button of `commandId` (33231 recordings,
    /// 33232 projects) becomes `path`; a selected one is pressed again.
    void UpdateButtonPath(const std::string& path, int commandId);
    const std::vector<ButtonInfo>& Buttons() const { return m_buttons; }
    int CurrentButton() const { return m_currentButton; }
    /// The folder of the selected button; empty when none is selected.
    std::string GetCurrentButtonLocation() const;
    /// Selects the button whose folder is `path` (none when no button has it).
    void SelectButtonByPath(const std::string& path);
    /// Presses button `index` (as a click does); -1 selects none.
    void PressButton(int index);
    /// The folder of button `index`; the CD-ROM button's is the first
    /// readable optical drive (else the last one found, else the folder
    /// the file list shows). Empty outside the buttons.
    std::string GetButtonPath(int index) const;
    /// The digit keys: '1' to '9' press buttons 0 to 8, '0' button 9.
    void SelectButtonByKey(int key);
    /// The commands of the context menu.
    static constexpr int kCreateLinkCommand = 33709;
    static constexpr int kRenameLinkCommand = 33710;
    static constexpr int kDeleteLinkCommand = 33711;
    static constexpr int kPropertiesCommand = 34019;
    void OnCommand(int id);
    /// The button at a point of the bar; -1 for none (also between buttons).
    int HitTestButton(QPoint point) const;
    int ScrollOffset() const { return m_scrollY; }
    /// Appends a user link to `path`, captioned with its last component,
    /// and selects it (without choosing its folder).
    void AddUserButton(const std::string& path);
    /// Removes button `index`; no button is selected afterwards.
    void DeleteButton(int index);
    /// Writes the user links in display order as "PathName_%d" and
    /// "BtnText_%d" from 0 and removes the keys of links beyond them.
    void SaveUserButtons();
    /// The frame's left scroll bar shows the bar's scrolling (counting
    /// upwards, a step of one button); it and its page buttons hide while
    /// every button fits.
    void SyncFrameScrollBar();
    /// The buttons follow the frame's left scroll bar.
    void FollowFrameScrollBar();

signals:
    /// A button was pressed: its folder is the bar's location now.
    void LocationChosen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void OnHoverTimer();
    void EndHoverHelp();
    void CreateLink();
    void RenameLink();
    int ContentHeight() const;
    void ScrollTo(int offset);
    void EnsureButtonVisible(int index);
    QRect ButtonRect(int index) const;

    std::string m_section;
    std::vector<ButtonInfo> m_buttons;
    int m_currentButton = -1;
    int m_topOffset = 10;
    int m_buttonSpacing = 3;
    int m_buttonHeight = 24;
    int m_scrollY = 0;
    std::string m_linkFolder;
    float m_scaleY = 1.0f;
    QColor m_textColour { 0xFF, 0xFF, 0xFF };
    bool m_buttonsBuilt = false;
    bool m_rebuildNeeded = false;
    int m_hoverButton = -1;
    bool m_helpShown = false;
    QTimer m_hoverTimer; ///< 1 s resting on a button: its help
};

/// The bookmark bar of input frame `frameIndex`; null when it has none.
CDirectoryView* GetBookmarkBar(int frameIndex);
/// The program's recordings / project folder becomes `path`; the bar's
/// button of that folder follows.
void SetRecordingsFolder(const std::string& path);
void SetProjectsFolder(const std::string& path);

} // namespace vistrel
