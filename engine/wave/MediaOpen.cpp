/*
 * Opens sound files as wave projects, finds projects that are already open, and derives names and
 * colours from paths. Loading runs from LoadMediaFile through LoadMediaFileFrom to
 * OpenFileAsProjekt, which tries an open project first, then a direct open, then an earlier
 * import, and last a new import. The lookups walk the engine's two lists, wave projects and
 * slideshows, and give null when there is no engine or no match. The path helpers at the end
 * depend on neither list.
 */
#include "engine/wave/MediaOpen.h"

#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/core/Lists.h"
#include "engine/core/Paths.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/ProjectFileFormat.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/wave/SoundImport.h"
#include "engine/samples/Tracks.h"
#include "engine/services/EditingService.h"
#include "engine/services/MediaService.h"
#include "platform/Text.h"
#include "platform/desktop/Volumes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <strings.h>

namespace vistrel {

namespace {

    // Colour of the last file loaded by LoadMediaFileFrom. It is 0 until the first load succeeds,
    // and a failed load leaves it unchanged.
    uint32_t s_fileNameColour = 0;


    // Goes in list order, so the earliest of several matches wins.
    template <typename Match> ProjektInfo* FirstIn(ListHeader* list, Match&& matches)
    {
        for (ListNode* node = FirstNode(list); node; node = NextNode(node))
            if (matches(*AsProjekt(node)))
                return AsProjekt(node);
        return nullptr;
    }

    // Compares addresses only and reads nothing through `project`, so it can be asked about a
    // pointer whose project may no longer be in the list.
    bool InList(ListHeader* list, const ProjektInfo* project)
    {
        return project && FirstIn(list, [&](const ProjektInfo& p) { return &p == project; });
    }

