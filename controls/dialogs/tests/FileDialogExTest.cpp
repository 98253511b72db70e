/*
 * Tests the file dialog with its description line, the folders remembered for each kind of file,
 * and the file information dialog. Sample projects and WAVE files are written by Python, so the
 * readers are checked against an independent writer. The dialogs are either shown without blocking
 * and typed into, run through an installed runner, or answered by the scripted requesters.
 * Settings, the runners and the last folder given out are shared by the whole process, so the
 * fixture and the tests set them up and put settings and runners back.
 */
#include "controls/dialogs/FileDialogEx.h"
#include "controls/dialogs/FileTypeFolders.h"
#include "controls/dialogs/WaveInfoDialog.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace vistrel {
namespace {

namespace fs = std::filesystem;

// Writes a project file (RIFF form "PRDL") with a header and a description
// chunk, or a WAVE file with an INFO name, with Python's struct module: an
// independent writer of the chunk layout.
void WriteWithPython(const std::string& script, const std::vector<std::string>& args)
{
    // A failed ASSERT leaves only this helper, not the calling test: the test is marked as failed
    // but runs on without the file.
    ASSERT_TRUE(testing::HaveProgram("python3"));
    // With "-c" Python puts that option in sys.argv[0], so the first of `args` is sys.argv[1].
    std::vector<std::string> all = { "python3", "-c", script };
    all.insert(all.end(), args.begin(), args.end());
    ASSERT_EQ(testing::RunProgram(all), 0);
}

// Takes the path and the description. The size field of a chunk counts its data without the
// padding byte that brings odd data to an even length: "Summer in Bretagne" has 18 bytes, 19 with
// its closing zero, so the size says 19 and 20 bytes are written. The RIFF size covers the form
// type and all chunks, but not its own eight bytes.
const char* const kProjectScript = R"(
import struct, sys
def chunk(cid, data):
    pad = b'\0' if len(data) % 2 else b''
    return cid + struct.pack('<I', len(data)) + data + pad
text = sys.argv[2].encode('utf-8') + b'\0'
body = b'PRDL' + chunk(b'SVIP', struct.pack('<4I', 1, 2, 3, 4)) + chunk(b'ISBJ', text)
open(sys.argv[1], 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
)";

// Takes the path and the name text. The format is PCM with 2 channels, 44100 Hz and 16 bits, which
// makes 4 bytes a frame and 176400 bytes a second; the data chunk is exactly one second of
// silence. The audio format text expected further down follows from these values.
const char* const kWaveScript = R"(
import struct, sys
def chunk(cid, data):
    pad = b'\0' if len(data) % 2 else b''
    return cid + struct.pack('<I', len(data)) + data + pad
fmt = struct.pack('<HHIIHH', 1, 2, 44100, 44100 * 4, 4, 16)
info = b'INFO' + chunk(b'INAM', sys.argv[2].encode() + b'\0')
body = b'WAVE' + chunk(b'fmt ', fmt) + chunk(b'data', b'\0' * 44100 * 4) + chunk(b'LIST', info)
open(sys.argv[1], 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
)";

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(InitEngine(), 1);
        // Settings() is shared by the process and the tests write to it, so a copy is kept for
        // TearDown.
        saved = Settings();
        base = dir.Path().string() + "/";
    }
    void TearDown() override
    {
        // Restored before the engine ends, so that ExitEngine finds the settings the test started
        // with.
        Settings() = saved;
        ExitEngine();
    }

    // The show belongs to the caller, who ends it with DeleteProjekt. Its folder is set directly,
    // because the folder tests need a path of their own choosing that need not exist.
    ProjektInfo* NewShow(const std::string& folder)
    {
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.name = "Show.DSQ";
        info.tracks = 4;
        ProjektInfo* show = CreateProjekt(&info, 0);
        EXPECT_NE(show, nullptr);
        std::strncpy(show->folder, folder.c_str(), sizeof show->folder - 1);
        return show;
    }

    // Types over what the field holds, as a user does after selecting it.
    static void Type(QLineEdit* edit, const char* text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    testing::TempDir dir;
    std::string base;
    ProgramSettings saved;
    ui::ScriptedRequesters requesters;
};

