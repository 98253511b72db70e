#pragma once
// Media files made with ffmpeg, sox and ImageMagick once per test run and
// shared by its test processes. Video frame n of the level clips is painted
// flat grey at luma 16 + 8 (n mod 25), so the frame a reader returns can be
// told by its level.

#include <QStringList>

#include <string>
#include <vector>

namespace vistrel::testing {

/// The folder holding the fixtures; made (once) on first use. Files:
/// clip.avi (mpeg4, 64x48, 25 fps, 1 s, key frame every 5), clip.mov
/// (mjpeg), clip.asf (wmv2), clip.mpg (MPEG-2 program stream), dv.avi (PAL
/// DV in AVI, 1 s), short.asf (wmv2, 0.48 s), fields.avi (raw 720x576, rows
/// of even Y luma 50 and odd Y luma 200, 2 frames), three.avi (video and two
/// audio streams), audio.avi (audio only), tone.wav (sox, stereo 16-bit),
/// float.wav (sox, 32-bit float), tone (tone.wav without extension), picture.bmp, picture.jpg, picture.gif.
/// Coloured clips of ffmpeg's testsrc2 at 25 fps: colour.avi (mpeg4,
/// 128x96, 1 s, key frame every 5), colour.mov (mjpeg), colour.asf (wmv2),
/// colour.mpg (MPEG-2 program stream), colourdv.avi (PAL DV in AVI, 0.4 s),
/// colour.mp4 and colour.m4v (H.264 in MP4), colour.mkv (H.264 in
/// Matroska), colour.webm (VP8), variable.mp4 (H.264 of a variable frame
/// rate, 6.9 s, with 6.967 s of AAC sound), hdv.mov (MPEG-2, 1440x1080
/// with 4:3 pixels, 5 frames), lying.mp4 (H.264, 96x64) and rotated90.mp4,
/// rotated180.mp4, rotated270.mp4 (lying.mp4 with a display matrix that
/// turns it clockwise by so many degrees).
const std::string& MediaFixtureFolder();

/// The path of fixture `name`.
std::string Fixture(const std::string& name);

/// Runs `program` with `arguments` (no shell); its standard output, or ""
/// when it did not run or failed.
std::string RunTool(const QString& program, const QStringList& arguments);

/// The video stream's duration in milliseconds by ffprobe (the container's
/// when `container`), truncated.
int64_t ProbeDurationMs(const std::string& path, bool container);

/// The picture ffmpeg itself shows for frame `index` of `path` (turned
/// upright as its player turns it), scaled to `width` x `height` by its
/// default (bicubic) scaling,
/// as top-down BGR rows; empty when ffmpeg fails or gives another size.
std::vector<uint8_t> FfmpegFrameBgr(const std::string& path, int64_t index, int32_t width, int32_t height);

/// How far a reader's picture is from a reference, in levels per colour
/// value: over the whole picture and over its worst block of 8 x 8 pixels.
/// Both -1 when the sizes differ or the picture is not 24-bit.
struct PictureDifference {
    double mean = -1.0;
    double worstBlock = -1.0;
};
/// Compares the bottom-up 24-bit `packedDib` with the top-down BGR
/// `reference` of the same size.
PictureDifference CompareWithReference(const uint8_t* packedDib, const std::vector<uint8_t>& reference);

/// The frame a level clip's picture shows: mean of its pixels over the
/// grey step of one frame (1.164 x 8 levels).
int64_t FrameOfLevel(const uint8_t* packedDib);

} // namespace vistrel::testing
