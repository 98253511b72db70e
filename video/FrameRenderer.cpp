/*
 * Composes a project's picture at one time from its tracks and hands it to a presenter.
 * ComposeFrame collects the entries playing at that time, lets ComposeTransitions melt each
 * transition and its neighbours into one picture, then has ComposeLayers stack what is left.
 * Transitions must come first, because their mix may stay in the frame buffer as the bottom layer.
 * RenderVideoFrame chooses the display target and holds the render lock throughout. A set of shown
 * projects decides when a black frame is due, and a service object at the end offers these
 * operations to the engine.
 */
#include "video/FrameRenderer.h"
#include "video/restoration/Video.h"
#include "video/fullscreen/FullScreenPlayer.h"
#include "video/fullscreen/FullScreenSetup.h"
#include "video/transitions/StoryboardTransitionCopies.h"
#include "video/transitions/TransitionCommands.h"
#include "video/transitions/TransitionDrop.h"
#include "video/transitions/TransitionFile.h"
#include "editing/SlideshowOperations.h"
#include "video/monitor/MediaPreview.h"
#include "video/titles/TitleService.h"
#include "video/titleeditor/EditTitle.h"
#include "video/titles/TitlePresetDialog.h"
#include "platform/ui/KeyTracker.h"

#include <QApplication>

#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/projects/Undo.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"
#include "imaging/FastMem.h"
#include "imaging/ObjectPictures.h"
#include "imaging/PictureProjects.h"
#include "imaging/SubPixelPlacement.h"
#include "video/BlendLayer.h"
#include "video/LayerRendering.h"
#include "video/PictureClipping.h"
#include "video/RenderServices.h"
#include "video/SourcePosition.h"
#include "video/StillTitleLayer.h"
#include "video/StopWatch.h"
#include "video/VideoFields.h"
#include "video/monitor/VideoMonitor.h"
#include "video/restoration/PictureRestoration.h"
#include "video/transitions/PlugInTransition.h"
#include "video/transitions/VideoEffectPlugIn.h"
#include "video/transitions/VideoFxHost.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_set>

