#pragma once
// The skinned level meter: two pictures of the same layout, one with every
// segment dark and one with every segment lit, cut from skins by a
// rectangle; a level lights the meter from the left (horizontal) or from
// the bottom, on a linear or a decibel scale (-50..0 dB). In falling mode
// a new level only raises the display, and an 80 ms timer lowers it by 5 %
// of the meter's length per tick.
//
// Usable once the window exists (its size is known) and Create has run.
// Thread: the user-interface thread.

#include "controls/SkinPicture.h"
#include "platform/ui/MessageWindow.h"

#include <QImage>
#include <QTimer>

#include <cstdint>

namespace vistrel {

/// Creation flags of the meter.
constexpr uint32_t kPeakMeterHorizontal = 0x1;
constexpr uint32_t kPeakMeterFalling = 0x2;
constexpr uint32_t kPeakMeterDecibel = 0x4;

/// The fall timer's period.
constexpr int kPeakMeterFallMs = 80;

class QV_PeakMeterCtrl : public ui::MessageWindow<QWidget> {
public:
    explicit QV_PeakMeterCtrl(QWidget* parent = nullptr);
    ~QV_PeakMeterCtrl() override;

    /// Without an off skin nothing happens. A rectangle that does not lie
    /// inside the off skin is written to the program's log ("Wrong
    /// Peakmeter: l,t,r,b") and (0, 0, 10, 10) is used. The off picture is
    /// cut from the off skin, the on picture (when given) from the on skin
    /// with the same rectangle; the length comes from the window's size, the
    /// lit length is 0. In falling mode with an on skin the fall timer runs
    /// while the bar is lit: a level lights it and starts the timer, which
    /// stops once the bar has fallen dark. `id` and the four further values
    /// have no effect.
    void Create(int id, int maximum, const SkinPicture* offSkin, const SkinPicture* onSkin, uint32_t flags, int left,
                int top, int right, int bottom, int further1 = 0, int further2 = 0, int further3 = 0,
                int further4 = 0);
    /// Lights the meter for `level`; in falling mode only a higher display
    /// is taken.
    void SetLevel(int level);
    /// The lit length in pixels of `level`.
    int LevelToPixels(int level) const;
    /// The client rectangle's part between `oldLit` and the current lit
    /// length: what a change repaints.
    win::RECT ChangedBand(int oldLit) const;

    int LitLength() const { return m_lit; }
    int Length() const { return m_length; }
    bool IsFalling() const { return m_timer.isActive(); }
    int FallInterval() const { return m_timer.interval(); }

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    void DrawBar(gdi::DeviceContext& dc);
    int ClientLength() const;

    bool m_decibel = false;
    bool m_horizontal = false;
    bool m_falling = false;
    int m_maximum = 0;
    int m_length = 1;
    int m_lit = 0;
    float m_floor = -50.0f;
    float m_ceiling = 0.0f;
    QImage m_off;
    QImage m_on;
    QTimer m_timer;
};

}  // namespace vistrel
