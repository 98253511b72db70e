/*
 * Classifies files by their extension and by the special folder they lie in, working on names
 * alone except in IsLinkedWaveFile, which opens files on disk. A file's type is the offset of its
 * extension in kKnownExtensions, so that string doubles as a numbering on which other constants
 * here depend. Folder patterns select files by wildcard, while IsSubfolderShown and IsFileShown
 * judge single entries. Comparisons of extensions and special folders ignore case.
 */
#include "explorer/FileTypes.h"

#include "explorer/FileOperations.h"
#include "explorer/PathHelpers.h"
#include "engine/wave/HDProjektHeader.h"

#include <cstdio>
#include <filesystem>

#include <strings.h>

namespace vistrel {

// The offsets are the type numbers: ".wav" is 0, ".mp3" 4, ".avi" 38, ".bmp" 101. New extensions
// belong at the end, because an insertion shifts every later number and breaks the kListType
// constants and the numbers in GetDisplayName.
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

// Having a list type does not bring a file into this pattern: ".vip" is known above but absent
// here. A kind that is to be both matched and typed needs an entry here and one in
// kKnownExtensions or kReadKinds.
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
                                  ";*.afx;*.ifx"
                                  // Kinds the program reads that the list above leaves out.
                                  ";*.png;*.tiff"
                                  ";*.mp4;*.m4v;*.mkv;*.webm;*.ts"
                                  ";*.aiff;*.aifc;*.ogg;*.oga;*.flac;*.aac;*.m4a;*.midi";

namespace {

    std::string Lower(std::string text)
    {
        LowerCaseInPlace(text);
        return text;
    }

    // An empty part gives false, where find would report a match at 0; an unset special folder
    // therefore matches no path.
    bool Contains(const std::string& text, const std::string& part)
    {
        return !part.empty() && text.find(part) != std::string::npos;
    }

    bool EqualFolder(const std::string& a, const std::string& b)
    {
        return !b.empty() && a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
    }

    // The kinds the program reads that the known extensions lack, each with
    // the list type of its group's first member, so that it gets the same
    // image, thumbnail and length as the others of its group.
    struct ReadKind {
        const char* extension;
        int listType;
    };
    // These are the offsets of ".mp3", ".avi", ".bmp" and ".mid" in kKnownExtensions and have to
    // change with it.
    constexpr int kListTypeMp3 = 4;
    constexpr int kListTypeAvi = 38;
    constexpr int kListTypeBmp = 101;
    constexpr int kListTypeMid = 135;
    constexpr ReadKind kReadKinds[] = {
        { ".png", kListTypeBmp },
        { ".mp4", kListTypeAvi },
        { ".m4v", kListTypeAvi },
        { ".mkv", kListTypeAvi },
        { ".webm", kListTypeAvi },
        { ".ts", kListTypeAvi },
        { ".ogg", kListTypeMp3 },
        { ".oga", kListTypeMp3 },
        { ".flac", kListTypeMp3 },
        { ".aac", kListTypeMp3 },
        { ".m4a", kListTypeMp3 },
        { ".midi", kListTypeMid },
    };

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
    // The leading dot ties a match to the start of an entry: ".aiff" passes over ".aif" at 12 and
    // gives 16. A name without a dot is searched for whole, so "wav" gives 1 and an empty name 0.
    const size_t found = std::string(kKnownExtensions).find(extension);
    if (found != std::string::npos)
        return int(found);
    // Only extensions missing from the string get here, and the whole extension must match:
    // ".flac" gives 4, ".fla" gives -1.
    for (const ReadKind& kind : kReadKinds)
        if (extension == kind.extension)
            return kind.listType;
    return -1;
}

std::string GetFolderPattern(const std::string& folder, const SpecialFolders& folders)
{
    // The special folders end in a separator, so the path needs one too before it can compare
    // equal.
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
    // If two special folders share one path, the earlier row of the table decides.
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
    // The tests look for the special folder anywhere in the parent's path, so they hold at every
    // depth below it. The name need only include the word: "My Icons" is hidden as well.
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
    // The folder goes in as given, not as the lower-cased copy, because a file system that tells
    // cases apart would not find the project under the changed path.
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
        // Opening the file serves as the test for its existence. The first project that opens
        // decides: if ".hdp" is there and its header does not give 1, ".HDP" is not tried.
        if (std::FILE* file = std::fopen(project.c_str(), "rb")) {
            std::fclose(file);
            return ReadHDProjektHeader(project) == 1;
        }
    }
    return false;
}

// `base` must not be the same string as `name`, since the extension is cut from `name` after
// `base` is written. "a.b.wav" gives "a.b" and "wav", without the dot that ExtensionOf keeps;
// ".wav" gives an empty base.
void SplitNameAndExtension(const std::string& name, std::string& base, std::string& extension)
{
    const size_t dot = name.rfind('.');
    base = dot == std::string::npos ? name : name.substr(0, dot);
    extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string GetDisplayName(const std::string& name, int viewMode)
{
    const int type = GetFileTypeCode(name);
    // The numbers are the offsets of ".tpt", ".tak", ".afx" and ".ifx" in kKnownExtensions. In
    // view mode 1 "x.tak" becomes "x", while "x.tfx", type 155, stays whole.
    if (viewMode != 0 && type != 151 && type != 187 && type != 191 && type != 195)
        return name;
    std::string base, extension;
    SplitNameAndExtension(name, base, extension);
    return base;
}

} // namespace vistrel
