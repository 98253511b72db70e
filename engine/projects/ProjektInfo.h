#pragma once
// The project record: one per open project (wave project, slideshow, disc
// project) and per undo copy, with its tracks, stored ranges, markers, undo
// copies and view settings, and the record that describes a project to be
// created.
//
// The record is laid out word by word in the engine's order; pointer-sized
// words are 64-bit. It is allocated by MyGlobalAllocMemPtr under memory type
// 7 (cleared) and freed by MyGlobalFreeMem with sizeof(ProjektInfo).

#include "engine/core/Lists.h"

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct SampleInfo;
struct TrackPreset;

/// Kinds of project (field `kind`).
constexpr int32_t kProjektWave = 1;
constexpr int32_t kProjektSlideshow = 2;
constexpr int32_t kProjektDisc = 4;

/// Project flags (field `projektFlags`).
constexpr int32_t kProjektReadOnly = 0x10;
/// The pages of the project's tracks are not written back (the read-only bit).
constexpr int32_t kProjektNoWriteBack = kProjektReadOnly;
/// The WAVE headers of the project's track files are not rewritten.
constexpr int32_t kProjektNoHeaderUpdate = 0x20;
constexpr int32_t kProjektOption40 = 0x40; ///< from new-slideshow option 0x200
constexpr int32_t kProjektLockSplitObjects = 0x80; ///< from new-slideshow option 0x400
constexpr int32_t kProjektUserFiles = 0x1000; ///< DeleteProjekt keeps the files
constexpr int32_t kProjektVideoSoundtrack = 0x4000;
constexpr int32_t kProjektLoop = 0x800000;
constexpr int32_t kProjektHoldsSoundtrack = 0x2000000;
constexpr int32_t kProjektSoundtrackStored = 0x20000000;
/// A video whose stream is an AVI converted from the file it names (a
/// Windows Media file): the stream opens the AVI beside it.
constexpr int32_t kProjektConverted = 0x40000000;

/// Undo flags (field `undoFlags` of an undo copy): an audio effect's undo
/// record refers to the copy, so it is not dropped as the oldest.
constexpr int32_t kUndoCopyHeld = 0x8;

/// Characters of a path or name field, with the terminating zero.
/// Tempos in beats per minute: a new project's, and the span the program
/// works with (a stored tempo outside it reads as the default).
constexpr double kDefaultTempo = 120.0;
constexpr double kMinTempo = 10.0;
constexpr double kMaxTempo = 999.0;

constexpr int kProjektPathBytes = 260;
/// Slots of a wave project's processing history, and the command that
/// marks a history that cannot be repeated.
constexpr int kProcessingHistorySlots = 20;
constexpr int32_t kProcessingUnrepeatable = 33519;
constexpr int kProjektSoundtrackPathBytes = 520;
constexpr int kProjektShortTextBytes = 16;
constexpr int kProjektLongTextBytes = 128;
constexpr int kProjektViewCount = 3;
/// Blocks kept for the project file ("mpri"): slots and bytes of each.
constexpr int kProjektStoredBlockCount = 6;
constexpr int32_t kProjektStoredBlockBytes = 268;
constexpr int32_t kProjektStoredBlockMemType = 12;
/// Bytes of the master mixer settings block (owned by audio playback).
constexpr int32_t kMasterMixSettingsBytes = 64;

/// Texts of a WAVE file's INFO list kept by a project: count, and bytes of
/// each field (400 bytes of text and the terminating zero).
constexpr int kInfoTextCount = 9;
constexpr int kInfoTextBytes = 401;
/// Characters of the three texts of a loop description, with their zero.
constexpr int kLoopKeyTextBytes = 30;
constexpr int kLoopSecondTextBytes = 30;
constexpr int kLoopThirdTextBytes = 34;

/// The loop description of a wave project: tempo, metre and key of a loop,
/// kept as a 128-byte "tavu" chunk in WAVE files (engine/WaveMetadata.h).
struct LoopDescription {
    uint8_t leadingBytes[4]; ///< kept as read
    int32_t valueA; ///< loop values, -1 when unknown
    int32_t valueB;
    int32_t valueC;
    int32_t tempo; ///< whole beats per minute
    int32_t tempoFraction; ///< decimal digits of the fraction (5 with 120: 120.5)
    int32_t beatsPerBar;
    int32_t beatUnit;
    uint8_t middleBytes[2]; ///< kept as read
    char keyText[kLoopKeyTextBytes]; ///< "C", "D", ...
    char secondText[kLoopSecondTextBytes];
    char thirdText[kLoopThirdTextBytes];
};

/// The marked range of a project: eight signed 32-bit words.
struct BlockRange {
    int32_t start;
    int32_t end; ///< start == end: empty
    int32_t upperBound; ///< vertical value bounds
    int32_t lowerBound;
    int32_t reserved[2];
    int32_t firstTrack;
    int32_t lastTrack;
};

