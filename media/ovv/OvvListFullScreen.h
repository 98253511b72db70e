#pragma once
// The pre-rendered full-screen show: a list of own-format pieces (what the
// changed-scenes export made of a slideshow) played end to end on the whole
// screen with the list's mixed wave file as its sound.
//
// Thread: the user-interface thread.

#include "video/fullscreen/FullScreenStreamPlayer.h"

#include <cstdint>

namespace vistrel {

class CJpegVideoListStream;
class VideoExportList;
struct ProjektInfo;

/// A started list reader as the full-screen player reads it: the frame of
/// the joined time, in milliseconds. Holds one reference of the reader.
class OvvListFullScreenStream final : public FullScreenStream {
public:
    explicit OvvListFullScreenStream(CJpegVideoListStream* reader);
    ~OvvListFullScreenStream() override;
    OvvListFullScreenStream(const OvvListFullScreenStream&) = delete;
    OvvListFullScreenStream& operator=(const OvvListFullScreenStream&) = delete;

    /// Null when no piece holds `timeMs` or its frame could not be read.
    const PackedDIB* FrameAt(int64_t timeMs) override;
    /// Stops the reader and starts it again.
    void Restart() override;

private:
    CJpegVideoListStream* m_reader;
};

/// Plays `list` full screen after a pre-rendered show was written: a list
/// reader is opened on it and started (nothing more when that fails); when
/// no full-screen display was chosen yet, the user chooses one first; the
/// pieces play with the list's audio item as their sound, and the video
/// monitor gets its layout back afterwards.
void PlayOvvListFullScreen(ProjektInfo* project, VideoExportList* list);

} // namespace vistrel
