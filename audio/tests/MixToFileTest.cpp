// The mix written while playing: played to the end, completed, and kept
// under the user's name, deleted, or left as "MixToFile.wv"; keeping never
// loses the file that was there.

#include "audio/MixToFile.h"
#include "audio/tests/PlaybackFixture.h"

#include <filesystem>
#include <fstream>

namespace vistrel::testing {
namespace {

class MixToFile : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        std::filesystem::create_directories(PathOf("hd"));
        Settings().HDDirectory = PathOf("hd");
    }

    // Plays a tone of `frames` frames once with the mix written to the file.
    void PlayWithMixFile(int32_t frames)
    {
        MakeTone(frames);
        ProjektInfo* p = slideshow->Project();
        p->projektFlags |= kProjektMixToFile;
        ASSERT_TRUE(StartProjektPlayback(p, 0));
        RunToEnd();
    }

    static void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string Text(const std::string& path)
    {
        std::vector<uint8_t> const bytes = ReadBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }
};

// "Save file" over an existing file: the user confirms the overwrite in the
// dialog, and the file there becomes the played mix, read by sox.
TEST_F(MixToFile, SavedUnderTheChosenName)
{
    std::string const target = PathOf("kept.WAV");
    WriteText(target, "the old file");
    requesters.QueueChoiceAnswer(0);
    requesters.QueueFileDialogAnswer({ true, { target } });
    int32_t const frames = 20000;
    PlayWithMixFile(frames);

    EXPECT_FALSE(std::filesystem::exists(MixFilePath()));
    std::string text;
    ASSERT_EQ(RunProgram({ "soxi", "-c", target }, &text), 0);
    EXPECT_EQ(std::stoi(text), 2);
    ASSERT_EQ(RunProgram({ "soxi", "-r", target }, &text), 0);
    EXPECT_EQ(std::stoi(text), 44100);
    std::vector<int16_t> const mix = SoxRaw(target), tone = SoxRaw(PathOf("tone.wav"));
    ASSERT_GE(mix.size(), tone.size());
    EXPECT_TRUE(std::equal(tone.begin(), tone.end(), mix.begin()));
    EXPECT_EQ(LastKeptMixFile(), target);

    bool asked = false;
    for (const ui::ShownRequest& shown : requesters.Shown()) {
        if (shown.kind == ui::RequestKind::Choice)
            asked = shown.text.find("The play session was successfully saved") != std::string::npos;
        if (shown.kind == ui::RequestKind::FileDialog)
            EXPECT_TRUE(shown.fileDialog.flags & ui::OFN_OVERWRITEPROMPT);
    }
    EXPECT_TRUE(asked);
}

TEST_F(MixToFile, DeleteRemovesAndCancelLeavesTheMixFile)
{
    requesters.QueueChoiceAnswer(1);
    PlayWithMixFile(8000);
    EXPECT_FALSE(std::filesystem::exists(MixFilePath()));

    CloseAllPlaybackUnits();
    requesters.QueueChoiceAnswer(0);
    requesters.QueueFileDialogAnswer({ false, {} });
    ASSERT_TRUE(StartProjektPlayback(slideshow->Project(), 0));
    RunToEnd();
    std::string samples;
    ASSERT_EQ(RunProgram({ "soxi", "-s", MixFilePath().string() }, &samples), 0);
    EXPECT_GE(std::stoi(samples), 8000);
}

// Without the project flag nothing is written.
TEST_F(MixToFile, NoFlagNoFile)
{
    MakeTone(8000);
    ASSERT_TRUE(StartProjektPlayback(slideshow->Project(), 0));
    RunToEnd();
    EXPECT_FALSE(std::filesystem::exists(MixFilePath()));
}

// A move that fails leaves the file that was there whole (and says so);
// one that succeeds replaces it.
TEST_F(MixToFile, FailedKeepLeavesTheOldFileWhole)
{
    std::string const target = PathOf("old.wav");
    WriteText(target, "the old file");
    EXPECT_FALSE(KeepMixFile(PathOf("hd/missing.wv"), target));
    EXPECT_EQ(Text(target), "the old file");
    EXPECT_TRUE(Reported("cannot be renamed to"));

    std::string const folder = PathOf("a folder.wav");
    std::filesystem::create_directories(folder + "/inside");
    WriteText(PathOf("hd/MixToFile.wv"), "the new mix");
    EXPECT_FALSE(KeepMixFile(PathOf("hd/MixToFile.wv"), folder));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/inside"));
    EXPECT_EQ(Text(PathOf("hd/MixToFile.wv")), "the new mix");

    EXPECT_TRUE(KeepMixFile(PathOf("hd/MixToFile.wv"), target));
    EXPECT_EQ(Text(target), "the new mix");
    EXPECT_FALSE(std::filesystem::exists(PathOf("hd/MixToFile.wv")));
}

} // namespace
} // namespace vistrel::testing