// One row of the folder table. `want` is a tag that the test turns into the path it stands for, so
// the rows need not repeat the paths.
struct FolderCase {
    const char* name;
    int kind;
    bool withShow;
    const char* fallback;
    const char* want; ///< "HD", "VIP", "CAP", "SHOW", "FALLBACK" or "PREVIOUS"
};
// The rows fix an order of precedence. For kinds 20, 36, 41 and 43 a show's own folder comes
// first, even before a fallback; next comes the fallback, then the settings. Kind 39 passes over
// the show, so it takes the fallback or the slideshow folder of the settings. Kinds 8 and 30,
// without a show, name no folder at all and give the one returned last.
const FolderCase kFolderCases[] = {
    { "MediaWithoutProject", 12, false, nullptr, "HD" },
    { "TemporaryWithoutProject", 0, false, nullptr, "HD" },
    { "Kind29", 29, false, nullptr, "HD" },
    { "SlideshowFilesWithoutProject", 36, false, nullptr, "VIP" },
    { "RecordingsWithoutProject", 43, false, nullptr, "CAP" },
    { "FallbackBeatsSettings", 36, false, "/elsewhere/", "FALLBACK" },
    { "NoFolderKindKeepsPrevious", 8, false, nullptr, "PREVIOUS" },
    { "Kind30WithoutProjectKeepsPrevious", 30, false, nullptr, "PREVIOUS" },
    { "SlideshowMedia", 20, true, nullptr, "SHOW" },
    { "SlideshowFiles", 36, true, nullptr, "SHOW" },
    { "SlideshowKind41", 41, true, nullptr, "SHOW" },
    { "SlideshowRecordings", 43, true, nullptr, "SHOW" },
    { "SlideshowKind39GoesToSettings", 39, true, nullptr, "VIP" },
    { "SlideshowKind39TakesFallback", 39, true, "/elsewhere/", "FALLBACK" },
    { "SlideshowBeatsFallback", 36, true, "/elsewhere/", "SHOW" },
};
class FileTypeFolderTable : public FileDialogs, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FileTypeFolderTable, GivesTheFolderOfTheKind)
{
    const FolderCase& c = GetParam();
    Settings().HDDirectory = "/media-files/";
    Settings().VipDirectory = "/slideshows/";
    Settings().CaptureDirectory = "/recordings/";
    ProjektInfo* show = c.withShow ? NewShow("/show-folder/") : nullptr;
    // Makes "/previous/" the folder given out last. The cases that name no folder of their own
    // expect to get it back, and without this call they would depend on the test that ran before.
    GetFileTypeFolder(99, nullptr, "/previous/");
    std::string const want = std::string(c.want) == "HD" ? "/media-files/"
        : std::string(c.want) == "VIP"                   ? "/slideshows/"
        : std::string(c.want) == "CAP"                   ? "/recordings/"
        : std::string(c.want) == "SHOW"                  ? "/show-folder/"
        : std::string(c.want) == "FALLBACK"              ? "/elsewhere/"
                                                         : "/previous/";
    EXPECT_EQ(GetFileTypeFolder(c.kind, show, c.fallback), want);
    if (show)
        DeleteProjekt(show);
}
// The case names become part of the test names, so they may hold only letters, digits and
// underscores, and each must be unique.
INSTANTIATE_TEST_SUITE_P(Folders, FileTypeFolderTable, ::testing::ValuesIn(kFolderCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileDialogs, StoredFoldersGoWhereTheyAreReadBack)
{
    ProjektInfo* show = NewShow("/show-folder/");
    Settings().HDDirectory = "/media-files/";
    // With a show, kind 20 reads the show's folder, so storing one must leave the general media
    // folder alone.
    SetFileTypeFolder(20, show, "/not-stored/");
    EXPECT_EQ(Settings().HDDirectory, "/media-files/") << "a slideshow's media folder is its own";
    SetFileTypeFolder(20, nullptr, "/new-media/");
    EXPECT_EQ(Settings().HDDirectory, "/new-media/");
    SetFileTypeFolder(36, nullptr, "/new-shows/");
    EXPECT_EQ(Settings().VipDirectory, "/new-shows/");
    SetFileTypeFolder(0, nullptr, "/never/");
    SetFileTypeFolder(29, nullptr, "/never/");
    EXPECT_EQ(Settings().HDDirectory, "/new-media/") << "kinds 0 and 29 are read but never stored";

    Settings().CaptureDirectory = "/recordings/";
    // Null as long as the show has no recordings folder of its own.
    EXPECT_EQ(SlideshowRecordingsFolder(show), nullptr);
    SetFileTypeFolder(43, show, "/show-takes/");
    ASSERT_NE(SlideshowRecordingsFolder(show), nullptr);
    EXPECT_EQ(GetFileTypeFolder(43, show, nullptr), "/show-takes/");
    // The takes folder went to the show only; the general one changes just when no show is given.
    EXPECT_EQ(Settings().CaptureDirectory, "/recordings/");
    // A null path is stored as an empty text.
    SetFileTypeFolder(43, nullptr, nullptr);
    EXPECT_EQ(Settings().CaptureDirectory, "");
    DeleteProjekt(show);
}

TEST_F(FileDialogs, TypingASlideshowNameShowsItsDescription)
{
    WriteWithPython(kProjectScript, { base + "Trip.dsq", "Summer in Bretagne" });
    // The name ends in a dot because the "All files" type appends "." to what is typed; "notes" is
    // then looked up as "notes.".
    WriteWithPython(kProjectScript, { base + "notes.", "Loose notes" });
    // The flags are 0, so the description line checked below comes from the dialog being an open
    // dialog.
    CRudFileDialogEx dialog(true, "", 0, "Slideshows (*.dsq)|*.dsq|All files (*.*)|*.*||", nullptr);
    dialog.setDirectory(QString::fromStdString(base));
    dialog.Prepare();
    dialog.show();
    ASSERT_TRUE(dialog.HasExtraControls()) << "an open dialog always has the line";
    ASSERT_TRUE(dialog.DescriptionEdit());
    EXPECT_EQ(dialog.DescriptionEdit()->objectName(), QStringLiteral("1282"));

    Type(dialog.FileNameEdit(), "Trip");
    // The typed "Trip" gets the extension of the chosen type, and the text is read from Trip.dsq
    // while the user is still typing.
    EXPECT_EQ(dialog.DescriptionEdit()->text(), QStringLiteral("Summer in Bretagne"));
    // With the cursor at the start, a text longer than the line shows its beginning.
    EXPECT_EQ(dialog.DescriptionEdit()->cursorPosition(), 0);

    // A name without a description leaves the line as it was.
    Type(dialog.FileNameEdit(), "Other");
    EXPECT_EQ(dialog.DescriptionEdit()->text(), QStringLiteral("Summer in Bretagne"));

    // "All files": the name gets "." appended before its description is read.
    dialog.SetFilterIndex(2);
    Type(dialog.FileNameEdit(), "notes");
    EXPECT_EQ(dialog.DescriptionEdit()->text(), QStringLiteral("Loose notes"));
}

TEST_F(FileDialogs, FilterExtensionOfTheChosenType)
{
    CRudFileDialogEx dialog(true, "", 0, "Slideshows (*.dsq)|*.dsq;*.vip|All files (*.*)|*.*|Any|*||", nullptr);
    std::string extension = "unchanged";
    dialog.SetFilterIndex(1);
    dialog.GetFilterExtension(extension);
    // Only the first pattern of a type counts: "*.dsq;*.vip" gives ".dsq".
    EXPECT_EQ(extension, ".dsq");
    dialog.SetFilterIndex(2);
    dialog.GetFilterExtension(extension);
    // "*.*" gives the bare dot, without the star behind it.
    EXPECT_EQ(extension, ".");
    // Set again so that a call which leaves the text alone can be told from one that clears it:
    // the pattern "*" has no dot and so gives no extension.
    extension = "unchanged";
    dialog.SetFilterIndex(3);
    dialog.GetFilterExtension(extension);
    EXPECT_EQ(extension, "unchanged");
}

TEST_F(FileDialogs, SavingWithABlankDescriptionAsksAndNoKeepsTheDialog)
{
    CRudFileDialogEx dialog(false, "", kFileDialogDescription, "Slideshows (*.dsq)|*.dsq||", nullptr);
    dialog.setDirectory(QString::fromStdString(base));
    dialog.labelText = "Description:";
    dialog.Prepare();
    dialog.show();
    Type(dialog.FileNameEdit(), "Trip.dsq");
    // Blanks alone count as no description, so saving has to ask.
    Type(dialog.DescriptionEdit(), "   ");

    // The answer is the position in the list of buttons { "Yes", "No" }, so 1 is No. It must be
    // waiting before Enter is pressed, because the question comes up while the key is handled.
    requesters.QueueChoiceAnswer(1); // "No"
    QTest::keyClick(dialog.FileNameEdit(), Qt::Key_Return);
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, "Save without a description?");
    EXPECT_EQ(requesters.Shown()[0].buttons, (std::vector<std::string> { "Yes", "No" }));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.FileNameEdit()->text(), QStringLiteral("Trip.dsq")) << "the name is kept";

    requesters.QueueChoiceAnswer(0); // "Yes"
    QTest::keyClick(dialog.FileNameEdit(), Qt::Key_Return);
    EXPECT_EQ(requesters.Shown().size(), 2u);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The blanks are gone: after Yes the description is empty, not three spaces.
    EXPECT_EQ(dialog.descriptionText, "");
}

