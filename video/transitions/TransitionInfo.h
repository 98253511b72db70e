#pragma once
// One transition of a slideshow track: what lies between two neighbouring
// objects, before the first one (the intro) or after the last one. The
// engine keeps no transition record: a transition is the state of the
// objects themselves (fade-out of the left object, fade-in of the right one,
// how far the right one overlaps the left one) and, for file transitions,
// an attached transition object lying over the overlap. A CTransitionInfo is
// read from that state, edited and written back.
//
// Descriptions are short-lived locals, one per operation; each scans the
// matte files anew. They take no undo copy; their commands do.
// Thread: the user-interface thread.

#include "video/transitions/TransitionFolder.h"

#include <cstdint>
#include <string>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// Kinds of a transition.
constexpr int32_t kTransitionCut = 0;
constexpr int32_t kTransitionFadeIn = 1;
constexpr int32_t kTransitionFadeOut = 2;
constexpr int32_t kTransitionCrossfade = 3;
constexpr int32_t kTransitionThroughBlack = 4;
constexpr int32_t kTransitionPlugIn = 5;
constexpr int32_t kTransitionMatte = 6;
constexpr int32_t kTransitionUser = 7;

/// The overlap that is not set: the kind's default is used.
constexpr int32_t kOverlapUnset = INT32_MIN;

/// Object flags the transitions own: the end overlaps the next object, the
/// start overlaps the previous one (first flag word).
constexpr uint32_t kEntryEndOverlaps = 0x80;
constexpr uint32_t kEntryStartOverlaps = 0x100;
/// Third flag word: the transition before the object (its intro) is meant,
/// not the one after it.
constexpr uint32_t kEntryIntroMarker = 0x80000000;
/// Fourth flag word: an alpha-matte transition object.
constexpr uint32_t kEntryMatteTransition = 0x40000000;

/// The stored transition record of a user transition file ("trni").
struct TransitionRecord {
    int32_t kind = kTransitionUser;
    double lengthMs = 0; ///< the largest double when not given
    double matteStartMs = 0;
    std::string path;
    double fadeInMs = 0; ///< the second part
    double fadeOutMs = 0; ///< the first part
};
/// The largest finite double: a record value that is not given.
constexpr double kRecordValueUnset = 1.7976931348623157e308;

class CTransitionInfo {
public:
    /// A reset description with its matte files scanned.
    CTransitionInfo();
    /// A description from a stored record of a user transition file and
    /// the frame rate of that file's slideshow header, for `project`.
    CTransitionInfo(const TransitionRecord& record, const ProjektInfo* project, double headerFrameRate);
    virtual ~CTransitionInfo() = default;

    void Reset();
    bool SetKind(int32_t kind, const std::string& path);
    bool SetFromMenuIndex(int32_t index);
    bool ReadFromObject(PlayListEntry* object);
    bool ReadBetween(PlayListEntry* left, PlayListEntry* right, PlayListEntry* attached);
    bool IsSameAs(const CTransitionInfo& other) const;
    bool IsUserFile();
    bool BuildName();
    bool ReadPathFromObject(const PlayListEntry* attached);
    bool FindFileIndex();

    int32_t DefaultFadeLength(const ProjektInfo* project) const;
    int32_t DefaultOverlap(const ProjektInfo* project);
    int32_t DefaultLength(const ProjektInfo* project);
    int32_t GetLength(const ProjektInfo* project);
    int32_t MaxLength(ProjektInfo* project, PlayListEntry* object);
    int32_t ClampLength(ProjektInfo* project, PlayListEntry* object, int32_t requested, bool& keepOwn);

    bool ApplyToObject(PlayListEntry* object, int32_t requested, bool redraw);
    bool ApplyAsIntro(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, int32_t length, bool keepOwn);
    bool ApplyBetween(ProjektInfo* project, PlayListEntry* left, PlayListEntry* right, int32_t length, bool keepOwn);
    bool ApplyAtEnd(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, int32_t length, bool keepOwn);

    int32_t kind = kTransitionUser;
    int32_t fadeOutLength = -1;
    int32_t fadeInLength = -1;
    int32_t overlap = kOverlapUnset;
    int32_t matteOffset = 0;
    int32_t matteLength = -1;
    std::string name;
    std::string path;
    int32_t fileIndex = -1;
    int32_t fileOrigin = 2;
    CAlphaFilesList matteFiles;
    int32_t appliedAsIntro = 0;

private:
    int32_t MatteLength(const ProjektInfo* project);
};

/// The room for a transition at `object`: its length less the transitions
/// at its two ends (and the same for the next object), less the minimum
/// object length; 0 when that leaves no more than the minimum.
int32_t MaxTransitionLength(ProjektInfo* project, PlayListEntry* object);

/// True for a transition object lying over the overlap of its neighbours.
bool IsAttachedTransition(const PlayListEntry* object);
/// The attached transition object over the overlap of `left` and `right`
/// (either may be null) playing `path`, made or refitted; null on failure.
PlayListEntry* MakeTransitionObject(PlayListEntry* left, PlayListEntry* right, int32_t matteOffset, int32_t length,
    const std::string& path);
/// Loads `path` as a source and inserts it on `trackNumber` at `start`.
PlayListEntry* InsertTransitionObject(ProjektInfo* project, int32_t start, int32_t matteOffset, int32_t length,
    int32_t trackNumber, const std::string& path);
/// Moves `object` (with its group's audio object and its twin on the
/// second track) by `distance` samples; on the first track every object
/// after it moves along.
bool MoveObjectBy(ProjektInfo* project, PlayListEntry* object, int32_t distance);
/// The object on track `trackIndex` that starts and ends where `object`
/// does (within one sample), or null.
PlayListEntry* FindTwinObjectOnTrack(ProjektInfo* project, const PlayListEntry* object, int32_t trackIndex);
/// The index of `track` in `project`, or -1.
int32_t TrackIndexOf(const ProjektInfo* project, const SampleInfo* track);
/// The smallest length an object keeps: 100 samples, snapped up to the
/// project's frame grid.
int32_t MinimumObjectLength(const ProjektInfo* project);

} // namespace vistrel
