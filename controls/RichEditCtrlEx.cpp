/*
 * Lets a Qt text editor be driven by rich-edit messages and their CHARFORMAT2 and PARAFORMAT2
 * records. The `...Format2` methods stamp the record's size and pass its address to `SendMessage`,
 * which converts between the record and Qt's character or block formats. When setting, the
 * record's mask picks the properties to change, and the rest stay as they are. When reading, a
 * full record is taken from the first run or paragraph of the selection, and each later one that
 * differs clears mask bits, so the bits left name what the whole selection shares. Defaults live
 * in `m_default`, the document font and the palette together.
 */
#include "controls/RichEditCtrlEx.h"

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace vistrel {

namespace {

// Character heights and letter spacing use this factor, paragraph measures the one below.
constexpr double kTwipsPerPoint = 20.0;
constexpr double kTwipsPerPixel = 15.0; // 1440 twips an inch, 96 pixels an inch

// Rounds to the nearest twip: 48 pixels are 720 twips. The way back keeps fractions, so a twip
// value survives being stored in a block format and read again.
win::LONG PixelsToTwips(qreal pixels) { return win::LONG(std::lround(pixels * kTwipsPerPixel)); }
qreal TwipsToPixels(win::LONG twips) { return twips / kTwipsPerPixel; }

// A COLORREF holds red in its lowest byte: 0x00F09C3D is red 0x3D, green 0x9C, blue 0xF0.
QColor FromColorRef(win::COLORREF c) { return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff)); }
win::COLORREF RichToColorRef(const QColor& c)
{
    return win::COLORREF(c.red()) | (win::COLORREF(c.green()) << 8) | (win::COLORREF(c.blue()) << 16);
}

// The masks read back: everything this control keeps.
constexpr win::DWORD kCharMasks = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_LINK | CFM_SUBSCRIPT
    | CFM_SPACING | CFM_WEIGHT | CFM_UNDERLINETYPE | CFM_BACKCOLOR | CFM_FACE | CFM_COLOR | CFM_SIZE;
// The paragraph fields that `FromBlockFormat` fills in and `KeepCommonPara` compares; a field
// added to one belongs in all three.
constexpr win::DWORD kParaMasks = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT | PFM_TABSTOPS
    | PFM_SPACEBEFORE | PFM_SPACEAFTER | PFM_LINESPACING;

// Types without a counterpart here become a plain single underline rather than none.
QTextCharFormat::UnderlineStyle UnderlineStyleOf(win::BYTE type)
{
    switch (type) {
    case CFU_UNDERLINENONE: return QTextCharFormat::NoUnderline;
    case CFU_UNDERLINEDOTTED: return QTextCharFormat::DotLine;
    case CFU_UNDERLINEDASH: return QTextCharFormat::DashUnderline;
    case CFU_UNDERLINEWAVE: return QTextCharFormat::WaveUnderline;
    default: return QTextCharFormat::SingleUnderline;
    }
}

// The reverse of `UnderlineStyleOf`. Qt styles not listed are reported as a single underline, so
// they don't survive a read followed by a write.
win::BYTE UnderlineTypeOf(QTextCharFormat::UnderlineStyle style)
{
    switch (style) {
    case QTextCharFormat::NoUnderline: return CFU_UNDERLINENONE;
    case QTextCharFormat::DotLine: return CFU_UNDERLINEDOTTED;
    case QTextCharFormat::DashUnderline: return CFU_UNDERLINEDASH;
    case QTextCharFormat::WaveUnderline: return CFU_UNDERLINEWAVE;
    default: return CFU_UNDERLINE;
    }
}

