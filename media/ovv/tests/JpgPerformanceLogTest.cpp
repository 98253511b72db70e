// The JPEG encoder's performance log: no file while logging is off; with it
// on, the file is made anew in the program folder with the encoder's line,
// and every 25 encodings add one report of the "JpgEncoding" meter.

#include "media/ovv/JpgPerformanceLog.h"

#include "controls/tests/SkinTestSupport.h"
#include "engine/core/ProgramSettings.h"
#include "media/ovv/JpegFrameCoding.h"
#include "media/ovv/tests/OvvTestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    // Keeps the global logging setting and the log itself from leaking between tests. TearDown
    // runs before the members are destroyed, so the log is closed while `home` still exists.
    class JpgPerformance : public ::testing::Test {
    protected:
        void SetUp() override
        {
            saved = Settings().JpgLogging;
            // Closes a log that earlier encodings may have left open, so that this test's first
            // logged encoding has to open it again.
            CloseJpgPerformanceLog();
            frame = ovvtest::SolidFrame(64, 48, 10, 200, 30);
        }
        void TearDown() override
        {
            CloseJpgPerformanceLog();
            Settings().JpgLogging = saved;
            FreeJpegCodecState(state);
            FreeFrameDIB(frame);
        }
        void Encode(int times)
        {
            for (int i = 0; i < times; ++i) {
                uint8_t* out = nullptr;
                int64_t bytes = 16;
                // The codec state is shared by all calls of a test. A failed assertion leaves only
                // this helper, not the test that called it.
                ASSERT_EQ(EncodeJpegFrame(state, &out, &bytes, frame, PackedDIBPixels(frame), 75, 0, 0), 1);
            }
        }
        std::vector<std::string> LogLines() const
        {
            std::ifstream in(home.Path() / "JpgPerformance.log");
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            return lines;
        }

        testing::ProgramHome home;
        int32_t saved = 0;
        PackedDIB* frame = nullptr;
        JpegCodecState state;
    };

    TEST_F(JpgPerformance, LoggingOffWritesNoFile)
    {
        Settings().JpgLogging = 0;
        // 30 encodings pass the mark of 25, so a report would have been due had logging been on.
        Encode(30);
        EXPECT_FALSE(std::filesystem::exists(home.Path() / "JpgPerformance.log"));
    }

    TEST_F(JpgPerformance, LoggingOnMakesTheFileAnewAndReportsEveryTwentyFive)
    {
        {
            std::ofstream old(home.Path() / "JpgPerformance.log");
            old << "an earlier run\n";
        }
        Settings().JpgLogging = 1;
        // One short of the first report, so the encoder's line must stand alone.
        Encode(24);
        std::vector<std::string> lines = LogLines();
        ASSERT_EQ(lines.size(), 1u) << "the earlier run's lines are gone";
        EXPECT_EQ(lines[0], "using IJG for every processor except AMD Athlon...");
        Encode(1);
        lines = LogLines();
        ASSERT_EQ(lines.size(), 2u);
        // rfind with position 0 matches only at the start of the line; the rest of the report is
        // left unchecked.
        EXPECT_EQ(lines[1].rfind("JpgEncoding: [25 x]", 0), 0u) << lines[1];
        Encode(50);
        // 24 + 1 + 50 = 75 encodings make three reports, which with the encoder's line gives 4
        // lines.
        EXPECT_EQ(LogLines().size(), 4u);
    }

} // namespace
} // namespace vistrel
