#include "explorer/FileTypes.h"

#include "explorer/FileOperations.h"
#include "explorer/PathHelpers.h"
#include "engine/wave/HDProjektHeader.h"

#include <cstdio>
#include <filesystem>

#include <strings.h>

namespace vistrel {

const char* const kKnownExtensions = ".wav.mp3.wma.aif.aiff.aifc.mpa.m1a.m2a"
                                     ".avi.mov.mpg.ovv.mp2.qt.m1v.m2v.mpeg.dv.raw.dif"
                                     ".wmv.asf.vob"
                                     ".vis"
                                     ".bmp.jpg.tif.tga.jpeg.tiff.gif"
                                     ".cda"
                                     ".mid"
                                     ".vfx"
                                     ".ttl.rtf.tpt.tfx"
                                     ".vip.tqb.zkt.dsq"
                                     ".dip"
                                     ".syn"
                                     ".cmf"
                                     ".tak"
                                     ".afx.ifx.3fx"
                                     ".snd"
                                     ".djt";

const char* const kMediaPattern = "*.wav;*.mp3;*.wma;*.aif;*.mpa;*.m1a;*.m2a"
                                  ";*.avi;*.mov;*.mpg;*.ovv;*.mp2;*.qt;*.m1v;*.m2v;*.mpeg;*.dv;*.raw;*.dif"
                                  ";*.vis"
                                  ";*.bmp;*.jpg;*.tif;*.tga;*.jpeg;*.gif"
                                  ";*.cda"
                                  ";*.wmv;*.asf;*.vob"
                                  ";*.mid"
                                  ";*.vfx"
                                  ";*.ttl"
                                  ";*.rtf"
                                  ";*.tpt;*.tfx"
                                  ";*.dsq"
                                  ";*.syn"
                                  ";*.cmf"
                                  ";*.tak"
                                  ";*.afx;*.ifx";

namespace {

    std::string Lower(std::string text)
    {
        LowerCaseInPlace(text);
        return text;
    }

    bool Contains(const std::string& text, const std::string& part)
    {
        return !part.empty() && text.find(part) != std::string::npos;
    }

    bool EqualFolder(const std::string& a, const std::string& b)
    {
        return !b.empty() && a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
    }

    std::string ExtensionOf(const std::string& name)
    {
        const size_t dot = name.rfind('.');
        return dot == std::string::npos ? std::string() : Lower(name.substr(dot));
    }

} // namespace

int GetFileTypeCode(const std::string& name)
{
    const size_t dot = name.rfind('.');
    const std::string extension = Lower(dot == std::string::npos ? name : name.substr(dot));
    const size_t found = std::string(kKnownExtensions).find(extension);
    return found == std::string::npos ? -1 : int(found);
}

std::string GetFolderPattern(const std::string& folder, const SpecialFolders& folders)
{
    const std::string path = AppendPathSeparator(folder);
    const std::pair<const std::string*, const char*> table[] = {
        { &folders.audioEffects, "*.afx;*.tak" },
        { &folders.videoEffects, "*.ifx;*.tak" },
        { &folders.takes, "*.tak" },
        { &folders.transitions, "*.vfx;*.avi;*.tak" },
        { &folders.titles, "*.rtf;*.tpt;*.tak;*.tfx" },
        { &folders.borders, "*.jpg;*.tak" },
        { &folders.visuals, "*.vis;*.tak" },
    };
    for (const auto& [special, pattern] : table)
        if (EqualFolder(path, *special))
            return pattern;
    return kMediaPattern;
}

bool IsSubfolderShown(const std::string& parentIn, const std::string& nameIn, const SpecialFolders& folders)
{
    const std::string parent = Lower(AppendPathSeparator(parentIn));
    const std::string name = Lower(nameIn);
    const bool icons = Contains(name, "icons");
    if (Contains(parent, Lower(folders.titles)) && icons)
        return false;
    if (Contains(parent, Lower(folders.transitions)) && icons)
        return false;
    if (Contains(parent, Lower(folders.videoEffects))
        && (icons || Contains(name, "vorschau-avis") || Contains(name, "video mix fx")))
        return false;
    if (Contains(parent, Lower(folders.audioEffects)) && (icons || Contains(name, "vorschau-mp3s")))
        return false;
    if (Contains(parent, Lower(folders.visuals)) && icons)
        return false;
    return true;
}

bool IsFileShown(const std::string& folderIn, const std::string& name, const SpecialFolders& folders)
{
    const std::string folder = Lower(folderIn);
    if (Contains(folder, Lower(folders.titles))) {
        if (Contains(folder, "icons"))
            return false;
        const std::string extension = ExtensionOf(name);
        return extension == ".ttl" || extension == ".rtf" || extension == ".tpt" || extension == ".tfx";
    }
    return !IsLinkedWaveFile(folderIn, name);
}

bool IsLinkedWaveFile(const std::string& folder, const std::string& name)
{
    std::string base, extension;
    SplitNameAndExtension(name, base, extension);
    if (strcasecmp(extension.c_str(), "wav") != 0)
        return false;
    // The project is written as ".hdp"; takes made here carry ".HDP".
    for (const char* suffix : { ".hdp", ".HDP" }) {
        std::string const project = (std::filesystem::path(folder) / (base + suffix)).string();
        if (std::FILE* file = std::fopen(project.c_str(), "rb")) {
            std::fclose(file);
            return ReadHDProjektHeader(project) == 1;
        }
    }
    return false;
}

void SplitNameAndExtension(const std::string& name, std::string& base, std::string& extension)
{
    const size_t dot = name.rfind('.');
    base = dot == std::string::npos ? name : name.substr(0, dot);
    extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string GetDisplayName(const std::string& name, int viewMode)
{
    const int type = GetFileTypeCode(name);
    if (viewMode != 0 && type != 151 && type != 187 && type != 191 && type != 195)
        return name;
    std::string base, extension;
    SplitNameAndExtension(name, base, extension);
    return base;
}

} // namespace vistrel
