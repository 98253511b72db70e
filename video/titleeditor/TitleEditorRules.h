#pragma once
// The rules of the title editor that need no window: the object name made
// from the title's lines, the title length in whole seconds and how a new
// length moves the title's end, and the state kept for Cancel.
// Thread: the user-interface thread.

#include "video/titles/TitleRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

struct PlayListEntry;

/// Characters kept of the name made from the text (the object's name field
/// then keeps 29 of them).
constexpr int kTitleNameCharacters = 30;

/// The object name made from the title's lines (UTF-8, without their line
/// breaks): in each line the characters below 32, 127 and 255 become
/// spaces and the line is trimmed; the first line that is not empty gives
/// the name, cut to its first 30 characters and trimmed again at the right.
/// Empty when no line has a visible character.
std::string MakeTitleName(const std::vector<std::string>& lines);

/// The length of `object` in whole seconds at `rate`, rounded up:
/// (length - 1) / rate + 1; 0 for a length of 0 or less (or no rate).
int32_t TitleLengthSeconds(const PlayListEntry& object, int32_t rate);

/// The most seconds the title may last at `rate` so that both its end
/// (start + seconds x rate) and its source end (source start + seconds x
/// rate) stay within 32 bits; at least 1.
int32_t MaxTitleSeconds(const PlayListEntry& object, int32_t rate);

/// `seconds` brought into 1 .. MaxTitleSeconds.
int32_t ClampTitleSeconds(int64_t seconds, const PlayListEntry& object, int32_t rate);

/// Gives the title the length `seconds` (clamped as above): its end and its
/// source end move by the same amount, computed in 64 bits.
void SetTitleLengthSeconds(PlayListEntry& object, int64_t seconds, int32_t rate);

/// What Cancel puts back: the object's start and length, its layout word and
/// effect-flags word, and a copy of the title record with its text.
struct TitleEditorSavedState {
    bool hasRecord = false;
    int32_t start = 0;
    int32_t length = 0;
    int32_t layoutWord = 0;
    uint32_t effectFlags = 0;
    TitleRecord record;
};

TitleEditorSavedState SaveTitleEditorState(const PlayListEntry& object);

/// Puts the saved words back; with a saved record also the start, the end
/// (start + saved length), the source end (source start + saved length)
/// and the whole record with its text.
void RestoreTitleEditorState(PlayListEntry& object, const TitleEditorSavedState& state);

} // namespace vistrel
