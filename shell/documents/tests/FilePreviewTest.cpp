// The file preview: the play formats of WAVE files, the rate snapping, a
// 24-bit file that cannot be previewed, and a second call that stops the
// preview of the same file.

#include "shell/documents/FilePreview.h"

#include "controls/tests/SkinTestSupport.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "engine/core/EngineState.h"
#include "engine/wave/WaveFile.h"
#include "platform/ui/ScriptedRequesters.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <string>

namespace vistrel {
namespace {

    TEST(FilePreview, WavePlayFormats)
    {
        struct Case {
            int32_t channels, bits, want;
        };
        // 24 and 32 bits give -1, meaning no preview format. In the 8 and 16 bit rows the stereo
        // id is one below the mono id: 10 and 11, 16 and 17.
        const Case cases[] = {
            { 1, 16, 11 }, { 1, 8, 17 }, { 2, 16, 10 }, { 2, 8, 16 }, { 1, 12, 40 }, { 2, 24, -1 }, { 1, 32, -1 },
        };
        for (const Case& c : cases)
            EXPECT_EQ(WavePreviewFormat(c.channels, c.bits), c.want) << c.channels << " x " << c.bits;
    }

    TEST(FilePreview, RatesNearTheCommonOnesAreSnapped)
    {
        // The window is 10 Hz to either side, with its edge included: 44110 is 10 away and becomes
        // 44100, while 44111 is 11 away and stays. 32000 passes through unchanged.
        const std::pair<int32_t, int32_t> cases[] = {
            { 44090, 44100 }, { 44110, 44100 }, { 44111, 44111 }, { 47990, 48000 }, { 48010, 48000 },
            { 22040, 22050 }, { 22061, 22061 }, { 24005, 24000 }, { 32000, 32000 },
        };
        for (const auto& [rate, want] : cases)
            EXPECT_EQ(SnapPreviewRate(rate), want) << rate;
    }

    TEST(FilePreview, TwentyFourBitWaveIsNotPreviewed)
    {
        testing::ProgramHome home;
        ASSERT_EQ(InitEngine(), 1);
        ui::ScriptedRequesters requesters;
        std::string const deep = (home.Path() / "deep.wav").string();
        std::string const plain = (home.Path() / "plain.wav").string();
        ASSERT_EQ(testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "24", deep, "synth", "0.5",
                                        "sine", "440" }),
                  0);
        // 44105 Hz is 5 away from 44100, so this file also takes the snapping through a real
        // preview.
        ASSERT_EQ(testing::RunProgram({ "sox", "-n", "-r", "44105", "-c", "1", "-b", "16", plain, "synth", "0.5",
                                        "sine", "440" }),
                  0);
        EXPECT_FALSE(PreviewFile(deep));
        // A refused file is remembered as the last one too.
        EXPECT_EQ(ThePreviewState().lastPreviewFile, deep);
        EXPECT_TRUE(PreviewFile(plain));
        EXPECT_EQ(ThePreviewState().lastPreviewFile, plain);
        EXPECT_EQ(TheProbedFile().typeId, 11) << "mono 16 bits";
        EXPECT_EQ(TheProbedFile().rate, 44100);
        // The length is counted at the file's own rate, 0.5 x 44105 = 22052.5 frames, although the
        // reported rate is the snapped one.
        EXPECT_NEAR(double(TheProbedFile().length), 22052.0, 1.0) << "sample frames of 0.5 s at 44105 Hz";
        EXPECT_EQ(TheProbedFile().channels, 1);
        // The device's reports of the buffers it gave back free them.
        StopSourcePlayback();
        // Posted events are delivered before the units close and once more afterwards, while the
        // engine still exists.
        QCoreApplication::sendPostedEvents();
        CloseAllPlaybackUnits();
        QCoreApplication::sendPostedEvents();
        // This state is global and would otherwise carry the last file into a later test.
        ThePreviewState() = {};
        ExitEngine();
    }

} // namespace
} // namespace vistrel
