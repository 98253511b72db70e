#pragma once
// The MPEG encoder: MPEG-1 video for VCD and MPEG-1 files, MPEG-2 video for
// SVCD and DVD, MPEG-1 Layer II sound, in the VCD, SVCD, DVD or plain MPEG
// program stream, through FFmpeg. Entry points as the MPEG writer calls
// them, on a context that holds one open file.
//
// The parameters come from MpegParams (see there for the words used).
// The file is written beside its target under a temporary name and takes
// its name when the encoder is closed.
// Thread: the user-interface thread; the video encoder runs its own frame
// threads.

#include "media/interfaces/ExportInterfaces.h"
#include "media/writers/mpeg/MpegParams.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <vector>

namespace vistrel {

struct MpegEncoderContext;

/// What the writer hands to the open call.
struct MpegOpenRecord {
    const win::BITMAPINFOHEADER* frameFormat = nullptr; ///< YUY2 (top-down) or 24-bit RGB (bottom-up)
    const WAVEFORMATEX* audioFormat = nullptr; ///< null: no sound stream
    int32_t word32 = 1;
    int32_t hasAudio = 0;
    const char* fileName = nullptr;
    int32_t word44 = 1;
    int32_t audioWord4 = 0;
    int32_t audioWord0 = 0;
    /// Whole frames, or two fields in the order given (kFrameMode*); the
    /// stream is flagged so.
    int32_t frameMode = kFrameModeWhole;
    /// Where chapters begin, in samples at `chapterRate`: each chapter's
    /// first frame (the first at or after its start) opens a closed group
    /// of pictures, so that a disc's chapter can start on it.
    const std::vector<int64_t>* chapterStarts = nullptr;
    int32_t chapterRate = 0;
};

/// One block of 16-bit interleaved stereo samples.
struct MpegAudioRecord {
    const int16_t* samples = nullptr;
    int32_t byteCount = 0;
};

/// Kept by the writer for both compress calls; `audioFrames` is the
/// writer's count of whole audio frames passed.
struct MpegStatistics {
    int32_t word0 = 0;
    int32_t audioFrames = 0;
    int64_t videoBytes = 0; ///< bytes of compressed video so far
};

/// Result of a failed open.
constexpr int32_t kMpegEncoderFailed = -2;

MpegEncoderContext* GoMotionCreateContext();
void GoMotionDeleteContext(MpegEncoderContext* context);
/// 0 opened, -2 failed. The frame size, rates and bit rates come from
/// `params`; the sound is stereo at offset 52's rate. The disc formats (VCD,
/// SVCD, DVD) are shown at 4:3, their pixels as wide as that makes them.
int32_t OpenGoMotionEncoderEx(MpegEncoderContext* context, const MpegOpenRecord* record, const MpegParams* params);
/// Copies the parameters in force into `params`; -2 when not open.
int32_t GetGoMotionParamsEx(MpegEncoderContext* context, MpegParams* params);
/// Completes the file; nothing when not open.
void CloseGoMotionEncoder(MpegEncoderContext* context);
/// Encodes one frame in the open record's frame format; >= 0 success.
int32_t CompressVideoFrame(MpegEncoderContext* context, const uint8_t* bits, int32_t reserved,
                           MpegStatistics* statistics);
/// Queues the samples and encodes every whole sound frame.
void CompressAudioFrame(MpegEncoderContext* context, MpegAudioRecord* audio, MpegStatistics* statistics);

} // namespace vistrel
