#pragma once
// Media files made with ffmpeg, sox and ImageMagick once per test run and
// shared by its test processes. Video frame n of the level clips is painted
// flat grey at luma 16 + 8 (n mod 25), so the frame a reader returns can be
// told by its level.

#include <QStringList>

#include <string>

namespace vistrel::testing {

/// The folder holding the fixtures; made (once) on first use. Files:
/// clip.avi (mpeg4, 64x48, 25 fps, 1 s, key frame every 5), clip.mov
/// (mjpeg), clip.asf (wmv2), clip.mpg (MPEG-2 program stream), dv.avi (PAL
/// DV in AVI, 1 s), short.asf (wmv2, 0.48 s), fields.avi (raw 720x576, rows
/// of even Y luma 50 and odd Y luma 200, 2 frames), three.avi (video and two
/// audio streams), audio.avi (audio only), tone.wav (sox, stereo 16-bit),
/// float.wav (sox, 32-bit float), tone (tone.wav without extension), picture.bmp, picture.jpg, picture.gif.
const std::string& MediaFixtureFolder();

/// The path of fixture `name`.
std::string Fixture(const std::string& name);

/// Runs `program` with `arguments` (no shell); its standard output, or ""
/// when it did not run or failed.
std::string RunTool(const QString& program, const QStringList& arguments);

/// The video stream's duration in milliseconds by ffprobe (the container's
/// when `container`), truncated.
int64_t ProbeDurationMs(const std::string& path, bool container);

/// The frame a level clip's picture shows: mean of its pixels over the
/// grey step of one frame (1.164 x 8 levels).
int64_t FrameOfLevel(const uint8_t* packedDib);

} // namespace vistrel::testing
