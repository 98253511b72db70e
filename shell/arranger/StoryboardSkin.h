#pragma once
// The storyboard's skin record: the slide pictures and rectangles, the drag
// picture and the transition pictures, loaded by the main window and kept
// while it lives.
//
// Thread: the user-interface thread.

#include "shell/mainframe/MainFrameSkin.h"
#include "platform/win/WinTypes.h"

#include <string>
#include <vector>

namespace vistrel {

struct TransitionPictureEntry {
    std::string name;  ///< at most 245 characters
    SkinPicture* picture = nullptr;  ///< owned by `owned`, or the default picture
    SkinPicturePtr owned;
};

struct StoryboardSkin {
    SkinPicturePtr slide, selectedSlide;
    win::RECT slideFrame { -1, -1, -1, -1 }, audioButton { -1, -1, -1, -1 }, rotateButton { -1, -1, -1, -1 },
        titleButton { -1, -1, -1, -1 }, fxButton { -1, -1, -1, -1 }, text { -1, -1, -1, -1 },
        time { -1, -1, -1, -1 };
    int slideSpacing = 0;
    SkinPicturePtr dragSlide;
    int dragOffsetX = 0, dragOffsetY = 0;
    win::RECT dragSlideFrame { -1, -1, -1, -1 };
    SkinPicturePtr defaultTransition;
    int transitionOffsetX = 0, transitionOffsetY = 0;
    win::RECT transitionText { -1, -1, -1, -1 };
    std::vector<TransitionPictureEntry> transitions;
};

/// Loads the record from the skin (the 800 x 600 variants when `small`).
/// True when everything was found; what was read before a failure stays.
bool LoadStoryboardSkin(StoryboardSkin& skin, bool small);

/// The transition picture of `name` from the list (an entry whose name
/// begins with `name`, without regard to case, matches), else a new entry
/// with the skin picture "sb_transition_<name>" or the default one.
SkinPicture* TransitionPictureOf(StoryboardSkin& skin, const char* name, bool small);

/// The main window's record; null without a main window. The accessors
/// give 0, null or false then.
StoryboardSkin* GetStoryboardSkin();
int GetStoryboardSlotWidth(bool withSpacing);
int GetStoryboardSlideHeight();
int GetStoryboardSlideSpacing();
bool GetStoryboardSlideFrame(win::RECT* rect);
bool GetStoryboardTextRect(win::RECT* rect);
bool GetStoryboardTimeRect(win::RECT* rect);
bool GetStoryboardDragFrame(win::RECT* rect);
SkinPicture* GetStoryboardDragPicture();
int GetTransitionPictureWidth();
int GetTransitionPictureHalfWidth();
SkinPicture* GetTransitionPicture(const char* name);

}  // namespace vistrel
