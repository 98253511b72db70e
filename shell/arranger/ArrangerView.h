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
#include "shell/arranger/ViewBoxInput.h"

#include <QWidget>

#include <array>
#include <memory>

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

class CRud4View : public ui::MessageWindow<QWidget> {
public:
    /// A view of `document`'s project drawn with `skin` (both must outlive
    /// the view).
    CRud4View(vistrel::CRud4Doc* document, const ArrangerSkin* skin, QWidget* parent = nullptr);
    ~CRud4View() override;

    vistrel::ProjektInfo* Projekt() const;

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

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;
    bool OnCmdMsg(win::UINT id, int code) override;
    /// Commands the view does not handle go to its document.
    ui::CommandTarget* NextCommandTarget() const override;

private:
    bool CreateHeader();
    void OnEraseBkgnd(gdi::DeviceContext& dc);
    void OnDraw(gdi::DeviceContext& dc);
    void OnActivated(bool focus);
    /// A key down (virtual key, the key flags of the message's high word);
    /// true when the view took the key.
    bool OnKeyDown(int key, uint32_t flags);
    /// Space, and Up without Ctrl, start or stop playback unless repeated.
    /// True for the keys it owns.
    bool PlaybackKeys(vistrel::ProjektInfo* project, int key, uint32_t flags);
    /// The looped playback command: plays the range from the start marker
    /// over and over; while something plays it stops at the play cursor.
    void LoopedPlayback(vistrel::ProjektInfo* project);
    /// The left button and the mouse (flags: the MK_ bits): the ruler
    /// buttons and overview bars first, then the objects (ObjectMouse.h).
    void OnLButtonDown(int x, int y, int flags);
    /// Runs what a press on a storyboard slide's button or mark chose.
    void RunStoryboardChoice(vistrel::ProjektInfo* project, int x, int y);
    void OnLButtonUp(int x, int y, int flags);
    void OnMouseMove(int x, int y, int flags);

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
    bool m_objectPress = false; ///< the left button went down in the object area
};

} // namespace shell
