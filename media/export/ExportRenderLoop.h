#pragma once
// The export render loop: one VideoExportJob becomes one output file (or a
// series of part files once the output grows past the job's size limit).
// The sound is the offline mix of the job's range, cut into one block per
// output frame so that the audio of frame k of a file ends (k + 1) x
// rate / fps samples after the file's audio base, rounded to the nearest
// sample; it is converted to the writer's rate when the writer asked for
// another. Each frame is the frame renderer's picture at the frame's time,
// the same composition the monitor shows, scaled to the output size; where
// the only picture is an untouched DV clip not larger than the output, the
// frame is its source frame as the reader holds it, copied directly.
//
// The writer writes into a private folder beside the target; its files are
// moved into place only when the loop completed. A cancel (the progress
// callback, or Escape pressed while a window of the program is in front) or
// a failure discards them and leaves an earlier file of the same name as it
// was. The renderer's frame rate and the export-rendering flag are restored
// on every way out.
//
// Thread: the user-interface thread. The loop lets waiting events through
// between frames, so progress displays move and Escape reaches the key
// tracker.

#include "media/export/VideoExportJob.h"

#include <cstdint>
#include <string>

namespace vistrel {

/// How a writer's file ends.
enum class ExportEnd {
    Complete, ///< the loop reached its end: the output is moved into place
    Split, ///< a part file is full; the next part follows
    Abort, ///< cancelled or failed: the output is discarded
};

/// 1 when the range was exported (or the mix ended early), -1 when the
/// export did not start, failed or was cancelled.
int32_t ExportRenderLoop(VideoExportJob* job);

/// Opens the job's writer for the current file name. 1 opened, 0 failed.
int32_t OpenExportWriter(VideoExportJob* job);

/// Composes the frame at `frameTime`, hands it and the audio block
/// (`count` stereo sample frames at `samples`, reduced to the left channel
/// in place when `channels` is 1) to the writer, and splits the output when
/// it grew past the size limit. 1 written, 0 failed.
int32_t WriteExportFrame(VideoExportJob* job, int16_t* samples, int32_t count, int32_t frameInFile,
    int64_t audioPosition, int32_t frameTime, int32_t channels);

/// Closes the writer. With Complete the staged files are moved into place
/// and, on the final pass (flag 2, `pass` not odd), the post-export command
/// runs for each file written (or, without a command, the writer shows its
/// result). 1, or 0 without project, file name or writer.
int32_t CloseExportWriter(VideoExportJob* job, ExportEnd end);

/// The file name of part `counter` (2, 3, ...) of a split output, from the
/// name of part `counter` - 1: "name.ext" gives "name_2.ext", "name_10.ext"
/// gives "name_11.ext".
std::string SplitPartName(const std::string& previous, uint32_t counter);

/// Keeps the left sample of each of `count` stereo frames, packed.
void StereoToMono(int16_t* samples, int32_t count);

/// Copies every second row of the 24-bit `frame`, starting with row
/// `firstRow`, into the same rows of `fieldBuffer` (header copied too).
void CopyFieldRows(PackedDIB* fieldBuffer, const PackedDIB* frame, int32_t firstRow);

/// The first row (counted from the start of the bitmap data, whose rows run
/// bottom-up) of field `field` (0 the first in time, 1 the second) of a
/// frame `height` rows high: the upper field holds the picture's top row.
int32_t FieldFirstRow(int32_t height, bool lowerFieldFirst, int32_t field);

/// Byte sizes of the job's buffers for a frame of `width` x `height`.
int32_t ExportBuffer24Bytes(int32_t width, int32_t height);
int32_t ExportBuffer8Bytes(int32_t width, int32_t height);
int32_t ExportBufferYuy2Bytes(int32_t width, int32_t height);

/// Frames the last render loop copied directly from an untouched DV source
/// instead of composing them.
int64_t ExportDirectCopiedFrames();

/// The process id of the last post-export command started, or -1.
int ExportLastCommandProcess();

/// Whether the user stopped the last render loop (its progress window's
/// cancel or Escape).
bool ExportCancelledByUser();

} // namespace vistrel
