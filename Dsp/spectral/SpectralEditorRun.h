#pragma once
// The spectral editor applied to sound: offline after the dialog's OK (the
// document runs it over the source of each selected object) and block by
// block for the dialog's "Test" preview through the playback unit.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// The document's entry for 33507 and 33508: runs the last opened editor
/// kind over [start, end) of the wave project `project` (the vocoder with
/// its carrier). 1 done; 0 when the samples could not be read or written.
int ApplySpectralEditorToRange(ProjektInfo* project, int64_t start, int64_t end);

/// One run of kind 1 (drawable filter) or 4 (vocoder) over [start, end) of
/// `project`; `carrier` null uses the project itself. Offline unless the
/// pass control's preview flag is set.
int RunSpectralEditor(ProjektInfo* project, ProjektInfo* carrier, int64_t start, int64_t end, int32_t kind);

/// Makes one preview block: `frames` frames of `project` at `position`
/// through the filter into `out` (16-bit samples, interleaved for two
/// channels). Returns the frames made.
int32_t MakeSpectralPreviewBlock(ProjektInfo* project, int64_t position, int32_t frames, int16_t* out);

} // namespace vistrel
