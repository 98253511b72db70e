#pragma once
// The transport window: the one skinned child window of the main window
// with the six transport buttons, the cut-menu button, a position slider
// over the whole arrangement and the current position as text. The slider
// moves the start marker of the active project; every position change of
// the project comes back to the slider and the text.
//
// The buttons send their commands (33310 to 33315, 33816) along the
// command route to the main window; this window handles none of them.
// Closing requests are ignored: the window lives as long as the main
// window.
//
// What the window needs of the main window comes through TransportHost,
// which the main window implements.
//
// Thread: the user-interface thread.

#include "controls/QV_Fader.h"
#include "controls/QV_Static.h"
#include "controls/QV_UniButton.h"
#include "controls/SkinPicture.h"
#include "platform/ui/MessageWindow.h"

#include <QWidget>

#include <array>
#include <string>

namespace vistrel {
struct ProjektInfo;
}

namespace shell {

/// The transport buttons by their place: looped play (33313) and stop
/// (33314).
constexpr int kTransportPlayButton = 3;
constexpr int kTransportStopButton = 4;

/// Control ids of the transport window (fixed numbers).
constexpr int kTransportCutButtonId = 33816;
constexpr int kTransportLabelId = 1200;
constexpr int kTransportSliderId = 1198;
constexpr int kTransportTimeId = 1201;
/// Slider range: 0 is the arrangement's start, 1000 its end.
constexpr int kTransportSliderMax = 1000;

/// The four transport pieces, cut with the rectangle "TRANSPORT_CONTROL_BKG"
/// out of the main window's four background pictures: 1 the background of
/// the window and its labels, 2 and 3 the buttons' normal and pressed faces
/// and the slider's background and thumb, 4 the buttons' hover face.
struct TransportSkin {
    vistrel::SkinPicture background;
    vistrel::SkinPicture normal;
    vistrel::SkinPicture pressed;
    vistrel::SkinPicture hover;
};

/// Cuts the four pieces from the main window's background pictures
/// "Bitmaps/MainFrameBkg.bmp", "...U", "...S" and "...H". False when a picture or the rectangle is
/// missing (what was cut stays).
bool CutTransportSkin(TransportSkin& skin);

/// What the transport window needs of the main window.
class TransportHost {
public:
    virtual ~TransportHost() = default;
    /// The main window: the transport's parent.
    virtual ui::MessageTarget* MainWindow() = 0;
    /// The four pieces; they must live as long as the transport window.
    virtual const TransportSkin* Skin() = 0;
    /// The project of the active child window, or null.
    virtual vistrel::ProjektInfo* GetActiveChildProjekt() = 0;
    /// When the video monitor is docked in the main window: its rectangle
    /// in the main window's client coordinates, and true.
    virtual bool DockedMonitorRect(win::RECT& rect) = 0;
    /// The screen scale factors of the skin.
    virtual double ScaleX() { return 1.0; }
    virtual double ScaleY() { return 1.0; }
    /// Whether tooltips are on (a program setting).
    virtual bool TooltipsEnabled() { return true; }
    /// The main window's status text.
    virtual void SetStatusText(const std::string& text) = 0;
    /// Hides a help picture that a control showed.
    virtual void HideHelpPicture() { }
    /// Carries out the command of a button along the main window's command
    /// route; true when someone handled it. Without a route nothing does.
    virtual bool RouteCommand(win::UINT) { return false; }
};

/// The status text and the tooltip of control `id`: its string-table text
/// split at the first line break. A tooltip "%s" gives none; at most 79
/// characters. False when the table has no text for `id`.
bool TransportToolTexts(int id, std::string& status, std::string& tip);

/// Where the transport goes below a docked monitor: left = the monitor's
/// left, top = its bottom, the size of the background piece scaled and
/// rounded.
win::RECT CalcTransportRect(const win::RECT& monitor, int pieceWidth, int pieceHeight, double scaleX, double scaleY);

class CTransport : public ui::MessageWindow<QWidget> {
public:
    explicit CTransport(TransportHost& host);
    ~CTransport() override;

    /// Creates the controls from the skin section "TRANSPORT_CONTROL": the
    /// cut button, the position label, the slider and the position text,
    /// in this order. A missing key ends the set-up there; a missing
    /// "TRANSPORT_SLIDER" makes it fail (false).
    bool OnInitDialog();

    vistrel::QV_Fader& Slider() { return m_slider; }
    vistrel::QV_Static& PositionText() { return m_time; }
    vistrel::QV_Static& PositionLabel() { return m_label; }
    vistrel::QV_UniButton& Button(int i) { return m_buttons[size_t(i)]; }
    vistrel::QV_UniButton& CutButton() { return m_cut; }
    TransportHost& Host() { return m_host; }
    /// The controls that were made, in creation order.
    int ControlCount() const { return m_controlCount; }

    /// Gives control `id` its tooltip and status text (TransportToolTexts).
    void WatchForTips(QWidget& control, int id);

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;
    /// A click on a button goes to the main window's command route.
    bool OnCmdMsg(win::UINT id, int code) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// A close request of the window system arrives as WM_CLOSE, which the
    /// window ignores.
    void closeEvent(QCloseEvent* event) override;

private:
    bool PlaceControl(QWidget& control, const win::RECT& skinRect);

    TransportHost& m_host;
    std::array<vistrel::QV_UniButton, 6> m_buttons;
    vistrel::QV_UniButton m_cut;
    vistrel::QV_Static m_label;
    vistrel::QV_Fader m_slider;
    vistrel::QV_Static m_time;
    bool m_helpPicture = false;
    int m_controlCount = 0;
};

/// The one transport window, or null before ShowTransportWindow and after
/// the main window destroyed it.
CTransport* TransportWindow();

/// Creates the transport window once in the host's main window (nothing
/// when there is no main window or it exists already), places it below a
/// docked monitor, creates the transport buttons and shows it on top.
/// Gives the window, or null when its set-up failed.
CTransport* ShowTransportWindow(TransportHost& host);

/// Moves the window below the docked monitor; nothing when the monitor is
/// not docked.
void LayoutTransportWindow();

/// Sets the slider to `position` of the project's arrangement without
/// notifying anyone; an arrangement without objects leaves it alone.
void ShowTransportPosition(const vistrel::ProjektInfo* project, int32_t position);

/// Writes the formatted position into the position text.
void SetTransportPositionText(const std::string& text);

/// Play and stop as the transport shows them: at a start the play button
/// looks pressed and the stop button released, at a stop the other way
/// round. Nothing without the window.
void CheckTransportPlay();
void CheckTransportStop();

/// The slider's seek: moves the active child project's start marker to
/// `value` thousandths of its arrangement; `dragEnd` scrolls the view to it
/// instead.
void SeekFromTransport(int value, bool dragEnd);

/// Destroys the transport window (the main window's destruction does it).
void DestroyTransportWindow();

} // namespace shell