/// The project record.
struct ProjektInfo {
    ListNode node; ///< link in the wave-project list, slideshow list or undo list
    char name[kProjektPathBytes]; ///< name with extension, UTF-8

    ListHeader tracks; ///< SampleInfo records in track order
    int32_t trackCount;
    ListHeader ranges; ///< stored ranges (PlayListEntry used as RangeEntry)
    int32_t rangeCount;
    ListHeader markers; ///< markers (PlayListEntry used as CursorEntry), sorted by position
    int32_t markerCount;
    PlayListEntry* currentRange; ///< the stored range created last
    PlayListEntry* currentMarker; ///< the marker created last not named "Sc"
    ListHeader undoList; ///< undo copies, newest first
    int32_t undoCount;
    int32_t redoCount; ///< copies at the head of the undo list that are undone states
    int32_t undoFlags; ///< of an undo copy: kUndoCopyHeld

    int32_t firstVisibleTrack[kProjektViewCount];
    int32_t trackSpan[kProjektViewCount]; ///< the track after the last shown, per view
    int32_t viewCount; ///< views per track in use, 1 to 3
    int32_t currentView;
    int32_t displayType; ///< index into the display-type flag table
    /// The display type a save writes while `displayTypeKept` is set: the
    /// one the file gave, or the one the user last chose (the storyboard and
    /// timeline commands). The display the program's interface mode puts a
    /// slideshow in (storyboard in the simple interface, timeline in the
    /// expert one) leaves it. Unset, a save writes the display type.
    int32_t keptDisplayType;
    bool displayTypeKept;
    int32_t showGrid;
    int32_t secondDisplaySwitch;
    int32_t length; ///< samples (frames) of the timeline
    int32_t bytesPerSample; ///< memory bytes per sample
    int32_t kind; ///< kProjektWave, kProjektSlideshow, kProjektDisc
    int32_t sampleFlags; ///< sample flags of the tracks as created
    int32_t rate; ///< Hz
    int32_t beatsPerBar;
    int32_t gridDivision; ///< 1, 2, 4, 6, 8, 12 or 16 divisions of a bar
    double tempo; ///< beats per minute
    int32_t tickBase; ///< ticks per beat, 96
    double gridLength; ///< samples per grid step
    int32_t gridOffset;
    int32_t wordAfterGridOffset; ///< carried by the project file
    int32_t gridSwitch; ///< 1 snapping on
    int32_t snapMode; ///< 1, 2 or 3
    int32_t wordAfterSnapMode; ///< carried by the project file
    int32_t timeFormat; ///< TimeFormat code of the position display
    char folder[kProjektPathBytes];
    char titleText[kProjektPathBytes]; ///< the document title
    BlockRange markedRange;
    BlockRange savedMarkedRange;
    int32_t hasFileName;
    int32_t changeCounter;
    int32_t dataChanged;
    int32_t wordBeforeFlags; ///< carried by the project file
    int32_t projektFlags; ///< kProjekt* flags
    void* view; ///< the arranger view of the project's window, or null
    int32_t viewRefreshWord;
    void* frameWindow; ///< the project's child frame, or null
    int32_t playbackWord;
    const TrackPreset* trackPreset; ///< the preset the slideshow was made from
    int32_t presetIndex;
    int32_t fileTableIndex; ///< -1 outside saving and loading a slideshow file
    int32_t created; ///< seconds since 1970
    int32_t modified; ///< seconds since 1970
    int32_t volumeChoice; ///< 0 dB, -6 dB, -12 dB as 0, 1, 2
    char originFileName[kProjektPathBytes];
    char mediaFile[kProjektPathBytes];
    char sparePath[kProjektPathBytes];
    char cdFile[kProjektPathBytes];
    int32_t loopKey; ///< -1 none
    int32_t loopVariant; ///< -1 none
    int32_t fileTypeId; ///< 12 after creation
    int32_t repaintWord;
    char soundtrackPath[kProjektSoundtrackPathBytes];
    int32_t soundtrackStart;
    int32_t soundtrackEnd;
    void* storedBlocks[kProjektStoredBlockCount]; ///< 268-byte "mpri" blocks (memory type 12)
    void* importProperties; ///< video import properties of a video source
    /// The arranger's layout of a slideshow: 0 the timeline, 2 and 3 the
    /// storyboard layouts; stored in the project file's header.
    int32_t arrangerMode;
    /// How playback mixes the project: 1 (every project from its creation)
    /// plays every track; another value plays nothing. Not the arranger's
    /// layout above, and never stored.
    int32_t playbackArrangementMode;
    int32_t wordE; ///< project words carried by the project file
    int32_t wordF;
    int32_t wordG;
    char shortText[kProjektShortTextBytes];
    char longText[kProjektLongTextBytes];

