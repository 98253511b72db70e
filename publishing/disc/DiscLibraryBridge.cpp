/*
 * Connects the program to the disc library: LoadDiscLibrary loads the module, hands over the
 * host's callbacks and makes the first disc, and the later wrappers look up an export through
 * DiscExport and call it. The static s_module decides whether those lookups can succeed, so it is
 * set before any of them and cleared when the module is freed. Host objects cross the boundary as
 * handles from HoldDiscHandle. The writer made for a disc in CreateDiscForProject stays alive
 * until DeleteDisc gets its handle back.
 */
#include "publishing/disc/DiscLibraryBridge.h"

#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "media/helpers/TVNorm.h"
#include "media/interfaces/ExportInterfaces.h"
#include "media/writers/mpeg/GoMotionExport.h"
#include "platform/OpenWorkFolders.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/Requesters.h"
#include "platform/win/Library.h"
#include "platform/win/Profile.h"
#include "publishing/disc/DiscHandles.h"
#include "publishing/disc/DiscHostCallbacks.h"
#include "publishing/disc/DiscProject.h"
#include "resources/StringTable.h"

#include <cstring>

namespace vistrel {

namespace {

    win::HMODULE s_module = nullptr;
    DiscLibraryInit s_init {};
    // Static because s_init hands the library a handle to this text's buffer; assigning a new
    // value may move the buffer and leave the handle pointing at freed memory.
    std::string s_productName;
    std::string s_applicationName = "Orvel Imbrel";
    DiscHostLink s_link {};

    constexpr int32_t kRequiredVersion = 22;

