#pragma once
// Help pictures and folder hints: while the user points at a bookmark
// button, the idle video monitor shows a picture of the skin's help folder
// ("Bitmaps\Help\<name>.jpg" in the program folder) with an explanatory
// text laid over it, and the main window's status line names where the
// button leads. The picture and text belong to the special folder the
// pointed-at path lies in (the effect, transition, take, title, border and
// visuals folders of section "Paths", the project and recordings folders,
// or an optical drive).
//
// Thread: the user-interface thread.

#include <QColor>
#include <QRect>

#include <string>

class QPainter;

namespace vistrel {

/// The name of the help picture last shown; empty when none is shown.
const std::string& CurrentHelpPictureName();

/// Shows the help picture `name` with `text` (its rectangle inset by
/// textX, textY at the monitor's scale) in the idle monitor, or removes it
/// (`show` false). While a project plays or records, or the monitor is full
/// screen, nothing is drawn but the current name still changes. After
/// "help_nosoundpool" a request for "help_soundpool" is ignored.
void ShowHelpBitmap(bool show, const std::string& name, const std::string& text, int textX, int textY);

/// Where `DrawHelpPicture` puts its text: the rectangle and the font's
/// pixel size for a picture area `rect` at `scale` (its width / 320).
struct HelpTextLayout {
    QRect textRect;
    int fontPixelSize = 12;
};
HelpTextLayout LayoutHelpText(const QRect& rect, int textX, int textY, double scale);

/// Draws the picture file stretched into `rect` and `text` word-wrapped and
/// centred over it (Arial bold, `colour`). False when the picture could not
/// be read (the text is drawn all the same).
bool DrawHelpPicture(const std::string& picturePath, const QRect& rect, QPainter& painter, const std::string& text,
    int textX, int textY, const QColor& colour, double scale);
/// Draws a picture file stretched into `rect`; false when it cannot be read.
bool DrawPictureFile(const std::string& path, const QRect& rect, QPainter& painter);

/// The help of the special folder `path` lies in; a path in none changes
/// nothing (false).
bool ShowFolderHelp(const std::string& path);
/// The help of a bookmark button by its command: 33231 the recordings,
/// 33232 the project folder; other ids show nothing (false).
bool ShowBookmarkHelp(int commandId);

/// The status-line hint of a bookmark button's folder: the hint of the last
/// special folder the path lies in, "Goes to the CD drive" on an optical
/// drive, else the path itself.
std::string BookmarkHint(const std::string& path);
/// Sets the main window's status text for bookmark button `index`: the
/// hint, and for the first ten buttons "<hint> (Shortcut n)".
void ShowBookmarkStatusText(const std::string& path, int index);

} // namespace vistrel