// The Qt form of the masked fields of a record.
QTextCharFormat ToTextFormat(const CHARFORMAT2& cf)
{
    QTextCharFormat f;
    const win::DWORD m = cf.dwMask;
    const win::DWORD e = cf.dwEffects;
    if (m & CFM_FACE) {
        // One byte longer than the field and zeroed, so a name that fills the field without a
        // terminator still ends properly.
        char face[sizeof cf.szFaceName + 1] = {};
        std::memcpy(face, cf.szFaceName, sizeof cf.szFaceName);
        f.setFontFamilies({ QString::fromLocal8Bit(face) });
    }
    // Heights are in twips: 200 gives 10 points. Zero or negative heights are ignored.
    if ((m & CFM_SIZE) && cf.yHeight > 0)
        f.setFontPointSize(cf.yHeight / kTwipsPerPoint);
    // Qt accepts weights from 1 to 1000 only.
    if (m & CFM_WEIGHT)
        f.setFontWeight(std::clamp(int(cf.wWeight), 1, 1000));
    if (m & CFM_BOLD) // after the weight, as the bold effect wins
        f.setFontWeight((e & CFE_BOLD) ? QFont::Bold : QFont::Normal);
    if (m & CFM_ITALIC)
        f.setFontItalic(e & CFE_ITALIC);
    if (m & CFM_UNDERLINETYPE)
        f.setUnderlineStyle(UnderlineStyleOf(cf.bUnderlineType));
    // The effect bit decides whether there is an underline, the type only how it looks. With the
    // effect off the line goes whatever the type; with it on, a wave set just above stays, and a
    // missing or "none" type becomes a single line.
    if (m & CFM_UNDERLINE) {
        if (!(e & CFE_UNDERLINE))
            f.setUnderlineStyle(QTextCharFormat::NoUnderline);
        else if (!(m & CFM_UNDERLINETYPE) || cf.bUnderlineType == CFU_UNDERLINENONE)
            f.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    }
    if (m & CFM_STRIKEOUT)
        f.setFontStrikeOut(e & CFE_STRIKEOUT);
    if (m & CFM_SUBSCRIPT) {
        // If both effects are set, superscript wins.
        f.setVerticalAlignment((e & CFE_SUPERSCRIPT) ? QTextCharFormat::AlignSuperScript
                : (e & CFE_SUBSCRIPT)                ? QTextCharFormat::AlignSubScript
                                                     : QTextCharFormat::AlignNormal);
    }
    if (m & CFM_SPACING) {
        f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        // Absolute spacing, not a percentage: 40 in the record becomes 2, and `FromTextFormat`
        // multiplies by the same factor.
        f.setFontLetterSpacing(cf.sSpacing / kTwipsPerPoint);
    }
    if (m & CFM_COLOR) {
        // An empty brush is stored, rather than the property left out, so that merging replaces an
        // earlier colour. `FromTextFormat` reads the empty brush back as automatic.
        if (e & CFE_AUTOCOLOR)
            f.setForeground(QBrush());
        else
            f.setForeground(FromColorRef(cf.crTextColor));
    }
    if (m & CFM_BACKCOLOR) {
        if (e & CFE_AUTOBACKCOLOR)
            f.setBackground(QBrush());
        else
            f.setBackground(FromColorRef(cf.crBackColor));
    }
    if (m & CFM_LINK)
        f.setAnchor(e & CFE_LINK);
    return f;
}

