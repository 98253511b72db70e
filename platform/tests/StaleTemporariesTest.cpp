// Temporaries of killed writers removed at start: by their name (the forms
// the program's writers make, with the program's marker), their owner-only
// mode (files) or the program's stamp (folders), and their age; the user's
// own files and folders of any look, young temporaries, links and other
// modes stay.

#include "platform/StaleTemporaries.h"
#include "platform/AtomicWrite.h"
#include "platform/OpenWorkFolders.h"
#include "platform/ProgramFolder.h"
#include "platform/WorkFolders.h"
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
        { "vistrel-export-aB12cD", true },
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
    const fs::path work = vistrel::MakeWorkFolder(folder.Path(), vistrel::DiscWorkFolderPrefix());
    ASSERT_FALSE(work.empty());
    fs::create_directories(work / "dvd");
    std::ofstream(work / "dvd" / "movie1.mpg") << "frames";
    const fs::path export_ = vistrel::MakeWorkFolder(folder.Path(), vistrel::TemporaryNameBeside("film.avi", "export-"));
    ASSERT_FALSE(export_.empty());
    std::ofstream(export_ / "film.avi") << "frames";
    for (const fs::path& made : { work / "dvd" / "movie1.mpg", work / "dvd", work / fs::path(vistrel::kWorkFolderStampName), work,
             export_ / "film.avi", export_ / fs::path(vistrel::kWorkFolderStampName), export_ })
        touchOld(made);

    // What stays: a temporary being written now, an export still writing
    // into its old folder, the user's files of the same form but readable
    // by others, the user's files of the forms the writers used before
    // their names had the marker, a link of that name, the targets.
    const fs::path young = vistrel::CreateTemporaryBeside(folder / "film.avi");
    const fs::path writing = vistrel::MakeWorkFolder(folder.Path(), vistrel::TemporaryNameBeside("long.avi", "export-"));
    ASSERT_FALSE(writing.empty());
    std::ofstream(writing / "long.avi") << "frames";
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

// Sets the file's (or link's) times two days back.
void AgeTwoDays(const fs::path& path)
{
    ASSERT_EQ(vistrel::testing::RunProgram({ "touch", "-h", "-d", "2 days ago", path.string() }), 0);
}

// Everything below `folder`, and the folder, two days old.
void AgeTreeTwoDays(const fs::path& folder)
{
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        AgeTwoDays(entry.path());
    AgeTwoDays(folder);
}

// A folder as a user with a umask of 077 makes it: mode 0700, two files.
void MakeUsersFolder(const fs::path& folder)
{
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    std::ofstream(folder / "beach.jpg") << "photo";
    std::ofstream(folder / "notes.txt") << "notes";
}

// A name proves nothing: the user's folders of a work folder's name stay,
// however old and private, unless they carry the program's stamp. Ours
// beside them, stamped by the writers' function, go.
TEST(StaleTemporaries, OnlyStampedWorkFoldersGo)
{
    vistrel::testing::TempDir folder;
    std::vector<fs::path> users;
    for (const char* name : { "vistrel-disc-photos", ".trip.vistrel-export-backup", "vistrel-export-Ab12Cd" }) {
        users.push_back(folder / name);
        MakeUsersFolder(users.back());
    }
    // A stamp of the user's own words, and a link to a true stamp.
    const fs::path ownWords = folder / "vistrel-disc-Notes1";
    MakeUsersFolder(ownWords);
    std::ofstream(ownWords / std::string(vistrel::kWorkFolderStampName)) << "my work\n";
    users.push_back(ownWords);
    const fs::path linked = folder / "vistrel-disc-Linked";
    MakeUsersFolder(linked);
    users.push_back(linked);
    std::vector<fs::path> ours;
    for (const std::string& prefix : { vistrel::DiscWorkFolderPrefix(), vistrel::ExportScratchFolderPrefix(),
             vistrel::TemporaryNameBeside("trip.avi", "export-") }) {
        ours.push_back(vistrel::MakeWorkFolder(folder.Path(), prefix));
        ASSERT_FALSE(ours.back().empty());
        std::ofstream(ours.back() / "trip.avi") << "frames";
    }
    fs::create_symlink(ours.front() / std::string(vistrel::kWorkFolderStampName),
        linked / std::string(vistrel::kWorkFolderStampName));
    AgeTreeTwoDays(folder.Path());

    EXPECT_EQ(vistrel::RemoveStaleTemporaries(folder.Path()), 3);
    for (const fs::path& gone : ours)
        EXPECT_FALSE(fs::exists(gone)) << gone;
    for (int start = 0; start < 5; ++start)
        EXPECT_EQ(vistrel::RemoveStaleTemporaries(folder.Path()), 0);
    for (const fs::path& kept : users) {
        EXPECT_EQ(vistrel::testing::ReadText(kept / "beach.jpg"), "photo") << kept;
        EXPECT_EQ(vistrel::testing::ReadText(kept / "notes.txt"), "notes") << kept;
    }
}

