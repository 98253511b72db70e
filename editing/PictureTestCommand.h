#pragma once
// The picture test command (33609): the user picks a file, which is read
// whole, decoded as a JPEG picture and shown in the video monitor. A file
// that cannot be read or is no JPEG picture is reported.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

class CRud4Doc;
struct ProjektInfo;

/// Message of a file that is no JPEG picture.
inline constexpr const char* kNoJpegPicture = "The file is not a JPEG picture.";

void PictureTestCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);

} // namespace vistrel
