/*
 * Keeps the one borrowed pointer to the frame pictures, null until one is lent, and fills a set of
 * pictures from its bitmap files.
 */
#include "controls/DialogFrameSkin.h"

#include "controls/SkinFiles.h"

namespace vistrel {

namespace {
const DialogFrameSkin* s_lent = nullptr;
}

const DialogFrameSkin* GetDialogFrameSkin() { return s_lent; }

void SetDialogFrameSkin(const DialogFrameSkin* skin) { s_lent = skin; }

bool LoadDialogFrameSkin(DialogFrameSkin& skin)
{
    bool ok = true;
    // The &= does not short-circuit, so the remaining files are still tried after one fails.
    ok &= LoadBitmapFile("bitmaps\\DefaultDlgTitle.bmp", skin.title, true);
    ok &= LoadBitmapFile("bitmaps\\DefaultDlgClose.bmp", skin.close, true);
    ok &= LoadBitmapFile("bitmaps\\DefaultDlgCloseDn.bmp", skin.closePressed, true);
    ok &= LoadBitmapFile("bitmaps\\DefaultDlgL.bmp", skin.left, true);
    ok &= LoadBitmapFile("bitmaps\\DefaultDlgR.bmp", skin.right, true);
    ok &= LoadBitmapFile("bitmaps\\DefaultDlgB.bmp", skin.bottom, true);
    return ok;
}

}  // namespace vistrel
