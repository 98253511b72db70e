#pragma once
// Chapters of a slideshow on a disc: one chapter marker (kind 6) per object
// of the first track, kept at the object's cue position and tied to it by
// the object's id, each carrying the library's chapter data (its menu text
// and the like), which the slideshow file keeps in "mcin" chunks.
//
// Thread: the user-interface thread.

#include "publishing/disclib/DiscLibraryAbi.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vistrel {

struct ProjektInfo;
struct PlayListEntry;

/// Brings the chapter markers in line with the first track's objects and
/// gives every chapter marker its chapter data. 1, or 0 for a project that
/// is not a slideshow.
int UpdateDiscChapters(ProjektInfo* project);
/// UpdateDiscChapters for every open slideshow.
void UpdateAllDiscChapters();
/// The n-th chapter marker (from 0, in list order): 0 and the marker; 4 when
/// not a slideshow or there are fewer markers than chapters asked; 5 when n
/// exceeds the number of markers.
int FindChapter(const ProjektInfo* project, int32_t n, PlayListEntry** marker);
/// Gives a chapter marker without data its data; 1 when it has data
/// afterwards or is no chapter marker, 0 when the library cannot make it.
int CreateChapterData(ProjektInfo* project, PlayListEntry* marker);
/// The library's handle of the marker's chapter data, 0 when it has none.
uint32_t ChapterDataHandle(const PlayListEntry* marker);

/// The chapter data link an object or marker holds when its data came from
/// the library: the library's handle.
struct DiscChapterLink {
    uint32_t tag = kTag;
    uint32_t handle = 0;
    static constexpr uint32_t kTag = 0x48434c51; // "QLCH"
};
DiscChapterLink* AsDiscChapterLink(void* pointer);
const DiscChapterLink* AsDiscChapterLink(const void* pointer);

/// SaveChapterData into bytes; false when the library refused.
bool SaveDiscChapterData(uint32_t handle, std::vector<uint8_t>& bytes);
/// LoadChapterData from the bytes of a "mcin" chunk; false when refused.
bool LoadDiscChapterData(uint32_t handle, std::span<const uint8_t> bytes);

/// Registers the chapter data handling with the engine (while the library
/// is loaded chapter data lives in the library).
void RegisterDiscChapterService();
void UnregisterDiscChapterService();

} // namespace vistrel
