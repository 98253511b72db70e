#pragma once
// Making a disc image from a disc: each movie exported by the program as
// MPEG for the disc type, the DVD's menus (DiscMenus.h: a button per movie,
// and per movie a chapter menu), dvdauthor for the DVD-Video folders and genisoimage for the ISO image with its UDF file
// system (vcdimager for VCD and SVCD), and burning an image on a writer
// with xorriso. Every tool is started with
// an argument list, never through a shell, each with a time limit.
//
// Thread: the user-interface thread (the tools run while it waits).

#include "publishing/disclib/DiscModel.h"

#include <string>
#include <vector>

namespace qldisc {

/// The image a disc makes: "<temporary folder>/<disc name>.iso"; for VCD
/// and SVCD "<temporary folder>/<disc name>.bin", whose cue sheet is
/// "<disc name>.cue" beside it.
std::string DiscImagePath(const Disc& disc);

/// Makes the image of `disc` at `imagePath`; false with the reason in
/// `message`. Work files go into a private folder (mode 0700, named
/// "vistrel-disc-XXXXXX") below the temporary folder, removed afterwards.
/// The image (and a cue sheet) is written beside its place under a hidden
/// name (".<name>.vistrel-XXXXXX") and put in place when whole: an earlier
/// image stays as it was until then, whatever stops the making. A VCD's
/// image goes in under a name of its own ("<disc name>.XXXXXX.bin"), and
/// its cue sheet, which names it, replaces the earlier sheet after it, so
/// that the sheet in place always names the image made with it; then
/// "<disc name>.bin" becomes the new image too (for readers that take the
/// image beside a sheet by its name) and the earlier image goes.
bool MakeDiscImage(const Disc& disc, const std::string& imagePath, std::string& message);

/// The writers `xorriso -devices` lists (their device paths); empty with
/// the reason in `message` when there are none or xorriso is missing.
std::vector<std::string> DiscWriters(std::string& message);

/// Writes the image onto the drive (for a VCD's "<disc name>.bin" the one
/// its cue sheet names); false with the reason in `message`.
bool BurnDiscImage(const std::string& drive, const std::string& imagePath, std::string& message);

} // namespace qldisc
