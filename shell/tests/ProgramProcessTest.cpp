// Starts the real program offscreen and ends it the way a desktop session
// does, with SIGTERM: it must close its windows, write its settings and exit
// with 0. At start it removes what killed writers of an earlier run left in
// its temporary and project folders, and nothing else: the user's own files
// there stay, whatever their names look like.

#include "audio/Mixdown.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/AtomicWrite.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/tests/FileText.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/ChildCase.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vistrel::testing::ReadText;

// Starts the program with `home` and ends it with SIGTERM at once; its exit
// status, -1 when it did not exit (the case fails when it still runs after
// the whole program's deadline).
int StartAndTerminate(const std::filesystem::path& home)
{
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    if (::pthread_sigmask(SIG_BLOCK, &term, &before) != 0)
        return -1;
    const vistrel::testing::ExecArguments exec({ VISTREL_EXE },
        { { "QT_QPA_PLATFORM", "offscreen" }, { "VISTREL_HOME", home.string() } });
    pid_t const pid = ::fork();
    if (pid != 0)
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (pid == 0) {
        ::execve(exec.File(), exec.Argv(), exec.Envp());
        ::_exit(127);
    }
    if (pid < 0 || ::kill(pid, SIGTERM) != 0)
        return -1;
    return vistrel::testing::WaitForChild(pid, "the program", vistrel::testing::kWholeProgramDeadline);
}

TEST(ProgramProcess, RemovesTheTemporariesOfKilledWritersAtStart)
{
    vistrel::testing::TempDir home;
    const std::filesystem::path temp = home.Path() / "temp";
    const std::filesystem::path projects = home.Path() / "Slideshows";
    std::filesystem::create_directories(temp);
    std::filesystem::create_directories(projects);
    {
        std::ofstream ini(home.Path() / "vistrel.ini");
        ini << "[Paths]\nHDDirectory=" << temp.string() << "/\n[Project]\nPath=" << projects.string() << "/\n";
    }
    // A mixdown and a slideshow save killed yesterday, and one being
    // written now by another running program.
    const std::filesystem::path mix = vistrel::CreateTemporaryBeside(temp / "mix.wav");
    const std::filesystem::path loop = vistrel::CreateTemporaryBeside(projects / "loop.dsq");
    const std::filesystem::path writing = vistrel::CreateTemporaryBeside(projects / "film.avi");
    for (const std::filesystem::path& old : { mix, loop })
        ASSERT_EQ(vistrel::testing::RunProgram({ "touch", "-d", "yesterday", old.string() }), 0);
    EXPECT_EQ(StartAndTerminate(home.Path()), 0);
    EXPECT_FALSE(std::filesystem::exists(mix));
    EXPECT_FALSE(std::filesystem::exists(loop));
    EXPECT_TRUE(std::filesystem::exists(writing));
}

TEST(ProgramProcess, EndsCleanlyOnSigtermAndWritesItsSettings)
{
    vistrel::testing::TempDir home;
    // The signal is sent at once. The child starts with it blocked (the mask
    // is inherited through fork and exec), so it waits until the program has
    // its handler in place and the test never races the start.
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &before), 0);
    const vistrel::testing::ExecArguments exec({ VISTREL_EXE },
        { { "QT_QPA_PLATFORM", "offscreen" }, { "VISTREL_HOME", home.Path().string() } });
    pid_t const pid = ::fork();
    if (pid != 0)
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execve(exec.File(), exec.Argv(), exec.Envp());
        ::_exit(127);
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int endedBy = 0;
    int const code
        = vistrel::testing::WaitForChild(pid, "the program", vistrel::testing::kWholeProgramDeadline, &endedBy);
    ASSERT_EQ(endedBy, 0) << "ended by signal " << endedBy;
    EXPECT_EQ(code, 0);
    // The settings written at exit mark an orderly end.
    EXPECT_NE(ReadText(home.Path() / "vistrel.ini").find("NormalAbort=1"), std::string::npos);
}

// Names a backup tool, an editor or the user gives files: they look like
// the temporaries of some program, but none of this one.
constexpr const char* kUsersFiles[] = { ".config.ini.backup", ".holiday.jpg.Xa9QzP", ".thesis.odt.r4Nd0m",
    ".notes.txt.tmp12-3" };

// The folders a fresh program swept at start: its temporary folder, its
// project folder and the program folder itself.
std::vector<std::filesystem::path> SweptFolders(const std::filesystem::path& home)
{
    return { home / "HDP", home / "My Audio Video", home };
}

void MakeOld(const std::filesystem::path& path)
{
    ASSERT_EQ(vistrel::testing::RunProgram({ "touch", "-h", "-d", "2 days ago", path.string() }), 0) << path;
}

