/*
 * Loads the pictures and rectangles the arrangement and ruler drawing need into records supplied
 * by the caller, and keeps a pointer to the one record in use. Loading and registering are
 * separate steps: filling a record does not make it current. The storyboard size functions read
 * the registered record on each call, so they follow later changes to it.
 */
#include "shell/arranger/ArrangerSkin.h"

#include "controls/SkinFiles.h"
#include "shell/arranger/Rulers.h"

#include <memory>
#include <string>

namespace vistrel {

namespace {

    // Borrowed, not owned: the record must be unregistered or replaced before it is destroyed, or
    // the size functions would read freed memory.
    const ArrangerDrawSkin* s_skin = nullptr;

    // When the picture is not found, the target image keeps its former content.
    bool LoadPicture(const std::string& name, QImage& image)
    {
        std::unique_ptr<SkinPicture> picture;
        if (!LoadSkinBitmap(name, picture, false) || !picture || picture->IsEmpty())
            return false;
        image = picture->ToImage().convertToFormat(QImage::Format_RGB32);
        return !image.isNull();
    }

} // namespace

bool LoadArrangerDrawSkin(ArrangerDrawSkin& skin, bool small)
{
    const char* section = small ? "ARRANGEMENT_OBJECT_800x600" : "ARRANGEMENT_OBJECT";
    const std::string suffix = small ? "800" : "";
    bool ok = LoadPicture("sb_slide" + suffix, skin.slide);
    // The load stands before "&& ok" here and below, so one missing item does not stop the rest
    // from being loaded; swapping the operands would skip them.
    ok = LoadPicture("sb_slide_selected" + suffix, skin.selectedSlide) && ok;
    const std::pair<const char*, win::RECT*> rects[] = { { "SLIDE_FRAME", &skin.slideFrame },
        { "AUDIO_BTN", &skin.audioButton }, { "ROTATE_BTN", &skin.rotateButton },
        { "TITLE_BTN", &skin.titleButton }, { "FX_BTN", &skin.fxButton }, { "TEXT", &skin.textRect },
        { "TIME", &skin.timeRect } };
    for (const auto& [key, rect] : rects)
        ok = GetSkinRect(section, key, *rect, 1, 0) == 1 && ok;
    // A rectangle is borrowed to read plain numbers: the spacing is taken from its left value, and
    // the transition offset below from left and top.
    win::RECT r {};
    if (GetSkinRect(section, "SLIDE_SPACING", r, 1, 0) == 1)
        skin.slideSpacing = r.left;
    else
        ok = false;
    ok = LoadPicture("sb_transition_default" + suffix, skin.transition) && ok;
    if (GetSkinRect(section, "TRANSITION_OFFSET", r, 1, 0) == 1) {
        skin.transitionOffsetX = r.left;
        skin.transitionOffsetY = r.top;
    } else {
        ok = false;
    }
    // The order must match the icon index: the second kind, selected, is 2 + 1 = 3. Missing icons
    // and row backgrounds do not affect the result.
    const char* icons[kEffectIconCount] = { "fx_icon", "fx_icon_selected", "fx_icon2", "fx_icon2_selected" };
    for (int i = 0; i < kEffectIconCount; ++i)
        LoadPicture(icons[i], skin.effectIcons[i]);
    LoadPicture("sb_row_odd", skin.storyboardRowOdd);
    LoadPicture("sb_row_even", skin.storyboardRowEven);
    return ok;
}

bool LoadRulerSkin(RulerSkin& skin)
{
    bool ok = true;
    const std::pair<const char*, QImage*> markers[] = { { "bitmaps\\StartCursor.bmp", &skin.startMarker },
        { "bitmaps\\EndCursor.bmp", &skin.endMarker } };
    // The markers are read by file path, while the bar pictures below go through the skin's names.
    // Here each missing picture makes the result false, yet the others are still loaded.
    for (const auto& [file, image] : markers) {
        std::unique_ptr<SkinPicture> picture;
        if (LoadBitmapFile(file, picture, true) && picture && !picture->IsEmpty())
            *image = picture->ToImage().convertToFormat(QImage::Format_RGB32);
        else
            ok = false;
    }
    const std::pair<const char*, QImage*> pictures[] = { { "overview_bar", &skin.overviewBar },
        { "overview_thumb", &skin.overviewThumb }, { "ruler_bkg_left", &skin.barLeft },
        { "ruler_bkg_middle", &skin.barMiddle }, { "ruler_bkg_right", &skin.barRight } };
    for (const auto& [name, image] : pictures)
        ok = LoadPicture(name, *image) && ok;
    return ok;
}

void RegisterArrangerDrawSkin(const ArrangerDrawSkin* skin) { s_skin = skin; }

const ArrangerDrawSkin* GetArrangerDrawSkin() { return s_skin; }

// With a slide 120 pixels wide and a spacing of 8, the slot is 128 wide with spacing and 120
// without.
int32_t StoryboardSlotWidth(bool withSpacing)
{
    if (!s_skin || s_skin->slide.isNull())
        return 0;
    return s_skin->slide.width() + (withSpacing ? s_skin->slideSpacing : 0);
}

int32_t StoryboardSlideHeight() { return s_skin && !s_skin->slide.isNull() ? s_skin->slide.height() : 0; }

int32_t StoryboardSlideSpacing() { return s_skin ? s_skin->slideSpacing : 0; }

} // namespace vistrel
