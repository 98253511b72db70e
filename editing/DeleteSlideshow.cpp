/*
 * Deletes a slideshow file and, as the user chooses, the media files named in its file table.
 * DeleteSlideshowFile first refuses a slideshow that is on a CD or open in the program, then has
 * AnalyseSlideshowFiles compare the table with those of the other slideshows in the same folder.
 * The comparison uses the names as the tables give them. Companion files are added afterwards, and
 * files that do not exist or lie on a CD are dropped last; the result depends on this order. The
 * answer to the question decides how many of the lists are deleted.
 */
#include "editing/DeleteSlideshow.h"

#include "editing/DocumentWindowService.h"
#include "engine/core/FileIO.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/projectfile/ObjectFiles.h"
#include "engine/services/MediaService.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/SoundImport.h"

#include <algorithm>
#include <filesystem>

namespace vistrel {

namespace {

    namespace fs = std::filesystem;

    constexpr long kInUse = 252;
    constexpr long kOnCd = 253;
    // Before the files another slideshow also uses.
    constexpr const char* kSharedMark = "(shared) ";

    bool SameNoCase(const std::string& a, const std::string& b) { return CompareNoCase(a, b) == 0; }

    bool Contains(const CSortStringArray& list, const std::string& text)
    {
        return FindInStringArray(list.Items(), text, 0, true) >= 0;
    }

    void AddUnique(CSortStringArray& list, const std::string& text)
    {
        if (!Contains(list, text))
            list.InsertSorted(text);
    }

    std::string WithExtension(const std::string& path, const char* extension)
    {
        PathParts parts = SplitPath(path);
        parts.extension = extension;
        return MakePath(parts);
    }

    // symlink_status looks at the path itself and does not follow a link, so a symbolic link to a
    // sound file does not count as a regular file and is left alone.
    bool IsRegularFile(const std::string& path)
    {
        std::error_code error;
        return fs::is_regular_file(fs::symlink_status(path, error)) && !error;
    }

    // The "file" entries of the project file at `path`; false when it
    // cannot be opened or read.
    bool ReadFileTable(const std::string& path, std::vector<std::string>& files)
    {
        win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, false);
        if (!file)
            return false;
        bool const read = CollectFileTable(path, file, files) == 1;
        MioClose(file);
        return read;
    }

    // Media and HD projects: what deleting a slideshow may take with it.
    bool IsDeletableSource(const std::string& path)
    {
        // A WAVE opened in place is named as an HD project that is never
        // written: its sound and overview files follow from the name.
        if (SameNoCase(SplitPath(path).extension, ".hdp"))
            return true;
        switch (GetFileTypeIdChecked(path)) {
        case kFileTypeWave:
        case kFileTypeMedia:
        case kFileTypeCompressedAudio:
        case kFileTypeHDProjekt: return true;
        default: return false;
        }
    }

    void AddCompanions(CSortStringArray& list)
    {
        // A copy, because AddUnique inserts into the list while the loop runs. The new names are
        // not searched for companions in turn.
        const std::vector<std::string> files = list.Items();
        for (const std::string& file : files)
            for (const std::string& companion : CompanionFileNames(file))
                AddUnique(list, companion);
    }

    void KeepExistingOffCd(CSortStringArray& list)
    {
        // Runs from the end so that removing an entry does not shift those still to be tested.
        for (int i = list.GetSize() - 1; i >= 0; --i)
            if (IsCdRomPath(list[i]) || !IsRegularFile(list[i]))
                list.RemoveAt(i);
    }

    void DeleteListed(const CSortStringArray& list)
    {
        // Tested again because the question was open after the lists were made, and a file may
        // have gone in the meantime.
        for (std::string file : list.Items())
            if (IsRegularFile(file))
                DeleteFileChecked(file, false);
    }

} // namespace

std::vector<std::string> CompanionFileNames(const std::string& path)
{
    std::string const extension = SplitPath(path).extension;
    if (SameNoCase(extension, ".hdp") || SameNoCase(extension, ".wav"))
        return { WithExtension(path, ".wav"), WithExtension(path, ".h0") };
    if (SameNoCase(extension, ".avi"))
        return { WithExtension(path, ".avd") };
    return {};
}

