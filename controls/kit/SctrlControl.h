#pragma once
// The skin control kit's records: every control is a plain record with a
// numeric type code, kept in a tree whose top is a root bound to one window.
// Operations are free functions (SctrlTree.h, SctrlPaint.h, SctrlMouse.h)
// that take a record and accept null.
//
// Rectangles are in unzoomed window coordinates, right and bottom exclusive.
// Colours are COLORREF words; kSctrlDefaultColor (-1) means "the root's".
//
// Thread: the user-interface thread.

#include "controls/SkinBitmaps.h"
#include "engine/core/Lists.h"
#include "platform/win/WinTypes.h"

#include <QRegion>

#include <cstdint>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;
class SctrlHost;

// Type codes (kept in every record; the owner's layouts name them).
constexpr int32_t kSctrlStatic = 0;
constexpr int32_t kSctrlButton = 1;
constexpr int32_t kSctrlVFader = 11;
constexpr int32_t kSctrlHFader = 12;
constexpr int32_t kSctrlKnob = 13;
constexpr int32_t kSctrlScrollBar = 20;
constexpr int32_t kSctrlMeter = 30;
constexpr int32_t kSctrlDragArea = 50;
constexpr int32_t kSctrlGroup = 100;
constexpr int32_t kSctrlMasterSection = 101;
constexpr int32_t kSctrlChannelStrip = 102;
constexpr int32_t kSctrlStripContainer = 103;
constexpr int32_t kSctrlMixerRoot = 1000;
constexpr int32_t kSctrlDialogRoot = 1001;

constexpr win::COLORREF kSctrlDefaultColor = 0xFFFFFFFF;
constexpr int32_t kSctrlNoChannel = 0xFFFF;

// Style flags.
constexpr uint32_t kSctrlStyleFrame = 1u << 0;
constexpr uint32_t kSctrlStyle3DFrame = 1u << 1;
constexpr uint32_t kSctrlStyleCentred = 1u << 2;
constexpr uint32_t kSctrlStyleShadow = 1u << 3;
constexpr uint32_t kSctrlStyleSelected = 1u << 4;
constexpr uint32_t kSctrlStyleRight = 1u << 5;
constexpr uint32_t kSctrlStyleSecondFont = 1u << 6;
constexpr uint32_t kSctrlStyleFullRepaint = 1u << 7;
constexpr uint32_t kSctrlStyleNoFocus = 1u << 8;
constexpr uint32_t kSctrlStyleThirdFont = 1u << 10;
constexpr uint32_t kSctrlStyleParentUnder = 1u << 11;
constexpr uint32_t kSctrlStyleNoRightLink = 1u << 12;
constexpr uint32_t kSctrlStyleReadOnly = 1u << 13;
constexpr uint32_t kSctrlStyleEditable = 1u << 14;
constexpr uint32_t kSctrlStyleSegments = 1u << 17;

// State flags.
constexpr uint32_t kSctrlStateShown = 1u << 0;
constexpr uint32_t kSctrlStateVisible = 1u << 1;
constexpr uint32_t kSctrlStateMoved = 1u << 3;
constexpr uint32_t kSctrlStateCaptured = 1u << 4;

// Link flags.
constexpr uint32_t kSctrlLinkInverted = 1u << 1;
constexpr uint32_t kSctrlLinkRelative = 1u << 2;
constexpr uint32_t kSctrlLinkTapered = 1u << 4;

// Notification flags of SctrlSetValue and MixerControlChanged.
constexpr int kSctrlNotifyChange = 1 << 0;
constexpr int kSctrlNotifyLink = 1 << 1;
constexpr int kSctrlNotifyFinal = 1 << 4;
constexpr int kSctrlNotifyText = 1 << 5;
constexpr int kSctrlNotifyDrag = 3; ///< mouse drags
constexpr int kSctrlNotifyStep = 0x13; ///< single steps and toggles

// Button flags.
constexpr uint32_t kSctrlButtonSunken = 1u << 0;
constexpr uint32_t kSctrlButtonOnRelease = 1u << 1;
constexpr uint32_t kSctrlButtonMomentary = 1u << 2;
constexpr uint32_t kSctrlButtonRepeat = 1u << 4;
constexpr uint32_t kSctrlButtonHideCaption = 1u << 5;
constexpr uint32_t kSctrlButtonNoSwitchOn = 1u << 7;
constexpr uint32_t kSctrlButtonNoSwitchOff = 1u << 8;

// Value box flags of faders and knobs.
constexpr uint32_t kSctrlBoxShown = 1u << 0;
constexpr uint32_t kSctrlBoxEdit = 1u << 1;
constexpr uint32_t kSctrlBoxNoBackground = 1u << 2;
constexpr uint32_t kSctrlBoxAngular = 1u << 3;
constexpr uint32_t kSctrlBoxNoInvertedColour = 1u << 4;
constexpr uint32_t kSctrlBoxJumpToAngle = 1u << 5;

