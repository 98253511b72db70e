/*
 * Keeps the kit's single state object, fills and empties its bitmap caches, pens, fonts and skin
 * colours, and supplies the default owner service. Control code reaches the service through
 * SctrlOwner(), so registering another one redirects the calls that follow. A value change
 * reported to the default service goes on to the control's callbacks and its link group. The pen
 * and font tables hold nothing usable until InitSkinKit has run with full set.
 */
#include "controls/kit/SctrlKit.h"

#include "controls/kit/SctrlHost.h"
#include "controls/kit/SctrlMouse.h"
#include "controls/kit/SctrlTree.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/ui/Requesters.h"

#include <QGuiApplication>
#include <QScreen>

namespace vistrel {

namespace {

SctrlOwnerService s_defaultOwner;
SctrlOwnerService* s_owner = nullptr;

struct PenSlot {
    int slot;
    int width;
    win::COLORREF color;
};
// Slots 2, 4 and 6 have no entry, so their penMade stays false after a full InitSkinKit.
constexpr PenSlot kPens[] = {
    { 0, 1, 0x000000 }, { 1, 1, 0x141414 }, { 3, 1, 0xDCDCDC }, { 5, 1, 0x0000FF }, { 7, 1, 0xC87878 },
    { 8, 1, 0x7878C8 }, { 9, 1, 0x5050C8 }, { 10, 1, 0x505050 }, { 11, 2, 0xFAFAFA }, { 12, 2, 0x787878 },
    { 13, 2, 0x969696 }, { 14, 2, 0x9696FF }, { 15, 2, 0x96FFFF },
};

} // namespace

SctrlKitState& SctrlKit()
{
    static SctrlKitState state;
    return state;
}

void InitSkinKit(const char* searchPath, bool full)
{
    SctrlKitState& kit = SctrlKit();
    SctrlInitBitmapCache(kit.caches[0], searchPath);
    SctrlInitBitmapCache(kit.caches[1], searchPath);
    // A plain assignment: it also drops other kit flags, such as a pending cursor warp or a move
    // to be skipped.
    kit.flags = kSctrlKitReportMissing | kSctrlKitAcceptEdit;
    if (!full)
        return;
    SctrlZoom() = {};
    kit.pens = {};
    kit.penMade = {};
    for (const PenSlot& p : kPens) {
        kit.pens[size_t(p.slot)] = gdi::Pen { gdi::PS_SOLID, p.width, p.color };
        kit.penMade[size_t(p.slot)] = true;
    }
    kit.fonts = {};
    const int32_t heights[4] = { -10, -10, 10, 13 };
    for (int i = 0; i < 4; ++i)
        kit.fonts[size_t(i)].height = heights[i];
    // The stored form of a real zoom is 0 or more, so -1 matches none.
    kit.fontZoom = -1;
    kit.skin = SctrlSkinColours {};
}

void ExitSkinKit(bool full)
{
    SctrlKitState& kit = SctrlKit();
    SctrlFreeBitmapCache(kit.caches[0]);
    if (!full)
        return;
    kit.penMade = {};
    // The heights stay in the table; only the fonts made from them are dropped.
    for (SctrlFontEntry& f : kit.fonts) {
        f.made = false;
        f.font = QFont();
    }
    kit.fontZoom = -1;
}

void SctrlErrorBox(const char* text, int flag)
{
    ui::ShowMessageBox(text ? text : "", flag ? "sctrl Error" : "Fatal sctrl Error", ui::MB_OK);
}

ProjektInfo* SctrlOwnerService::GetRootProjekt(SctrlRoot* root)
{
    return root && root->bindingKind == 1 ? root->project : nullptr;
}

SampleInfo* SctrlOwnerService::GetArrangementTrack(ProjektInfo* project, int32_t n)
{
    if (!project || n == kSctrlNoChannel || project->kind == kProjektDisc)
        return nullptr;
    return TrackAt(project, n);
}

SctrlControl* SctrlOwnerService::GetMixerSectionRecord(SctrlRoot*, int32_t) { return nullptr; }

std::vector<SctrlControl*> SctrlOwnerService::TrackStrips(SctrlControl*) { return {}; }

// The order counts: controls 430 and 431 first act on the focused control, then onChange runs,
// then the link group follows, and onRelease comes last, when the group has already been dealt
// with.
void SctrlOwnerService::MixerControlChanged(SctrlControl* control, int flags)
{
    if (!control)
        return;
    SctrlRoot* root = control->root;
    if (root && (control->paramId == 430 || control->paramId == 431))
        SctrlLinkSelected(root, root->focus, control->paramId == 430);
    if (flags & kSctrlNotifyChange) {
        // A control that is neither button nor fader, such as a scroll bar, gets no onChange from
        // here.
        if (SctrlButton* button = SctrlAsButton(control))
            SctrlCallOwner(control, control->onChange, float(button->buttonState));
        else if (SctrlFader* fader = SctrlAsFader(control))
            SctrlCallOwner(control, control->onChange, float(fader->value));
    }
    if (flags & kSctrlNotifyLink) {
        // With Alt held the change is not propagated, so the control moves alone and its links are
        // rebased instead.
        if (!SctrlAltHeld(control))
            SctrlPropagateLink(control, (flags & kSctrlNotifyFinal) ? 17 : 1);
        else
            SctrlRebaseLinks(root, control->linkNumber, 0);
    }
    if (flags & kSctrlNotifyFinal) {
        if (SctrlFader* fader = SctrlAsFader(control))
            SctrlCallOwner(control, control->onRelease, float(fader->value));
    }
}

void SctrlOwnerService::MixerBeginValueEdit(SctrlControl*) {}
void SctrlOwnerService::MixerEndValueEdit(SctrlControl*, bool) {}
double SctrlOwnerService::MapFaderCurve(double x) { return x; }
double SctrlOwnerService::UnmapFaderCurve(double y) { return y; }
void* SctrlOwnerService::GetTrackMeter(SampleInfo*, int32_t) { return nullptr; }
void* SctrlOwnerService::GetMasterMeter(ProjektInfo*, int32_t) { return nullptr; }
void SctrlOwnerService::LayoutLevelMeter(void*, int, int, int, int, int) {}
void SctrlOwnerService::PaintLevelMeter(SctrlRoot*, void*, gdi::DeviceContext&) {}

bool SctrlOwnerService::IsRectOnWorkArea(const win::RECT& rect)
{
    QRect area;
    const auto screens = QGuiApplication::screens();
    // A single screen counts without its task bar. Several screens are united into one bounding
    // rectangle, so gaps between screens of unequal size count as inside. Two 1920 x 1080 screens
    // side by side give 3840 x 1080: a window starting at x 3825 overlaps by 15 pixels and passes,
    // one at 3835 overlaps by 5 and fails. Without screens the area is empty and the answer is
    // false.
    if (screens.size() == 1)
        area = screens.front()->availableGeometry();
    else
        for (QScreen* screen : screens)
            area |= screen->geometry();
    QRect r(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    QRect overlap = r & area;
    return overlap.width() >= 10 && overlap.height() >= 10;
}

SctrlOwnerService& SctrlOwner() { return s_owner ? *s_owner : s_defaultOwner; }

void RegisterSctrlOwnerService(SctrlOwnerService* service) { s_owner = service; }

namespace {
Qt::KeyboardModifiers Modifiers(SctrlControl* control)
{
    // The tree's window is asked first; the application's state serves controls that are in no
    // window.
    if (control && control->root && control->root->window)
        return control->root->window->HeldModifiers();
    return QGuiApplication::keyboardModifiers();
}
} // namespace

bool SctrlShiftHeld(SctrlControl* control) { return Modifiers(control) & Qt::ShiftModifier; }
bool SctrlAltHeld(SctrlControl* control) { return Modifiers(control) & Qt::AltModifier; }

}  // namespace vistrel
