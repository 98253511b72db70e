/*
 * Decoded pictures hang on the engine's wave projects as a raw pointer, a byte size and a last-use
 * time, and this code attaches, stamps and frees them. GetProjectPicture writes the stamp that
 * EnforcePictureMemoryLimit compares when it picks what to drop. Each release of a decoded picture
 * goes through FreeProjectPicture, which hands the stored size to the allocator, so pointer and
 * size must stay in step.
 */
#include "imaging/PictureProjects.h"

#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Memory.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"

namespace vistrel {

namespace {

    int32_t s_pictureMemoryLimit = kDefaultPictureMemoryLimit;

    ProjektInfo* FirstWaveProjekt()
    {
        EngineInfo* engine = Engine();
        return engine ? reinterpret_cast<ProjektInfo*>(FirstNode(&engine->waveProjekts)) : nullptr;
    }

    ProjektInfo* NextProjekt(ProjektInfo* project)
    {
        // The cast from list node to project holds only while `node` is the first member of
        // ProjektInfo.
        return reinterpret_cast<ProjektInfo*>(NextNode(&project->node));
    }

    bool HoldsUnpinnedPicture(const ProjektInfo* project)
    {
        return IsPictureProjekt(project) && project->picture && !(project->pictureOptions & kPicturePinned);
    }

} // namespace

bool IsPictureProjekt(const ProjektInfo* project)
{
    if (!project)
        return false;
    auto* track = reinterpret_cast<const SampleInfo*>(FirstNode(&project->tracks));
    return track && (track->sampleFlags & kPictureSampleFlag);
}

PackedDIB* GetProjectPicture(ProjektInfo* project)
{
    if (!project)
        return nullptr;
    project->pictureLastUse = ClockMillisecondsSince1970();
    return static_cast<PackedDIB*>(project->picture);
}

void SetProjectPicture(ProjektInfo* project, PackedDIB* picture, int32_t size)
{
    if (!project)
        return;
    // The project takes ownership: FreeProjectPicture later frees this block as kMemFramePicture,
    // so it must have been allocated under that type. The last use is not stamped here.
    project->picture = picture;
    project->pictureSize = size;
}

void SetProjectPictureSize(ProjektInfo* project, int32_t size)
{
    if (project)
        project->pictureSize = size;
}

int32_t GetProjectPictureSize(const ProjektInfo* project) { return project ? project->pictureSize : 0; }

int32_t AllocProjectPicture(ProjektInfo* project, int32_t size)
{
    if (!project || size <= 0)
        return 0;
    void* block = MyGlobalAllocMemPtr(size, kMemFramePicture);
    if (!block)
        return 0;
    project->picture = block;
    project->pictureSize = size;
    return 1;
}

void FreeProjectPicture(ProjektInfo* project)
{
    if (!project)
        return;
    if (project->picture && project->pictureSize > 0)
        MyGlobalFreeMem(project->picture, project->pictureSize, kMemFramePicture);
    project->picture = nullptr;
    project->pictureSize = 0;
    project->pictureLastUse = 0;
}

void FreeProjectAlphaPlane(ProjektInfo* project)
{
    if (!project || !project->alphaPlane)
        return;
    auto* plane = static_cast<PackedDIB*>(project->alphaPlane);
    // A size of -1 means it must be worked out from the plane itself, before the free: a header
    // size field of 40 and 1200 image bytes give 1240.
    int32_t const size = project->alphaPlaneSize == -1
        ? int32_t(LoadLe32(plane) + DIBSizeImage(plane))
        : project->alphaPlaneSize;
    MyGlobalFreeMem(plane, size, kMemFramePicture);
    project->alphaPlane = nullptr;
    project->alphaPlaneSize = 0;
}

void SetPictureOptions(ProjektInfo* project, uint32_t options)
{
    if (project)
        project->pictureOptions = options;
}

void FreeDecodedPictures()
{
    // Only the picture block is freed, the list node stays, so stepping on from `p` is valid.
    for (ProjektInfo* p = FirstWaveProjekt(); p; p = NextProjekt(p))
        if (HoldsUnpinnedPicture(p))
            FreeProjectPicture(p);
}

// Lowering the limit frees nothing until EnforcePictureMemoryLimit next runs.
void SetPictureMemoryLimit(int32_t bytes) { s_pictureMemoryLimit = bytes; }

int32_t GetPictureMemoryLimit() { return s_pictureMemoryLimit; }

void EnforcePictureMemoryLimit(ProjektInfo* justDecoded)
{
    // Each round frees one picture and then reads the counter again. Starting from five unpinned
    // pictures, at most three go, even if the counter is still above the limit.
    while (MemTypeCounter(kMemFramePicture) > s_pictureMemoryLimit) {
        int32_t unpinned = 0;
        for (ProjektInfo* p = FirstWaveProjekt(); p; p = NextProjekt(p))
            if (HoldsUnpinnedPicture(p))
                ++unpinned;
        if (unpinned < 3)
            return;
        int64_t const now = ClockMillisecondsSince1970();
        ProjektInfo* oldest = nullptr;
        for (ProjektInfo* p = FirstWaveProjekt(); p; p = NextProjekt(p)) {
            // A new picture may still carry a last use of 0 and would look oldest, hence the
            // `justDecoded` exception.
            if (p == justDecoded || !HoldsUnpinnedPicture(p) || p->pictureLastUse >= now)
                continue;
            if (!oldest || p->pictureLastUse <= oldest->pictureLastUse)
                oldest = p;
        }
        // With no candidate another round would change nothing, so the loop must end here.
        if (!oldest)
            return;
        FreeProjectPicture(oldest);
    }
}

void ReleaseProjektPictures(ProjektInfo* project)
{
    if (!project)
        return;
    FreeProjectPicture(project);
    FreeProjectAlphaPlane(project);
    if (project->thumbnail) {
        FreePackedDIB(static_cast<PackedDIB*>(project->thumbnail), kMemVideoCache);
        project->thumbnail = nullptr;
    }
}

} // namespace vistrel
