#pragma once
// What every fuzz target shares: a private folder for the input files and
// the program folder, the input written there as a file (the readers read
// files), and requesters that answer at once and record nothing beyond one
// input. No one answers a fuzz run: its targets make their requesters with
// Unanswered::Closed, so that a question (such as the Retry/Abort/Directory
// one of a missing source) is closed and never asked again for ever. The
// seeds name their sources by Windows paths that exist nowhere, never by a
// folder of some test run.

#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/ui/ScriptedRequesters.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vistrel::fuzz {

/// The target's private folder, made on first use, removed at exit.
inline const std::filesystem::path& Folder()
{
    struct Owned {
        std::filesystem::path path;
        Owned()
        {
            std::string name = (std::filesystem::temp_directory_path() / "vistrel-fuzz-XXXXXX").string();
            if (!mkdtemp(name.data()))
                std::abort();
            path = name;
            setenv("VISTREL_HOME", (path / "home").c_str(), 1);
            std::filesystem::create_directories(path / "home");
        }
        ~Owned()
        {
            std::error_code error;
            std::filesystem::remove_all(path, error);
        }
    };
    static Owned folder;
    return folder.path;
}

/// The engine state, made once for the whole run, with the folder of HD
/// projects inside the private folder.
inline void EnsureEngine()
{
    static bool const made = [] {
        Folder();
        if (InitEngine() != 1)
            std::abort();
        std::filesystem::create_directories(Folder() / "hd");
        Settings().HDDirectory = (Folder() / "hd").string() + "/";
        return true;
    }();
    (void)made;
}

/// Closes every project an input left open, slideshows first (their objects
/// hold the sources' tracks).
inline void CloseAllProjekts()
{
    for (ListHeader* list : { &Engine()->slideshows, &Engine()->waveProjekts })
        while (ListNode* node = FirstNode(list)) {
            auto* project = reinterpret_cast<ProjektInfo*>(node);
            ReleaseProjektCarriedChunks(project);
            DeleteProjekt(project);
        }
}

/// Empties the folder of HD projects.
inline void ClearHDFolder()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Folder() / "hd", error))
        std::filesystem::remove_all(entry.path(), error);
}

/// Writes the input to `name` in a fresh "input" folder and gives its path.
inline std::string WriteInput(const std::string& name, const uint8_t* data, size_t size)
{
    std::filesystem::path const inputs = Folder() / "input";
    std::error_code error;
    std::filesystem::remove_all(inputs, error);
    std::filesystem::create_directories(inputs);
    std::string const path = (inputs / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

} // namespace vistrel::fuzz