namespace vistrel {

namespace {

constexpr int32_t kTrackMuteBit = 0x1;
constexpr int32_t kTrackSoloBit = 0x4;

DisplayTargets s_defaultTargets;
DisplayTargets* s_targets = nullptr;

// The projects whose last presented frame had something to wipe away, a picture or a time code.
// ComposeFrame alone changes the set; the pointers serve as keys and are not followed.
std::unordered_set<const ProjektInfo*>& ShownProjects()
{
    static std::unordered_set<const ProjektInfo*> shown;
    return shown;
}

// The frame-rate read-out: ten frame intervals per measurement.
int32_t s_rateCounter = 0;
int64_t s_rateStart = 0;

void FrameRateReadOut()
{
    // The first call starts the clock, the next nine count up to 10, and the eleventh measures.
    // Ten intervals in 0.4 seconds read as 25.0. The call after that starts a new clock, so the
    // interval between two measurements is left out.
    if (s_rateCounter == 0) {
        s_rateStart = PerformanceCounter();
        s_rateCounter = 1;
    } else if (s_rateCounter < 10) {
        ++s_rateCounter;
    } else {
        int64_t const elapsed = PerformanceCounter() - s_rateStart;
        VideoPerformanceTexts& texts = TheVideoPerformanceTexts();
        // The elapsed test keeps the division below from running with zero.
        if (texts.created && elapsed > 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%4.1f", 10.0 * double(PerformanceFrequency()) / double(elapsed));
            texts.frameRate = text;
        }
        s_rateCounter = 0;
    }
}

int32_t Kind(const PlayListEntry* object) { return SourceKind(object); }

bool IsPlugInEffect(const PlayListEntry* object) { return Kind(object) & kSampleVisualEffect; }

void ClearPixels(PackedDIB* dib, uint8_t value = 0)
{
    // Clears the padding bytes of the rows as well and leaves the header alone. The height has to
    // be positive, as the byte count is taken from it directly.
    if (dib)
        std::memset(PackedDIBPixels(dib), value, size_t(DIBRowStride(DIBWidth(dib), DIBBitCount(dib)) * DIBHeight(dib)));
}

void CopyPicture(PackedDIB* destination, const PackedDIB* source, int32_t bytes)
{
    // Copies from the header on, so the destination takes over the source's dimensions; both
    // blocks must be at least `bytes` long.
    if (destination && source && bytes > 0)
        FastMemCopy(destination, source, size_t(bytes));
}

void FreeNodes(LayerList& list)
{
    // The nodes own their prepared pictures, so clearing the list without this would leak them.
    for (LayerNode& node : list)
        FreeFrameDIB(node.prepared);
    list.clear();
}

// Renders a transition neighbour into `buffer`; true when it was an object.
// `finished` as for RenderObjectLayer.
bool RenderTransitionNeighbour(const LayerNode* neighbour, int32_t time, const win::RECT& area, PackedDIB* buffer,
    int32_t bufferSize, const PlacedRows* finished = nullptr)
{
    if (!buffer)
        return false;
    if (!neighbour) {
        // A side without a neighbour is black, so the transition comes out of black or goes into
        // it.
        ClearPixels(buffer);
        return false;
    }
    if (neighbour->prepared) {
        // An already mixed picture is only copied. The false result keeps the caller from naming
        // this node's object as the one last rendered.
        CopyPicture(buffer, neighbour->prepared, bufferSize);
        return false;
    }
    PlayListEntry* object = neighbour->object;
    win::RECT clip { 0, 0, DIBWidth(buffer), DIBHeight(buffer) };
    RenderObjectLayer(object->sourceProjekt, neighbour->track, object, ObjectSourcePosition(object, time), time, 0,
        area, buffer, nullptr, &clip, 0, finished);
    // True tells that an object was asked to render, not that it gave a picture.
    return true;
}

// A layer's rows added into the frame as they come from the placement,
// where the blend adds them (the clip the placement has set by then).
struct AddedRows {
    PackedDIB* frame = nullptr;
    const win::RECT* clip = nullptr;
    int32_t added = 0;
};

void AddPlacedRow(void* context, uint8_t* row, int32_t memoryRow)
{
    auto& added = *static_cast<AddedRows*>(context);
    AddLayerRow(added.frame, row, memoryRow, added.clip);
    // The count lets ComposeLayers tell a layer that was added completely from one whose rows were
    // not handed over.
    ++added.added;
}

// Picture B's rows mixed over the matte as they come from the placement.
struct MatteRowsMix {
    ScaledMatteRows* rows = nullptr;
    int32_t mixed = 0;
};

void MixMatteRow(void* context, uint8_t*, int32_t memoryRow)
{
    auto& mix = *static_cast<MatteRowsMix*>(context);
    mix.rows->MixRow(memoryRow);
    // Compared with the frame height afterwards to learn whether the whole mix is already done.
    ++mix.mixed;
}

// The neighbour of node `index` in `direction` (+1 forwards, -1 backwards),
// or -1.
int32_t FindTransitionNeighbour(const LayerList& list, int32_t index, int32_t direction)
{
    auto usable
        = [](const LayerNode& n) { return n.prepared || n.inFrame || (n.object && IsVisualObject(n.object)); };
    if (direction > 0) {
        // Forwards only the very next node counts; nothing is passed over on this side.
        int32_t const next = index + 1;
        return next < int32_t(list.size()) && usable(list[size_t(next)]) ? next : -1;
    }
    bool passedOver = false;
    int32_t groupId = 0;
    for (int32_t i = index - 1; i >= 0; --i) {
        const LayerNode& n = list[size_t(i)];
        // The empty node of a track with nothing playing ends the search, so a transition does not
        // reach through a gap to a picture further down.
        if (!n.object && !n.prepared && !n.inFrame)
            return -1;
        if (usable(n)) {
            // A picture right before the transition is taken whatever its group. Once a node has
            // been passed over, the picture must share that first node's group: picture (7), sound
            // (7), transition finds the picture, while picture (3), sound (7), transition gives
            // -1.
            if (!passedOver || (n.object && n.object->groupId == groupId))
                return i;
            return -1;
        }
        // The sound of a clip lies between a picture and its transition.
        if (!passedOver) {
            passedOver = true;
            groupId = n.object ? n.object->groupId : 0;
        }
    }
    return -1;
}

// A prepared picture left in the frame buffer gets a copy of its own before
// the buffer is used for anything else.
void MoveOutOfFrame(LayerList& list, const FrameBuffers& buffers)
{
    for (LayerNode& node : list)
        if (node.inFrame) {
            // The flag goes first, so a node whose copy fails is treated as an ordinary layer and
            // not as the owner of a buffer about to be overwritten.
            node.inFrame = false;
            PackedDIB* prepared = nullptr;
            if (CloneFrameDIB(prepared, buffers.frame))
                node.prepared = prepared;
        }
}

// The node that the layer composition puts into the frame first.
const LayerNode* FirstComposedNode(const LayerList& list)
{
    // This condition has to agree with what ComposeLayers counts as a layer; otherwise a picture
    // kept in the frame buffer would be drawn over before its turn.
    for (const LayerNode& node : list)
        if (node.object && (node.prepared || node.inFrame || IsVisualObject(node.object)))
            return &node;
    return nullptr;
}

} // namespace

bool IsVisualObject(const PlayListEntry* object)
{
    return object && (Kind(object) & (kSampleVideo | kSamplePicture | kSampleTitle));
}

bool HasTransition(const PlayListEntry* object) { return object && (VideoFlags(*object) & kVideoTransition); }

bool IsLastTrack(const ProjektInfo* project, int32_t trackIndex) { return trackIndex >= project->trackCount - 1; }

PlayListEntry* FindVisualObjectByGroup(int32_t groupId)
{
    // Group 0 stands for no group and must not match the many ungrouped entries.
    if (groupId == 0 || !Engine())
        return nullptr;
    // Goes through all slideshows in list order and takes the first hit. Only selected videos and
    // pictures qualify, not titles, and only the low 16 bits of the group are compared, so 0x10005
    // and 5 match.
    for (ListNode* p = FirstNode(&Engine()->slideshows); p; p = NextNode(p)) {
        auto* project = reinterpret_cast<ProjektInfo*>(p);
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
            auto* track = reinterpret_cast<SampleInfo*>(t);
            for (PlayListEntry* e = FirstTrackEntry(track); e; e = NextEntry(e))
                if ((e->flags & kEntrySelected) && (Kind(e) & (kSampleVideo | kSamplePicture))
                    && uint16_t(e->groupId) == uint16_t(groupId))
                    return e;
        }
    }
    return nullptr;
}

