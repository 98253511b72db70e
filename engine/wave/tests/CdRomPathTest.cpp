// Saving to a CD or DVD is refused with message 2076 before anything is
// written; the disc is a mount of the test's own mount table.

#include "engine/projectfile/LoadSave.h"
#include "engine/testing/WaveFileFixture.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/WaveFile.h"
#include "platform/desktop/Volumes.h"
#include "engine/core/Messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vistrel::testing {
namespace {

    namespace fs = std::filesystem;

    // Makes an ordinary writable folder count as a CD: SetUp writes a mount table that lists
    // `disc` as an iso9660 mount and hands it to the volume lookup. A save that leaves nothing
    // there was therefore stopped by the program, not by the file system.
    class CdRomPathTest : public WaveFileTest {
    protected:
        void SetUp() override
        {
            WaveFileTest::SetUp();
            fs::create_directories(dir / "disc/Music");
            // The stream is a temporary, closed at the end of this statement, so the table is
            // complete on disk before the next line names it.
            std::ofstream(dir / "mounts") << "/dev/sr0 " << (dir / "disc").string() << " iso9660 ro 0 0\n";
            desktop::SetMountTableFile((dir / "mounts").string());
        }
        void TearDown() override
        {
            desktop::SetMountTableFile("");
            WaveFileTest::TearDown();
        }

        bool ReportedCdRom(const std::string& path) const
        {
            // Message 2076 is a format text, so just the part before its first '%' can be looked
            // for; without a '%' find gives npos and the whole text is compared.
            std::string text = TableText(2076);
            return Reported(text.substr(0, text.find('%'))) && Reported(path);
        }
    };

    TEST_F(CdRomPathTest, PathsOnTheDisc)
    {
        EXPECT_TRUE(IsCdRomPath((dir / "disc/Music/Take.wav").string()));
        EXPECT_FALSE(IsCdRomPath(PathOf("Take.wav")));
        EXPECT_FALSE(IsCdRomPath(""));
    }

    TEST_F(CdRomPathTest, SavesToTheDiscAreRefused)
    {
        ProjektInfo* project = MemoryProjekt(1000, 16, false);
        ASSERT_NE(project, nullptr);
        const std::string wave = (dir / "disc/Music/Take.wav").string();
        EXPECT_EQ(SaveProjektAsWave(wave, project), 0);
        EXPECT_TRUE(ReportedCdRom(wave));
        EXPECT_FALSE(fs::exists(wave));

        const std::string file = (dir / "disc/Music/Take.rap").string();
        EXPECT_EQ(SaveProjektFile(project, file, 1, 0), 0);
        EXPECT_TRUE(ReportedCdRom(file));
        EXPECT_FALSE(fs::exists(file));
        // Equal to the end iterator means an empty folder, which also catches temporary or
        // companion files under names not checked above.
        EXPECT_EQ(fs::directory_iterator(dir / "disc/Music"), fs::directory_iterator()) << "nothing written";

        // Beside the disc the same saves go through.
        EXPECT_EQ(SaveProjektAsWave(PathOf("Take.wav"), project), 1);
        EXPECT_EQ(SaveProjektFile(project, PathOf("Take.rap"), 1, 0), 1);
    }

} // namespace
} // namespace vistrel::testing
