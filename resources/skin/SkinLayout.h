#pragma once
// The layout of Vistrel's default skin: every rectangle the program reads
// from "Surface.ini", in one table, so that the pictures are drawn where the
// layout file says and the two cannot drift apart.
//
// Rectangles of MAINFRAME, VIDEO_MONITOR/VIDEO_MONITOR_BKG,
// TRANSPORT_CONTROL/TRANSPORT_CONTROL_BKG and the ARRANGER pieces are in the
// coordinates of the 1024 x 768 background pictures MainFrameBkg*.bmp; the
// controls inside the monitor and the transport are in the coordinates of
// their cut piece; the slide keys in those of the slide picture.

#include <QRect>

#include <string>
#include <vector>

namespace skin {

struct Entry {
    std::string section;
    std::string key;
    std::string value; ///< "l,t,r,b" or a plain value
};

/// Every entry of Surface.ini, in file order.
const std::vector<Entry>& SurfaceEntries();

/// The rectangle of a section/key of the table (an empty one when missing).
QRect LayoutRect(const std::string& section, const std::string& key);

/// Width and height of the main background pictures.
constexpr int kBackgroundWidth = 1024;
constexpr int kBackgroundHeight = 768;

}  // namespace skin
