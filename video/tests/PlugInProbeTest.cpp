// A plug-in transition file is recognised by reading it, never by loading
// it, and one that lies outside the transition folder is never loaded.

#include "editing/EditingServices.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/services/MediaService.h"
#include "engine/wave/SoundImport.h"
#include "media/registry/FileImportController.h"
#include "platform/elf/DynamicSymbols.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "video/transitions/TransitionDrop.h"
#include "video/transitions/TransitionInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace vistrel {
namespace {

    namespace fs = std::filesystem;

    // Puts a real plug-in file into a folder beside the transition folder and asks the symbol
    // reader, the file type check and the transition calls about it. The environment variable
    // names a mark file that does not exist at the start; the tests take its continued absence as
    // the sign that no plug-in code ran.
    class PlugInProbe : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            RegisterEditingServices();
            CreateImportController();
            // Copied before the folder is redirected, so that TearDown can put the settings back
            // while the engine is still up.
            saved = Settings();
            Settings().SlideDirectory = (fs::path(dir.Path()) / "Plugins").string();
            fs::create_directories(Settings().SlideDirectory);
            fs::create_directories(fs::path(dir.Path()) / "Downloads");
            mark = (fs::path(dir.Path()) / "loaded.mark").string();
            setenv("VISTREL_PLUGIN_MARK", mark.c_str(), 1);
            outside = (fs::path(dir.Path()) / "Downloads" / "Wipe.vfx").string();
            fs::copy_file(fs::path(VISTREL_TEST_PLUGIN_DIR) / "Initialiser.vfx", outside);
        }
        void TearDown() override
        {
            unsetenv("VISTREL_PLUGIN_MARK");
            Settings() = saved;
            DestroyImportController();
            ExitEngine();
        }

        testing::TempDir dir;
        ProgramSettings saved;
        std::string mark;
        std::string outside;
    };

    TEST_F(PlugInProbe, TheEntryIsFoundInTheSymbolTableWithoutLoading)
    {
        EXPECT_TRUE(elf::FileExportsSymbol(outside.c_str(), "xEffect"));
        // The name has to match in full; a mere beginning of an exported name is not enough.
        EXPECT_FALSE(elf::FileExportsSymbol(outside.c_str(), "xEffec"));
        EXPECT_FALSE(elf::FileExportsSymbol(outside.c_str(), "LeaveMark")); // local, not exported
        EXPECT_EQ(GetFileTypeId(outside), kFileTypeVideoEffectPlugIn);
        // Comes after the probes, so it covers each of them.
        EXPECT_FALSE(fs::exists(mark));
    }

    TEST_F(PlugInProbe, AFileOutsideTheTransitionFolderIsNeverLoaded)
    {
        CTransitionInfo info;
        // Both ways in are tried, choosing the kind by path and dropping the file; they refuse
        // with false and with -1.
        EXPECT_FALSE(info.SetKind(kTransitionUser, outside));
        EXPECT_EQ(ApplyDroppedTransitionFile(nullptr, nullptr, outside, kFileTypeVideoEffectPlugIn), -1);
        EXPECT_FALSE(fs::exists(mark));
    }

    TEST_F(PlugInProbe, DamagedImagesAreNotPlugIns)
    {
        std::ifstream in(outside, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Keeps the fixed cuts of 16 and 63 bytes inside the buffer. 63 is one byte short of a
        // 64-bit ELF header, and size - 1 lacks only the last byte of the file.
        ASSERT_GT(bytes.size(), 64u);
        // Cut anywhere: never a crash, never a read past the end.
        for (size_t cut : { size_t(0), size_t(16), size_t(63), bytes.size() / 2, bytes.size() - 1 })
            EXPECT_FALSE(elf::ExportsSymbol(std::span(bytes.data(), cut), "xEffect")) << cut;
        // As long as the real file, so it is the content and not the length that gets refused.
        std::vector<uint8_t> text(bytes.size(), 'x');
        EXPECT_FALSE(elf::ExportsSymbol(text, "xEffect"));
    }

} // namespace
} // namespace vistrel
