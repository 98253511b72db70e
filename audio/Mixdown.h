#pragma once
// Offline mixdown: a project's range rendered through playback unit 0
// without a device, as fast as it can be mixed, into an open RIFF WAVE file
// (RenderProjektRange) or into a new wave file with its metadata
// (MixdownProjektToWave). Blocks are one video frame of audio long, so that
// the effect states move as they do in a picture export.
//
// Progress: "Mixdown..." in blocks, through the progress interface the
// caller hands in, or a progress window of the render's own; Cancel there
// ends the render early, as a failed fill does.
//
// Thread: the user-interface thread; the render holds unit 0 for the
// duration of one call and closes it at the end.

#include "platform/win/Mmio.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vistrel {

struct ProjektInfo;
class CUserInterfaceCallback;

/// Renders `project` into `file` (its "data" chunk open): mode -1 renders
/// from 0 to min(project length, `maxLength`), any other mode the marked
/// range. 16-bit stereo, or the left channel only with `mono`. The play
/// flags, the marked range (all eight words) and the buffer-length settings
/// are restored afterwards. 1, or 0 without a project, for an empty range or
/// when unit 0 cannot be prepared; a failed fill, a short write or Cancel
/// ends the render early (what was written stays) and still gives 1.
/// `progress` (not owned) shows the progress; null: a progress window of
/// the render's own where the program installed one (SetMixdownProgressWindow),
/// else none.
int32_t RenderProjektRange(ProjektInfo* project, win::HMMIO file, const char* fileName, int32_t maxLength,
    bool mono, int32_t mode, CUserInterfaceCallback* progress = nullptr);

/// Creates the wave file `fileName` (PCM, 1 or 2 channels, the project's
/// rate, 16 bits), renders into its "data" chunk with RenderProjektRange and
/// writes the project's wave metadata after it. The file is written beside
/// `fileName` under a hidden name of its own and renamed over `fileName`
/// only once complete, so a file of that name stays whole until then,
/// whatever stops the render (its permission bits are kept). 1, or 0 when
/// the file cannot be created or a chunk or the format record cannot be
/// written (reported; nothing of it is left). `progress` as for
/// RenderProjektRange.
int32_t MixdownProjektToWave(ProjektInfo* project, const std::string& fileName, int32_t maxLength, bool mono,
    int32_t mode, CUserInterfaceCallback* progress = nullptr);

/// Makes the progress window a render shows when its caller hands in none.
using MixdownProgressWindow = std::unique_ptr<CUserInterfaceCallback> (*)();
/// Installs it (the program: its progress dialog); null: no window.
void SetMixdownProgressWindow(MixdownProgressWindow make);

/// Keeps the left sample of each of `bytes` / 4 stereo frames, packed to
/// the start of `buffer`.
void TakeLeftChannel(int16_t* buffer, int32_t bytes);

} // namespace vistrel
