// Temporaries of killed writers removed at start: by their name (the forms
// the program's writers make), their owner-only mode and their age; the
// user's own hidden files, young temporaries, links and other modes stay.

#include "platform/StaleTemporaries.h"
#include "platform/AtomicWrite.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

TEST(StaleTemporaries, NamesOfTheWritersTemporaries)
{
    const struct {
        const char* name;
        bool temporary;
    } names[] = {
        { ".mix.wav.Ab3xZ9", true },
        { ".loop.dsq.000000", true },
        { ".Holiday trip.avi.q1W2e3", true },
        { ".vistrel.ini.tmp1234-0", true },
        { "vistrel-disc-aB12cD", true },
        { "mix.wav.Ab3xZ9", false }, // not hidden
        { ".mix.wav", false }, // the target's name alone
        { ".profile.backup", false }, // a name without an extension of its own
        { ".bashrc.Ab3xZ9", false },
        { ".mix.wav.Ab3xZ", false }, // five characters
        { ".mix.wav.Ab3xZ9x", false },
        { ".mix.wav.Ab-xZ9", false },
        { ".mix.wav.tmp12-", false },
        { ".mix.wav.tmpab-1", false },
        { "vistrel-disc-", false },
        { "vistrel-disc-aB12cD9", false },
        { "..Ab3xZ9", false },
    };
    for (const auto& n : names)
        EXPECT_EQ(vistrel::IsProgramTemporaryName(n.name), n.temporary) << n.name;
}

TEST(StaleTemporaries, OnlyOldOwnerOnlyTemporariesGo)
{
    vistrel::testing::TempDir folder;
    auto touchOld = [](const fs::path& path) {
        ASSERT_EQ(vistrel::testing::RunProgram({ "touch", "-h", "-d", "2 days ago", path.string() }), 0);
    };
    auto make = [](const fs::path& path, fs::perms mode) {
        std::ofstream(path) << "left";
        fs::permissions(path, mode);
    };
    // As a killed writer leaves them: made by the writers' own function.
    const fs::path mix = vistrel::CreateTemporaryBeside(folder / "mix.wav");
    const fs::path loop = vistrel::CreateTemporaryBeside(folder / "loop.dsq");
    ASSERT_FALSE(mix.empty());
    ASSERT_FALSE(loop.empty());
    touchOld(mix);
    touchOld(loop);
    const fs::path counted = folder / ".vistrel.ini.tmp4321-7";
    make(counted, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    touchOld(counted);
    const fs::path work = folder / "vistrel-disc-Qw12Er";
    fs::create_directories(work / "dvd");
    std::ofstream(work / "dvd" / "movie1.mpg") << "frames";
    fs::permissions(work, fs::perms::owner_all);
    touchOld(work);

    // What stays: a temporary being written now, the user's files of the
    // same form but readable by others, a link of that name, the targets.
    const fs::path young = vistrel::CreateTemporaryBeside(folder / "film.avi");
    const fs::path shared = folder / ".notes.txt.Zx98Yv";
    make(shared, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    touchOld(shared);
    const fs::path target = folder / "precious.wav";
    std::ofstream(target) << "keep";
    const fs::path link = folder / ".precious.wav.Lk12Mn";
    fs::create_symlink(target, link);
    touchOld(link);
    const fs::path plain = folder / "mix.wav";
    make(plain, fs::perms::owner_read | fs::perms::owner_write);
    touchOld(plain);
    const fs::path sharedWork = folder / "vistrel-disc-Pp00Qq";
    fs::create_directories(sharedWork);
    touchOld(sharedWork);

    EXPECT_EQ(vistrel::RemoveStaleTemporaries(folder.Path()), 4);
    for (const fs::path& gone : { mix, loop, counted, work })
        EXPECT_FALSE(fs::exists(fs::symlink_status(gone))) << gone;
    for (const fs::path& kept : { young, shared, target, link, plain, sharedWork })
        EXPECT_TRUE(fs::exists(fs::symlink_status(kept))) << kept;
    EXPECT_TRUE(fs::exists(target));
}

} // namespace
