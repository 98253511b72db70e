#pragma once
// Pens, fonts and colours of the device-context layer. Colours are COLORREF
// words (0x00BBGGRR). Fonts are described as on Windows (height, width,
// weight, italic, face name) and mapped to the installed fonts: "Arial" and
// the sans-serif system faces to Liberation Sans, "Arial Black" to Liberation
// Sans in bold, "Small Fonts" to DejaVu Sans. A negative height is the
// character height in pixels, a positive one the height of the whole cell.
//
// Thread: the user-interface thread (fonts need the application object).

#include "platform/win/WinTypes.h"

#include <QColor>
#include <QFont>

#include <string>

namespace gdi {

inline QColor ToQColor(win::COLORREF c) { return QColor(win::GetRValue(c), win::GetGValue(c), win::GetBValue(c)); }
inline win::COLORREF ToColorRef(const QColor& c) { return win::RGB(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())); }

// Pen styles (Windows values).
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;

struct Pen {
    int style = PS_SOLID;
    int width = 1;
    win::COLORREF color = 0;
};

// Font weights (Windows values).
constexpr int FW_NORMAL = 400;
constexpr int FW_MEDIUM = 500;
constexpr int FW_BOLD = 700;

/// A font as a window asks for it.
struct LogFont {
    int height = 0; ///< < 0: character height in pixels; > 0: cell height; 0: a default size
    int width = 0; ///< average character width; 0 keeps the face's proportions
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::string faceName;
};

/// The installed family that stands in for a face name, and whether the
/// face is a bold one by nature ("Arial Black").
struct FaceMapping {
    QString family;
    bool bold = false;
};
FaceMapping MapFaceName(const std::string& faceName);

/// The Qt font for `font`: the mapped family at a pixel size that gives the
/// requested character or cell height.
QFont MakeFont(const LogFont& font);

/// The character height in pixels of `points` at the screen's 96 dots per
/// inch, negative as a font request wants it (12 points: -16).
int PointsToHeight(int points);

}  // namespace gdi
