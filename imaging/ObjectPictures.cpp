/*
 * Turns an object's settings into decode options and uses them to decode, fit or reopen the
 * picture held by its source project. Settings live in the PlayListEntry, while the picture and
 * alpha plane live in the ProjektInfo, so a change of settings means dropping both and decoding
 * again. Effects that need the whole picture take one path; other objects get a copy at display
 * size. On that second path the picture is fitted before the alpha plane, which takes its new size
 * from it.
 */
#include "imaging/ObjectPictures.h"

#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Memory.h"
#include "engine/core/Paths.h"
#include "engine/projects/Projects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/VideoService.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureFitting.h"
#include "imaging/PictureProjects.h"
#include "imaging/Scaling.h"
#include "platform/ByteOrder.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace vistrel {

namespace {

    // Switches are packed 32 to a word: key 10 is bit 10 of word 0, key 40 would be bit 8 of word
    // 1.
    bool Switched(const CFlagSet& set, int key) { return (set.GetWord(key / 32) >> (key % 32)) & 1; }

    bool FastScaling(const PlayListEntry* object) { return object && (object->scalingByte & kEntryScalingFast); }

    // A toolkit-made alpha plane follows the picture's new size.
    void FitAlphaPlane(ProjektInfo* project, bool fast)
    {
        // A size of -1 marks a plane made by the toolkit; planes with another value are left at
        // their own size.
        auto* plane = static_cast<PackedDIB*>(project->alphaPlane);
        auto* picture = static_cast<const PackedDIB*>(project->picture);
        if (!plane || !picture || project->alphaPlaneSize != -1)
            return;
        int32_t const width = DIBWidth(picture);
        int32_t const height = DIBHeight(picture);
        if (DIBWidth(plane) == width && DIBHeight(plane) == height)
            return;
        PackedDIB* scaled = AllocClearedFrameDIB(width, height, 8);
        if (!scaled)
            return;
        // Scaling goes into a new block and the old plane is freed after it succeeds, so a failed
        // allocation or scaling leaves the project with the plane it had.
        int const done = fast ? ScalePlaneIntoRect(plane, scaled, 0, 0, width, height)
                              : StretchDIBToRect(plane, scaled, 0, 0, width, height);
        if (!done) {
            FreeFrameDIB(scaled);
            return;
        }
        FreeProjectAlphaPlane(project);
        project->alphaPlane = scaled;
        // Set again with the new plane, so that the next fit still recognises it as one to scale.
        project->alphaPlaneSize = -1;
    }

} // namespace

uint32_t DecodeOptionsFromObject(const PlayListEntry* object)
{
    if (!object)
        return 0;
    uint32_t options = uint32_t(object->pictureFlags & kEntryPictureRotationMask) << 4;
    if (object->pictureFlags & kEntryPictureDeinterlace)
        options |= kPictureDeinterlace;
    return options;
}

void RotateObjectClockwise(PlayListEntry* object)
{
    if (!object)
        return;
    // The mask wraps the turn without touching the other flags: 3 + 1 = 4, and its low two bits
    // are 0.
    uint8_t const rotation = (object->pictureFlags + 1) & kEntryPictureRotationMask;
    object->pictureFlags = uint8_t((object->pictureFlags & ~kEntryPictureRotationMask) | rotation);
}

bool ObjectNeedsFullPicture(const PlayListEntry* object)
{
    if (!object)
        return false;
    const CFlagSet& on = object->effectSwitches;
    if (Switched(on, 6) && Switched(on, 7) && Switched(on, 9) && Switched(on, 10))
        return true;
    const CFlagSet& curves = object->curveSwitches;
    return Switched(curves, 8) || Switched(curves, 9) || Switched(curves, 10);
}

PackedDIB* FitObjectPictureToRect(PlayListEntry* object, const win::RECT* rect)
{
    if (!object || !object->sourceProjekt)
        return nullptr;
    ProjektInfo* project = object->sourceProjekt;
    bool const fast = FastScaling(object);
    // The pinned bit comes from the project and the rest from the object. The unfitted bit is
    // cleared in the call below, since this path always asks for a fitted copy.
    uint32_t const options = (project->pictureOptions & kPicturePinned) | DecodeOptionsFromObject(object);
    PackedDIB* picture = FitProjectPictureToRect(project, options & ~kPictureUnfitted, rect, fast);
    if (picture)
        FitAlphaPlane(project, fast);
    return picture;
}