// Every field this control keeps, from a Qt format (`font` supplies what the
// format leaves to the document).
CHARFORMAT2 FromTextFormat(const QTextCharFormat& f, const QFont& font)
{
    CHARFORMAT2 cf {};
    cf.cbSize = sizeof cf;
    cf.dwMask = kCharMasks;
    // The pattern for the font fields: the format's own property if it has one, else the value
    // from `font`. Asking `hasProperty` matters because the getters return a default for an unset
    // property.
    QStringList const families = f.hasProperty(QTextFormat::FontFamilies) ? f.fontFamilies().toStringList()
                                                                          : font.families();
    QByteArray const face = (families.isEmpty() ? font.family() : families.first()).toLocal8Bit();
    // Cuts a long name to leave the last byte alone; the record was zeroed, so that byte ends the
    // string.
    std::memcpy(cf.szFaceName, face.constData(), std::min<size_t>(size_t(face.size()), sizeof cf.szFaceName - 1));
    qreal const points = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : font.pointSizeF();
    cf.yHeight = win::LONG(std::lround(points * kTwipsPerPoint));
    int const weight = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() : font.weight();
    cf.wWeight = win::WORD(weight);
    // Weight and bold effect are both reported, so 700 and above reads as bold while the exact
    // weight is kept in its own field.
    if (weight >= QFont::Bold)
        cf.dwEffects |= CFE_BOLD;
    if (f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : font.italic())
        cf.dwEffects |= CFE_ITALIC;
    QTextCharFormat::UnderlineStyle const underline = f.hasProperty(QTextFormat::TextUnderlineStyle)
        ? f.underlineStyle()
        : (font.underline() ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline);
    cf.bUnderlineType = UnderlineTypeOf(underline);
    if (underline != QTextCharFormat::NoUnderline)
        cf.dwEffects |= CFE_UNDERLINE;
    if (f.hasProperty(QTextFormat::FontStrikeOut) ? f.fontStrikeOut() : font.strikeOut())
        cf.dwEffects |= CFE_STRIKEOUT;
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        cf.dwEffects |= CFE_SUPERSCRIPT;
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        cf.dwEffects |= CFE_SUBSCRIPT;
    // Only absolute spacing fits the record; percentage spacing is reported as 0.
    qreal const spacing = f.hasProperty(QTextFormat::FontLetterSpacing)
        ? (f.fontLetterSpacingType() == QFont::AbsoluteSpacing ? f.fontLetterSpacing() : 0.0)
        : (font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0.0);
    cf.sSpacing = int16_t(std::lround(spacing * kTwipsPerPoint));
    // The colour field stays 0 in this case, the same value as black, so the effect bit is what
    // tells the two apart.
    if (f.foreground().style() == Qt::NoBrush)
        cf.dwEffects |= CFE_AUTOCOLOR;
    else
        cf.crTextColor = RichToColorRef(f.foreground().color());
    if (f.background().style() == Qt::NoBrush)
        cf.dwEffects |= CFE_AUTOBACKCOLOR;
    else
        cf.crBackColor = RichToColorRef(f.background().color());
    if (f.isAnchor())
        cf.dwEffects |= CFE_LINK;
    return cf;
}

// Clears the mask bits of `into` whose fields differ in `other`.
void KeepCommonChar(CHARFORMAT2& into, const CHARFORMAT2& other)
{
    // Compares a group of effect bits and drops the whole mask if any of them differs. The values
    // in `into` stay those of the first run, so a field means something only while its mask bit is
    // set.
    auto effect = [&](win::DWORD mask, win::DWORD effects) {
        if ((into.dwEffects & effects) != (other.dwEffects & effects))
            into.dwMask &= ~mask;
    };
    effect(CFM_BOLD, CFE_BOLD);
    effect(CFM_ITALIC, CFE_ITALIC);
    effect(CFM_UNDERLINE, CFE_UNDERLINE);
    effect(CFM_STRIKEOUT, CFE_STRIKEOUT);
    effect(CFM_LINK, CFE_LINK);
    // Subscript and superscript share one mask, so they are compared as a pair.
    effect(CFM_SUBSCRIPT, CFE_SUBSCRIPT | CFE_SUPERSCRIPT);
    // A colour is common only if both this flag and the value compared below agree. Automatic and
    // explicit black both carry 0, and only the flag separates them.
    effect(CFM_COLOR, CFE_AUTOCOLOR);
    effect(CFM_BACKCOLOR, CFE_AUTOBACKCOLOR);
    if (std::strncmp(into.szFaceName, other.szFaceName, sizeof into.szFaceName) != 0)
        into.dwMask &= ~CFM_FACE;
    if (into.yHeight != other.yHeight)
        into.dwMask &= ~CFM_SIZE;
    if (into.wWeight != other.wWeight)
        into.dwMask &= ~CFM_WEIGHT;
    if (into.bUnderlineType != other.bUnderlineType)
        into.dwMask &= ~CFM_UNDERLINETYPE;
    if (into.sSpacing != other.sSpacing)
        into.dwMask &= ~CFM_SPACING;
    if (into.crTextColor != other.crTextColor)
        into.dwMask &= ~CFM_COLOR;
    if (into.crBackColor != other.crBackColor)
        into.dwMask &= ~CFM_BACKCOLOR;
}

