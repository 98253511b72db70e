/*
 * Renders a title's rich text into a 24-bit picture and an 8-bit alpha plane, both kept in the
 * object's source project. The text is laid out in a fixed layout area, drawn once in its own
 * colours and once as a two-tone mask, then fitted and given its effects. The mask finally becomes
 * the alpha plane. Text colours are overwritten for the mask, so the picture has to be drawn
 * first.
 */
#include "video/titles/TitleRendering.h"

#include "engine/core/Messages.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "imaging/PackedDIB.h"
#include "imaging/PictureProjects.h"
#include "imaging/Scaling.h"
#include "video/StillTitleLayer.h"
#include "video/VideoFields.h"
#include "video/monitor/MonitorGeometry.h"
#include "video/titles/TitleEffects.h"
#include "video/titles/TitleRecord.h"
#include "video/titles/TitleText.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    constexpr const char* kNoBitmapMemory = "Not enough memory to create bitmap.";

    // An empty block counts as blank; characters other than space and tab make it visible text.
    bool IsBlank(const QTextBlock& block)
    {
        for (QChar c : block.text())
            if (c != ' ' && c != '\t')
                return false;
        return true;
    }

    // Removes blank lines at the end, then at the start.
    void TrimBlankLines(QTextDocument& document)
    {
        while (!document.isEmpty() && IsBlank(document.lastBlock())) {
            QTextCursor cursor(&document);
            QTextBlock const last = document.lastBlock();
            // Starting one position earlier includes the separator before the last block, so the
            // block itself disappears and not just its text. A sole block has no separator; its
            // text is removed and the loop ends.
            cursor.setPosition(last.previous().isValid() ? last.position() - 1 : last.position());
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            if (!last.previous().isValid())
                break;
        }
        // A single remaining block is left alone because there is no next block whose start could
        // end the selection.
        while (!document.isEmpty() && IsBlank(document.firstBlock()) && document.blockCount() > 1) {
            QTextCursor cursor(&document);
            cursor.setPosition(document.firstBlock().next().position(), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
    }

    void AppendSpaceToEachLine(QTextDocument& document)
    {
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            QTextCursor cursor(block);
            cursor.movePosition(QTextCursor::EndOfBlock);
            cursor.insertText(" ");
        }
    }

    // Draws `document` (laid out in a `layoutWidth` x `layoutHeight` area)
    // scaled into `picture`, which it first fills with the background.
    void DrawPass(QTextDocument& document, double layoutWidth, double layoutHeight, PackedDIB* picture,
        uint8_t background, bool smooth)
    {
        int32_t const w = DIBWidth(picture), h = DIBHeight(picture);
        // This format has the blue, green, red byte order of a 24-bit DIB, so whole rows can be
        // copied without swapping channels.
        QImage image(w, h, QImage::Format_BGR888);
        image.fill(background ? Qt::white : Qt::black);
        {
            // The inner scope ends the painter before the image's rows are read.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::TextAntialiasing, smooth);
            painter.setRenderHint(QPainter::Antialiasing, smooth);
            painter.scale(w / layoutWidth, h / layoutHeight);
            QAbstractTextDocumentLayout::PaintContext context;
            // Black applies to text without a colour of its own; a foreground set in the character
            // format takes precedence.
            context.palette.setColor(QPalette::Text, Qt::black);
            context.clip = QRectF(0, 0, layoutWidth, layoutHeight);
            document.documentLayout()->draw(&painter, context);
        }
        int64_t const stride = DIBRowStride(w, 24);
        // DIB rows run from bottom to top, so image row 0 goes to row h - 1. Just w * 3 bytes are
        // copied per row, leaving out the padding.
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(PackedDIBPixels(picture) + (h - 1 - y) * stride, image.constScanLine(y), size_t(w) * 3);
    }

    // Without smoothing the glyphs are drawn with hard edges.
    void SetSmoothing(QTextDocument& document, bool smooth)
    {
        QTextCursor cursor(&document);
        cursor.select(QTextCursor::Document);
        QTextCharFormat format;
        format.setFontStyleStrategy(smooth ? QFont::PreferAntialias : QFont::NoAntialias);
        // Merging changes the style strategy alone, so fonts, sizes and colours of the individual
        // runs survive.
        cursor.mergeCharFormat(format);
    }

    void ReplacePicture(ProjektInfo* project, PackedDIB* picture)
    {
        ForgetStillTitleLayers();
        FreeProjectPicture(project);
        if (picture) {
            // The project takes over the picture. The size is the 40-byte header plus padded rows:
            // 100 x 50 gives 40 + 300 * 50 = 15040.
            SetProjectPicture(project, picture,
                int32_t(40 + DIBRowStride(DIBWidth(picture), 24) * DIBHeight(picture)));
            project->frameWidth = DIBWidth(picture);
            project->frameHeight = DIBHeight(picture);
        }
    }

    void ReplacePlane(ProjektInfo* project, PackedDIB* plane, int32_t size)
    {
        ForgetStillTitleLayers();
        FreeProjectAlphaPlane(project);
        project->alphaPlane = plane;
        project->alphaPlaneSize = plane ? size : 0;
    }

} // namespace

