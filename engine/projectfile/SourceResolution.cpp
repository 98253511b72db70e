/*
 * Turns a slideshow file's source table into open projects in three stages: a first pass that
 * searches without asking where files are, a loop of questions to the user, and a last pass that
 * opens the original media files. ResolveFileTable fills one Resolution record that the stages
 * share, and MarkSourceResolved sets the mark by which the later stages skip an entry. The missing
 * and failed-rebuild counters carry the outcome of a pass to the question loop, which stops when
 * nothing is missing. The requested frame rate is global, so it is set anew before an entry is
 * opened and put back to -1.0 at the end.
 */
#include "engine/projectfile/SourceResolution.h"

#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/EditingService.h"
#include "engine/services/FileOpenService.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/SoundImport.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "platform/desktop/Volumes.h"
#include "platform/ui/Requesters.h"

#include <strings.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cctype>

namespace vistrel {

bool KeepSourcesOpen = false;
double RequestedFrameRate = -1.0;

namespace {

    // Entry kinds (the "file" entry's kind word).
    constexpr uint16_t kEntryHDWave = 0;
    // Besides being a stored kind, this is the kind used to open an entry's media file, whatever
    // kind the entry itself has.
    constexpr uint16_t kEntrySound = 1;
    constexpr uint16_t kEntryMidi = 2;
    constexpr uint16_t kEntryPicture = 4;
    constexpr uint16_t kEntryTitle = 5;

    // A history step that cannot be repeated.
    constexpr int32_t kUnrepeatableStep = 33519;

    // Answers of the three-button question.
    constexpr int kRetry = 1;
    // Answers other than kRetry and kDirectory end the questions, so the third button needs no
    // constant.
    constexpr int kDirectory = 5;
    // "Retry"s in a row that find none of the missing sources before the
    // questions end.
    constexpr int kFruitlessRetryLimit = 3;

    // An empty optional means the mounted volumes are used; an optional holding an empty list
    // means there are no drives at all.
    std::optional<std::vector<std::string>> s_testDriveRoots;

    bool EndsWithNoCase(const std::string& text, const char* tail)
    {
        // The size test guards the pointer arithmetic: a text shorter than the tail would
        // otherwise be compared from before its start. With "PIANO.SYN" and ".syn" the comparison
        // starts at index 5 and ignores case.
        const size_t n = std::char_traits<char>::length(tail);
        return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, tail) == 0;
    }

    bool HasWindowsDrive(const std::string& folder)
    {
        // The cast to unsigned char is needed because isalpha is undefined for negative values,
        // which bytes of accented names can have. No separator is required after the colon, so
        // "D:" alone passes.
        return folder.size() >= 2 && folder[1] == ':' && std::isalpha(static_cast<unsigned char>(folder[0]));
    }

    // The stored folder without one trailing backslash (or slash).
    std::string SourceWithoutTrailingSeparator(std::string folder)
    {
        // The size test keeps a lone "/" as it is, since removing it would turn the root into an
        // empty folder. One separator goes at most: "C:\Music\" becomes "C:\Music" and "C:\"
        // becomes "C:".
        if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/'))
            folder.pop_back();
        return folder;
    }

    // A stored folder as a native path: backslashes become slashes and a
    // Windows drive letter is dropped ("D:\Photos" -> "/Photos").
    std::string NativeFolder(std::string folder)
    {
        std::replace(folder.begin(), folder.end(), '\\', '/');
        // The drive test looks at the first two characters alone, so it works the same after the
        // backslashes were replaced. A bare "D:" leaves an empty string.
        if (HasWindowsDrive(folder))
            folder.erase(0, 2);
        return folder;
    }

    std::vector<std::string> DriveRoots()
    {
        // Volumes are asked for again on each call, so a disc mounted between two questions is
        // seen by the next search.
        if (s_testDriveRoots)
            return *s_testDriveRoots;
        std::vector<std::string> roots;
        for (const desktop::VolumeInfo& volume : desktop::MountedVolumes())
            roots.push_back(volume.rootPath);
        return roots;
    }

