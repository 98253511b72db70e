// Showing a sample rate in the playback settings dialog: only while one is
// open, with the radio button of a standard rate.

#include "controls/PlaySampleRate.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vistrel {
namespace {

    struct Shown final : PlaySampleRateDisplay {
        std::vector<std::pair<int32_t, int32_t>> calls;
        void ShowSampleRate(int32_t rate, int32_t radio) override { calls.emplace_back(rate, radio); }
    };

    TEST(PlaySampleRate, ShownOnlyWhileADialogIsRegistered)
    {
        Shown dialog;
        ShowSampleRate(44100); // none open: nothing
        RegisterPlaySampleRateDisplay(&dialog);
        ShowSampleRate(44100);
        ShowSampleRate(37800);
        RegisterPlaySampleRateDisplay(nullptr);
        ShowSampleRate(48000);
        EXPECT_EQ(dialog.calls, (std::vector<std::pair<int32_t, int32_t>> { { 44100, 3 }, { 37800, -1 } }));
    }

    TEST(PlaySampleRate, StandardRatesHaveTheirRadioOthersNone)
    {
        const std::pair<int32_t, int32_t> kRates[] = { { 11025, 0 }, { 22050, 1 }, { 32000, 2 }, { 44100, 3 },
            { 48000, 4 }, { 8000, -1 }, { 96000, -1 }, { 0, -1 } };
        for (auto [rate, radio] : kRates)
            EXPECT_EQ(StandardRateRadio(rate), radio) << rate;
    }

} // namespace
} // namespace vistrel