bool PictureShown(const ProjektInfo* project) { return ShownProjects().count(project) != 0; }

bool CollectFrameLayers(ProjektInfo* project, int32_t time, LayerList* list)
{
    if (!list)
        return false;
    // The list is reused from frame to frame, so what an earlier call left is freed before
    // anything else. A null project then gives an empty list and still counts as success.
    FreeNodes(*list);
    if (!project)
        return true;
    bool solo = false;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        solo |= (reinterpret_cast<SampleInfo*>(t)->state & kTrackSoloBit) != 0;
    bool previousEmpty = false;
    int32_t index = 0;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t), ++index) {
        auto* track = reinterpret_cast<SampleInfo*>(t);
        // One solo track anywhere silences the others, and a solo track is shown even when it is
        // muted as well.
        bool const included = solo ? (track->state & kTrackSoloBit) : !(track->state & kTrackMuteBit);
        if (included) {
            RenderHostService().CalcTrackCrossfades(track);
            // An entry plays from its start up to but not including its end: of two entries 100 to
            // 200 and 200 to 300, only the second is collected at 200.
            bool any = false;
            // Every node: the attached transition objects that the play
            // list walk skips are layers too.
            for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n))
                if (PlayListEntry* e = AsEntry(n); e->start <= time && time < e->end) {
                    list->push_back({ track, index, e, nullptr });
                    any = true;
                }
            // A track with nothing to show leaves one empty node as a gap for the transition
            // search. Empty tracks in a row share a single node.
            if (!any && !previousEmpty)
                list->push_back({ track, index, nullptr, nullptr });
            previousEmpty = !any;
        }
        RenderEffects().ReleaseTransitionState(track, time, false);
        if (!included && !IsLastTrack(project, index) && NextNode(t))
            RenderEffects().ReleaseTransitionState(reinterpret_cast<SampleInfo*>(NextNode(t)), time, true);
    }
    bool anyPicture = false;
    for (const LayerNode& node : *list)
        anyPicture |= IsVisualObject(node.object) && !IsPlugInEffect(node.object);
    // Plug-in effects and sounds alone make no picture. The emptied list tells ComposeFrame so. No
    // node has a prepared picture yet, so there is nothing to free.
    if (!anyPicture)
        list->clear();
    return true;
}