// Meter flags.
constexpr uint32_t kSctrlMeterHorizontal = 1u << 0;
constexpr uint32_t kSctrlMeterMaster = 1u << 1;
constexpr uint32_t kSctrlMeterNoLayout = 1u << 2;
constexpr uint32_t kSctrlMeterImages = 1u << 3;
constexpr uint32_t kSctrlMeterUnbound = 1u << 4;

// Root paint flags.
constexpr uint32_t kSctrlPaintShiftSections = 1u << 0;
constexpr uint32_t kSctrlPaintNoBand1 = 1u << 1;
constexpr uint32_t kSctrlPaintNoBand2 = 1u << 2;
constexpr uint32_t kSctrlPaintLayout = 1u << 5;
constexpr uint32_t kSctrlPaintBoxClick = 1u << 6;
constexpr uint32_t kSctrlPaintSelection = 1u << 8;
constexpr uint32_t kSctrlPaintBoxSelection = 1u << 9;
constexpr uint32_t kSctrlPaintCorner = 1u << 10;

// Root flags.
constexpr uint32_t kSctrlRootButtonsFull = 1u << 3;
constexpr uint32_t kSctrlRootFadersParent = 1u << 5;
constexpr uint32_t kSctrlRootNoBitmaps = 1u << 6;
constexpr uint32_t kSctrlRootNoFrames = 1u << 7;
constexpr uint32_t kSctrlRootNoLookups = 1u << 8;

// Kit flags.
constexpr uint32_t kSctrlKitWarpPending = 1u << 0;
constexpr uint32_t kSctrlKitSkipMove = 3u;
constexpr uint32_t kSctrlKitReportMissing = 1u << 2;
constexpr uint32_t kSctrlKitAcceptEdit = 1u << 4;

// Mouse messages and the kit's repeat pseudo-messages.
constexpr uint32_t kSctrlMouseMove = 0x200;
constexpr uint32_t kSctrlLButtonDown = 0x201;
constexpr uint32_t kSctrlLButtonUp = 0x202;
constexpr uint32_t kSctrlLButtonDbl = 0x203;
constexpr uint32_t kSctrlRButtonDown = 0x204;
constexpr uint32_t kSctrlRButtonDbl = 0x206;
constexpr uint32_t kSctrlRepeatDown = 0x210;
constexpr uint32_t kSctrlRepeatUp = 0x211;
constexpr uint32_t kSctrlRepeatButton = 0x212;

struct SctrlControl;
struct SctrlRoot;
struct SctrlGroup;

/// The one shape of every owner callback; the result is ignored.
using SctrlCallback = void (*)(SctrlControl* control, ProjektInfo* project, SampleInfo* track, int32_t channel,
                               int32_t subIndex, float value);
/// Turns an edited text into a value (the mixer's edit box).
using SctrlTextToValue = double (*)(SctrlControl* control, const char* text);
/// Writes the value text (at most 51 characters and the zero) for a value.
using SctrlValueToText = void (*)(SctrlControl* control, double value, char* text);

/// The common head of every control record.
struct SctrlControl {
    ListNode node; ///< links in the parent's child list
    int32_t type = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width = 0, height = 0;
    SctrlGroup* parent = nullptr;
    int32_t relX = 0, relY = 0; ///< position in the parent at creation; source offset into its bitmaps
    SctrlRoot* root = nullptr;
    uint32_t style = 0;
    uint32_t state = 0;
    char caption[100] = {};
    win::COLORREF captionColor = kSctrlDefaultColor;
    int32_t captionX = 0, captionY = 0;
    int32_t underlayFromParent = 0;
    int32_t backgroundMode = 0;
    SctrlBitmap* bitmaps[5] = {};
    win::RECT source[5] = {};
    int32_t paramId = 0;
    int32_t channel = kSctrlNoChannel;
    int32_t subIndex = 0;
    int32_t linkNumber = 0;
    uint32_t linkFlags = 0;
    int32_t layer = 0;
    SctrlCallback onChange = nullptr;
    SctrlCallback onPress = nullptr;
    SctrlCallback onRelease = nullptr;
    SctrlCallback onRightClick = nullptr;
    SctrlCallback onRepeat = nullptr;
    int32_t editLock = 0;
};

struct SctrlButton : SctrlControl {
    int32_t buttonState = 0; ///< 0..3
    int32_t pressState = 0;
    int32_t aux = 0; ///< while 0 with kSctrlButtonHideCaption the caption is hidden
    uint32_t buttonFlags = 0;
};

