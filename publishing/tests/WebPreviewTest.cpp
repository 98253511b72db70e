// The stream preview: only the bandwidths produced can be played; a rate
// button plays its stream file (the audio-only or the video one) in the
// player window, whose sound goes through playback unit 0 to the file
// sound device and whose pictures show in the window; leaving the dialog
// stops what plays.

#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "engine/core/EngineState.h"
#include "media/preview/MediaFilePreview.h"
#include "media/preview/MediaPlayer2.h"
#include "platform/sound/SoundDevices.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "publishing/ui/WebPreview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::RunProgram;
using vistrel::testing::TempDir;

// Returns the stream's sound as interleaved 16-bit stereo samples. ffmpeg drops the pictures (-vn)
// and writes headerless samples to standard output; no rate is requested, so the stream keeps its
// own. A failed run is recorded but does not stop the test, which then goes on with whatever
// arrived.
std::vector<int16_t> Decode(const std::string& path)
{
    std::string out;
    EXPECT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", path, "-vn", "-f", "s16le", "-ac", "2", "-" }, &out), 0);
    // Integer division drops an odd last byte, so the copy below never reads past the end of
    // `out`.
    std::vector<int16_t> values(out.size() / 2);
    std::memcpy(values.data(), out.data(), values.size() * 2);
    return values;
}

/// The samples of a 16-bit wave file the file device wrote.
std::vector<int16_t> WaveSamples(const std::string& path)
{
    std::string out;
    // sox strips the wave header, which leaves plain samples that compare directly with what
    // Decode returns.
    EXPECT_EQ(RunProgram({ "sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-" }, &out), 0);
    std::vector<int16_t> values(out.size() / 2);
    std::memcpy(values.data(), out.data(), values.size() * 2);
    return values;
}

// The cast is unchecked: `id` must name a control of the dialog that really is a button, as the
// callers use the result at once.
QAbstractButton* Button(const CWebPreview& dialog, int id) { return static_cast<QAbstractButton*>(dialog.Control(id)); }

class WebPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without the
        // engine.
        ASSERT_EQ(InitEngine(), 1);
        played = (folder / "played.wav").string();
        // The file device is the one entry in the list, so playback is recorded in played.wav
        // rather than sent to sound hardware.
        sound::SetSoundDevicesForTests({ sound::FileSoundDeviceEntry(played) });
        // A path without an ending: the dialog appends the bandwidth and kind, for example
        // "_56A.asf".
        base = (folder / "0123456789abcdef0123456789abcdef").string();
    }
    void TearDown() override
    {
        // The order matters: the preview stops before the units it plays through are closed,
        // queued events are delivered while the engine still exists, and the engine goes last.
        StopMediaPreview();
        CloseAllPlaybackUnits();
        QCoreApplication::sendPostedEvents();
        sound::SetSoundDevicesForTests({});
        ExitEngine();
    }

    /// Waits (until the deadline of a state at most) until `done`.
    static bool WaitFor(const std::function<bool()>& done)
    {
        // Playback needs the event loop of this thread, so waiting means processing events in
        // slices of up to 20 ms; a plain sleep would hold up what the test waits for.
        QDeadlineTimer const deadline(vistrel::testing::kStateDeadlineMs);
        while (!done() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Asked once more, so that a state reached in the last slice counts even if the deadline
        // has passed by then.
        return done();
    }

    TempDir folder;
    std::string played;
    std::string base;
};

TEST_F(WebPreviewTest, OnlyTheBandwidthsProducedCanBePlayedAndNothingPlaysAtFirst)
{
    struct Case {
        int bits;
        bool play28, play56, play128;
    };
    // Bit 1 stands for 28, bit 2 for 56 and bit 4 for 128: 1 | 4 enables the first and last
    // buttons and leaves 56 disabled.
    for (const Case& c : { Case { 1 | 4, true, false, true }, Case { 2, false, true, false },
             Case { 7, true, true, true } }) {
        CWebPreview dialog(c.bits, base, true);
        EXPECT_EQ(Button(dialog, kPreviewPlay28)->isEnabled(), c.play28) << c.bits;
        EXPECT_EQ(Button(dialog, kPreviewPlay56)->isEnabled(), c.play56) << c.bits;
        EXPECT_EQ(Button(dialog, kPreviewPlay128)->isEnabled(), c.play128) << c.bits;
        EXPECT_TRUE(dialog.Player().FileName().empty());
        EXPECT_FALSE(MediaPreviewRunning());
    }
    // The function takes a single bandwidth bit, and the flag chooses between "A" and "AV". The
    // value 3 combines two bits, matches no stream and gives an empty name.
    EXPECT_EQ(WebStreamFileName(base, 2, false), base + "_56A.asf");
    EXPECT_EQ(WebStreamFileName(base, 4, true), base + "_128AV.asf");
    EXPECT_EQ(WebStreamFileName(base, 3, true), "");
}