bool ReopenObjectPicture(PlayListEntry* object)
{
    if (!object || !object->sourceProjekt)
        return false;
    ProjektInfo* old = object->sourceProjekt;
    std::string path = old->mediaFile;
    if (path.empty())
        path = BuildPath(old->folder, old->name);
    // The new project is made and checked before the old one is touched, so both early returns
    // leave the object's source, lock and picture unchanged.
    ProjektInfo* fresh = CreatePictureProject(path, old, DecodeOptionsFromObject(object));
    if (!fresh)
        return false;
    if (!fresh->picture) {
        DeleteProjekt(fresh);
        return false;
    }
    // The lock on the old track has to go before sourceTrack is overwritten, or the pointer needed
    // to release it would be lost. The old project itself stays; its picture and plane are freed.
    UnLockSample(object->sourceTrack);
    FreeProjectPicture(old);
    FreeProjectAlphaPlane(old);
    object->sourceProjekt = fresh;
    object->sourceTrack = FirstTrack(fresh);
    LockSample(object->sourceTrack);
    return true;
}

PackedDIB* GetObjectPicture(ProjektInfo* project, PlayListEntry* object, const win::RECT* rect, uint32_t options)
{
    if (!project)
        return nullptr;
    // A picture already held wins over the options and the rectangle, so changed settings take
    // effect through ReloadObjectPicture, which frees it first.
    if (project->picture)
        return GetProjectPicture(project);
    options |= DecodeOptionsFromObject(object);
    if (ObjectNeedsFullPicture(object)) {
        ReopenObjectPicture(object);
    } else if (options & kPictureUnfitted) {
        return DecodeProjectPicture(project, options);
    } else {
        // Decoded straight at the size it is shown at, never whole first.
        PackedDIB* picture = FitProjectPictureToRect(project, options, rect, FastScaling(object));
        if (picture)
            FitAlphaPlane(project, FastScaling(object));
    }
    // After a reopen the object points to a new project and the old one has lost its picture, so
    // the object's source is asked before the project passed in. If the reopen failed, the object
    // still has its earlier source.
    return GetProjectPicture(object && object->sourceProjekt ? object->sourceProjekt : project);
}

void ReloadObjectPicture(PlayListEntry* object)
{
    if (!object || !object->sourceProjekt)
        return;
    ProjektInfo* project = object->sourceProjekt;
    uint32_t const options = (project->pictureOptions & kPicturePinned) | DecodeOptionsFromObject(object);
    // The picture held was made with the object's former settings.
    FreeProjectPicture(project);
    FreeProjectAlphaPlane(project);
    if (ObjectNeedsFullPicture(object)) {
        // Decodes into the same project, unlike ReopenObjectPicture, so the source track and its
        // lock stay as they are.
        DecodeProjectPicture(project, options);
        // The picture now held is the whole one, so the mark of a reduced display copy must not
        // remain.
        project->pictureFlags &= ~kPictureDisplayCopy;
    } else {
        FitObjectPictureToRect(object, nullptr);
    }
}

void UpdateAllPictureObjects()
{
    EngineInfo* engine = Engine();
    if (!engine)
        return;
    for (ListNode* s = FirstNode(&engine->slideshows); s; s = NextNode(s)) {
        auto* slideshow = AsProjekt(s);
        for (ListNode* t = FirstNode(&slideshow->tracks); t; t = NextNode(t))
            for (ListNode* e = FirstNode(&AsTrack(t)->playList); e; e = NextNode(e)) {
                PlayListEntry* object = AsEntry(e);
                // The track is tested for null before its flags are read; objects on tracks that
                // are not picture tracks are passed over even when their reload bit is set.
                if ((object->stateByte & kEntryStateReloadPicture) && object->sourceTrack
                    && (object->sourceTrack->sampleFlags & kPictureSampleFlag))
                    ReloadObjectPicture(object);
            }
    }
}

void DrawPictureObjectThumbnail(win::HDC dc, ProjektInfo* project, const win::RECT& rect, PlayListEntry* object)
{
    auto* thumbnail = project ? static_cast<const PackedDIB*>(project->thumbnail) : nullptr;
    if (!dc || !thumbnail || DIBBitCount(thumbnail) != 24)
        return;
    // A 24-bit picture has its rows right after the 40-byte header here, so 100 x 75 pixels give
    // 40 + 300 * 75 = 22540 bytes. The absolute height also covers rows stored top-down.
    int64_t const bytes = 40 + DIBRowStride(DIBWidth(thumbnail), 24) * int64_t(std::abs(DIBHeight(thumbnail)));
    auto* copy = static_cast<PackedDIB*>(MyGlobalAllocMemPtr(int32_t(bytes), kMemFramePicture));
    if (!copy)
        return;
    std::memcpy(copy, thumbnail, size_t(bytes));
    // Effects write into the copy, which keeps the project's own thumbnail unchanged for the next
    // drawing.
    if (object)
        Video().ApplyThumbnailEffects(*object, copy);
    {
        // The inner block ends the lock as soon as the drawing is done, before the copy is freed.
        std::lock_guard lock(win::DrawDibLock());
        win::DrawDibDraw(dc, rect.left, rect.top, win::RectWidth(rect), rect.bottom - rect.top, copy,
            PackedDIBPixels(copy));
    }
    // Takes the same byte count and memory type as the allocation above.
    MyGlobalFreeMem(copy, int32_t(bytes), kMemFramePicture);
}

} // namespace vistrel