TEST(ProgramProcess, TheUsersFilesInItsFoldersSurviveItsStarts)
{
    vistrel::testing::TempDir home;
    ASSERT_EQ(StartAndTerminate(home.Path()), 0);
    std::vector<std::filesystem::path> planted;
    for (const std::filesystem::path& folder : SweptFolders(home.Path())) {
        ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder << " was not made at the first start";
        for (const char* name : kUsersFiles) {
            planted.push_back(folder / name);
            std::ofstream(planted.back()) << name;
            std::filesystem::permissions(
                planted.back(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
            MakeOld(planted.back());
        }
    }
    for (int start = 1; start <= 5; ++start)
        ASSERT_EQ(StartAndTerminate(home.Path()), 0) << "start " << start;
    for (const std::filesystem::path& file : planted)
        EXPECT_EQ(ReadText(file), file.filename().string()) << file;
}

constexpr const char* kKilledWriterVariable = "VISTREL_KILLED_WRITER";

// The writer's temporary may grow to this many bytes; its write beyond
// ends the process as a hard kill does (SIGKILL), half way through.
void KillTheWriteBeyondTheFirstKilobyte(const std::filesystem::path&)
{
    std::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
    const rlimit limit { 1024, RLIM_INFINITY };
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Run in a fresh process by the test below, given "<kind>|<program
// folder>": the start-up slideshow with a photo, mixed down into the
// temporary folder as "mix.wav" (kind "mixdown") or saved into the project
// folder as "Holiday.dsq" (kind "save"), killed while it writes.
void KillAWriterOfTheProgram()
{
    const std::string given = std::getenv(kKilledWriterVariable);
    const std::string kind = given.substr(0, given.find('|'));
    const std::filesystem::path home = given.substr(given.find('|') + 1);
    setenv("VISTREL_HOME", home.c_str(), 1);
    ui::ScriptedRequesters requesters;
    vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        vistrel::ProjektInfo* show = vistrel::GetActiveProjekt();
        ASSERT_NE(show, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(show->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { (home / "Beach.jpg").string() }));
        vistrel::SetTemporaryCreatedObserver(KillTheWriteBeyondTheFirstKilobyte);
        if (kind == "mixdown")
            vistrel::MixdownProjektToWave(show, vistrel::Settings().HDDirectory + "mix.wav", 1 << 30, false, -1);
        else
            vistrel::SaveProjektFile(show, vistrel::Settings().ProjectPath + "Holiday.dsq", 1, 0);
        vistrel::SetTemporaryCreatedObserver(nullptr);
        ADD_FAILURE() << "the " << kind << " was not killed";
    });
}

// A test case only in the process the test below starts.
class KilledWriterChildRun : public ::testing::Test {
    void TestBody() override { KillAWriterOfTheProgram(); }
};
const bool kKilledWriterChildRunRegistered = [] {
    if (!std::getenv(kKilledWriterVariable))
        return false;
    ::testing::RegisterTest("KilledWriterChild", "KillsAWriter", nullptr, nullptr, __FILE__, __LINE__,
        [] { return new KilledWriterChildRun; });
    return true;
}();

// The files in `folder` whose names begin with `prefix`.
std::vector<std::filesystem::path> Beginning(const std::filesystem::path& folder, const std::string& prefix)
{
    std::vector<std::filesystem::path> found;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path());
    return found;
}

TEST(ProgramProcess, WhatAKilledMixdownAndSaveLeftGoesAtAStartOnceOld)
{
    vistrel::testing::TempDir home;
    ASSERT_EQ(StartAndTerminate(home.Path()), 0);
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "convert", "-size", "320x240", "gradient:blue-yellow", (home.Path() / "Beach.jpg").string() }),
        0);
    const std::filesystem::path errors = home.Path() / "errors.txt";
    for (const char* kind : { "mixdown", "save" })
        ASSERT_EQ(vistrel::testing::RunChildCase("KilledWriterChild.*",
                      { { kKilledWriterVariable, kind + ("|" + home.Path().string()) } }, errors,
                      vistrel::testing::kWholeProgramDeadline),
            -1) << kind << " was not killed: " << ReadText(errors);
    // Each left its temporary, written in part, beside its target.
    std::vector<std::filesystem::path> left = Beginning(home.Path() / "HDP", ".mix.wav.");
    const std::vector<std::filesystem::path> saved = Beginning(home.Path() / "My Audio Video", ".Holiday.dsq.");
    ASSERT_EQ(left.size(), 1u) << "the mixdown left no temporary";
    ASSERT_EQ(saved.size(), 1u) << "the save left no temporary";
    left.push_back(saved.front());
    for (const std::filesystem::path& temporary : left)
        EXPECT_GT(std::filesystem::file_size(temporary), 0u) << temporary;
    EXPECT_FALSE(std::filesystem::exists(home.Path() / "HDP" / "mix.wav"));
    EXPECT_FALSE(std::filesystem::exists(home.Path() / "My Audio Video" / "Holiday.dsq"));

    // Young, they may be another running program's: a start leaves them.
    ASSERT_EQ(StartAndTerminate(home.Path()), 0);
    for (const std::filesystem::path& temporary : left)
        EXPECT_TRUE(std::filesystem::exists(temporary)) << temporary;
    // Two days on, the next start removes them.
    for (const std::filesystem::path& temporary : left)
        MakeOld(temporary);
    ASSERT_EQ(StartAndTerminate(home.Path()), 0);
    for (const std::filesystem::path& temporary : left)
        EXPECT_FALSE(std::filesystem::exists(temporary)) << temporary;
}

} // namespace
