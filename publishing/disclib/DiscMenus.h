#pragma once
// The menus of a video DVD: the disc's menu with a button per movie, and
// each movie's chapter menu with a button per chapter (its first picture and
// its menu text) on pages of as many as fit, with a row below for the way
// back to the disc's menu and to the other pages. Drawn as still pictures,
// with the highlight pictures and the button description that spumux puts
// into the menu's navigation packets.
//
// Every menu's buttons form one ring in reading order (the column, then the
// row below): "down" and "right" lead to the next button, "up" and "left"
// to the one before, the last leading to the first; pressing one arrow
// again and again visits every button once.
//
// Thread: the user-interface thread.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

namespace qldisc {

struct MenuButton {
    QString text;
    QImage picture; ///< shown at the button's left; null: text only
    QString command; ///< dvdauthor's command for the button
};

struct DiscMenu {
    QSize size; ///< the TV norm's frame: 720 x 576 PAL, 720 x 480 NTSC
    QString heading;
    std::vector<MenuButton> items; ///< the column of buttons with pictures
    std::vector<MenuButton> row; ///< the text buttons in the row below
};

/// The frame of a TV norm (0 PAL, 1 NTSC).
QSize MenuFrameSize(int32_t tvNorm);
/// How many chapter buttons a page of a chapter menu holds.
int ChapterButtonsPerPage(QSize frame);
/// The size of the picture on a button with one.
QSize MenuButtonPictureSize();

/// The buttons' boxes: the items', then the row's (even coordinates).
std::vector<QRect> MenuButtonBoxes(const DiscMenu& menu);
/// The menu's picture.
QImage DrawDiscMenu(const DiscMenu& menu);
/// The spumux highlight picture: a frame of `colour` round each button.
QImage MenuHighlight(const DiscMenu& menu, QRgb colour);
/// spumux's description of the menu's buttons, with their navigation;
/// the buttons are named "b1", "b2", ... in ring order.
QByteArray MenuSubpictureXml(
    const DiscMenu& menu, const QString& format, const QString& highlightFile, const QString& selectFile);

} // namespace qldisc
