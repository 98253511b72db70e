#pragma once
// The disc library's own model: discs with their movies (the program's
// slideshows), TV norm and type, chapter data (a menu text per chapter),
// and its way back into the program (the host callbacks and link).
//
// Thread: the user-interface thread.

#include "publishing/disclib/DiscLibraryAbi.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qldisc {

struct Disc {
    std::string name;
    int32_t tvNorm = 0; ///< 0 PAL, 1 NTSC
    int32_t type = kDiscTypeDvd;
    DiscHandle32 writer = 0;
    std::vector<void*> movies; ///< the program's slideshows, in disc order
    bool changed = false;
};

struct ChapterData {
    std::string menuText;
    /// The bytes the data was read from, written back as they were until the
    /// data is edited (also bytes this version cannot read).
    std::vector<uint8_t> loaded;
};

struct Library {
    DiscHostLink link {};
    DiscLibraryInit init {};
    bool initialised = false;
    std::string tempFolder;
    std::string workFolderList; ///< empty: work folders are not listed
    std::map<int32_t, Disc> discs;
    int32_t nextDisc = 1;
    std::map<uint32_t, ChapterData> chapters;
    uint32_t nextChapter = 1;
};

Library& Lib();
Disc* FindDisc(int32_t handle);
ChapterData* FindChapterData(uint32_t handle);

/// The object behind a program handle, or null.
void* Resolve(DiscHandle32 handle);
/// The program's callback `entry` as `F`, or null.
template <class F> F Callback(int entry)
{
    auto* table = static_cast<const DiscHostCallbacks*>(Resolve(Lib().init.callbacks));
    if (!table || entry < 1 || entry > 20)
        return nullptr;
    return reinterpret_cast<F>(Resolve(table->entries[entry - 1]));
}

/// What the program tells of a movie: title, chapter count, length in s.
struct MovieFacts {
    std::string title;
    int32_t chapters = 0;
    double seconds = 0.0;
};
bool QueryMovie(void* project, MovieFacts& facts);
/// The chapter's name, start and length in seconds, and data handle.
struct ChapterFacts {
    std::string name;
    double start = 0.0;
    double length = 0.0;
    uint32_t data = 0;
};
bool QueryChapter(void* project, int32_t index, ChapterFacts& facts);
double SecondsOf(const DiscTime& time);

/// The chapter data bytes ("mcin"): "QLC1", a 32-bit length, UTF-8 text;
/// what was loaded, unchanged, until an edit.
std::vector<uint8_t> SerializeChapter(const ChapterData& data);
bool ParseChapter(const uint8_t* bytes, uint32_t size, ChapterData& data);

/// Disc project files (".dip").
bool SaveDiscFile(const Disc& disc, const std::string& path);
bool LoadDiscFile(Disc& disc, const std::string& path, const std::string& chosenPath);

} // namespace qldisc
