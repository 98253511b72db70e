/*
 * Tells title files apart by extension and builds the still-media project that stands behind a
 * title. CreateTitleProject takes name and folder from the path and its length from
 * DefaultTitleLength; TitleProjectPath later leads from such a project back to its file.
 */
#include "video/titles/TitleProjects.h"

#include "engine/projects/Objects.h"

#include "editing/Rud4Doc.h"
#include "engine/core/Paths.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "engine/samples/SampleInfo.h"
#include "platform/Text.h"

#include <QString>

#include <filesystem>

namespace vistrel {

namespace {

    constexpr int32_t kTitleLengthMs = 5000;
    constexpr int32_t kDefaultTitleSamples = 220500;

    // The result keeps the dot, so Intro.TPT gives .tpt; a path without an extension gives an
    // empty string, which matches no title kind.
    std::string LowerExtension(const std::string& path)
    {
        return QString::fromStdString(std::filesystem::path(path).extension().string()).toLower().toStdString();
    }

} // namespace

int32_t GetTitleFileKind(const std::string& path)
{
    std::string const extension = LowerExtension(path);
    if (extension == ".tpt")
        return 1;
    if (extension == ".tfx")
        return 2;
    return 0;
}

bool IsRichTextTitleFile(const std::string& path)
{
    std::string const extension = LowerExtension(path);
    return extension == ".ttl" || extension == ".rtf";
}

int32_t TitleFileKindForInsert(const std::string& path) { return GetTitleFileKind(path) == 2 ? 2 : 0; }

int32_t DefaultTitleLength(const ProjektInfo* project)
{
    if (!project)
        project = CurrentProjekt;
    if (!project)
        return kDefaultTitleSamples;
    // Multiplied in 64 bits before dividing: 48000 * 5000 / 1000 gives 240000, while a rate above
    // 429496 would overflow a 32-bit product.
    return int32_t(int64_t(project->rate) * kTitleLengthMs / 1000);
}

ProjektInfo* CreateTitleProject(const std::string& path, ProjektInfo* asking)
{
    std::string const name = path.empty() ? std::string() : GetFileNameOfPath(path);
    std::string const folder = path.empty() ? (asking ? std::string(asking->folder) : std::string())
                                            : GetFolderOfPath(path);
    ProjektInfo* project = CreateStillMediaProjekt(name, folder, DefaultTitleLength(asking), kSampleTitle,
                                   asking ? asking->rate : 44100, path);
    // A title made from a title file has that file: a slideshow using it can
    // be saved naming it.
    if (project && !path.empty())
        SetProjektHasFileName(project, 1);
    return project;
}

std::string TitleProjectPath(const ProjektInfo* project)
{
    if (!project)
        return {};
    // The stored path wins when there is one; folder and name are joined for a project without it.
    if (project->mediaFile[0])
        return project->mediaFile;
    return (std::filesystem::path(project->folder) / project->name).string();
}

} // namespace vistrel