    bool UnderRoot(const std::string& folder, const std::string& root)
    {
        std::string prefix = root;
        // An empty root and "/" would hold every absolute folder. Refusing them lets BelowDrive
        // fall back to the whole folder when no real volume matches.
        if (prefix.empty() || prefix == "/")
            return false;
        if (prefix.back() == '/')
            prefix.pop_back();
        // The match must end at a folder boundary: "/media/cd" holds "/media/cd" and
        // "/media/cd/pics" but not "/media/cdrom".
        return folder.size() >= prefix.size() && folder.compare(0, prefix.size(), prefix) == 0
            && (folder.size() == prefix.size() || folder[prefix.size()] == '/');
    }

    // The part of a native folder below its drive: below the deepest volume
    // root (not "/") that holds it, else the whole folder.
    std::string BelowDrive(const std::string& stored, const std::vector<std::string>& roots)
    {
        std::string folder = NativeFolder(stored);
        // A Windows folder is never compared with the volume roots: what follows its drive letter
        // is already the part wanted, even if it happens to begin like a mounted path.
        if (HasWindowsDrive(stored))
            return folder;
        // Nested volumes make the longest match count. With the roots "/", "/mnt" and "/mnt/cd",
        // the folder "/mnt/cd/pics" gives 7 and so "/pics"; stopping at "/mnt" would give
        // "/cd/pics".
        size_t deepest = 0;
        for (const std::string& root : roots) {
            std::string prefix = root;
            while (prefix.size() > 1 && prefix.back() == '/')
                prefix.pop_back();
            if (UnderRoot(folder, prefix) && prefix.size() > deepest)
                deepest = prefix.size();
        }
        // A depth of 0 returns the whole folder, and a folder that is itself a volume root returns
        // an empty string, which JoinBelow accepts.
        return folder.substr(deepest);
    }

    std::string JoinBelow(const std::string& root, const std::string& below)
    {
        std::string path = root;
        // Stripping the slashes makes "/" an empty string, so "/" with "/Photos" gives "/Photos"
        // and not "//Photos". An empty lower part gives the root with one slash, as in "/mnt/cd/".
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        if (below.empty() || below.front() != '/')
            path += '/';
        return path + below;
    }

    ProjektInfo* OpenSource(
        const std::string& path, uint16_t kind, ProjektInfo* project, bool share, int32_t option)
    {
        return FileOpening().OpenAnyFile(path, 0, false, kind, project, share, 120.0f, option);
    }

    void SetRequestedFrameRate(const SourceEntry& entry)
    {
        // Zero, negative and not-a-number rates fail the comparison and become -1.0. Setting the
        // value for an entry without a rate matters too, or the rate of the entry before it would
        // still apply.
        RequestedFrameRate = entry.frameRate > 0.0 ? entry.frameRate : -1.0;
    }

    bool HasHistory(const SourceEntry& entry)
    {
        // Looking at the first step is enough, because a step code of 0 ends the list when the
        // history is replayed. A history text counts as history even if no step is stored.
        return entry.history[0][0] != 0 || !entry.historyText.empty();
    }

    // One resolution: the table, what every open attempt is given, and the
    // counters of the questions.
    struct Resolution {
        ProjektInfo* project = nullptr;
        SourceEntry* table = nullptr;
        int32_t count = 0;
        std::string fileFolder; ///< the folder of the file being read
        int32_t option = 0;
        // Entries without a source in the latest pass; Retry and AskForFolders count it again from
        // zero, and the question loop ends at 0.
        int32_t missing = 0;
        // Index of the entry named in the next question, or -1 when none is missing.
        int32_t lastMissing = -1;
        int32_t failedRebuilds = 0;
        // Read only when exactly one rebuild failed, to name that entry in the message.
        int32_t lastFailedRebuild = -1;

        ProjektInfo* Open(const std::string& path, uint16_t kind, bool share, int32_t openOption) const
        {
            return OpenSource(ExistingCaseOf(path), kind, project, share, openOption);
        }

        ProjektInfo* OpenOnEachDrive(
            const std::string& folder, const std::string& name, uint16_t kind, bool share) const
        {
            // The order of the drives decides when several hold a file of that name: the first
            // that opens wins.
            for (const std::string& candidate : FolderOnEachDrive(folder))
                if (ProjektInfo* source = Open(BuildPath(candidate, name), kind, share, option))
                    return source;
            return nullptr;
        }

        void CountMissing(int32_t index)
        {
            ++missing;
            lastMissing = index;
        }

