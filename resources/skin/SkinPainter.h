#pragma once
// The drawing hand of the default skin: its palette, button faces in their
// states, and the line glyphs of tool and transport buttons.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <filesystem>

namespace skin {

namespace colors {
inline const QColor Window("#1C1D20");
inline const QColor Panel("#25272B");
inline const QColor Raised("#303338");
inline const QColor Hover("#3A3E44");
inline const QColor Pressed("#1F2124");
inline const QColor Line("#3B3F45");
inline const QColor Text("#E8E9EB");
inline const QColor Muted("#9BA1A8");
inline const QColor Disabled("#5E636A");
inline const QColor Accent("#4A9EFF");
inline const QColor AccentPressed("#2F7FE0");
inline const QColor Record("#E5484D");
inline const QColor Wave("#7FB8FF");
inline const QColor WaveBack("#16171A");
inline const QColor Slot("#2A2C30");
inline const QColor Key("#FF00FF");
}  // namespace colors

enum class ButtonState { Base, Normal, Pressed, Hover };

enum class Glyph {
    None, ToStart, ToEnd, Forward, Rewind, Loop, Stop, Play, Record, Cut, Copy, Paste, Delete, Undo, Redo,
    Storyboard, Optimize, Sound, List, ZoomIn, ZoomOut, Left, Right, Fullscreen, Close, Slides, Disc, Monitor,
    Folder, Audio, Rotate, Title, Effects, Minimize,
};

/// A painter set up the skin's way (antialiased shapes and text).
void Prepare(QPainter& p);
/// The skin's font (Liberation Sans, unhinted) at `pixels`.
QFont Font(int pixels, bool bold = false);
/// A picture of `width` x `height` filled with `fill`.
QImage Canvas(int width, int height, const QColor& fill);
/// A button face of `state` in `rect` (Base: nothing drawn, the panel shows).
void DrawButtonFace(QPainter& p, const QRectF& rect, ButtonState state, bool accentWhenPressed = false);
/// A glyph of about `size` pixels centred in `rect`.
void DrawGlyph(QPainter& p, const QRectF& rect, Glyph glyph, const QColor& color, double size);
/// Writes a 24-bit bottom-up BMP with fixed header fields: the same image
/// always gives the same bytes.
bool WriteBmp24(const std::filesystem::path& path, const QImage& image);

}  // namespace skin
