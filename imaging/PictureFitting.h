#pragma once
// Fitting a picture project's picture into a rectangle of the frame, and the
// copy of a picture reduced to the size it is shown at.
//
// Rectangles are RECTs in frame pixels (left, top, right, bottom).
// Thread: the user-interface thread.

#include "imaging/PackedDIB.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <string>

namespace vistrel {

struct ProjektInfo;

/// The slideshow's frame size, used where no rectangle is given (320 x 240
/// until set).
void SetPictureFrameSize(int32_t width, int32_t height);
/// The pixel-aspect factors FitPictureRect applies (1 x 1 until set).
void SetPictureAspectFactors(double horizontal, double vertical);
/// The monitor's display offset FitPictureToFrame adds on request.
void SetPictureDisplayOffset(int32_t x, int32_t y);

/// The picture fitted into `rect` (or the frame when null and a project is
/// given), keeping its proportions and centred: width-limited when
/// b x h < d x w, else height-limited (sides rounded by adding 0.5). Pictures
/// of the borders folder ("BorderDirectory"), projects without a decoded
/// picture and other projects fill the whole rectangle; with neither project
/// nor rectangle the result is (-1, -1, -1, -1).
win::RECT FitRectToPicture(const ProjektInfo* project, const win::RECT* rect);

/// FitRectToPicture with the pixel-aspect factors.
win::RECT FitPictureRect(const ProjektInfo* project, const win::RECT* rect);

/// FitRectToPicture in the frame, moved by the display offset when
/// `withOffset`.
win::RECT FitPictureToFrame(const ProjektInfo* project, bool withOffset);

/// Replaces the project's decoded picture by a zero-filled 24-bit copy of
/// `width` x `height` (memory type 17) into which it is scaled: nearest
/// neighbour with `fast`, else bilinear, from a copy smoothed for the
/// shrink where it shrinks (ShrinkSmoothed). Sets the display-copy flag. False
/// (nothing changed) without a picture or memory.
bool MakeDisplayPicture(ProjektInfo* project, int32_t width, int32_t height, bool fast);

/// A new zero-padded 24-bit copy (memory type 17, `size` its byte size) of
/// `source` scaled to `width` x `height` as MakeDisplayPicture scales. Null
/// without memory. Any thread.
PackedDIB* ScaledPicture(const PackedDIB* source, int32_t width, int32_t height, bool fast, int32_t& size);

/// An option of FitProjectPictureToRect and PlanFittedPictureDecode, never
/// one of a project's decode: the picture is not fitted into the rectangle
/// but decoded to cover it, each side at least the rectangle's, and not
/// scaled afterwards: a JPEG file reduced by its decoder no further than
/// that allows (the whole picture at most), any other picture whole.
constexpr uint32_t kPictureCovering = 0x8;

/// The project's picture as shown in `rect` (the frame when null): the
/// fitted size is worked out from the file's picture, a JPEG is decoded
/// straight at a reduced size by the decoder's own scaling when it is not
/// decoded yet or holds another display copy (the smallest reduction that
/// is still as large), and the rest is scaled with MakeDisplayPicture. A
/// picture the options want unfitted (kPictureUnfitted) is decoded whole.
/// Gives the picture, or null.
PackedDIB* FitProjectPictureToRect(ProjektInfo* project, uint32_t options, const win::RECT* rect, bool fast);

/// What FitProjectPictureToRect decodes from a JPEG file when it holds
/// neither the whole picture nor a display copy of the size: the file, the
/// options and the fitted size.
struct FittedPictureOrder {
    std::string path;
    uint32_t options = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool fast = false;
};

/// Fills `order` when FitProjectPictureToRect would decode the project's
/// JPEG file reduced for `rect` (reads the file's header); false when it
/// would give a picture held already or decode another way. Changes nothing.
bool PlanFittedPictureDecode(ProjektInfo* project, uint32_t options, const win::RECT* rect, bool fast,
    FittedPictureOrder& order);

/// The picture FitProjectPictureToRect gives for `order`, pixel for pixel,
/// as a new picture of the caller's (FreeFrameDIB), touching no project and
/// showing no message; null on failure. Any thread.
PackedDIB* DecodeFittedPicture(const FittedPictureOrder& order);

} // namespace vistrel
