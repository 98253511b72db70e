#pragma once
// The rich edit control of version 2.0: a Qt text edit that answers the
// character and paragraph format messages with the records of the rich edit
// interface (CHARFORMAT2, 84 bytes; PARAFORMAT2, 188 bytes), so that callers
// fill the records as they always did.
//
// Character formats map onto QTextCharFormat: face, size (twips; 20 per
// point), weight, bold, italic, underline and its kind, strike-out,
// subscript and superscript, letter spacing (twips), text and back colour
// (0x00BBGGRR, or automatic), and the link effect. Paragraph formats map onto
// QTextBlockFormat: alignment, start and right indent, the offset of the
// lines after the first, space before and after, line spacing and tab stops;
// lengths are twips, 15 to a pixel at 96 dots per inch.
//
// Reading a format of a selection reports in the mask only what is the same
// all over it, as the rich edit control does. Character sets, the
// y-offset, numbering, borders and shading have no counterpart in Qt's text
// engine: their mask bits are never reported and setting them does nothing.
//
// Thread: the user-interface thread.

#include "platform/ui/WinMessages.h"
#include "platform/win/WinTypes.h"

#include <QTextCharFormat>
#include <QTextEdit>

#include <cstddef>

class QSyntaxHighlighter;

namespace vistrel {

struct CHARFORMAT2 {
    win::UINT cbSize;
    win::DWORD dwMask;
    win::DWORD dwEffects;
    win::LONG yHeight; ///< twips
    win::LONG yOffset;
    win::COLORREF crTextColor;
    win::BYTE bCharSet;
    win::BYTE bPitchAndFamily;
    char szFaceName[32];
    win::WORD wWeight;
    int16_t sSpacing; ///< twips
    win::COLORREF crBackColor;
    win::DWORD lcid;
    win::DWORD dwReserved;
    int16_t sStyle;
    win::WORD wKerning;
    win::BYTE bUnderlineType;
    win::BYTE bAnimation;
    win::BYTE bRevAuthor;
    win::BYTE bReserved1;
};
static_assert(sizeof(CHARFORMAT2) == 84);
static_assert(offsetof(CHARFORMAT2, wWeight) == 58 && offsetof(CHARFORMAT2, crBackColor) == 64);

constexpr int MAX_TAB_STOPS = 32;

struct PARAFORMAT2 {
    win::UINT cbSize;
    win::DWORD dwMask;
    win::WORD wNumbering;
    win::WORD wEffects;
    win::LONG dxStartIndent;
    win::LONG dxRightIndent;
    win::LONG dxOffset;
    win::WORD wAlignment;
    int16_t cTabCount;
    win::LONG rgxTabs[MAX_TAB_STOPS];
    win::LONG dySpaceBefore;
    win::LONG dySpaceAfter;
    win::LONG dyLineSpacing;
    int16_t sStyle;
    win::BYTE bLineSpacingRule;
    win::BYTE bOutlineLevel;
    win::WORD wShadingWeight;
    win::WORD wShadingStyle;
    win::WORD wNumberingStart;
    win::WORD wNumberingStyle;
    win::WORD wNumberingTab;
    win::WORD wBorderSpace;
    win::WORD wBorderWidth;
    win::WORD wBorders;
};
static_assert(sizeof(PARAFORMAT2) == 188);
static_assert(offsetof(PARAFORMAT2, dySpaceBefore) == 156 && offsetof(PARAFORMAT2, wBorders) == 186);

// Messages of the rich edit control.
constexpr win::UINT EM_GETCHARFORMAT = ui::WM_USER + 58;
constexpr win::UINT EM_GETPARAFORMAT = ui::WM_USER + 61;
constexpr win::UINT EM_SETCHARFORMAT = ui::WM_USER + 68;
constexpr win::UINT EM_SETPARAFORMAT = ui::WM_USER + 71;
constexpr win::UINT EM_AUTOURLDETECT = ui::WM_USER + 91;

constexpr ui::WPARAM SCF_DEFAULT = 0;
constexpr ui::WPARAM SCF_SELECTION = 1;

// Character format mask bits and effects.
constexpr win::DWORD CFM_BOLD = 0x1;
constexpr win::DWORD CFM_ITALIC = 0x2;
constexpr win::DWORD CFM_UNDERLINE = 0x4;
constexpr win::DWORD CFM_STRIKEOUT = 0x8;
constexpr win::DWORD CFM_LINK = 0x20;
constexpr win::DWORD CFM_SUBSCRIPT = 0x30000; ///< with CFM_SUPERSCRIPT: both bits
constexpr win::DWORD CFM_SUPERSCRIPT = CFM_SUBSCRIPT;
constexpr win::DWORD CFM_SPACING = 0x200000;
constexpr win::DWORD CFM_WEIGHT = 0x400000;
constexpr win::DWORD CFM_UNDERLINETYPE = 0x800000;
constexpr win::DWORD CFM_BACKCOLOR = 0x4000000;
constexpr win::DWORD CFM_FACE = 0x20000000;
constexpr win::DWORD CFM_COLOR = 0x40000000;
constexpr win::DWORD CFM_SIZE = 0x80000000;

constexpr win::DWORD CFE_BOLD = 0x1;
constexpr win::DWORD CFE_ITALIC = 0x2;
constexpr win::DWORD CFE_UNDERLINE = 0x4;
constexpr win::DWORD CFE_STRIKEOUT = 0x8;
constexpr win::DWORD CFE_LINK = 0x20;
constexpr win::DWORD CFE_SUBSCRIPT = 0x10000;
constexpr win::DWORD CFE_SUPERSCRIPT = 0x20000;
constexpr win::DWORD CFE_AUTOBACKCOLOR = 0x4000000;
constexpr win::DWORD CFE_AUTOCOLOR = 0x40000000;

constexpr win::BYTE CFU_UNDERLINENONE = 0;
constexpr win::BYTE CFU_UNDERLINE = 1;
constexpr win::BYTE CFU_UNDERLINEDOTTED = 4;
constexpr win::BYTE CFU_UNDERLINEDASH = 5;
constexpr win::BYTE CFU_UNDERLINEWAVE = 8;

// Paragraph format mask bits and values.
constexpr win::DWORD PFM_STARTINDENT = 0x1;
constexpr win::DWORD PFM_RIGHTINDENT = 0x2;
constexpr win::DWORD PFM_OFFSET = 0x4;
constexpr win::DWORD PFM_ALIGNMENT = 0x8;
constexpr win::DWORD PFM_TABSTOPS = 0x10;
constexpr win::DWORD PFM_SPACEBEFORE = 0x40;
constexpr win::DWORD PFM_SPACEAFTER = 0x80;
constexpr win::DWORD PFM_LINESPACING = 0x100;

constexpr win::WORD PFA_LEFT = 1;
constexpr win::WORD PFA_RIGHT = 2;
constexpr win::WORD PFA_CENTER = 3;
constexpr win::WORD PFA_JUSTIFY = 4;

// Window styles the control takes from `Create`.
constexpr win::DWORD ES_MULTILINE = 0x4;
constexpr win::DWORD ES_READONLY = 0x800;
constexpr win::DWORD WS_BORDER = 0x800000;
constexpr win::DWORD WS_VISIBLE = 0x10000000;
constexpr win::DWORD WS_CHILD = 0x40000000;

/// The rich edit 2.0 engine is part of the program (Qt's text engine), so it
/// is always there: true.
bool InitRichEdit20();

class CRichEditCtrlEx : public QTextEdit {
public:
    CRichEditCtrlEx();
    ~CRichEditCtrlEx() override;