        void Rebuild(const SourceEntry& entry, int32_t index, bool share, ProjektInfo*& source)
        {
            // The flag starts at 1 and falls to 0 when the history could not be repeated. A null
            // source with the flag still 1, as when the media file was not found, is therefore not
            // counted as a failed rebuild.
            int complete = 1;
            source = RebuildSourceFromMedia(entry, project, share, complete);
            if (!complete) {
                ++failedRebuilds;
                lastFailedRebuild = index;
            }
        }

        void ClearCounters()
        {
            // Both later passes walk the whole table, so counts left from the pass before would be
            // added twice.
            missing = 0;
            lastMissing = -1;
            failedRebuilds = 0;
            lastFailedRebuild = -1;
        }

        // The places of the first pass, in order, until one gives a source.
        ProjektInfo* Search(const SourceEntry& entry, int32_t index, bool share)
        {
            // This form has lost its drive letter and serves for the direct attempts. The
            // untouched entry.folder is still needed further down, where the letter decides how
            // the part below the drive is found.
            const std::string folder = NativeFolder(SourceWithoutTrailingSeparator(entry.folder));
            const std::string projectFolder = project ? project->folder : std::string();
            const uint16_t kind = entry.kind;
            if (ProjektInfo* source = Open(BuildPath(folder, entry.name), kind, share, option))
                return source;
            const std::string inProjectFolder = BuildPath(projectFolder, entry.name);
            if (ProjektInfo* source = Open(inProjectFolder, kind, share, option))
                return source;
            // An HD wave entry gets a second try in the project's folder, under its name as
            // changed by SetExtWAV.
            if (kind == kEntryHDWave) {
                std::string sibling = inProjectFolder;
                SetExtWAV(sibling, true);
                if (ProjektInfo* source = Open(sibling, kind, share, option))
                    return source;
            }
            if (ProjektInfo* source = Open(BuildPath(fileFolder, entry.name), kind, share, option))
                return source;
            if (ProjektInfo* source = FindSourceInPlugInFolders(entry, project, share))
                return source;
            if (ProjektInfo* source
                = Open(BuildPath(BuildPath(fileFolder, "Titles"), entry.name), kind, share, option))
                return source;
            if (ProjektInfo* source = OpenOnEachDrive(entry.folder, entry.name, kind, share))
                return source;
            // Rebuilding comes after the plain attempts because it opens the media file and runs
            // the processing steps again, while an existing result needs neither. A failure is
            // counted even if the entry is then missing as well.
            if (HasHistory(entry)) {
                ProjektInfo* source = nullptr;
                Rebuild(entry, index, share, source);
                if (source)
                    return source;
            }
            // A title's text and look are kept by its objects: its file only
            // names it, so a title whose file is gone or cannot be imported
            // gets a new title project for the stored path.
            if (kind == kEntryTitle)
                return Video().CreateTitleProject(BuildPath(folder, entry.name), project);
            return nullptr;
        }

        void FirstPass(int32_t& unresolved)
        {
            // One message stands for all synthesizer entries of the table, however many there are.
            bool synthesizerShown = false;
            for (int32_t i = 0; i < count; ++i) {
                SourceEntry& entry = table[i];
                SetRequestedFrameRate(entry);
                // Midi, picture and title entries are opened unshared and are not looked up among
                // the open wave projects.
                const bool share
                    = entry.kind != kEntryMidi && entry.kind != kEntryPicture && entry.kind != kEntryTitle;
                if (EndsWithNoCase(entry.name, ".syn")) {
                    if (!synthesizerShown)
                        MessageBoxId(2056, ui::MB_OK | ui::MB_ICONEXCLAMATION);
                    synthesizerShown = true;
                    // Marked resolved without a project, so that the entry is neither asked for
                    // nor counted as unresolved.
                    entry.resolved = 1;
                    continue;
                }
                ProjektInfo* source = nullptr;
                if (share)
                    source = FindProjektByPath(entry.name,
                        NativeFolder(SourceWithoutTrailingSeparator(entry.folder)), kSearchWaveProjekts);
                // An open project of the same name and folder is taken first, which avoids opening
                // the file a second time.
                if (!source)
                    source = Search(entry, i, share);
                if (source) {
                    MarkSourceResolved(source, table, i);
                } else {
                    // Two counts are kept because they live differently: the missing count
                    // restarts with each later pass, while the unresolved count is the function's
                    // final result.
                    CountMissing(i);
                    ++unresolved;
                }
            }
        }

