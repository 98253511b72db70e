#pragma once
// The animated title preview in the video monitor: a title object shown
// alone frame by frame over its length at the program's video frame rate,
// as the file list previews a moving title. Starting the same title file
// again while it is the last one started stops instead.
// Thread: the user-interface thread.

namespace vistrel {

struct PlayListEntry;

/// Starts the preview of `object` (a title object; with `ownsObject` the
/// preview frees it, and unlocks its source, when it stops), or, for the
/// title file last started, forgets that file and frees an owned object.
void StartTitlePreview(PlayListEntry* object, bool ownsObject);

/// Stops the preview's timer; frees the shown object when the preview owns
/// it. The last file is kept.
void StopTitlePreview();

/// One tick of the preview's timer: draws the next frame, or stops at the
/// end of the object. False when no preview runs (any more).
bool AdvanceTitlePreview();

/// Whether a preview runs, and the frames drawn so far.
bool TitlePreviewRunning();
int TitlePreviewFrames();

} // namespace vistrel
