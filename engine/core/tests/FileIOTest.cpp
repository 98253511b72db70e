/*
 * Checks the file functions against real files in temporary folders: opening, reading, writing,
 * seeking, resizing, renaming, deleting and attributes. Each test prepares its files with the
 * standard library, calls the functions, and compares both the return values and what is on disk
 * afterwards. Messages to the user are caught by a scripted requester, so tests can compare their
 * text and number. Tests that depend on file permissions run their body as an ordinary user, in a
 * child process when the test program runs as root.
 */
#include "engine/core/FileIO.h"

#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vistrel {
namespace {

    namespace fs = std::filesystem;
    using testing::RunProgram;
    using testing::TempDir;

    // Serves as both user and group number in the child process.
    constexpr uid_t kNobody = 65534;

    void WriteFile(const fs::path& path, const std::string& bytes)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the bytes are on disk before the next step. An existing file is replaced.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::string ReadFile(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Takes all bytes as they are, zeros included. A file that cannot be opened gives an empty
        // string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The permission bits as the system's own stat tool prints them ("444").
    std::string ModeOf(const fs::path& path)
    {
        std::string out;
        // Asks a separate program instead of GetFileAttribs, so that the functions under test do
        // not vouch for themselves.
        EXPECT_EQ(RunProgram({ "stat", "-c", "%a", path.string() }, &out), 0);
        // The tool ends its output with a newline, which would make "444" compare unequal.
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    // The user that runs the protected-file checks: root may write to any file,
    // so for root they run as "nobody" in a child process.
    uid_t TestUser() { return ::geteuid() == 0 ? kNobody : ::geteuid(); }

    // A folder the test user can walk into, whatever the umask.
    void OpenToTestUser(const TempDir& dir)
    {
        // Gives mode 755. Without the execute bits for others, the child running as another user
        // could not reach the files inside, and the tests would fail for the wrong reason.
        fs::permissions(dir.Path(),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                | fs::perms::others_exec);
    }

    // Runs `body` as TestUser() and gives its exit code.
    int RunAsTestUser(const std::function<int()>& body)
    {
        // An ordinary user is already subject to the permission bits, so no child process is
        // needed.
        if (::geteuid() != 0)
            return body();
        // The child works on a copy of the memory, so the exit code is all that comes back. A body
        // must therefore put its result into a small number and not rely on variables or test
        // assertions.
        pid_t const child = ::fork();
        if (child == 0) {
            // The group has to change first: once the user is no longer root, setgid would be
            // refused. Exit code 99 marks a failed switch and differs from every result of
            // OpenAndWrite.
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(99);
            ::_exit(body());
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // 98 stands for a child that ended by a signal rather than by exiting.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
    }

    // Bits of one result, so that it fits an exit code: 0 is not opened, 1 is opened but not
    // written, 3 is opened and written.
    constexpr int kOpened = 1;
    constexpr int kWritten = 2;

    // Opens `path` for writing and writes four bytes; gives kOpened | kWritten.
    int OpenAndWrite(const std::string& path)
    {
        // Opened without reporting, since this may run in the forked child, where a message could
        // not be checked by the parent.
        win::HMMIO handle = MioOpenCopy(path, win::MMIO_WRITE, false);
        if (!handle)
            return 0;
        bool const written = MioWrite(handle, "abcd", 4, path.c_str(), false) == 4;
        // Closing is a statement of its own so that the handle is closed even after a failed
        // write. The write counts as done only when the close succeeds too.
        bool const closed = MioClose(handle) == 0;
        return kOpened | (written && closed ? kWritten : 0);
    }

    // The file starts as 444 and must end as 644, which shows that opening added the owner's write
    // bit. The four new bytes replace the four old ones exactly, so the content is "abcd" with no
    // remainder.
    TEST(FileIO, OpeningAReadOnlyFileForWritingClearsTheAttribute)
    {
        TempDir dir;
        OpenToTestUser(dir);
        fs::path const file = dir / "take.wav";
        WriteFile(file, "RIFF");
        // The file must belong to the user that opens it, as only the owner or root may change its
        // mode.
        ASSERT_EQ(::chown(file.c_str(), TestUser(), TestUser()), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        EXPECT_EQ(RunAsTestUser([&] { return OpenAndWrite(file.string()); }), kOpened | kWritten);
        EXPECT_EQ(ModeOf(file), "644");
        EXPECT_EQ(ReadFile(file), "abcd");
    }

    // The attribute is never cleared through a link nor on a file of someone
    // else: the open falls back to reading, so writes fail and the file stays.
    TEST(FileIO, ProtectedFileBehindALinkOrOfAnotherUserIsOpenedForReadingOnly)
    {
        TempDir dir;
        OpenToTestUser(dir);
        fs::path const target = dir / "target.wav";
        WriteFile(target, "RIFF");
        ASSERT_EQ(::chown(target.c_str(), TestUser(), TestUser()), 0);
        ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
        // The target belongs to the test user and could be made writable directly, so the link is
        // what keeps it protected here.
        fs::create_symlink(target, dir / "link.wav");
        // The result 1 means that the open succeeded but the write did not.
        EXPECT_EQ(RunAsTestUser([&] { return OpenAndWrite((dir / "link.wav").string()); }), kOpened);
        EXPECT_EQ(ModeOf(target), "444");
        EXPECT_EQ(ReadFile(target), "RIFF");

        // Only root can set up a file owned by someone other than the test user, so ordinary runs
        // leave this part out.
        if (::geteuid() == 0) {
            fs::path const rootsFile = dir / "roots.wav";
            WriteFile(rootsFile, "RIFF");
            ASSERT_EQ(::chmod(rootsFile.c_str(), 0444), 0);
            EXPECT_EQ(RunAsTestUser([&] { return OpenAndWrite(rootsFile.string()); }), kOpened);
            EXPECT_EQ(ModeOf(rootsFile), "444");
        }
    }

    // Raw track files end in a degree sign: UTF-8 here, one byte 0xB0 on
    // Windows, and sometimes none at all.
    struct DegreeCase {
        const char* name;
        const char* onDisk;
        const char* asked;
        const char* found; ///< what the caller's buffer holds afterwards
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const DegreeCase& c, std::ostream* os) { *os << c.name; }
    // In each row the found name equals the one on disk: the buffer must end up naming the real
    // file, however it was asked for. The sign is the two bytes C2 B0 in UTF-8 and the single byte
    // B0 in the Windows form.
    const DegreeCase kDegreeCases[] = {
        { "Utf8SignOnDisk", "take\xC2\xB0", "take\xC2\xB0", "take\xC2\xB0" },
        { "WindowsSignOnDisk", "take\xB0", "take\xC2\xB0", "take\xB0" },
        { "NoSignOnDisk", "take", "take\xC2\xB0", "take" },
        { "WindowsSignAskedNoneOnDisk", "take", "take\xB0", "take" },
    };

    class DegreeSignTable : public ::testing::TestWithParam<DegreeCase> { };

    // Runs once per row and opens the file in two ways. MioOpenCopy gets a constant string and
    // must merely find the file; MioOpen gets a string it may rewrite and must leave the found
    // name in it.
    TEST_P(DegreeSignTable, OpenFindsTheFileAndTheBufferNamesIt)
    {
        const DegreeCase& c = GetParam();
        TempDir dir;
        WriteFile(dir / c.onDisk, "data");
        std::string const asked = (dir / c.asked).string();

        win::HMMIO copyHandle = MioOpenCopy(asked, win::MMIO_READ, false);
        ASSERT_NE(copyHandle, nullptr);
        MioClose(copyHandle);

        // A fresh copy, so that the rewriting by MioOpen starts from the name that was asked for.
        std::string path = asked;
        win::HMMIO handle = MioOpen(path, win::MMIO_READ, false);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(path, (dir / c.found).string());
        MioClose(handle);
    }

    // Deletes through the asked name. The file is looked up under its disk name afterwards, so a
    // return value of 1 without a removal would be noticed.
    TEST_P(DegreeSignTable, DeleteRemovesTheFileAndTheBufferNamesIt)
    {
        const DegreeCase& c = GetParam();
        TempDir dir;
        WriteFile(dir / c.onDisk, "data");
        std::string path = (dir / c.asked).string();
        EXPECT_EQ(DeleteFileChecked(path, true), 1);
        EXPECT_EQ(path, (dir / c.found).string());
        EXPECT_FALSE(fs::exists(dir / c.onDisk));
    }

    // Builds the test names from the name field, which holds letters and digits only, as the test
    // library requires; the file names with their raw bytes would not do.
    INSTANTIATE_TEST_SUITE_P(FileIO, DegreeSignTable, ::testing::ValuesIn(kDegreeCases),
        [](const auto& info) { return std::string(info.param.name); });

    // Opens the same missing file twice. The silent attempt must show nothing, the reporting one
    // exactly one message, and the count of open files must stay where it was after both.
    TEST(FileIO, MissingFileIsReportedOnlyWithReportAndNotCounted)
    {
        TempDir dir;
        std::string const missing = (dir / "missing.wav").string();
        // Compared as a difference, so the test does not depend on the count being zero when it
        // starts.
        int32_t const before = OpenFileCount();
        ui::ScriptedRequesters requesters;
        EXPECT_EQ(MioOpenCopy(missing, win::MMIO_READ, false), nullptr);
        EXPECT_TRUE(requesters.Shown().empty());
        EXPECT_EQ(MioOpenCopy(missing, win::MMIO_READ, true), nullptr);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, "Cannot open file\n " + missing + "\n");
        EXPECT_EQ(requesters.Shown()[0].helpId, 1800);
        EXPECT_EQ(OpenFileCount(), before);
    }

    TEST(FileIO, OpenFileCountFollowsOpenAndCloseButNotTheExistTest)
    {
        TempDir dir;
        WriteFile(dir / "a.wav", "data");
        std::string const path = (dir / "a.wav").string();
        int32_t const before = OpenFileCount();
        // The exist test answers with a non-null value that is not counted as an open file, which
        // is why it is not closed here.
        EXPECT_NE(MioOpenCopy(path, win::MMIO_EXIST, false), nullptr);
        EXPECT_EQ(OpenFileCount(), before);
        win::HMMIO handle = MioOpenCopy(path, win::MMIO_READ, false);
        EXPECT_EQ(OpenFileCount(), before + 1);
        EXPECT_EQ(MioClose(handle), 0u);
        EXPECT_EQ(OpenFileCount(), before);
    }

    TEST(FileIO, ClosingNoHandleIsAnInternalError)
    {
        ui::ScriptedRequesters requesters;
        int32_t const before = OpenFileCount();
        // A null handle must raise the message and leave the count alone; lowering it would make
        // it disagree with the files really open.
        MioClose(nullptr);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The rest of the message goes on with a source position and is not compared.
        EXPECT_EQ(
            requesters.Shown()[0].text.rfind("Sorry, Internal Error!\n No FileHandle in Close\nFile: ", 0),
            0u);
        EXPECT_EQ(OpenFileCount(), before);
    }

    // The rows run in order on one handle, each starting where the last one stopped. In the
    // ten-byte file, origin 1 counts from the start (4), origin 2 from the current position (4 + 2
    // = 6) and origin 3 from the end (10 - 3 = 7). Origins 4 and 0 are unknown: they give back the
    // offset itself, 2 and 1, while the position stays at 7.
    TEST(FileIO, SeekOriginsAndAnUnknownOriginLeavesThePosition)
    {
        TempDir dir;
        WriteFile(dir / "ten.bin", "0123456789");
        win::HMMIO handle = MioOpenCopy((dir / "ten.bin").string(), win::MMIO_READ, false);
        ASSERT_NE(handle, nullptr);
        struct Case {
            int64_t offset;
            int origin;
            int64_t want;
            int64_t positionAfter;
        };
        const Case cases[] = {
            { 4, 1, 4, 4 },
            { 2, 2, 6, 6 },
            { -3, 3, 7, 7 },
            { 2, 4, 2, 7 },
            { 1, 0, 1, 7 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.origin);
            EXPECT_EQ(MioSeek(handle, c.offset, c.origin), c.want);
            // Moving by 0 from the current position gives the position without changing it.
            EXPECT_EQ(MioSeek(handle, 0, 2), c.positionAfter);
        }
        MioClose(handle);
    }

    TEST(FileIO, ShortReadIsReportedWithCountsOrGivenBackSilently)
    {
        TempDir dir;
        WriteFile(dir / "four.bin", "abcd");
        std::string const path = (dir / "four.bin").string();
        win::HMMIO handle = MioOpenCopy(path, win::MMIO_READ, false);
        ASSERT_NE(handle, nullptr);
        ui::ScriptedRequesters requesters;
        char buffer[10] = {};
        // Ten bytes are wanted from a file of four: the four that exist are delivered and counted,
        // and the message gives both numbers.
        EXPECT_EQ(MioRead(handle, buffer, 10, "four.bin", true), 4);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, "Read error in file four.bin\nRequested: 10 Actual: 4\n");
        EXPECT_EQ(std::string(buffer, 4), "abcd");

        // Starting at offset 1 leaves three bytes. With reporting off, the short count comes back
        // without a message.
        MioSeek(handle, 1, 1);
        EXPECT_EQ(MioRead(handle, buffer, 10, "four.bin", false), 3);
        MioSeek(handle, 0, 1);
        EXPECT_EQ(MioRead(handle, buffer, 4, "four.bin", true), 4);
        // A null buffer and a negative count give -1 with no message, although reporting is on.
        // The final check still finds just the one message from the first read.
        EXPECT_EQ(MioRead(handle, nullptr, 4, "four.bin", true), -1);
        EXPECT_EQ(MioRead(handle, buffer, -1, "four.bin", true), -1);
        EXPECT_EQ(requesters.Shown().size(), 1u);
        MioClose(handle);
    }

    TEST(FileIO, ShortWriteIsReportedOnlyWithReport)
    {
        TempDir dir;
        WriteFile(dir / "four.bin", "abcd");
        // Opened for reading, so that each write on this handle fails.
        win::HMMIO handle = MioOpenCopy((dir / "four.bin").string(), win::MMIO_READ, false);
        ASSERT_NE(handle, nullptr);
        ui::ScriptedRequesters requesters;
        // A failed write gives -1, not a count of 0, and the message repeats that -1 as the actual
        // number.
        EXPECT_EQ(MioWrite(handle, "xy", 2, "four.bin", false), -1);
        EXPECT_TRUE(requesters.Shown().empty());
        EXPECT_EQ(MioWrite(handle, "xy", 2, "four.bin", true), -1);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, "Write error in file four.bin\nRequested: 2 Actual: -1\n");
        MioClose(handle);
    }

    // A short read inside the processing of a short-read message gives -1 and
    // shows no second message.
    TEST(FileIO, ShortReadWhileAMessageIsOnScreenShowsNothingMore)
    {
        TempDir dir;
        WriteFile(dir / "two.bin", "ab");
        win::HMMIO handle = MioOpenCopy((dir / "two.bin").string(), win::MMIO_READ, false);
        ASSERT_NE(handle, nullptr);
        // Stands in for the user interface and reads from the same file while the outer read's
        // message is being shown, as a program could when it goes on processing events under an
        // open message.
        struct ReadingAgainBackend : ui::RequesterBackend {
            int MessageBox(const std::string&, const std::string&, win::UINT, int) override
            {
                ++boxes;
                char buffer[8];
                // Back to the start, so that the nested read is itself short, 2 of 8 bytes, and
                // would have a reason to show a message.
                MioSeek(handle, 0, 1);
                nestedResult = MioRead(handle, buffer, 8, "two.bin", true);
                return ui::IDOK;
            }
            int Choice(const std::string&, const std::string&, const std::vector<std::string>&, int) override
            {
                return 0;
            }
            bool FileDialog(ui::FileDialogRequest&) override { return false; }
            win::HMMIO handle = nullptr;
            int boxes = 0;
            int64_t nestedResult = 0;
        } backend;
        backend.handle = handle;
        // The backend is a local object, so it is taken out again straight after the read, before
        // the checks and before it goes out of scope.
        ui::SetRequesterBackend(&backend);
        char buffer[8];
        int64_t const outer = MioRead(handle, buffer, 8, "two.bin", true);
        ui::SetRequesterBackend(nullptr);
        // The outer read keeps its own count of 2, whatever the nested read gave.
        EXPECT_EQ(outer, 2);
        EXPECT_EQ(backend.boxes, 1);
        EXPECT_EQ(backend.nestedResult, -1);
        MioClose(handle);
    }

    // Shrinks the file to 4 bytes, grows it to 70000 and empties it, all through the same handle
    // variable. The handle must stay usable after each step, and the open count must be unchanged
    // at the end.
    TEST(FileIO, SetFileSizeReopenResizesAndKeepsTheFileOpen)
    {
        TempDir dir;
        fs::path const file = dir / "track.raw";
        WriteFile(file, "0123456789");
        std::string const path = file.string();
        win::HMMIO handle = MioOpenCopy(path, win::MMIO_READWRITE, false);
        ASSERT_NE(handle, nullptr);
        int32_t const count = OpenFileCount();
        for (int64_t size : { int64_t { 4 }, int64_t { 70000 }, int64_t { 0 } }) {
            SCOPED_TRACE(size);
            EXPECT_EQ(SetFileSizeReopen(handle, size, path.c_str(), true), size);
            ASSERT_NE(handle, nullptr);
            EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(size));
            // Seeking to the end through the handle shows that it sees the new size, not just that
            // the file on disk changed.
            EXPECT_EQ(MioSeek(handle, 0, 3), size);
        }
        EXPECT_EQ(OpenFileCount(), count);
        // After the last step the file is empty and the position is 0, so these two bytes become
        // the whole content.
        EXPECT_EQ(MioWrite(handle, "xy", 2, path.c_str(), true), 2);
        MioClose(handle);
        EXPECT_EQ(ReadFile(file), "xy");
    }

