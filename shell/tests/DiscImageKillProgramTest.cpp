// "Make disc image" killed at random moments: the program, with the tools it
// started, is killed (SIGKILL to its process group, as when a session ends
// hard) while it makes a DVD image over an earlier one. The earlier image is
// byte for byte as it was after every kill. A run that is not killed leaves
// no hidden temporary beside the image. A VCD's cue sheet and image are
// replaced as a pair, whenever the making is killed, and where the folder
// has no hard links. What a kill leaves is looked at as it lies, and a
// later start (the files aged) leaves the image and nothing of the making.

#include "controls/tests/SkinTestSupport.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/tests/FileText.h"
#include "platform/ui/ScriptedRequesters.h"
#include "publishing/disc/DiscProject.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/DiscSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/StartInHome.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace vistrel;
using vistrel::testing::ClickToolButton;
using vistrel::testing::FindShown;

constexpr const char* kDiscFolderVariable = "VISTREL_DISC_FOLDER";
constexpr const char* kDiscTypeVariable = "VISTREL_DISC_TYPE";
// The library that refuses hard links (built beside the tests), for a
// child that makes its image as on a FAT or exFAT stick.
constexpr const char* kDiscNoLinksVariable = "VISTREL_DISC_NO_LINKS";

// Run in a fresh process by the test below: the disc workspace's New, a
// photo dropped on its slideshow, "Make disc image" into the folder given
// (as the temporary folder), of the type given (0 DVD, 1 VCD).
void MakeTheDiscImageInAChild()
{
    const char* folder = std::getenv(kDiscFolderVariable);
    // The program folder the test gave (with the temporary folder in its
    // ini file), shared with the later starts.
    ::setenv("VISTREL_HOME", std::getenv(vistrel::testing::kStartHomeVariable), 1);
    const int type = std::atoi(std::getenv(kDiscTypeVariable) ? std::getenv(kDiscTypeVariable) : "0");
    ui::ScriptedRequesters requesters;
    std::string status;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        Settings().HDDirectory = folder;
        // PAL, whatever the language of this machine.
        Settings().Flags3 = (Settings().Flags3 & ~0x1000) | 0x2000;
        ClickToolButton(frame, 3);
        ASSERT_EQ(frame.GetWorkspace(), 1);
        ClickToolButton(frame, 6);
        ProjektInfo* show = GetActiveProjekt();
        ASSERT_NE(show, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(show->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { (fs::path(folder) / "Photo.jpg").string() }));
        auto* discType = FindShown<QComboBox>("DiscType");
        ASSERT_NE(discType, nullptr);
        discType->setCurrentIndex(type);
        QPushButton* make = FindShown<QPushButton>("MakeDiscImage");
        ASSERT_NE(make, nullptr);
        make->click();
        status = FindShown<QLabel>("DiscStatus")->text().toStdString();
        show->changeCounter = 0;
        if (GetDiscProject())
            GetDiscProject()->changeCounter = 0;
        ClickToolButton(frame, 2);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(status.rfind("The disc image was written to ", 0), 0u) << status;
}

// A test case only in the processes the test below starts, which find what
// they need in their environment.
class DiscImageKillChildRun : public ::testing::Test {
    void TestBody() override { MakeTheDiscImageInAChild(); }
};
const bool kDiscImageKillChildRunRegistered = [] {
    if (!std::getenv(kDiscFolderVariable))
        return false;
    ::testing::RegisterTest("DiscImageKillChild", "MakesTheDiscImage", nullptr, nullptr, __FILE__, __LINE__,
        [] { return new DiscImageKillChildRun; });
    return true;
}();

struct DiscChild {
    pid_t pid = -1;
};

// The program folder of the children of a test whose temporary folder is
// `folder`: beside it, its ini file naming it.
fs::path DiscHome(const fs::path& folder)
{
    const fs::path home = folder.parent_path() / "home";
    if (!fs::exists(home / "vistrel.ini"))
        vistrel::testing::WriteStartIni(home, folder);
    return home;
}

