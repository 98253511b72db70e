#pragma once
// Shared fixture of the sample store tests: an engine state, scripted
// requesters, a temporary folder, and small helpers to read files and
// reported texts.

#include "engine/core/EngineState.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vistrel::testing {

class SampleStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitEngine(), 1); }
    void TearDown() override { ExitEngine(); }

    std::string PathOf(const std::string& name) const { return (dir / name).string(); }

    /// True when some request so far showed a text containing `part`.
    bool Reported(const std::string& part) const
    {
        for (const auto& shown : requesters.Shown())
            if (shown.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    /// A memory track of `frames` frames; stereo with `stereo`.
    static SampleInfo* MemoryTrack(int64_t frames, int32_t bits, bool stereo = false)
    {
        return CreateSample(
            nullptr, frames, bits, kSampleInMemory | (stereo ? kSampleStereo : kSampleMono), "", false);
    }

    /// Links a level-1 overview held in memory to `track`: the track's frames
    /// divided by 128, times its channels.
    static SampleInfo* AddOverview(SampleInfo* track)
    {
        int64_t const frames = track->length / track->channels;
        SampleInfo* overview
            = MemoryTrack(frames / kOverviewFactor, track->bitsPerSample, track->channels == 2);
        overview->overviewLevel = 1;
        track->overview = overview;
        return overview;
    }

    ui::ScriptedRequesters requesters;
    TempDir dir;
};

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

template <typename T> std::vector<T> ReadValues(const std::string& path)
{
    std::vector<uint8_t> const bytes = ReadBytes(path);
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace vistrel::testing
