#pragma once
// What the frame renderer needs of its neighbours: decoded pictures, video
// frames and rendered titles of source projects, the object picture effects
// and key masks, plug-in transitions, and a few values of the arrangement.
// Each is a small interface with a default that does the least the renderer
// needs and says so; the owning subsystem registers its own at start-up and
// tests install their own. Registration is not locked: do it before the
// renderer runs. The renderer calls them on its thread under the render
// lock.

#include "imaging/PackedDIB.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <string>

namespace vistrel {

struct FittedPictureOrder;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// Decoded pictures of picture projects.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    /// The picture of `object` (whose source project is `project`) for the
    /// render area `area`: a 24-bit packed picture owned by the source, valid
    /// until the next call for that project. Null when there is none. The
    /// default gives a picture project of the engine its display copy fitted
    /// to `area` (FitProjectPictureToRect: a JPEG decoded reduced, smoothed
    /// when exporting); when exporting an object that a zoom or pan moves,
    /// one that covers the largest size the movement places it at
    /// (LargestPlacement, kPictureCovering) instead. Any other project's file
    /// at its folder and name is decoded once with the picture loader and
    /// kept whole until ForgetPictures.
    virtual const PackedDIB* ObjectPicture(ProjektInfo* project, PlayListEntry* object, const win::RECT& area,
        bool exporting);
    /// When ObjectPicture would decode the picture from its file now: the
    /// decode, which DecodeFittedPicture does on any thread with the same
    /// pixels and size (`order` filled). False when the picture is held already or is
    /// had another way. The default plans a picture project's JPEG file; a
    /// source that gives pictures otherwise plans nothing.
    virtual bool PlanObjectPicture(ProjektInfo* project, PlayListEntry* object, const win::RECT& area,
        bool exporting, FittedPictureOrder& order);
    /// The project's 8-bit alpha plane, of the picture's size, or null; and
    /// whether it came with the picture file. The default gives a title
    /// project's plane (the opacity of its rendered text) and none else.
    virtual const PackedDIB* AlphaPlane(ProjektInfo* project);
    virtual bool AlphaPlaneFromFile(ProjektInfo* project);
    /// The picture fitted into `area` keeping its proportions (with the
    /// pixel-aspect factors), centred; the whole area when the project has
    /// no picture. The default fits the picture ObjectPicture gives, and a
    /// video's frames at their shown size.
    virtual win::RECT FitPictureRect(ProjektInfo* project, PlayListEntry* object, const win::RECT& area);
    /// Frees what the default keeps.
    virtual void ForgetPictures();
};

/// Frames of video projects and rendered pictures of title projects.
class MediaFrameSource {
public:
    virtual ~MediaFrameSource() = default;
    /// The video frame of `project` on screen at `us` microseconds (24-bit,
    /// owned by the source), or null. The default takes it from the video
    /// project's stream through its frame cache (GetVideoFrameAtUs, no
    /// tolerance).
    virtual PackedDIB* VideoFrame(ProjektInfo* project, int64_t us, bool exporting);
    /// True when the project has an open video stream.
    virtual bool HasVideoStream(ProjektInfo* project);
    /// The rendered picture of a title object, or null. The default gives
    /// the picture the title rendering left in the title project.
    virtual PackedDIB* TitlePicture(ProjektInfo* project, PlayListEntry* object);
    /// The title's horizontal and vertical placement (0..1) and opacity
    /// (0..65535 scale). The default takes the placement from the title
    /// record (horizontal 1 - placementX) and gives it opaque; centred and
    /// false when the object has no title record.
    virtual bool TitlePlacement(PlayListEntry* object, double& horizontal, double& vertical, double& opacity);
    /// Sets the opacity (0..65535 scale) of the object's title record, which
    /// the title blends read; the fade of a title goes there instead of into
    /// its pixels. Default false: no title record is kept.
    virtual bool SetTitleOpacity(PlayListEntry* object, double opacity);
};

