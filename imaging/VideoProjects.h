#pragma once
// Video projects: projects of the engine's wave-project list whose one track
// has sample flag 0x10 and whose picture source is a video reader
// (imaging/VideoReader.h) opened for 24-bit frames. The project keeps its
// reader in `videoStream`, its frame size in `frameWidth` / `frameHeight`,
// its aspect in `aspect`, its 20-slot frame cache in `videoFrameCache`
// (imaging/VideoFrameCache.h) and its file's path in `mediaFile`.
//
// Also here: the one place where the frame of any project is drawn into a
// device context (DrawProjectFrame).
//
// Every call accepts a null project and then does nothing or gives 0.
// Thread: the user-interface thread.

#include "imaging/PackedDIB.h"

#include <cstdint>
#include <string>

namespace gdi {
class DeviceContext;
}

namespace vistrel {

struct ProjektInfo;
class VideoFrameReader;
struct VideoReaderInfo;

/// True for a project whose first track has sample flag 0x10.
bool IsVideoProjekt(const ProjektInfo* project);

/// The project's open reader, or null.
VideoFrameReader* ProjektVideoReader(const ProjektInfo* project);

/// A new video project for the file at `path`: one 16-bit track with sample
/// flag 0x10 at the rate of `reference`, else of the active project, else
/// 44100, as long as GetVideoLengthInSamples says; its stream open and
/// started and its cache targets set. Null (nothing left behind) when the
/// project cannot be made or no reader opens the file.
ProjektInfo* CreateVideoProject(const std::string& path, ProjektInfo* reference);

/// Opens `reader` for the file at `path` as 24-bit RGB frames with the decode
/// `flags`, handing it the import properties of `video` (none when null) and
/// the frame rate of `reference`'s stream (none when null or closed). On
/// success the stream runs, `video` (when given) takes the frame size and
/// `info` (when given) the stream's information. False, with the reader
/// closed, when it does not open or cannot tell its information.
bool OpenStreamRGB24(VideoFrameReader& reader, const std::string& path, uint32_t flags, ProjektInfo* video,
    const ProjektInfo* reference, VideoReaderInfo* info = nullptr);

/// Opens the stream of `video` for `path` (closing any previous one), with
/// the frame rate of `reference` handed to the reader; stores the frame
/// size, lengthens the project to the stream's end when that is longer and
/// refreshes the import properties. 1 when open and started, else 0.
int32_t OpenVideoStream(ProjektInfo* reference, ProjektInfo* video, const std::string& path);

/// Stops, closes and releases the project's reader.
void CloseVideoStream(ProjektInfo* project);
/// Plays the frames of a video just created from a converted file
/// `factor` times faster than the file stores them (the frame rate is
/// multiplied by it): the stream is reopened at that rate and the length
/// becomes the original one. False, the video unchanged, when the stream
/// cannot be reopened or the factor is not positive.
bool SetVideoFrameRateFactor(ProjektInfo* reference, ProjektInfo* video, double factor);

/// Reopens the streams of every video project of the wave-project list whose
/// reader reports its information and whose kind word meets `mask` (-1:
/// all) with the decode flags `flags` (bit 0x10: each project's flags come
/// from its own import properties), and frees their frame caches. True when
/// any was reopened.
bool ReopenVideoStreams(ProjektInfo* reference, uint32_t flags, int32_t mask);

/// Closes the stream, frees the frame cache and the import properties: for
/// the deletion of a project.
void ReleaseVideoProject(ProjektInfo* project);

/// The end time of the video at `path` in milliseconds, -1 on any failure;
/// its frame rate into `framesPerSecond` when given.
int64_t QueryVideoFileLength(const std::string& path, double* framesPerSecond);

/// The length of the video at `path` in samples of `project`'s rate (else
/// of the active project, else 44100), rounded up. A video in the slide
/// folder ("SlideDirectory") with a known frame rate lasts a whole number of
/// frames.
int32_t GetVideoLengthInSamples(const std::string& path, const ProjektInfo* project);
/// The same for the project's own file.
int32_t GetMediaLengthInSamples(const std::string& path, const ProjektInfo* project);

/// The cached aspect; computed on first use: width / height of a picture
/// project's decoded picture or of a video project's frames, else 1.0.
double GetProjectAspect(ProjektInfo* project);

/// Marks every object of every slideshow whose source is a WAVE file (sample
/// flag 0x20) for redraw and redraws the slideshows' views: after a change
/// of how waveforms are shown.
void RedrawAllProjects();

/// The decode flags new streams are opened with (0 at start).
uint32_t VideoDecodeFlags();
void SetVideoDecodeFlags(uint32_t flags);

/// The ruler step of `index` (0..19) of the project's time format in
/// samples, -1 for a format without a table. The arranger registers its
/// own; until then no format has a table.
using RulerStepFunction = double (*)(const ProjektInfo* project, int32_t index);
void SetRulerStepSource(RulerStepFunction function);
double RulerStep(const ProjektInfo* project, int32_t index);

/// Draws `frame` (a packed picture: header, colours, pixels; the source
/// rectangle counted from its bottom row) into the rectangle of `dc`, or,
/// without a frame, fills the rectangle dark grey. Video projects draw
/// plainly, picture, plug-in and title projects smoothly; other projects
/// draw nothing. Callers that time the drawing stage time this call.
void DrawProjectFrame(ProjektInfo* project, gdi::DeviceContext& dc, int32_t left, int32_t top, int32_t right,
    int32_t bottom, const PackedDIB* frame, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
    int32_t sourceHeight);

/// The dark grey of the stock brush the empty rectangle is filled with.
constexpr uint32_t kDarkGreyBrush = 0x404040;

} // namespace vistrel