void FindSlideshowFiles(CSortStringArray& list, const std::string& folder, bool recurse, const std::string& exclude)
{
    std::error_code error;
    // A folder that cannot be opened leaves the iterator at the end, so nothing is added. An error
    // inside the loop is overwritten by increment, whose own failure ends the search.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string const name = it->path().filename().string();
        if (it->is_directory(error)) {
            if (recurse && name != "." && name != "..") {
                // The recursion gives names relative to the sub-folder, so they go into a list of
                // their own and get this level's folder name in front: "b/c.dsq" found below "a"
                // becomes "a/b/c.dsq".
                CSortStringArray below;
                FindSlideshowFiles(below, it->path().string(), true, exclude);
                for (const std::string& found : below.Items())
                    list.Add((fs::path(name) / found).string());
            }
            continue;
        }
        if (SameNoCase(SplitPath(name).extension, ".dsq") && !SameNoCase(name, exclude))
            list.InsertSorted(name);
    }
}

bool ListContainsAnyOf(CSortStringArray& own, const CSortStringArray& other, CSortStringArray& shared)
{
    bool moved = false;
    for (int i = own.GetSize() - 1; i >= 0; --i)
        if (Contains(other, own[i])) {
            AddUnique(shared, own[i]);
            own.RemoveAt(i);
            moved = true;
        }
    if (moved)
        return true;
    // A file that has moved to shared is no longer in own. When two other slideshows use the same
    // file, the first one moves it and the second is recognised by this search alone.
    return std::any_of(
        other.Items().begin(), other.Items().end(), [&](const std::string& s) { return Contains(shared, s); });
}

SlideshowFiles AnalyseSlideshowFiles(const std::string& path)
{
    SlideshowFiles out;
    std::vector<std::string> table;
    ReadFileTable(path, table);
    for (const std::string& file : table)
        if (IsDeletableSource(file))
            AddUnique(out.own, file);

    std::string const folder = GetFolderOfPath(path);
    CSortStringArray candidates;
    FindSlideshowFiles(candidates, folder, false, GetFileNameOfPath(path));
    for (const std::string& name : candidates.Items()) {
        std::vector<std::string> files;
        std::string const other = JoinPath(folder, name);
        if (!ReadFileTable(other, files)) {
            // Unreadable: it stays in the list, sharing nothing.
            out.others.Add(name);
            continue;
        }
        CSortStringArray work;
        work.InsertAllSorted(files);
        if (ListContainsAnyOf(out.own, work, out.shared))
            out.others.Add(name);
    }
    AddCompanions(out.own);
    AddCompanions(out.shared);
    // A companion of a shared file is shared too.
    for (int i = out.own.GetSize() - 1; i >= 0; --i)
        if (Contains(out.shared, out.own[i]))
            out.own.RemoveAt(i);
    // This filter has to follow AddCompanions: an ".hdp" name may stand for a project that was
    // never written, and dropping it earlier would lose the ".wav" and ".h0" names derived from
    // it.
    KeepExistingOffCd(out.own);
    KeepExistingOffCd(out.shared);
    return out;
}

std::vector<std::string> DeleteQuestionLines(const SlideshowFiles& files)
{
    std::vector<std::string> lines = files.own.Items();
    for (const std::string& file : files.shared.Items())
        lines.push_back(kSharedMark + file);
    return lines;
}

int DeleteSlideshowFile(const std::string& path)
{
    if (IsCdRomPath(path)) {
        MessageBoxId(kOnCd, 0);
        return 0;
    }
    std::string const folder = GetFolderOfPath(path);
    std::string const name = GetFileNameOfPath(path);
    if (FindProjektByPath(name, folder, kSearchSlideshows)
        || FindProjektByPath(SplitPath(path).name, folder, kSearchSlideshows)) {
        MessageBoxId(kInUse, 0);
        return 0;
    }
    std::string slideshow = path;
    std::vector<std::string> table;
    ReadFileTable(path, table);
    // With no files named there is nothing to choose, so the slideshow goes without the question.
    if (table.empty()) {
        DeleteFileChecked(slideshow, false);
        return 1;
    }
    SlideshowFiles const files = AnalyseSlideshowFiles(path);
    bool const sharing = files.shared.GetSize() > 0 && files.others.GetSize() > 0;
    int const answer = DocumentWindows().AskDeleteSlideshow(
        path, DeleteQuestionLines(files), sharing ? &files.others.Items() : nullptr);
    // The cases fall through, so a higher answer includes the lower ones: 3 deletes the shared
    // files, the own files and the slideshow, 2 leaves out the shared files, and 1 deletes the
    // slideshow alone. Any other answer deletes nothing.
    switch (answer) {
    case 3: DeleteListed(files.shared); [[fallthrough]];
    case 2: DeleteListed(files.own); [[fallthrough]];
    case 1: DeleteFileChecked(slideshow, false); break;
    default: break;
    }
    return 1;
}

} // namespace vistrel