// Reads a whole paragraph format with the full mask set. Vertical alignment bits are masked off
// before the switch, and anything not listed counts as left.
PARAFORMAT2 FromBlockFormat(const QTextBlockFormat& b)
{
    PARAFORMAT2 pf {};
    pf.cbSize = sizeof pf;
    pf.dwMask = kParaMasks;
    switch (b.alignment() & Qt::AlignHorizontal_Mask) {
    case Qt::AlignRight: pf.wAlignment = PFA_RIGHT; break;
    case Qt::AlignHCenter: pf.wAlignment = PFA_CENTER; break;
    case Qt::AlignJustify: pf.wAlignment = PFA_JUSTIFY; break;
    default: pf.wAlignment = PFA_LEFT; break;
    }
    // The lines after the first start at start + offset: Qt's left margin,
    // with the first line indented by -offset.
    pf.dxOffset = -PixelsToTwips(b.textIndent());
    // A left margin of 48 pixels with a first-line indent of 20 gives offset -300 and start 720 +
    // 300 = 1020: the first line begins at 1020 twips, the others at 1020 - 300 = 720.
    pf.dxStartIndent = PixelsToTwips(b.leftMargin()) - pf.dxOffset;
    pf.dxRightIndent = PixelsToTwips(b.rightMargin());
    pf.dySpaceBefore = PixelsToTwips(b.topMargin());
    pf.dySpaceAfter = PixelsToTwips(b.bottomMargin());
    const QList<QTextOption::Tab> tabs = b.tabPositions();
    // The record has room for MAX_TAB_STOPS entries; stops beyond that are not reported. Only the
    // positions are carried over, not the kind of tab.
    pf.cTabCount = int16_t(std::min<qsizetype>(tabs.size(), MAX_TAB_STOPS));
    for (int i = 0; i < pf.cTabCount; ++i)
        pf.rgxTabs[i] = PixelsToTwips(tabs[i].position);
    qreal const height = b.lineHeight();
    switch (b.lineHeightType()) {
    case QTextBlockFormat::MinimumHeight:
        pf.bLineSpacingRule = 3;
        pf.dyLineSpacing = PixelsToTwips(height);
        break;
    case QTextBlockFormat::FixedHeight:
        pf.bLineSpacingRule = 4;
        pf.dyLineSpacing = PixelsToTwips(height);
        break;
    case QTextBlockFormat::ProportionalHeight:
        // One and a half and double spacing have rules of their own, and 100 % stays at rule 0
        // from the zeroed record.
        if (height == 150)
            pf.bLineSpacingRule = 1;
        else if (height == 200)
            pf.bLineSpacingRule = 2;
        else if (height != 100) {
            pf.bLineSpacingRule = 5; // in twentieths of a line
            // 120 % becomes 24 twentieths; `ApplyParaFormat` multiplies by 5 to get 120 again.
            pf.dyLineSpacing = win::LONG(std::lround(height / 5));
        }
        break;
    default: break; // single
    }
    return pf;
}

