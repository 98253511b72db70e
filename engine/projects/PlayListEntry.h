#pragma once
// An object on a track (a sound, video clip, picture, visual effect or
// title); the same record serves as marker and as stored range.

#include "engine/core/FlagSet.h"
#include "engine/core/Lists.h"

#include <climits>
#include <cstdint>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;
struct TitleRecord;
struct EntryPlayState;

/// Marker kinds (field `markerKind`; persisted in project files, never renumber).
constexpr int32_t kMarkerKindStart = 1;
constexpr int32_t kMarkerKindEnd = 2;
constexpr int32_t kMarkerKindFixed = 4; ///< the ruler does not let the user grab it
constexpr int32_t kMarkerKindNumbered = 5; ///< made by the numbered-marker command; not grabbed either
constexpr int32_t kMarkerKindChapter = 6; ///< chapter marker for disc authoring

/// Values of the object id, group id and marker fields.
constexpr int32_t kMaxObjectId = 59999;

/// Play state flags: primed (the first refill happened), and with the
/// mixer's own running bit, the bits that every reset clears.
constexpr int32_t kPlayStatePrimed = 0x1;
constexpr int32_t kPlayStateResetBits = 0x3;

/// Object flags (first flag word).
constexpr uint32_t kEntrySelected = 0x1;
/// How the arrangement last drew the object (as selected, as highlighted):
/// the screen of this session, so a saved object leaves them out and the
/// first paint after a load sets them again.
constexpr uint32_t kEntryDrawnSelected = 0x2;
constexpr uint32_t kEntryDrawnHighlighted = 0x8;
constexpr uint32_t kEntryLocked = 0x4;
constexpr uint32_t kEntryLoop = 0x40;
constexpr uint32_t kEntryAutoCrossfade = 0x100;
constexpr uint32_t kEntryAutoMarker = 0x200;
constexpr uint32_t kEntrySelectionStashed = 0x400;
constexpr uint32_t kEntryChanged = 0x800;
constexpr uint32_t kEntryNewCopy = 0x10; ///< a copy that RegroupCopies moves into a fresh group
constexpr uint32_t kEntryRedraw = 0x1000; ///< redraw, set with kEntryChanged
constexpr uint32_t kEntryDragMark = 0x400000;
constexpr uint32_t kEntryDuplicated = 0x800000;
constexpr uint32_t kEntryOwnStretch = 0x1000000; ///< trims change the speed, as in the stretch mouse mode
constexpr uint32_t kEntryPlaceholder = 0x2000000;
constexpr uint32_t kEntryWindowsMedia = 0x4000000;
/// State byte: handled and shown as selected without the selection flag.
constexpr uint8_t kEntryStateSelected = 0x2;
/// State byte: the object's picture is to be decoded again.
constexpr uint8_t kEntryStateReloadPicture = 0x1;
/// Picture flags: bits 0-1 the rotation in quarter turns clockwise, 0x10
/// interpolation for interlaced source data.
constexpr uint8_t kEntryPictureRotationMask = 0x3;
constexpr uint8_t kEntryPictureDeinterlace = 0x10;
/// The picture flags a project file keeps with the object.
constexpr uint8_t kSavedEntryPictureFlags = kEntryPictureRotationMask | kEntryPictureDeinterlace;
/// Scaling byte: fast nearest-neighbour scaling of the object's picture.
constexpr uint8_t kEntryScalingFast = 0x8;
/// Second flag word: a transition lying over the overlap of its neighbours.
constexpr uint32_t kEntryAttached = 0x10000;
/// Third flag word: the object has the focus (at most one per project), and
/// the object ends at its source's end (its source end is the source's end).
constexpr uint32_t kEntryFocus = 0x80000;
constexpr uint32_t kEntryEndAtSourceEnd = 0x2000000;
/// Fourth flag word: the text field is part of the saved object.
constexpr uint32_t kEntrySavesText = 0x80000000;

