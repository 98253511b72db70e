// Deleting a slideshow with its media: a sound another slideshow of the
// folder also uses is listed as shared; "Delete slideshow and unused
// files" then deletes only the slideshow file, "all used files" exactly the
// listed files; an open slideshow is not deleted.

#include "editing/DeleteSlideshow.h"

#include "editing/DocumentWindowService.h"
#include "editing/DropFiles.h"
#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/Text.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    namespace fs = std::filesystem;

    // Answers the question and keeps what it listed.
    class AnsweringWindows : public DocumentWindowService {
    public:
        // The arguments are copied because the tests look at them after DeleteSlideshowFile has
        // returned. A null `others` is kept as an empty list, so a test reads `sharing` the same
        // way in both cases.
        int AskDeleteSlideshow(const std::string& slideshow, const std::vector<std::string>& files,
            const std::vector<std::string>* others) override
        {
            ++asked;
            shownSlideshow = slideshow;
            listed = files;
            sharing = others ? *others : std::vector<std::string> {};
            return answer;
        }
        // The tests use 0 for cancel, 2 for the slideshow with its unused files and 3 for all used
        // files.
        int answer = 0;
        int asked = 0;
        std::string shownSlideshow;
        std::vector<std::string> listed;
        std::vector<std::string> sharing;
    };

    class DeleteSlideshowTest : public testing::SlideshowPlacingTest {
    protected:
        void SetUp() override
        {
            SlideshowPlacingTest::SetUp();
            // The registered pointer leads to a member of this fixture, so TearDown has to
            // withdraw it before the fixture is destroyed.
            RegisterDocumentWindowService(&windows);
            folder = dir / "Shows";
            fs::create_directories(folder);
            shared = testing::SoxSine(folder, "Shared.wav", 44100, 1, 0.3);
            own = testing::SoxSine(folder, "Own.wav", 44100, 1, 0.3);
        }
        void TearDown() override
        {
            RegisterDocumentWindowService(nullptr);
            // A slideshow that a test loads itself is not in the fixture's `slideshows` list. Its
            // change counter is zeroed here so that closing it raises no question about saving.
            for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
                if (std::find(slideshows.begin(), slideshows.end(), AsProjekt(n)) == slideshows.end())
                    AsProjekt(n)->changeCounter = 0;
            CloseAllProjekts();
            SlideshowPlacingTest::TearDown();
        }

        // Saves a slideshow of `sounds` as `name` in the folder and closes it.
        std::string SaveShow(const std::string& name, const std::vector<std::string>& sounds)
        {
            ProjektInfo* show = NewShow(4);
            // The sounds go to tracks of their own from number 1 on, all at position 0, so a list
            // of two takes tracks 1 and 2.
            int32_t track = 1;
            for (const std::string& sound : sounds)
                EXPECT_NE(InsertFileAtPosition(sound, sound.c_str(), track++, 0, show, kInsertAll, true, 0, 1), nullptr);
            std::string const path = (folder / name).string();
            EXPECT_EQ(SaveProjektFile(show, path, 1, 0), 1);
            // NewShow entered the slideshow in the fixture's list. It has to leave the list before
            // DeleteProjekt, or the list would keep a pointer to a deleted slideshow. The erase
            // needs the entry to be there, because erasing end() is not allowed.
            slideshows.erase(std::find(slideshows.begin(), slideshows.end(), show));
            DeleteProjekt(show);
            return path;
        }

        // Every file of the test's folder: the slideshows and sounds, and the
        // projects the sounds were imported into.
        std::set<std::string> Files() const
        {
            // The walk starts at `dir`, above the Shows folder, so files made outside that folder
            // count as well. A set keeps the paths sorted, which set_difference relies on later.
            std::set<std::string> out;
            for (const auto& entry : fs::recursive_directory_iterator(dir))
                if (entry.is_regular_file())
                    out.insert(entry.path().string());
            return out;
        }

        // The line of the question that names a file of the source `stem`.
        static std::string LineOf(const std::vector<std::string>& lines, const std::string& stem)
        {
            // Taking the file name drops the folders and with them a "(shared) " in front of the
            // path. The dot after the stem keeps "Own" from matching a longer name such as
            // "Owner.wav", while the extension stays open. With no match the result is an empty
            // string.
            for (const std::string& line : lines)
                if (fs::path(line).filename().string().rfind(stem + ".", 0) == 0)
                    return line;
            return {};
        }

        AnsweringWindows windows;
        ui::ScriptedRequesters requesters;
        fs::path folder;
        std::string shared, own;
    };

    TEST_F(DeleteSlideshowTest, ASharedSoundIsListedAsSharedAndStaysWithTheUnusedFilesAnswer)
    {
        std::string const a = SaveShow("A.dsq", { shared });
        SaveShow("B.dsq", { shared });
        std::set<std::string> const before = Files();
        windows.answer = 2;
        EXPECT_EQ(DeleteSlideshowFile(a), 1);
        ASSERT_EQ(windows.asked, 1);
        EXPECT_EQ(windows.shownSlideshow, a);
        std::string const line = LineOf(windows.listed, "Shared");
        ASSERT_FALSE(line.empty()) << ::testing::PrintToString(windows.listed);
        EXPECT_EQ(line.rfind("(shared) ", 0), 0u) << line;
        // The other slideshows are given by bare file name, while the slideshow to be deleted is
        // shown with its full path.
        EXPECT_EQ(windows.sharing, std::vector<std::string> { "B.dsq" });
        // Comparing whole sets of files finds a file deleted by mistake as well as a new one left
        // behind.
        std::set<std::string> expected = before;
        expected.erase(a);
        EXPECT_EQ(Files(), expected) << "only the slideshow file went";
    }

    TEST_F(DeleteSlideshowTest, AllUsedFilesDeletesExactlyTheListedFiles)
    {
        std::string const a = SaveShow("A.dsq", { shared, own });
        SaveShow("B.dsq", { shared });
        std::set<std::string> const before = Files();
        windows.answer = 3;
        EXPECT_EQ(DeleteSlideshowFile(a), 1);
        // The slideshow's own file goes along with the listed ones, so the set starts with it. If
        // the question named it too, the set would still hold it once.
        std::set<std::string> listed { a };
        for (std::string line : windows.listed) {
            // The mark "(shared) " is 9 characters long with its space; without it the line is a
            // plain path that can be compared with those from Files.
            if (line.rfind("(shared) ", 0) == 0)
                line.erase(0, 9);
            listed.insert(line);
        }
        EXPECT_FALSE(LineOf(windows.listed, "Own").empty()) << "the sound only A uses is listed";
        // An empty line also fails here, since rfind then gives npos and not 0.
        EXPECT_EQ(LineOf(windows.listed, "Shared").rfind("(shared) ", 0), 0u)
            << "the shared sound is listed as shared";
        // set_difference passes over names that are missing from `before`, so a wrong path in the
        // list would go unnoticed without this check.
        for (const std::string& file : listed)
            EXPECT_TRUE(before.count(file)) << "only existing files are listed: " << file;
        std::set<std::string> expected;
        std::set_difference(before.begin(), before.end(), listed.begin(), listed.end(),
            std::inserter(expected, expected.end()));
        EXPECT_EQ(Files(), expected) << "exactly the listed files went";
        EXPECT_TRUE(fs::exists(folder / "B.dsq"));
    }

    TEST_F(DeleteSlideshowTest, CancelOrAnOpenSlideshowDeletesNothing)
    {
        std::string const a = SaveShow("A.dsq", { own });
        std::set<std::string> const before = Files();
        windows.answer = 0;
        // A cancelled question gives 1, just as a deletion does, so the result does not tell
        // whether files went. The 0 further down belongs to the refusal of an open slideshow.
        EXPECT_EQ(DeleteSlideshowFile(a), 1);
        EXPECT_EQ(windows.asked, 1);
        EXPECT_EQ(windows.sharing, std::vector<std::string> {}) << "no other slideshow shares";
        EXPECT_EQ(Files(), before);

        ProjektInfo* open = LoadProjekt(a, 0, false);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(DeleteSlideshowFile(a), 0);
        ASSERT_FALSE(requesters.Shown().empty());
        EXPECT_EQ(requesters.Shown().back().text, "Cannot delete the slideshow because it is in use.");
        EXPECT_EQ(Files(), before);
        // The count still stands at 1 from the cancelled call: the refusal comes without putting
        // the question.
        EXPECT_EQ(windows.asked, 1);
    }

} // namespace
} // namespace vistrel
