#pragma once
// Shared fixture of the WAVE file tests: wave projects in memory, the bytes
// of their tracks, markers made through a stand-in editing service, and
// sox-made files with their raw dumps.

#include "engine/samples/BlockEntry.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/Projects.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/EditingService.h"
#include "engine/testing/SampleStoreFixture.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vistrel::testing {

/// Makes markers the way the document does, in position order.
class MarkerEditing : public EditingService {
public:
    PlayListEntry* NewCursorEntry(
        ProjektInfo* project, int32_t position, const char* name, const PlayListEntry* /*model*/) override
    {
        PlayListEntry* marker = CreatePlayListEntry(__FILE__, __LINE__, true);
        if (!marker)
            return nullptr;
        marker->start = marker->end = position;
        std::snprintf(marker->name, sizeof marker->name, "%s", name);
        ListNode* after = nullptr;
        for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node))
            if (reinterpret_cast<PlayListEntry*>(node)->start <= position)
                after = node;
        InsertNode(&project->markers, &marker->node, after, &project->markerCount);
        return marker;
    }
    bool CheckDiskSpace(const char* /*folder*/, int64_t /*bytes*/) override { return true; }
};

class WaveFileTest : public SampleStoreTest {
protected:
    void SetUp() override
    {
        SampleStoreTest::SetUp();
        RegisterEditingService(&editing);
    }
    void TearDown() override
    {
        for (ProjektInfo* project : projects)
            DeleteProjekt(project);
        RegisterEditingService(nullptr);
        SampleStoreTest::TearDown();
    }

    /// A wave project in memory with `tracks` tracks of `frames` frames;
    /// deleted with the fixture.
    ProjektInfo* MemoryProjekt(
        int32_t frames, int32_t bits, bool stereo, int32_t tracks = 1, int32_t rate = 44100)
    {
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.kind = kProjektWave;
        info.name = "Test.RAP";
        info.length = frames;
        info.bits = bits;
        info.tracks = tracks;
        info.rate = rate;
        info.sampleFlags = kSampleInMemory | (stereo ? kSampleStereo : kSampleMono);
        ProjektInfo* project = CreateProjekt(&info, kCreateNoOverview);
        if (project)
            projects.push_back(project);
        return project;
    }

    static SampleInfo* Track(ProjektInfo* project, int index)
    {
        return reinterpret_cast<SampleInfo*>(NodeAtIndex(&project->tracks, project->trackCount, index));
    }

    /// The in-memory bytes of a memory track, block after block.
    static std::vector<uint8_t> TrackBytes(const SampleInfo* track)
    {
        std::vector<uint8_t> bytes;
        for (ListNode* node = FirstNode(&track->blocks); node; node = NextNode(node)) {
            auto* block = reinterpret_cast<const BlockEntry*>(node);
            auto* memory = static_cast<const uint8_t*>(block->memory);
            bytes.insert(bytes.end(), memory, memory + block->size);
        }
        return bytes;
    }

    static void SetTrackBytes(SampleInfo* track, const std::vector<uint8_t>& bytes)
    {
        size_t at = 0;
        for (ListNode* node = FirstNode(&track->blocks); node; node = NextNode(node)) {
            auto* block = reinterpret_cast<BlockEntry*>(node);
            size_t const n = std::min(size_t(block->size), bytes.size() - std::min(at, bytes.size()));
            std::memcpy(block->memory, bytes.data() + at, n);
            at += size_t(block->size);
        }
    }

    /// Runs sox with `args`; true on success.
    static bool Sox(const std::vector<std::string>& args)
    {
        std::vector<std::string> command { "sox" };
        command.insert(command.end(), args.begin(), args.end());
        return RunProgram(command) == 0;
    }

    /// The output of `soxi <option> <path>`, without the line end.
    static std::string Soxi(const std::string& option, const std::string& path)
    {
        std::string out;
        RunProgram({ "soxi", option, path }, &out);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }

    MarkerEditing editing;
    std::vector<ProjektInfo*> projects;
};

} // namespace vistrel::testing