    // Records of other subsystems, released by DeleteProjekt through their
    // services; their layout is theirs.
    void* videoStream;
    void* drawDib;
    void* picture; ///< decoded picture (memory type 17)
    int32_t pictureSize; ///< -1: header size plus image size of the picture
    // The rest of a picture project's picture (imaging/PictureProjects.h);
    // its source path is `mediaFile`.
    uint32_t pictureOptions; ///< decode options, stored after each decode
    int64_t pictureLastUse; ///< clock milliseconds of the last use; 0 when not decoded
    void* alphaPlane; ///< 8-bit plane of the picture's size (memory type 17), or null
    int32_t alphaPlaneSize; ///< bytes of the plane; -1: a plane the picture file brought
    int32_t frameWidth; ///< size of the decoded picture (of a video project: its frames)
    int32_t frameHeight;
    double aspect; ///< width / height of the decoded picture, 1.0 when unknown
    /// A video converted at a lower frame rate plays its frames this much
    /// faster than stored, so it keeps its own length (0: as stored).
    double frameRateFactor;
    uint32_t pictureFlags; ///< 0x40: the picture is a copy reduced to a display size
    void* midiData; ///< memory type 16
    int32_t midiDataSize;
    void* gdiObjects[3];
    void* ownedObject; ///< an object with a virtual destructor
    void* masterMixSettings; ///< kMasterMixSettingsBytes, owned by audio playback
    void* mixerControls; ///< mixer controls of the tracks
    void* effectPair[2]; ///< the two effect chains of a slideshow
    void* videoFrameCache;
    void* thumbnail;
    void* equaliserSettings; ///< "teq*", "tpq*", "comp", "mdrx" blocks

    // Wave file metadata (engine/WaveMetadata.h).
    char infoTexts[kInfoTextCount][kInfoTextBytes]; ///< the INFO texts, UTF-8; empty: absent
    LoopDescription loopDescription;
    char loopKeyText[kLoopKeyTextBytes]; ///< the three texts of the loop description
    char loopSecondText[kLoopSecondTextBytes];
    char loopThirdText[kLoopThirdTextBytes];
    int32_t loopSemitones; ///< semitone offset of the loop key (with loopKey)

    /// Raw chunks of the project file kept for subsystems that do not read
    /// them yet (engine/ProjectFileChunksCarried.h), or null; released by
    /// ReleaseProjektCarriedChunks (engine/LoadSave.h).
    void* carriedChunks;

    /// The two colours new objects of this source get (GetProjektObjectColors);
    /// a first colour of -1: not set, the colour of the file's name is used.
    int32_t objectColours[2];

    /// The volume label of the optical disc that holds the project's source
    /// (ReadCdVolumeLabel of the shell); empty when none was read.
    char cdVolumeLabel[kProjektPathBytes];
    /// A slideshow's own recordings folder, made on demand by the file
    /// dialogs; empty while it has none (its folder serves then).
    char recordingsFolder[kProjektPathBytes];
    /// How a wave project was made from its media file: up to 20 offline
    /// processing steps {command id, factor as float bits}, ended by a
    /// command 0; all kProcessingUnrepeatable when it cannot be repeated.
    /// Saved with the project's source entry in slideshow files.
    int32_t processingHistory[kProcessingHistorySlots][2];
};

/// One entry of the track preset table: four 32-bit words.
struct TrackPreset {
    int32_t trackCount;
    int32_t channelWord;
    int32_t sampleFlags;
    int32_t spare; ///< stays 0
};

/// The description of a project to be created.
struct NewProjektInfo {
    int32_t length; ///< samples (0)
    int32_t bits; ///< bit resolution (16)
    int32_t sampleFlags; ///< sample flags of the tracks (1: in memory)
    char firstFile[kProjektPathBytes]; ///< existing sample file the track names derive from
    int32_t tracks; ///< (1)
    const char* name; ///< project name (null)
    const char* folder; ///< folder (null)
    int32_t kind; ///< kProjektWave or kProjektSlideshow (2)
    int32_t windowFlag; ///< (1)
    int32_t rate; ///< (44100)
    int32_t presetIndex; ///< index into the track preset table (0)
    double tempo; ///< filled by the stereo split, not read by CreateProjekt
    int32_t tickBase; ///< filled by the stereo split, not read by CreateProjekt
    int32_t noOverview; ///< the tracks get no overview levels: a source opened only to be read (0)
};

/// The project linked through `node`; null stays null.
inline ProjektInfo* AsProjekt(ListNode* node) { return reinterpret_cast<ProjektInfo*>(node); }

/// The project's first track, null for none (or a null project).
inline SampleInfo* FirstTrack(const ProjektInfo* project)
{
    return project ? reinterpret_cast<SampleInfo*>(FirstNode(&project->tracks)) : nullptr;
}

/// Track `n` (from 0) of the project; null for a null project or n outside
/// 0 to track count - 1.
inline SampleInfo* TrackAt(const ProjektInfo* project, int32_t n)
{
    return project ? reinterpret_cast<SampleInfo*>(NodeAtIndex(&project->tracks, project->trackCount, n))
                   : nullptr;
}

} // namespace vistrel
