// The mix written while playing: played to the end, completed, and kept
// under the user's name, deleted, or left as "MixToFile.wv"; keeping never
// loses the file that was there.

#include "audio/MixToFile.h"
#include "audio/tests/PlaybackFixture.h"
#include "editing/EditingServices.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"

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

    // Plays a tone of `frames` frames once with the mix written to the file,
    // on the first of `tracks` tracks.
    void PlayWithMixFile(int32_t frames, int tracks = 1)
    {
        MakeTone(frames, tracks);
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
        if (shown.kind == ui::RequestKind::FileDialog) {
            EXPECT_TRUE(shown.fileDialog.flags & ui::OFN_OVERWRITEPROMPT);
        }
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

namespace vistrel::testing {
namespace {

// The objects of the slideshow whose source project is named `name` (a wave
// file opened as a source is named after its HD project).
std::vector<PlayListEntry*> ObjectsOf(ProjektInfo* show, const std::string& name)
{
    std::vector<PlayListEntry*> found;
    for (ListNode* t = FirstNode(&show->tracks); t; t = NextNode(t))
        for (ListNode* n = FirstNode(&reinterpret_cast<SampleInfo*>(t)->playList); n; n = NextNode(n))
            if (AsEntry(n)->sourceProjekt && name == AsEntry(n)->sourceProjekt->name)
                found.push_back(AsEntry(n));
    return found;
}

// "Load into slideshow": the kept mix becomes a sound object where the played
// range began; loading a second mix under the same name, whose wave project is
// open by then, moves the new file on to "<name>1.wav".
TEST_F(MixToFile, LoadedIntoTheSlideshowUnderAFreeName)
{
    RegisterEditingServices();
    std::string const target = PathOf("loaded.WAV");
    requesters.QueueChoiceAnswer(2);
    requesters.QueueFileDialogAnswer({ true, { target } });
    int32_t const frames = 20000;
    PlayWithMixFile(frames, 2);
    ProjektInfo* show = slideshow->Project();

    EXPECT_FALSE(std::filesystem::exists(MixFilePath()));
    std::vector<PlayListEntry*> const first = ObjectsOf(show, "loaded.HDP");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->start, 0);
    EXPECT_GE(first[0]->end - first[0]->start, frames);
    std::vector<int16_t> const mix = SoxRaw(target), tone = SoxRaw(PathOf("tone.wav"));
    ASSERT_GE(mix.size(), tone.size());
    EXPECT_TRUE(std::equal(tone.begin(), tone.end(), mix.begin()));

    // Played again and loaded under the same name.
    requesters.QueueChoiceAnswer(2);
    requesters.QueueFileDialogAnswer({ true, { target } });
    ASSERT_TRUE(StartProjektPlayback(show, 0));
    RunToEnd();
    std::string const moved = PathOf("loaded1.wav");
    EXPECT_TRUE(std::filesystem::exists(moved));
    EXPECT_EQ(LastKeptMixFile(), moved);
    EXPECT_EQ(ObjectsOf(show, "loaded.HDP").size(), 1u) << "the first mix is left as it was";
    EXPECT_EQ(ObjectsOf(show, "loaded1.HDP").size(), 1u);
}

} // namespace
} // namespace vistrel::testing
