#pragma once
// The video monitor: the one window that shows the preview frames of the
// slideshows. Its video area (the client area less the skin's margins)
// decides the monitor frame size, in which the renderer composes every
// preview frame; the monitor is the renderer's display target while it
// exists and keeps the last frame in its frame buffer.
//
// The main window creates it and places it: docked (a child at the top
// left of its client area, CalcDockedMonitorRect, no caption) or floating
// (its own window with a skinned caption showing "Video (w x h)"). Enter,
// Escape and close requests never close it; its close button hides it. A
// typed space plays or stops the active project.
//
// How a host uses it:
//   auto* monitor = new CGraphics(mainWindow, skin); // skin: picture and scale
//   monitor->setGeometry(...);                       // docked: CalcDockedMonitorRect
//   monitor->show();
// The host deletes it with its own children; VideoMonitor() then gives null.
//
// The clipping tool: while a clipping mode is set ("Free" or "Fix
// proportions" of the object menu) a drag with the left button in the video
// area draws an inverted band (in the frame's proportions in the second
// mode) and, on release, clips the selected picture and video objects of the
// active slideshow to it; the mode then ends unless Ctrl is held. A double
// click takes the selected object's clipping away.
// Thread: the user-interface thread; PresentFrame runs under the render lock.

#include "platform/ui/MessageWindow.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"
#include "video/PictureClipping.h"
#include "video/monitor/MonitorGeometry.h"

#include <QDialog>
#include <QImage>

namespace vistrel {

/// What the main window lends the monitor of its skin.
struct MonitorSkin {
    QImage picture; ///< the monitor's skin picture
    double scaleX = 1.0; ///< the main window's skin scale factors
    double scaleY = 1.0;
    win::RECT fullScreenButton {}; ///< unscaled, in picture coordinates; empty: none
};

/// The monitor skin of the current skin folder: the VIDEO_MONITOR_BKG piece
/// of "MainFrameBkgU" and the full-screen button's rectangle, at `scale`.
MonitorSkin LoadMonitorSkin(double scale);

/// Commands of the monitor's controls forwarded to the main window.
constexpr win::UINT kMonitorFullScreenButton = 1083;
constexpr win::UINT kFullScreenPlaybackCommand = 33685;

class CGraphics : public ui::MessageWindow<QDialog>, public CGraphicBuffers, public FramePresenter {
public:
    explicit CGraphics(QWidget* parent, const MonitorSkin& skin);
    ~CGraphics() override;

    /// Docked: a frameless child without caption; floating: its own window
    /// with the skinned caption and borders.
    void SetDocked(bool docked);
    bool IsDocked() const { return m_docked; }
    void SetFixedSize(bool on);
    bool IsFixedSize() const { return m_fixedSize; }
    const MonitorSkin& Skin() const { return m_skin; }
    /// Sets the caption text "Video (%ld x %ld)" of the frame size.
    void SetMonitorCaption();
    /// Clears the frame buffer to black and shows it.
    void BlankMonitor();
    /// The video area in client coordinates.
    win::RECT VideoArea() const;
    MonitorMargins Margins() const { return m_margins; }
    int32_t SizeMessageCount() const { return m_sizeCount; }
    /// The clipping tool: true while a band is dragged; the last selection
    /// (x, y, width, height relative to the video area).
    bool BandActive() const { return m_bandActive; }
    ClippingRect Selection() const { return m_selection; }
    /// The caption's close button, in window coordinates; held down.
    QRect CloseButtonRect() const;
    bool ClosePressed() const { return m_closePressed; }

    /// A rendered frame takes the video area back from a still media
    /// picture (not from a playing video).
    void PresentFrame(const PackedDIB* frame, const win::RECT& rect, ProjektInfo* sourceProject) override;
    /// The picture of a media preview (video area size), shown instead of
    /// the frame buffer; `playing`: a video source owns the video area (the
    /// media-playing flag), so that rendered frames do not replace it.
    void ShowMediaPicture(const QImage& picture, bool playing);
    /// Ends a media preview: the frame buffer is shown again.
    void EndMediaPicture();
    bool MediaPlaying() const { return m_mediaPlaying; }
    const QImage& MediaPicture() const { return m_mediaPicture; }
    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

    /// OnOK and OnCancel: Enter and Escape leave the monitor open.
    void accept() override { }
    void reject() override { }

protected:
    void closeEvent(QCloseEvent* event) override;
    /// A monitor window of its own that becomes active raises the mixer and
    /// the playback settings above it.
    void changeEvent(QEvent* event) override;
    /// A typed space toggles the playback of the active project.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnSize(int32_t clientWidth, int32_t clientHeight);
    void PaintBackground(gdi::DeviceContext& dc);
    void PaintNonClient(gdi::DeviceContext& dc);
    QRect FullScreenButtonRect() const;
    // The clipping tool (mouse messages in client coordinates).
    void OnClippingMouseMove(QPoint point);
    void OnClippingButtonDown(QPoint point);
    void OnClippingButtonUp(ui::WPARAM keys);
    void OnClippingDoubleClick();
    void DrawBand(gdi::DeviceContext& dc);

    MonitorSkin m_skin;
    MonitorMargins m_margins = kDefaultMonitorMargins;
    bool m_docked = true;
    bool m_fixedSize = false;
    bool m_mediaPlaying = false;
    QImage m_mediaPicture;
    QImage m_scaledSkin; ///< the skin picture scaled to the client area
    qint64 m_scaledSkinKey = 0; ///< the skin picture it was scaled from
    QImage m_shownFrame; ///< the frame last painted, in the window's pixel format
    int32_t m_sizeCount = 0;
    QSize m_lastClient;
    int32_t m_x1 = 0; ///< band corners in client pixels
    int32_t m_x2 = 0;
    int32_t m_y1 = 0;
    int32_t m_y2 = 0;
    bool m_bandActive = false;
    bool m_closePressed = false; ///< the caption's close button is held down
    ClippingRect m_selection;
};

/// The monitor, or null.
CGraphics* VideoMonitor();

/// The first selected object over all tracks of all open slideshows in list
/// order, or null.
PlayListEntry* FindSelectedObject();

/// Draws the picture of `object` alone into the monitor (while titles and
/// objects are edited): under the render lock, into the monitor's frame
/// buffer and video area, through DrawObjectPicture at the source position
/// `position` with `flags`. Nothing without a monitor.
void DrawObjectPreview(PlayListEntry* object, int32_t position, int32_t flags);

/// The screen rectangle of the docked monitor: the skin picture's size at
/// the skin scale (an unscaled height when it rounds to 0) at `clientOrigin`
/// moved down by `topBarHeight`.
win::RECT CalcDockedMonitorRect(const MonitorSkin& skin, QPoint clientOrigin, int32_t topBarHeight);

} // namespace vistrel
