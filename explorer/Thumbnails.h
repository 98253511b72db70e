#pragma once
// Thumbnails of the file list's Large icons view: the picture a file shows
// in its cell, made from the file itself (pictures), from a side picture
// beside it (effect and title files) or from the thumbnail a take file
// stores. A cell is filled green (0x00FF00) and the picture drawn into a
// box of at most 48 x 36 centred in it, as large as it fits there in its
// own shape (a portrait photo stands upright in the middle of the box); a
// take's stored thumbnail goes to 0, 0, 48, 36. The list shows the fill as
// see-through (FileListModel).
//
// Pictures are decoded reduced: a JPEG by the decoder's own 1/2, 1/4 or
// 1/8 scaling to the smallest size that still covers the rectangle, other
// formats by the picture loader to the smallest size of their own shape
// that covers it.
//
// Thread: any; nothing here touches a window, so the list runs it on a
// worker (ThumbnailCache.h).

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <string>

namespace vistrel {

/// Result codes of the thumbnail steps.
enum ThumbnailResult : int {
    ThumbnailMade = 0,
    ThumbnailNoProject = 1, ///< the file did not open
    ThumbnailNoLength = 2, ///< the media stream gave no length
    ThumbnailNoPicture = 4, ///< the file gave no picture
    NoThumbnail = 8, ///< no drawing surface, no source, or not a thumbnail type
};

/// The colour a cell is filled with before its picture is drawn.
constexpr QRgb kThumbnailFill = qRgb(0, 255, 0);

/// Where a picture goes in a cell of `cell`: min(width, 48) x
/// min(height, 36), centred (offsets truncated).
QRect ThumbnailPictureRect(QSize cell);

/// Where a picture of `picture`'s size goes in `box`: scaled to fit it
/// whole with its width to height kept, centred (offsets truncated); the
/// whole box for an empty picture.
QRect FitPictureInto(const QRect& box, QSize picture);

/// The picture of the file at `path`, decoded reduced so that it still
/// covers `target`; a null image when the file is no picture the program
/// reads.
QImage LoadReducedPicture(const std::string& path, QSize target);

/// A cell of `cell` filled green with `picture` drawn in its own shape
/// into `ThumbnailPictureRect` (FitPictureInto).
QImage DrawPictureThumbnail(const QImage& picture, QSize cell);

/// The thumbnail of the picture file at `path` in `out`: ThumbnailMade,
/// ThumbnailNoProject when it cannot be opened, ThumbnailNoPicture when it
/// does not decode; NoThumbnail for an empty cell.
int ThumbnailFromPicture(const std::string& path, QSize cell, QImage& out);

/// Where in a video of `lengthMs` its thumbnail is taken: the middle, but
/// never later than 1000 ms (a clip of 1.5 s at 750 ms, one of 10 s at
/// 1000 ms).
int64_t VideoThumbnailPosition(int64_t lengthMs);

/// What reads a frame of a video for its thumbnail: sets `lengthMs` to the
/// video's length and `frame` to the picture at VideoThumbnailPosition of
/// it; answers ThumbnailMade, ThumbnailNoProject (the file does not open
/// as a video), ThumbnailNoLength or ThumbnailNoPicture. It runs on the
/// thumbnail worker: each call must keep to its own decoder.
using VideoFrameSource = std::function<int(const std::string& path, int64_t& lengthMs, QImage& frame)>;
/// Registered by the program, which holds the media readers; an empty one
/// takes it back. Without one videos keep their fixed image.
void RegisterVideoFrameSource(VideoFrameSource source);

/// The thumbnail of a file of list `type` in `out` (result codes as
/// above): videos (35..93) from their frame at VideoThumbnailPosition;
/// pictures (98..127) from themselves; files with side pictures
/// from "Icons/<name>.jpg" beside them or else "Icons/_default_.jpg"; takes
/// (187) from their stored thumbnail; every other type NoThumbnail. `out`
/// is set only on ThumbnailMade. A video's length, once its stream gave
/// one, goes to `length` as minus its milliseconds (a row's media length,
/// MediaLength.h), also when no picture follows; otherwise `length` stays.
int MakeThumbnail(const std::string& path, int type, QSize cell, QImage& out, int* length = nullptr);

} // namespace vistrel
