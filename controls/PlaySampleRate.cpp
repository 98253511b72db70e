/*
 * Hands a sample rate, with its radio index, to the one registered display. The pointer is
 * borrowed, so null must be registered before the display is destroyed.
 */
#include "controls/PlaySampleRate.h"

#include <array>
#include <cstddef>

namespace vistrel {

namespace {
    PlaySampleRateDisplay* s_display = nullptr;
    // The index in this table is the radio button's number, so the order matters: 44100 gives 3.
    constexpr std::array<int32_t, 5> kStandardRates { 11025, 22050, 32000, 44100, 48000 };
}

void RegisterPlaySampleRateDisplay(PlaySampleRateDisplay* display) { s_display = display; }

int32_t StandardRateRadio(int32_t rate)
{
    for (std::size_t i = 0; i < kStandardRates.size(); ++i)
        if (kStandardRates[i] == rate)
            return int32_t(i);
    return -1;
}

void ShowSampleRate(int32_t rate)
{
    if (s_display)
        s_display->ShowSampleRate(rate, StandardRateRadio(rate));
}

} // namespace vistrel