    /// `InitRichEdit20`, then makes the control a child of `parent` with the
    /// rectangle and the child id; shown only with WS_VISIBLE, framed only
    /// with WS_BORDER, wrapping lines only with ES_MULTILINE, read-only with
    /// ES_READONLY. False without the engine.
    virtual bool Create(win::DWORD style, const win::RECT& rect, QWidget* parent, int id);
    int GetDlgCtrlID() const { return m_id; }

    /// Shows web, mail and ftp addresses in the text as links (underlined, in
    /// the link colour) while on.
    virtual void SetAutoURLDetect(bool on);
    bool GetAutoURLDetect() const { return m_highlighter != nullptr; }

    /// The format messages above; other messages give 0.
    ui::LRESULT SendMessage(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam);

    /// Set the size field to 84 and send EM_SETCHARFORMAT with SCF_DEFAULT or
    /// SCF_SELECTION. The default format is the font of text without a format
    /// of its own (its colour the text colour of the control); the selection
    /// form sets the format of new typing when nothing is selected.
    void SetDefaultCharFormat2(CHARFORMAT2& format);
    void SetSelectionCharFormat2(CHARFORMAT2& format);
    void GetDefaultCharFormat2(CHARFORMAT2& format);
    void GetSelectionCharFormat2(CHARFORMAT2& format);
    /// Size 188, EM_GETPARAFORMAT or EM_SETPARAFORMAT on the paragraphs of
    /// the selection (of the caret without one).
    void GetParaFormat2(PARAFORMAT2& format);
    void SetParaFormat2(PARAFORMAT2& format);

private:
    int m_id = 0;
    QSyntaxHighlighter* m_highlighter = nullptr;
    QTextCharFormat m_default; ///< the default character format as set
};

}  // namespace vistrel