// Starts the child case in a process group of its own (the tools it starts
// join it), its standard error into `errors`; without hard links when
// `noLinks` names the library that refuses them.
DiscChild StartDiscChild(const fs::path& folder, int type, const fs::path& errors, const std::string& noLinks = {})
{
    std::error_code error;
    const std::string self = fs::read_symlink("/proc/self/exe", error).string();
    std::vector<std::pair<std::string, std::string>> set { { "QT_QPA_PLATFORM", "offscreen" },
        { kDiscFolderVariable, folder.string() }, { kDiscTypeVariable, std::to_string(type) },
        { vistrel::testing::kStartHomeVariable, DiscHome(folder).string() } };
    if (!noLinks.empty()) {
        set.push_back({ "LD_PRELOAD", noLinks });
        // The sanitizer's runtime comes second in the list then.
        const char* own = std::getenv("ASAN_OPTIONS");
        set.push_back({ "ASAN_OPTIONS", std::string(own ? own : "") + ":verify_asan_link_order=0" });
    }
    const vistrel::testing::ExecArguments exec(
        { self, "--gtest_filter=DiscImageKillChild.*" }, set, { "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX" });
    DiscChild child;
    child.pid = ::fork();
    if (child.pid == 0) {
        ::setpgid(0, 0);
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            ::dup2(fd, 2);
        ::execve(exec.File(), exec.Argv(), exec.Envp());
        ::_exit(127);
    }
    if (child.pid > 0)
        ::setpgid(child.pid, child.pid);
    return child;
}

// The names in `folder`.
std::set<std::string> NamesIn(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

// What lies below `folder`: each path with its mode and how many seconds
// ago it was written, for a failure's message.
std::string DescribeTree(const fs::path& folder)
{
    std::string text;
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(folder, error); !error && entry != fs::recursive_directory_iterator();
         entry.increment(error)) {
        struct stat facts { };
        if (::lstat(entry->path().c_str(), &facts) == 0)
            text += entry->path().string() + " " + std::to_string(facts.st_mode & 07777) + " "
                + std::to_string(::time(nullptr) - facts.st_mtime) + " s " + std::to_string(facts.st_size) + " bytes\n";
    }
    return text;
}

// True once the making has begun: a work folder is there that was not in
// `before` (a killed making's stays until a later start).
bool Making(const fs::path& folder, const std::set<std::string>& before)
{
    for (const std::string& name : NamesIn(folder))
        if (name.rfind("vistrel-disc-", 0) == 0 && !before.count(name))
            return true;
    return false;
}

// True once the DVD-Video folder is complete (dvdauthor writes the video
// manager's information file last) and the image is about to be written.
bool Authored(const fs::path& folder, const std::set<std::string>& before)
{
    std::error_code error;
    for (const std::string& name : NamesIn(folder))
        if (name.rfind("vistrel-disc-", 0) == 0 && !before.count(name)
            && fs::exists(folder / name / "dvd" / "VIDEO_TS" / "VIDEO_TS.IFO", error))
            return true;
    return false;
}

// Waits until `done` holds or the child ended; the time that took.
template <class Done> std::chrono::milliseconds WaitUntil(pid_t pid, Done done)
{
    const auto from = std::chrono::steady_clock::now();
    auto ended = [pid] {
        siginfo_t info {};
        return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
    };
    while (!done() && !ended())
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from);
}