PlayListEntry* ComposeTransitions(LayerList& list, int32_t time, const win::RECT& area, const FrameBuffers& buffers)
{
    PlayListEntry* result = nullptr;
    for (int32_t i = 0; i < int32_t(list.size()); ++i) {
        PlayListEntry* object = list[size_t(i)].object;
        if (!object || !(IsPlugInEffect(object) || HasTransition(object)))
            continue;
        int32_t const a = FindTransitionNeighbour(list, i, -1);
        int32_t const b = FindTransitionNeighbour(list, i, +1);
        // The frame buffer is about to receive picture A, so the mix of an earlier transition
        // moves into its node first. From there it can serve as A itself, which is how transitions
        // chain. No node is added or removed, so a and b stay valid.
        MoveOutOfFrame(list, buffers);
        if (RenderTransitionNeighbour(a >= 0 ? &list[size_t(a)] : nullptr, time, area, buffers.frame, buffers.bufferSize))
            result = list[size_t(a)].object;
        LayerNode& node = list[size_t(i)];
        bool const matteKind = !IsPlugInEffect(object) && buffers.transition;
        // The transition object's own media is the matte. When it is only
        // its picture scaled to the frame, the mix reads the picture and
        // scales what it needs of it; when the matte is a video's frame and
        // picture B a photo (their pictures kept apart, so that placing B
        // cannot drop the matte's), each of B's rows is mixed as soon as it
        // is placed, while it is in the cache.
        int32_t const position = ObjectSourcePosition(object, time);
        const PackedDIB* matte = nullptr;
        bool matteFetched = false;
        std::optional<ScaledMatteRows> matteRows;
        MatteRowsMix mix;
        PlacedRows const mixRows { &MixMatteRow, &mix };
        const LayerNode* neighbourB = b >= 0 ? &list[size_t(b)] : nullptr;
        if (matteKind && (Kind(object) & kSampleVideo) && neighbourB && !neighbourB->prepared && neighbourB->object
            && (Kind(neighbourB->object) & kSamplePicture)
            && !(Kind(neighbourB->object) & (kSampleVideo | kSampleTitle))) {
            // Fetched before picture B is placed, since the mixing of B's rows already reads it.
            matte = WholeLayerScaleSource(
                object->sourceProjekt, node.track, object, position, time, area, buffers.transition, 0);
            // Set even when no matte was found, so that the branch below does not ask a second
            // time.
            matteFetched = true;
            if (matte && ScaledMatteRowsFor(buffers.frame, buffers.layer, matte, object, matteRows))
                mix.rows = &*matteRows;
        }
        // A goes into the frame buffer, B into the layer buffer. When B is an object it becomes
        // the result in place of A.
        if (RenderTransitionNeighbour(neighbourB, time, area, buffers.layer, buffers.bufferSize,
                mix.rows ? &mixRows : nullptr))
            result = list[size_t(b)].object;
        // Without neighbours there is nothing to mix. The node is not marked as a finished picture
        // and is left to ComposeLayers.
        if (a < 0 && b < 0)
            continue;
        if (IsPlugInEffect(object)) {
            PlugInTransitionStep const step { node.track, time };
            BlendLayer(buffers.frame, buffers.layer, nullptr, nullptr, &step, object, nullptr);
        } else if (buffers.transition) {
            if (!matteFetched)
                matte = WholeLayerScaleSource(
                    object->sourceProjekt, node.track, object, position, time, area, buffers.transition, 0);
            if (matte) {
                // The effects keep the pixels; they still set the blend's alpha.
                win::RECT clip { 0, 0, DIBWidth(buffers.transition), DIBHeight(buffers.transition) };
                RenderEffects().ApplyObjectPictureEffects(
                    buffers.transition, nullptr, area, &clip, object, node.track, time, 0, 0);
            }
            bool const mixed = mix.rows && mix.mixed == DIBHeight(buffers.frame);
            // Three ways in rising cost: rows already mixed while B was placed, a blend that
            // scales the matte as it reads it, and finally the matte rendered in full into the
            // transition buffer and blended from there. The count must cover the whole height for
            // the first way to stand.
            if (!mixed && (!matte || !BlendOverScaledMatte(buffers.frame, buffers.layer, matte, object))) {
                ClearPixels(buffers.transition);
                RenderObjectLayer(object->sourceProjekt, node.track, object, position, time, 0, area,
                    buffers.transition, nullptr, nullptr, 0);
                BlendLayer(buffers.frame, buffers.layer, nullptr, buffers.transition, nullptr, object, nullptr);
            }
        }
        // From here this node stands for A, B and the transition together. It is marked before the
        // erasures, which shift the elements the reference points into.
        node.inFrame = true;
        // Remove B first so that A's index stays valid.
        if (b >= 0) {
            FreeFrameDIB(list[size_t(b)].prepared);
            list.erase(list.begin() + b);
        }
        if (a >= 0) {
            FreeFrameDIB(list[size_t(a)].prepared);
            list.erase(list.begin() + a);
            // Removing A moves the current node down by one. In A, T, B, C with i = 1 the list
            // becomes T, C; i drops to 0 and the loop's increment lands on C.
            --i;
        }
    }
    // The layers start from the frame buffer's picture only when the
    // transition's picture comes first.
    const LayerNode* first = FirstComposedNode(list);
    // With another layer below, ComposeLayers would draw that one into the frame buffer first and
    // destroy the mix, so the mix gets its own copy.
    if (!first || !first->inFrame)
        MoveOutOfFrame(list, buffers);
    return result;
}

