#pragma once
// Arrangement objects: the speed factor, text, kind of source, selection
// stash, unique object ids, cue position and the creation defaults of the
// effect parameters. The record is PlayListEntry (engine/projects/PlayListEntry.h);
// CreatePlayListEntry and FreePlayListEntry make and free them
// (engine/projects/ObjectRecords.h).
//
// Thread: the user-interface thread; walks take no lock.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// Speed limits of SetEntrySpeed, both allowed.
constexpr double kMinEntrySpeed = 0.5;
constexpr double kMaxEntrySpeed = 2.0;

/// The object's speed, 1.0 for null.
double GetEntrySpeed(const PlayListEntry* entry);

/// `frames` at `speed` (frames / speed), exact where the quotient is a whole
/// number however the speed's binary fraction rounds, else cut to the frame
/// below; `frames` itself for a speed not above 0.
int32_t FramesAtSpeed(int64_t frames, double speed);

/// Stores `speed` when the object exists and 0.5 <= speed <= 2.0 (else false
/// and nothing changes). After storing, true only when the object has a
/// stretch kind, no stretch engine yet, and a speed other than 1.0: the
/// caller then has an engine to make.
bool SetEntrySpeed(PlayListEntry* entry, double speed);

/// The speed plus and minus 0.000001 into `greatest` and `least` (either may
/// be null); for an audio source (sample flags 0x23) clamped to at most 2.0
/// and at least 0.5. False for a null object.
bool GetEntrySpeedLimits(const PlayListEntry* entry, double* greatest, double* least);

/// Recomputes the speed-dependent positions of `object` from its unstretched
/// ones and its speed. Unless `snap` is set in the SMPTE time unit, loop and
/// source positions become the unstretched ones / speed (truncated) and the
/// end follows; outside the SMPTE unit that is all. In the SMPTE unit the
/// positions are then laid on the time grid and the object is fitted to its
/// source; a speed at which the source runs out before the source end is
/// lowered by 0.000001 (or, at the least speed of an audio source, the end
/// steps back). Nothing for null arguments.
void ApplyEntrySpeed(ProjektInfo* project, PlayListEntry* object, bool snap);

/// The object's end after a speed change: its end, or with `newSourceStart`
/// other than -1 the end the unstretched source end gives from that source
/// start. At a speed other than 1 that end moves onto the time grid when the
/// grid end still lies strictly within the lengths the speed limits allow.
/// 0 for null arguments.
int32_t SnapEntryEnd(const ProjektInfo* project, const PlayListEntry* object, int32_t newSourceStart);

/// Copies the text into the object's text field, at most 259 bytes cut on a
/// character boundary; null or empty empties the field. Nothing for a null
/// object.
void SetEntryText(PlayListEntry* entry, const char* text);

/// True for a null project, a project whose sample flags hold a picture,
/// visual-effect or title kind (0x16000), and a video wave project whose
/// stream is a still picture: sources without a length of their own.
bool IsSpecialSourceProjekt(const ProjektInfo* project);

/// The colours new objects of the source `project` get, into `first` and
/// `second`: its stored object colours, or, while its first one is -1 (not
/// set), 0x6e0000 and the colour of the name of the media file loaded last.
/// A first track of a video, picture or visual-effect kind replaces the
/// second colour with 0x323232, 0x373737 or 0xfaa092 (the last matching kind
/// wins). False when any argument is null.
bool GetProjektObjectColors(const ProjektInfo* project, uint32_t* first, uint32_t* second);

/// The first chapter marker (kind 6) of the project that carries the
/// object's id; null when there is none or either is null.
PlayListEntry* FindChapterMarkerOfObject(const ProjektInfo* project, const PlayListEntry* entry);
/// The number of chapter markers (kind 6) of a slideshow; 0 for other
/// projects and null.
int32_t CountChapterMarkers(const ProjektInfo* project);

/// True when the path ends in ".wma", ".wmv" or ".asf" (any case).
bool IsWindowsMediaFile(const char* path);

/// Moves the selected flag of every object of the project to the stash flag
/// 0x400 (clearing 0x1); RestoreSelection clears 0x1 everywhere and sets it
/// again where 0x400 is set, clearing 0x400. Nothing for null.
void StashSelection(ProjektInfo* project);
void RestoreSelection(ProjektInfo* project);

/// The smallest id from 1 to 59999 that no object and no marker of any open
/// slideshow carries; 0 when all are taken.
int32_t NewUniqueObjectId();

/// True when a marker or an object of the project carries `id`; false for a
/// null project.
bool ProjektUsesObjectId(const ProjektInfo* project, int32_t id);

/// Where the object is heard to begin: with object flag 0x100 the end of the
/// previous object (the object's start when it is the first); otherwise start
/// + fade-in. -1 for null.
int32_t GetObjectCuePosition(const PlayListEntry* entry);

/// 1 when the object is not attached to its neighbours (second flag word bit
/// 0x10000 clear), 0 when attached or null.
int IsNotAttached(const PlayListEntry* entry);

/// The project's has-file-name field (0 for null); the setter gives the
/// value it set (0 for null).
int32_t GetHasFileName(const ProjektInfo* project);
int32_t SetProjektHasFileName(ProjektInfo* project, int32_t value);

/// Removes `entry` from `track` and frees it: under the engine lock the
/// object is unlinked (the track's object count falls by 1), the track is
/// flagged for redrawing, the object's source track is unlocked
/// (UnLockSample) and the record given back (FreePlayListEntry). Nothing
/// when either is null.
void RemoveObjectFromTrack(SampleInfo* track, PlayListEntry* entry);

} // namespace vistrel