        void ReportFailedRebuilds()
        {
            if (failedRebuilds == 1)
                MessageBoxText(FormatTableText(2208, table[lastFailedRebuild].name.c_str()).c_str());
            else if (failedRebuilds > 1)
                MessageBoxId(2207, ui::MB_OK | ui::MB_ICONEXCLAMATION);
            // Cleared once reported; otherwise the next round of the question loop would show the
            // same failures again.
            failedRebuilds = 0;
        }

        std::string QuestionText() const
        {
            // Without an entry to name, a general text is used, which also keeps -1 from indexing
            // the table.
            if (lastMissing < 0)
                return TableText(2014);
            const SourceEntry& entry = table[lastMissing];
            // A folder of a Windows file is shown as it was written.
            const std::string folder = SourceWithoutTrailingSeparator(entry.folder);
            // A folder with backslashes and no slash is joined by hand: "D:\Photos" and "a.jpg"
            // show as "D:\Photos\a.jpg". Other folders, including those that mix both separators,
            // go through BuildPath.
            const bool windows
                = folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
            const std::string path = windows ? folder + '\\' + entry.name : BuildPath(folder, entry.name);
            // A stored CD name gives a question that also tells which disc to insert.
            if (!entry.cdName.empty())
                return FormatTableText(305, path.c_str(), entry.cdName.c_str());
            return FormatTableText(306, path.c_str());
        }

        void Retry()
        {
            // A retry covers the stored folder and the drives, the places where an inserted disc
            // can show up. The project, plug-in and title folders of the first pass are not
            // searched again.
            ClearCounters();
            for (int32_t i = 0; i < count; ++i) {
                SourceEntry& entry = table[i];
                if (entry.resolved)
                    continue;
                SetRequestedFrameRate(entry);
                const std::string folder = NativeFolder(SourceWithoutTrailingSeparator(entry.folder));
                ProjektInfo* source = Open(BuildPath(folder, entry.name), entry.kind, true, option);
                if (!source)
                    source = OpenOnEachDrive(entry.folder, entry.name, entry.kind, true);
                if (source)
                    MarkSourceResolved(source, table, i);
                else
                    CountMissing(i);
            }
        }

        ProjektInfo* AskForHDProject(const SourceEntry& entry)
        {
            ImportDialogFolders& dialogs = DialogFolders();
            std::string& dialogFolder = Settings().HDDirectory;
            // The setting itself is written through the reference; ResolveFileTable puts its old
            // value back at the end. Trying the remembered folder first means that one answer can
            // settle further missing files in the same folder without another dialog.
            dialogFolder = dialogs.rememberedHDFolder;
            ProjektInfo* source = nullptr;
            if (!dialogFolder.empty())
                source
                    = OpenProjektFile(BuildPath(dialogFolder, entry.name), 0, kOpenHD, win::MMIO_READWRITE);
            if (source)
                return source;
            // The dialog opens at the stored folder and not at the remembered one, which has just
            // failed for this name.
            dialogFolder = NativeFolder(SourceWithoutTrailingSeparator(entry.folder));
            std::string chosen;
            if (!FileDialogById(chosen, 1855, &dialogFolder, &dialogs.dialogName, 1842, 0))
                return nullptr;
            source = OpenProjektFile(chosen, 0, kOpenHD, win::MMIO_READWRITE);
            // Remembered after a successful open alone, so a file that cannot be read does not
            // steer the following entries to its folder.
            if (source)
                dialogs.rememberedHDFolder = dialogFolder;
            return source;
        }

