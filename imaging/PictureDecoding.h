#pragma once
// Picture decoding: recognising a picture file, decoding it into a picture
// project (the system's own BMP reader, the JPEG layer, the picture loader
// for the other formats), rotating and de-interlacing the result, and
// creating picture projects in the engine's wave-project list.
//
// Thread: the user-interface thread.

#include "imaging/JpegDecoder.h"
#include "imaging/PackedDIB.h"
#include "platform/win/Mmio.h"

#include <cstdint>
#include <string>

namespace vistrel {

struct ProjektInfo;

/// Kinds of picture file found by ProbePictureFile.
enum class PictureKind : int32_t {
    None = 0, ///< not a picture
    Bmp = 1, ///< the system's own BMP reader
    Jpeg = 2, ///< the JPEG layer
    Toolkit = 3, ///< the picture loader (Qt image readers)
};

/// Codes of "Graphic Error # %ld !" beside the BMP reader's own (BmpStatus).
constexpr int32_t kGraphicErrorNoProject = 8; ///< no project or no path
constexpr int32_t kGraphicErrorNoMemory = 10; ///< no memory for the picture

/// Samples of a new picture object when no project gives a rate.
constexpr int32_t kDefaultPictureSamples = 441000;

/// The kind of the picture file `path`, whose open handle is `file` (its
/// position afterwards is not kept). A file beginning with "BM" and a 40-byte
/// or complete 12-byte header is a BMP; otherwise only the extensions ".bmp",
/// ".jpg", ".gif", ".png" and ".tif" (any case) are looked at further, as a
/// JPEG the decoder reads a size from, else as a file the picture loader
/// knows.
PictureKind ProbePictureFile(win::HMMIO file, const std::string& path);

/// The system's BMP reader into the project's picture (24 bits, memory type
/// 17). Every failure shows "Graphic Error # %ld !" with its code and gives
/// false.
bool ReadBmpPicture(ProjektInfo* project, const std::string& path);

/// Decodes the JPEG file into a new picture, turned to the file's Exif
/// orientation. With kPictureQuick the small picture embedded in the file is
/// tried first (turned to the same orientation). `scale` reduces the full
/// decode (the embedded picture is taken as it is). Shows nothing on
/// failure. `size` is the picture's byte size.
bool ReadJpegPicture(const std::string& path, PackedDIB*& picture, int32_t& size, uint32_t options,
    JpegScale scale = {});

/// The picture loader into the project's picture, with the alpha plane of a
/// picture whose alpha is not all zero (plane size -1). A file the loader
/// cannot read shows "Error Reading Input File" with the file's name.
bool ReadToolkitPicture(ProjektInfo* project, const std::string& path);

/// Probes and reads the file into the project by its kind; false for a file
/// that is no picture or fails to decode. A JPEG is decoded reduced to at
/// least `targetWidth` x `targetHeight` when a target is given (both above 0);
/// one that cannot be read or decoded (damaged, cut short) shows "Error
/// Reading Input File" with the file's name and that it is damaged, and a
/// JPEG of other than 8-bit samples, which the JPEG layer does not read,
/// says so. Each failure shows one message.
bool LoadPictureFile(ProjektInfo* project, win::HMMIO file, const std::string& path, uint32_t options,
    int32_t targetWidth = 0, int32_t targetHeight = 0);

/// Rotates the project's picture: 1 a quarter turn clockwise, 2 a half turn,
/// 3 a quarter turn counter-clockwise; nothing for other values. False when
/// memory runs out (the picture stays as it was).
bool RotatePicture(ProjektInfo* project, int32_t rotation);

/// A new 24-bit picture (memory type 17, `size` its byte size) of `source`
/// turned as RotatePicture turns; null for other rotations, other depths or
/// when memory runs out. Any thread.
PackedDIB* RotatedPicture(const PackedDIB* source, int32_t rotation, int32_t& size);

/// Replaces rows 1, 3, 5, ... (from the bottom, while a row above exists) of
/// a 24-bit picture byte by byte by (row below + row above) >> 1.
void InterpolateOddRows(PackedDIB* picture);

/// Length of a new picture object: 10 000 ms in samples at the rate of the
/// project, or of the active project (CurrentProjekt) when none is given, or
/// kDefaultPictureSamples when there is no project at all.
int32_t DefaultPictureLength(const ProjektInfo* project);

/// Decodes the project's picture file with `options` and gives the picture
/// (GetProjectPicture). A picture already there is given as it is, unless it
/// came from a quick decode and `options` lack kPictureQuick, or it is a
/// display copy: then it is decoded again. Afterwards the picture is
/// de-interlaced and rotated as the options say, the frame size, thumbnail,
/// options and aspect are stored and the memory limit is enforced. Null when
/// the file cannot be opened (reported) or decoded.
PackedDIB* DecodeProjectPicture(ProjektInfo* project, uint32_t options);

/// DecodeProjectPicture for a picture shown at `width` x `height`: a JPEG is
/// decoded reduced by the decoder's own scaling to the smallest size at or
/// above that (sides exchanged for a quarter-turn rotation); the picture
/// counts as a display copy when it is smaller than the file's.
PackedDIB* DecodeProjectPictureForSize(ProjektInfo* project, uint32_t options, int32_t width, int32_t height);

/// The size a thumbnail's reduced decode is asked for, for a picture whose
/// whole decode is `whole` (turned as the options turn it): the thumbnail's
/// height and the width of that aspect. Zero for an empty picture.
JpegSize ThumbnailDecodeSize(JpegSize whole);

/// The JPEG file at `path` decoded as DecodeProjectPictureForSize decodes
/// it for `width` x `height` with `options` (without kPictureQuick): reduced
/// by the decoder, de-interlaced and turned as the options say, into a new
/// picture of the caller's (FreeFrameDIB). Touches no project and shows no
/// message: null on any failure. Any thread. A thumbnail's source passes
/// JpegScans::FirstMeans: a progressive file reduced to 1/8 is then decoded
/// from its first scans only (DecodeJpegToFrameDIB).
PackedDIB* DecodeJpegFileForSize(const std::string& path, uint32_t options, int32_t width, int32_t height,
    JpegScans scans = JpegScans::All);

/// A new picture project for the file at `path`, named after the file in its
/// folder, with the length and rate of `reference` (may be null) and its
/// picture decoded with `options`; with kPictureQuick only the thumbnail,
/// sizes and aspect are kept. Null when the project cannot be made or the
/// picture not decoded (the half-made project is deleted).
ProjektInfo* CreatePictureProject(const std::string& path, ProjektInfo* reference, uint32_t options);

/// A new picture project as CreatePictureProject makes it with `options`
/// (name, length, rate, frame size, aspect, thumbnail, options), for a
/// picture to be placed as an object: a JPEG's picture is not decoded whole
/// and not held. Its sizes come from its header and its thumbnail from a
/// decode reduced to the thumbnail's size; whatever needs its pixels later
/// (the monitor, an export, an effect) decodes them at the size it needs.
/// Other files and options with kPictureQuick take CreatePictureProject.
/// A JPEG whose reduced decode fails shows that it is damaged; null then.
ProjektInfo* CreatePictureProjectFromHeader(const std::string& path, ProjektInfo* reference, uint32_t options);

} // namespace vistrel
