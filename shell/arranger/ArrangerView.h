#pragma once
// The arranger view: the window that shows one project inside its project
// window, as stacked track views on a timeline (one to three views) or as a
// storyboard row, inside a skinned frame with a header of buttons. The view
// holds no project data: the document's project is what it shows, and
// every layout reads the project afresh (every size change and every paint
// lays everything out again).
//
// The drawing inside the frame and the main window's share go through
// ArrangerViewServices (ArrangerViewServices.h). The left button on a
// view's ruler buttons and overview bar zooms and scrolls the view
// (arranger/ViewBoxInput.h); commands the view does not handle go on to its
// document.
//
// Thread: the user-interface thread.

#include "controls/QV_Static.h"
#include "controls/QV_UniButton.h"
#include "controls/SkinPicture.h"
#include "platform/ui/MessageWindow.h"
#include "shell/arranger/ArrangerLayout.h"
#include "shell/arranger/RangeMouse.h"
#include "shell/arranger/RulerMouse.h"
#include "shell/arranger/ViewBoxInput.h"

#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class QWheelEvent;

namespace vistrel {
class CRud4Doc;
class CToolTip;
struct ProjektInfo;
struct SampleInfo;
}

namespace shell {

/// The pictures of the arranger: the frame pieces, the header background in
/// its three states, the track backgrounds, the scroll and zoom buttons
/// (normal and pressed) and the object picture the handles are cut from.
struct ArrangerSkin {
    vistrel::SkinPicture leftTop, rightTop, rightBottom, leftBottom;
    vistrel::SkinPicture topEdge, rightEdge, bottomEdge, leftEdge;
    vistrel::SkinPicture headerU, headerS, headerH;
    vistrel::SkinPicture lightTracks, darkTracks;
    std::array<vistrel::SkinPicture, 2> scrollLeft, scrollRight, zoomIn, zoomOut, scrollBar;
    vistrel::SkinPicture object;
};

/// Cuts the arranger pictures out of the main window's background pictures
/// ("Bitmaps/MainFrameBkg*.bmp", section "ARRANGER") and loads the object
/// picture "bitmaps\object.bmp". False when a picture or rectangle is
/// missing (what was cut stays).
bool CutArrangerSkin(ArrangerSkin& skin);

/// What a mouse move makes of the button held down: time has elapsed
/// (200 ms since the press, or no press pending) and the mouse is dragging
/// (time has elapsed, or it left 30 pixels around the press in x or y).
struct MouseHold {
    bool timeElapsed = true;
    bool dragging = true;
};

/// The key-repeat period of the arrow keys in milliseconds, from the
/// keyboard speed "KeyboardSpeed" (0 to 31) of the program's registry key
/// "Control Panel\Keyboard": 1000 / (speed x 28 / 31 + 2) rounded, from
/// 500 ms for 0 to 33 ms for 31; 35 ms when the value is missing or out of
/// range.
int ReadKeyboardRepeatPeriod();

/// One arrow-key step of the start marker of `project` (Left back, Right
/// forward; other keys nothing), unless playback runs. With Shift: one video
/// frame, or, as repeats (`flags` bit 0x4000) add `count` to the step
/// accumulator, the accelerated steps of the ruler; without Shift one grid
/// unit (5 with Ctrl, 4 in bars and beats). `margin` is the scroll margin
/// in percent (-1 for a single press).
void MoveStartMarkerByKey(vistrel::ProjektInfo* project, int key, uint32_t count, uint32_t flags, bool shift,
    bool ctrl, int32_t margin);
/// The Shift+arrow repeats accumulated since the last press.
uint32_t ShiftStepAccumulator();

class CRud4View : public ui::MessageWindow<QWidget> {
public:
    /// A view of `document`'s project drawn with `skin` (both must outlive
    /// the view).
    CRud4View(vistrel::CRud4Doc* document, const ArrangerSkin* skin, QWidget* parent = nullptr);
    ~CRud4View() override;

    vistrel::ProjektInfo* Projekt() const;
    /// The project's tip window (the realtime mixer's tips show in it);
    /// null before the first layout.
    vistrel::CToolTip* ToolTip() const { return m_toolTip.get(); }

    /// Creates the header controls, applies the interface mode and runs
    /// the first update. A missing skin key or picture leaves the header
    /// incomplete and skips the rest.
    void OnInitialUpdate();
    /// Shows the project's position and caption and repaints.
    void OnUpdate();
    /// Lays out views, track views, per-view controls and handle pictures.
    void LayoutTrackViews();
    /// Sets the track's view records of every view: stacked below the
    /// track before it, `height` high.
    void SetTrackViewRects(vistrel::ProjektInfo* project, vistrel::SampleInfo* track, int height);
    void CutHandlePictures(vistrel::ProjektInfo* project);

    const std::array<win::RECT, 3>& ViewRects() const { return m_viewRects; }
    int TrackHeight() const { return m_trackHeight; }
    int MinimumTrackHeight() const { return m_minimumTrackHeight; }
    /// Header controls made by OnInitialUpdate, in creation order.
    int HeaderControlsMade() const { return m_headerMade; }
    /// The header control `id`, or null.
    QWidget* HeaderControl(int id);
    vistrel::QV_Static& TitleStatic() { return m_title; }

