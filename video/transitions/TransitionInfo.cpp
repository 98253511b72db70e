/*
 * Describes one transition by kind, file and lengths in samples, filled from the objects of a
 * track, a menu position, a path or a stored record. BuildName goes from a file index to path and
 * name, FindFileIndex from a path back to the index, so the three stay in step. SetKind,
 * SetFromMenuIndex and ReadBetween reset the description and return false when they cannot
 * complete it. The length methods then use the kind's default while the overlap is unset, and
 * ClampLength cuts a request to the room that the neighbouring objects and their transitions
 * leave.
 */
#include "video/transitions/TransitionInfo.h"

#include "editing/Snapping.h"
#include "editing/TimeFormats.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/MediaService.h"
#include "engine/wave/SoundImport.h"
#include "imaging/VideoProjects.h"
#include "video/RenderServices.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <strings.h>

namespace vistrel {

namespace {

    constexpr int32_t kDefaultRate = 44100;

    // Also covers a null project and a rate that is not set, so the default lengths never come out
    // as zero for lack of a rate.
    int32_t RateOf(const ProjektInfo* project) { return project && project->rate > 0 ? project->rate : kDefaultRate; }

    // 0 without an object or a track, so callers can test flags without a null check of their own.
    int32_t InfoSourceFlags(const PlayListEntry* object)
    {
        return object && object->sourceTrack ? object->sourceTrack->sampleFlags : 0;
    }

    PlayListEntry* InfoRawNext(const PlayListEntry* object)
    {
        return object ? AsEntry(NextNode(&object->node)) : nullptr;
    }
    PlayListEntry* InfoRawPrev(const PlayListEntry* object)
    {
        return object ? AsEntry(PrevNode(&object->node)) : nullptr;
    }

    std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

    // Rounds up, so a part of a sample counts as a whole one: without a project, 10.01 ms is
    // 441.441 samples and becomes 442.
    int32_t MsToSamplesUp(const ProjektInfo* project, double ms)
    {
        double const samples = project ? ProjektMsToSamples(project, ms) : ms * kDefaultRate / 1000.0;
        return RoundToLong(samples, kRoundUp);
    }