TEST_F(FileDialogs, RunGivesPathFolderNameAndDescription)
{
    // Stands in for the modal run. The field checks come first, since they prove that the proposed
    // name and description were filled in before the runner was called.
    CRudFileDialogEx::SetRunner([&](CRudFileDialogEx& dialog) {
        dialog.show();
        EXPECT_EQ(dialog.FileNameEdit()->text(), QStringLiteral("Proposed.dsq"));
        EXPECT_EQ(dialog.DescriptionEdit()->text(), QStringLiteral("Old text"));
        Type(dialog.FileNameEdit(), "Album.dsq");
        // The two blanks at the end must not come back in the description.
        Type(dialog.DescriptionEdit(), "Holiday album  ");
        QTest::keyClick(dialog.FileNameEdit(), Qt::Key_Return);
        return dialog.result();
    });
    std::string out;
    std::string folder = base;
    std::string name = "Proposed.dsq";
    std::string description = "Old text";
    // Folder, name and description go in as proposals and come out as the user's choice; the full
    // path is given in `out`.
    EXPECT_TRUE(RunFileDialogEx(out, 1853, &folder, &name, "Slideshows (*.dsq)|*.dsq||", false, 0, &description));
    EXPECT_EQ(out, base + "Album.dsq");
    EXPECT_EQ(folder, base);
    EXPECT_EQ(name, "Album.dsq");
    EXPECT_EQ(description, "Holiday album");
    EXPECT_TRUE(requesters.Shown().empty());

    // Cancelled: nothing changes but the folder's closing separator.
    CRudFileDialogEx::SetRunner([](CRudFileDialogEx& dialog) {
        dialog.reject();
        return dialog.result();
    });
    name = "Kept.dsq";
    description = "Kept";
    EXPECT_FALSE(RunFileDialogEx(out, 1853, &folder, &name, "Slideshows (*.dsq)|*.dsq||", false, 0, &description));
    // Cancelling empties `out`, which still held the path of the first run, so a caller cannot
    // take an old path for a new choice.
    EXPECT_EQ(out, "");
    // The folder came in as `base` and comes back without its closing separator, so one is added
    // for the comparison.
    EXPECT_EQ(folder + "/", base);
    EXPECT_EQ(name, "Kept.dsq");
    EXPECT_EQ(description, "Kept");
    // The runner is shared by the process and would otherwise answer the dialogs of later tests.
    CRudFileDialogEx::SetRunner(nullptr);
}