    // Resizing must not create a file: the result is 0, the handle stays null and nothing appears
    // on disk.
    TEST(FileIO, SetFileSizeReopenOfAMissingFileReportsAndGivesZero)
    {
        TempDir dir;
        std::string const path = (dir / "gone.raw").string();
        ui::ScriptedRequesters requesters;
        win::HMMIO handle = nullptr;
        EXPECT_EQ(SetFileSizeReopen(handle, 10, path.c_str(), true), 0);
        EXPECT_EQ(handle, nullptr);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, "Cannot open file\n " + path + "\n");
        EXPECT_FALSE(fs::exists(path));
    }

    // The two names differ only in case. The call gives -1, as a successful rename does, yet the
    // file keeps its old spelling and no message appears.
    TEST(FileIO, RenameToTheSameNameInOtherCaseTouchesNothing)
    {
        TempDir dir;
        WriteFile(dir / "Show.dsq", "show");
        ui::ScriptedRequesters requesters;
        EXPECT_EQ(RenameFileChecked((dir / "Show.dsq").string(), (dir / "SHOW.DSQ").string()), -1);
        EXPECT_TRUE(fs::exists(dir / "Show.dsq"));
        EXPECT_FALSE(fs::exists(dir / "SHOW.DSQ"));
        EXPECT_TRUE(requesters.Shown().empty());
    }

    TEST(FileIO, RenameMovesTheFileButNeverReplacesOne)
    {
        TempDir dir;
        std::string const oldPath = (dir / "a.wav").string();
        std::string const newPath = (dir / "b.wav").string();
        WriteFile(oldPath, "a");
        WriteFile(newPath, "b");
        ui::ScriptedRequesters requesters;
        // The result 0 means refused, because the new name is taken; the content check shows that
        // the existing file was not overwritten. With the name free, the same call gives -1 for
        // success.
        EXPECT_EQ(RenameFileChecked(oldPath, newPath), 0);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text,
            "Error while renaming\n" + oldPath + " in " + newPath + " !\nReason: File  " + newPath
                + " \nalready exist !");
        EXPECT_EQ(ReadFile(newPath), "b");

        fs::remove(newPath);
        EXPECT_EQ(RenameFileChecked(oldPath, newPath), -1);
        EXPECT_EQ(ReadFile(newPath), "a");
        EXPECT_FALSE(fs::exists(oldPath));

        // The old file is gone after the rename, so this attempt fails for another reason and
        // shows the other message. The requester still holds the first one, hence the count of 2.
        EXPECT_EQ(RenameFileChecked(oldPath, (dir / "c.wav").string()), 0);
        ASSERT_EQ(requesters.Shown().size(), 2u);
        EXPECT_EQ(requesters.Shown()[1].text,
            "File\n" + oldPath + "\n cannot be renamed to\n" + (dir / "c.wav").string() + "\n");
    }

    // A missing file counts as deleted when reporting is off, result 1. With reporting on, the
    // same situation gives 0 and a message.
    TEST(FileIO, DeletingAMissingFileFailsOnlyWithReport)
    {
        TempDir dir;
        std::string path = (dir / "missing.wav").string();
        ui::ScriptedRequesters requesters;
        EXPECT_EQ(DeleteFileChecked(path, false), 1);
        EXPECT_TRUE(requesters.Shown().empty());
        EXPECT_EQ(DeleteFileChecked(path, true), 0);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, "File \n" + path + "\n cannot be deleted!");
    }

    TEST(FileIO, AttributesMapToPermissionsNamesAndKinds)
    {
        TempDir dir;
        WriteFile(dir / "plain.wav", "x");
        WriteFile(dir / ".hidden", "x");
        fs::create_directory(dir / "folder");
        struct Case {
            const char* name;
            uint32_t want;
        };
        const Case cases[] = { { "plain.wav", 0 }, { ".hidden", kFileAttributeHidden },
            { "folder", kFileAttributeDirectory }, { "folder/", kFileAttributeDirectory } };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Starts with bits set, so that the expected 0 of the plain file shows that the
            // function really stored a result.
            uint32_t attributes = 0xFFFF;
            EXPECT_EQ(GetFileAttribs((dir / c.name).string(), attributes), 0);
            EXPECT_EQ(attributes, c.want);
        }
        // A missing path is told by the return value 1, where success gives 0.
        uint32_t attributes = 0;
        EXPECT_EQ(GetFileAttribs((dir / "missing").string(), attributes), 1);
    }

    // Starts from 664 to show that the old mode is not remembered: setting read-only gives 444,
    // and clearing it gives 644, without the group's write bit.
    TEST(FileIO, SetFileAttribsSwitchesReadOnlyOfRegularFilesOnly)
    {
        TempDir dir;
        std::string const file = (dir / "plain.wav").string();
        WriteFile(file, "x");
        ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
        EXPECT_EQ(SetFileAttribs(file, kFileAttributeReadOnly | kFileAttributeArchive), 0);
        EXPECT_EQ(ModeOf(file), "444");
        uint32_t attributes = 0;
        EXPECT_EQ(GetFileAttribs(file, attributes), 0);
        // The archive bit that was passed along does not come back; read-only is the one attribute
        // reported.
        EXPECT_EQ(attributes, kFileAttributeReadOnly);
        EXPECT_EQ(SetFileAttribs(file, 0), 0);
        EXPECT_EQ(ModeOf(file), "644");

        fs::create_symlink(file, dir / "link.wav");
        // A link is refused with 1, and the file behind it keeps its mode.
        EXPECT_EQ(SetFileAttribs((dir / "link.wav").string(), kFileAttributeReadOnly), 1);
        EXPECT_EQ(ModeOf(file), "644");
        EXPECT_EQ(SetFileAttribs((dir / "missing").string(), 0), 1);
    }

    // Codes 257 to 266 have texts of their own, while 256, just below them, and 0 fall to the
    // unknown text. The strings are compared exactly, so the blank instead of a tab in the text of
    // 262 is part of what is checked.
    TEST(FileIO, EveryFileErrorCodeShowsItsText)
    {
        struct Case {
            win::UINT code;
            const char* text;
        };
        const Case cases[] = {
            { 257, "MIOERROR:\tFILENOTFOUND" },
            { 258, "MIOERROR:\tOUTOFMEMORY" },
            { 259, "MIOERROR:\tCANNOTOPEN" },
            { 260, "MIOERROR:\tCANNOTCLOSE" },
            { 261, "MIOERROR:\tCANNOTREAD" },
            { 262, "MIOERROR: CANNOTWRITE" },
            { 263, "MIOERROR:\tCANNOTSEEK" },
            { 264, "MIOERROR:\tCANNOTEXPAND" },
            { 265, "MIOERROR:\tCHUNKNOTFOUND" },
            { 266, "MIOERROR:\tUNBUFFERED" },
            { 256, "MIOERROR:\tUNKNOWN" },
            { 0, "MIOERROR:\tUNKNOWN" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.code);
            // Made anew for each code, so every pass starts with no messages and must find exactly
            // one.
            ui::ScriptedRequesters requesters;
            EXPECT_EQ(ShowMMIOError(c.code), 0);
            ASSERT_EQ(requesters.Shown().size(), 1u);
            EXPECT_EQ(requesters.Shown()[0].text, c.text);
            EXPECT_EQ(requesters.Shown()[0].type, 0u);
        }
    }

} // namespace
} // namespace vistrel