// Returns 1 once a picture is stored. Blank text, an empty area or a failed picture allocation
// clears the project's picture and gives 0; a missing record or project, or text that cannot be
// loaded, gives 0 before the picture is touched. E is a working document: it comes back trimmed,
// with added spaces, and in the mask colour if a mask was made.
int32_t RenderTitleToDIB(QTextDocument& E, PlayListEntry* object, int32_t Wf, int32_t Hf)
{
    TitleRecord* T = TitleOf(object);
    if (!T || !object->sourceProjekt)
        return 0;
    ProjektInfo* project = object->sourceProjekt;
    if (Wf <= 0 || Hf <= 0) {
        Wf = MonitorFrameWidth();
        Hf = MonitorFrameHeight();
    }
    bool const effects = T->flags & (kTitleShadowOn | kTitleOutlineOn | kTitleDepthOn);
    bool const single = object->titleWord & kTitleSingleLine;
    bool const onWhite = !(VideoFlags(*object) & kTitleBlackBackground);
    uint8_t const background = onWhite ? 255 : 0;
    // The mask text takes the opposite of the background: black on white, or white on black.
    uint32_t const maskColour = onWhite ? 0 : 0xFFFFFF;
    bool const smooth = VideoFlags(*object) & kTitleSmoothText;

    if (!LoadTitleText(object, E))
        return 0;
    E.setDocumentMargin(0);
    // A width of -1 turns off wrapping, which keeps a single-line title on one line however long
    // it is.
    E.setTextWidth(single ? -1 : kTitleLayoutWidth);
    TrimBlankLines(E);
    if (E.isEmpty() || (E.blockCount() == 1 && IsBlank(E.firstBlock()))) {
        ReplacePicture(project, nullptr);
        return 0;
    }
    // Height is measured before the trailing spaces go in, so they cannot alter it; the ideal
    // width is read afterwards.
    double const Ht = E.documentLayout()->documentSize().height();
    AppendSpaceToEachLine(E);
    double const Wt = single ? E.idealWidth() : kTitleLayoutWidth;
    if (Wt < 1 || Ht < 1) {
        ReplacePicture(project, nullptr);
        return 0;
    }
    // Layout units become frame pixels, rounded to the nearest: text half as high as the layout
    // area gives H = 240 for Hf = 480.
    auto H = int32_t(Ht * Hf / kTitleLayoutHeight + 0.5);
    auto W = int32_t(Wt * Wf / kTitleLayoutWidth + 0.5);
    if (effects && !single) {
        TitleMargins const m = TitleEffectMargins(*T);
        // Wrapped text spans the whole frame width, so room for the effects is taken from it: Wf =
        // 640 with margins 10 and 6 leaves W = 624, into which DrawPass squeezes the full layout
        // width.
        W -= m.left + m.right;
    }
    if (W <= 0 || H <= 0) {
        ReplacePicture(project, nullptr);
        return 0;
    }
    PackedDIB* picture = nullptr;
    if (!AllocFrameDIB(picture, W, H, 24)) {
        MessageBoxText(kNoBitmapMemory);
        ReplacePicture(project, nullptr);
        return 0;
    }
    SetSmoothing(E, smooth);
    DrawPass(E, Wt, Ht, picture, background, smooth);

    PackedDIB* mask = nullptr;
    AllocFrameDIB(mask, W, H, 24);
    if (mask) {
        // Both passes share layout, scale and smoothing, so the mask's glyph edges fall on the
        // same pixels as the picture's.
        SetWholeTextColour(E, maskColour);
        DrawPass(E, Wt, Ht, mask, background, smooth);
    }
    // This is the frame size the title was rendered for, not the bitmap size W x H.
    T->renderedHeight = Hf;
    T->renderedWidth = Wf;
    if (mask) {
        FitTitlePicture(*object, *T, picture, mask);
        if (effects)
            ComposeTitleEffects(*object, *T, picture, mask);
        // The size is read from the picture again because fitting and effects come between its
        // allocation and this point.
        int32_t const w = DIBWidth(picture), h = DIBHeight(picture);
        PackedDIB* plane = nullptr;
        int32_t const planeSize = AllocPackedDIB(plane, w, h, 8, kMemFramePicture);
        if (plane)
            GreyPlaneFromMask(PackedDIBPixels(plane), PackedDIBPixels(mask), w, h);
        ReplacePlane(project, plane, planeSize);
        FreeFrameDIB(mask);
    }
    ReplacePicture(project, picture);
    return 1;
}

// Halves the width and keeps the height; an odd column is dropped, so 641 becomes 320. Both new
// bitmaps are allocated before anything is replaced, so a failed allocation leaves the old picture
// and plane in place, still matching each other.
void HalveTitlePicture(PlayListEntry* object)
{
    ProjektInfo* project = object ? object->sourceProjekt : nullptr;
    auto* picture = project ? static_cast<PackedDIB*>(project->picture) : nullptr;
    if (!picture)
        return;
    int32_t const w = DIBWidth(picture) / 2, h = DIBHeight(picture);
    if (w <= 0)
        return;
    PackedDIB* half = nullptr;
    if (!AllocFrameDIB(half, w, h, 24))
        return;
    auto* plane = static_cast<PackedDIB*>(project->alphaPlane);
    PackedDIB* halfPlane = nullptr;
    int32_t planeSize = 0;
    if (plane) {
        planeSize = AllocPackedDIB(halfPlane, w, h, 8, kMemFramePicture);
        if (!halfPlane) {
            FreeFrameDIB(half);
            return;
        }
        // Both stretches read the old bitmaps and so must precede the replacements below, which
        // free them.
        StretchPlaneToRect(plane, halfPlane, 0, 0, w, h);
    }
    StretchDIB24ToRect(picture, half, 0, 0, w, h);
    ReplacePicture(project, half);
    if (plane)
        ReplacePlane(project, halfPlane, planeSize);
}

} // namespace vistrel