/// Faders (11 vertical, 12 horizontal) and knobs (13).
struct SctrlFader : SctrlControl {
    double value = 0;
    double defaultValue = 0;
    double tolerance = 0;
    double linkReference = 0;
    double savedValue = 0; ///< for the double-click toggle
    double dragBase = 0;
    double valueBeforeBoxClick = 0;
    double step = 0;
    double eventStartValue = 0;
    uint32_t boxFlags = 0;
    char valueText[52] = {};
    int32_t boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0;
    win::COLORREF valueColor = kSctrlDefaultColor;
    win::COLORREF valueColorAtDefault = kSctrlDefaultColor;
    double markerValue = -1; ///< second marker; -1 = none
    SctrlTextToValue textToValue = nullptr;
    SctrlValueToText valueToText = nullptr;
    // Vertical fader.
    int32_t thumbX = 0, thumbHeight = 0, anchorY = 0, fineMarkerY = 0;
    SctrlBitmap* markerBitmap = nullptr;
    SctrlBitmap* smallBitmap = nullptr;
    // Horizontal fader.
    int32_t thumbWidth = 0, thumbY = 0, anchorX = 0, fineMarkerX = 0;
    // Knob.
    int32_t centreX = 0, centreY = 0, radius = 0, innerRadius = 0, penIndex = 0;
};

struct SctrlScrollBar : SctrlControl {
    int32_t thumbStart = 0, thumbEnd = 0; ///< relative to left, computed while painting
    int32_t anchorX = 0;
    int32_t command = 0; ///< 0 drag, 1 page back, 2 page forward
    double position = 0; ///< 0..1
    double dragBase = 0;
};

struct SctrlMeter : SctrlControl {
    double value = 0;
    double peak = 0;
    uint32_t meterFlags = 0;
};

struct SctrlDragArea : SctrlControl {
    win::POINT pressCursor {};
    win::POINT pressWindow {};
};

/// Groups (100..103) and, through SctrlRoot, the roots.
struct SctrlGroup : SctrlControl {
    ListHeader* children = nullptr; ///< points at `list`
    int32_t childCount = 0;
    ListHeader list;
};

struct SctrlRoot : SctrlGroup {
    SctrlHost* window = nullptr;
    gdi::DeviceContext* paintDC = nullptr; ///< only while the window paints
    gdi::DeviceContext* memoryDC = nullptr; ///< 150 x 300, only while the window paints
    int32_t windowX = 0, windowY = 0;
    int32_t dialogWidth = 0, dialogHeight = 0;
    int32_t paintBitmaps = 1, paintFrames = 1;
    int32_t partialRequest = 0, fullRequest = 0, fullInProgress = 0;
    int32_t rootBackgroundMode = 0; ///< 0 single, 1 tiled, 2..4 parts, 5 gradient
    int32_t zoomMode = 3; ///< 3 zoom active; 1 painting suspended; 2 paint once, then suspended
    double zoomX = 1.0, zoomY = 1.0;
    uint32_t paintFlags = 0;
    uint32_t rootFlags = 0;
    int32_t linkAssign = 0;
    int32_t selectedCount = 0;
    int32_t selectedPen = -1; ///< the pen slot last selected into the paint DC
    win::COLORREF rootCaptionColor = 0;
    win::COLORREF inactiveColor = 0x969696;
    int32_t fontIndex[3] = { 0, 1, 2 };
    SctrlControl* captured = nullptr;
    int32_t draggedLink = 0;
    int32_t linkCursor = 0; ///< Qt::CrossCursor
    SctrlControl* focus = nullptr;
    SctrlControl* hot = nullptr;
    SctrlControl* edited = nullptr;
    void* editWindow = nullptr;
    SctrlBitmapCache* cache = nullptr;
    SctrlScrollBar* scrollBar = nullptr;
    SctrlGroup* stripContainer = nullptr;
    int32_t stripsBuilt = 0, visibleTracks = 4, firstVisible = 0, totalTracks = 0;
    int32_t stripAreaX = 0, stripWidth = 0, masterWidth = 0;
    int32_t bindingKind = 0; ///< 1 fixed project, 2 the mixer's, 3 the playback project
    ProjektInfo* project = nullptr;
    QRegion updateRegion; ///< the window's part to be painted (device pixels)
};

inline bool SctrlIsRootType(int32_t type) { return type == kSctrlMixerRoot || type == kSctrlDialogRoot; }
inline bool SctrlIsGroup(int32_t type) { return (type >= kSctrlGroup && type <= kSctrlStripContainer) || SctrlIsRootType(type); }
inline bool SctrlIsFaderType(int32_t type) { return type >= kSctrlVFader && type <= kSctrlKnob; }

inline SctrlGroup* SctrlAsGroup(SctrlControl* c) { return c && SctrlIsGroup(c->type) ? static_cast<SctrlGroup*>(c) : nullptr; }
inline SctrlRoot* SctrlAsRoot(SctrlControl* c) { return c && SctrlIsRootType(c->type) ? static_cast<SctrlRoot*>(c) : nullptr; }
inline SctrlButton* SctrlAsButton(SctrlControl* c) { return c && c->type == kSctrlButton ? static_cast<SctrlButton*>(c) : nullptr; }
/// The control when it is a fader or knob (types 11, 12, 13), else null.
inline SctrlFader* SctrlAsFader(SctrlControl* c) { return c && SctrlIsFaderType(c->type) ? static_cast<SctrlFader*>(c) : nullptr; }

}  // namespace vistrel
