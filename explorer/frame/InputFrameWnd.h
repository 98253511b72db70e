#pragma once
// The skinned explorer frame and the registry of explorer frames. A frame
// is a frameless window of its own with four edge bars painted from skin
// pictures, its client area the pane host (ResourceDisplay.h). Only one
// frame exists, the file manager, in registry slot 0; every query for the
// slots 1 to 3 answers "none".
//
// In the standard layout the frame is placed inside the main window, right
// of the docked video monitor and as high as it (FramePlacement.h). In the
// free layout it is a window of its own over the main window, with a caption
// and borders painted from the main window's frame pictures: the title, a
// close button that hides the frame, and a caption to drag it by
// (FrameCaption.cpp).
//
// Thread: the user-interface thread.

#include "controls/CaptionPainter.h"
#include "controls/SkinPicture.h"
#include "explorer/AppPath.h"
#include "explorer/frame/FramePlacement.h"
#include "platform/ui/MessageWindow.h"

#include <QFont>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace vistrel {

class CResourceDisplay;
class QV_Fader;
class QV_UniButton;

/// The caption painter's request message of explorer frames.
constexpr win::UINT kFrameCaptionRequest = 2531;
/// The window layout word's bit of a visible file manager.
constexpr int kFileManagerVisibleBit = 0x4;

/// The skin pictures of a frame, four per edge.
enum FrameSkinSlot : int {
    TopBackground, TopHover, TopPressed, TopAlternative,
    BottomBackground, BottomTrack, BottomThumb, BottomAlternative,
    LeftBackground, LeftTrack, LeftThumb, LeftAlternative,
    RightBackground, RightTrack, RightThumb, RightAlternative,
};

class CInputFrameWnd : public ui::MessageWindow<QWidget> {
public:
    explicit CInputFrameWnd(QWidget* parent = nullptr);
    ~CInputFrameWnd() override;

    /// Loads the skin, builds the pane host and the frame's controls; false
    /// (nothing usable) when a picture is missing or the panes cannot be
    /// built.
    virtual bool OnCreateClient(int frameIndex);
    /// Computes the placement and moves the frame there.
    void PlaceBesideMainWindow();
    /// The placement rectangle and scale from the main window's layout
    /// now; false before the main window and the pictures exist.
    bool ComputeFramePlacement();
    const FramePlacement& Placement() const { return m_placement; }

    CResourceDisplay* PaneHost() const { return m_paneHost; }
    /// The folder the file list shows; false without a list pane.
    bool GetCurrentFolder(xAppPath& out) const;
    /// Shows `path` in the file list.
    void ShowFolder(const std::string& path);
    /// Puts the right pane's folder into the path display.
    virtual void UpdatePathDisplay() { }
    /// The rectangle of the pane host inside the frame.
    QRect ClientRect() const;

    /// Takes the style of the window layout now: a frame inside the main
    /// window (standard layout), else a window of its own with caption and
    /// borders. A visible frame stays visible.
    void UpdateInputFrameStyle();
    /// True in the free layout's style.
    bool HasOwnCaption() const { return m_captionPainter.IsHooked(); }
    /// True while the caption's close button is held down.
    bool ClosePressed() const { return m_closePressed; }

    bool OnCmdMsg(win::UINT id, int code) override;
    /// The caption's requests and mouse (FrameCaption.cpp), the moves of the
    /// scroll bars.
    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

    // The skinned scroll bars and their page buttons (FrameScrollBars.cpp).
    /// True once the three bars and six buttons exist.
    bool HasScrollControls() const { return m_scrollControls; }
    /// Bar 0 (horizontal, under the file list), 1 (right) or 3 (left);
    /// null for 2 and before the bars exist.
    QV_Fader* ScrollBar(int index) const;
    /// Page button `number` (command 22780 + number); null for 4 and 5.
    QV_UniButton* PageButton(int number) const;
    /// Commands 22780 to 22787: one page back or forward on the bar of
    /// the button, the pane following; false for another id.
    bool PageStep(int command);
    /// Shows or hides the horizontal bar and its two buttons.
    void ShowHorizontalScrollBar(bool show);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    /// A frame of its own that becomes active raises the mixer and the
    /// playback settings above it.
    void changeEvent(QEvent* event) override;
    /// Loads the frame's pictures into the slots; false when one is missing.
    virtual bool LoadFrameBitmaps() = 0;
    /// Lays out the frame's own controls on the edge bars.
    virtual void LayoutControls() { }

