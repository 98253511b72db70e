/*
 * Converts between RTF bytes and a QTextDocument, for the text formatting that titles use. Reading
 * has two stages: RtfParser turns the bytes into paragraphs of equally formatted runs plus a font
 * and a colour table, and ReadRtf builds the document from these only after the whole input has
 * parsed. Writing goes the other way in one walk over the blocks, which fills the tables as it
 * meets fonts and colours and puts them in front of the finished body. Reader and writer must
 * agree on a few conventions: colour 0 means no colour, U+2028 is a line break inside a paragraph,
 * and each Unicode escape has one fallback character.
 */
#include "video/titles/RichText.h"

#include "platform/Text.h"

#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

namespace vistrel {

namespace {

    constexpr const char* kTitleFontFamily = "Liberation Sans";
    constexpr double kTitleFontPoints = 36.0;

    // Character formatting in force at one point of the input. It is copied when a group opens and
    // dropped when the group closes, which is how a change inside braces ends at the closing
    // brace.
    struct CharState {
        int font = 0;
        int halfPoints = 24; // RTF's default size, 12 points
        bool bold = false;
        bool italic = false;
        bool underline = false;
        int colour = 0;
        int skipAfterUnicode = 1;
    };

    // Where the text of a group goes. Only Text reaches the paragraphs; a nested group inherits
    // the value, so everything inside a skipped group is skipped too.
    enum class Destination { Text, FontTable, ColourTable, Skip };

    struct Group {
        CharState chars;
        Destination destination = Destination::Text;
    };

    struct Run {
        std::string text; // UTF-8
        CharState chars;
    };

    struct Paragraph {
        Qt::Alignment alignment = Qt::AlignLeft;
        std::vector<Run> runs;
    };

    struct Colour {
        int red = 0, green = 0, blue = 0;
        // Stays false for an entry without components, such as the empty first one. Text using it
        // gets no explicit colour, which differs from black.
        bool set = false;
    };

