/*
 * Makes and draws the picture that stands for a transition: a plug-in mixes two dummy pictures,
 * and the result is stored as the picture of the plug-in's project. Drawing goes through
 * EffectObjectPicture, which computes the mix only when none is stored or a refresh is asked for.
 * Because the picture belongs to the plug-in's project, objects using the same plug-in share it,
 * and it reflects the object for which it was last computed.
 */
#include "video/transitions/EffectObjectPicture.h"

#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"
#include "imaging/VideoProjects.h"
#include "platform/ProgramFolder.h"
#include "video/transitions/VideoEffectPlugIn.h"
#include "video/transitions/VideoFxHost.h"

#include <filesystem>
#include <strings.h>

namespace vistrel {

namespace {

    // The dummy's decoded picture, decoded again when the memory limit
    // dropped it; only 24-bit pictures serve.
    PackedDIB* DummyPicture(const char* name)
    {
        ProjektInfo* project = DummyPictureProjekt(name);
        if (!project)
            return nullptr;
        PackedDIB* picture = GetProjectPicture(project);
        if (!picture)
            picture = DecodeProjectPicture(project, project->pictureOptions);
        return picture && DIBBitCount(picture) == 24 ? picture : nullptr;
    }

    // The plug-in mixes copies of the two dummies; the copy holding the
    // result becomes the project's picture. False when nothing was made.
    bool ComputeEffectPicture(ProjektInfo* plugIn, PlayListEntry* object)
    {
        // Both are checked before any picture is decoded or copied, so failing here leaves nothing
        // to release.
        VideoFxEntry const entry = PlugInEntryOf(plugIn);
        VideoFxCall* call = ObjectVideoFxCall(object);
        if (!entry || !call)
            return false;
        PackedDIB* a = DummyPicture("Dummy_A.bmp");
        PackedDIB* b = DummyPicture("Dummy_B.bmp");
        // The plug-in walks both with the region of picture A.
        if (!a || !b || DIBWidth(a) != DIBWidth(b) || DIBHeight(a) != DIBHeight(b))
            return false;
        PackedDIB* copyA = nullptr;
        PackedDIB* copyB = nullptr;
        // The plug-in gets copies because it may write its result over an input, which would spoil
        // the dummies for later mixes.
        int32_t const sizeA = CloneFrameDIB(copyA, a);
        int32_t const sizeB = CloneFrameDIB(copyB, b);
        if (!copyA || !copyB) {
            FreeFrameDIB(copyA);
            FreeFrameDIB(copyB);
            return false;
        }
        win::RECT const region { 0, 0, DIBWidth(a), DIBHeight(a) };
        VideoFxImages& images = SharedFxImages();
        FillFxImageForRegion(*images.a, copyA, PackedDIBPixels(copyA), region);
        FillFxImageForRegion(*images.b, copyB, PackedDIBPixels(copyB), region);
        // The output shares copy B's pixels, so the result lies in copy B unless the plug-in
        // reports copy A. No third buffer is needed.
        FillFxImageForRegion(*images.output, copyB, PackedDIBPixels(copyB), region);
        call->imageA = images.a;
        call->imageB = images.b;
        call->output = images.output;
        call->position = 50;
        call->length = 100;
        // Cleared before each run because the call block belongs to the object, and a 1 from an
        // earlier run would select the wrong copy.
        call->resultFlag = 0;
        entry(kVideoFxRender, &call);
        bool const inA = call->resultFlag == 1;
        // One copy is released here and the other handed to the project with its own size, so
        // neither may be used afterwards.
        FreeFrameDIB(inA ? copyB : copyA);
        SetProjectPicture(plugIn, inA ? copyA : copyB, inA ? sizeA : sizeB);
        return true;
    }

} // namespace

ProjektInfo* DummyPictureProjekt(const char* name)
{
    // A dummy already in the engine's list is reused, matched by name regardless of case, before
    // the file in the program folder is tried.
    if (const EngineInfo* engine = Engine())
        for (ListNode* node = FirstNode(&engine->waveProjekts); node; node = NextNode(node)) {
            auto* project = reinterpret_cast<ProjektInfo*>(node);
            if (strcasecmp(project->name, name) == 0 && IsPictureProjekt(project))
                return project;
        }
    std::filesystem::path const path = ProgramFolder() / "Bitmaps" / name;
    // With the error argument a path that cannot be examined counts as missing instead of
    // throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    ProjektInfo* project = CreatePictureProject(path.string(), nullptr, 0);
    if (!project)
        return nullptr;
    if (auto* track = reinterpret_cast<SampleInfo*>(FirstNode(&project->tracks)))
        ++track->si_Users;
    return project;
}

PackedDIB* EffectObjectPicture(ProjektInfo* plugIn, PlayListEntry* object, bool refresh)
{
    if (!PlugInEntryOf(plugIn))
        return nullptr;
    // The old picture goes first, so a failed mix after a refresh leaves the project with none,
    // and the next call tries again.
    if (refresh)
        FreeProjectPicture(plugIn);
    if (!plugIn->picture && !ComputeEffectPicture(plugIn, object))
        return nullptr;
    return static_cast<PackedDIB*>(plugIn->picture);
}

bool DrawEffectObjectPicture(gdi::DeviceContext& dc, ProjektInfo* plugIn, int32_t x, int32_t y, int32_t width,
    int32_t height, PlayListEntry* object, bool refresh)
{
    const PackedDIB* picture = EffectObjectPicture(plugIn, object, refresh);
    if (!picture || width <= 0 || height <= 0)
        return false;
    // The target is passed as corners, the source as the whole picture: x = 10 and width = 50 give
    // a right edge of 60.
    DrawProjectFrame(plugIn, dc, x, y, x + width, y + height, picture, 0, 0, DIBWidth(picture), DIBHeight(picture));
    return true;
}

} // namespace vistrel