    const SkinPicture* Picture(FrameSkinSlot slot) const { return m_pictures[size_t(slot)].get(); }
    std::array<std::unique_ptr<SkinPicture>, 16> m_pictures;
    bool m_allEdgeBitmaps = false;
    CResourceDisplay* m_paneHost = nullptr;
    FramePlacement m_placement;

    /// The frame inside its caption and borders (the whole window in the
    /// standard layout).
    QRect FrameArea() const;

private:
    /// Makes the bars and buttons from the skin; false when one cannot be
    /// made or a picture is missing.
    bool CreateScrollControls();
    /// A move of one of the bars: the pane of its side follows; false for
    /// any other message.
    bool OnScrollBarMessage(win::UINT message, ui::WPARAM wParam);
    /// Puts the bars and buttons at their scaled places on the edges.
    void LayoutScrollControls();
    /// The edge bar a control of the skin lies on: its top-left corner.
    QPoint EdgeOrigin(FrameSkinSlot background) const;

    std::array<QV_Fader*, 4> m_scrollBars {};
    std::array<QV_UniButton*, 8> m_pageButtons {};
    std::array<win::RECT, 4> m_scrollBarRects {};
    std::array<win::RECT, 8> m_pageButtonRects {};
    bool m_scrollControls = false;
    // The caption and borders of the free layout (FrameCaption.cpp).
    ui::LRESULT OnCaptionRequest(ui::LPARAM request);
    void OnNcPaint();
    bool OnNcLButtonDown(QPoint screen);
    void OnCaptionMouseMove(QPoint client);
    bool OnCaptionLButtonUp();
    bool InCloseButton(QPoint screen) const;
    void DrawCloseFace(const SkinPicture* face);

    CCaptionPainter m_captionPainter;
    std::optional<QFont> m_captionFont;
    bool m_closePressed = false;

    int TopHeight() const;
    int BottomHeight() const;
    int LeftWidth() const;
    int RightWidth() const;
};

class CPathBarEdit;

/// The file manager: the explorer frame with a path display and a parent
/// folder button on its top bar.
class CFileManager final : public CInputFrameWnd {
public:
    explicit CFileManager(QWidget* parent = nullptr);
    ~CFileManager() override;

    bool OnCreateClient(int frameIndex) override;
    void UpdatePathDisplay() override;
    const std::string& PathDisplayText() const { return m_pathText; }
    QV_UniButton* ParentButton() const { return m_parentButton; }
    /// The path display's field; null before the frame's client exists.
    CPathBarEdit* PathBar() const { return m_pathBar; }

protected:
    bool LoadFrameBitmaps() override;
    void LayoutControls() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QV_UniButton* m_parentButton = nullptr;
    CPathBarEdit* m_pathBar = nullptr;
    win::RECT m_pathRect {};
    win::RECT m_parentRect {};
    QColor m_pathColour { 0xE8, 0xE9, 0xEB };
    std::string m_pathText;
};

/// The command of the parent-folder button.
constexpr win::UINT kParentFolderCommand = 1449;
/// The control ids of the scroll bars (22773 + index) and the commands of
/// the page buttons (22780 + number).
constexpr int kFirstScrollBarId = 22773;
constexpr int kFirstPageCommand = 22780;

/// The explorer frame that holds a pane view (any widget inside the
/// frame); null when there is none.
CInputFrameWnd* GetViewFrame(const QWidget* view);

// The registry of explorer frames.

/// The file manager for index 0 while it exists; null otherwise.
CInputFrameWnd* GetInputFrame(int index);
/// 0 to 3 for a frame in the registry, -1 for any other pointer or null.
int GetInputFrameIndex(const CInputFrameWnd* frame);
/// The frame of the current input index (always 0): the file manager.
CInputFrameWnd* GetCurrentInputFrame();
/// Makes the file manager (hidden) in slot 0 as a child of the host's main
/// window; false (slot 0 empty) when it cannot be made.
bool CreateFileManager();
/// CreateFileManager, then places and shows it.
bool ShowFileManager();
/// The current frame became current (shown): its bookmark bar builds its
/// buttons.
void RefreshInputFrameSwitch();
/// Destroys the file manager (its panes write their state); slot 0 empties.
void DestroyFileManager();
void PlaceInputFrame(int index);
/// The frame takes the style of the window layout now.
void UpdateInputFrameStyle(int index);
void ShowInputFrame(int index, bool show);
/// The current frame shows `path`; the index selects nothing.
void ShowFolderInFileManager(int index, const std::string& path);

} // namespace vistrel