/// Picture effects on a rendered layer, key masks and transitions.
class LayerEffects {
public:
    virtual ~LayerEffects() = default;
    /// Runs the object's picture effects on the layer and sets the global
    /// blend alpha for its blend (the fade). The default is the program's
    /// own (ApplyObjectPictureEffects of video/effects).
    virtual void ApplyObjectPictureEffects(PackedDIB* layer, PackedDIB* mask, const win::RECT& area,
        win::RECT* clip, PlayListEntry* object, SampleInfo* track, int32_t time, int32_t layerIndex, int32_t flags);
    /// True when ApplyObjectPictureEffects with these arguments leaves the
    /// layer's pixels as they are. The default is the program's own
    /// (ObjectPictureEffectsKeepPixels of video/effects); a service that
    /// draws otherwise answers false.
    virtual bool PictureEffectsKeepPixels(PlayListEntry* object, SampleInfo* track, int32_t time, int32_t flags);
    /// True when all that ApplyObjectPictureEffects with these arguments
    /// does to the layer's pixels is darken them by `factor` (0..256) and,
    /// with `smoothPairs`, smooth the row pairs, so that the rows can be
    /// finished as they are placed (FinishLayerRow); ApplyObjectPictureEffects
    /// with kEffectsDoneByRow in its flags then leaves the pixels. The
    /// default is the program's own (ObjectPictureEffectsByRow of
    /// video/effects); a service that draws otherwise answers false.
    virtual bool PictureEffectsByRow(PlayListEntry* object, SampleInfo* track, int32_t time, int32_t flags,
        int32_t& factor, bool& smoothPairs);
    /// Builds the object's key mask from its source picture `source` as the
    /// source project's alpha plane, which the layer geometry then scales
    /// into `mask`. The default is the program's own (BuildPictureKeyMask
    /// of video/effects); false when no plane was built (not keyed).
    virtual bool BuildPictureKeyMask(PlayListEntry* object, const PackedDIB* source, PackedDIB* mask);
    /// A plug-in transition of `object` mixing picture A (already in
    /// `frame`) with picture B (`layer`) into `frame`. The default mixes
    /// nothing and returns false: the frame keeps picture A.
    virtual bool MixPlugInTransition(PackedDIB* frame, const PackedDIB* layer, PlayListEntry* object,
        SampleInfo* track, int32_t time);
    /// The warp-map blend of the warp modes. The default warps nothing and
    /// returns false.
    virtual bool WarpMapBlend(PackedDIB* frame, const PackedDIB* layer, PlayListEntry* object);
    /// Frees the transition state of `track` (its plug-in call record) when
    /// its object range no longer contains `time`, or always with `force`.
    /// The default keeps none.
    virtual void ReleaseTransitionState(SampleInfo* track, int32_t time, bool force);
};

/// Values of the arrangement and the program.
class RenderHost {
public:
    virtual ~RenderHost() = default;
    /// The value (-32768..32767) of the object's curve for parameter `key`
    /// at project time `time`. The default is the arrangement's own curve
    /// lookup (GetRubberValueAtExact): linear between the points and not
    /// rounded there, the end values held, the parameter's default without
    /// points.
    virtual double CurveValue(PlayListEntry& object, int key, int32_t time);
    /// Recomputes the track's automatic fades from its overlaps. Default:
    /// the fades stay as stored.
    virtual void CalcTrackCrossfades(SampleInfo* track);
    /// Shows `time` in the transport display. Default: the shell's
    /// transport window (ShellService::UpdateTransportDisplay).
    virtual void UpdateTransportDisplay(ProjektInfo* project, int32_t time);
    /// `position` snapped to the project's frame grid (nearest frame
    /// boundary at the program frame rate).
    virtual int32_t SnapToFrameGrid(ProjektInfo* project, int32_t position);
    /// True while an export runs. Default: the export-rendering flag.
    virtual bool Exporting();
    /// True while playback runs. Default false.
    virtual bool Playing();
    /// True when the source file of `project` exists. The default looks at
    /// the project's folder and name.
    virtual bool SourceFileExists(ProjektInfo* project);
};

PictureSource& PictureSources();
MediaFrameSource& MediaFrames();
LayerEffects& RenderEffects();
RenderHost& RenderHostService();
/// Registers a service (not owned; null restores the default).
void RegisterPictureSource(PictureSource* source);
void RegisterMediaFrameSource(MediaFrameSource* source);
void RegisterLayerEffects(LayerEffects* effects);
void RegisterRenderHost(RenderHost* host);

/// Settings of the frame rendering: the pixel-aspect factors, the stretch
/// threshold ("VideoRenderStretchThreshold", default 11) and the maximum
/// zoom (10).
struct VideoRenderSettings {
    double aspectHorizontal = 1.0;
    double aspectVertical = 1.0;
    int32_t stretchThreshold = 11;
    float maxZoom = 10.0f;
};
VideoRenderSettings& RenderSettings();
/// Reads the stretch threshold from section "Video Settings" of the
/// program's ini file.
void LoadVideoRenderSettings();
/// Stores the horizontal and vertical pixel-aspect factors.
void SetPictureAspectScale(double horizontal, double vertical);

/// The export-rendering flag: set by the export while it composes frames
/// for a file; the default host's Exporting answers it.
void SetExportRendering(bool exporting);
bool ExportRendering();

/// The path of a project's source file: its folder and name.
std::string ProjektSourcePath(const ProjektInfo* project);

} // namespace vistrel
