#pragma once
// The host callbacks the disc-authoring library calls: project information,
// saving and finding slideshows, the writer's settings for a disc type,
// frames, the preview, chapters, error texts, still clips and the folder
// for temporary and output files. All run on the user-interface thread.

#include "publishing/disclib/DiscLibraryAbi.h"

#include <string>

namespace vistrel {

struct ProjektInfo;

/// The table handed to InitQLDLL (its entries are handles).
DiscHostCallbacks& DiscCallbackTable();

int32_t DiscProjectInfo(void* project, DiscProjectInfoRecord* info);
int32_t DiscSaveProject(void* project, char* path);
void* DiscOpenSlideshow(const char* path, int32_t mode, const char* referencePath);
int32_t DiscConfigureWriter(DiscHandle32 writer, int32_t discType);
int32_t DiscRenderFrame(void* project, void* request);
int32_t DiscStartPreview(void* project, void* request);
int32_t DiscStopPreview();
int32_t DiscSetShuttleMode(const int32_t* record);
int32_t DiscSetChapter(void* project, int32_t index, DiscChapterInfo* info);
int32_t DiscGetChapter(void* project, int32_t index, DiscChapterInfo* info);
uint32_t DiscGetChapterData(void* project, int32_t index);
const char* DiscErrorText(int32_t code);
int32_t DiscDebugCall(int32_t function, int32_t parameter);
int32_t DiscEncodeStillClip(uint32_t picture, uint32_t discType, uint32_t, uint32_t, uint32_t, uint32_t,
    uint32_t ntsc, uint32_t, uint32_t, uint32_t fileName, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
    uint32_t, uint32_t, uint32_t writer, uint32_t, uint32_t unit, uint32_t, uint32_t durationLow,
    uint32_t durationHigh, uint32_t progress, uint32_t user);
int32_t DiscChooseTempFolder();

/// Writes `frames` frames of `picture` (with a silent sound track when
/// frames > 1) into the MPEG file `name` through `writer` (a new MPEG
/// writer when null) with the writer flags `flags`. 1 on success.
int EncodeStillClip(const std::string& name, const uint8_t* picture, int32_t flags, void* writer, int32_t frames,
    DiscProgressFn progress, uint32_t user);

/// The number of frames of a still clip: 1 for a duration of 0 or less,
/// else duration x fps (29.97 NTSC, 25 otherwise) truncated, divided by
/// 48000 for unit 0, by 1000 for unit 1; at least 1.
int32_t StillClipFrames(int64_t duration, int32_t unit, bool ntsc);

/// Exports a movie of the disc for the library (DiscHostLink::exportMovie).
int32_t ExportDiscMovie(void* project, const char* path, DiscHandle32 writer, int32_t discType);

/// Preview notifications from playback: kind 5 started, 6 stopped.
int32_t DiscPreviewNotify(int32_t kind);
/// While a preview plays: tells the library of every chapter of `project`
/// that the play cursor crossed on its way from `b` to `a` (from `a` back
/// to `b` while it shuttles backwards). Nothing for `b` = -1.
void DiscPreviewChapterCrossing(ProjektInfo* project, int32_t a, int32_t b);
/// True while a preview of the library runs.
bool DiscPreviewRunning();

} // namespace vistrel
