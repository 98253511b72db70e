/*
 * Reads the storyboard's pictures and measures from the skin and hands them out.
 * LoadStoryboardSkin fills a record in one pass, while TransitionPictureOf adds transition
 * pictures to the record's list when they are first asked for. The accessors look up the main
 * window's record on each call, so they keep no pointer of their own between calls.
 */
#include "shell/arranger/StoryboardSkin.h"

#include "controls/SkinFiles.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/ScreenMetrics.h"

#include <strings.h>

namespace vistrel {

bool LoadStoryboardSkin(StoryboardSkin& skin, bool small)
{
    const char* const section = small ? "ARRANGEMENT_OBJECT_800x600" : "ARRANGEMENT_OBJECT";
    // The small variants share their base names: "sb_slide" becomes "sb_slide800", with the
    // rectangles in a section of their own.
    std::string const suffix = small ? "800" : "";
    auto rect = [&](const char* key, win::RECT& out) { return GetSkinRect(section, key, out, 1, 0) != 0; };

    // `ok` guards the chains: after the first failure the remaining pictures and rectangles are
    // skipped and keep their former values, while the spacing and offsets below are still read.
    bool ok = LoadSkinBitmap("sb_slide" + suffix, skin.slide, true)
        && LoadSkinBitmap("sb_slide_selected" + suffix, skin.selectedSlide, true);
    ok = ok && rect("SLIDE_FRAME", skin.slideFrame) && rect("AUDIO_BTN", skin.audioButton)
        && rect("ROTATE_BTN", skin.rotateButton) && rect("TITLE_BTN", skin.titleButton)
        && rect("FX_BTN", skin.fxButton) && rect("TEXT", skin.text) && rect("TIME", skin.time);
    win::RECT value;
    // A single number arrives in the rectangle's `left`; the offset pairs below use `left` and
    // `top`.
    if (rect("SLIDE_SPACING", value)) {
        skin.slideSpacing = value.left;
        if (ok)
            ok = LoadSkinBitmap("sb_slide_dragdrop" + suffix, skin.dragSlide, true);
    } else {
        ok = false;
    }
    if (rect("DRAGDROP_OFFSET", value)) {
        skin.dragOffsetX = value.left;
        skin.dragOffsetY = value.top;
        // The key is written with a trailing blank in the layout file.
        if (ok)
            ok = rect("DRAGDROP_SLIDE_FRAME ", skin.dragSlideFrame);
    } else {
        ok = false;
    }
    if (rect("SLIDE_SPACING", value)) {
        if (ok)
            ok = LoadSkinBitmap("sb_transition_default" + suffix, skin.defaultTransition, true);
    } else {
        ok = false;
    }
    if (rect("TRANSITION_OFFSET", value)) {
        skin.transitionOffsetX = value.left;
        skin.transitionOffsetY = value.top;
        if (ok)
            ok = rect("TRANSITION_TEXT", skin.transitionText);
    } else {
        ok = false;
    }
    return ok;
}

SkinPicture* TransitionPictureOf(StoryboardSkin& skin, const char* name, bool small)
{
    size_t const length = std::char_traits<char>::length(name);
    // The first entry that fits wins, so the order of the list matters. `small` takes no part in
    // the comparison, so a record has to stay with one screen size. `name` must not be null.
    for (const TransitionPictureEntry& entry : skin.transitions) {
        if (entry.name.size() >= length && strncasecmp(entry.name.c_str(), name, length) == 0)
            return entry.picture;
    }
    TransitionPictureEntry entry;
    entry.name = std::string(name).substr(0, 245);
    std::string const file = std::string("sb_transition_") + entry.name + (small ? "800" : "");
    // A missing picture is no error: the entry then borrows the default one and is stored all the
    // same, so the skin isn't searched again. Such entries need `defaultTransition` to stay in
    // place as long as they do.
    if (LoadSkinBitmap(file, entry.owned, false) && entry.owned)
        entry.picture = entry.owned.get();
    else
        entry.picture = skin.defaultTransition.get();
    // The returned pointer is to the picture and not to the entry, so it survives the list growing
    // later.
    skin.transitions.push_back(std::move(entry));
    return skin.transitions.back().picture;
}

StoryboardSkin* GetStoryboardSkin()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? &frame->Storyboard() : nullptr;
}

namespace {
    bool CopyRect(win::RECT* out, win::RECT StoryboardSkin::*member)
    {
        // True means that a record was there, not that the rectangle was loaded: an unread one
        // still has its -1 values, which callers test with IsRectSet. On failure `out` is
        // untouched.
        StoryboardSkin* skin = GetStoryboardSkin();
        if (!out || !skin)
            return false;
        *out = skin->*member;
        return true;
    }
}  // namespace

int GetStoryboardSlotWidth(bool withSpacing)
{
    StoryboardSkin* skin = GetStoryboardSkin();
    if (!skin || !skin->slide)
        return 0;
    // The slot is the slide plus the gap to the next one: 120 and a spacing of 8 give 128.
    return skin->slide->GetWidth() + (withSpacing ? skin->slideSpacing : 0);
}

int GetStoryboardSlideHeight()
{
    StoryboardSkin* skin = GetStoryboardSkin();
    return skin && skin->slide ? skin->slide->GetHeight() : 0;
}

int GetStoryboardSlideSpacing()
{
    StoryboardSkin* skin = GetStoryboardSkin();
    return skin ? skin->slideSpacing : 0;
}

bool GetStoryboardSlideFrame(win::RECT* rect) { return CopyRect(rect, &StoryboardSkin::slideFrame); }
bool GetStoryboardTextRect(win::RECT* rect) { return CopyRect(rect, &StoryboardSkin::text); }
bool GetStoryboardTimeRect(win::RECT* rect) { return CopyRect(rect, &StoryboardSkin::time); }
bool GetStoryboardDragFrame(win::RECT* rect) { return CopyRect(rect, &StoryboardSkin::dragSlideFrame); }

SkinPicture* GetStoryboardDragPicture()
{
    StoryboardSkin* skin = GetStoryboardSkin();
    return skin ? skin->dragSlide.get() : nullptr;
}

int GetTransitionPictureWidth()
{
    StoryboardSkin* skin = GetStoryboardSkin();
    return skin && skin->defaultTransition ? skin->defaultTransition->GetWidth() : 0;
}

// Rounds down, so an odd width of 41 gives 20.
int GetTransitionPictureHalfWidth() { return GetTransitionPictureWidth() / 2; }

SkinPicture* GetTransitionPicture(const char* name)
{
    StoryboardSkin* skin = GetStoryboardSkin();
    if (!skin || !name)
        return nullptr;
    // The picture variant follows the screen size at the time of the call.
    return TransitionPictureOf(*skin, name, IsSmallScreen());
}

}  // namespace vistrel
