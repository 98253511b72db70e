// Windows Media files as ffmpeg plays them back, for every set of the
// silent configuration and every profile of the settings dialog: a click in the sound at one second and, where the
// set has pictures, a white flash in the frame shown at one second come out
// at one second within 5 ms, and a click 8 ms before the end is heard at
// its time; the other frames, bright in their top third and dark below,
// decode the right way up.

#include "controls/dialogs/DialogRun.h"
#include "controls/tests/DialogRunnerScope.h"
#include "media/writers/tests/WriterTestSupport.h"
#include "media/writers/wm/CWMVExDlg.h"
#include "media/writers/wm/WMVExport.h"

#include "platform/testing/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QListWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace vistrel::testing {
namespace {

using vistrel::testing::DialogRunnerScope;

// A set of the silent configuration (its rates word), or a profile the
// settings dialog offers (its row).
struct TimingSet {
    uint32_t rates;
    int profileRow; // -1: silent
    int sampleRate;
    bool pictures;
};

const TimingSet kTimingSets[] = {
    { 0x1, -1, 32000, false },
    { 0x2, -1, 8000, true },
    { 0x4, -1, 32000, false },
    { 0x8, -1, 11025, true },
    { 0x10, -1, 44100, false },
    { 0x20, -1, 22050, true },
    { 0x100000, -1, 22050, false },
    { 0, 0, 8000, true },
    { 0, 1, 11025, true },
    { 0, 2, 22050, true },
    { 0, 3, 44100, true },
    { 0, 4, 44100, true },
    { 0, 5, 32000, false },
    { 0, 6, 32000, false },
    { 0, 7, 44100, false },
    { 0, 8, 22050, false },
    { 0, 9, 44100, false },
};

constexpr int kTimingInputRate = 44100;
constexpr int kClickLength = kTimingInputRate / 250; // 4 ms of a loud 1 kHz tone
constexpr int kLastClick = 2 * kTimingInputRate - 2 * kClickLength; // 8 ms before the end
constexpr int kTopBright = 210;
constexpr int kBelowDark = 40;

// The frame the render loop hands over: bottom-up rows, bright in the top
// third, dark below; all white for the flash.
PackedDIB* TimingFrame(int32_t width, int32_t height, bool flash)
{
    PackedDIB* dib = AllocClearedFrameDIB(width, height, 24);
    uint8_t* bits = PackedDIBPixels(dib);
    int64_t const stride = DIBRowStride(width, 24);
    for (int32_t row = 0; row < height; ++row) {
        int32_t const fromTop = height - 1 - row;
        uint8_t const level = flash ? 255 : fromTop < height / 3 ? kTopBright : kBelowDark;
        std::fill(bits + row * stride, bits + row * stride + 3 * width, level);
    }
    return dib;
}

// The presentation times of the decoded frames of `stream` ("a:0", "v:0").
std::vector<double> DecodedFrameTimes(const std::string& path, const std::string& stream)
{
    std::string out;
    EXPECT_EQ(RunProgram({ "ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                  "frame=best_effort_timestamp_time", "-of", "csv=p=0", path },
                  &out),
        0);
    std::vector<double> times;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty() && line != "N/A")
            times.push_back(std::atof(line.c_str()));
    return times;
}

class WindowsMediaTiming : public ::testing::TestWithParam<TimingSet> {};

TEST_P(WindowsMediaTiming, ClickAndFlashComeOutWhenTheyWereWrittenAndPicturesUpright)
{
    TimingSet const& c = GetParam();
    WriterPtr writer(CreateWindowsMediaExporter());
    if (c.profileRow < 0) {
        ASSERT_EQ(writer->Configure(nullptr, 0, 1, int32_t(c.rates), nullptr), win::S_OK);
    } else {
        // The user's choice in the settings dialog, without playlists.
        DialogRunnerScope runner([&c](QDialog& shown) {
            auto& dialog = dynamic_cast<CWMVExDlg&>(shown);
            shown.show();
            QApplication::processEvents();
            static_cast<QListWidget*>(dialog.Control(kWmProfileList))->setCurrentRow(c.profileRow);
            auto* playlist = static_cast<QCheckBox*>(dialog.Control(kWmGeneratePlaylist));
            if (playlist->isChecked())
                playlist->click();
            static_cast<QAbstractButton*>(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok))
                ->click();
            return shown.result();
        });
        ASSERT_EQ(writer->Configure(nullptr, 0, 0, 0, nullptr), win::S_OK);
    }
    ExportVideoInfo info;
    ASSERT_EQ(writer->GetFormats(&info, nullptr, nullptr), win::S_OK);
    int32_t const width = info.frameRect.right;
    int32_t const height = info.frameRect.bottom;
    int const fps = int(info.framesPerSecond);
    std::string const path
        = (ScratchFolder("timing" + std::to_string(c.rates) + "_" + std::to_string(c.profileRow)) / "clip.wmv").string();
    win::BITMAPINFOHEADER const format = RgbFrameFormat(width, height);
    WAVEFORMATEX const pcm = PcmFormat(kTimingInputRate, 2);
    ASSERT_EQ(writer->Open(path.c_str(), &format, kTimingInputRate / fps, &pcm, 0), win::S_OK);

