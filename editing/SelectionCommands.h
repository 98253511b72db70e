#pragma once
// Commands of the document on the selected objects or on one current
// object: duplicating, splitting at a marker, the own-stretch switch, the
// fade toggle, the pair positions of audio objects, the pitch step, the
// stereo split test and the length of a picture's subtitle.
//
// Every command that changes what the project file holds raises the
// project's change counter, so that closing asks before it is lost.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// The focus object, else the first selected object; null for no project.
PlayListEntry* GetCurrentObject(const ProjektInfo* project);
/// The greatest end - start over the selected objects; 0 when none.
int32_t LongestSelectedLength(const ProjektInfo* project);

/// A copy of `object` moved by `offset`, inserted into `track` in start
/// order; the copy carries kEntryNewCopy. False when no record is left.
bool DuplicateObject(SampleInfo* track, PlayListEntry* object, int32_t offset);
/// "Duplicate objects": every selected object is copied one fifth of the
/// longest selected length later; the copies become the selection. 1 when
/// done, 0 without a selection or when a copy failed.
int DuplicateSelectedObjects(ProjektInfo* project);

/// Splits the selected objects that span the start (33470) or end (33471)
/// of the marked range.
void SplitSelectedAtStart(ProjektInfo* project);
void SplitSelectedAtEnd(ProjektInfo* project);
/// Enabled state of 33470 and 33471: a selected object has start <
/// position < end.
bool CanSplitSelectedAt(const ProjektInfo* project, int32_t position);

/// Own-stretch switch (33398): the first selected object decides.
void ToggleOwnStretch(ProjektInfo* project);
bool IsOwnStretchChecked(const ProjektInfo* project);

/// "Fade in and out" (33530) on the focus object.
void ToggleObjectFades(ProjektInfo* project);
bool IsObjectFadesChecked(const ProjektInfo* project);

/// The pair position of an audio object: the first of its four floats,
/// which the project file stores with the object.
float& PairPosition(PlayListEntry& object);
/// 33556..33560: the pair positions of the selected audio objects by the
/// parity of their track. The track count; 0 for anything but a slideshow.
int32_t SetPairPositions(ProjektInfo* project, uint32_t id);

/// The object whose source the stereo split of a slideshow takes: the
/// first selected object whose source track has two channels.
PlayListEntry* FirstSelectedStereoObject(const ProjektInfo* project);
/// Update rule of 33589.
bool CanSplitStereo(const ProjektInfo* project);

/// The pitch step in the stretch mouse mode (33592 +1, 33593 -1), bounded
/// to -12..+12 semitones.
void StepPitch(ProjektInfo* project, int32_t step);

/// Seconds a subtitle stays: 4 x extent / size, at least 4, where the size
/// is the title's text size (its value at offset 52 with bit 0x10 of the
/// title flags, else at 56) and the extent the picture's width (bit set) or
/// height; a size of 0 or less gives the 4 seconds.
int32_t SubtitleSeconds(int32_t titleFlags, int32_t titleSize, int32_t pictureExtent);
/// Gives the subtitle its length (`seconds` at `rate`, or the picture's end
/// with title flags 0) and lengthens the picture object to it when it is
/// shorter.
void FitSubtitleLength(PlayListEntry& picture, PlayListEntry& subtitle, int32_t titleFlags, int32_t seconds,
    int32_t rate);

} // namespace vistrel
