#pragma once
// The noise sample: the one HD wave project "NoiseSample" in the folder
// "NoisePrintSamples" beside the program file, into which the noise
// reduction copies a stretch of noise to learn it from. While it exists its
// first track is locked, so that it stays in memory.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// "NoiseSample".
const char* NoiseSampleName();
/// The folder of the noise sample: "NoisePrintSamples" in the program folder.
const char* NoiseSampleFolderName();

/// The open wave project named "NoiseSample", else the one named
/// "NoiseSample.HDP" (without regard to case); null when none is open.
ProjektInfo* FindNoiseSample();

/// A new empty noise sample of `length` frames shaped like `source` (its
/// tracks, kind, rate, tempo, sample width; file-backed WAVE tracks) in the
/// noise sample folder, which is made when missing; the whole length is
/// marked and its first track locked. An open noise sample is closed first;
/// when it will not close, message 1978 and null. Null without a source or
/// when the project cannot be made.
ProjektInfo* CreateNoiseSample(ProjektInfo* source, int32_t length);

/// Unlocks the noise sample's first track and closes it. Nothing for null.
void CloseNoiseSample(ProjektInfo* project);

} // namespace vistrel
