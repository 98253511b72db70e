#pragma once
// Names compared with their case ignored, the way the program compares file
// names and ini keys: the UTF-8 bytes read as Unicode text and each
// character taken in its simple case folding (Unicode's CaseFolding.txt,
// statuses C and S: "A" and "a", "Ä" and "ä", "ſ" and "s", "K" (Kelvin)
// and "k" are the same; "ß" and "ss" are not). Plain code, so that the
// engine's file handling needs no Qt: the results are those of Qt's
// QString::compare with Qt::CaseInsensitive on QString::fromUtf8 of both
// names, which the platform tests check code point by code point.
//
// Thread: any; nothing here holds state.

#include <string_view>

namespace vistrel {

/// The simple case folding of the code point `c`; `c` itself when it has
/// none (every code point outside U+0000..U+10FFFF as well).
char32_t FoldedCase(char32_t c);

/// True when the UTF-8 texts `a` and `b` are the same text with case
/// ignored. A byte order mark at the start of a text is skipped; each byte
/// of a malformed sequence (a stray continuation byte, a cut or overlong
/// sequence, a surrogate, anything past U+10FFFF) counts as one U+FFFD, so
/// two texts malformed alike at the same place compare the same.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

} // namespace vistrel
