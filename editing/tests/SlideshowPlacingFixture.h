#pragma once
// Shared set-up of the tests that place sources and object files on
// slideshows: an engine with the editing services, a folder of the test's
// own for sox-made files and imported projects, and slideshows made by the
// test that go again at the end with every wave project opened for them.

#include "editing/EditingServices.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vistrel::testing {

/// A mono or stereo WAVE file of a 440 Hz sine, written by sox.
inline std::string SoxSine(
    const std::filesystem::path& dir, const std::string& name, int rate, int channels, double seconds)
{
    std::string const path = (dir / name).string();
    std::string const cmd = "sox -q -n -r " + std::to_string(rate) + " -c " + std::to_string(channels)
        + " -b 16 '" + path + "' synth " + std::to_string(seconds) + " sine 440";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return path;
}

class SlideshowPlacingTest : public ::testing::Test {
protected:
    /// The folder field of a "file" entry, its terminating zero included.
    static constexpr int kFileTableFolderBytes = 130;
    /// What the cases add below their folder ("/Shows", "/Sub/Deeper").
    static constexpr size_t kSubfolderRoom = 24;

    void SetUp() override
    {
        ASSERT_EQ(InitEngine(), 1);
        RegisterEditingServices();
        // Each case has a folder of its own, named short: a slideshow's
        // file table keeps a source's folder in 129 bytes, so a folder named
        // after the case below a deep program folder (a test script's
        // temporary folder, a process's own folder below it) was cut in the
        // saved slideshow, and whether it was depended on the machine's
        // temporary path and process number.
        static int cases = 0;
        const char* home = std::getenv("VISTREL_HOME");
        dir = std::filesystem::path(home ? home : "/tmp") / ("case-" + std::to_string(++cases));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ASSERT_LT(dir.string().size() + kSubfolderRoom, size_t(kFileTableFolderBytes))
            << dir << " is too deep for a slideshow's file table";
        saved = Settings();
        Settings().MaxWaveLen = 100000000;
        Settings().HDDirectory = dir.string() + "/";
        RunTimeOptionWord() = kRunTimeFollowSourceRate;
    }
    void TearDown() override
    {
        for (ProjektInfo* p : slideshows)
            DeleteProjekt(p);
        while (ListNode* n = FirstNode(&Engine()->waveProjekts))
            DeleteProjekt(AsProjekt(n));
        Settings() = saved;
        ExitEngine();
        std::filesystem::remove_all(dir);
    }

    /// A new slideshow "Show.DSQ" at 120 BPM, freed at the end.
    ProjektInfo* NewShow(int tracks, int rate = 44100)
    {
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.name = "Show.DSQ";
        info.tracks = tracks;
        info.rate = rate;
        ProjektInfo* show = CreateProjekt(&info, 0);
        EXPECT_NE(show, nullptr);
        show->tempo = 120.0;
        show->timeFormat = 2;
        show->arrangerMode = 0;
        slideshows.push_back(show);
        return show;
    }

    std::filesystem::path dir;
    ProgramSettings saved;
    std::vector<ProjektInfo*> slideshows;
};

} // namespace vistrel::testing
