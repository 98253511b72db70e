#pragma once
// The pictures of the tool dialogs' controls (faders, buttons, meters,
// chart): BMP files named relative to the program folder
// ("Bitmaps\\ZRFader_Thumb.bmp"), read once and shared by every control that
// names them. Magenta (0xFF00FF) pixels become transparent when a picture is
// read, so a keyed picture is drawn with plain alpha blending afterwards.
//
// A file that is missing from the program folder is first copied from the
// skin the program ships with (an older program folder lacks the newer
// pictures); a file that is still missing, or cannot be read, is reported
// with message 2239 naming it, each time it is asked for.
//
// Thread: the user-interface thread.

#include <QImage>

#include <memory>
#include <string>

namespace vistrel {

/// The picture `relativeName`, as an ARGB32 image whose magenta pixels are
/// transparent; null when it cannot be read (reported).
std::shared_ptr<const QImage> LoadToolPicture(const std::string& relativeName);

/// The same picture, read again at the next call (tests that change a file).
void ForgetToolPictures();

/// `image` with its magenta pixels made transparent (ARGB32).
QImage KeyMagenta(const QImage& image);

}  // namespace vistrel

namespace gdi {
class DeviceContext;
}

namespace vistrel {

/// Draws the part `source` of `picture` (top-down coordinates) into
/// `destination`, blended by its alpha; stretched smoothly when the sizes
/// differ and `smooth` is set. Nothing for a null picture or an empty
/// rectangle.
void DrawToolPicture(gdi::DeviceContext& dc, const QImage* picture, const QRect& destination, const QRect& source,
                     bool smooth);

}  // namespace vistrel

class QWidget;

namespace vistrel {

/// The parent's pixels under `control`, read once from the parent's backing
/// image (a message window of ours); for another parent, its background
/// drawn without its children. Null without a parent.
QImage GrabParentBackground(const QWidget& control);

}  // namespace vistrel
