#pragma once
// How the rest of the program shows a sample rate in the playback settings
// dialog: the dialog, while open, registers what it does with a rate; the
// call does nothing while no dialog is open.
//
// The dialog checks the radio button of a standard rate (11025, 22050,
// 32000, 44100 or 48000 Hz); another rate it stores in the current
// playback project and shows in its rate field.
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

/// What the open playback settings dialog does with a rate.
class PlaySampleRateDisplay {
public:
    virtual ~PlaySampleRateDisplay() = default;
    /// `radio`: the index of the standard rate's radio button, or -1 for
    /// another rate.
    virtual void ShowSampleRate(int32_t rate, int32_t radio) = 0;
};

/// The dialog registers itself when it opens and passes null when it closes.
void RegisterPlaySampleRateDisplay(PlaySampleRateDisplay* display);

/// The radio button of a standard rate: 0 for 11025 Hz to 4 for 48000 Hz; -1
/// for any other rate.
int32_t StandardRateRadio(int32_t rate);

/// Play::ShowSampleRate: shows `rate` in the open playback settings dialog;
/// nothing while none is open.
void ShowSampleRate(int32_t rate);

} // namespace vistrel
