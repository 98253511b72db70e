/*
 * Plays a video-effect transition step by step in the monitor and returns when the steps are done
 * or Escape ends them. PreviewTransitionInMonitor first decides whether the remembered object
 * overlaps a picture on its own or an adjacent track. If so, each step finds and renders the
 * pictures around it and uses the object's own call record; if not, dummy pictures and a temporary
 * record take their place. Either way one picture goes into the monitor's frame buffer and the
 * other into its layer buffer, the plug-in is called, and the frame buffer is presented.
 */
#include "video/transitions/TransitionPreview.h"

#include "engine/core/Lists.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"
#include "platform/ui/KeyTracker.h"
#include "platform/win/Sync.h"
#include "video/FrameRenderer.h"
#include "video/LayerGeometry.h"
#include "video/LayerRendering.h"
#include "video/SourcePosition.h"
#include "video/monitor/MediaPreview.h"
#include "video/monitor/VideoMonitor.h"
#include "video/transitions/EffectObjectPicture.h"
#include "video/transitions/PlugInTransition.h"
#include "video/transitions/VideoEffectPlugIn.h"
#include "video/transitions/VideoFxHost.h"

#include <QApplication>

#include <cstring>
#include <memory>

namespace vistrel {

namespace {

    constexpr int32_t kPictureKinds = kSampleVideo | kSamplePicture | kSampleTitle;

    // The source project is required as well as the track flags, because RenderSide hands it to
    // the layer renderer.
    bool IsPictureObject(const PlayListEntry* e)
    {
        return e && e->sourceTrack && (e->sourceTrack->sampleFlags & kPictureKinds) && e->sourceProjekt;
    }

    // The tracks of the object's slideshow by index (-1 when `track` is not
    // one of them).
    int32_t TrackIndexIn(const ProjektInfo* project, const SampleInfo* track)
    {
        for (int32_t i = 0; project && i < project->trackCount; ++i)
            if (TrackAt(project, i) == track)
                return i;
        return -1;
    }

    // The first picture object of `track` (from its end when `fromEnd`)
    // that covers `position`.
    PlayListEntry* CoveringPicture(SampleInfo* track, int32_t position, bool fromEnd)
    {
        if (!track)
            return nullptr;
        ListNode* n = FirstNode(&track->playList);
        // In an empty list tailPred leads back to the header, which is no entry and must not reach
        // AsEntry.
        if (fromEnd && n)
            n = IsHeader(track->playList.tailPred, &track->playList) ? nullptr : track->playList.tailPred;
        for (; n; n = fromEnd ? PrevNode(n) : NextNode(n)) {
            PlayListEntry* e = AsEntry(n);
            // Both ends count as covered, so at a position where one object ends and the next
            // starts, either can match and the search direction decides.
            if (IsPictureObject(e) && e->start <= position && position <= e->end)
                return e;
        }
        return nullptr;
    }

    bool Within(int32_t value, const PlayListEntry& e) { return value >= e.start && value <= e.end; }

    // Whether `track` holds a picture object that the transition object
    // overlaps (its start or its end within the other's range).
    bool OverlapsPicture(const SampleInfo* track, const PlayListEntry& object)
    {
        if (!track)
            return false;
        for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n)) {
            const PlayListEntry* e = AsEntry(n);
            // The transition object can sit in the very list being searched, so it is skipped and
            // cannot count as its own overlapping picture.
            if (e != &object && IsPictureObject(e) && (Within(object.start, *e) || Within(object.end, *e)))
                return true;
        }
        return false;
    }

    struct Around {
        PlayListEntry* object = nullptr;
        SampleInfo* track = nullptr;
    };

    // Picture A and picture B at `position` around the transition on track
    // `index` of `show`.
    void FindPictures(ProjektInfo* show, int32_t index, int32_t position, Around& a, Around& b)
    {
        // Fills a side only while it is still empty, so the order of the calls below is the order
        // of preference. Track indexes outside the show are ignored, which lets the callers pass
        // index - 1 or index - 2 unchecked.
        auto tryTrack = [&](Around& side, int32_t i, bool fromEnd) {
            if (side.object || i < 0 || i >= show->trackCount)
                return;
            SampleInfo* t = TrackAt(show, i);
            if (PlayListEntry* e = CoveringPicture(t, position, fromEnd))
                side = { e, t };
        };
        // Picture A is searched from the front of the transition's own track and picture B from
        // its end. With objects 0 to 100 and 80 to 200 in that list order, position 90 gives the
        // first as A and the second as B. Where just one object covers the position, both searches
        // on this track find the same one.
        tryTrack(a, index, false);
        tryTrack(a, index - 1, true);
        for (int32_t i = index + 1; i < show->trackCount; ++i)
            tryTrack(a, i, false);
        tryTrack(a, index - 2, true);
        tryTrack(b, index, true);
        for (int32_t i = index + 1; i < show->trackCount; ++i)
            tryTrack(b, i, false);
    }

    // The dummy picture `name` scaled over the whole of `buffer`; the
    // buffer stays as it is when the picture is missing.
    void ScaleDummy(const char* name, PackedDIB* buffer)
    {
        ProjektInfo* project = DummyPictureProjekt(name);
        if (!project || !buffer)
            return;
        PackedDIB* picture = GetProjectPicture(project);
        // The project may have no decoded picture yet; it is then decoded here with its own
        // options.
        if (!picture)
            picture = DecodeProjectPicture(project, project->pictureOptions);
        if (!picture || DIBBitCount(picture) != 24)
            return;
        win::RECT rect { 0, 0, DIBWidth(buffer), DIBHeight(buffer) };
        ScaleIntoRect(buffer, nullptr, picture, nullptr, rect, false);
    }

    void RenderSide(const Around& side, int32_t position, PackedDIB* buffer)
    {
        // A side without a picture is painted black, since the buffer would otherwise still show
        // what an earlier step left in it.
        if (!side.object) {
            ScaleDummy("Black.bmp", buffer);
            return;
        }
        RenderObjectLayerFullFrame(side.object->sourceProjekt, side.track, side.object,
            ObjectSourcePosition(side.object, position), position, buffer);
    }

    // Deletes the record alone. Its instance data may belong to an object and is not freed here.
    struct CallDeleter {
        void operator()(VideoFxCall* call) const { delete call; }
    };

} // namespace