    // The handle is resolved before it is given back, since the pointer is needed afterwards to
    // release the writer itself. A handle that resolves to null is ignored.
    void ReleaseWriterHandle(DiscHandle32 handle)
    {
        if (auto* writer = static_cast<IOVVideoExport*>(ResolveDiscHandle(handle))) {
            ReleaseDiscHandle(handle);
            writer->Release();
        }
    }

} // namespace

std::string ConfiguredDiscLibraryName()
{
    char name[260] = {};
    win::GetPrivateProfileString("Disc", "Library", "libvistrel-disc.so", name, sizeof name,
        ProgramIniPath().string().c_str());
    return name;
}

bool IsDiscLibraryLoaded() { return s_module != nullptr; }

void* DiscExport(const char* name)
{
    return s_module ? reinterpret_cast<void*>(win::GetProcAddress(s_module, name)) : nullptr;
}

int LoadDiscLibrary(ProjektInfo* project, const char* name)
{
    SetUpDiscProject();
    s_productName = res::LoadString(2).value_or("Vistrel");
    s_init = {};
    s_init.size = sizeof(DiscLibraryInit);
    s_init.callbacks = HoldDiscHandle(&DiscCallbackTable());
    s_init.productName = HoldDiscHandle(s_productName.data());
    s_init.applicationName = HoldDiscHandle(s_applicationName.data());

    std::string const libraryName = name ? name : ConfiguredDiscLibraryName();
    s_module = win::LoadLibrary(libraryName.c_str());
    if (!s_module)
        return 1; // the program runs without disc authoring
    // The host functions are connected before InitQLDLL runs, so the library can already resolve
    // the handles in s_init. A library without QLConnectHost is still accepted.
    s_link = { sizeof(DiscHostLink), &ResolveDiscHandle, &HoldDiscHandle, &ReleaseDiscHandle, &ExportDiscMovie };
    if (auto connect = DiscExportAs<QLConnectHostFn>("QLConnectHost"))
        connect(&s_link);
    auto init = DiscExportAs<InitQLDLLFn>("InitQLDLL");
    if (!init || init(&s_init) != 0) {
        FreeDiscLibrary();
        return 0;
    }
    // Version 21 gives 21 < 22, so the library is freed and 0 returned; 22 passes. A library that
    // lacks the export is not rejected here.
    if (auto version = DiscExportAs<GetDllVersionNrFn>("GetDllVersionNr"); version && version() < kRequiredVersion) {
        ui::ShowMessageBox("Wrong version of Quarnel.dll", "", ui::MB_OK);
        FreeDiscLibrary();
        return 0;
    }
    SetDiscTempDir(Settings().HDDirectory);
    // Where the library lists the work folders it has open; one without
    // the export lists none.
    if (auto list = DiscExportAs<SetWorkFolderListFn>("SetWorkFolderList"))
        list(OpenWorkFoldersList().string().c_str());
    int32_t const disc = CreateDiscForProject(project, GetDiscProjectName(GetDiscProject()));
    // CreateDiscForProject records the handle itself only when it gets a project; this covers a
    // null project.
    if (disc)
        SetDiscHandle(GetDiscProject(), disc);
    // The disc made at start-up begins as unchanged, so closing it does not ask to save.
    GetDiscProject()->changeCounter = 0;
    return 1;
}

int UnloadDiscLibrary()
{
    if (!s_module)
        return 0;
    // The edit tab goes first, while its disc and the library's HideEditTab export are still
    // available.
    HideDiscEditTab(GetDiscProject(), true);
    if (int32_t const disc = GetDiscHandle(GetDiscProject())) {
        DeleteDisc(disc);
        SetDiscHandle(GetDiscProject(), 0);
    }
    if (auto exit = DiscExportAs<ExitQLDLLFn>("ExitQLDLL"))
        exit();
    return 0;
}

int FreeDiscLibrary()
{
    if (!s_module)
        return 0;
    win::FreeLibrary(s_module);
    // With the pointer cleared, DiscExport returns null and GetDiscProject reports no project.
    s_module = nullptr;
    return 1;
}

bool SetDiscTempDir(const std::string& path)
{
    auto set = DiscExportAs<SetTempDirFn>("SetTempDir");
    return set && !path.empty() && set(path.c_str()) == 0;
}

int32_t CreateDiscForProject(ProjektInfo* project, const std::string& name)
{
    auto create = DiscExportAs<CreateVideoDiscFn>("CreateVideoDisc");
    if (!create)
        return 0;
    DiscRecord record {};
    record.size = sizeof(DiscRecord);
    IOVVideoExport* writer = CreateGoMotionExport();
    record.writer = HoldDiscHandle(writer);
    std::string stem = name;
    // Cuts only a dot in the last path component: "New.dip" becomes "New", while "a.b/Trip" stays
    // whole because a slash follows the dot.
    if (auto dot = stem.rfind('.'); dot != std::string::npos && stem.find('/', dot) == std::string::npos)
        stem.erase(dot);
    // The record starts zeroed and its last byte is never written, so a cut name still ends in a
    // null.
    std::strncpy(record.name, stem.c_str(), sizeof record.name - 1);
    int32_t const norm = GetDefaultTVNorm();
    // Only norms 0 and 1 are passed on; another value, such as 2, becomes 0.
    record.tvNorm = norm == 0 || norm == 1 ? norm : 0;
    int32_t const disc = create(&record);
    if (!disc) {
        // No disc took the writer over, so it is released here.
        ReleaseWriterHandle(record.writer);
        return 0;
    }
    if (project) {
        // The handle is recorded before the movie is added, so code that asks for the project's
        // disc during that call finds the new one.
        SetDiscHandle(GetDiscProject(), disc);
        AddMovieToDisc(disc, project);
    }
    return disc;
}

void DeleteDisc(int32_t disc)
{
    auto remove = DiscExportAs<DeleteVideoDiscFn>("DeleteVideoDisc");
    if (!remove || !disc)
        return;
    DiscRecord record {};
    record.size = sizeof(DiscRecord);
    // The record goes in empty apart from its size; the library puts the writer's handle into it
    // for the release below.
    remove(disc, &record);
    ReleaseWriterHandle(record.writer);
}

bool AddMovieToDisc(int32_t disc, ProjektInfo* project)
{
    auto add = DiscExportAs<DiscMovieFn>("AddMovieToDisc");
    return add && disc && add(disc, project) == 0;
}

bool RemoveMovieFromDisc(int32_t disc, ProjektInfo* project)
{
    auto remove = DiscExportAs<DiscMovieFn>("RemoveMovieFromDisc");
    return remove && disc && remove(disc, project) == 0;
}

bool GetVideoDiscProp(int32_t disc, DiscRecord& record)
{
    auto get = DiscExportAs<GetVideoDiscPropFn>("GetVideoDiscProp");
    // Set here so that callers may pass a record without a size. SetVideoDiscProp takes a const
    // record and leaves the size to its caller.
    record.size = sizeof(DiscRecord);
    return get && get(disc, &record) == 0;
}

bool SetVideoDiscProp(int32_t disc, const DiscRecord& record, int32_t selector)
{
    auto set = DiscExportAs<SetVideoDiscPropFn>("SetVideoDiscProp");
    return set && set(disc, &record, selector) == 0;
}

} // namespace vistrel
