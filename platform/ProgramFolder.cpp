#include "platform/ProgramFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace vistrel {

namespace {

const char* NonEmptyEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::filesystem::path HomeFolder()
{
    if (const char* home = NonEmptyEnv("HOME"))
        return home;
    // Without $HOME (a service or a stripped environment) the password
    // database still knows the user's home folder.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return pw->pw_dir;
    return std::filesystem::temp_directory_path();
}

}  // namespace

std::filesystem::path ProgramFolder()
{
    std::filesystem::path folder;
    if (const char* home = NonEmptyEnv("VISTREL_HOME")) {
        folder = home;
    } else {
        // The XDG rules ignore a relative $XDG_DATA_HOME.
        const char* data = NonEmptyEnv("XDG_DATA_HOME");
        std::filesystem::path base = data && std::filesystem::path(data).is_absolute()
            ? std::filesystem::path(data)
            : HomeFolder() / ".local" / "share";
        folder = base / "vistrel";
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::filesystem::path ProgramIniPath() { return ProgramFolder() / "vistrel.ini"; }

}  // namespace vistrel
