#pragma once
// A slideshow built by hand for tests of object and link queries: a project
// record in the engine's slideshow list with empty tracks, to which tests add
// objects and markers. Needs an engine state; gives everything back on
// destruction.

#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

#include <vector>

namespace vistrel::testing {

class FakeSlideshow {
public:
    explicit FakeSlideshow(int trackCount)
    {
        m_project
            = static_cast<ProjektInfo*>(MyGlobalAllocMemPtr(int32_t(sizeof(ProjektInfo)), kMemProjektInfo));
        m_project->kind = kProjektSlideshow;
        // Every project record plays all its tracks from its creation on.
        m_project->playbackArrangementMode = 1;
        NewList(&m_project->tracks, &m_project->trackCount);
        NewList(&m_project->markers, &m_project->markerCount);
        NewList(&m_project->ranges, &m_project->rangeCount);
        for (int i = 0; i < trackCount; ++i) {
            auto* track
                = static_cast<SampleInfo*>(MyGlobalAllocMemPtr(int32_t(sizeof(SampleInfo)), kMemSampleInfo));
            NewList(&track->playList, &track->entryCount);
            track->volume = 32767; // the full level, as a new track has
            AddTail(&m_project->tracks, &track->node, &m_project->trackCount);
            m_tracks.push_back(track);
        }
        AddTail(&Engine()->slideshows, &m_project->node, &Engine()->slideshowCount);
    }

    ~FakeSlideshow()
    {
        RemoveNode(&m_project->node, &Engine()->slideshowCount);
        for (SampleInfo* track : m_tracks) {
            FreePlayList(&track->playList);
            MyGlobalFreeMem(track, int32_t(sizeof(SampleInfo)), kMemSampleInfo);
        }
        FreePlayList(&m_project->markers);
        MyGlobalFreeMem(m_project, int32_t(sizeof(ProjektInfo)), kMemProjektInfo);
    }

    FakeSlideshow(const FakeSlideshow&) = delete;
    FakeSlideshow& operator=(const FakeSlideshow&) = delete;

    ProjektInfo* Project() { return m_project; }
    SampleInfo* Track(int n) { return m_tracks[size_t(n)]; }

    /// A new object appended to track `n`.
    PlayListEntry* AddObject(int n, int32_t start = 0, int32_t end = 0)
    {
        PlayListEntry* entry = CreatePlayListEntry(__FILE__, __LINE__, false);
        entry->start = start;
        entry->end = end;
        AddTail(&Track(n)->playList, &entry->node, &Track(n)->entryCount);
        return entry;
    }

    /// A new marker (a raw record) appended to the marker list.
    PlayListEntry* AddMarker(int32_t position)
    {
        PlayListEntry* marker = CreatePlayListEntry(__FILE__, __LINE__, true);
        marker->start = marker->end = position;
        AddTail(&m_project->markers, &marker->node, &m_project->markerCount);
        return marker;
    }

private:
    ProjektInfo* m_project = nullptr;
    std::vector<SampleInfo*> m_tracks;
};

} // namespace vistrel::testing
