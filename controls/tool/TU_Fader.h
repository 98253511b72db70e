#pragma once
// The bitmap fader of the tool dialogs: a slider drawn from three pictures
// (track background, thumb, and the thumb shown while the fader stands at
// its default value). It tells its owner every value change and every
// release of the left button with fixed message numbers:
//   1077 (horizontal) / 1078 (vertical): wParam the id, lParam the new value;
//   1079: every left-button release over the fader, wParam the id, lParam
//   the current value.
// They are sent (the owner has handled them before the fader goes on).
//
// An owner places it over a dialog item (SubclassDialogItem,
// controls/tool/DialogItem.h) and calls Create. A click beside the thumb
// pages by 2; a double click on the thumb toggles between the default and
// the value it had before; Space toggles playback.
//
// Thread: the user-interface thread.

#include "platform/ui/MessageWindow.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>

namespace vistrel {

constexpr win::UINT UM_TUFADER_HCHANGED = ui::WM_USER + 53; ///< 1077
constexpr win::UINT UM_TUFADER_VCHANGED = ui::WM_USER + 54; ///< 1078
constexpr win::UINT UM_TUFADER_RELEASED = ui::WM_USER + 55; ///< 1079

/// Options of TU_Fader::Create.
constexpr uint32_t kTUFaderHorizontal = 0x01; ///< else vertical, maximum at the top
constexpr uint32_t kTUFaderTransparent = 0x02; ///< the parent's pixels, copied once, as background
constexpr uint32_t kTUFaderCappedThumb = 0x08; ///< the thumb picture has fixed 4-pixel end caps
constexpr uint32_t kTUFaderNotifyPerUnit = 0x20; ///< a drag notifies once per unit moved
constexpr uint32_t kTUFaderStretch = 0x40; ///< pictures stretched to the client / thumb

class TU_Fader : public ui::MessageWindow<QWidget> {
public:
    explicit TU_Fader(QWidget* parent = nullptr);
    ~TU_Fader() override;

    /// Loads the three pictures (names relative to the program folder, e.g.
    /// "Bitmaps\\ZRFader_Thumb.bmp"; a missing one is reported and draws
    /// nothing), then Setup. `reserved` has no effect.
    void Create(int id, int maximum, int defaultValue, int reserved, int value, ui::MessageTarget* owner,
                const std::string& thumb, const std::string& thumbAtDefault, const std::string& background,
                uint32_t options);
    /// Stores id, maximum, default, the value (also as the saved value),
    /// owner and options; minimum 0; background to be copied again; the
    /// default thumb size of the orientation (30 x 18 horizontal, 10 x 20
    /// vertical) and a page step of 2. Sends nothing.
    void Setup(int id, int maximum, int defaultValue, int value, ui::MessageTarget* owner, uint32_t options);
    /// Replaces the pictures (null: none).
    void SetPictures(std::shared_ptr<const QImage> thumb, std::shared_ptr<const QImage> thumbAtDefault,
                     std::shared_ptr<const QImage> background);

    /// Above the maximum: the maximum. Equal to the value: nothing. Else
    /// stores it, repaints at once and, with `notify`, sends 1077 / 1078.
    void SetValue(int value, bool notify);
    /// When different: stores it clamped to 0..maximum and repaints; never
    /// notifies.
    void SetValueQuiet(int value);
    int GetValue() const { return m_value; }
    int GetMax() const { return m_maximum; }
    int GetDefault() const { return m_default; }
    int GetSaved() const { return m_saved; }
    void SetThumbSize(int width, int height);
    int ThumbWidth() const { return m_thumbWidth; }
    int ThumbHeight() const { return m_thumbHeight; }
    bool IsHorizontal() const { return (m_options & kTUFaderHorizontal) != 0; }
    bool IsDragging() const { return m_dragging; }

    /// The travel of the thumb's centre for the current size and thumb.
    int LowestPosition() const;
    int HighestPosition() const;
    /// The thumb's centre for the current value.
    int ThumbPosition() const;
    /// The thumb rectangle for the current value.
    win::RECT ThumbRect() const;

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    void Notify();
    void RepaintNow();
    void Page(int x, int y);
    void OnButtonDown(int x, int y);
    void OnMouseMove(int x, int y);
    void OnButtonUp();
    void OnDoubleClick(int x, int y);
    void Draw(gdi::DeviceContext& dc);
    void DrawThumb(gdi::DeviceContext& dc, const win::RECT& thumb);
    void CopyParentBackground();

    int m_id = 0;
    int16_t m_default = 0;
    int16_t m_saved = 0;
    ui::MessageTarget* m_owner = nullptr;
    uint32_t m_options = 0;
    QImage m_backgroundCopy;
    bool m_copied = false;
    int16_t m_thumbHeight = 18;
    int16_t m_thumbWidth = 30;
    int16_t m_page = 2;
    int m_lastX = 0;
    int m_lastY = 0;
    int16_t m_accumulator = 0;
    bool m_dragging = false;
    std::shared_ptr<const QImage> m_thumb;
    std::shared_ptr<const QImage> m_thumbAtDefault;
    std::shared_ptr<const QImage> m_background;
    int16_t m_value = 0;
    int16_t m_maximum = 0;
    int16_t m_minimum = 0;
};

}  // namespace vistrel