// Changes only the masked properties of `b`, so the caller passes in the paragraph's present
// format and writes the result back whole.
void ApplyParaFormat(QTextBlockFormat& b, const PARAFORMAT2& pf)
{
    const win::DWORD m = pf.dwMask;
    if (m & PFM_ALIGNMENT) {
        switch (pf.wAlignment) {
        case PFA_LEFT: b.setAlignment(Qt::AlignLeft); break;
        case PFA_RIGHT: b.setAlignment(Qt::AlignRight); break;
        case PFA_CENTER: b.setAlignment(Qt::AlignHCenter); break;
        case PFA_JUSTIFY: b.setAlignment(Qt::AlignJustify); break;
        default: break; // unknown alignments leave it
        }
    }
    // Start and offset are kept as the record has them, then written back as
    // Qt's left margin and first-line indent.
    PARAFORMAT2 const now = FromBlockFormat(b);
    // Qt's left margin depends on both values, so the one not masked is taken from the paragraph.
    // With start 720 and only an offset of 360 given, the margin becomes 1080 twips (72 pixels)
    // and the first-line indent -24 pixels: the first line stays at 720.
    win::LONG const start = (m & PFM_STARTINDENT) ? pf.dxStartIndent : now.dxStartIndent;
    win::LONG const offset = (m & PFM_OFFSET) ? pf.dxOffset : now.dxOffset;
    if (m & (PFM_STARTINDENT | PFM_OFFSET)) {
        b.setLeftMargin(TwipsToPixels(start + offset));
        b.setTextIndent(TwipsToPixels(-offset));
    }
    if (m & PFM_RIGHTINDENT)
        b.setRightMargin(TwipsToPixels(pf.dxRightIndent));
    if (m & PFM_SPACEBEFORE)
        b.setTopMargin(TwipsToPixels(pf.dySpaceBefore));
    if (m & PFM_SPACEAFTER)
        b.setBottomMargin(TwipsToPixels(pf.dySpaceAfter));
    if (m & PFM_TABSTOPS) {
        QList<QTextOption::Tab> tabs;
        // The count is clamped to the size of the array, and a count of 0 removes the paragraph's
        // tab stops. The position is in the low 24 bits of an entry; the bits above are dropped,
        // and each stop becomes a left tab.
        for (int i = 0; i < std::clamp<int>(pf.cTabCount, 0, MAX_TAB_STOPS); ++i)
            tabs.append(QTextOption::Tab(TwipsToPixels(pf.rgxTabs[i] & 0xffffff), QTextOption::LeftTab));
        b.setTabPositions(tabs);
    }
    if (m & PFM_LINESPACING) {
        // Rules 0 to 2 ignore `dyLineSpacing`, 3 and 4 take it as twips, 5 as twentieths of a
        // line. An unknown rule leaves the spacing alone.
        switch (pf.bLineSpacingRule) {
        case 0: b.setLineHeight(100, QTextBlockFormat::ProportionalHeight); break;
        case 1: b.setLineHeight(150, QTextBlockFormat::ProportionalHeight); break;
        case 2: b.setLineHeight(200, QTextBlockFormat::ProportionalHeight); break;
        case 3: b.setLineHeight(TwipsToPixels(pf.dyLineSpacing), QTextBlockFormat::MinimumHeight); break;
        case 4: b.setLineHeight(TwipsToPixels(pf.dyLineSpacing), QTextBlockFormat::FixedHeight); break;
        case 5: b.setLineHeight(pf.dyLineSpacing * 5.0, QTextBlockFormat::ProportionalHeight); break;
        default: break;
        }
    }
}

// The paragraph counterpart of `KeepCommonChar`. Bits are only ever cleared, so comparing each
// paragraph with the first is enough to find what all of them share.
void KeepCommonPara(PARAFORMAT2& into, const PARAFORMAT2& other)
{
    auto same = [&](win::DWORD mask, bool equal) {
        if (!equal)
            into.dwMask &= ~mask;
    };
    same(PFM_ALIGNMENT, into.wAlignment == other.wAlignment);
    same(PFM_STARTINDENT, into.dxStartIndent == other.dxStartIndent);
    same(PFM_RIGHTINDENT, into.dxRightIndent == other.dxRightIndent);
    same(PFM_OFFSET, into.dxOffset == other.dxOffset);
    same(PFM_SPACEBEFORE, into.dySpaceBefore == other.dySpaceBefore);
    same(PFM_SPACEAFTER, into.dySpaceAfter == other.dySpaceAfter);
    same(PFM_LINESPACING,
         into.bLineSpacingRule == other.bLineSpacingRule && into.dyLineSpacing == other.dyLineSpacing);
    // The counts are compared first, so `memcmp` runs over equally long lists and looks only at
    // the entries in use.
    same(PFM_TABSTOPS,
         into.cTabCount == other.cTabCount
             && std::memcmp(into.rgxTabs, other.rgxTabs, sizeof(win::LONG) * size_t(into.cTabCount)) == 0);
}

// Web, mail and ftp addresses shown as links.
class UrlHighlighter final : public QSyntaxHighlighter {
public:
    // The document becomes the highlighter's parent. Highlighting sits in the text layout and not
    // in the document's own formats, so EM_GETCHARFORMAT doesn't report these addresses as links.
    explicit UrlHighlighter(QTextDocument* document)
        : QSyntaxHighlighter(document)
        , m_url(QStringLiteral(R"((?:https?://|ftp://|mailto:|www\.)[^\s<>"]+)"),
                QRegularExpression::CaseInsensitiveOption)
    {
        m_link.setAnchor(true);
        m_link.setFontUnderline(true);
        m_link.setForeground(QColor(0x3d, 0x9c, 0xf0));
    }

protected:
    // Called by Qt with one paragraph's text at a time, with the earlier highlighting of that
    // paragraph already dropped, so an edited address loses its look by itself. A match runs up to
    // white space, an angle bracket or a double quote.
    void highlightBlock(const QString& text) override
    {
        for (auto it = m_url.globalMatch(text); it.hasNext();) {
            auto const match = it.next();
            setFormat(int(match.capturedStart()), int(match.capturedLength()), m_link);
        }
    }