    // The attached object is a plug-in or matte transition object: its kind,
    // or -1.
    int32_t AttachedKind(const PlayListEntry* attached, const PlayListEntry* right)
    {
        if (InfoSourceFlags(attached) & kSampleVisualEffect)
            return kTransitionPlugIn;
        // The matte flag is looked for on the right object first, then on the attached one. A null
        // object has source flags 0, so the test stops before flags4 is read.
        const PlayListEntry* matte = right ? right : attached;
        if ((InfoSourceFlags(matte) & kSampleVideo) && (matte->flags4 & kEntryMatteTransition))
            return kTransitionMatte;
        if ((InfoSourceFlags(attached) & kSampleVideo) && (attached->flags4 & kEntryMatteTransition))
            return kTransitionMatte;
        return -1;
    }

} // namespace

bool IsAttachedTransition(const PlayListEntry* object) { return object && (object->flags2 & kEntryAttached); }

CTransitionInfo::CTransitionInfo()
{
    Reset();
    // SetKind and BuildName look mattes up in this list. Reset leaves it alone, so one scan serves
    // the description for its whole life.
    matteFiles.Scan();
}

void CTransitionInfo::Reset()
{
    kind = kTransitionUser;
    fadeOutLength = -1;
    fadeInLength = -1;
    overlap = kOverlapUnset;
    matteOffset = 0;
    // Below zero means not measured yet; MatteLength then asks the file.
    matteLength = -1;
    name.clear();
    path.clear();
    fileIndex = -1;
    // 2 means undecided. IsUserFile turns it into 0 for a user transition file or 1 for the other
    // kinds.
    fileOrigin = 2;
    appliedAsIntro = 0;
}

// The file is ignored for the built-in kinds. Otherwise the file's type outranks the kind asked
// for: a media file becomes a matte and a plug-in file a plug-in, whatever newKind says.
bool CTransitionInfo::SetKind(int32_t newKind, const std::string& file)
{
    Reset();
    kind = newKind;
    if (newKind >= kTransitionCut && newKind <= kTransitionThroughBlack) {
        fileOrigin = 1;
        if (BuildName())
            return true;
        Reset();
        return false;
    }
    // A file transition runs the file's code (plug-ins) or plays it: only
    // files of the transition folder count, whatever a transition file or a
    // drop names.
    if (file.empty() || !LiesInTransitionFolderTree(file)) {
        Reset();
        return false;
    }
    switch (GetFileTypeId(file)) {
    case kFileTypeMedia:
        kind = kTransitionMatte;
        fileOrigin = 1;
        break;
    case kFileTypeVideoEffectPlugIn:
        kind = kTransitionPlugIn;
        fileOrigin = 1;
        break;
    case kFileTypeTransition:
        fileOrigin = 0;
        break;
    default:
        Reset();
        return false;
    }
    path = file;
    name = Stem(file);
    // The file must also appear in the listing of its kind. A plug-in in a sub-folder passes the
    // tree test above but fails here, because the plug-in and user listings cover the transition
    // folder itself only. The comparison is by text, so the path has to be spelled as folder, "/"
    // and name.
    if (!FindFileIndex()) {
        Reset();
        return false;
    }
    return true;
}

// Positions run cut, crossfade, through black, then plug-ins, user files and mattes. With P = 2, U
// = 3 and M = 4, plug-ins take 3 to 4, user files 5 to 7 and mattes 8 to 11, so index 6 is user
// file 1; an index outside these ranges means a cut. The folder is listed again here, so its
// contents must be the same as when the menu was built.
bool CTransitionInfo::SetFromMenuIndex(int32_t index)
{
    Reset();
    int32_t const P = CountPlugInTransitions();
    int32_t const U = CountUserTransitions();
    int32_t const M = matteFiles.Count();
    fileOrigin = 1;
    if (index == 1) {
        kind = kTransitionCrossfade;
    } else if (index == 2) {
        kind = kTransitionThroughBlack;
    } else if (index >= 3 && index < P + 3) {
        kind = kTransitionPlugIn;
        fileIndex = index - 3;
    } else if (index >= P + 3 && index < P + U + 3) {
        kind = kTransitionUser;
        fileOrigin = 0;
        fileIndex = index - P - 3;
    } else if (index >= P + U + 3 && index < P + U + M + 3) {
        kind = kTransitionMatte;
        fileIndex = index - P - U - 3;
    } else {
        kind = kTransitionCut;
    }
    if (BuildName())
        return true;
    Reset();
    return false;
}

// Stores its answer in fileOrigin, which is why it is not const. A description with neither a
// built-in kind nor a path stays undecided and gives false.
bool CTransitionInfo::IsUserFile()
{
    if (fileOrigin == 0 || fileOrigin == 1)
        return fileOrigin == 0;
    if (kind >= kTransitionCut && kind <= kTransitionThroughBlack) {
        fileOrigin = 1;
        return false;
    }
    if (!path.empty()) {
        fileOrigin = GetFileTypeId(path) == kFileTypeTransition ? 0 : 1;
        return fileOrigin == 0;
    }
    return false;
}

bool CTransitionInfo::BuildName()
{
    bool const user = IsUserFile();
    if (kind != kTransitionPlugIn && !user) {
        switch (kind) {
        case kTransitionCut: name = "cut"; return true;
        case kTransitionFadeIn: name = "fadein"; return true;
        case kTransitionFadeOut: name = "fadeout"; return true;
        case kTransitionCrossfade: name = "crossfade"; return true;
        case kTransitionThroughBlack: name = "thrublack"; return true;
        case kTransitionUser: name = "usr"; return true;
        case kTransitionMatte: {
            // Mattes are looked up in the list scanned at construction, whereas plug-ins and user
            // files are listed from disk on each call.
            const CAlphaFilesList::Entry* entry = matteFiles.At(fileIndex);
            if (!entry)
                return false;
            path = entry->path;
            name = Stem(entry->fileName);
            return true;
        }
        default: name = "unknown"; return true;
        }
    }
    std::vector<std::string> const files = kind == kTransitionPlugIn ? FindFirstPlugInTransition()
                                                                     : FindFirstUserTransition();
    // The index may come from an earlier listing, so it is checked against the present one before
    // use.
    if (fileIndex < 0 || fileIndex >= int32_t(files.size()))
        return false;
    path = TransitionFolder() + "/" + files[size_t(fileIndex)];
    name = Stem(files[size_t(fileIndex)]);
    return true;
}

bool CTransitionInfo::FindFileIndex()
{
    fileIndex = -1;
    bool const user = IsUserFile();
    // These have no file, so an index of -1 together with true is the normal result here, not a
    // failure.
    if ((kind >= kTransitionCut && kind <= kTransitionThroughBlack) || (kind == kTransitionUser && path.empty()))
        return true;
    if (kind == kTransitionMatte) {
        fileIndex = matteFiles.Find(path);
        return fileIndex >= 0;
    }
    if (kind != kTransitionPlugIn && !user)
        return false;
    std::vector<std::string> const files = kind == kTransitionPlugIn ? FindFirstPlugInTransition()
                                                                     : FindFirstUserTransition();
    std::string const folder = TransitionFolder();
    for (size_t i = 0; i < files.size(); ++i)
        if (strcasecmp((folder + "/" + files[i]).c_str(), path.c_str()) == 0) {
            fileIndex = int32_t(i);
            return true;
        }
    return false;
}

// Lengths do not count. Built-in kinds all carry index -1, so for them the kind alone decides; for
// files both indices must stem from the same folder contents.
bool CTransitionInfo::IsSameAs(const CTransitionInfo& other) const
{
    return kind == other.kind && fileIndex == other.fileIndex;
}

// Takes the media file of the attached object's source, or the source's project path when no media
// file is set. With a source present, path and name are replaced even if the result is false.
bool CTransitionInfo::ReadPathFromObject(const PlayListEntry* attached)
{
    if (!attached || !attached->sourceProjekt)
        return false;
    const ProjektInfo* source = attached->sourceProjekt;
    path = source->mediaFile[0] ? std::string(source->mediaFile) : ProjektSourcePath(source);
    name = Stem(path);
    return !path.empty();
}

// The intro marker decides the side: with it the transition before the object is read, without it
// the one after. An attached neighbour after the object is passed both as the right object and as
// the attached one; since it lies over the overlap, its start serves as the start of the overlap.
bool CTransitionInfo::ReadFromObject(PlayListEntry* object)
{
    Reset();
    if (!object)
        return false;
    if (object->flags3 & kEntryIntroMarker) {
        PlayListEntry* before = InfoRawPrev(object);
        return ReadBetween(nullptr, object, IsAttachedTransition(before) ? before : nullptr);
    }
    PlayListEntry* next = InfoRawNext(object);
    return ReadBetween(object, next, IsAttachedTransition(next) ? next : nullptr);
}

bool CTransitionInfo::ReadBetween(PlayListEntry* left, PlayListEntry* right, PlayListEntry* attached)
{
    Reset();
    if (!left && !right)
        return false;
    ProjektInfo* project = FindProjektOfEntry(left ? left : right);
    bool ok = true;
    // Takes kind, overlap and file from the attached object; for a matte also the part of the
    // video it plays. The result is false when its file is not in the current listings, even
    // though kind and lengths are already set.
    auto takeAttached = [&](int32_t attachedKind) {
        kind = attachedKind;
        fadeInLength = fadeOutLength = 0;
        overlap = attached->end - attached->start;
        bool const found = ReadPathFromObject(attached) && FindFileIndex();
        if (kind == kTransitionMatte) {
            matteOffset = attached->sourceStart;
            matteLength = attached->sourceEnd - attached->sourceStart;
        }
        return found;
    };
    if (left && right) {
        bool found = false;
        int32_t attachedKind = attached ? AttachedKind(attached, right) : -1;
        if (attachedKind >= 0)
            found = takeAttached(attachedKind);
        // Positive when the objects overlap: left ending at 50000 and right starting at 40000
        // gives 10000, which without an attached object is a crossfade with both fades 10000 long.
        int32_t const d = left->end - right->start;
        if (d > 0) {
            overlap = d;
            if (attachedKind < 0) {
                kind = kTransitionCrossfade;
                fadeOutLength = fadeInLength = d;
            } else if (!found) {
                ok = false;
            }
        } else {
            int32_t gap = -d;
            // Without an overlap, a fade on either side means through black. Without fades the gap
            // decides: if the time grid moves the left end from 1000 to 1470, a right start of
            // 1470 is only grid rounding and stays a cut, while a start of 2940 is a real gap of
            // 1470 and gives an overlap of -1470.
            bool black = right->fadeIn != 0 || left->fadeOut != 0;
            if (!black && project) {
                int32_t const snapped = SnapToTimeGrid(*project, left->end, kRoundUp);
                if (snapped != right->start) {
                    black = true;
                    gap = right->start - snapped;
                }
            }
            if (black) {
                kind = kTransitionThroughBlack;
                fadeOutLength = left->fadeOut;
                fadeInLength = right->fadeIn;
                overlap = -gap;
            } else {
                kind = kTransitionCut;
                fadeOutLength = fadeInLength = overlap = 0;
            }
            // takeAttached may have filled these in. Without an overlap no file transition is
            // reported, and the empty name makes BuildName below supply the built-in one.
            path.clear();
            name.clear();
            fileIndex = -1;
        }
    } else if (left) {
        kind = left->fadeOut != 0 ? kTransitionFadeOut : kTransitionCut;
        fadeOutLength = left->fadeOut;
        fadeInLength = overlap = 0;
    } else {
        int32_t const attachedKind = attached ? AttachedKind(attached, attached) : -1;
        // At the intro a fade-in of the object takes precedence over an attached object before it.
        if (right->fadeIn != 0) {
            kind = kTransitionFadeIn;
            fadeInLength = right->fadeIn;
            fadeOutLength = overlap = 0;
        } else if (attachedKind >= 0) {
            ok = takeAttached(attachedKind);
        } else {
            kind = kTransitionCut;
            fadeInLength = fadeOutLength = overlap = 0;
        }
    }
    // A file transition already has its name from its path; only the built-in kinds still need
    // one.
    if (ok && name.empty())
        ok = BuildName();
    if (!ok)
        Reset();
    return ok;
}

// The rate is samples per second, so this is one second, or half a second for each of the two
// fades through black.
int32_t CTransitionInfo::DefaultFadeLength(const ProjektInfo* project) const
{
    int32_t const rate = RateOf(project);
    switch (kind) {
    case kTransitionFadeIn:
    case kTransitionFadeOut:
    case kTransitionCrossfade: return rate;
    case kTransitionThroughBlack: return rate / 2;
    default: return 0;
    }
}

// The file is measured on first need and the length kept until Reset. A negative length counts as
// 0, so callers can use the result in subtractions and minimums.
int32_t CTransitionInfo::MatteLength(const ProjektInfo* project)
{
    if (matteLength < 0 && !path.empty())
        matteLength = std::max(0, GetMediaLengthInSamples(path, project));
    return std::max(0, matteLength);
}

int32_t CTransitionInfo::DefaultOverlap(const ProjektInfo* project)
{
    switch (kind) {
    case kTransitionCrossfade:
    case kTransitionPlugIn: return RateOf(project);
    case kTransitionMatte: return MatteLength(project);
    default: return 0;
    }
}

int32_t CTransitionInfo::DefaultLength(const ProjektInfo* project)
{
    if (kind >= kTransitionFadeIn && kind <= kTransitionPlugIn)
        return RateOf(project);
    if (kind == kTransitionMatte)
        return MatteLength(project);
    return 0;
}

int32_t CTransitionInfo::GetLength(const ProjektInfo* project)
{
    // The unset mark is the smallest integer and must not reach the arithmetic of the callers, so
    // it is replaced by the default here.
    if (overlap == kOverlapUnset)
        return DefaultLength(project);
    switch (kind) {
    case kTransitionFadeIn: return fadeInLength;
    case kTransitionFadeOut: return fadeOutLength;
    case kTransitionCrossfade:
    // For through black read from the objects the overlap is the negated gap, so the result can be
    // below zero.
    case kTransitionThroughBlack:
    case kTransitionPlugIn: return overlap;
    case kTransitionMatte: return MatteLength(project);
    default: return 0;
    }
}

int32_t MinimumObjectLength(const ProjektInfo* project)
{
    return project ? std::max(100, SnapToTimeGrid(*project, 100, kRoundUp)) : 100;
}

int32_t MaxTransitionLength(ProjektInfo* project, PlayListEntry* object)
{
    if (!object)
        return 0;
    // The transition at an object's start belongs to the object before it and is read from there.
    // The first object has none before it, so its intro is read under a temporary marker, and the
    // flag word is restored at once.
    auto lengthAtStart = [&](PlayListEntry* o) {
        CTransitionInfo at;
        if (PlayListEntry* previous = PrevEntry(o)) {
            at.ReadFromObject(previous);
        } else {
            uint32_t const saved = o->flags3;
            o->flags3 |= kEntryIntroMarker;
            at.ReadFromObject(o);
            o->flags3 = saved;
        }
        return at.GetLength(project);
    };
    int32_t d = (object->end - object->start) - lengthAtStart(object);
    if (PlayListEntry* next = NextEntry(object)) {
        CTransitionInfo after;
        after.ReadFromObject(next);
        // The next object has to keep room too, so its length less the transition at its own end
        // also limits the result.
        d = std::min(d, (next->end - next->start) - after.GetLength(project));
    } else if (object->flags3 & kEntryIntroMarker) {
        d = std::min(d, (object->end - object->start) - lengthAtStart(object));
    }
    int32_t const m = MinimumObjectLength(project);
    // With a minimum of 1470, 40000 samples left give 38530, while 2900 give 0, because the
    // remaining 1430 are not more than the minimum.
    return d - m > m ? d - m : 0;
}

int32_t CTransitionInfo::MaxLength(ProjektInfo* project, PlayListEntry* object)
{
    int32_t room = MaxTransitionLength(project, object);
    // A matte cannot last longer than its video.
    if (kind == kTransitionMatte)
        room = std::min(room, MatteLength(project));
    return room;
}

// Gives the length to apply; keepOwn tells the caller that the description's own lengths can
// stand. With an own length of 44100, no request and room for 30000, the result is 30000 and
// keepOwn is false; with room for 50000 it is 44100 and true. A request is ignored for a cut.
int32_t CTransitionInfo::ClampLength(ProjektInfo* project, PlayListEntry* object, int32_t requested, bool& keepOwn)
{
    int32_t const own = GetLength(project);
    int32_t length = own;
    if (kind != kTransitionCut && requested > 0)
        length = requested;
    int32_t const room = MaxLength(project, object);
    int32_t const result = std::min(room, length);
    keepOwn = (kind == kTransitionCut || requested <= 0) && room >= own;
    // No room turns the transition into a cut, so kind can differ after the call and callers must
    // not rely on the value they read before.
    if (result <= 0) {
        kind = kTransitionCut;
        keepOwn = true;
        return 0;
    }
    return result;
}

// Delegates to the default constructor first, because SetKind needs the scanned matte list to find
// a matte file.
CTransitionInfo::CTransitionInfo(const TransitionRecord& record, const ProjektInfo* project, double headerFrameRate)
    : CTransitionInfo()
{
    // A refused record leaves the reset state with kind kTransitionUser; unless it gives both
    // fades, its lengths then end up as 0 in the switch below.
    SetKind(record.kind, record.path);
    matteOffset = 0;
    double lengthMs = record.lengthMs == kRecordValueUnset ? 0.0 : record.lengthMs;
    if (kind == kTransitionMatte && headerFrameRate > 0) {
        double const rate = headerFrameRate;
        double const startMs = record.matteStartMs == kRecordValueUnset ? 0.0 : record.matteStartMs;
        // Matte times are moved to whole frames of the file's slideshow before they become
        // samples. At 25 frames per second 1010 ms is 25.25 frames, rounded to 25, which is 1000
        // ms or 44100 samples at a rate of 44100.
        double const lengthFrames = std::round(lengthMs * rate / 1000.0);
        double const startFrames = std::round(startMs * rate / 1000.0);
        matteOffset = MsToSamplesUp(project, startFrames * 1000.0 / rate);
        overlap = MsToSamplesUp(project, lengthFrames * 1000.0 / rate);
    } else {
        overlap = MsToSamplesUp(project, lengthMs);
    }
    // Both fades must be given; one alone is ignored and the two are derived from the length
    // instead.
    if (record.fadeInMs != kRecordValueUnset && record.fadeOutMs != kRecordValueUnset) {
        fadeInLength = MsToSamplesUp(project, record.fadeInMs);
        fadeOutLength = MsToSamplesUp(project, record.fadeOutMs);
        return;
    }
    int32_t const o = overlap;
    // The single length is handed to the fields in which each kind keeps it. Through black splits
    // it in two, 44100 into 22050 each, and an odd sample is dropped. Plug-ins and mattes keep it
    // as the overlap and leave their fades unset.
    switch (kind) {
    case kTransitionFadeIn: fadeInLength = o, fadeOutLength = 0, overlap = 0; break;
    case kTransitionFadeOut: fadeOutLength = o, fadeInLength = 0, overlap = 0; break;
    case kTransitionCrossfade: fadeInLength = fadeOutLength = o; break;
    case kTransitionThroughBlack: fadeInLength = fadeOutLength = o / 2, overlap = 0; break;
    case kTransitionPlugIn:
    case kTransitionMatte: break;
    default: fadeInLength = fadeOutLength = overlap = 0; break;
    }
}

int32_t TrackIndexOf(const ProjektInfo* project, const SampleInfo* track)
{
    if (!project || !track)
        return -1;
    int32_t i = 0;
    // Nodes are compared with the track by address, which relies on the list node lying at the
    // start of SampleInfo.
    for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n), ++i)
        if (reinterpret_cast<const SampleInfo*>(n) == track)
            return i;
    return -1;
}

} // namespace vistrel
