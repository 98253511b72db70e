/*
 * Collects the selected video, title and lone sound objects of all tracks, then handles them one
 * by one. A video with a source goes to a take file under a free numbered name, a title goes to
 * the preset command, and a sound only advances the progress. Collecting first gives the progress
 * its total before any writing begins. Free names are found by probing the file system from number
 * 0 upwards.
 */
#include "editing/TakeCommands.h"

#include "editing/PresetCommands.h"

#include "engine/core/FileIO.h"
#include "engine/core/Lists.h"
#include "engine/core/Paths.h"
#include "engine/projectfile/ObjectFiles.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vistrel {

namespace {

    // Keeps the suffix at three digits, as the last number tried is 999.
    constexpr int kNumberedNames = 1000;
    constexpr int32_t kSoundKinds = kSampleInMemory | kSampleInFile;

    bool IsVideo(const PlayListEntry* object) { return (EntrySourceKind(object) & kSampleVideo) != 0; }
    bool IsTitle(const PlayListEntry* object) { return (EntrySourceKind(object) & kSampleTitle) != 0; }

    // A sound object that is not the companion of a video.
    bool IsLoneSound(const ProjektInfo* project, const PlayListEntry* object)
    {
        if (!(EntrySourceKind(object) & kSoundKinds))
            return false;
        // A sound that belongs to a video is left out, so that the pair counts once in the
        // progress.
        const PlayListEntry* companion = FindTakeCompanion(project, object);
        return !companion || !IsVideo(companion);
    }

    struct MarkedObject {
        SampleInfo* track;
        PlayListEntry* object;
    };

    // Writes the take of a video object; true when the whole file was
    // written. A file begun and not finished is removed again.
    bool WriteTake(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, const std::string& path)
    {
        // Only a result of exactly 1 counts as written, and the callback writes under the name it
        // is handed, not under `path`.
        return WriteFileReplacing(path, [&](win::HMMIO file, const std::string& name) {
            return WriteTakeFile(project, track, object, name, file);
        }) == 1;
    }

} // namespace

bool MakeUniqueNumberedName(std::string& out, const std::string& base, const std::string& extension)
{
    for (int i = 0; i < kNumberedNames; ++i) {
        // Split anew on each pass, because the number is appended to the name part; reused parts
        // would grow to "_000_001".
        PathParts parts = SplitPath(base);
        char number[16];
        std::snprintf(number, sizeof number, "_%03d", i);
        parts.name += number;
        if (!extension.empty())
            parts.extension = extension;
        std::string const candidate = MakePath(parts);
        std::error_code error;
        // A probe that ends in an error does not count as a free name, and the next number is
        // tried.
        if (!std::filesystem::exists(candidate, error) && !error) {
            out = candidate;
            return true;
        }
    }
    return false;
}

// A base named "trip" gives "trip_000.tak" first, whatever extension the base had.
bool MakeUniqueTakeName(std::string& out, const std::string& base) { return MakeUniqueNumberedName(out, base, ".tak"); }

int SaveSelectedTakes(ProjektInfo* project, const std::string& folder, std::vector<PlayListEntry*>* written)
{
    if (!project)
        return 0;
    std::vector<MarkedObject> marked;
    for (int32_t t = 0; t < project->trackCount; ++t) {
        SampleInfo* track = TrackAt(project, t);
        for (ListNode* n = track ? FirstNode(&track->playList) : nullptr; n; n = NextNode(n)) {
            PlayListEntry* object = AsEntry(n);
            if ((object->flags & kEntrySelected)
                && (IsVideo(object) || IsTitle(object) || IsLoneSound(project, object)))
                marked.push_back({ track, object });
        }
    }
    StartProgress(0, int64_t(marked.size()), kSavingTakesText, 0, 0);
    int64_t done = 0;
    for (const MarkedObject& m : marked) {
        // A title is saved as a title effect preset under a name the user
        // gives; sound objects get no take of their own.
        if (IsTitle(m.object) && !IsVideo(m.object)) {
            SaveTitleEffectsCommand(project, m.object, {});
        } else if (IsVideo(m.object) && m.object->sourceProjekt) {
            const ProjektInfo* source = m.object->sourceProjekt;
            std::string const base = folder.empty() ? JoinPath(source->folder, source->name)
                                                    : JoinPath(folder, source->name);
            std::string path;
            // The order matters: nothing is written without a free name, and a null `written` is
            // tested last, so the take is still saved.
            if (MakeUniqueTakeName(path, base) && WriteTake(project, m.track, m.object, path) && written) {
                written->push_back(m.object);
                if (PlayListEntry* companion = FindTakeCompanion(project, m.object))
                    written->push_back(companion);
            }
        }
        // Counts skipped and failed objects too, so the progress reaches the total given at the
        // start.
        ShowProgress(++done);
    }
    EndProgress();
    return 1;
}

} // namespace vistrel
