#pragma once
// The frame renderer: the picture of a slideshow at a project time. It
// decides which objects of which tracks are visible and in which order they
// stack, lets the transition step turn each transition into one prepared
// picture, renders every other visible object into a layer and blends it
// over the layers below, and hands the frame to the display target.
//
// Composition works on packed pictures only; presenting is the target's
// business (a widget shows the frame as a QImage on the user-interface
// thread). Export composition (no presenter) and preview composition are
// the same code. Per frame nothing is allocated but the prepared pictures of
// transitions. Thread: one renderer thread at a time, under the render lock
// for display targets.

#include "imaging/PackedDIB.h"
#include "platform/win/WinTypes.h"
#include "video/GraphicBuffers.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// One candidate layer of one frame.
struct LayerNode {
    SampleInfo* track = nullptr;
    int32_t trackIndex = 0;
    PlayListEntry* object = nullptr; ///< none: a node that only separates tracks
    PackedDIB* prepared = nullptr; ///< a transition's prepared picture, owned
    /// The transition's prepared picture is the frame buffer's pixels (no
    /// copy of its own): it stays there while nothing else needs the buffer.
    bool inFrame = false;
};
using LayerList = std::vector<LayerNode>;

/// Shows a composed frame. Called under the render lock on the renderer's
/// thread; an implementation copies what it needs (FrameToQImage) and
/// schedules its paint.
class FramePresenter {
public:
    virtual ~FramePresenter() = default;
    virtual void PresentFrame(const PackedDIB* frame, const win::RECT& rect, ProjektInfo* sourceProject) = 0;
};

/// Display target kinds.
constexpr int32_t kTargetNone = 1;
constexpr int32_t kTargetMonitor = 2;
constexpr int32_t kTargetRestorationPlayer = 3;
constexpr int32_t kTargetDiscPreview = 4;

struct DisplayTarget {
    int32_t kind = kTargetNone;
    FramePresenter* presenter = nullptr;
    win::RECT rect {};
    CGraphicBuffers* buffers = nullptr;
};

/// Chooses the current display target: the disc-authoring preview, else the
/// restoration preview player, else the video monitor. The default has none.
class DisplayTargets {
public:
    virtual ~DisplayTargets() = default;
    virtual DisplayTarget GetDisplayTarget();
    /// True for kinds 1 and 3; for kind 2 whether the monitor released.
    virtual bool ReleaseDisplayTarget(const DisplayTarget& target);
};
DisplayTargets& Targets();
void RegisterDisplayTargets(DisplayTargets* targets);

/// Composes the frame of `project` at `time` into the current target and
/// presents it. Returns the target's frame buffer, or null without target.
PackedDIB* RenderVideoFrame(ProjektInfo* project, int32_t time);
/// RenderVideoFrame at the play cursor of a slideshow; nothing otherwise.
void RenderCurrentFrame(ProjektInfo* project);

/// ComposeFrame with the buffers of `buffers`; null without buffers.
PackedDIB* ComposeFrameToTarget(ProjektInfo* project, int32_t time, FramePresenter* presenter,
    const win::RECT& rect, CGraphicBuffers* buffers);

/// Composes the frame into `buffers.frame` and returns it. `presenter` may
/// be null (export: nothing is presented); `overlay` may be null (no time
/// code).
PackedDIB* ComposeFrame(ProjektInfo* project, int32_t time, FramePresenter* presenter, const win::RECT& rect,
    const FrameBuffers& buffers, CGraphicBuffers* overlay);

/// Fills `list` with the layer nodes of `time`, bottom first.
bool CollectFrameLayers(ProjektInfo* project, int32_t time, LayerList* list);
/// Runs the transitions of the list; returns the last object rendered as a
/// transition neighbour, or null.
PlayListEntry* ComposeTransitions(LayerList& list, int32_t time, const win::RECT& area, const FrameBuffers& buffers);
/// Renders and blends the layers; returns the last object rendered, or null.
PlayListEntry* ComposeLayers(LayerList& list, int32_t time, const win::RECT& area, const FrameBuffers& buffers);

/// Draws the picture of one object at `position` into `buffers.frame` and
/// presents it (object previews while editing).
void DrawObjectPicture(PlayListEntry* object, int32_t position, FramePresenter* presenter, const win::RECT& rect,
    const FrameBuffers& buffers, int32_t flags);

/// The rotate command of picture and video objects: for an object whose
/// source is a video or a picture, turns its picture a quarter turn
/// clockwise, frees the source's decoded picture so that it is decoded again
/// turned, renders `project` at the object's start, marks the object for
/// redraw and redraws the project's dirty track views, takes an undo copy
/// and counts the change. Nothing for other objects.
void RotatePictureObject(PlayListEntry* object, ProjektInfo* project);

bool IsVisualObject(const PlayListEntry* object);
bool HasTransition(const PlayListEntry* object);
PlayListEntry* FindVisualObjectByGroup(int32_t groupId);
bool IsLastTrack(const ProjektInfo* project, int32_t trackIndex);

/// The picture-shown flag of a project (its last drawn frame held a picture).
bool PictureShown(const ProjektInfo* project);

/// A deep copy of a 24-bit packed picture as a top-down QImage.
QImage FrameToQImage(const PackedDIB* frame);

/// Registers the renderer with the engine (its RenderVideoFrame).
void RegisterVideoServices();

} // namespace vistrel
