/*
 * Cuts the main window's skin pieces out of four background pictures and holds the pointer through
 * which other windows reach the finished skin. For a piece, a rectangle is read from the skin by
 * section and key and copied out of one or more backgrounds. The first failure ends the chain of
 * conditions, and pieces cut before it stay in the skin. The backgrounds must be loaded before the
 * cutting starts.
 */
#include "shell/mainframe/MainFrameSkin.h"

#include "controls/SkinFiles.h"

namespace vistrel {

const char* const kBackgroundFiles[4] = { "bitmaps\\MainFrameBkg.bmp", "bitmaps\\MainFrameBkgU.bmp",
                                          "bitmaps\\MainFrameBkgS.bmp", "bitmaps\\MainFrameBkgH.bmp" };

namespace {

    // Borrowed, not owned: the main window sets it when its pieces are complete and takes it back
    // in its destructor.
    const MainFrameSkin* s_skin = nullptr;

    // The piece is replaced only after a successful cut; on failure it keeps what it held.
    bool Cut(SkinPicturePtr& piece, const std::shared_ptr<const SkinPicture>& from, const win::RECT& rect)
    {
        auto picture = std::make_unique<SkinPicture>();
        if (!ExtractDibRect(picture.get(), from.get(), rect.left, rect.top, rect.right, rect.bottom))
            return false;
        piece = std::move(picture);
        return true;
    }

    bool ReadRect(const char* section, const char* key, win::RECT& rect)
    {
        return GetSkinRect(section, key, rect, 1, 0) != 0;
    }

    // Cuts the rectangle of section/key out of the listed backgrounds into
    // the pieces, in order.
    template <size_t N>
    bool CutFrom(const char* section, const char* key, const Backgrounds& backgrounds,
                 std::initializer_list<int> states, std::array<SkinPicturePtr, N>& pieces)
    {
        win::RECT rect;
        if (!ReadRect(section, key, rect))
            return false;
        // The order of the states sets the order of the pieces: { kBkgU, kBkgS } puts the up
        // picture into pieces[0] and the pressed one into pieces[1]. The index is not checked
        // against N, so the list must not be longer than the array.
        size_t i = 0;
        for (int state : states)
            if (!Cut(pieces[i++], backgrounds[state], rect))
                return false;
        return true;
    }

    bool CutOne(const char* key, const Backgrounds& backgrounds, int state, SkinPicturePtr& piece)
    {
        win::RECT rect;
        return ReadRect("ARRANGER", key, rect) && Cut(piece, backgrounds[state], rect);
    }

}  // namespace

bool CutBackgroundPieces(MainFrameSkin& skin, const Backgrounds& backgrounds)
{
    return CutFrom("MAINFRAME", "TOOLBAR_BKG", backgrounds, { kBkgB, kBkgU, kBkgS, kBkgH }, skin.toolBar)
        && CutFrom("VIDEO_MONITOR", "VIDEO_MONITOR_BKG", backgrounds, { kBkgB, kBkgU, kBkgS, kBkgH }, skin.monitor)
        && CutFrom("TRANSPORT_CONTROL", "TRANSPORT_CONTROL_BKG", backgrounds, { kBkgB, kBkgU, kBkgS, kBkgH },
                   skin.transport);
}

bool CutArrangerPieces(MainFrameSkin& skin, const Backgrounds& b)
{
    // A key named here is required: without it this gives false and the main window's OnCreate
    // returns -1. The light and dark track backgrounds are cut from the up and pressed pictures,
    // which there stand for two track looks and not for button states.
    return CutOne("LEFTTOPEDGE", b, kBkgB, skin.leftTopEdge) && CutOne("RIGHTTOPEDGE", b, kBkgB, skin.rightTopEdge)
        && CutOne("RIGHTBOTTOMEDGE", b, kBkgB, skin.rightBottomEdge)
        && CutOne("LEFTBOTTOMEDGE", b, kBkgB, skin.leftBottomEdge) && CutOne("TOPEDGE", b, kBkgB, skin.topEdge)
        && CutFrom("ARRANGER", "TOPEDGE_CONTROLS_BKG", b, { kBkgU, kBkgS, kBkgH }, skin.topEdgeControls)
        && CutOne("RIGHTEDGE", b, kBkgB, skin.rightEdge) && CutOne("BOTTOMEDGE", b, kBkgB, skin.bottomEdge)
        && CutOne("LEFTEDGE", b, kBkgB, skin.leftEdge) && CutOne("LIGHTTRACKS", b, kBkgU, skin.lightTracks)
        && CutOne("DARKTRACKS", b, kBkgS, skin.darkTracks)
        && CutFrom("ARRANGER", "SCROLL_LEFT", b, { kBkgU, kBkgS }, skin.scrollLeft)
        && CutFrom("ARRANGER", "SCROLL_RIGHT", b, { kBkgU, kBkgS }, skin.scrollRight)
        && CutFrom("ARRANGER", "HORIZONTAL_SCROLLBAR", b, { kBkgU, kBkgS }, skin.scrollBar)
        && CutFrom("ARRANGER", "HORIZONTAL_ZOOMIN", b, { kBkgU, kBkgS }, skin.zoomIn)
        && CutFrom("ARRANGER", "HORIZONTAL_ZOOMOUT", b, { kBkgU, kBkgS }, skin.zoomOut)
        && CutFrom("ARRANGER", "TRANSPORTBKG", b, { kBkgU, kBkgS, kBkgH }, skin.arrangerTransport);
}

const MainFrameSkin* GetMainFrameSkin() { return s_skin; }
void SetMainFrameSkin(const MainFrameSkin* skin) { s_skin = skin; }

}  // namespace vistrel