constexpr int kEntryNameBytes = 30;
constexpr int kEntryTextBytes = 260;
constexpr int kEntryMarkerTextBytes = 22;
constexpr int kEntryDrawingCount = 8;
constexpr int kEntryPictureSettingCount = 21;
constexpr int kEffectParameterCount = 84;
/// Tiles of an object's film-strip plan, and the x of an unused one.
constexpr int kEntryThumbnailCount = 32;
constexpr int32_t kNoThumbnailX = INT32_MIN;
/// The auxiliary record: its size and the memory type it is allocated with.
constexpr int32_t kEntryAuxRecordBytes = 48;
constexpr int32_t kEntryAuxRecordMemType = 12;
/// The visual-effect call record (memory type 22) and the colour table
/// (memory type 38).
constexpr int32_t kEntryPictureBlockBytes = 128;
constexpr int32_t kEntryColourTableBytes = 768;

/// The refill callback of a play state: called with the state when its
/// input buffer is used up.
using EntryRefillFunction = void (*)(EntryPlayState* state);

/// The playback state inside each object.
struct EntryPlayState {
    EntryRefillFunction refill;
    void* output; ///< output of the current block
    int32_t outputBytes;
    int32_t stretchKind; ///< 0 none, 1 own resampler, other: stretch engine
    double speed; ///< as given: lengths at the speed come out exact
    float pitch; ///< semitones
    ListHeader queued; ///< queued objects
    int32_t queuedCount;
    void* inputBuffer;
    int32_t inputBytes;
    void* inputEnd;
    void* readPointer;
    void* writePointer;
    uint32_t phase; ///< 16.16 fixed point
    int32_t previousLeft;
    int32_t previousRight;
    int32_t counters[3];
    int32_t sampleFormat; ///< 0 16-bit stereo, otherwise float stereo
    int32_t flags; ///< 0x1 primed
    void* stretchEngine; ///< handle of the stretch and pitch engine
};