int32_t PreviewTransitionInMonitor(ProjektInfo* plugIn, SampleInfo* track)
{
    CGraphics* monitor = VideoMonitor();
    VideoFxEntry const entry = PlugInEntryOf(plugIn);
    if (!monitor || !entry)
        return 0;
    PackedDIB* const frame = monitor->Buffers().frame;
    PackedDIB* const layer = monitor->Buffers().layer;
    // Both buffers must have the same size: one region describes them both, and a result left in
    // the layer is copied over the frame byte for byte.
    if (!frame || !layer || DIBWidth(frame) != DIBWidth(layer) || DIBHeight(frame) != DIBHeight(layer))
        return 0;

    PlayListEntry* const object = PreviewObject();
    ProjektInfo* const show = track ? FindProjektOfTrack(track) : nullptr;
    int32_t const index = TrackIndexIn(show, track);
    bool real = false;
    // Looks at the track before, the track itself and the one after, stopping at the first
    // overlap. An unknown track (index -1) leaves the preview with the dummy pictures.
    if (object && index >= 0)
        for (int32_t i = index - 1; i <= index + 1 && !real; ++i)
            real = i >= 0 && i < show->trackCount && OverlapsPicture(TrackAt(show, i), *object);

    VideoFxCall* call = nullptr;
    std::unique_ptr<VideoFxCall, CallDeleter> dummyCall;
    if (real) {
        call = ObjectVideoFxCall(object);
        if (!call)
            return 0;
        AutoTransitionDirection(*object);
    } else {
        dummyCall.reset(new VideoFxCall {});
        InitVideoFxCall(*dummyCall);
        call = dummyCall.get();
        // The temporary record borrows the object's instance data, so the dummy pictures are shown
        // with that object's plug-in settings. Ownership stays with the object.
        if (object)
            if (VideoFxCall* own = ObjectVideoFxCall(object))
                call->instanceData = own->instanceData;
    }
    int32_t const steps = TransitionPreviewSteps(plugIn->name, real ? object : nullptr, plugIn->rate);
    win::RECT const region { 0, 0, DIBWidth(frame), DIBHeight(frame) };
    // Rows of 24-bit pixels are padded to a multiple of four bytes: a width of 101 gives 303 bytes
    // of pixels and 304 per row.
    int64_t const frameBytes = int64_t((int64_t(DIBWidth(frame)) * 3 + 3) & ~int64_t(3)) * DIBHeight(frame);

    // Called once per step with the step number and the matching position; returning false ends
    // the preview.
    int32_t const drawn = RunTransitionPreview(steps, real ? object : nullptr, [&](int32_t m, int32_t position) {
        {
            // The lock covers rendering, the plug-in call and the handover to the monitor. The
            // inner block ends before the repaint, so it is no longer held there.
            win::CriticalSectionGuard guard(RenderLock());
            if (real) {
                Around a, b;
                FindPictures(show, index, position, a, b);
                // As the slideshow renders it: direction 1 mixes the
                // earlier picture into the later one, direction 2 the other
                // way round.
                AutoTransitionDirection(*object);
                // FindPictures returns the sides by track and list order without regard to
                // direction, so they are exchanged here for every direction but 1.
                if (TransitionDirection(*object) != 1)
                    std::swap(a, b);
                RenderSide(a, position, frame);
                RenderSide(b, position, layer);
            } else {
                ScaleDummy("Dummy_A.bmp", frame);
                ScaleDummy("Dummy_B.bmp", layer);
            }
            VideoFxImages& images = SharedFxImages();
            FillFxImage(*images.a, frame, PackedDIBPixels(frame), region);
            FillFxImage(*images.b, layer, PackedDIBPixels(layer), region);
            // The output is the same memory as image A, so the plug-in overwrites its first input
            // while it renders.
            FillFxImage(*images.output, frame, PackedDIBPixels(frame), region);
            call->imageA = images.a;
            call->imageB = images.b;
            call->output = images.output;
            call->length = steps;
            call->position = m;
            // The record is reused for every step. Without this reset, a 2 from an earlier step
            // would make the copy below replace a frame that was rendered in place.
            call->resultFlag = 0;
            // The entry takes the address of a pointer to the record. A local copy is passed, so a
            // plug-in that changes the pointer does not change the one used in the next step.
            VideoFxCall* pointer = call;
            entry(kVideoFxRender, &pointer);
            // The output is the frame buffer: only a result reported in
            // image B lies elsewhere.
            if (call->resultFlag == 2)
                std::memcpy(PackedDIBPixels(frame), PackedDIBPixels(layer), size_t(frameBytes));
            monitor->PresentFrame(frame, monitor->VideoArea(), plugIn);
        }
        monitor->repaint();
        // The key is polled first and therefore at every step, whether or not a window of the
        // program is active.
        return !(ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE) && QApplication::activeWindow());
    });
    if (dummyCall)
        dummyCall->instanceData = nullptr; // the object's, not the preview's
    return drawn;
}

} // namespace vistrel