TEST_F(WebPreviewTest, TheAudioStreamOfABandwidthIsHeardThroughTheFileDevice)
{
    // Must equal the name the dialog builds for bandwidth bit 2 without video, or the button finds
    // no file.
    std::string const stream = base + "_56A.asf";
    ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=44100:duration=1", "-ac", "2", "-c:a", "wmav2", "-b:a", "64k",
                  stream }),
        0);
    std::vector<int16_t> const reference = Decode(stream);
    // One second of stereo at 44100 Hz is about 88200 values; half of that leaves room for the
    // codec and still rules out an empty reference, against which the comparison below would prove
    // nothing.
    ASSERT_GT(reference.size(), 44100u);
    CWebPreview dialog(2 | 4, base, false);
    dialog.show();
    Button(dialog, kPreviewPlay56)->click();
    EXPECT_EQ(dialog.Player().FileName(), stream);
    EXPECT_TRUE(dialog.Player().Playing());
    PlaybackUnit* unit = PlaybackUnitAt(0);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->playMode, kPlayMediaPreview);
    // Waits for the player and the shared playback state, so that neither is still busy when the
    // units are closed.
    ASSERT_TRUE(WaitFor([&] { return !dialog.Player().Playing() && !ThePlaybackState().playing; }))
        << "it plays to its end";
    // The units are closed and queued events delivered before the wave file is read, so that the
    // recording is complete.
    CloseAllPlaybackUnits();
    QCoreApplication::sendPostedEvents();
    std::vector<int16_t> const sound = WaveSamples(played);
    // The recording may run on after the stream's end, so just its beginning is compared. This
    // check keeps that range inside the vector. The samples must match exactly: a shift by one
    // sample or a change of volume fails.
    ASSERT_GE(sound.size(), reference.size());
    EXPECT_EQ(std::vector<int16_t>(sound.begin(), sound.begin() + std::ptrdiff_t(reference.size())), reference);
    EXPECT_EQ(dialog.Player().PicturesShown(), 0) << "sound only: the window stays black";
    dialog.reject();
}

TEST_F(WebPreviewTest, TheVideoStreamShowsItsPicturesInThePlayerUntilTheDialogCloses)
{
    // Six seconds at 15 pictures a second give about 90 pictures, far more than the six awaited,
    // so the stream should still be playing when Cancel is clicked.
    std::string const stream = base + "_28AV.asf";
    ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=15:duration=6",
                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=6", "-c:v", "wmv2", "-c:a",
                  "wmav2", "-shortest", stream }),
        0);
    CWebPreview dialog(1, base, true);
    dialog.show();
    Button(dialog, kPreviewPlay28)->click();
    EXPECT_EQ(dialog.Player().FileName(), stream);
    // The cache key changes with the picture's content, so the set counts different pictures, not
    // how often the loop looked.
    std::set<qint64> pictures;
    ASSERT_TRUE(WaitFor([&] {
        if (!dialog.Player().Picture().isNull())
            pictures.insert(dialog.Player().Picture().cacheKey());
        return pictures.size() > 5;
    })) << "the pictures move on";
    EXPECT_EQ(dialog.Player().Picture().size(), QSize(160, 120));
    EXPECT_EQ(PlaybackUnitAt(0)->playMode, kPlayMediaPreview) << "its sound plays too";
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/web-stream-preview.png"));
    // Cancel ends the preview with what plays.
    Button(dialog, kPreviewCancel)->click();
    // click() runs the button's handler before it returns, so the result can be checked without
    // waiting.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(MediaPreviewRunning());
    EXPECT_FALSE(dialog.Player().Playing());
}

} // namespace