    /// The hold test of the last mouse move.
    MouseHold LastMouseHold() const { return m_lastHold; }
    /// The key-repeat period of the view (read once).
    int GetKeyRepeatPeriod();
    /// True while the view's own repeat of a held arrow key runs.
    bool KeyRepeatRunning() const { return m_keyRepeatRunning; }

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;
    bool OnCmdMsg(win::UINT id, int code) override;
    /// Commands the view does not handle go to its document.
    ui::CommandTarget* NextCommandTarget() const override;

protected:
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    /// Tab belongs to the view (the storyboard toggle), not to the focus
    /// chain.
    bool focusNextPrevChild(bool) override { return false; }

private:
    bool CreateHeader();
    void OnEraseBkgnd(gdi::DeviceContext& dc);
    void OnDraw(gdi::DeviceContext& dc);
    void OnActivated(bool focus);
    /// A key down (virtual key, the key flags of the message's high word);
    /// true when the view took the key.
    bool OnKeyDown(int key, uint32_t flags);
    /// Space, and Up without Ctrl, start or stop playback unless repeated.
    /// Down without Ctrl, Numpad 0 and the number pad's Insert start the
    /// key-held preview of one frame at the start marker (audio/KeyPreview.h;
    /// a press while playing stops at the play cursor instead); the release
    /// of the key ends it.
    /// True for the keys it owns.
    bool PlaybackKeys(vistrel::ProjektInfo* project, int key, uint32_t flags);
    /// Left and Right: a press steps the start marker; Windows' repeats
    /// start the view's own repeat timer.
    bool ArrowKeys(vistrel::ProjektInfo* project, int key, uint32_t flags);
    /// Ctrl+Up zooms in, Ctrl+Down zooms out.
    bool ZoomKeys(vistrel::ProjektInfo* project, int key);
    void OnKeyUp(int key);
    void StartKeyRepeat(vistrel::ProjektInfo* project, int key, uint32_t flags);
    void OnKeyRepeatTimer();
    /// Wheel: half a page left (up) or right (down); with Ctrl zoom in or out.
    void OnMouseWheel(int keys, int delta);
    /// The press time, place and flag of the hold test.
    void NoteButtonDown(int x, int y);
    MouseHold HoldTest(int x, int y);
    /// The left button and the mouse (flags: the MK_ bits): the ruler
    /// buttons and overview bars first, then the ruler band, then inside
    /// the views the range tool (RangeMouse.h) or the objects (ObjectMouse.h).
    void OnLButtonDown(int x, int y, int flags);
    /// Runs what a press on a storyboard slide's button or mark chose.
    void RunStoryboardChoice(vistrel::ProjektInfo* project, int x, int y);
    void OnLButtonUp(int x, int y, int flags);
    void OnMouseMove(int x, int y, int flags);
    /// The pointer's shape over the point: the sizing cursors over the
    /// thumb edges of an overview bar and over an object's edge, fade and
    /// volume handles; else the arrow.
    void UpdateCursor(int x, int y);
    /// The double click: on an overview bar (ViewBoxDoubleClick), at the top
    /// of the ruler the stored range or gap under it, else on the objects
    /// (ObjectMouse.h), then the object's editor (ObjectEditors.h).
    void OnLButtonDblClk(int x, int y);
    /// The right button: the zoom menu over the start marker's handle, the
    /// ruler buttons and the overview bars; elsewhere on the timeline the
    /// current object's menu.
    void OnRButtonDown(int x, int y, int flags);

    vistrel::CRud4Doc* m_document;
    const ArrangerSkin* m_skin;
    std::array<win::RECT, 3> m_viewRects {};
    int m_buttonDown = 1;
    int m_minimumTrackHeight = 1;
    int m_trackHeight = 0;
    int m_headerMade = 0;
    vistrel::QV_UniButton m_expert;
    vistrel::QV_Static m_title;
    std::array<vistrel::QV_UniButton, 12> m_buttons;
    std::unique_ptr<vistrel::CToolTip> m_toolTip;
    std::array<vistrel::SkinPicture, 3> m_handles;
    vistrel::ViewBoxState m_viewBox; ///< a press on an overview bar or ruler button
    vistrel::RulerMouseState m_ruler; ///< a press in the ruler band
    bool m_rulerPress = false;
    vistrel::RangeMouseState m_range; ///< a press of the range tool inside a view
    bool m_rangePress = false;
    bool m_objectPress = false; ///< the left button went down in the object area
    // Input state.
    uint64_t m_messageTime = 0; ///< the time stamp of the input event in hand, ms
    Qt::KeyboardModifiers m_keyModifiers; ///< of the input event in hand
    bool m_buttonDownPending = false;
    uint64_t m_buttonDownTime = 0;
    QPoint m_buttonDownPoint;
    MouseHold m_lastHold;
    bool m_zoomKey = false; ///< Ctrl+Up/Down zoomed; the release redraws
    int m_keyRepeatPeriod = -1; ///< -1 until read
    bool m_keyRepeatRunning = false;
    int64_t m_lastRepeatTick = -1;
    QTimer m_keyRepeat;
};

} // namespace shell