        ProjektInfo* AskForMedia(const SourceEntry& entry)
        {
            ImportDialogFolders& dialogs = DialogFolders();
            std::string& dialogFolder = Settings().ImportDirectory1;
            // Works like the HD question, but with the media folder and the entry's own kind, and
            // with a file filter chosen by the name's extension.
            dialogFolder = dialogs.rememberedMediaFolder;
            ProjektInfo* source = nullptr;
            if (!dialogFolder.empty())
                source = Open(BuildPath(dialogFolder, entry.name), entry.kind, true, option);
            if (source)
                return source;
            dialogFolder = NativeFolder(SourceWithoutTrailingSeparator(entry.folder));
            std::string chosen;
            if (!FileDialogById(
                    chosen, 1855, &dialogFolder, &dialogs.dialogName, FilterForExtension(entry.name), 0))
                return nullptr;
            // The opener may move the media dialog folder to the file's own.
            const std::string chosenFolder = dialogFolder;
            source = Open(chosen, entry.kind, true, option);
            if (source)
                dialogs.rememberedMediaFolder = chosenFolder;
            return source;
        }

        void AskForFolders()
        {
            ClearCounters();
            for (int32_t i = 0; i < count; ++i) {
                SourceEntry& entry = table[i];
                if (entry.resolved)
                    continue;
                SetRequestedFrameRate(entry);
                // Must be set before either question is asked, because both dialogs read the
                // proposed name from here.
                DialogFolders().dialogName = entry.name;
                ProjektInfo* source
                    = entry.kind == kEntryHDWave ? AskForHDProject(entry) : AskForMedia(entry);
                if (source && HasHistory(entry))
                    Rebuild(entry, i, true, source);
                if (source)
                    MarkSourceResolved(source, table, i);
                else
                    CountMissing(i);
            }
        }

        void RepaintProjekts()
        {
            EngineInfo* engine = Engine();
            // Without engine data there are no lists to walk.
            if (!engine)
                return;
            for (ListNode* node = FirstNode(&engine->slideshows); node; node = NextNode(node))
                Shell().RedrawProjekt(AsProjekt(node));
            for (ListNode* node = FirstNode(&engine->waveProjekts); node; node = NextNode(node))
                Shell().RedrawProjekt(AsProjekt(node));
        }

        void Questions()
        {
            // With nothing found, the count goes 1, 2, 3 and the next round leaves before asking a
            // fourth time. One source found or one visit to the folder dialogs starts it again at
            // 0.
            int fruitlessRetries = 0;
            for (;;) {
                // Reported before the missing count is tested, so failed rebuilds are told even
                // when no source is left to ask for.
                ReportFailedRebuilds();
                if (missing == 0)
                    return;
                // Retries that keep finding nothing end as "Abort" does: a
                // requester that answers by itself (no user there to change
                // a disc) would otherwise be asked for ever.
                if (fruitlessRetries >= kFruitlessRetryLimit)
                    return;
                const int answer = ThreeRequester(QuestionText().c_str(), 1946, 1828, 2013);
                RepaintProjekts();
                if (answer == kRetry) {
                    // The old count is taken first because Retry resets it. Going from 5 missing
                    // to 4 is progress and clears the fruitless count; staying at 5 raises it.
                    const int32_t before = missing;
                    Retry();
                    fruitlessRetries = missing < before ? 0 : fruitlessRetries + 1;
                } else if (answer == kDirectory) {
                    fruitlessRetries = 0;
                    AskForFolders();
                } else {
                    return;
                }
            }
        }

        void LastPass()
        {
            // Runs after an aborted question too. It opens the media file as it is, without
            // repeating its history, so the entry gets unprocessed material instead of nothing.
            for (int32_t i = 0; i < count; ++i) {
                SourceEntry& entry = table[i];
                // Both the folder and the name of the media file are needed; an entry lacking
                // either stays unresolved.
                if (entry.resolved || entry.mediaFolder.empty() || entry.mediaName.empty())
                    continue;
                SetRequestedFrameRate(entry);
                const std::string folder = NativeFolder(SourceWithoutTrailingSeparator(entry.mediaFolder));
                ProjektInfo* source = Open(BuildPath(folder, entry.mediaName), kEntrySound, true, option);
                if (!source)
                    source = OpenOnEachDrive(entry.mediaFolder, entry.mediaName, kEntrySound, true);
                if (!source)
                    continue;
                // Set here for any media file opened this way, since MarkSourceResolved sets it
                // only when the first track is kept in a file.
                source->projektFlags |= kProjektUserFiles;
                MarkSourceResolved(source, table, i);
            }
        }
    };

} // namespace

