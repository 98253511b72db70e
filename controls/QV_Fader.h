#pragma once
// The notifying fader: a slider of the skinned windows, painted from skin
// pictures (or in the system colours), whose thumb the user drags along a
// horizontal or vertical travel. Every change goes to the owner window as
// WM_HSCROLL / WM_VSCROLL followed by UM_FADER_HCHANGED / UM_FADER_VCHANGED;
// grabbing and releasing the thumb send UM_FADER_DRAGSTART and
// UM_FADER_DRAGEND. The message numbers are fixed: owners compare them.
//
// Usable once the window exists (it needs its client size) and `Create`
// has run. Thread: the user-interface thread.

#include "controls/FaderGeometry.h"
#include "controls/NotifyCtrl.h"
#include "controls/SkinPicture.h"
#include "platform/ui/MessageWindow.h"

#include <cstdint>

namespace vistrel {

constexpr win::UINT UM_FADER_HCHANGED = ui::WM_USER + 206;
constexpr win::UINT UM_FADER_VCHANGED = ui::WM_USER + 207;
constexpr win::UINT UM_FADER_DRAGSTART = ui::WM_USER + 208;
constexpr win::UINT UM_FADER_DRAGEND = ui::WM_USER + 209;

/// Creation flags of the fader.
enum FaderFlags : uint32_t {
    kFaderHorizontal = 0x1,
    kFaderBackgroundOwnSize = 0x4,
    kFaderBarThumb = 0x8,
    kFaderRepaintWhileDragging = 0x10,
    kFaderStepNotify = 0x20,
    kFaderThreePartBar = 0x40,
    kFaderNoDoubleClick = 0x80,
    kFaderSizeToBackground = 0x400, ///< creation from resources only
    kFaderThumbFromPicture = 0x1000, ///< creation from resources only, vertical faders
    kFaderSmoothThumb = 0x2000,
    kFaderSystemColors = 0x4000,
    kFaderDefaultMark = 0x8000,
};

class QV_Fader : public ui::MessageWindow<QWidget>, public CNotifyCtrl {
public:
    explicit QV_Fader(QWidget* parent = nullptr);
    ~QV_Fader() override;

    /// Records the id, owner, flags, range 0..maximum, default and position
    /// (also as the remembered position). With both skins it cuts the
    /// background from the source rectangle of `background`, the thumb
    /// (left, top, left + thumb width, top + thumb height) of `thumb` (the
    /// whole source rectangle with kFaderBarThumb) and, without
    /// kFaderBarThumb, the default-position thumb one thumb width to the
    /// right (horizontal) or one thumb height down (vertical); then sets the
    /// thumb size and a page of 10. Without the background skin nothing is
    /// cut; without the thumb skin only the background. A rectangle that
    /// cannot be cut leaves its picture empty. The thumb size and page keep
    /// their values (10 x 20 and 10) when a skin is missing.
    void Create(int id, int maximum, int defaultPosition, int position, ui::MessageTarget* owner,
                const SkinPicture* background, const SkinPicture* thumb, uint32_t flags, int left, int top, int right,
                int bottom, int thumbWidth, int thumbHeight);

    /// Records the same values as Create; each non-zero resource id is
    /// loaded into its picture (background, thumb, default-position thumb)
    /// from the program's bitmap resources. With kFaderSizeToBackground and
    /// a background the window takes the background's size. Thumb size:
    /// horizontal, the default-position picture's size, else 30 x 18;
    /// vertical with kFaderThumbFromPicture the same, else 18 x 40; vertical
    /// without it 10 x 20. Page 10. Returns false at the first picture that
    /// does not load (the rest is skipped). The two stored values and the
    /// further resource are taken but have no effect.
    bool CreateFromResources(int id, int maximum, int defaultPosition, int storedValue, int position,
                             ui::MessageTarget* owner, uint32_t thumbResource, uint32_t defaultThumbResource,
                             uint32_t backgroundResource, uint32_t flags, uint32_t furtherResource,
                             int furtherStoredValue);

    /// Ignored while dragging unless `force`, outside the range, or when
    /// equal to the current position; otherwise stores it, repaints and,
    /// with `notify`, sends the change messages (scroll code 0).
    void SetPos(int position, bool notify, bool force);
    /// Stores a position inside the range that differs from the current
    /// one; no notification, no drag check.
    void SetPosQuiet(int position);
    int GetPos() const { return m_position; }
    int GetRangeMax() const { return m_maximum; }
    int GetRangeMin() const { return m_minimum; }
    void SetRange(int minimum, int maximum);
    /// Returns the previous page.
    int SetPageSize(int page);
    int GetPageSize() const { return m_page; }
    /// Each value is taken only when it lies between 0 and the client width
    /// (height).
    void SetThumbSize(int width, int height);
    void SetEnabledState(bool enabled);

    bool IsDragging() const { return m_dragging; }
    bool IsHorizontal() const { return m_horizontal; }
    int ThumbWidth() const { return m_thumbWidth; }
    int ThumbHeight() const { return m_thumbHeight; }
    /// The thumb rectangle for the current client size and position.
    win::RECT ThumbRect() const;

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

protected:
    /// Keys reach the window procedure as WM_KEYDOWN / WM_KEYUP, which hands
    /// them on to the parent.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    /// The values both ways of creating record; the pictures emptied.
    void ResetFields(int id, int maximum, int defaultPosition, int position, ui::MessageTarget* owner,
                     uint32_t flags);
    void DrawFader(gdi::DeviceContext& dc);
    void DrawSystemBackground(gdi::DeviceContext& dc, const win::RECT& d, const win::RECT& thumb);
    void DrawBarThumb(gdi::DeviceContext& dc, const win::RECT& client, const win::RECT& thumb);
    bool HitThumb(int x, int y) const;
    void PageTowards(int x, int y);
    void OnButtonDown(int x, int y);
    void OnMouseMove(int x, int y);
    void OnButtonUp(ui::WPARAM keys, ui::LPARAM point);
    void OnDoubleClick(ui::WPARAM keys, ui::LPARAM point);
    void NotifyChange(int scrollCode);
    void UpdateThumbPixel();
    ui::MessageTarget* ParentTarget() const;
    FaderTravel Travel() const;

    int m_defaultPosition = 0;
    int m_rememberedPosition = 0;
    int m_id = 0;
    ui::MessageTarget* m_owner = nullptr;
    uint32_t m_flags = 0;
    int m_lastX = 0;
    int m_lastY = 0;
    int m_dragPixel = 0;
    bool m_dragging = false;
    bool m_horizontal = true;
    SkinPicture m_background;
    SkinPicture m_thumb;
    SkinPicture m_defaultThumb;
    int m_position = 0;
    int m_thumbPixel = 0;
    int m_maximum = 0;
    int m_minimum = 0;
    int m_page = 10;
    int m_thumbWidth = 10;
    int m_thumbHeight = 20;
};

}  // namespace vistrel
