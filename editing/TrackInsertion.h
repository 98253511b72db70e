#pragma once
// Adding and removing whole tracks of a project: "Add track", the track
// count of the slideshow properties and object placing add tracks made like
// an existing one; removal deletes the marked tracks or the marked range on
// them. After each change mono tracks are arranged in left/right pairs, the
// solo state is recomputed and the mixer's track controls are rebuilt. A
// project holds at most MaxTracks() (8) tracks.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

/// Adds up to `count` tracks (never beyond 8): with `append` at the end, with
/// `atTop` one (stereo) or two (mono) at the head, otherwise copies of the
/// marked tracks behind them (`copyObjects` copies their objects too).
/// Views follow; with `undo` an undo copy. 1, or 0 when no track was added
/// (the limit) or one could not be made.
int32_t InsertTracks(ProjektInfo* project, bool copyObjects, bool append, bool atTop, bool undo, int32_t count);
/// Removes the marked tracks (`removeTracks`), or deletes the marked range
/// from them (closing the gap with `closeGap`; the length shrinks only when
/// every track was marked). With `undo` an undo copy. 1.
int32_t RemoveTracks(ProjektInfo* project, bool removeTracks, bool closeGap, bool undo);
/// A new unlinked track like `model` (length, bits, sample flags, label),
/// at the project's rate with the default mixer settings; a file-backed
/// track gets the file of track number `index`. Null when it cannot be made.
SampleInfo* NewTrackLike(ProjektInfo* project, const SampleInfo* model, int32_t index);
/// Mono tracks in pairs: an odd count of mono tracks gets one more, and the
/// tracks are flagged left, right, left, ...; then the solo muting is
/// recomputed.
void NormalizeTrackLayout(ProjektInfo* project);
/// DeleteTrackRange on one track of the project.
void DeleteTrackRangeAt(ProjektInfo* project, SampleInfo* track, int32_t from, int32_t to, bool close);

} // namespace vistrel