PlayListEntry* ComposeLayers(LayerList& list, int32_t time, const win::RECT& area, const FrameBuffers& buffers)
{
    PlayListEntry* top = nullptr;
    // Counts the layers met so far; the first is written into the frame buffer, later ones are
    // blended over it.
    int32_t n = 0;
    bool direct = false;
    int32_t const W = buffers.frame ? DIBWidth(buffers.frame) : 0;
    int32_t const H = buffers.frame ? DIBHeight(buffers.frame) : 0;
    for (LayerNode& node : list) {
        // Renewed for each node, because the placement of one layer narrows it and the next must
        // start from the full frame.
        win::RECT clip { 0, 0, W, H };
        PlayListEntry* object = node.object;
        if (!object)
            continue;
        if (node.inFrame) {
            // Left in the frame buffer as the first layer.
            ++n;
            continue;
        }
        if (node.prepared) {
            ++n;
            if (n == 1) {
                CopyPicture(buffers.frame, node.prepared, buffers.bufferSize);
            } else {
                CopyPicture(buffers.layer, node.prepared, buffers.bufferSize);
                // The picture already contains its transition, so the blend must not act on the
                // object's flags again. They belong to the play list entry and are put back right
                // after.
                uint32_t const saved = VideoFlags(*object);
                VideoFlags(*object) = 0;
                BlendLayer(buffers.frame, buffers.layer, nullptr, nullptr, nullptr, object, &clip);
                VideoFlags(*object) = saved;
            }
            continue;
        }
        if (!IsVisualObject(object))
            continue;
        ++n;
        int32_t const position = ObjectSourcePosition(object, time);
        // Set only for objects rendered here. When the mixes are all there is, the result stays
        // null and ComposeFrame keeps the object named by ComposeTransitions.
        top = object;
        bool const title = Kind(object) & kSampleTitle;
        // The bottom layer goes straight into the frame buffer, which saves a blend. A title
        // cannot, as it needs a background to be blended over.
        if (n == 1 && !title) {
            // A layer that finds no source must not show the last frame's
            // pixels.
            if (!RenderObjectLayer(object->sourceProjekt, node.track, object, position, time, 1, area, buffers.frame,
                    buffers.mask, &clip, 0))
                ClearPixels(buffers.frame);
            direct = true;
            continue;
        }
        // The background under a bottom title follows its key colour flag: white with the white
        // key, else black.
        if (n == 1)
            ClearPixels(buffers.frame, (VideoFlags(*object) & kVideoWhiteKey) ? 0xFF : 0x00);
        // A still title is drawn once and blended from its kept layer.
        const PackedDIB* keptLayer = nullptr;
        const PackedDIB* keptMask = nullptr;
        const std::vector<MaskRun>* keptRuns = nullptr;
        if (title
            && StillTitleLayer(object->sourceProjekt, node.track, object, position, time, n, area, buffers, clip,
                keptLayer, keptMask, keptRuns)) {
            // A true result with no kept layer means that the title has nothing to show now; it is
            // finished all the same and is not rendered again below.
            if (keptLayer)
                BlendLayer(buffers.frame, keptLayer, keptMask, nullptr, nullptr, object, &clip, keptRuns);
            continue;
        }
        // A layer whose source gives no picture is not blended: the layer
        // buffer still holds an earlier layer. A layer the blend adds to
        // the frame is added row by row as it is placed, while each row is
        // in the cache, when the placement hands its rows over.
        AddedRows added { buffers.frame, &clip };
        PlacedRows const addRows { &AddPlacedRow, &added };
        // Rows can be added directly only when the layer buffer has the frame's exact size, since
        // a row's number is then the same in both.
        bool const adds = BlendAddsLayer(*object, buffers.mask)
            && DIBWidth(buffers.layer) == W && DIBHeight(buffers.layer) == H;
        // With all H rows added during the placement a further blend would add the layer twice.
        // When the placement handed over no rows, the count is 0 and the normal blend does the
        // work.
        if (RenderObjectLayer(object->sourceProjekt, node.track, object, position, time, n, area, buffers.layer,
                buffers.mask, &clip, 0, adds ? &addRows : nullptr)
            && !(adds && added.added == H))
            BlendLayer(buffers.frame, buffers.layer, buffers.mask, nullptr, nullptr, object, &clip);
    }
    // A single layer drawn directly needed no blend, so the mix time of an earlier frame must not
    // stay on display.
    if (n == 1 && direct)
        VideoStopWatch(VideoStage::Mix).Reset();
    return top;
}

