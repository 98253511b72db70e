#pragma once
// A folder of test files that is made once per test run and shared by every
// test process of that run. ctest starts one process per test case; files
// made with ffmpeg, sox or ImageMagick for each of them would cost more than
// the tests themselves.
//
// The run's folder is named by VISTREL_TEST_FIXTURES (scripts/test sets it to
// a fresh folder per run). Without it each process makes its own copy in a
// temporary folder, as a test run by hand expects.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

namespace vistrel::testing {

/// The folder `name` holding what `make` (called with an empty folder)
/// writes. Made at most once per run: the first process makes it under a
/// lock and renames it into place when `make` has finished, so a process
/// never sees a half-made folder. A `make` that fails leaves no folder
/// behind and gives "".
inline std::string SharedFixtureFolder(const std::string& name, const std::function<bool(const std::string&)>& make)
{
    namespace fs = std::filesystem;
    const char* root = std::getenv("VISTREL_TEST_FIXTURES");
    if (!root || !*root) {
        static std::unique_ptr<QTemporaryDir> own;
        own = std::make_unique<QTemporaryDir>();
        std::string const path = own->path().toStdString();
        return make(path) ? path : std::string();
    }
    std::error_code error;
    fs::create_directories(root, error);
    std::string const folder = std::string(root) + "/" + name;
    int const lock = ::open((folder + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        if (lock >= 0)
            ::close(lock);
        return {};
    }
    bool ready = fs::is_directory(folder, error);
    if (!ready) {
        std::string const partial = folder + ".partial." + std::to_string(::getpid());
        fs::remove_all(partial, error);
        fs::create_directories(partial, error);
        if (make(partial)) {
            fs::rename(partial, folder, error);
            ready = !error;
        }
        if (!ready)
            fs::remove_all(partial, error);
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return ready ? folder : std::string();
}

} // namespace vistrel::testing
