#pragma once
// Skin files and rectangles: the skin folder, the named rectangles of its
// layout file "Surface.ini", skin pictures looked up by their bare name, and
// cutting a rectangle out of a picture.
//
// The skin folder is "Bitmaps/Default" in the program folder. When it is
// missing it is filled from the skin shipped with the program (the
// "Bitmaps" tree beside the program file, or the one the build made); files
// already there are never replaced.
//
// Layout file: a section per skinned area, a key per rectangle, values of up
// to four decimal integers "left,top,right,bottom" (missing ones read as 0).
// The key "SectionOffset" of a section holds an offset (its left and top)
// that callers may have added to the section's other rectangles.
//
// Thread: the user-interface thread (message boxes).

#include "controls/SkinPicture.h"
#include "platform/win/WinTypes.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vistrel {

/// The skin folder, without a closing '/'; filled from the shipped skin when
/// it does not exist. Paths are never cut.
void GetSkinFolder(std::string& path);
std::filesystem::path SkinFolder();

/// The "Bitmaps" tree the program ships with (empty when none is found).
std::filesystem::path ShippedSkinRoot();

/// Copies the shipped picture `name` ("Bitmaps/<name>" beside the program)
/// into the program folder's "Bitmaps" folder unless a file of that name is
/// there already; true when the file is there afterwards. The program
/// installs the palette effect's colour table "Palette.bmp" this way before
/// the effect reads it.
bool InstallShippedBitmap(const std::string& name);

/// Reads section/key of `file` as a rectangle. False (rect untouched) when
/// the key is missing or its value empty; at most 127 characters of a value
/// are read.
bool ReadIniRect(const std::string& file, const char* section, const char* key, win::RECT& rect);
/// ReadIniRect on the layout file; on failure the rectangle is 0,0,1,1.
bool ReadSkinRect(const char* section, const char* key, win::RECT& rect);
/// Is told of every rectangle asked of the layout file: its section, its
/// key and whether it was found. Lets a skin be checked against what the
/// windows really read; an empty observer ends the watching.
using SkinRectObserver = std::function<void(const char* section, const char* key, bool found)>;
void SetSkinRectObserver(SkinRectObserver observer);
/// 1 when the key was found (rect filled, moved by the section's offset when
/// `applySectionOffset` is set, the offset is not 0,0 and the bottom is above
/// 0), 0 when not (rect 0,0,1,1). `reserved` has no effect; callers pass 1.
int GetSkinRect(const char* section, const char* key, win::RECT& rect, int reserved, int applySectionOffset);

/// The skin picture `name` (no extension) of `folder`: a JPG file wins over
/// a BMP one (extensions in any case). With neither and `reportMissing`,
/// message 2239 names the missing file ("<folder>/<name>.bmp"). A JPEG that
/// fails to decode still hands the caller its (empty) picture; a BMP that
/// fails leaves `picture` null. Returns whether a picture was read.
bool FindSkinPicture(const std::string& name, const std::string& folder, std::unique_ptr<SkinPicture>& picture,
                     bool reportMissing);
/// FindSkinPicture in the skin folder.
bool LoadSkinBitmap(const std::string& name, std::unique_ptr<SkinPicture>& picture, bool reportMissing);
bool LoadJpegPicture(const std::filesystem::path& path, SkinPicture& picture);
bool LoadBmpPicture(const std::filesystem::path& path, SkinPicture& picture);

/// Makes `destination` a copy of the rectangle (top-down picture
/// coordinates, right and bottom exclusive) of `source`, with the source's
/// depth and no colour table. False, `destination` untouched, without a
/// source picture or bits, or unless 0 <= left <= right <= width and
/// 0 <= top <= bottom <= height, or for an empty rectangle.
bool ExtractDibRect(SkinPicture* destination, const SkinPicture* source, int left, int top, int right, int bottom);

/// A file named relative to the program folder ("bitmaps\\X.bmp"): '\'
/// becomes '/', and a name that is not found as written is looked up
/// without regard to case, part by part.
std::filesystem::path ResolveProgramFile(const std::string& relativeName);

/// The main window's picture reader: a new picture in `picture` at once
/// (left empty on failure); with `relativeToProgram` the name is relative to
/// the program folder, else a path. A file that does not open shows message
/// 2239 with its path and gives false; otherwise the BMP reader's result.
bool LoadBitmapFile(const std::string& name, std::unique_ptr<SkinPicture>& picture, bool relativeToProgram);

/// LoadBitmapFile's picture, shared and read only: while a picture read
/// from the same file is still held somewhere and the file keeps its size
/// and time, that picture is given again instead of reading the file anew
/// (the main window's backgrounds, which the arranger and the transport bar
/// cut their pieces from too). Null when LoadBitmapFile fails.
std::shared_ptr<const SkinPicture> LoadSharedBitmapFile(const std::string& name, bool relativeToProgram);

}  // namespace vistrel
