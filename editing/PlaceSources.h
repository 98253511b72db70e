#pragma once
// Placing a source project (a wave project, picture, video, title or visual
// effect) on a slideshow's tracks as objects: the core insertion of the
// engine's active source project, the insertion of a dropped or loaded
// source with its track choice, frame grid, tempo and storyboard layout, a
// video's soundtrack on the track below it, and the helpers that choose
// tracks and find the end of a run of tracks.
//
// Positions are samples of the slideshow's timeline, or the end mark
// kEndMark (behind the last object). On a storyboard row a position is a
// cell index.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// The position that means behind the last object in every insertion call.
constexpr int32_t kEndMark = INT32_MAX;

/// Insertion flags: redraw afterwards; recompute the slideshow length after
/// each object; -1 asks for everything.
constexpr int32_t kInsertRedraw = 0x1;
constexpr int32_t kInsertUpdateLength = 0x2;
constexpr int32_t kInsertAll = -1;
/// Options of InsertActiveSourceAt: do not redraw.
constexpr int32_t kPlaceNoRedraw = 0x1;

/// The run-time option word and its bit that lets an object follow a
/// different sample rate of its source (on from start-up; the audio capture
/// dialog switches it).
constexpr int32_t kRunTimeFollowSourceRate = 0x800;
int32_t& RunTimeOptionWord();

/// Bits of "Flags" read here: video loops follow the slideshow tempo; no
/// automatic soundtrack for videos.
constexpr int32_t kFlagVideoLoopsFollowTempo = 0x200000;
constexpr int32_t kFlagNoVideoSoundtrack = 0x10000000;

/// The smallest group id from 1 to 59999 that no object of an open
/// slideshow carries as group id or previous group id; 0 when all are taken.
int32_t NewGroupId();

/// Makes one object per track of the engine's active source project on the
/// consecutive tracks from `track` of the slideshow (tracks beyond the last
/// are not made), at `position`, in front of objects starting at the same
/// position. Colours 0xffffff/0 take the source's own. `name` null: the
/// source's name; `text` the object's text (the file path). The last object
/// made, or null (reported: no slideshow, a track outside the slideshow, no
/// active source).
PlayListEntry* InsertSourceObject(ProjektInfo* slideshow, int32_t position, int32_t track,
    uint32_t secondColour, uint32_t firstColour, uint32_t objectFlags, const char* name, const char* text,
    int32_t insertionFlags);

/// Inserts the engine's active source project as a dropped or loaded file:
/// chooses the track by the kind of source, lets the first video set the
/// frame grid and the first sound the tempo, finds the position (the end of
/// the tracks for kEndMark; a cell index on a storyboard row) and places a
/// video's soundtrack on the track below. `text` is the file's path. Null
/// `slideshow`: the active project of the program (none exists without the
/// arranger; then null). The inserted object, or null (also for a source of
/// no length).
PlayListEntry* InsertActiveSourceAt(const char* text, int32_t track, int32_t position, ProjektInfo* slideshow,
    int32_t insertionFlags, uint32_t secondFlags, int32_t options);
/// Makes `source` the engine's active source project, then
/// InsertActiveSourceAt.
PlayListEntry* InsertProjektAt(ProjektInfo* source, const char* text, int32_t track, int32_t position,
    ProjektInfo* slideshow, int32_t insertionFlags, uint32_t secondFlags, int32_t options);

/// Cuts a video object and its soundtrack object to the shorter of the two
/// and groups them. 1, or 0 when an argument is missing; `end` (may be null)
/// receives the soundtrack's end.
int JoinAudioEntries(ProjektInfo* slideshow, PlayListEntry* video, PlayListEntry* audio, int32_t* end);

/// For `position` equal to kEndMark: the greatest end of the last object of
/// tracks track .. track + count - 1 (placeholders and `excluded` passed
/// over), on the grid, not before the marked range's start; 1. Otherwise 0
/// and nothing changes.
int GetTracksEndPosition(ProjektInfo* slideshow, int32_t view, int32_t* position, int32_t track,
    int32_t count, int32_t* length, const PlayListEntry* excluded);

/// Widens the visible track span of the first view so that `track` shows.
void EnsureTrackVisible(ProjektInfo* slideshow, int32_t track, int32_t ignored);

/// The tempo named by the folder of `source`: the last run of three decimal
/// digits in its directory part (the part behind the last separator is not
/// scanned); `defaultTempo` when there is none.
double TempoFromFolderName(const ProjektInfo* source, double defaultTempo);
double TempoFromFolderName(std::string_view folder, double defaultTempo);

/// Whether objects of the source get the loop flag.
bool SourceLoops(const ProjektInfo* source);
/// Objects of the slideshow whose source's first track is video exactly
/// (0x10); 0 for anything but a slideshow.
int32_t CountVideoObjects(const ProjektInfo* slideshow);
/// Objects of the slideshow whose source is sound (0x23).
int32_t CountAudioObjects(const ProjektInfo* slideshow);
/// Whether the source's folder, or the path, contains the slide folder or
/// the border folder, compared in lower case.
bool IsInSlideFolder(const ProjektInfo* source);
bool IsInBorderFolder(std::string_view path);
/// Whether `path` begins with the slide folder (without case, over the
/// folder's length less one; a folder shorter than 2 or not shorter than 260
/// characters never matches).
bool PathInSlideFolder(std::string_view path);

/// Storyboard mode: display-type flag 0x100, or arranger mode 2 or 3.
bool IsStoryboardMode(const ProjektInfo* slideshow);
/// Row 0 of a slideshow shown in the storyboard layout.
bool IsStoryboardRow(int32_t row, const ProjektInfo* slideshow);

/// Track choice by the kind of source, the border folder and the file type.
void ClampTrackForSampleFlags(const ProjektInfo* slideshow, int32_t* track, int32_t sampleFlags);
void StoryboardBorderTrack(const ProjektInfo* slideshow, int32_t* track, bool isBorder);
void ChooseTrackForFileType(const ProjektInfo* slideshow, int32_t* track, int32_t typeId);
int32_t DefaultTrackForFile(const std::string& path);

/// Places an object that lies on no track at storyboard cell `index` of
/// `track`, with `attached` (may be null) on the track below: both move to
/// the cell's time, the later cells of both tracks move on by the slide's
/// length.
void MoveStoryboardObject(
    PlayListEntry* object, PlayListEntry* attached, ProjektInfo* slideshow, int32_t track, int32_t index);

} // namespace vistrel
