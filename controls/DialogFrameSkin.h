#pragma once
// The six pictures skinned dialog frames are drawn from: the title (caption
// with the top border and the caption's ends), the close button and its
// pressed face, and the left, right and bottom borders. The main window
// loads them at start-up and lends them to every skinned frame while it
// lives; until then (and in tests) whoever shows a skinned dialog sets them.
//
// Thread: the user-interface thread.

#include "controls/SkinPicture.h"

#include <memory>

namespace vistrel {

struct DialogFrameSkin {
    std::unique_ptr<SkinPicture> title;
    std::unique_ptr<SkinPicture> close;
    std::unique_ptr<SkinPicture> closePressed;
    std::unique_ptr<SkinPicture> left;
    std::unique_ptr<SkinPicture> right;
    std::unique_ptr<SkinPicture> bottom;
};

/// The frame pictures lent to skinned dialogs; null when none are.
const DialogFrameSkin* GetDialogFrameSkin();
/// Lends `skin` (not owned; it must outlive its use); null takes it back.
void SetDialogFrameSkin(const DialogFrameSkin* skin);

/// Loads the six files "bitmaps\DefaultDlg*.bmp" of the program folder
/// (missing files are reported with message 2239). True when all loaded.
bool LoadDialogFrameSkin(DialogFrameSkin& skin);

}  // namespace vistrel
