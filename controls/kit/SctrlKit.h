#pragma once
// The skin control kit's program-wide state: kit flags, the repeat message,
// the pen and font tables, the mixer's skin colours and sizes, and the two
// bitmap caches; and what the kit needs of the realtime mixer that owns its
// trees (SctrlOwnerService), registered by the mixer at start-up.
//
// Thread: the user-interface thread.

#include "controls/kit/SctrlControl.h"
#include "platform/gdi/GdiObjects.h"

#include <QFont>

#include <array>
#include <vector>

namespace vistrel {

struct SctrlFontEntry {
    int32_t height = 0; ///< < 0: made at every zoom; > 0: made once; 0: never made
    bool made = false;
    QFont font;
};

/// The skin colours and sizes the painter reads (the mixer's skin names them).
struct SctrlSkinColours {
    win::COLORREF auxbg1 = 0xC8C8C8, auxbg2 = 0xAAAAAA;
    win::COLORREF equbg1 = 0xC8C8C8, equbg2 = 0xAAAAAA;
    win::COLORREF volbg1 = 0xC8C8C8, volbg2 = 0xAAAAAA;
    win::COLORREF rightbg1 = 0xC8C8C8, rightbg2 = 0xAAAAAA;
    win::COLORREF value = 0xF0F0F0;
    win::COLORREF scroll = 0xAAAAAA;
    win::COLORREF scrollSmall = 0x646464;
    int32_t fxHeight = 286;
    int32_t auxHeight = 0;
    int32_t zoomedFaderScale = 0; ///< percent
    int32_t cornerSize = 5;
};

struct SctrlKitState {
    uint32_t flags = 0;
    uint32_t repeatMessage = 0; ///< set by the mouse dispatcher, consumed by the window
    std::array<gdi::Pen, 16> pens {};
    std::array<bool, 16> penMade {};
    std::array<SctrlFontEntry, 10> fonts {};
    int32_t fontZoom = -1; ///< trunc(zoom x 1000 + 0.5) the fonts were made for; -1 none
    SctrlSkinColours skin;
    SctrlBitmapCache caches[2];
};

/// The kit's state (one for the program).
SctrlKitState& SctrlKit();

/// Gives both bitmap caches the search path and sets the kit flags to 0x14;
/// with `full` also resets the drawing zoom, makes the pen table and the font
/// heights (-10, -10, 10, 13) and sets the skin defaults.
void InitSkinKit(const char* searchPath, bool full);
/// Frees every bitmap of the first cache; with `full` the pens and fonts too.
void ExitSkinKit(bool full);

/// Shows the kit's error box: title "sctrl Error" when `flag` is set, else
/// "Fatal sctrl Error"; OK button, no owner.
void SctrlErrorBox(const char* text, int flag);

/// What the kit needs of the realtime mixer. Until the mixer registers its
/// own, the default binds no project but a fixed one (binding kind 1), has no
/// mixer sections, track strips, level meters or edit box, hands the value
/// changes of the mouse to the control's callbacks and link group as the
/// mixer does for every control it does not treat itself, and knows no fader
/// taper (the identity).
class SctrlOwnerService {
public:
    virtual ~SctrlOwnerService() = default;
    /// The project the tree is bound to (binding kind 1: the root's own).
    virtual ProjektInfo* GetRootProjekt(SctrlRoot* root);
    /// Track record `n` of an arrangement project; null for 0xFFFF or out of range.
    virtual SampleInfo* GetArrangementTrack(ProjektInfo* project, int32_t n);
    /// The mixer section record 700..703 or 705 of a root; null by default.
    virtual SctrlControl* GetMixerSectionRecord(SctrlRoot* root, int32_t id);
    /// The strips of the bound project's tracks that follow a strip container's children.
    virtual std::vector<SctrlControl*> TrackStrips(SctrlControl* container);
    /// Called after a mouse change (see the default for what it does).
    virtual void MixerControlChanged(SctrlControl* control, int flags);
    virtual void MixerBeginValueEdit(SctrlControl* control);
    virtual void MixerEndValueEdit(SctrlControl* control, bool accept);
    virtual double MapFaderCurve(double x);
    virtual double UnmapFaderCurve(double y);
    /// Level-meter objects of the audio engine; none by default.
    virtual void* GetTrackMeter(SampleInfo* track, int32_t n);
    virtual void* GetMasterMeter(ProjektInfo* project, int32_t n);
    virtual void LayoutLevelMeter(void* meter, int x, int y, int width, int height, int options);
    virtual void PaintLevelMeter(SctrlRoot* root, void* meter, gdi::DeviceContext& dc);
    /// True when the rectangle overlaps the desktop work area by at least 10 x 10 pixels.
    virtual bool IsRectOnWorkArea(const win::RECT& rect);
};

SctrlOwnerService& SctrlOwner();
/// Registers `service` (not owned; it must outlive its registration); null restores the default.
void RegisterSctrlOwnerService(SctrlOwnerService* service);

/// Whether Shift or Alt is held now: as the tree's window last saw the
/// keyboard, else as the application knows it.
bool SctrlShiftHeld(SctrlControl* control);
bool SctrlAltHeld(SctrlControl* control);

}  // namespace vistrel
