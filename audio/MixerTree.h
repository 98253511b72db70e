#pragma once
// The control tree of a slideshow's mixer: a root, a track area with one
// channel strip per track, a master section, a scroll bar and a background
// that drags the window, built from the skin control kit's typed controls
// with the built-in layout (positions, sizes, bitmaps, parameter ids,
// layers). The tree hangs off the project (ProjektInfo::mixerControls) and
// lives as long as the project; the strips are rebuilt around every change
// of the track list and keep their links across a rebuild.
//
// Thread: the user-interface thread.

#include "audio/LevelMeters.h"
#include "controls/kit/SctrlControl.h"
#include "platform/win/WinTypes.h"

#include <map>
#include <memory>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

/// Window flags of the mixer root (MixerTree::windowFlags).
constexpr uint32_t kMixerCaption = 0x1;
constexpr uint32_t kMixerGlobalDrag = 0x2;
constexpr uint32_t kMixerResize = 0x4;
constexpr uint32_t kMixerButtonStyle = 0x8;
constexpr uint32_t kMixerSkinInUse = 0x20;
constexpr uint32_t kMixerSkinPresent = 0x40;
constexpr uint32_t kMixerFramesOff = 0x80;
constexpr uint32_t kMixerRebuilding = 0x100;

/// Section flags of the mixer root.
constexpr uint32_t kMixerAuxCollapsed = 0x2;
constexpr uint32_t kMixerFxCollapsed = 0x4;

/// Built-in geometry.
constexpr int32_t kMixerPairWidth = 132;
constexpr int32_t kMixerMasterWidth = 107;
constexpr int32_t kMixerWindowWidth = 635;
constexpr int32_t kMixerWindowHeight = 435;
constexpr int32_t kMixerStripLinks = 20;

/// The placement of a window as the mixer remembers it (44 bytes): flags,
/// show state, minimised and maximised positions and the normal rectangle.
struct MixerPlacement {
    uint32_t length = 44;
    uint32_t flags = 0;
    uint32_t showCmd = 1;
    win::POINT minPosition { -1, -1 };
    win::POINT maxPosition { -1, -1 };
    win::RECT normal {};
};
static_assert(sizeof(MixerPlacement) == 44);

/// One saved link of a strip control, kept across rebuilds.
struct SavedStripLink {
    int32_t index = 0;
    int32_t paramId = 0; ///< -1 ends the list, 0 empty
    int32_t subIndex = 0;
    int32_t linkNumber = 0;
    uint32_t linkFlags = 0;
    int32_t reserved = 0;
    double reference = 0; ///< a fader's link reference value
};

/// A track's part of the tree: its strip group, its index and saved links,
/// and its two level meters.
struct MixerStrip {
    SctrlGroup group;
    int32_t index = 0;
    SavedStripLink links[kMixerStripLinks] {};
    MeterRecord meters[2] {};
};

/// The mixer's tree of one arrangement project.
struct MixerTree {
    SctrlRoot root;
    SctrlGroup trackArea; ///< 701
    SctrlGroup master; ///< 702
    SctrlGroup head, tail, surround; ///< 700, 703, 705: not part of the tree
    std::map<SampleInfo*, std::unique_ptr<MixerStrip>> strips;
    ProjektInfo* project = nullptr;
    int32_t leftMargin = 0;
    uint32_t windowFlags = 0;
    uint32_t sectionFlags = 0;
    bool buildingStrips = false; ///< mute and solo take no undo copy meanwhile
    MixerPlacement placement {}; ///< present when its normal right edge is not 0
    MeterRecord masterMeters[2] {};
};

/// The project's tree, or null (none yet, or not an arrangement).
MixerTree* MixerTreeOf(ProjektInfo* project);
/// The strip of a track in its project's tree, or null.
MixerStrip* MixerStripOf(ProjektInfo* project, SampleInfo* track);

/// Builds the whole tree of an arrangement project (nothing for other
/// kinds or when it has one) and clears its stored placement.
void CreateMixerRoot(ProjektInfo* project);
/// Frees the whole tree (the project is being deleted).
void DeleteMixerRoot(ProjektInfo* project);

/// Frees the strips (saving their links) and builds them again for the
/// current tracks (restoring the links).
void FreeMixerTrackControls(ProjektInfo* project);
void BuildMixerTrackControls(ProjektInfo* project);

/// Shrinks the visible strips to the strip count and shows or hides the
/// scroll bar.
void FitMixerStripsToTracks(ProjektInfo* project);

void SaveStripLinks(ProjektInfo* project, SampleInfo* track);
void RestoreStripLinks(ProjektInfo* project, SampleInfo* track);

/// Refreshes the strips' track names (at most 7 characters).
void UpdateMixerTrackNames(ProjektInfo* project);


}  // namespace vistrel