// Waits for the child's end; -1 unless it exited.
int WaitFor(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An ISO 9660 image as long as its primary volume descriptor says (the
// volume space size at byte 80 of sector 16, in 2048-byte blocks).
bool WholeIso(const std::string& bytes)
{
    constexpr size_t kSize = 16 * 2048 + 80;
    if (bytes.size() < kSize + 4 || bytes.compare(16 * 2048 + 1, 5, "CD001") != 0)
        return false;
    uint32_t blocks = 0;
    for (int i = 3; i >= 0; --i)
        blocks = (blocks << 8) | uint8_t(bytes[kSize + size_t(i)]);
    return uint64_t(blocks) * 2048 == bytes.size();
}

std::vector<std::string> HiddenFiles(const fs::path& folder)
{
    std::vector<std::string> hidden;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().front() == '.')
            hidden.push_back(entry.path().filename().string());
    return hidden;
}

TEST(DiscImageKill, TheEarlierImageIsWholeAfterAKillAtAnyMoment)
{
    vistrel::testing::TempDir temp;
    const fs::path folder = temp.Path() / "temp";
    fs::create_directories(folder);
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "convert", "-size", "320x240", "gradient:blue-yellow", (folder / "Photo.jpg").string() }),
        0);
    const fs::path image = folder / "New.iso";
    const fs::path errors = temp.Path() / "errors.txt";

    // The earlier image, made whole. How long the making takes from its
    // work folder's appearance, and how long its last part, from the
    // complete DVD-Video folder until the work folder is gone.
    DiscChild first = StartDiscChild(folder, 0, errors);
    ASSERT_GT(first.pid, 0);
    WaitUntil(first.pid, [&] { return Making(folder, {}); });
    const auto toAuthored = WaitUntil(first.pid, [&] { return Authored(folder, {}); });
    const auto writing = WaitUntil(first.pid, [&] { return !Making(folder, {}); });
    ASSERT_EQ(WaitFor(first.pid), 0) << vistrel::testing::ReadText(errors);
    ASSERT_TRUE(fs::exists(image));
    EXPECT_TRUE(HiddenFiles(folder).empty()) << HiddenFiles(folder).front();
    std::string earlier = vistrel::testing::ReadText(image);
    ASSERT_TRUE(WholeIso(earlier));

    // Half the kills fall anywhere into the making, half into the writing
    // of the image. A making that got to its end all the same leaves a
    // whole new image, the earlier one for the next kill.
    std::mt19937 random(std::random_device {}());
    std::uniform_int_distribution<long> anywhere(0, std::max<long>(1, (toAuthored + writing).count()));
    std::uniform_int_distribution<long> inWriting(0, std::max<long>(1, writing.count()));
    int beforeTheEnd = 0;
    for (int kill = 0; kill < 10; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const std::set<std::string> before = NamesIn(folder);
        DiscChild child = StartDiscChild(folder, 0, errors);
        ASSERT_GT(child.pid, 0);
        WaitUntil(child.pid, [&] { return Making(folder, before); });
        if (kill % 2 == 1)
            WaitUntil(child.pid, [&] { return Authored(folder, before); });
        std::this_thread::sleep_for(
            std::chrono::milliseconds(kill % 2 == 1 ? inWriting(random) : anywhere(random)));
        ::kill(-child.pid, SIGKILL);
        ::waitpid(child.pid, nullptr, 0);
        ASSERT_TRUE(fs::exists(image)) << "the kill left no image";
        const std::string now = vistrel::testing::ReadText(image);
        if (now == earlier) {
            ++beforeTheEnd;
        } else {
            EXPECT_TRUE(WholeIso(now)) << "the kill left half an image (" << now.size() << " bytes)";
            earlier = now;
        }
    }
    EXPECT_GE(beforeTheEnd, 3) << "most kills came after the image was made";
    // What the kills left (work folders, hidden images) a start takes, once
    // old; the image stays.
    vistrel::testing::AgeTwoDaysBelow(folder);
    ASSERT_EQ(vistrel::testing::StartProgramInHome(DiscHome(folder), errors), 0) << vistrel::testing::ReadText(errors);
    EXPECT_EQ(NamesIn(folder), (std::set<std::string> { "New.iso", "Photo.jpg" })) << DescribeTree(folder);
    EXPECT_EQ(vistrel::testing::ReadText(image), earlier);
}

// The image the cue sheet at `cue` names (its FILE line); empty when none.
fs::path ImageOfCue(const fs::path& cue)
{
    const std::string text = vistrel::testing::ReadText(cue);
    const std::string start = "FILE \"";
    const size_t at = text.find(start);
    const size_t end = at == std::string::npos ? at : text.find('"', at + start.size());
    if (end == std::string::npos)
        return {};
    return text.substr(at + start.size(), end - at - start.size());
}

