// Writes the title presets the program ships with into a folder: the
// default design of a new title ("_design1.tpt") and a set of looks in the
// fonts the setup installs (Liberation, DejaVu) and the skin's colours,
// each with its own rich text, through the program's own preset and RTF
// writers.
//
// Usage: vistrel_generate_titles <title folder>

#include "video/titles/RichText.h"
#include "video/titles/TitlePresetFile.h"

#include <QGuiApplication>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace vistrel;

// Colours as the title record keeps them: 0x00BBGGRR.
constexpr uint32_t Ref(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

constexpr uint32_t kWhite = Ref(0xFF, 0xFF, 0xFF);
constexpr uint32_t kText = Ref(0xE8, 0xE9, 0xEB);
constexpr uint32_t kAccent = Ref(0x4A, 0x9E, 0xFF);
constexpr uint32_t kAccentDark = Ref(0x1F, 0x4F, 0x8F);
constexpr uint32_t kAmber = Ref(0xE3, 0xB3, 0x41);
constexpr uint32_t kRecord = Ref(0xE5, 0x48, 0x4D);
constexpr uint32_t kShadow = Ref(0x10, 0x10, 0x12);
constexpr uint32_t kBlack = Ref(0x00, 0x00, 0x00);
constexpr uint32_t kPanel = Ref(0x25, 0x27, 0x2B);

struct Look {
    const char* file; ///< without extension
    const char* description;
    const char* text; ///< lines separated by '\n'
    const char* font;
    int points;
    bool bold;
    bool italic;
    uint32_t colour;
    Qt::Alignment alignment;
    /// As the title record keeps the placement: x is 1 - h, h the
    /// horizontal place (0 the text just off the left edge, 1 just off the
    /// right); y is the vertical place counted from the bottom (0 the text
    /// just below the frame, 1 just above it); 0.5, 0.5 centres the text. A
    /// picture as wide as the frame (a text that is not single-line) is
    /// centred and its lines aligned inside it.
    double x, y;
    int32_t layout;
    uint32_t key;
    int32_t shadowDx, shadowDy; ///< 0, 0: no shadow
    uint32_t shadowColour;
    int32_t outlineWidth; ///< 0: no outline
    uint32_t outlineColour;
    int32_t depthDx, depthDy; ///< 0, 0: no depth
    uint32_t depthColour;
};

const Look kLooks[] = {
    { "_design1", "Title in white with a shadow", "Title", "Liberation Sans", 44, true, false, kWhite, Qt::AlignHCenter,
        0.5, 0.5, 0, 0, 3, 3, kShadow, 0, 0, 0, 0, 0 },
    { "Caption at the bottom", "Caption at the bottom", "Caption", "Liberation Sans", 24, false, false, kWhite,
        Qt::AlignHCenter, 0.5, 0.12, 0, 0, 0, 0, 0, 2, kBlack, 0, 0, 0 },
    { "slide", "Subtitle of a slide", "Subtitle", "Liberation Sans", 24, false, false, kWhite, Qt::AlignHCenter, 0.5,
        0.12, 0, 0, 0, 0, 0, 2, kBlack, 0, 0, 0 },
    { "Yellow outline", "Yellow letters with a dark outline", "Summer", "DejaVu Sans", 40, true, false, kAmber,
        Qt::AlignHCenter, 0.5, 0.5, 0, 0, 0, 0, 0, 3, kPanel, 0, 0, 0 },
    { "Blue in depth", "Blue letters in depth", "Holiday", "Liberation Sans", 48, true, false, kAccent,
        Qt::AlignHCenter, 0.5, 0.6, 0, 0, 0, 0, 0, 0, 0, 4, -3, kAccentDark },
    { "Quiet serif", "Quiet serif, lower left", "A day by the sea", "Liberation Serif", 28, false, true, kText,
        Qt::AlignLeft, 0.5, 0.2, 0, 0, 2, 2, kShadow, 0, 0, 0, 0, 0 },
    { "Black on white", "Black letters keyed on white", "The End", "Liberation Serif", 40, false, false, kBlack,
        Qt::AlignHCenter, 0.5, 0.5, 0, kWhite, 0, 0, 0, 0, 0, 0, 0, 0 },
    { "Rolling credits", "Rolling credits, bottom to top", "Photographs\nOur family\n\nMusic\nOur friends",
        "Liberation Sans", 26, false, false, kWhite, Qt::AlignHCenter, 0.5, 0.0, 32, 0, 2, 2, kShadow, 0, 0, 0, 0,
        0 },
    { "News ticker", "Ticker from right to left", "Latest pictures from our trip", "DejaVu Sans", 22, true, false,
        kWhite, Qt::AlignLeft, 0.0, 0.1, 16, 0, 0, 0, 0, 2, kRecord, 0, 0, 0 },
};

std::vector<uint8_t> RichTextOf(const Look& look)
{
    QTextDocument document;
    InitTitleDocument(document);
    QTextCursor cursor(&document);
    QTextCharFormat format;
    format.setFontFamilies({ QString::fromLatin1(look.font) });
    format.setFontPointSize(look.points);
    format.setFontWeight(look.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(look.italic);
    format.setForeground(QColor(int(look.colour & 255), int(look.colour >> 8 & 255), int(look.colour >> 16 & 255)));
    QTextBlockFormat block;
    block.setAlignment(look.alignment);
    QStringList const lines = QString::fromUtf8(look.text).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock(block, format);
        else
            cursor.setBlockFormat(block), cursor.setBlockCharFormat(format);
        cursor.insertText(lines[i], format);
    }
    return WriteRtf(document);
}

CTitlePreset PresetOf(const Look& look)
{
    CTitlePreset p;
    p.version = 21;
    p.SetLayout(look.layout);
    p.x = look.x;
    p.y = look.y;
    p.SetKeyColour(look.key);
    p.shadowColour = look.shadowColour;
    p.SetShadowDx(look.shadowDx);
    p.SetShadowDy(look.shadowDy);
    p.SetShadowOn(look.shadowDx || look.shadowDy ? 1 : 0);
    p.outlineColour = look.outlineColour;
    p.outlineFill = 1;
    p.SetOutlineWidth(look.outlineWidth);
    p.SetOutlineOn(look.outlineWidth > 0 ? 1 : 0);
    p.depthColour = look.depthColour;
    p.SetDepthDx(look.depthDx);
    p.SetDepthDy(look.depthDy);
    p.SetDepthOn(look.depthDx || look.depthDy ? 1 : 0);
    p.description = look.description;
    p.text = RichTextOf(look);
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <title folder>\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    std::filesystem::path const folder = argv[1];
    std::filesystem::create_directories(folder);
    bool ok = true;
    for (const Look& look : kLooks) {
        std::vector<uint8_t> bytes;
        std::string error;
        std::filesystem::path const path = folder / (std::string(look.file) + ".tpt");
        if (!WriteTitlePreset(PresetOf(look), bytes, &error)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
            ok = false;
            continue;
        }
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ok = bool(out) && ok;
    }
    return ok ? 0 : 1;
}