PackedDIB* ComposeFrame(ProjektInfo* project, int32_t time, FramePresenter* presenter, const win::RECT& rect,
    const FrameBuffers& buffers, CGraphicBuffers* overlay)
{
    static const VideoStage kAccumulated[]
        = { VideoStage::PrepareGBuff, VideoStage::FrameRead, VideoStage::Decompress, VideoStage::MoveZoomRot,
              VideoStage::DoSingleFX };
    CStopWatch& whole = VideoStopWatch(VideoStage::DrawBmpAvi);
    whole.Start();
    // These stages can run several times in one frame, once for each layer, and are summed up
    // until EndAccumulate. The two loops must enclose all the rendering.
    for (VideoStage stage : kAccumulated)
        VideoStopWatch(stage).BeginAccumulate();
    RenderHostService().UpdateTransportDisplay(project, time);
    FrameRateReadOut();

    // Kept for each thread, so that its storage is reused between frames and two rendering threads
    // do not share nodes. The pictures are freed before returning.
    thread_local LayerList list;
    CollectFrameLayers(project, time, &list);
    win::RECT const area { 0, 0, buffers.frame ? DIBWidth(buffers.frame) : 0,
        buffers.frame ? DIBHeight(buffers.frame) : 0 };
    PlayListEntry* top = nullptr;
    // Both buffers are needed, as layers are drawn beside the frame before they are blended in.
    // Without them `top` stays null and no picture is presented.
    if (buffers.frame && buffers.layer) {
        top = ComposeTransitions(list, time, area, buffers);
        // The topmost object drawn as a layer takes precedence over a transition's neighbour. Its
        // source project goes to the presenter with the frame.
        if (PlayListEntry* last = ComposeLayers(list, time, area, buffers))
            top = last;
    }
    bool const timeCodeOn = Settings().TimeWindowFlags & kTimeCodeOn;
    if (!list.empty() && top) {
        if (presenter) {
            // Drawn before presenting, so that the time code is in place when the frame goes out.
            if (overlay)
                overlay->DrawTimeCode(project, &rect, time);
            StageTimer paint(VideoStage::PaintVideo);
            presenter->PresentFrame(buffers.frame, rect, top->sourceProjekt);
        }
        // Noted without a presenter too; the next empty frame then clears the buffer once.
        ShownProjects().insert(project);
    } else if (buffers.frame && (PictureShown(project) || timeCodeOn)) {
        // A black frame once when the picture goes, and on every call while
        // the time code shows.
        ClearPixels(buffers.frame);
        if (presenter) {
            if (overlay)
                overlay->DrawTimeCode(project, &rect, time);
            StageTimer paint(VideoStage::PaintVideo);
            presenter->PresentFrame(buffers.frame, rect, nullptr);
        }
        // While the time code shows, the project stays in the set. After it is switched off one
        // more call still gets here, wipes the last digits with a black frame and removes the
        // project; the calls after that leave the buffer alone.
        if (timeCodeOn)
            ShownProjects().insert(project);
        else
            ShownProjects().erase(project);
    }
    FreeNodes(list);
    for (VideoStage stage : kAccumulated)
        VideoStopWatch(stage).EndAccumulate();
    whole.Stop();
    return buffers.frame;
}

PackedDIB* ComposeFrameToTarget(ProjektInfo* project, int32_t time, FramePresenter* presenter,
    const win::RECT& rect, CGraphicBuffers* buffers)
{
    if (!buffers)
        return nullptr;
    // The same object supplies the pixel buffers and draws the time code over them.
    return ComposeFrame(project, time, presenter, rect, buffers->Buffers(), buffers);
}

DisplayTarget DisplayTargets::GetDisplayTarget() { return {}; }

bool DisplayTargets::ReleaseDisplayTarget(const DisplayTarget& target)
{
    return target.kind == kTargetNone || target.kind == kTargetRestorationPlayer || target.kind == kTargetMonitor;
}

// Registering null brings the built-in default back. The registered object is not owned and must
// outlive its registration.
DisplayTargets& Targets() { return s_targets ? *s_targets : s_defaultTargets; }
void RegisterDisplayTargets(DisplayTargets* targets) { s_targets = targets; }