// Starts a VCD's making in `folder` and kills it (its process group) the
// moment a name `at` accepts appears in the folder (made, linked or renamed
// there: `moved` tells which); false when the making ended first.
template <class At> bool KillTheMakingWhenANameAppears(const fs::path& folder, const fs::path& errors, At at)
{
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0)
        return false;
    DiscChild child = StartDiscChild(folder, 1, errors);
    bool killed = false;
    alignas(inotify_event) char events[64 * 1024];
    while (!killed) {
        pollfd ready { watch, POLLIN, 0 };
        if (::poll(&ready, 1, 10) == 1) {
            const ssize_t n = ::read(watch, events, sizeof events);
            for (ssize_t i = 0; i < n && !killed;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + i);
                if (event->len > 0 && at(std::string(event->name), (event->mask & IN_MOVED_TO) != 0))
                    killed = ::kill(-child.pid, SIGKILL) == 0;
                i += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        siginfo_t info {};
        if (!killed
            && (::waitid(P_PID, id_t(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0))
            break;
    }
    ::waitpid(child.pid, nullptr, 0);
    ::close(watch);
    return killed;
}

// The folder of a video CD's making holds its pair and nothing else: the
// photo, the cue sheet, the image it names (beside it, whole as vcd-info
// reads it), and "New.bin" only as that same image.
void ExpectOnlyThePair(const fs::path& folder)
{
    const fs::path cue = folder / "New.cue";
    const fs::path image = ImageOfCue(cue);
    ASSERT_TRUE(fs::exists(image)) << "the cue sheet names no image: " << vistrel::testing::ReadText(cue);
    EXPECT_EQ(image.parent_path(), folder);
    std::set<std::string> expected { "Photo.jpg", "New.cue", image.filename().string() };
    if (fs::exists(folder / "New.bin")) {
        expected.insert("New.bin");
        EXPECT_EQ(vistrel::testing::ReadText(folder / "New.bin"), vistrel::testing::ReadText(image))
            << "New.bin is another image than the one its cue sheet names";
    }
    EXPECT_EQ(NamesIn(folder), expected);
    // The image is one vcdimager made whole: libcdio's reader, given the
    // sheet and the image it names (in a folder of their own, under the
    // names it looks for), finds the disc's tracks and files.
    vistrel::testing::TempDir pair;
    fs::copy_file(cue, pair / "pair.cue");
    fs::copy_file(image, pair / "pair.bin");
    std::string said;
    EXPECT_EQ(vistrel::testing::RunProgram({ "vcd-info", "--no-banner", "--cue-file", (pair / "pair.cue").string() }, &said), 0)
        << said;
    EXPECT_NE(said.find("MPEG"), std::string::npos) << said;
}

// A video CD's image and cue sheet are a pair to a reader: killed at each
// step of putting a new image in place, the making leaves the cue sheet in
// place naming the image made with it (the earlier one, byte for byte, or
// the new one, whole); looked at as the kill left it, and again after a
// later start (the files aged), which leaves only that pair. A making that
// ends leaves no hidden temporary, a cue sheet that names its image where
// it lies (and "New.bin" the same image), and not the earlier image; also
// where the folder has no hard links.
TEST(DiscImageKill, AVideoCdsCueSheetAndImageAreReplacedAsAPair)
{
    ASSERT_TRUE(vistrel::testing::HaveProgram("vcdimager"))
        << "vcdimager is missing (scripts/setup installs it)";
    vistrel::testing::TempDir temp;
    const fs::path folder = temp.Path() / "temp";
    fs::create_directories(folder);
    const fs::path errors = temp.Path() / "errors.txt";
    const fs::path cue = folder / "New.cue";
    auto photo = [&](const char* colour) {
        ASSERT_EQ(vistrel::testing::RunProgram(
                      { "convert", "-size", "320x240", colour, (folder / "Photo.jpg").string() }),
            0);
    };
    auto make = [&](const std::string& noLinks) {
        DiscChild child = StartDiscChild(folder, 1, errors, noLinks);
        ASSERT_GT(child.pid, 0);
        ASSERT_EQ(WaitFor(child.pid), 0) << vistrel::testing::ReadText(errors);
        EXPECT_TRUE(HiddenFiles(folder).empty()) << HiddenFiles(folder).front();
        ExpectOnlyThePair(folder);
        // Readers that take "New.bin" beside "New.cue" (libcdio's) find it.
        EXPECT_TRUE(fs::exists(folder / "New.bin"));
    };
    photo("xc:red");
    make({});
    EXPECT_TRUE(fs::equivalent(folder / "New.bin", ImageOfCue(cue)));
    std::string earlierCue = vistrel::testing::ReadText(cue);
    std::string earlierImage = vistrel::testing::ReadText(ImageOfCue(cue));

    // Killed at each step: as the tool's hidden image is made, as the new
    // image takes its own name and as it is renamed onto it, as the new cue
    // sheet comes in, as "New.bin" is given a second name and as that comes
    // in. Another picture each time, so that each image differs.
    struct Kill {
        const char* colour;
        bool (*at)(const std::string& name, bool moved);
    };
    static int s_hiddenImages = 0;
    const Kill kills[] = {
        { "xc:blue", [](const std::string& name, bool) { return name.rfind(".New.bin.vistrel-", 0) == 0; } },
        { "xc:green",
            [](const std::string& name, bool moved) { return !moved && name.size() == 14 && name.rfind("New.", 0) == 0; } },
        { "xc:orange",
            [](const std::string& name, bool moved) { return moved && name.size() == 14 && name.rfind("New.", 0) == 0; } },
        { "xc:purple", [](const std::string& name, bool moved) { return moved && name == "New.cue"; } },
        { "xc:cyan",
            [](const std::string& name, bool) {
                return name.rfind(".New.bin.vistrel-", 0) == 0 && ++s_hiddenImages == 2;
            } },
        { "xc:white", [](const std::string& name, bool moved) { return moved && name == "New.bin"; } },
    };
    for (const Kill& kill : kills) {
        SCOPED_TRACE(kill.colour);
        photo(kill.colour);
        s_hiddenImages = 0;
        ASSERT_TRUE(KillTheMakingWhenANameAppears(folder, errors, kill.at)) << vistrel::testing::ReadText(errors);
        // As the kill left it.
        const std::string nowCue = vistrel::testing::ReadText(cue);
        const fs::path nowImage = ImageOfCue(cue);
        ASSERT_TRUE(fs::exists(nowImage)) << "the cue sheet names no image: " << nowCue;
        if (nowCue == earlierCue) {
            EXPECT_TRUE(vistrel::testing::ReadText(nowImage) == earlierImage)
                << "the earlier cue sheet names another image than its own";
        } else {
            earlierCue = nowCue;
            earlierImage = vistrel::testing::ReadText(nowImage);
        }
        // After a later start.
        vistrel::testing::AgeTwoDaysBelow(folder);
        ASSERT_EQ(vistrel::testing::StartProgramInHome(DiscHome(folder), errors), 0)
            << vistrel::testing::ReadText(errors);
        EXPECT_EQ(vistrel::testing::ReadText(cue), earlierCue);
        EXPECT_TRUE(vistrel::testing::ReadText(ImageOfCue(cue)) == earlierImage) << "the start changed the pair";
        ExpectOnlyThePair(folder);
    }

    const fs::path before = ImageOfCue(cue);
    photo("xc:yellow");
    make({});
    EXPECT_NE(ImageOfCue(cue), before);
    EXPECT_FALSE(fs::exists(before)) << "the earlier image stays";

    // Where the folder refuses hard links, as a FAT or exFAT stick does:
    // the pair is made all the same, "New.bin" a copy of the image, and the
    // earlier image goes.
    std::error_code error;
    const std::string noLinks = (fs::read_symlink("/proc/self/exe", error).parent_path() / "libvistrel_nolinks.so").string();
    ASSERT_TRUE(fs::exists(noLinks)) << noLinks;
    for (const char* colour : { "xc:magenta", "xc:yellow" }) {
        SCOPED_TRACE(colour);
        const fs::path earlier = ImageOfCue(cue);
        photo(colour);
        make(noLinks);
        EXPECT_FALSE(fs::equivalent(folder / "New.bin", ImageOfCue(cue))) << "a hard link where none were to be had";
        EXPECT_FALSE(fs::exists(earlier)) << "the earlier image stays";
    }
}

} // namespace
