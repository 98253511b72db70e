#pragma once
// User transition files ".trp": a RIFF form "PRDL" with the slideshow header
// "trns" (40 bytes), transition records "trni" (304 bytes) and, after a
// plug-in transition, the "vfx " settings of its effect object.
//
// A file names transition files by path; only paths inside the transition
// folder are taken (CTransitionInfo::SetKind), so a transition file from
// anywhere never makes the program load code from elsewhere.
// Thread: the user-interface thread.

#include "video/transitions/TransitionInfo.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vistrel {

constexpr int32_t kTransitionRecordFileBytes = 304;

/// One chunk of a transition file in file order.
struct TransitionFileItem {
    enum Kind { Header, Record, VisualEffect } kind = Header;
    double frameRate = 0; ///< Header: the frame rate of the file's slideshow
    TransitionRecord record; ///< Record
    std::vector<uint8_t> data; ///< VisualEffect: the chunk's bytes
};

/// The chunks of a transition file held in `bytes`, in file order; false
/// when the bytes are not a RIFF form "PRDL" or a chunk runs past the end
/// of the form (the items read so far are kept).
bool ParseTransitionFile(std::span<const uint8_t> bytes, std::vector<TransitionFileItem>& items);
/// A "trni" record from at most 304 bytes over the reader's defaults.
TransitionRecord LoadTransitionRecord(std::span<const uint8_t> bytes);
/// The 304 bytes of a record.
void StoreTransitionRecord(const TransitionRecord& record, uint8_t* bytes);

/// Applies the transition file at `path` to `object` of `slideshow`: each
/// record becomes a description (the stored-record constructor) applied with
/// its own length and a redraw; a "vfx " chunk gives the effect object that
/// follows the object its plug-in settings. 1, or 0 when the file cannot be
/// read or a transition cannot be applied (what was applied stays).
int ReadTransitionFile(ProjektInfo* slideshow, PlayListEntry* object, const std::string& path);
/// Writes the transition that lies at `object` to `path`. 1, or 0.
int WriteTransitionFile(ProjektInfo* slideshow, PlayListEntry* object, const std::string& path);

} // namespace vistrel