ImportDialogFolders& DialogFolders()
{
    // A single instance for the whole run of the program, so the remembered folders carry over
    // from one slideshow to the next.
    static ImportDialogFolders folders;
    return folders;
}

void SetDriveRootsForTests(std::optional<std::vector<std::string>> roots)
{
    // Passing std::nullopt makes DriveRoots use the mounted volumes again.
    s_testDriveRoots = std::move(roots);
}

std::vector<std::string> FolderOnEachDrive(const std::string& folder)
{
    // The roots are read once and used both to cut the folder and to rebuild it, so the two steps
    // agree. With "/" and "/mnt/cd", the folder "D:\Photos\" gives "/Photos" and "/mnt/cd/Photos".
    const std::vector<std::string> roots = DriveRoots();
    const std::string below = BelowDrive(SourceWithoutTrailingSeparator(folder), roots);
    std::vector<std::string> folders;
    for (const std::string& root : roots)
        folders.push_back(JoinBelow(root, below));
    return folders;
}

int32_t ResolveFileTable(
    ProjektInfo* project, SourceEntry* table, const std::string& path, int32_t count, int32_t option)
{
    // Leaves before any global state is touched, so nothing has to be put back.
    if (!table || count <= 0)
        return 0;
    // From here to the end there must be no early return, or the flag would stay set and unused
    // wave projects would no longer be closed.
    KeepSourcesOpen = true;
    const std::string savedHDFolder = Settings().HDDirectory;
    Resolution run;
    run.project = project;
    run.table = table;
    run.count = count;
    run.fileFolder = GetFolderOfPath(path);
    run.option = option | kOpenAnyPictureMode2;
    int32_t unresolved = 0;
    run.FirstPass(unresolved);
    run.Questions();
    run.LastPass();
    KeepSourcesOpen = false;
    Settings().HDDirectory = savedHDFolder;
    RequestedFrameRate = -1.0;
    // Entries settled by the questions or by the last pass are not subtracted.
    return unresolved;
}

void MarkSourceResolved(ProjektInfo* source, SourceEntry* table, int32_t index)
{
    // A null source or table is ignored, but the index is not checked: it must lie inside the
    // table.
    if (!source || !table)
        return;
    SourceEntry& entry = table[index];
    source->fileTableIndex = index;
    source->changeCounter = 0;
    source->hasFileName = 1;
    entry.resolved = 1;
    if (!entry.cdName.empty())
        CopyTextField(source->cdVolumeLabel, sizeof source->cdVolumeLabel, entry.cdName);
    // The first track stands for the whole source; a source without tracks keeps its flags.
    const ListNode* first = FirstNode(&source->tracks);
    if (first && (reinterpret_cast<const SampleInfo*>(first)->sampleFlags & kSampleInFile))
        source->projektFlags |= kProjektUserFiles;
}

ProjektInfo* FindSourceInPlugInFolders(const SourceEntry& entry, ProjektInfo* project, bool share)
{
    const std::string plugIns = (ProgramFolder() / "PlugIns").string();
    static const char* const kSubfolders[]
        = { nullptr, "Iris", "Objects", "Random", "Slides", "Symmetry", "Wipe" };
    // The null entry stands for the "PlugIns" folder itself, which is therefore tried before its
    // subfolders.
    for (const char* subfolder : kSubfolders) {
        const std::string folder = subfolder ? BuildPath(plugIns, subfolder) : plugIns;
        if (ProjektInfo* source
            = OpenSource(ExistingCaseOf(BuildPath(folder, entry.name)), entry.kind, project, share, 0))
            return source;
    }
    return nullptr;
}

