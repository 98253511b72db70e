#pragma once
// The record device's capabilities (dialog 145 "Possibilities Recording"):
// its name, driver version, manufacturer and product numbers, and the twelve
// classic formats (11.025, 22.05 and 44.1 kHz; 8 and 16 bits; mono and
// stereo), each box checked and disabled when the device records it.
//
// Thread: the user-interface thread.

#include "controls/BeautyDialog.h"

#include <cstdint>

namespace vistrel {

namespace sound {
class SoundInput;
}

constexpr int kWaveInCapsTemplate = 145;

/// The format word of a device: bit 0 11 kHz 8-bit mono, 1 8-bit stereo,
/// 2 16-bit mono, 3 16-bit stereo; bits 4-7 the same at 22 kHz, 8-11 at 44.1 kHz.
uint32_t WaveInFormatBits(sound::SoundInput& device);

/// The box of format bit `bit` (0..11).
int WaveInFormatBox(int bit);

class CWaveInCaps final : public CMyBeautyDialog {
public:
    /// Shows the capabilities of input device `deviceNumber` (the record device).
    CWaveInCaps(int32_t deviceNumber, QWidget* parent);
    QWidget* Control(int id) const;
};

} // namespace vistrel
