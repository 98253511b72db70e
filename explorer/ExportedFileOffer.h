#pragma once
// What the program does with a file an export has just written: it offers
// the file on the clipboard to be copied elsewhere and shows its folder in
// the file manager, unless the user switched that off (bit 0x800 of the
// program setting word "Flags2").
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

/// The "Flags2" bit that keeps exported files from being offered.
constexpr int32_t kFlags2NoExportOffer = 0x800;

/// Puts the exported file at `path` on the clipboard (PutFileOnClipboard)
/// and shows its folder in the file manager, unless "Flags2" has
/// kFlags2NoExportOffer. Nothing for an empty path.
void OfferExportedFile(const std::string& path);

} // namespace vistrel