    // The size test comes first because std::equal reads as many bytes from `b` as `a` has. The
    // bytes are taken as unsigned, since std::tolower is undefined for negative values other than
    // EOF.
    bool EqualNoCase(std::string_view a, std::string_view b)
    {
        return a.size() == b.size()
            && std::equal(a.begin(), a.end(), b.begin(),
                [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
    }

    // Imported sound is kept as HD projects in the temporary-files folder.
    std::string ImportFolder() { return Settings().HDDirectory; }

    // Takes the path by value because the extension is changed in place.
    std::string WithHDPExtension(std::string path)
    {
        SetExtHDP(path, true);
        return path;
    }

    // True when the soundtrack path `owner` may stand for the video at
    // `videoPath`: it names that file, or a file of the same name that is
    // gone (the video was moved). A video of the same name that still
    // exists elsewhere is another video with a sound of its own.
    bool SoundtrackNamesVideo(std::string_view owner, const std::string& videoPath)
    {
        if (!EqualNoCase(GetFileNameOfPath(owner), GetFileNameOfPath(videoPath)))
            return false;
        if (EqualNoCase(owner, videoPath))
            return true;
        struct stat info {};
        return ::stat(std::string(owner).c_str(), &info) != 0;
    }

    // Takes `candidate` when it holds the soundtrack of the video at
    // `videoPath`; a project opened only for the test is closed again.
    ProjektInfo* SoundtrackCandidate(const std::string& candidate, const std::string& videoPath)
    {
        std::string const name = GetFileNameOfPath(candidate);
        if (name.empty())
            return nullptr;
        EngineInfo* engine = Engine();
        if (!engine)
            return nullptr;
        bool opened = false;
        // An open project is matched by name alone, whatever its folder. It is then the one
        // tested, and the candidate's file is not opened.
        ProjektInfo* project
            = FirstIn(&engine->waveProjekts, [&](const ProjektInfo& p) { return EqualNoCase(p.name, name); });
        if (!project) {
            // The candidates are guesses: one that does not exist is no
            // error to show the user.
            struct stat info {};
            if (::stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                return nullptr;
            project = OpenProjektFile(candidate, 1, kOpenHD, win::MMIO_READ);
            opened = project != nullptr;
        }
        if (!project)
            return nullptr;
        // Both are needed: the flag says that the project holds a soundtrack, the path says whose.
        if ((project->projektFlags & kProjektHoldsSoundtrack) && SoundtrackNamesVideo(project->soundtrackPath, videoPath))
            return project;
        // Only a project opened by this call is deleted, and only if nothing has come to use it;
        // one that was open before stays open.
        if (opened && !ProjektIsInUse(project))
            DeleteProjekt(project);
        return nullptr;
    }

    // Source paths hold at most kSourcePathMax bytes, whatever their field.
    void CopyPath(char* field, size_t size, std::string_view text)
    {
        CopyTextField(field, std::min(size, kSourcePathMax + 1), text);
    }

} // namespace

// Goes from the cheapest way to the dearest: an open project, the wave file itself, the stored
// copy of an earlier import, and a new import. The first that succeeds is returned.
ProjektInfo* OpenFileAsProjekt(const std::string& path, int32_t /*importFlag*/, ProjektInfo* slideshow,
    bool mayReuse, int32_t importOption, int32_t importKind)
{
    PathParts const parts = SplitPath(path);
    std::string const name = parts.name + parts.extension;
    bool const onCd = IsCdRomPath(path);
    int32_t const typeId = GetFileTypeId(path);
    double const tempo = slideshow ? slideshow->tempo : 120.0;

    if (mayReuse)
        if (ProjektInfo* open = FindOpenProjektForFileParts(path, name, parts.folder, onCd))
            return open;

    // A wave file on a CD is not opened in place; it falls through to the import at the end.
    if (typeId == kFileTypeWave && !onCd) {
        // The same wave may be open under its name with the HDP extension, which the first lookup,
        // made with the plain name, does not cover.
        if (mayReuse)
            if (ProjektInfo* open
                = FindOpenProjektForFileParts(path, WithHDPExtension(name), parts.folder, onCd))
                return open;
        ProjektInfo* project = OpenProjektFile(path, 1, kOpenWaveFile, win::MMIO_READ);
        if (!project)
            return nullptr;
        project->projektFlags |= kProjektUserFiles;
        // The pointer is replaced by what this call returns, so the source paths below must be
        // written afterwards, into the project that is handed out.
        project = AdaptLoopToProjekt(slideshow, project, tempo);
        CopyPath(project->cdFile, sizeof project->cdFile, path);
        CopyPath(project->mediaFile, sizeof project->mediaFile, path);
        return project;
    }

    // Compressed audio imported earlier is looked up in the import folder by file name. If that
    // copy is missing, is no regular file or does not open, the file is imported anew.
    if (typeId == kFileTypeCompressedAudio) {
        std::string const stored = BuildPath(ImportFolder(), WithHDPExtension(name));
        struct stat info { };
        if (::stat(stored.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            if (ProjektInfo* project = OpenProjektFile(stored, 1, kOpenHD, win::MMIO_READ)) {
                project->projektFlags |= kProjektUserFiles;
                project = AdaptLoopToProjekt(slideshow, project, tempo);
                CopyPath(project->mediaFile, sizeof project->mediaFile, path);
                return project;
            }
        }
    }

    return ImportFileAsProjekt(path, importKind, slideshow, tempo, importOption);
}

ProjektInfo* LoadMediaFile(const std::string& path, ProjektInfo* slideshow, bool mayReuse, int32_t importKind)
{
    // Splits the path only to have it joined again there, so that both entry points share one way
    // of loading.
    return LoadMediaFileFrom(GetFolderOfPath(path), GetFileNameOfPath(path), slideshow, mayReuse, importKind);
}

ProjektInfo* LoadMediaFileFrom(
    std::string_view folder, std::string_view name, ProjektInfo* slideshow, bool mayReuse, int32_t importKind)
{
    std::string const path = BuildPath(folder, name);
    ProjektInfo* project = OpenFileAsProjekt(path, 1, slideshow, mayReuse, 0, importKind);
    if (!project)
        return nullptr;
    project->hasFileName = 1;
    s_fileNameColour = ColorFromFileName(name);
    project->objectColours[0] = -1;
    // The project can carry another name than the file, for instance with the HDP extension. Then
    // the first open wave project that bears the file's own name is closed. The search has
    // finished before the close, so the list does not change while it is being walked.
    if (!EqualNoCase(project->name, name)) {
        if (EngineInfo* engine = Engine()) {
            ProjektInfo* namesake = FirstIn(&engine->waveProjekts,
                [&](const ProjektInfo& p) { return &p != project && EqualNoCase(p.name, name); });
            if (namesake)
                Editing().CloseProjekt(namesake);
        }
    }
    // Marks the whole project. This also applies to a project that was already open: its earlier
    // marking is replaced, and with a slideshow given, its tempo too.
    project->markedRange = BlockRange {};
    project->markedRange.start = 0;
    project->markedRange.end = project->length;
    if (slideshow)
        project->tempo = slideshow->tempo;
    return project;
}

// Only the four listed types say no; an unknown type id counts as reusable.
bool MayReuseOpenProjekt(int32_t typeId)
{
    return typeId != kFileTypeMidi && typeId != kFileTypeTitle && typeId != kFileTypeCdTrack
        && typeId != kFileTypeTitlePreset;
}

// Looks by name and folder first, then by the media file a project was made from. For a file on
// CD, the last try is a project whose media file is the copy of that name in the import folder.
// `name` may differ from the name in `path`, as when OpenFileAsProjekt asks with the HDP
// extension.
ProjektInfo* FindOpenProjektForFileParts(
    const std::string& path, std::string_view name, std::string_view folder, bool onCd)
{
    if (ProjektInfo* project = FindProjektByPath(name, folder, kSearchWaveProjekts | kSearchSlideshows))
        return project;
    if (ProjektInfo* project = FindProjektByMediaFile(path))
        return project;
    if (onCd)
        return FindProjektByMediaFile(BuildPath(ImportFolder(), name));
    return nullptr;
}

ProjektInfo* FindOpenProjektForFile(const std::string& path)
{
    return FindOpenProjektForFileParts(
        path, GetFileNameOfPath(path), GetFolderOfPath(path), IsCdRomPath(path));
}

// With both kinds asked for, a wave project is preferred to a slideshow of the same path.
ProjektInfo* FindProjektByPath(std::string_view name, std::string_view folder, int32_t kinds)
{
    EngineInfo* engine = Engine();
    if (!engine)
        return nullptr;
    auto const matches
        = [&](const ProjektInfo& p) { return ProjektPathsEqual(p.name, p.folder, name, folder) == 0; };
    if (kinds & kSearchWaveProjekts)
        if (ProjektInfo* project = FirstIn(&engine->waveProjekts, matches))
            return project;
    if (kinds & kSearchSlideshows)
        return FirstIn(&engine->slideshows, matches);
    return nullptr;
}

// Returns the result of strcasecmp: 0 means equal, and the sign gives the order. Callers must
// compare with 0 and not use it as a truth value.
int ProjektPathsEqual(
    std::string_view name1, std::string_view folder1, std::string_view name2, std::string_view folder2)
{
    std::string const first = BuildPath(folder1, name1);
    std::string const second = BuildPath(folder2, name2);
    return ::strcasecmp(first.c_str(), second.c_str());
}

ProjektInfo* FindProjektByMediaFile(std::string_view path)
{
    EngineInfo* engine = Engine();
    // An empty path is refused because it would match the first project whose mediaFile is empty.
    if (!engine || path.empty())
        return nullptr;
    return FirstIn(
        &engine->waveProjekts, [&](const ProjektInfo& p) { return EqualNoCase(p.mediaFile, path); });
}

ProjektInfo* FindSoundtrackProjekt(const std::string& videoPath)
{
    std::string const videoName = GetFileNameOfPath(videoPath);
    // Tried in this order: beside the video, in the import folder, and beside the video with the
    // last five characters dropped before the extension is set. That last one turns both
    // "/v/trip.mpeg" and "/v/trip1.avi" into "/v/trip" plus extension. For a path of five
    // characters or fewer it is empty, which SoundtrackCandidate rejects.
    std::string candidates[3] = {
        WithHDPExtension(videoPath),
        BuildPath(ImportFolder(), WithHDPExtension(videoName)),
        videoPath.size() > 5 ? WithHDPExtension(videoPath.substr(0, videoPath.size() - 5)) : std::string(),
    };
    for (const std::string& candidate : candidates)
        if (ProjektInfo* project = SoundtrackCandidate(candidate, videoPath))
            return project;
    return nullptr;
}

ProjektInfo* FindProjektUsingSource(const ProjektInfo* project)
{
    EngineInfo* engine = Engine();
    if (!engine || !project)
        return nullptr;
    return FirstIn(&engine->slideshows,
        [&](const ProjektInfo& slideshow) { return ProjektUsesSource(&slideshow, project); });
}

ProjektInfo* FindProjektByWindow(const void* window)
{
    EngineInfo* engine = Engine();
    // A null window is refused, since it would match any slideshow whose frameWindow or view is
    // null.
    if (!engine || !window)
        return nullptr;
    return FirstIn(&engine->slideshows,
        [&](const ProjektInfo& p) { return p.frameWindow == window || p.view == window; });
}

bool IsVirtualProjekt(const ProjektInfo* project)
{
    EngineInfo* engine = Engine();
    return engine && InList(&engine->slideshows, project);
}

bool IsWaveProjekt(const ProjektInfo* project)
{
    EngineInfo* engine = Engine();
    return engine && InList(&engine->waveProjekts, project);
}

// Judges by the project's own fields, without asking whether it is in the slideshow list. The name
// is compared with case.
bool IsVisibleSlideshow(const ProjektInfo* project)
{
    return project && project->view && std::strcmp(project->name, "VirtClip") != 0;
}

// Builds a repeatable colour from the file name without folder and extension. Short names get a
// larger weight, as they have fewer characters to move the channels away from 50. For "ab1.wav"
// the weight is 8: a counts 0 and gives 50, b counts 1 and gives 58, 1 counts 28 and gives 274,
// cut to 255. The result is 0xFF3A32.
uint32_t ColorFromFileName(std::string_view path)
{
    std::string const name = SplitPath(path).name;
    size_t const length = name.size();
    uint32_t const weight = length == 0 ? 1
        : length <= 3                   ? 8
        : length <= 6                   ? 6
        : length <= 9                   ? 4
        : length <= 12                  ? 2
                                        : 1;
    uint32_t channel[3] = { 50, 50, 50 };
    for (size_t i = 0; i < length; ++i) {
        // Letters count 0 to 25 in either case, so renaming a file only in case keeps its colour;
        // digits count 27 to 36.
        auto code = uint32_t(static_cast<unsigned char>(name[i]));
        if (code >= 'a' && code <= 'z')
            code -= 'a';
        else if (code >= 'A' && code <= 'Z')
            code -= 'A';
        else if (code >= '0' && code <= '9')
            code = code - '0' + 27;
        // The characters go to the three channels in turn. The limit of 255 keeps each channel
        // within its byte when they are packed below.
        channel[i % 3] = std::min<uint32_t>(255, channel[i % 3] + (code & 63) * weight);
    }
    return channel[0] | channel[1] << 8 | channel[2] << 16;
}

uint32_t LastFileNameColour() { return s_fileNameColour; }

// Depth 0 or more gives the last part of the path, and each step below 0 goes up one folder:
// "/a/b/c" gives "c" at 0 and "b" at -1. When the path runs out first, what remains is given
// whole, so -5 yields "/a". The path "/" at depth 0 gives true with an empty name.
bool LastFolderName(std::string_view path, std::string& out, int depth)
{
    if (path.empty())
        return false;
    auto const isSeparator = [](char c) { return c == '/' || c == '\\'; };
    for (;;) {
        // Stops at one character so that a lone root separator remains.
        while (path.size() > 1 && isSeparator(path.back()))
            path.remove_suffix(1);
        size_t const cut = path.find_last_of("/\\");
        if (cut == std::string_view::npos || depth >= 0 || cut == 0) {
            out.assign(cut == std::string_view::npos || depth < 0 ? path : path.substr(cut + 1));
            return true;
        }
        path = path.substr(0, cut);
        ++depth;
    }
}

bool GetParentFolderName(std::string_view path, std::string& out, int depth)
{
    if (path.empty())
        return false;
    size_t const cut = path.find_last_of("/\\");
    if (cut == std::string_view::npos)
        return false;
    // The file name is cut off but the separator kept: "/music/set/kick.wav" becomes
    // "/music/set/", whose last part at depth 0 is "set". A bare file name has no folder and has
    // already returned false.
    return LastFolderName(path.substr(0, cut + 1), out, depth);
}

bool GetSourceFolderName(std::string_view path, std::string& out)
{
    PathParts const parts = SplitPath(path);
    // A ".syn" file stands for its own source, so its full file name is given in place of a
    // folder.
    if (EqualNoCase(parts.extension, ".syn")) {
        out = parts.name + parts.extension;
        return true;
    }
    return GetParentFolderName(path, out, 0);
}

bool IsDriveRoot(const std::string& path)
{
    struct stat self { };
    struct stat parent { };
    // One trailing slash is dropped, but "/" itself is kept.
    std::string const trimmed
        = path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    if (trimmed.empty() || ::stat(trimmed.c_str(), &self) != 0 || !S_ISDIR(self.st_mode))
        return false;
    if (trimmed == "/")
        return true;
    if (::stat((trimmed + "/..").c_str(), &parent) != 0)
        return false;
    // A folder on another device than its parent is a mount point; one with the same inode on the
    // same device is its own parent, hence a root.
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

bool MakeFolderPath(const std::string& path)
{
    std::error_code error;
    if (IsDriveRoot(path) || std::filesystem::is_directory(path, error))
        return true;
    // The return value is not used, since it is also false for a folder that already exists. The
    // check below decides, so a folder that appeared in the meantime counts as success and a plain
    // file of that name does not. The error_code argument keeps file system errors from being
    // thrown.
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

bool IsCdRomPath(const std::string& path)
{
    // An address on an FTP server lies on no drive of this machine.
    static constexpr std::string_view kFtp = "ftp://";
    if (path.size() >= kFtp.size()
        && std::equal(kFtp.begin(), kFtp.end(), path.begin(),
            [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
        return false;
    return desktop::IsOpticalPath(path);
}

} // namespace vistrel
