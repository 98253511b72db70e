#pragma once
// The skin pictures the main window loads and cuts when it is created and
// lends to other windows for its lifetime: the dialog frame pictures, the
// backgrounds of the tool bar, the monitor and the transport in their four
// states (B plain, U up, S pressed, H hover), the arranger's frame pieces,
// track backgrounds and scroll controls, the file manager's backgrounds and
// the small pictures of objects, effect flags and cursors.
//
// Thread: the user-interface thread.

#include "controls/DialogFrameSkin.h"
#include "controls/SkinPicture.h"

#include <array>
#include <memory>

namespace vistrel {

using SkinPicturePtr = std::unique_ptr<SkinPicture>;

/// The four background pictures the pieces are cut from, read once and
/// shared (LoadSharedBitmapFile) with the arranger and the transport bar,
/// which cut theirs from the same pictures.
enum BackgroundState { kBkgB = 0, kBkgU = 1, kBkgS = 2, kBkgH = 3 };
using Backgrounds = std::array<std::shared_ptr<const SkinPicture>, 4>;

struct MainFrameSkin {
    DialogFrameSkin dialog;
    std::array<SkinPicturePtr, 4> toolBar;   ///< B, U, S, H
    std::array<SkinPicturePtr, 4> monitor;
    std::array<SkinPicturePtr, 4> transport;
    SkinPicturePtr leftTopEdge, rightTopEdge, rightBottomEdge, leftBottomEdge, topEdge;
    std::array<SkinPicturePtr, 3> topEdgeControls;  ///< U, S, H
    SkinPicturePtr rightEdge, bottomEdge, leftEdge;
    SkinPicturePtr lightTracks, darkTracks;
    std::array<SkinPicturePtr, 2> scrollLeft, scrollRight, scrollBar, zoomIn, zoomOut;  ///< U, S
    std::array<SkinPicturePtr, 3> arrangerTransport;  ///< U, S, H
    std::array<SkinPicturePtr, 5> explorer;  ///< folder, list std, list special, header std, header special
    std::array<SkinPicturePtr, 4> effectFlags;  ///< selected up, unselected up, selected down, unselected down
    std::array<SkinPicturePtr, 2> object;
    SkinPicturePtr dragObject, dragCursor, endCursor, startCursor;
};


/// The four background files, in the order B, U, S, H.
extern const char* const kBackgroundFiles[4];

/// Cuts the tool-bar, monitor and transport backgrounds out of each of the
/// four backgrounds. False at the first missing key or failed cut.
bool CutBackgroundPieces(MainFrameSkin& skin, const Backgrounds& backgrounds);
/// Cuts the arranger's pieces. False at the first missing key or failed cut.
bool CutArrangerPieces(MainFrameSkin& skin, const Backgrounds& backgrounds);

/// The main window's skin while it exists; null before and after.
const MainFrameSkin* GetMainFrameSkin();
void SetMainFrameSkin(const MainFrameSkin* skin);

}  // namespace vistrel
