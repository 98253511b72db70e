#pragma once
// The full-screen window: a frameless, top-most window covering one screen,
// black, without a cursor. It holds two surfaces of the display mode's size
// and pixel depth (the shown one and the back buffer); the player writes a
// frame into the back buffer and flips. The shown surface is scaled into
// the screen keeping its proportions. Escape asks the playback to stop.
//
// Thread: the user-interface thread.

#include "video/fullscreen/FullScreenPresent.h"

#include <QImage>
#include <QWidget>

namespace vistrel {

/// The display mode of full-screen playback.
struct FullScreenMode {
    int32_t width = 320;
    int32_t height = 240;
    int32_t bitsPerPixel = 32;
};

class FullScreenWindow : public QWidget {
public:
    /// Covers `screen` (the primary screen when null). The surfaces take
    /// `mode`: 15 bits are 16-bit 5-5-5 pixels, 16 bits 5-6-5, 24 and 32
    /// bits blue, green, red; other depths give surfaces that are not RGB.
    FullScreenWindow(QScreen* screen, const FullScreenMode& mode);
    ~FullScreenWindow() override;

    /// Converts `frame` into the back buffer (when its format is RGB),
    /// flips and paints the window at once (the frame is on the screen when
    /// this returns, unless the window is not exposed); the stage
    /// "PaintVideo" is timed.
    void PresentFullScreenFrame(const PackedDIB* frame);
    SurfaceFormat Format() const { return m_format; }
    /// The surface on the screen now.
    const QImage& Shown() const { return m_surfaces[m_shown]; }
    int32_t Flips() const { return m_flips; }
    /// The flip whose surface was last painted on the screen.
    int32_t PaintedFlip() const { return m_painted; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    SurfaceFormat m_format;
    QImage m_surfaces[2];
    int32_t m_shown = 0;
    int32_t m_flips = 0;
    int32_t m_painted = 0;
};

/// The stop request of Escape: unit 0's stop cause becomes Escape and the
/// playback's stop request is set.
void RequestFullScreenStop();

} // namespace vistrel
