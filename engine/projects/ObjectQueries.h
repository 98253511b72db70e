#pragma once
// Queries that find the slideshow, track or object holding something, and the
// ends and lengths derived from the objects. Walks without locks over the
// engine's slideshow list, the tracks and their play lists; null or -1 when
// nothing is found.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// The object's balance as the mixer and the arranger use it: the stored
/// value may be anything a file held, so a value that is no number counts as
/// the centre and the range is kept to -1..1.
float EntryBalance(const PlayListEntry& entry);

/// The kind of an object's source: the sample flags of its source track, 0
/// without one.
int32_t EntrySourceKind(const PlayListEntry* entry);

/// The open slideshow holding the object; with the track through `track`
/// (set to null first; may itself be null).
ProjektInfo* FindProjektOfEntry(const PlayListEntry* entry);
ProjektInfo* FindProjektAndTrackOfEntry(const PlayListEntry* entry, SampleInfo** track);
/// The open slideshow holding the track.
ProjektInfo* FindProjektOfTrack(const SampleInfo* track);
/// True when an object on any track of the project comes from a Windows
/// Media file (".wma", ".wmv" or ".asf"; the object flag kEntryWindowsMedia).
bool ProjectHasWindowsMediaObject(const ProjektInfo* project);
/// The track of any open slideshow, or of `project`, holding the object.
SampleInfo* FindTrackOfEntry(const PlayListEntry* entry);
SampleInfo* FindTrackOfEntryIn(const ProjektInfo* project, const PlayListEntry* entry);
/// Zero-based number of the track holding the object, or of the track; -1.
int32_t GetEntryTrackNum(const ProjektInfo* project, const PlayListEntry* entry);
int32_t GetTrackNum(const ProjektInfo* project, const SampleInfo* track);
/// The track's number among the tracks whose current view has a positive
/// height; -1 when it is not among them.
int32_t GetVisibleTrackNum(const ProjektInfo* project, const SampleInfo* track);

/// View records: the 18 words of a track's view. The current view of the
/// first visible track of the current view (null when that track does not
/// exist); the current view of `track`; the first view of track `n` (null for
/// n outside 0 to track count - 1).
int32_t* GetCurrentTrackView(ProjektInfo* project);
int32_t* GetTrackViewOf(const ProjektInfo* project, SampleInfo* track);
int32_t* GetTrackView(ProjektInfo* project, int32_t n);

/// The last object of track `n`.
PlayListEntry* GetLastEntryOfTrack(const ProjektInfo* project, int32_t n);
/// The end of the track's last object, passing over placeholders at the end;
/// 0 for an empty or null track (or a track number beyond the last).
int32_t GetTrackEnd(const SampleInfo* track);
int32_t GetTrackEndAt(const ProjektInfo* project, int32_t n);
/// For a slideshow the greatest end of any object, or the stored length when
/// it has none; for other projects the stored length; 44100 for null.
int32_t GetProjektLength(const ProjektInfo* project);
/// The number of objects on all tracks of a slideshow, placeholders not
/// counted; 0 for other projects and null.
int32_t CountProjektObjects(const ProjektInfo* project);
/// The object of track `n` whose end lies nearest to `position`, searching
/// from the first object and stopping as soon as the distance no longer falls.
PlayListEntry* FindEntryNearEnd(const ProjektInfo* project, int32_t n, int32_t position);

/// The first object in track order whose source is audio (0x23); video
/// (0x10); video or picture (0x2010); video, picture or title (0x12010).
PlayListEntry* FindFirstAudioEntry(const ProjektInfo* project);
PlayListEntry* FindFirstVideoEntry(const ProjektInfo* project);
PlayListEntry* FindFirstVideoOrPictureEntry(const ProjektInfo* project);
PlayListEntry* FindFirstVisualEntry(const ProjektInfo* project);

/// For a video object on `track`: the object of the next track with the same
/// non-zero group id whose source is audio.
PlayListEntry* FindGroupAudioEntry(const PlayListEntry* video, const SampleInfo* track);
/// For an audio object on `track`: the object of the track before with the
/// same non-zero group id, a video source and the same start and end.
PlayListEntry* FindGroupVideoEntry(const PlayListEntry* audio, const SampleInfo* track);
/// For a video or picture object on `track`: an object whose source kind
/// meets `kindMask` and whose start lies in [start, display end), searched on
/// the next three tracks; when the mask holds an audio kind (0x2b), only on
/// the second track after, passing over the object's group audio partner.
PlayListEntry* FindEntryStartingUnder(const PlayListEntry* entry, const SampleInfo* track, int32_t kindMask);
/// True when an object of the track has a video, picture or title source
/// (0x16010), or an audio object has a group video partner on the track
/// before.
bool TrackHasVisualOrLinkedEntry(const SampleInfo* track);

} // namespace vistrel
