#pragma once
// The skin values the arrangement drawing reads: the storyboard slide
// pictures and rectangles, the slide spacing, the transition picture and its
// offset, the effect icons of visual-effect objects and the backgrounds of
// the storyboard row, together with the screen scale they were chosen for.
//
// The main window owns the skin pictures; it fills one of these records (or
// LoadArrangerDrawSkin does, from the skin folder) and registers it for the
// drawing code while it lives. Without a registered record the storyboard
// draws nothing and its slots have no width.
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <QImage>

#include <cstdint>

namespace vistrel {

/// Effect icons: index = (second icon kind ? 2 : 0) + (selected ? 1 : 0).
constexpr int kEffectIconCount = 4;

struct ArrangerDrawSkin {
    double screenScale = 1.0; ///< screen width / 1024 (at most 1.0)
    QImage slide; ///< storyboard slide picture, keyed with magenta
    QImage selectedSlide;
    win::RECT slideFrame { -1, -1, -1, -1 }; ///< picture area inside a slide
    win::RECT audioButton { -1, -1, -1, -1 };
    win::RECT rotateButton { -1, -1, -1, -1 };
    win::RECT titleButton { -1, -1, -1, -1 };
    win::RECT fxButton { -1, -1, -1, -1 };
    win::RECT textRect { -1, -1, -1, -1 }; ///< the slide's label
    win::RECT timeRect { -1, -1, -1, -1 }; ///< the slide's duration box
    int32_t slideSpacing = 0; ///< pixels between two slides
    QImage transition; ///< default transition picture
    int32_t transitionOffsetX = 0;
    int32_t transitionOffsetY = 0;
    QImage effectIcons[kEffectIconCount];
    QImage storyboardRowOdd; ///< stretched behind the storyboard row
    QImage storyboardRowEven;
};

/// Fills `skin` from the skin folder: section "ARRANGEMENT_OBJECT" and the
/// pictures "sb_slide", "sb_slide_selected", "sb_transition_default", or
/// with `small` the "_800x600" section and the pictures ending in "800";
/// the effect icons "fx_icon", "fx_icon_selected", "fx_icon2",
/// "fx_icon2_selected" and the row backgrounds "sb_row_odd", "sb_row_even".
/// False when a picture or rectangle of the slides is missing (what was
/// found stays in the record). Reads files; reports nothing.
bool LoadArrangerDrawSkin(ArrangerDrawSkin& skin, bool small);

/// Registers the record the drawing reads (null: none). The caller keeps it
/// alive until it registers another one or null.
void RegisterArrangerDrawSkin(const ArrangerDrawSkin* skin);
/// The registered record, or null.
const ArrangerDrawSkin* GetArrangerDrawSkin();

/// Width of a storyboard slot: the slide picture's width plus, with
/// `withSpacing`, the slide spacing; 0 without a skin or slide picture.
int32_t StoryboardSlotWidth(bool withSpacing);
/// Height of the slide picture; 0 without one.
int32_t StoryboardSlideHeight();
/// The slide spacing; 0 without a skin.
int32_t StoryboardSlideSpacing();

} // namespace vistrel