private:
    QRegularExpression m_url;
    QTextCharFormat m_link;
};

}  // namespace

// There is nothing to load here, so the check in `Create` always passes.
bool InitRichEdit20() { return true; }

CRichEditCtrlEx::CRichEditCtrlEx()
{
    // Starts as a full description of the document's font, so that merging a partial record later
    // changes only the masked properties and leaves the others defined.
    m_default.setFont(document()->defaultFont());
}

CRichEditCtrlEx::~CRichEditCtrlEx() = default;

bool CRichEditCtrlEx::Create(win::DWORD style, const win::RECT& rect, QWidget* parent, int id)
{
    if (!InitRichEdit20())
        return false;
    // Changing the parent hides a Qt widget, so the visibility is set at the end, once the rest is
    // in place.
    setParent(parent);
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    m_id = id;
    setFrameShape((style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    // The multi-line style only chooses between wrapping at the widget's width and not wrapping.
    setLineWrapMode((style & ES_MULTILINE) ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    setReadOnly(style & ES_READONLY);
    setVisible(style & WS_VISIBLE);
    return true;
}

void CRichEditCtrlEx::SetAutoURLDetect(bool on)
{
    SendMessage(EM_AUTOURLDETECT, on, 0);
}

// Handles the five messages below and returns 0 for others. For the format messages, lParam is the
// address of a record that must stay valid during the call; a null address or a `cbSize` of
// another size returns 0 and changes nothing.
ui::LRESULT CRichEditCtrlEx::SendMessage(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    switch (message) {
    case EM_AUTOURLDETECT:
        // `m_highlighter` doubles as the on/off state, so turning detection on or off twice does
        // nothing the second time.
        if (wParam && !m_highlighter) {
            m_highlighter = new UrlHighlighter(document());
            m_highlighter->rehighlight(); // now, not at the next turn of the event loop
        }
        else if (!wParam && m_highlighter) {
            // Its destructor detaches it from the document, which also removes the highlighting.
            delete m_highlighter;
            m_highlighter = nullptr;
        }
        return 0;
    case EM_SETCHARFORMAT: {
        auto* cf = reinterpret_cast<const CHARFORMAT2*>(lParam);
        if (!cf || cf->cbSize != sizeof(CHARFORMAT2))
            return 0;
        QTextCharFormat const format = ToTextFormat(*cf);
        if (wParam == SCF_DEFAULT) {
            // Merged into the stored default first, since the document font and the text colour
            // below are both derived from the combined result.
            m_default.merge(format);
            document()->setDefaultFont(m_default.font());
            // A font carries no colour, so the default text colour goes through the palette; an
            // automatic colour returns to the application's own text colour.
            QPalette colours = palette();
            colours.setColor(QPalette::Text,
                             m_default.foreground().style() == Qt::NoBrush
                                 ? QPalette().color(QPalette::Text)
                                 : m_default.foreground().color());
            setPalette(colours);
        } else {
            // Any wParam other than SCF_DEFAULT ends up here. A selection is changed directly;
            // without one, the format applies to what is typed next.
            mergeCurrentCharFormat(format);
        }
        return 1;
    }
    case EM_GETCHARFORMAT: {
        auto* cf = reinterpret_cast<CHARFORMAT2*>(lParam);
        if (!cf || cf->cbSize != sizeof(CHARFORMAT2))
            return 0;
        QFont const font = document()->defaultFont();
        if (wParam == SCF_DEFAULT) {
            *cf = FromTextFormat(m_default, font);
            return cf->dwMask;
        }
        QTextCursor const cursor = textCursor();
        // With only a caret, the answer is the format at the cursor with its full mask.
        if (!cursor.hasSelection()) {
            *cf = FromTextFormat(cursor.charFormat(), font);
            return cf->dwMask;
        }
        // Every run of text the selection covers.
        std::optional<CHARFORMAT2> common;
        int const from = cursor.selectionStart();
        int const to = cursor.selectionEnd();
        for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
             block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                QTextFragment const fragment = it.fragment();
                // The selection is half open. For 5 to 10, a run covering 0 to 5 ends where it
                // starts and is skipped, and so is a run that begins at 10.
                if (fragment.position() + fragment.length() <= from || fragment.position() >= to)
                    continue;
                CHARFORMAT2 const here = FromTextFormat(fragment.charFormat(), font);
                if (common)
                    KeepCommonChar(*common, here);
                else
                    common = here;
            }
        }
        *cf = common ? *common : FromTextFormat(cursor.charFormat(), font);
        return cf->dwMask;
    }
    case EM_SETPARAFORMAT: {
        auto* pf = reinterpret_cast<const PARAFORMAT2*>(lParam);
        if (!pf || pf->cbSize != sizeof(PARAFORMAT2))
            return 0;
        QTextCursor cursor = textCursor();
        int const to = cursor.selectionEnd();
        // Groups the changes to all paragraphs into a single undo step.
        cursor.beginEditBlock();
        for (QTextBlock block = document()->findBlock(cursor.selectionStart()); block.isValid();
             block = block.next()) {
            // Starting from a copy of the paragraph's own format is what keeps the unmasked
            // properties, because `setBlockFormat` replaces everything.
            QTextBlockFormat format = block.blockFormat();
            ApplyParaFormat(format, *pf);
            QTextCursor(block).setBlockFormat(format);
            // A block's length includes its separator. With a first block of 5 characters (length
            // 6), a selection ending at 5 stops here, while one ending at 6 reaches the start of
            // the next paragraph and includes it. A caret alone changes its own paragraph.
            if (block.position() + block.length() > to)
                break;
        }
        cursor.endEditBlock();
        return 1;
    }
    case EM_GETPARAFORMAT: {
        auto* pf = reinterpret_cast<PARAFORMAT2*>(lParam);
        if (!pf || pf->cbSize != sizeof(PARAFORMAT2))
            return 0;
        QTextCursor const cursor = textCursor();
        int const to = cursor.selectionEnd();
        std::optional<PARAFORMAT2> common;
        // Walks the same paragraphs as EM_SETPARAFORMAT, with the same end test, so reading covers
        // exactly what a write would change.
        for (QTextBlock block = document()->findBlock(cursor.selectionStart()); block.isValid();
             block = block.next()) {
            PARAFORMAT2 const here = FromBlockFormat(block.blockFormat());
            if (common)
                KeepCommonPara(*common, here);
            else
                common = here;
            if (block.position() + block.length() > to)
                break;
        }
        *pf = common ? *common : FromBlockFormat(QTextBlockFormat());
        return pf->dwMask;
    }
    default: return 0;
    }
}

// The size is filled in for the caller, who still has to set `dwMask` and the fields it names; a
// zero mask changes nothing.
void CRichEditCtrlEx::SetDefaultCharFormat2(CHARFORMAT2& format)
{
    format.cbSize = sizeof format;
    SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<ui::LPARAM>(&format));
}