TEST_F(FileDialogs, AskFileNameOpensOrSavesByTitle)
{
    requesters.QueueFileDialogAnswer({ true, { base + "Trip.dsq" }, 1 });
    requesters.QueueFileDialogAnswer({ true, { base + "Copy.dsq" }, 1 });
    std::string out;
    std::string folder = base;
    std::string name;
    // The first number picks the title and with it the kind of dialog: 1852 opens a file, while
    // 251 below saves one. The last argument is null because no description is wanted.
    EXPECT_TRUE(AskFileName(out, 1852, folder, name, 1844, 0, nullptr));
    EXPECT_EQ(out, base + "Trip.dsq");
    EXPECT_EQ(name, "Trip.dsq");
    EXPECT_TRUE(AskFileName(out, 251, folder, name, 1844, 0, nullptr));
    ASSERT_EQ(requesters.Shown().size(), 2u);
    EXPECT_TRUE(requesters.Shown()[0].fileDialog.open);
    EXPECT_EQ(requesters.Shown()[0].fileDialog.title, "Load slideshow...");
    EXPECT_EQ(requesters.Shown()[0].fileDialog.filter, "Slideshows (*.dsq)|*.dsq|All files (*.*)|*.*||");
    EXPECT_FALSE(requesters.Shown()[1].fileDialog.open);
}

