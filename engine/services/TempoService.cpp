#include "engine/services/TempoService.h"

#include "engine/core/Lists.h"
#include "engine/core/Paths.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace vistrel {

namespace {

    TempoService s_defaultTempo;
    TempoService* s_tempoService = nullptr;

    // Compares exactly, including case. The cast relies on the list node lying at the start of
    // each PlayListEntry.
    bool HasRangeNamed(const ProjektInfo* project, const char* name)
    {
        for (ListNode* node = FirstNode(&project->ranges); node; node = NextNode(node))
            if (std::strcmp(reinterpret_cast<const PlayListEntry*>(node)->name, name) == 0)
                return true;
        return false;
    }

} // namespace

void TempoService::ResetStretchEngine(void*) { }

void TempoService::ReleaseStretchEngine(void*) { }

void TempoService::MakeUniqueRangeName(const ProjektInfo* project, char* name, size_t size)
{
    if (!project || !name || size == 0 || !HasRangeNamed(project, name))
        return;
    // Collected before the loop because snprintf overwrites `name`. Digits and spaces are dropped
    // too: with "Verse 2" taken, the letters are "Verse", "Verse 2" is found taken again and
    // "Verse 3" is tried next.
    std::string letters;
    for (const char* c = name; *c; ++c)
        if (std::isalpha(static_cast<unsigned char>(*c)))
            letters += *c;
    for (int n = 2; n <= 99; ++n) {
        // Writes at most `size` bytes with the terminator, so a long name is cut, and the check
        // below sees the cut form.
        std::snprintf(name, size, "%s %d", letters.c_str(), n);
        if (!HasRangeNamed(project, name))
            return;
    }
}

std::string TempoService::GetObjectName(const PlayListEntry* object)
{
    if (!object)
        return {};
    if (object->text[0])
        return object->text;
    const ProjektInfo* source = object->sourceProjekt;
    // A source without a folder gives its bare name.
    if (source && source->name[0])
        return source->folder[0] ? BuildPath(source->folder, source->name) : std::string(source->name);
    return {};
}

void TempoService::RunBpmFinder(ProjektInfo*) { }

void TempoService::RunLoopFinder(ProjektInfo*) { }

void TempoService::RunGater(ProjektInfo*) { }

bool TempoService::ApplyGater(ProjektInfo*, PlayListEntry*) { return false; }

void TempoService::EditPictureExternally(ProjektInfo*) { }

void TempoService::ChooseExternalEditor(ProjektInfo*) { }

void TempoService::PollExternallyEditedPictures() { }
void TempoService::OpenSongWizard(ProjektInfo*) { }
int TempoService::StretchProjektByBeatMarkers(ProjektInfo*, ProjektInfo*, double, bool) { return 0; }

int TempoService::StretchProjektWithCore(ProjektInfo*, ProjektInfo*, double) { return 0; }

TempoService& Tempo() { return s_tempoService ? *s_tempoService : s_defaultTempo; }

void RegisterTempoService(TempoService* service) { s_tempoService = service; }

} // namespace vistrel
