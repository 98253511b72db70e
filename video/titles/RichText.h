#pragma once
// The rich text of titles: held as a QTextDocument in memory and kept as RTF
// in title records, title files and presets. This reader and writer cover
// what titles use: the font table, the colour table, bold, italic,
// underline, font size, text colour, paragraph alignment, paragraphs, line
// breaks, tabs and Unicode escapes. Other control words are passed over and
// other destinations ("{\*...}", style sheets, document information,
// pictures) skipped.
//
// Eight-bit text in an RTF file is taken as UTF-8 when the whole file is
// valid UTF-8, else as Windows-1252 (as are "\'hh" escapes). The writer
// writes 7-bit text only: everything else as "\uN?" escapes.
// Thread: any thread with its own documents (Qt text documents are not
// shared between threads).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QTextDocument;

namespace vistrel {

/// Replaces the content of `document` by the RTF `bytes`. On damaged input
/// (no "{\rtf" at the start, a group closed that was never opened, the
/// outer group never closed) returns false with `error` saying what and
/// where, and leaves `document` as it was.
bool ReadRtf(std::span<const uint8_t> bytes, QTextDocument& document, std::string* error = nullptr);

/// The content of `document` as RTF.
std::vector<uint8_t> WriteRtf(const QTextDocument& document);

/// Replaces the content of `document` by plain `text` (UTF-8).
void SetPlainTitleText(QTextDocument& document, const std::string& text);

/// The font of a new title document: Liberation Sans, 36 points.
void InitTitleDocument(QTextDocument& document);

} // namespace vistrel