    // Appends one code point as UTF-8. For U+00E4 the two-byte branch gives 0xC0 | 3 = C3 and 0x80
    // | 0x24 = A4.
    void AppendCodePoint(std::string& out, uint32_t cp)
    {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    class RtfParser {
    public:
        // Whether raw bytes from 0x80 up are UTF-8 or single 8-bit characters is decided once for
        // the whole input, not byte by byte.
        RtfParser(std::span<const uint8_t> bytes)
            : m_in(bytes)
            , m_utf8(IsValidUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        {
        }

        bool Parse(std::string& error);

        // Begins with one empty paragraph, so that Text can use paragraphs.back() before any \par
        // has been read.
        std::vector<Paragraph> paragraphs { 1 };
        std::map<int, std::string> fonts;
        std::vector<Colour> colours;

    private:
        void ControlWord(const std::string& word, bool hasValue, int value);
        void Text(const std::string& utf8);
        void EndParagraph() { paragraphs.emplace_back().alignment = m_alignment; }

        std::span<const uint8_t> m_in;
        bool m_utf8;
        // The innermost open group is at the back. The stack is empty only before the first brace
        // and after the document's last one.
        std::vector<Group> m_groups;
        Qt::Alignment m_alignment = Qt::AlignLeft;
        int m_skip = 0; // characters still to pass over after a Unicode escape
        // Number and name of the font table entry being read; they go into fonts at its ';' or at
        // the end of its group.
        int m_fontIndex = 0;
        std::string m_fontName;
        // Collects the components of one colour until the ';' that ends its entry.
        Colour m_colour;
        uint32_t m_highSurrogate = 0;
        std::string m_pending; // literal 8-bit bytes of a UTF-8 file
        bool m_nextIsStar = false;
    };

    // Sends text to the current group's destination; a group must be open. Text in the colour
    // table or in a skipped group is dropped.
    void RtfParser::Text(const std::string& utf8)
    {
        Group& g = m_groups.back();
        if (g.destination == Destination::FontTable) {
            m_fontName += utf8;
            return;
        }
        if (g.destination != Destination::Text)
            return;
        std::vector<Run>& runs = paragraphs.back().runs;
        const CharState& c = g.chars;
        // A new run starts only when the look changes. skipAfterUnicode is left out, as it steers
        // the parsing and not the appearance.
        if (runs.empty() || runs.back().chars.font != c.font || runs.back().chars.halfPoints != c.halfPoints
            || runs.back().chars.bold != c.bold || runs.back().chars.italic != c.italic
            || runs.back().chars.underline != c.underline || runs.back().chars.colour != c.colour)
            runs.push_back({ std::string(), c });
        runs.back().text += utf8;
    }

    // Applies one control word to the innermost group. The order of the tests matters: destination
    // words come first, then the words of the two tables, and formatting words act only where the
    // text itself is read.
    void RtfParser::ControlWord(const std::string& word, bool hasValue, int value)
    {
        Group& g = m_groups.back();
        CharState& c = g.chars;
        // A switch is on without a number or with any number but 0: \b and \b1 turn bold on, \b0
        // turns it off.
        auto on = [&] { return !hasValue || value != 0; };
        // Groups whose contents are not title text. The mark is set on the group itself, so normal
        // reading resumes at its closing brace.
        static const char* const kSkipped[] = { "stylesheet", "info", "pict", "header", "footer", "headerl",
            "headerr", "footerl", "footerr", "footnote", "listtable", "listoverridetable", "rsidtbl", "generator",
            "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "revtbl", "filetbl",
            "object", "field", "fldinst", "nonshppict", "shp" };
        // \* announces a destination that a reader may ignore. The word after it is not looked at,
        // so even a known one is skipped.
        if (m_nextIsStar) {
            m_nextIsStar = false;
            g.destination = Destination::Skip;
            return;
        }
        if (std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped)) {
            g.destination = Destination::Skip;
        } else if (word == "fonttbl") {
            g.destination = Destination::FontTable;
        } else if (word == "colortbl") {
            g.destination = Destination::ColourTable;
        } else if (g.destination == Destination::FontTable && word == "f") {
            // Inside the font table \f names the entry being defined; in the text, further down,
            // it selects a font.
            m_fontIndex = value;
        } else if (g.destination == Destination::ColourTable) {
            if (word == "red")
                m_colour.red = value, m_colour.set = true;
            else if (word == "green")
                m_colour.green = value, m_colour.set = true;
            else if (word == "blue")
                m_colour.blue = value, m_colour.set = true;
        } else if (g.destination != Destination::Text) {
            return;
        } else if (word == "par") {
            // The next paragraph starts with the same alignment, because in RTF paragraph
            // formatting lasts across \par until \pard resets it.
            EndParagraph();
            // The alignment read so far belongs to the paragraph just ended.
            paragraphs[paragraphs.size() - 2].alignment = m_alignment;
        } else if (word == "pard") {
            m_alignment = Qt::AlignLeft;
        } else if (word == "ql") {
            m_alignment = Qt::AlignLeft;
        } else if (word == "qr") {
            m_alignment = Qt::AlignRight;
        } else if (word == "qc") {
            m_alignment = Qt::AlignHCenter;
        } else if (word == "qj") {
            m_alignment = Qt::AlignJustify;
        } else if (word == "plain") {
            // The fallback count is not part of the look, so it survives the reset.
            int const skip = c.skipAfterUnicode;
            c = CharState();
            c.skipAfterUnicode = skip;
        } else if (word == "f") {
            c.font = value;
        } else if (word == "fs") {
            // Sizes are in half points; a missing, zero or negative value falls back to 12 points.
            c.halfPoints = hasValue && value > 0 ? value : 24;
        } else if (word == "b") {
            c.bold = on();
        } else if (word == "i") {
            c.italic = on();
        } else if (word == "ul") {
            c.underline = on();
        } else if (word == "ulnone") {
            c.underline = false;
        } else if (word == "cf") {
            c.colour = value;
        } else if (word == "uc") {
            c.skipAfterUnicode = std::max(0, value);
        } else if (word == "u") {
            // RTF writes the code as a signed 16-bit number: -10179 becomes 55357, which is
            // 0xD83D.
            uint32_t cp = uint32_t(value < 0 ? value + 65536 : value) & 0xFFFF;
            // Set before the surrogate test, since each half brings its own fallback, which has to
            // be passed over.
            m_skip = c.skipAfterUnicode;
            if (cp >= 0xD800 && cp < 0xDC00) {
                m_highSurrogate = cp;
                return;
            }
            if (cp >= 0xDC00 && cp < 0xE000 && m_highSurrogate) {
                // The halves 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                cp = 0x10000 + ((m_highSurrogate - 0xD800) << 10) + (cp - 0xDC00);
                m_highSurrogate = 0;
            }
            if (cp < 0x20 && cp != '\t')
                return; // no control characters, as above
            std::string s;
            AppendCodePoint(s, cp);
            Text(s);
        } else if (word == "line") {
            Text("\xE2\x80\xA8"); // U+2028, a line break inside the paragraph
        } else if (word == "tab") {
            Text("\t");
        } else if (word == "emdash") {
            Text("\xE2\x80\x94");
        } else if (word == "endash") {
            Text("\xE2\x80\x93");
        } else if (word == "lquote") {
            Text("\xE2\x80\x98");
        } else if (word == "rquote") {
            Text("\xE2\x80\x99");
        } else if (word == "ldblquote") {
            Text("\xE2\x80\x9C");
        } else if (word == "rdblquote") {
            Text("\xE2\x80\x9D");
        } else if (word == "bullet") {
            Text("\xE2\x80\xA2");
        }
    }

    // Reads the whole input byte by byte, with the index i shared with the lambdas. On failure it
    // sets error and returns false; what was collected until then is not meant for use.
    bool RtfParser::Parse(std::string& error)
    {
        static constexpr char kStart[] = "{\\rtf";
        // The match is at byte 0, so even a blank in front is refused. It also guarantees that the
        // loop opens a group before it meets any control word.
        if (m_in.size() < 5 || !std::equal(kStart, kStart + 5, m_in.begin())) {
            error = "the text does not begin with \"{\\rtf\"";
            return false;
        }
        size_t i = 0;
        bool closed = false;
        // Called before a brace or a backslash is handled, so that gathered bytes land in the
        // group and the formatting they were read under.
        auto flushPending = [&] {
            if (!m_pending.empty()) {
                Text(m_pending);
                m_pending.clear();
            }
        };
        // Handles one character of text. An escaped byte belongs to the 8-bit code page even in a
        // UTF-8 file, hence the flag.
        auto textByte = [&](uint8_t byte, bool escaped) {
            if (m_skip > 0) {
                --m_skip;
                return;
            }
            if (byte < 0x20 && byte != '\t') {
                // Control characters have no place in a title (the writer
                // leaves them out too).
                flushPending();
            } else if (byte < 0x80) {
                flushPending();
                Text(std::string(1, char(byte)));
            } else if (m_utf8 && !escaped) {
                // For the bytes C3 A4, the first waits because A4 & 0xC0 is 0x80, a continuation
                // byte; after the second the whole character is handed on.
                m_pending += char(byte);
                // A sequence is complete when the next byte starts a new one.
                if (i + 1 >= m_in.size() || (m_in[i + 1] & 0xC0) != 0x80)
                    flushPending();
            } else {
                flushPending();
                Text(DecodeFileText(std::string(1, char(byte))));
            }
        };
        while (i < m_in.size()) {
            uint8_t const ch = m_in[i];
            if (closed) {
                // Whitespace and zero bytes after the document are tolerated.
                if (!std::isspace(ch) && ch != 0) {
                    error = "text after the end of the document at byte " + std::to_string(i);
                    return false;
                }
                ++i;
                continue;
            }
            if (ch == '{') {
                flushPending();
                // An inner group starts as a copy of the one around it, so formatting and
                // destination are inherited.
                m_groups.push_back(m_groups.empty() ? Group() : m_groups.back());
                if (m_groups.back().destination == Destination::FontTable) {
                    m_fontIndex = 0;
                    m_fontName.clear();
                }
                ++i;
            } else if (ch == '}') {
                flushPending();
                if (m_groups.empty()) {
                    error = "a group closed at byte " + std::to_string(i) + " that was never opened";
                    return false;
                }
                // Copied, because the pop destroys the entry while its destination is still
                // needed.
                Group const ending = m_groups.back();
                m_groups.pop_back();
                // A font entry may end with its group instead of a ';'.
                if (ending.destination == Destination::FontTable && !m_fontName.empty()) {
                    // An entry already stored at its ';' has left the name empty, so the closing
                    // brace does not store it again.
                    fonts[m_fontIndex] = m_fontName;
                    m_fontName.clear();
                }
                if (m_groups.empty())
                    closed = true;
                ++i;
            } else if (ch == '\\') {
                flushPending();
                ++i;
                if (i >= m_in.size())
                    break;
                uint8_t const next = m_in[i];
                if (std::isalpha(next)) {
                    std::string word;
                    while (i < m_in.size() && std::isalpha(m_in[i]) && word.size() < 32)
                        word += char(m_in[i++]);
                    bool hasValue = false;
                    bool negative = false;
                    int64_t value = 0;
                    // The minus belongs to the control word only when a digit follows; otherwise
                    // it is text.
                    if (i < m_in.size() && m_in[i] == '-' && i + 1 < m_in.size() && std::isdigit(m_in[i + 1])) {
                        negative = true;
                        ++i;
                    }
                    while (i < m_in.size() && std::isdigit(m_in[i])) {
                        hasValue = true;
                        // Further digits are read but ignored. The largest value reached is
                        // 99999999 * 10 + 9 = 999999999, so the conversion to int below cannot
                        // overflow.
                        if (value < 100000000)
                            value = value * 10 + (m_in[i] - '0');
                        ++i;
                    }
                    // One space after a control word only ends it and is not text. A second space
                    // would be.
                    if (i < m_in.size() && m_in[i] == ' ')
                        ++i;
                    bool const counts = m_skip > 0 && m_groups.back().destination == Destination::Text;
                    if (counts) {
                        // A control word stands for one character after "\u".
                        --m_skip;
                        continue;
                    }
                    ControlWord(word, hasValue, int(negative ? -value : value));
                } else if (next == '\'') {
                    if (i + 2 >= m_in.size() || !std::isxdigit(m_in[i + 1]) || !std::isxdigit(m_in[i + 2])) {
                        error = "a broken \\' escape at byte " + std::to_string(i - 1);
                        return false;
                    }
                    char const hex[3] = { char(m_in[i + 1]), char(m_in[i + 2]), 0 };
                    // The index may move on before the call, because textByte looks ahead only for
                    // unescaped bytes.
                    i += 3;
                    textByte(uint8_t(std::strtoul(hex, nullptr, 16)), true);
                } else if (next == '*') {
                    m_nextIsStar = true;
                    ++i;
                } else if (next == '\n' || next == '\r') {
                    // A backslash at a line end means \par. With CR LF only the CR is used up
                    // here; the LF is then passed over as a raw line break.
                    ++i;
                    if (!m_groups.empty() && m_groups.back().destination == Destination::Text)
                        ControlWord("par", false, 0);
                } else if (next == '~') {
                    ++i;
                    textByte(0xA0, true);
                } else {
                    // "\\", "\{", "\}" and other symbols stand for themselves.
                    ++i;
                    if (!m_groups.empty())
                        textByte(next, true);
                }
            } else if (ch == '\r' || ch == '\n') {
                // Raw line breaks only lay out the file and are not part of the text.
                ++i;
            } else {
                if (m_groups.empty()) {
                    error = "text outside the document at byte " + std::to_string(i);
                    return false;
                }
                if (m_groups.back().destination == Destination::ColourTable && ch == ';') {
                    // Empty entries are stored too, or the later ones would move down. "{\colortbl
                    // ;\red255\green255\blue255;}" gives an unset entry 0 and white as entry 1.
                    colours.push_back(m_colour);
                    m_colour = Colour();
                } else if (m_groups.back().destination == Destination::FontTable && ch == ';') {
                    fonts[m_fontIndex] = m_fontName;
                    m_fontName.clear();
                } else {
                    // Runs before the index moves on, as textByte examines the byte after this
                    // one.
                    textByte(ch, false);
                }
                ++i;
            }
        }
        // An input ending in a lone backslash also arrives here, through the break above.
        if (!closed) {
            error = "the document ends before its group is closed";
            return false;
        }
        // The last paragraph may have no \par of its own and takes the alignment still in force.
        paragraphs.back().alignment = m_alignment;
        return true;
    }

    // The first family of the format, or the document's default family when the text names none.
    std::string FamilyOf(const QTextCharFormat& format, const QTextDocument& document)
    {
        QStringList const families = format.fontFamilies().toStringList();
        if (!families.isEmpty() && !families.first().isEmpty())
            return families.first().toStdString();
        return document.defaultFont().family().toStdString();
    }

    // The Windows-1252 byte of a character, or -1 when it has none.
    int Windows1252Byte(char16_t u)
    {
        // The index is the byte minus 0x80: the euro sign 0x20AC stands at 0 and gives byte 0x80.
        // A 0 marks a byte without a character; callers pass only values from 0x80 up, so it is
        // never matched.
        static constexpr char16_t kHigh[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
            0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };
        if (u >= 0xA0 && u <= 0xFF)
            return u;
        for (int k = 0; k < 32; ++k)
            if (kHigh[k] == u)
                return 0x80 + k;
        return -1;
    }

    // Escapes text for the body and for font names, one 16-bit unit at a time, so that the output
    // is pure ASCII whatever the text holds.
    void AppendEscaped(std::string& out, const QString& text)
    {
        for (qsizetype k = 0; k < text.size(); ++k) {
            char16_t const u = text[k].unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += char(u);
            } else if (u == '\t') {
                // The trailing space ends the control word; without it a following letter would be
                // read as part of the word.
                out += "\\tab ";
            } else if (u == 0x2028) {
                out += "\\line ";
            } else if (u >= 0x20 && u < 0x80) {
                out += char(u);
            } else if (u < 0x20) {
                // Control characters have no place in a title.
            } else {
                // 16-bit signed values; a character outside the basic plane
                // is written as its two surrogates. The fallback for readers
                // without Unicode is the Windows-1252 byte where there is one.
                out += "\\u" + std::to_string(int16_t(u));
                int const ansi = Windows1252Byte(u);
                if (ansi < 0) {
                    out += '?';
                } else {
                    char hex[16];
                    std::snprintf(hex, sizeof hex, "\\'%02x", ansi);
                    out += hex;
                }
            }
        }
    }

} // namespace

// Sets what the RTF does not carry: the font for text that names none, and no margin around the
// text.
void InitTitleDocument(QTextDocument& document)
{
    QFont font(kTitleFontFamily);
    font.setPointSizeF(kTitleFontPoints);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
}

// Replaces the document's contents by the parsed text. On failure it returns false with the reason
// in error, which may be null, and leaves the document as it was.
bool ReadRtf(std::span<const uint8_t> bytes, QTextDocument& document, std::string* error)
{
    RtfParser parser(bytes);
    std::string why;
    if (!parser.Parse(why)) {
        if (error)
            *error = why;
        return false;
    }
    // A final paragraph mark ends the text; it opens no empty paragraph.
    if (parser.paragraphs.size() > 1 && parser.paragraphs.back().runs.empty())
        parser.paragraphs.pop_back();
    // Nothing touches the document before this point, so a failed parse costs the caller nothing.
    document.clear();
    QTextCursor cursor(&document);
    bool first = true;
    for (const Paragraph& p : parser.paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(p.alignment);
        // A cleared document still has one block. The first paragraph formats that one, since
        // inserting another would leave an empty line on top.
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        first = false;
        for (const Run& r : p.runs) {
            // Built anew for each run, so nothing carries over from the one before. A font number
            // missing from the table leaves the family unset, and the document's default applies.
            QTextCharFormat format;
            auto font = parser.fonts.find(r.chars.font);
            if (font != parser.fonts.end() && !font->second.empty())
                format.setFontFamilies({ QString::fromStdString(font->second).trimmed() });
            format.setFontPointSize(r.chars.halfPoints / 2.0);
            format.setFontWeight(r.chars.bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(r.chars.italic);
            format.setFontUnderline(r.chars.underline);
            // Index 0, an index outside the table and an empty entry all leave the text without an
            // explicit colour.
            if (r.chars.colour > 0 && size_t(r.chars.colour) < parser.colours.size()
                && parser.colours[size_t(r.chars.colour)].set) {
                const Colour& c = parser.colours[size_t(r.chars.colour)];
                format.setForeground(QColor(c.red & 255, c.green & 255, c.blue & 255));
            }
            cursor.insertText(QString::fromStdString(r.text), format);
        }
    }
    return true;
}

// Writes the document as RTF that ReadRtf can read back. The body is built first, because the
// tables in front of it are known only after all the text has been visited.
std::vector<uint8_t> WriteRtf(const QTextDocument& document)
{
    std::vector<std::string> fonts;
    std::vector<QRgb> colours;
    auto fontIndex = [&](const std::string& family) {
        auto found = std::find(fonts.begin(), fonts.end(), family);
        if (found != fonts.end())
            return int(found - fonts.begin());
        fonts.push_back(family);
        return int(fonts.size() - 1);
    };
    // Indexes start at 1, because entry 0 is the empty one written at the head of the colour
    // table.
    auto colourIndex = [&](QRgb rgb) {
        auto found = std::find(colours.begin(), colours.end(), rgb);
        if (found != colours.end())
            return int(found - colours.begin()) + 1;
        colours.push_back(rgb);
        return int(colours.size());
    };
    // The point size is not positive when the font was sized in pixels; 12 points, RTF's own
    // default, is used then.
    double const defaultPoints = document.defaultFont().pointSizeF() > 0 ? document.defaultFont().pointSizeF() : 12;

    std::string body;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Each paragraph resets the formatting first, so no alignment carries over from the
        // previous one.
        body += "\\pard";
        Qt::Alignment const a = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            body += "\\qc";
        else if (a & Qt::AlignRight)
            body += "\\qr";
        else if (a & Qt::AlignJustify)
            body += "\\qj";
        else
            body += "\\ql";
        body += ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment const fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCharFormat const f = fragment.charFormat();
            double const points = f.fontPointSize() > 0 ? f.fontPointSize() : defaultPoints;
            // Each fragment has a group of its own, so its formatting ends at the brace and no
            // words are needed to switch it off.
            body += "{\\f" + std::to_string(fontIndex(FamilyOf(f, document)));
            // Rounded to half points: 12.3 points are written as \fs25 and read back as 12.5.
            body += "\\fs" + std::to_string(int(std::lround(points * 2)));
            // RTF knows only bold or not bold, so weights from DemiBold up are read back as Bold.
            if (f.fontWeight() >= QFont::DemiBold)
                body += "\\b";
            if (f.fontItalic())
                body += "\\i";
            if (f.fontUnderline())
                body += "\\ul";
            if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
                body += "\\cf" + std::to_string(colourIndex(f.foreground().color().rgb()));
            body += ' ';
            AppendEscaped(body, fragment.text());
            body += '}';
        }
        // Only between paragraphs; the mark of the last one is added with the closing brace.
        if (block.next().isValid())
            body += "\\par\r\n";
    }

    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    for (size_t k = 0; k < fonts.size(); ++k) {
        out += "{\\f" + std::to_string(k) + "\\fnil\\fcharset0 ";
        AppendEscaped(out, QString::fromStdString(fonts[k]));
        out += ";}";
    }
    // The ';' at once after the word is the empty entry 0 that makes the first real colour number
    // 1.
    out += "}\r\n{\\colortbl ;";
    for (QRgb c : colours)
        out += "\\red" + std::to_string(qRed(c)) + "\\green" + std::to_string(qGreen(c)) + "\\blue"
            + std::to_string(qBlue(c)) + ";";
    // The final \par ends the last paragraph; ReadRtf removes the empty one it would otherwise
    // open.
    out += "}\r\n" + body + "\\par\r\n}\r\n";
    return std::vector<uint8_t>(out.begin(), out.end());
}

// Replaces the contents by unformatted UTF-8 text, which takes the document's default font. A line
// feed in it starts a new paragraph.
void SetPlainTitleText(QTextDocument& document, const std::string& text)
{
    document.clear();
    QTextCursor cursor(&document);
    cursor.insertText(QString::fromStdString(text));
}

} // namespace vistrel
