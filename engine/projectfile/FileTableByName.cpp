#include "engine/projectfile/ObjectFiles.h"

#include "engine/core/EngineState.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/projectfile/ProjectFileFormat.h"
#include "engine/projects/ProjektInfo.h"

#include <strings.h>

#include <algorithm>

// FIXME: the least form of the source table resolver: it matches each entry
// to an open wave project with the entry's folder and name and reports the
// last entry it cannot match. The resolver of the project-file reader (the
// search in further places, the rebuild from the media file, the questions)
// replaces this file.

namespace vistrel {

namespace {

    std::string ComparableFolder(std::string folder)
    {
        std::replace(folder.begin(), folder.end(), '\\', '/');
        if (folder.size() >= 2 && folder[1] == ':')
            folder.erase(0, 2);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }

    bool Names(const ProjektInfo& source, const SourceEntry& entry)
    {
        return strcasecmp(source.name, entry.name.c_str()) == 0
            && strcasecmp(ComparableFolder(source.folder).c_str(), ComparableFolder(entry.folder).c_str()) == 0;
    }

} // namespace

int ResolveFileTable(ProjektInfo* project, std::vector<SourceEntry>& table, const std::string& path,
    int32_t count, int32_t option)
{
    (void)project;
    (void)path;
    (void)option;
    int32_t missing = -1;
    count = std::clamp<int32_t>(count, 0, int32_t(table.size()));
    for (int32_t i = 0; i < count; ++i) {
        // A source not matched yet first; an entry that names a source a
        // second time (object files may) takes the later index.
        ProjektInfo* match = nullptr;
        for (ListNode* node = FirstNode(&Engine()->waveProjekts); node; node = NextNode(node)) {
            ProjektInfo* source = AsProjekt(node);
            if (!Names(*source, table[size_t(i)]))
                continue;
            if (source->fileTableIndex < 0) {
                match = source;
                break;
            }
            if (!match)
                match = source;
        }
        if (!match) {
            missing = i;
            continue;
        }
        match->fileTableIndex = i;
        match->changeCounter = 0;
        match->hasFileName = 1;
    }
    if (missing >= 0) {
        const SourceEntry& entry = table[size_t(missing)];
        MessageBoxText(FormatTableText(306, BuildPath(entry.folder, entry.name).c_str()).c_str());
    }
    return missing < 0 ? 1 : 0;
}

} // namespace vistrel
