#include "audio/SampleReversal.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

    // Swaps `swaps` units of `unitBytes` from both ends of the block of
    // `units` units.
    template <int UnitBytes>
    void SwapUnits(uint8_t* p, int32_t units, int32_t swaps)
    {
        for (int32_t i = 0; i < swaps; ++i) {
            uint8_t* a = p + int64_t(i) * UnitBytes;
            uint8_t* b = p + int64_t(units - 1 - i) * UnitBytes;
            uint8_t t[UnitBytes];
            std::memcpy(t, a, UnitBytes);
            std::memcpy(a, b, UnitBytes);
            std::memcpy(b, t, UnitBytes);
        }
    }

} // namespace

void ReverseSampleBlock(int32_t format, void* buffer, int32_t values, int32_t channelKind) noexcept
{
    if (!buffer || values <= 0 || (channelKind != 1 && channelKind != 2))
        return;
    auto* p = static_cast<uint8_t*>(buffer);
    bool const stereo = channelKind == 2;
    int32_t const units = stereo ? values / 2 : values;
    int32_t const swaps = stereo ? values / 4 : values / 2;
    switch (format) {
    case kSampleFormat16:
        // A 16-bit stereo frame is one 32-bit word: swap whole words.
        stereo ? SwapUnits<4>(p, units, swaps) : SwapUnits<2>(p, units, swaps);
        break;
    case kSampleFormat24:
        stereo ? SwapUnits<6>(p, units, swaps) : SwapUnits<3>(p, units, swaps);
        break;
    case kSampleFormat32:
        stereo ? SwapUnits<8>(p, units, swaps) : SwapUnits<4>(p, units, swaps);
        break;
    default:
        break;
    }
}

} // namespace vistrel