PackedDIB* RenderVideoFrame(ProjektInfo* project, int32_t time)
{
    // Held from choosing the target to releasing it, so the target's buffers are not drawn into by
    // two renderings at once.
    win::CriticalSectionGuard guard(RenderLock());
    DisplayTarget target = Targets().GetDisplayTarget();
    // The restoration preview player that plays along with the main
    // window's playback comes before the monitor.
    if (target.kind != kTargetDiscPreview)
        if (CVideo* player = CurrentPreviewPlayer(); player && player->HasRenderTarget()) {
            // The target fetched first goes back before it is replaced, so that the release at the
            // end, which then concerns the player, leaves neither of them held.
            Targets().ReleaseDisplayTarget(target);
            win::RECT const rect = player->Rect();
            // The player's rectangle is moved to the origin: 100, 50, 420, 230 becomes 0, 0, 320,
            // 180. The player acts as presenter and as buffers.
            target = { kTargetRestorationPlayer, player, { 0, 0, rect.right - rect.left, rect.bottom - rect.top },
                player };
        }
    PackedDIB* frame = nullptr;
    // Depends on the order of the target kinds: those from the monitor to the disc preview can be
    // drawn to, any other gives a null frame.
    if (target.kind >= kTargetMonitor && target.kind <= kTargetDiscPreview)
        frame = ComposeFrameToTarget(project, time, target.presenter, target.rect, target.buffers);
    Targets().ReleaseDisplayTarget(target);
    return frame;
}

void RenderCurrentFrame(ProjektInfo* project)
{
    if (project && project->kind == kProjektSlideshow)
        RenderVideoFrame(project, project->markedRange.start);
}

void DrawObjectPicture(PlayListEntry* object, int32_t position, FramePresenter* presenter, const win::RECT& rect,
    const FrameBuffers& buffers, int32_t flags)
{
    // During playback the frame buffer belongs to the running picture, so a single object is not
    // drawn over it.
    if (RenderHostService().Playing() || rect.right <= rect.left || rect.bottom <= rect.top || !object || !buffers.frame)
        return;
    // For the sound of a clip the selected picture or video of the same group is drawn in its
    // place.
    if (!IsVisualObject(object))
        if (PlayListEntry* visual = FindVisualObjectByGroup(object->groupId))
            object = visual;
    // A title's position counts from its own start, that of other objects from the start of their
    // source. With start 5000, source start 1000 and position 1500 a title gets time 6500, a video
    // 5500.
    int32_t const time = (Kind(object) & kSampleTitle) ? position + object->start
                                                      : position + object->start - object->sourceStart;
    if (!IsVisualObject(object))
        return;
    win::RECT const area { 0, 0, DIBWidth(buffers.frame), DIBHeight(buffers.frame) };
    RenderObjectLayer(object->sourceProjekt, nullptr, object, ObjectSourcePosition(object, time), time, 0, area,
        buffers.frame, nullptr, nullptr, flags);
    if (presenter)
        presenter->PresentFrame(buffers.frame, rect, object->sourceProjekt);
}

void RotatePictureObject(PlayListEntry* object, ProjektInfo* project)
{
    if (!object || !(Kind(object) & (kSampleVideo | kSamplePicture)))
        return;
    RotateObjectClockwise(object);
    // The project's picture is dropped after the rotation and before the drawing, so that the
    // frame is not made from the picture as it was before the turn.
    FreeProjectPicture(object->sourceProjekt);
    RenderVideoFrame(project, object->start);
    object->flags |= kEntryChanged;
    Shell().RedrawDirtyTrackViews(project);
    // Without a project the object is still rotated, but there is no undo step and no change to
    // count.
    if (project) {
        CreateUndoProjekt(project);
        ++project->changeCounter;
    }
}

QImage FrameToQImage(const PackedDIB* frame)
{
    if (!frame || DIBBitCount(frame) != 24 || DIBWidth(frame) <= 0 || DIBHeight(frame) <= 0)
        return {};
    int32_t const w = DIBWidth(frame), h = DIBHeight(frame);
    int64_t const stride = DIBRowStride(w, 24);
    QImage image(w, h, QImage::Format_BGR888);
    // The bitmap's rows run from bottom to top, the image's from top to bottom: with 4 rows, image
    // row 0 comes from bitmap row 3. Only the w * 3 pixel bytes are copied, because the two sides
    // may pad their rows differently. Both store blue first, so no bytes are swapped.
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), PackedDIBPixels(frame) + (h - 1 - y) * stride, size_t(w) * 3);
    return image;
}

