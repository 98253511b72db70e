#pragma once
// Beat markers: the markers named "Beat" of a wave project. The beat
// analysis of a whole project writes them, a resample or stretch rebuilds
// them at the scaled positions (audio/BeatCursors.h), and the beat-slice
// stretch of a project cuts its slices at them. Here: making them, the
// plausibility tests that decide whether a project's markers can drive a
// stretch, copying their positions into the global core's source beat list,
// and saving and restoring them around a stretch.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// Samples of the longest source the plausibility test accepts (100 minutes
/// at 44100 Hz).
constexpr int32_t kMaxPlausibleSource = 264600000;

/// A new marker named `name` at `position` of `project`; null on failure.
PlayListEntry* AddNamedMarker(int32_t position, const char* name, ProjektInfo* project);
/// A "Beat" marker at `position` of the global core's destination project.
PlayListEntry* AddBeatMarker(int32_t position);

/// 1 when the markers of `destination` look like beats of `source`: no gap
/// above 50000 samples between markers above 0 (before the source's end),
/// and in every 100000-sample window more than 1 (with `strict`, more than
/// 2) and at most 15 markers; a source above 100 minutes fails.
int32_t BeatMarkersPlausible(const ProjektInfo* source, const ProjektInfo* destination, int32_t strict);

/// 1 when the global core can stretch by its destination's markers: always
/// for the grain mode; for beat slices when a marker above 0 exists and no
/// gap exceeds 100000 samples.
int32_t BeatMarkersUsableForStretch();

/// Fills the global core's source beat list from the destination's markers
/// (in list order, negative ones skipped, the first one at or beyond the
/// source length written as that length and ending the list; at most 15000
/// entries). 0 without markers or list, or when the markers end early.
int32_t CollectMarkerPositions();

/// Keeps every marker position of the global core's destination (at most
/// 100000); 0 without markers or with too many.
int32_t SaveMarkerPositions();

/// Removes the destination's markers within 0 .. source length and makes a
/// "Beat" marker at every saved position.
void RestoreBeatMarkers();

} // namespace vistrel