// A work folder notes the files it is about to put beside it; a killed
// making leaves them, and they go with the folder, but the one that the
// naming file (a cue sheet) names, and all that is not surely what was
// noted.
TEST(StaleTemporaries, NotedFilesGoWithTheirWorkFolder)
{
    vistrel::testing::TempDir outer;
    const fs::path folder = outer / "temp";
    fs::create_directory(folder);
    const fs::path work = vistrel::MakeWorkFolder(folder, vistrel::DiscWorkFolderPrefix());
    ASSERT_FALSE(work.empty());
    std::ofstream(folder / "New.cue") << "FILE \"" << (folder / "New.Keep01.bin").string() << "\" BINARY\n";
    std::ofstream(folder / "Old.cue") << "FILE \"Old.Keep02.bin\" BINARY\n";
    const struct {
        const char* name;
        const char* namedIn;
        bool gone;
    } noted[] = {
        { "New.Gone01.bin", "New.cue", true },
        { "New.Keep01.bin", "New.cue", false }, // the sheet names it by its path
        { "Old.Keep02.bin", "Old.cue", false }, // by its name
        { ".New.bin.vistrel-Hid001", "New.cue", true }, // readable by others
        { "Lone.Gone02.bin", "Missing.cue", true }, // no sheet names anything
        { "Taken.bin", "New.cue", false }, // noted, then taken back
        { "Link.bin", "New.cue", false }, // a link
        { "Young.bin", "New.cue", false },
        { "Folder.bin", "New.cue", false }, // a folder
    };
    for (const auto& n : noted) {
        ASSERT_TRUE(vistrel::NoteBesideWorkFolder(work, n.name, n.namedIn));
        const fs::path path = folder / n.name;
        if (std::string(n.name) == "Link.bin") {
            fs::create_symlink(folder / "New.cue", path);
        } else if (std::string(n.name) == "Folder.bin") {
            fs::create_directory(path);
        } else {
            std::ofstream(path) << n.name;
            fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
        }
    }
    ASSERT_TRUE(vistrel::NoteBesideWorkFolder(work, "Taken.bin", ""));
    // A note cut short by a kill, and a name not beside the folder.
    std::ofstream(work / std::string(vistrel::kWorkFolderNotesName), std::ios::app) << "../Up.bin\tNew.cue\nCut.bin";
    std::ofstream(folder / "Cut.bin") << "cut";
    std::ofstream(outer / "Up.bin") << "up";
    AgeTreeTwoDays(outer.Path());
    std::ofstream(folder / "Young.bin") << "written now";

    EXPECT_EQ(vistrel::RemoveStaleTemporaries(folder), 1);
    EXPECT_FALSE(fs::exists(work));
    for (const auto& n : noted)
        EXPECT_EQ(fs::exists(fs::symlink_status(folder / n.name)), !n.gone) << n.name;
    EXPECT_TRUE(fs::exists(folder / "Cut.bin"));
    EXPECT_TRUE(fs::exists(outer / "Up.bin"));
}

// An export's folder beside its film, in any folder, is listed in the
// program folder while it is open: a later start removes it once old,
// listed and stamped, and drops its entry; a young one stays listed, one
// published or discarded is no longer listed, and a listed path that holds
// a folder of the user's keeps it.
TEST(StaleTemporaries, ListedWorkFoldersGoWhereverTheyLie)
{
    vistrel::testing::TempDir films;
    const fs::path list = vistrel::OpenWorkFoldersList();
    const fs::path left = vistrel::MakeListedWorkFolder(films.Path(), vistrel::TemporaryNameBeside("trip.avi", "export-"));
    const fs::path young = vistrel::MakeListedWorkFolder(films.Path(), vistrel::TemporaryNameBeside("long.avi", "export-"));
    const fs::path done = vistrel::MakeListedWorkFolder(films.Path(), vistrel::TemporaryNameBeside("done.avi", "export-"));
    for (const fs::path& made : { left, young, done }) {
        ASSERT_FALSE(made.empty());
        ASSERT_TRUE(fs::exists(list / made.filename().string().substr(made.filename().string().size() - 6)));
        std::ofstream(made / "film.avi") << "frames";
    }
    vistrel::ForgetListedWorkFolder(done);
    // Entries as a kill leaves them: one made before its folder got its
    // stamp (empty), one cut short, one whose path now holds the user's
    // folder.
    auto entry = [&](const fs::path& folder, const std::string& text) {
        std::ofstream(list / folder.filename().string().substr(folder.filename().string().size() - 6)) << text;
    };
    const fs::path unstamped = films / ".cut.avi.vistrel-export-Empty1";
    fs::create_directory(unstamped);
    fs::permissions(unstamped, fs::perms::owner_all);
    entry(unstamped, unstamped.string() + "\n");
    const fs::path cut = films / ".cut.avi.vistrel-export-CutSh1";
    MakeUsersFolder(cut);
    entry(cut, cut.string());
    const fs::path users = films / ".trip.vistrel-export-backup";
    MakeUsersFolder(users);
    entry(users, users.string() + "\n");
    AgeTreeTwoDays(films.Path());
    AgeTreeTwoDays(list);
    std::ofstream(young / "film.avi", std::ios::app) << "more frames";

    EXPECT_EQ(vistrel::RemoveLeftListedWorkFolders(vistrel::kStaleTemporaryAge), 2);
    for (const fs::path& gone : { left, unstamped })
        EXPECT_FALSE(fs::exists(gone)) << gone;
    for (const fs::path& kept : { young, done, cut, users })
        EXPECT_TRUE(fs::exists(kept / "film.avi") || fs::exists(kept / "beach.jpg")) << kept;
    std::vector<std::string> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(list))
        entries.push_back(e.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string> { young.filename().string().substr(young.filename().string().size() - 6) });
    vistrel::RemoveListedWorkFolder(young);
    EXPECT_FALSE(fs::exists(young));
    EXPECT_TRUE(fs::is_empty(list));
}

} // namespace