TEST_F(FileDialogs, FileInformationShowsTheWaveNameAsComment)
{
    WriteWithPython(kWaveScript, { base + "voice.wav", "Morning voice" });
    FileInformation const info = CollectFileInformation(nullptr, base + "voice.wav");
    EXPECT_EQ(info.fileName, base + "voice.wav");
    EXPECT_EQ(info.comment, "Morning voice");
    // The name text moves to the comment, so the field for the hidden label stays empty.
    EXPECT_EQ(info.name, "");
    EXPECT_EQ(info.audioFormat, "44100 Hz; 16 Bit; Stereo");
    EXPECT_EQ(info.copyright, "---");
    EXPECT_EQ(info.software, "---");

    // A missing file is no error for the caller: the path is kept and the dashes fill the fields
    // that stayed empty.
    FileInformation const missing = CollectFileInformation(nullptr, base + "gone.wav");
    EXPECT_EQ(missing.fileName, base + "gone.wav");
    EXPECT_EQ(missing.key, "---");
    EXPECT_EQ(missing.tempo, "---");
    ASSERT_FALSE(requesters.Shown().empty()) << "the opening reports the missing file";

    // Set inside the runner, so the test fails if the dialog is never run and its checks are
    // skipped.
    bool shown = false;
    SetWaveInfoRunner([&](CWaveInfo& dialog) {
        dialog.show();
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("257"))->text(), QStringLiteral("Morning voice"));
        // The point lies within the layout's margins of 16 and 12 pixels, where the dialog has no
        // label.
        QTest::mouseClick(&dialog, Qt::RightButton, {}, QPoint(5, 5));
        EXPECT_FALSE(dialog.isVisible()) << "a right click closes it";
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        shown = true;
        return dialog.result();
    });
    ShowFileInformation(nullptr, base + "voice.wav");
    // The runner refers to `shown`, a local of this test, so it must not outlive it.
    SetWaveInfoRunner(nullptr);
    EXPECT_TRUE(shown);
}

TEST_F(FileDialogs, Screenshot)
{
    WriteWithPython(kProjectScript, { base + "Trip.dsq", "Summer in Bretagne" });
    WriteWithPython(kProjectScript, { base + "Harbour.dsq", "Boats at dawn" });
    // Gives the file list a folder to show beside the two slideshows.
    fs::create_directories(dir / "Older shows");
    CRudFileDialogEx dialog(false, "", kFileDialogDescription, "Slideshows (*.dsq)|*.dsq|All files (*.*)|*.*||", nullptr);
    dialog.setWindowTitle(QStringLiteral("Save slideshow as..."));
    dialog.setDirectory(QString::fromStdString(base));
    dialog.labelText = "Description:";
    dialog.Prepare();
    dialog.resize(640, 420);
    dialog.show();
    // Completes to the description of Trip.dsq only where the dialog looks it up; the picture
    // records what the line shows after typing.
    Type(dialog.FileNameEdit(), "Trip");
    QApplication::processEvents();
    fs::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/file-dialog-description.png"));
}

} // namespace
} // namespace vistrel
