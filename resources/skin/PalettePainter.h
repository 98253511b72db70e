#pragma once
// The colour table of the palette effect and the difference colouring:
// 260 rows of 768 colours, written as Bitmaps/Palette.bmp (24 bits, rows
// bottom-up, so table row 0 is the file's first stored row). A pixel takes
// column 767 - (B + G + R) of its row, so each row runs from the colour of
// white on the left to the colour of black on the right.
//
// Rows 0 to 159 (the palette effect's value from -32768 to 32767) are
// ramps from dark to light through a run of hues that starts further round
// the colour wheel row by row. Rows 160 to 259 (the difference colouring)
// run from black at the right end, where nothing moved, through a glowing
// hue to white at the left end, where the picture changed most; the hue
// turns row by row.

#include <QImage>

namespace skin {

constexpr int kPaletteColumns = 768;
constexpr int kPaletteRows = 260;

/// The table as a top-down picture: picture row y holds table row 259 - y.
QImage DrawPaletteTable();

} // namespace skin
