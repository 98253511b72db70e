#pragma once
// The exchange of a title's rich text between its record (RTF bytes) and a
// text document, and the process-wide scratch document in which every title
// operation loads, reformats, measures and renders a title's text.
// Thread: the user-interface thread (a QGuiApplication must exist).

#include <cstdint>
#include <string>

class QTextDocument;

namespace vistrel {

struct PlayListEntry;

/// The scratch document of the title operations. Its content is replaced
/// by every operation that uses it.
QTextDocument& TitleScratchDocument();

/// Writes the whole content of `document` as RTF into the object's record,
/// replacing its text (the record is created when missing).
void StoreTitleText(PlayListEntry* object, const QTextDocument& document);

/// Replaces the content of `document` by the record's text; an empty text
/// gives an empty document. Nothing when the object has no record. False
/// (with `error` set, `document` unchanged) when the text is damaged.
bool LoadTitleText(PlayListEntry* object, QTextDocument& document, std::string* error = nullptr);

/// LoadTitleText into the scratch document.
bool LoadTitleTextIntoScratch(PlayListEntry* object);

/// For a single-line title (layout bit 0x10): sets the alignment of the
/// whole text to left and stores the text back.
void LeftAlignSingleLineTitle(PlayListEntry* object);

/// Gives the whole text of `document` the text colour `colour` (0x00BBGGRR).
void SetWholeTextColour(QTextDocument& document, uint32_t colour);

} // namespace vistrel
