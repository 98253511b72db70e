/*
 * Turns a plug-in file into a project that owns its loaded library, and manages the call records
 * of objects that use such a project. LoadVideoEffectPlugIn checks the location, makes the project
 * and stores a VideoEffectModule in its owned-object slot, where ModuleOf finds it for the other
 * functions. ObjectVideoFxCall makes an object's record when it is first needed, and the configure
 * and release commands pass that record to the entry. The entry is valid only while the module
 * exists, so an object must be released before its source project.
 */
#include "video/transitions/VideoEffectPlugIn.h"

#include "engine/core/Memory.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/EditingService.h"
#include "engine/services/ShellService.h"
#include "platform/Text.h"
#include "platform/win/Library.h"
#include "video/transitions/PlugInTransition.h"
#include "video/transitions/TransitionFolder.h"

#include <cstring>
#include <filesystem>

namespace vistrel {

namespace {

    // What a plug-in project holds of its library; kept in the project's
    // owned-object slot.
    struct VideoEffectModule {
        virtual ~VideoEffectModule()
        {
            if (module)
                win::FreeLibrary(module);
        }
        win::HMODULE module = nullptr;
        VideoFxEntry entry = nullptr;
    };

    // The track flag is what makes the cast valid: the slot is read as a VideoEffectModule only
    // for projects whose first track is marked as a visual effect.
    VideoEffectModule* ModuleOf(const ProjektInfo* project)
    {
        const SampleInfo* track = FirstTrack(project);
        if (!track || !(track->sampleFlags & kSampleVisualEffect))
            return nullptr;
        return static_cast<VideoEffectModule*>(project->ownedObject);
    }

    // Plug-in code is loaded only from the transition folder itself.
    bool LiesInTransitionFolder(const std::string& path)
    {
        if (!LiesInTransitionFolderTree(path))
            return false;
        std::error_code error;
        // Canonical paths have links and ".." resolved, so the real locations are compared. A file
        // in a subfolder fails, as does a link in the folder that points elsewhere.
        auto const folder = std::filesystem::canonical(TransitionFolder(), error);
        auto const file = std::filesystem::canonical(path, error);
        return !error && file.parent_path() == folder;
    }

    void CopyText(char* buffer, const std::string& text)
    {
        // Needs a buffer of at least 260 bytes: longer text is cut to 259 and the terminator
        // follows.
        size_t const n = std::min(text.size(), size_t(259));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }

} // namespace

ProjektInfo* LoadVideoEffectPlugIn(const std::string& path, ProjektInfo* project)
{
    if (!LiesInTransitionFolder(path))
        return nullptr;
    std::filesystem::path const file(path);
    std::string const name = file.filename().string();
    std::string const folder = file.parent_path().string() + "/";
    NewProjektInfo info;
    InitNewProjektInfo(&info);
    info.bits = 16;
    info.sampleFlags = kSampleVisualEffect;
    info.tracks = 1;
    info.kind = kProjektWave;
    info.rate = project ? project->rate : 44100;
    info.length = project ? Editing().SnapToTimeGrid(project, info.rate, 0.5) : 44100;
    // The record only points into name and folder, so both strings must stay alive until
    // CreateProjekt has returned.
    info.name = name.c_str();
    info.folder = folder.c_str();
    ProjektInfo* created = CreateProjekt(&info, 0);
    if (!created)
        return nullptr;
    CopyText(PlugInFolderBuffer(), folder);
    auto* module = new VideoEffectModule;
    module->module = win::LoadLibrary(file.string().c_str());
    module->entry = reinterpret_cast<VideoFxEntry>(win::GetProcAddress(module->module, "xEffect"));
    if (!module->entry) {
        // The project does not hold the module yet, so it is deleted separately, which also
        // unloads the library.
        delete module;
        DeleteProjekt(created);
        return nullptr;
    }
    // From here the project owns the module, and ReleaseVideoEffectProjekt deletes it.
    created->ownedObject = module;
    SharedFxImages();
    return created;
}

VideoFxEntry PlugInEntryOf(const ProjektInfo* project)
{
    const VideoEffectModule* module = ModuleOf(project);
    return module ? module->entry : nullptr;
}

void ReleaseVideoEffectProjekt(ProjektInfo& project)
{
    if (VideoEffectModule* module = ModuleOf(&project)) {
        delete module;
        // Clearing the slot makes a second release find no module and do nothing.
        project.ownedObject = nullptr;
    }
}

VideoFxCall* ObjectVideoFxCall(PlayListEntry* object)
{
    if (!object || !PlugInEntryOf(object->sourceProjekt))
        return nullptr;
    if (!object->pictureBlock) {
        void* block = MyGlobalAllocMemPtr(kEntryPictureBlockBytes, kMemPictureBlock);
        if (!block)
            return nullptr;
        // Initialization writes a whole VideoFxCall, so kEntryPictureBlockBytes must be at least
        // that large. The block is attached to the object only once it is filled.
        InitVideoFxCall(*static_cast<VideoFxCall*>(block));
        object->pictureBlock = block;
    }
    return static_cast<VideoFxCall*>(object->pictureBlock);
}

bool RunObjectEffectPlugIn(PlayListEntry* object)
{
    VideoFxCall* call = ObjectVideoFxCall(object);
    if (!call)
        return false;
    Shell().RedrawDirtyTrackViews(FindProjektOfEntry(object));
    // The name array may be full and have no terminator, so its length is bounded by the array
    // size.
    CopyText(ObjectNameBuffer(), std::string(object->name, strnlen(object->name, sizeof object->name)));
    PlugInEntryOf(object->sourceProjekt)(kVideoFxConfigure, &call);
    return true;
}

void ReleaseObjectEffectPlugIn(PlayListEntry& object)
{
    DropTransitionStatesOf(&object);
    VideoFxEntry const entry = PlugInEntryOf(object.sourceProjekt);
    // Reads the record directly instead of through ObjectVideoFxCall, which would allocate one
    // just to release it. A plug-in is not called for an object that never got a record.
    if (!entry || !object.pictureBlock)
        return;
    auto* call = static_cast<VideoFxCall*>(object.pictureBlock);
    entry(kVideoFxRelease, &call);
}

} // namespace vistrel