namespace {

class RendererVideoService : public TitleVideoService {
public:
    // The namespace must be written out here and in the members below that share a function's
    // name; without it the member would call itself.
    void RenderVideoFrame(ProjektInfo* project, int32_t position) override { vistrel::RenderVideoFrame(project, position); }
    void RotatePictureObject(PlayListEntry* object, ProjektInfo* project) override
    {
        vistrel::RotatePictureObject(object, project);
    }
    void ShowObjectFrameInMonitor(PlayListEntry* object, int32_t sourcePosition) override
    {
        DrawObjectPreview(object, sourcePosition, 0);
    }
    void ApplyPictureClipping(PlayListEntry* object, ProjektInfo* project, int32_t index) override
    {
        OnClippingCommand(object, project, index);
    }
    void CenterObjectClipping(PlayListEntry* object, double factor) override
    {
        vistrel::CenterObjectClipping(object, factor);
    }
    bool IsPictureClippingActive(const PlayListEntry* object, int32_t index) override
    {
        return OnUpdateClippingCommand(object, index);
    }
    int32_t ApplyTransitionFile(ProjektInfo* slideshow, PlayListEntry* target, const std::string& path,
        int32_t typeId) override
    {
        return ApplyDroppedTransitionFile(slideshow, target, path, typeId);
    }

    void InitVideoFxCall(void* block) override
    {
        // The interface passes the plug-in call block as an untyped pointer. It has to point to a
        // VideoFxCall, as the casts here and in the next members rely on it; null is ignored.
        if (block)
            vistrel::InitVideoFxCall(*static_cast<VideoFxCall*>(block));
    }
    void CopyVideoFxPlugInData(void* destination, const void* source) override
    {
        if (destination && source)
            CopyInstanceData(*static_cast<VideoFxCall*>(destination), *static_cast<const VideoFxCall*>(source));
    }
    void ReadVideoFxPlugInData(void* block, std::span<const uint8_t> blob) override
    {
        if (block)
            SetInstanceData(*static_cast<VideoFxCall*>(block), blob);
    }
    std::vector<uint8_t> VideoFxPlugInDataBytes(const void* block) override
    {
        return block ? InstanceDataBytes(*static_cast<const VideoFxCall*>(block)) : std::vector<uint8_t>();
    }
    void FreeVideoFxPlugInData(void* block) override
    {
        if (block)
            FreeInstanceData(*static_cast<VideoFxCall*>(block));
    }
    void ReleaseVideoFxObject(PlayListEntry& entry) override { ReleaseObjectEffectPlugIn(entry); }
    ProjektInfo* LoadVideoEffectPlugIn(const std::string& path, ProjektInfo* slideshow) override
    {
        return vistrel::LoadVideoEffectPlugIn(path, slideshow);
    }
    void ReleaseVideoEffectProjekt(ProjektInfo& project) override { vistrel::ReleaseVideoEffectProjekt(project); }
    void PreviewSelectedObject(ProjektInfo* project) override { vistrel::PreviewSelectedObject(project); }
    bool AdvanceMediaPreview() override
    {
        // The key is asked first and on each call, whichever window is in front, but Escape ends
        // the preview only while a window of the program is active.
        bool const escape = ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE) && QApplication::activeWindow();
        return vistrel::AdvanceMediaPreview(MediaPreviewClockMs(), escape);
    }
    bool EditTitle(ProjektInfo* project, PlayListEntry* object) override
    {
        // The result tells whether the object is a title at all, not whether the user changed
        // anything.
        if (!object || !object->sourceTrack || !(object->sourceTrack->sampleFlags & kSampleTitle))
            return false;
        EditTitleObject(object, project);
        // Passes the address of the local pointer, so a title removed here changes only this copy
        // and not the caller's pointer.
        RemoveDiscardedTitle(&object, project);
        return true;
    }
    bool OpenPictureRestoration(ProjektInfo* project, PlayListEntry* object) override
    {
        return vistrel::OpenPictureRestoration(project, object);
    }
    bool SaveTitlePreset(ProjektInfo*, PlayListEntry* object) override
    {
        if (!object || !object->sourceTrack || !(object->sourceTrack->sampleFlags & kSampleTitle))
            return false;
        SaveTitleAsPresetWithDialog(object, nullptr, nullptr);
        return true;
    }
    bool TransitionCommand(ProjektInfo* slideshow, PlayListEntry* object, uint32_t id) override
    {
        return RunTransitionCommand(slideshow, object, id);
    }
    void PlaySlideshowFullScreen(ProjektInfo* project) override
    {
        vistrel::PlaySlideshowFullScreen(project);
        GiveMonitorItsFrameBack();
    }
    int32_t SetupFullScreenDisplay() override { return vistrel::SetupFullScreenDisplay(); }
};

} // namespace

void RegisterVideoServices()
{
    // Static, because the engine keeps using the registered address after this function has
    // returned.
    static RendererVideoService service;
    RegisterVideoService(&service);
    SetTransitionFileWriter(&WriteTransitionFile);
    RegisterStoryboardTransitionCopies();
    RegisterPlugInLayerEffects();
}

} // namespace vistrel
