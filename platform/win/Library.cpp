#include "platform/win/Library.h"

#include <cstring>
#include <dlfcn.h>

namespace win {

namespace {

    // The loader keeps its own error text per thread too, but the next dl call
    // clears it; ours stays until the next failure so that a message can be
    // built after clean-up calls.
    thread_local std::string t_lastError;

    void KeepLoaderError(const char* fallback)
    {
        const char* text = dlerror();
        t_lastError = text ? text : fallback;
    }

    HMODULE Open(const std::string& path)
    {
        dlerror();
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            KeepLoaderError(("cannot load " + path).c_str());
        return static_cast<HMODULE>(handle);
    }

} // namespace

HMODULE LoadLibrary(const char* name)
{
    std::vector<std::filesystem::path> const folders = ProgramLibraryFolders();
    return LoadLibraryFromFolders(name, folders);
}

HMODULE LoadLibraryFromFolders(const char* name, std::span<const std::filesystem::path> folders)
{
    if (!name || !*name) {
        t_lastError = "no library name given";
        return nullptr;
    }
    if (std::strchr(name, '/'))
        return Open(name);
    for (const std::filesystem::path& folder : folders) {
        std::error_code ec;
        std::filesystem::path const candidate = folder / name;
        if (std::filesystem::is_regular_file(candidate, ec))
            return Open(candidate.string());
    }
    return Open(name);
}

FARPROC GetProcAddress(HMODULE module, const char* name)
{
    if (!module || !name) {
        t_lastError = "no library or no entry point name given";
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(module, name);
    if (!symbol) {
        KeepLoaderError((std::string("no entry point ") + name).c_str());
        return nullptr;
    }
    // POSIX guarantees that a dlsym result converts to a function pointer.
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module)
{
    if (!module) {
        t_lastError = "no library given";
        return FALSE;
    }
    dlerror();
    if (dlclose(module) != 0) {
        KeepLoaderError("the library could not be unloaded");
        return FALSE;
    }
    return TRUE;
}

std::string LibraryErrorText() { return t_lastError; }

std::vector<std::filesystem::path> ProgramLibraryFolders()
{
    std::error_code ec;
    std::filesystem::path const exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        return {};
    std::filesystem::path const folder = exe.parent_path();
    return { folder, folder.parent_path() / "lib" };
}

} // namespace win