void CRichEditCtrlEx::SetSelectionCharFormat2(CHARFORMAT2& format)
{
    format.cbSize = sizeof format;
    SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<ui::LPARAM>(&format));
}

// The record is overwritten as a whole, so nothing needs to be set beforehand, and the mask comes
// back with every supported character field.
void CRichEditCtrlEx::GetDefaultCharFormat2(CHARFORMAT2& format)
{
    format.cbSize = sizeof format;
    SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<ui::LPARAM>(&format));
}

// After the call, check `dwMask` before using a field: a cleared bit means the selection is mixed
// there.
void CRichEditCtrlEx::GetSelectionCharFormat2(CHARFORMAT2& format)
{
    format.cbSize = sizeof format;
    SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<ui::LPARAM>(&format));
}

// As with characters, a cleared mask bit marks a property on which the selected paragraphs differ.
void CRichEditCtrlEx::GetParaFormat2(PARAFORMAT2& format)
{
    format.cbSize = sizeof format;
    SendMessage(EM_GETPARAFORMAT, 0, reinterpret_cast<ui::LPARAM>(&format));
}

// A record from `GetParaFormat2` can be passed straight back: properties that were mixed have
// their bits cleared and so stay as they are in each paragraph.
void CRichEditCtrlEx::SetParaFormat2(PARAFORMAT2& format)
{
    format.cbSize = sizeof format;
    SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<ui::LPARAM>(&format));
}

}  // namespace vistrel
