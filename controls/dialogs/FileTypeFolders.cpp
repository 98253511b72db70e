/*
 * Picks the start folder for a kind of file from the project, the caller's fallback or the program
 * settings, and stores a newly chosen one. Reading tries these three in that order. Storing first
 * finds out whether a slideshow is involved, directly or as the user of a wave project, because
 * that decides whether the settings may change. Results share one static buffer, so a caller that
 * needs one beyond the next lookup must copy it.
 */
#include "controls/dialogs/FileTypeFolders.h"

#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/wave/MediaOpen.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

    std::string& ResultBuffer()
    {
        static std::string buffer;
        return buffer;
    }

    template <size_t N>
    void CopyText(char (&to)[N], const std::string& text)
    {
        // Cuts text that does not fit and terminates the result in either case: a char[4] gets
        // "abc" from "abcdef".
        size_t const n = std::min(text.size(), N - 1);
        std::memcpy(to, text.data(), n);
        to[n] = 0;
    }

    bool In(int k, int low, int high) { return k >= low && k <= high; }

    bool IsSlideshowFolderKind(int k) { return k == 0 || In(k, 12, 18) || In(k, 20, 38) || k == 41; }

    bool IsSourceFolderKind(int k) { return k == 0 || k == 13 || k == 14 || k == 20 || k == 21 || In(k, 23, 32); }

} // namespace

const char* SlideshowRecordingsFolder(const ProjektInfo* slideshow)
{
    return slideshow && slideshow->recordingsFolder[0] ? slideshow->recordingsFolder : nullptr;
}

const std::string& GetFileTypeFolder(int k, const ProjektInfo* project, const char* fallback)
{
    std::string& result = ResultBuffer();
    if (project && (IsVirtualProjekt(project) || IsWaveProjekt(project))) {
        if (IsVirtualProjekt(project)) {
            if (IsSlideshowFolderKind(k))
                return result = project->folder;
            if (k == 43) {
                const char* own = SlideshowRecordingsFolder(project);
                return result = own ? own : project->folder;
            }
        } else if (IsSourceFolderKind(k)) {
            if (const ProjektInfo* user = FindProjektUsingSource(project))
                return result = user->folder;
        }
    }
    // Any non-null fallback wins over the settings, even an empty string; pass null to reach them.
    if (fallback)
        return result = fallback;
    const ProgramSettings& settings = Settings();
    if (k == 0 || In(k, 12, 18) || In(k, 20, 29))
        return result = settings.HDDirectory;
    if (In(k, 33, 42))
        return result = settings.VipDirectory;
    if (k == 43)
        return result = settings.CaptureDirectory;
    return result;
}

void SetFileTypeFolder(int k, ProjektInfo* project, const char* folder)
{
    std::string const value = folder ? folder : "";
    bool const isSlideshow = project && IsVirtualProjekt(project);
    // A slideshow stands for itself, another project for the slideshow that uses it; null means
    // that no slideshow is involved.
    const ProjektInfo* slideshow = isSlideshow ? project : project ? FindProjektUsingSource(project) : nullptr;
    ProgramSettings& settings = Settings();
    if (In(k, 12, 18) || In(k, 20, 28)) {
        if (!slideshow)
            settings.HDDirectory = value;
    } else if (In(k, 33, 42)) {
        if (!slideshow)
            settings.VipDirectory = value;
    } else if (k == 43) {
        // A wave project used by a slideshow still changes the program-wide folder; only the
        // slideshow itself has its own recordings folder written.
        if (!slideshow || !isSlideshow)
            settings.CaptureDirectory = value;
        else
            CopyText(project->recordingsFolder, value);
    }
}

} // namespace vistrel
