/*
 * Moves a title's text between the RTF bytes in its record and a text document. Reformatting loads
 * the text into one shared scratch document, changes it there and writes it back, so the document
 * must not be in use for another title meanwhile.
 */
#include "video/titles/TitleText.h"

#include "engine/projects/PlayListEntry.h"
#include "video/titles/RichText.h"
#include "video/titles/TitleRecord.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace vistrel {

QTextDocument& TitleScratchDocument()
{
    // Never destroyed: titles may be freed while the process ends, after
    // the application object is gone.
    static auto* const s_document = [] {
        auto* document = new QTextDocument;
        InitTitleDocument(*document);
        return document;
    }();
    return *s_document;
}

void StoreTitleText(PlayListEntry* object, const QTextDocument& document)
{
    if (!object)
        return;
    if (!TitleOf(object))
        CreateTitleRecord(object);
    TitleOf(object)->text = WriteRtf(document);
}

bool LoadTitleText(PlayListEntry* object, QTextDocument& document, std::string* error)
{
    TitleRecord* record = TitleOf(object);
    if (!record)
        return true;
    record->readPosition = 0;
    // Empty bytes are not passed to the RTF reader; they count as a valid, empty title.
    if (record->text.empty()) {
        document.clear();
        return true;
    }
    return ReadRtf(record->text, document, error);
}

bool LoadTitleTextIntoScratch(PlayListEntry* object) { return LoadTitleText(object, TitleScratchDocument()); }

void LeftAlignSingleLineTitle(PlayListEntry* object)
{
    if (!object || !TitleOf(object) || !(object->titleWord & kTitleSingleLine))
        return;
    QTextDocument& document = TitleScratchDocument();
    // Damaged text stops here, so the scratch document's earlier content is never stored into this
    // title.
    if (!LoadTitleText(object, document))
        return;
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    // Only the alignment is set, so the merge keeps the blocks' other properties.
    QTextBlockFormat format;
    format.setAlignment(Qt::AlignLeft);
    cursor.mergeBlockFormat(format);
    StoreTitleText(object, document);
}

void SetWholeTextColour(QTextDocument& document, uint32_t colour)
{
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    QTextCharFormat format;
    // Red is the lowest byte: 0x0041B3E3 gives red 227, green 179, blue 65.
    format.setForeground(QColor(int(colour & 255), int((colour >> 8) & 255), int((colour >> 16) & 255)));
    cursor.mergeCharFormat(format);
}

} // namespace vistrel
