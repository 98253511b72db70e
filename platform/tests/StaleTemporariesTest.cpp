// Temporaries of killed writers removed at start: by their name (the forms
// the program's writers make, with the program's marker), their owner-only
// mode and their age; the user's own hidden files of any look, young
// temporaries, links and other modes stay.

#include "platform/StaleTemporaries.h"
#include "platform/AtomicWrite.h"
#include "platform/testing/TestMain.h"
#include "platform/tests/FileText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(StaleTemporaries, NamesOfTheWritersTemporaries)
{
    const struct {
        const char* name;
        bool temporary;
    } names[] = {
        { ".mix.wav.vistrel-Ab3xZ9", true },
        { ".loop.dsq.vistrel-000000", true },
        { ".Holiday trip.avi.vistrel-q1W2e3", true },
        { ".Makefile.vistrel-q1W2e3", true }, // a target without an extension
        { ".vistrel.ini.vistrel-1234-0", true },
        { ".film.avi.vistrel-export-Qw12Er", true },
        { "vistrel-disc-aB12cD", true },
        // What the user, an editor or a backup tool makes, whatever it
        // looks like.
        { ".config.ini.backup", false },
        { ".holiday.jpg.Xa9QzP", false },
        { ".thesis.odt.r4Nd0m", false },
        { ".notes.txt.tmp12-3", false },
        { ".vistrel.ini.tmp1234-0", false }, // the writers' names before the marker
        { ".mix.wav.Ab3xZ9", false },
        { "mix.wav.vistrel-Ab3xZ9", false }, // not hidden
        { ".vistrel-Ab3xZ9", false }, // no target
        { ".mix.wav", false },
        { ".mix.wav.vistrel-Ab3xZ", false }, // five characters
        { ".mix.wav.vistrel-Ab3xZ9x", false },
        { ".mix.wav.vistrel-Ab-xZ9", false },
        { ".mix.wav.vistrel-12-", false },
        { ".mix.wav.vistrel-ab-1", false },
        { ".mix.wav.vistrel-export-", false },
        { ".mix.wav.vistrel-export-Ab3xZ", false },
        { ".mix.wav.vistrel-", false },
        { "vistrel-disc-", false },
        { "vistrel-disc-aB12cD9", false },
        { "..vistrel-Ab3xZ9", false },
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
    const fs::path counted = folder / ".vistrel.ini.vistrel-4321-7";
    make(counted, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    touchOld(counted);
    const fs::path work = folder / "vistrel-disc-Qw12Er";
    fs::create_directories(work / "dvd");
    std::ofstream(work / "dvd" / "movie1.mpg") << "frames";
    fs::permissions(work, fs::perms::owner_all);
    touchOld(work / "dvd" / "movie1.mpg");
    touchOld(work / "dvd");
    touchOld(work);
    const fs::path export_ = folder / ".film.avi.vistrel-export-Zz09Yy";
    fs::create_directories(export_);
    std::ofstream(export_ / "film.avi") << "frames";
    fs::permissions(export_, fs::perms::owner_all);
    touchOld(export_ / "film.avi");
    touchOld(export_);

    // What stays: a temporary being written now, an export still writing
    // into its old folder, the user's files of the same form but readable
    // by others, the user's files of the forms the writers used before
    // their names had the marker, a link of that name, the targets.
    const fs::path young = vistrel::CreateTemporaryBeside(folder / "film.avi");
    const fs::path writing = folder / ".long.avi.vistrel-export-Ww11Vv";
    fs::create_directories(writing);
    std::ofstream(writing / "long.avi") << "frames";
    fs::permissions(writing, fs::perms::owner_all);
    touchOld(writing);
    const fs::path shared = folder / ".notes.txt.vistrel-Zx98Yv";
    make(shared, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    touchOld(shared);
    const fs::path target = folder / "precious.wav";
    std::ofstream(target) << "keep";
    std::vector<fs::path> users;
    for (const char* name : { ".config.ini.backup", ".holiday.jpg.Xa9QzP", ".thesis.odt.r4Nd0m", ".notes.txt.tmp12-3" }) {
        users.push_back(folder / name);
        make(users.back(), fs::perms::owner_read | fs::perms::owner_write);
        touchOld(users.back());
    }
    const fs::path link = folder / ".precious.wav.vistrel-Lk12Mn";
    fs::create_symlink(target, link);
    touchOld(link);
    const fs::path plain = folder / "mix.wav";
    make(plain, fs::perms::owner_read | fs::perms::owner_write);
    touchOld(plain);
    const fs::path sharedWork = folder / "vistrel-disc-Pp00Qq"; // mode 0755
    fs::create_directories(sharedWork);
    touchOld(sharedWork);

    EXPECT_EQ(vistrel::RemoveStaleTemporaries(folder.Path()), 5);
    for (const fs::path& gone : { mix, loop, counted, work, export_ })
        EXPECT_FALSE(fs::exists(fs::symlink_status(gone))) << gone;
    for (const fs::path& kept : { young, writing, shared, target, link, plain, sharedWork })
        EXPECT_TRUE(fs::exists(fs::symlink_status(kept))) << kept;
    for (const fs::path& kept : users)
        EXPECT_EQ(vistrel::testing::ReadText(kept), "left") << kept;
    EXPECT_TRUE(fs::exists(target));
}

} // namespace
