#pragma once
// What the engine needs of the shell's file opening: any file path turned
// into an open project by its type.

#include <cstdint>
#include <string>

namespace vistrel {

struct ProjektInfo;

/// Option bit of OpenAnyFile: a picture is imported in mode 2.
constexpr int32_t kOpenAnyPictureMode2 = 0x4;

/// What the engine needs of the shell's file opening. The shell registers
/// its opener at start-up (the one its file dialogs and command line use).
/// Until then the default opens what the engine opens itself: an HD project
/// file, a WAVE file in place (kind 0) or imported (any other kind), and
/// every other kind through the import of the engine (pictures, video and
/// media through their services); slideshows are not opened.
/// Thread: the user-interface thread.
class FileOpenService {
public:
    virtual ~FileOpenService() = default;

    /// Opens `path` as a project: `loadFlag` is the loaders' window flag;
    /// with `report` a missing file is reported; `kind` is the kind of
    /// source wanted (0: a WAVE file is opened in place, else imported);
    /// `target` the slideshow the source goes into; with `reuse` an open
    /// project that stands for the file is given back; `tempo` (0: none)
    /// goes to imports; `options` bit kOpenAnyPictureMode2 imports pictures
    /// in mode 2. Null when nothing was opened.
    virtual ProjektInfo* OpenAnyFile(const std::string& path, int32_t loadFlag, bool report, int32_t kind,
        ProjektInfo* target, bool reuse, float tempo, int32_t options);
};

/// The registered service, or the default.
FileOpenService& FileOpening();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterFileOpenService(FileOpenService* service);

} // namespace vistrel