    // Two seconds; the flash is frame `fps` and the click the sample at one
    // second.
    int64_t position = 0;
    for (int frame = 0; frame < 2 * fps; ++frame) {
        PackedDIB* picture = TimingFrame(width, height, frame == fps);
        int32_t bytes = 0;
        ASSERT_EQ(writer->WriteVideoFrame(kTimeFormatFrameOrSample, frame, picture, &bytes), win::S_OK);
        FreeFrameDIB(picture);
        int64_t const end = int64_t(frame + 1) * kTimingInputRate / fps;
        std::vector<int16_t> sound(size_t(end - position) * 2, 0);
        for (int64_t clickAt : { int64_t(kTimingInputRate), int64_t(kLastClick) })
            for (int64_t i = std::max(position, clickAt); i < std::min(end, clickAt + kClickLength); ++i) {
                auto const v = int16_t(30000 * std::sin(2 * M_PI * 1000.0 * double(i - clickAt) / kTimingInputRate));
                sound[size_t(i - position) * 2] = v;
                sound[size_t(i - position) * 2 + 1] = v;
            }
        ASSERT_EQ(writer->WriteAudio(kTimeFormatFrameOrSample, position, sound.data(), int32_t(end - position), &bytes),
            win::S_OK);
        position = end;
    }
    ASSERT_EQ(writer->Close(), win::S_OK);

    // The click's start: the first decoded sample above half the loudest,
    // counted from the first decoded frame's time.
    EXPECT_EQ(ProbeValue(ProbeStream(path, "a:0", "sample_rate"), "sample_rate"), std::to_string(c.sampleRate));
    std::vector<double> const soundTimes = DecodedFrameTimes(path, "a:0");
    ASSERT_FALSE(soundTimes.empty());
    std::string raw;
    ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1", "-f", "s16le", "-" }, &raw),
        0);
    size_t const samples = raw.size() / 2;
    ASSERT_GT(samples, size_t(c.sampleRate));
    std::vector<int> level(samples);
    for (size_t i = 0; i < samples; ++i) {
        int16_t v = 0;
        std::memcpy(&v, raw.data() + 2 * i, 2);
        level[i] = std::abs(int(v));
    }
    // The first sample above half the loudest from `from` on, in seconds.
    auto clickFrom = [&](double from) {
        auto const begin = level.begin() + std::min(std::ptrdiff_t(from * c.sampleRate), std::ptrdiff_t(samples));
        int const peak = *std::max_element(begin, level.end());
        EXPECT_GT(peak, 5000) << "the click after " << from << " s is heard";
        auto const first = std::find_if(begin, level.end(), [peak](int v) { return 2 * v > peak; });
        return soundTimes.front() + double(first - level.begin()) / c.sampleRate;
    };
    double const click = clickFrom(0);
    EXPECT_NEAR(click, 1.0, 0.005) << "the click's time in the decoded sound";
    EXPECT_NEAR(clickFrom(1.5), double(kLastClick) / kTimingInputRate, 0.005) << "the last click, 8 ms before the end";
    if (!c.pictures)
        return;

    // The flash: the first decoded frame brighter than the pattern's mean.
    std::vector<double> const pictureTimes = DecodedFrameTimes(path, "v:0");
    std::string frames;
    ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough", "-f",
                  "rawvideo", "-pix_fmt", "gray", "-" },
                  &frames),
        0);
    size_t const frameBytes = size_t(width) * size_t(height);
    ASSERT_EQ(frames.size() / frameBytes, pictureTimes.size());
    double flash = -1;
    for (size_t k = 0; k < pictureTimes.size(); ++k) {
        const uint8_t* y = reinterpret_cast<const uint8_t*>(frames.data()) + k * frameBytes;
        double sum = 0;
        for (size_t i = 0; i < frameBytes; ++i)
            sum += y[i];
        if (sum / double(frameBytes) > 180) {
            flash = pictureTimes[k];
            break;
        }
    }
    EXPECT_NEAR(flash, 1.0, 0.005) << "the flash's time in the decoded pictures";
    EXPECT_NEAR(click, flash, 0.005) << "sound and pictures agree";

    // A frame before the flash against the one handed over, top rows to
    // top: gray levels as ffmpeg decodes them (studio range to full).
    size_t const shown = size_t(fps / 2);
    const uint8_t* y = reinterpret_cast<const uint8_t*>(frames.data()) + shown * frameBytes;
    double upright = 0, flipped = 0;
    for (int32_t row = 0; row < height; ++row)
        for (int32_t x = 0; x < width; ++x) {
            auto expected = [&](int32_t fromTop) { return fromTop < height / 3 ? kTopBright : kBelowDark; };
            double const got = y[size_t(row) * size_t(width) + size_t(x)];
            upright += std::abs(got - expected(row));
            flipped += std::abs(got - expected(height - 1 - row));
        }
    upright /= double(frameBytes);
    flipped /= double(frameBytes);
    EXPECT_LT(upright, 12.0) << "the decoded frame differs from the one handed over";
    EXPECT_GT(flipped, 4 * upright) << "the decoded frame is nearer the upside-down one";
}

INSTANTIATE_TEST_SUITE_P(WindowsMedia, WindowsMediaTiming, ::testing::ValuesIn(kTimingSets),
    [](const auto& info) {
        char name[32];
        if (info.param.profileRow < 0)
            std::snprintf(name, sizeof name, "Rates%X_%dHz", info.param.rates, info.param.sampleRate);
        else
            std::snprintf(name, sizeof name, "Profile%d_%dHz", info.param.profileRow, info.param.sampleRate);
        return std::string(name);
    });

} // namespace
} // namespace vistrel::testing