ProjektInfo* RebuildSourceFromMedia(const SourceEntry& entry, ProjektInfo* project, bool share, int& complete)
{
    const std::string storedFolder = NativeFolder(SourceWithoutTrailingSeparator(entry.mediaFolder));
    std::string mediaPath;
    ProjektInfo* source = nullptr;
    bool atStoredFolder = false;
    // The drives are tried in order until one holds a media file that opens as sound; the rest of
    // the work uses that file alone.
    for (const std::string& folder : FolderOnEachDrive(entry.mediaFolder)) {
        const std::string candidate = ExistingCaseOf(BuildPath(folder, entry.mediaName));
        // Opened as sound first, merely to learn whether this drive has a usable file.
        ProjektInfo* probe = OpenSource(candidate, kEntrySound, project, share, 0);
        if (!probe)
            continue;
        // Opened again with the entry's kind and unshared, because the processing steps below
        // change the project and another entry must not see that.
        source = OpenSource(candidate, entry.kind, project, false, 0);
        // The opener may hand back the same project for both calls; closing it then would close
        // the source itself.
        if (probe != source)
            Editing().CloseProjekt(probe);
        // A file that opens as sound but not as the entry's kind ends the search; later drives are
        // not tried.
        if (!source)
            return nullptr;
        mediaPath = candidate;
        atStoredFolder = strcasecmp(folder.c_str(), storedFolder.c_str()) == 0;
        break;
    }
    if (!source)
        return nullptr;
    // An unrepeatable first step makes the rebuild fail before anything is processed.
    if (entry.history[0][0] == kUnrepeatableStep)
        complete = 0;
    // A step is a code and a value whose 32 bits are those of a float, so a stored 1065353216 is
    // passed on as 1.0. The history ends at the first code 0 or at the end of the array.
    for (const auto& step : entry.history) {
        if (step[0] == 0 || !complete)
            break;
        // Further down the list such a step is passed over: with the codes 12, 33519, 14, 0 after
        // one another, 12 and 14 are run.
        if (step[0] == kUnrepeatableStep)
            continue;
        // A step that makes a new project leaves the one it read from
        // without use: it is closed.
        ProjektInfo* processed = Editing().ProcessProjektOffline(source, step[0], std::bit_cast<float>(step[1]));
        // The project before the failed step is still open here and is closed below.
        if (!processed) {
            complete = 0;
            break;
        }
        if (processed != source) {
            Editing().CloseProjekt(source);
            source = processed;
        }
    }
    // Nothing half-processed is handed out. A media file in its stored place and without history
    // is refused as well, since no processing would set it apart from the plain file; the last
    // pass can still open it.
    if (!complete || (atStoredFolder && !HasHistory(entry))) {
        Editing().CloseProjekt(source);
        return nullptr;
    }
    CopyTextField(source->cdFile, sizeof source->cdFile, mediaPath);
    CopyTextField(source->originFileName, sizeof source->originFileName, entry.mediaName);
    // The size is that of the project's array, so the entry's history must be at least as large.
    // Keeping it lets the rebuilt project carry the same history as the entry.
    std::memcpy(source->processingHistory, entry.history, sizeof source->processingHistory);
    const ListNode* first = FirstNode(&source->tracks);
    // Without a track the flags are 0 and the project keeps the name it was opened with.
    const int32_t flags = first ? reinterpret_cast<const SampleInfo*>(first)->sampleFlags : 0;
    std::string name = entry.name;
    // The name follows where the samples are: a source in a file gets the entry's name with the HD
    // project extension, one in memory gets the entry's name with the media file's extension. For
    // "voice.hdp" made from "voice.mp3" in memory that is "voice.mp3".
    if (flags & kSampleInFile) {
        SetExtHDP(name, true);
        CopyTextField(source->name, sizeof source->name, name);
    } else if (flags & kSampleInMemory) {
        SetFileExtension(name, SplitPath(entry.mediaName).extension, true);
        CopyTextField(source->name, sizeof source->name, name);
    }
    CopyTextField(source->folder, sizeof source->folder, Settings().HDDirectory);
    return source;
}

long FilterForExtension(const std::string& name)
{
    static const struct {
        const char* extension;
        long filter;
    } kFilters[] = { { ".wav", 1845 }, { ".mp3", 672 }, { ".mid", 1865 }, { ".wma", 2149 }, { ".wmv", 184 },
        { ".avi", 178 }, { ".mpg", 175 }, { ".rm", 179 }, { ".mov", 2278 }, { ".asf", 176 }, { ".bmp", 185 },
        { ".jpg", 186 } };
    // The table's extensions include the dot and are compared without regard to case, so "A.JPG"
    // gives 186. An extension not listed, such as ".jpeg", gets the general filter 1875.
    const std::string extension = SplitPath(name).extension;
    for (const auto& known : kFilters)
        if (strcasecmp(extension.c_str(), known.extension) == 0)
            return known.filter;
    return 1875;
}

} // namespace vistrel