/// An arrangement object, marker or stored range, taken from the play-list
/// entry pool. Positions are samples of the project's timeline.
struct PlayListEntry {
    ListNode node; ///< links in a play list, marker list or range list
    SampleInfo* sourceTrack; ///< the source track the object plays
    ProjektInfo* sourceProjekt; ///< the source project
    int32_t sourceStart; ///< played range in the source, at the object's speed
    int32_t sourceEnd;
    int32_t start; ///< place on the track; end exclusive
    int32_t end;
    int32_t displayEnd; ///< end as drawn, including a crossfade
    int32_t spareWords[2];
    int32_t lowerBound; ///< vertical value bounds
    int32_t upperBound;
    int32_t rangeFlags; ///< flags of a stored range
    int32_t insertionSpare; ///< cleared by object insertion
    char name[kEntryNameBytes]; ///< at most 29 characters
    char text[kEntryTextBytes]; ///< at most 259 characters
    void* auxRecord; ///< 48-byte auxiliary record, owned
    uint32_t firstColour; ///< 0x00BBGGRR
    uint32_t secondColour; ///< 0x00BBGGRR
    uint32_t flags; ///< kEntry* object flags
    uint32_t flags2; ///< second flag word
    int32_t groupId; ///< 1 to 59999, 0 no group
    uint16_t previousGroupId;
    int32_t fadeIn; ///< samples
    int32_t fadeOut; ///< samples
    int32_t volume; ///< linear gain, 65535 unity
    float balance; ///< -1 left only .. 1 right only; the project file carries its bits as the word after the volume
    int32_t loopStart; ///< source positions
    int32_t loopEnd;
    int32_t fadeWord;
    uint8_t fadeInCurve;
    uint8_t fadeOutCurve;
    int32_t tempoWord; ///< carried by the project file
    float sourceTempo; ///< beats per minute
    char markerText[kEntryMarkerTextBytes];
    uint32_t flags3; ///< third flag word
    void* plugInGraph; ///< the object's media stream and plug-in graph, owned
    int32_t transitionWord;
    uint32_t flags4; ///< fourth flag word
    int32_t furtherWords[2];
    int32_t linkWords[4];
    int32_t pictureSettings[kEntryPictureSettingCount];
    EntryPlayState playState;
    void* drawings[kEntryDrawingCount]; ///< cached drawings of the view (memory type 21)
    void* deviceContext; ///< device-context object of the view
    void* pictureBlock; ///< 88-byte call record of a visual-effect object
    TitleRecord* titleData; ///< title record of a title object
    int32_t titleWord;
    float floats[4]; ///< read by the frame rendering
    int32_t unstretchedLoopStart; ///< the same positions at speed 1
    int32_t unstretchedLoopEnd;
    int32_t unstretchedSourceStart;
    int32_t unstretchedSourceEnd;
    int32_t stretchLink;
    int32_t stretchWord; ///< carried by the project file
    float curveFloat;
    ListHeader curves; ///< automation curves of the object
    int32_t curveCount;
    CFlagSet curveSwitches; ///< parameters that follow a curve
    int32_t activeCurve; ///< key of the curve being edited, -1 none
    CFlagSet effectSwitches; ///< effect parameters switched on
    int32_t effectParameters[kEffectParameterCount];
    uint8_t* colourTable; ///< 768-byte colour-curve table (memory type 38)
    void* chapterData; ///< disc chapter data handle
    int32_t objectId;
    int32_t chapterExtra;
    int32_t linkId;
    int32_t linkKind;
    int32_t lastWords[2];
    int32_t rangeWords[2]; ///< two words of a stored range, carried by the project file
    void* fxPair; ///< the object's two audio effect chains (effects subsystem), owned
    int32_t fxSlotCount; ///< slots counted by the effect pair
    int32_t snapOffset; ///< a position inside the object that snaps, relative to its start
    uint8_t stateByte; ///< kEntryState* bits
    int32_t markerKind; ///< of a marker: 1 start, 2 end, 4 and 5 fixed, 6 chapter
    int32_t markerMs[2]; ///< of a marker other than "S" and "E": its position in milliseconds, both equal
    int32_t markerSavedPosition; ///< of "S" and "E": the position before a position command moved it
    int32_t cueId; ///< of a marker or stored range: its cue point id in a WAVE file
    int32_t drawnFadeIn; ///< fade-in as drawn, after crossfades with the neighbours (the arranger's)
    int32_t drawnFadeOut; ///< fade-out as drawn
    // Picture state of a picture or video object, copied with it. The
    // rotation and de-interlacing are saved with the object's core record,
    // the scaling byte is not part of any chunk of the project file.
    uint8_t pictureFlags; ///< kEntryPicture* bits
    uint8_t scalingByte; ///< kEntryScaling* bits
    // The arranger's plan of a video object's film-strip tiles in the first
    // view of its track (not saved): the tick spacing and phase (samples)
    // the tiles follow, the view's sample span and pixel width it was made
    // for, and up to kEntryThumbnailCount tiles, each an x offset in pixels
    // from the object's visible start and a video time in milliseconds + 1.
    // Unused tiles hold kNoThumbnailX and -1.
    int32_t thumbnailSpacing;
    int32_t thumbnailPhase;
    int32_t thumbnailViewFirst;
    int32_t thumbnailViewLast;
    int32_t thumbnailViewWidth;
    int32_t thumbnailX[kEntryThumbnailCount];
    int64_t thumbnailMs[kEntryThumbnailCount];
};

/// The object, marker or range linked through `node`; null stays null.
inline PlayListEntry* AsEntry(ListNode* node) { return reinterpret_cast<PlayListEntry*>(node); }
inline const PlayListEntry* AsEntry(const ListNode* node) { return reinterpret_cast<const PlayListEntry*>(node); }

} // namespace vistrel
