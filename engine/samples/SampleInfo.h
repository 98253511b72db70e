#pragma once
// The track record: one per track of a project, holding the track's sample
// data as a list of blocks (in memory or mapped to the track's file), the
// objects on the track, the sample pointers open on it and a link to its
// overview sample.

#include "engine/core/FlagSet.h"
#include "engine/core/Lists.h"
#include "platform/win/Mmio.h"

#include <cstddef>
#include <cstdint>

namespace vistrel {

/// Sample flags of a track (persisted in project files; never renumber).
constexpr int32_t kSampleInMemory = 0x1; ///< track held in memory
constexpr int32_t kSampleInFile = 0x2; ///< track backed by a file
constexpr int32_t kSampleOpenExisting = 0x4; ///< creation only: open instead of create
constexpr int32_t kSampleMidi = 0x8; ///< placeholder for a MIDI source
constexpr int32_t kSampleVideo = 0x10; ///< placeholder for a video source
constexpr int32_t kSampleWaveHeader = 0x20; ///< the file has a RIFF "WAVE" header
constexpr int32_t kSampleOneChannel = 0x40; ///< channel count 1 in a new file's header
constexpr int32_t kSampleStereo = 0x80; ///< two channels, interleaved
constexpr int32_t kSampleMono = 0x200;
constexpr int32_t kSampleLeft = 0x800;
constexpr int32_t kSampleRight = 0x1000;
constexpr int32_t kSamplePicture = 0x2000; ///< placeholder for a picture source
constexpr int32_t kSampleVisualEffect = 0x4000; ///< placeholder for a visual-effect source
constexpr int32_t kSampleTitle = 0x10000; ///< placeholder for a title source
constexpr int32_t kSampleKeepFile = 0x20000000; ///< leave the file's size and header alone

/// Track state bits (field `state`).
constexpr int32_t kTrackStateDefault = 0x3000;
constexpr int32_t kTrackProtected = 0x40;
constexpr int32_t kTrackKeepHeader = 0x20000; ///< the wave header is not rewritten

/// Track flags (field `trackFlags`), read by the arranger.
constexpr int32_t kTrackPresetMark = 0x100; ///< given by MarkPresetTracks to a new slideshow's tracks
/// Bytes of a track's label, with the terminating zero.
constexpr int kTrackLabelBytes = 40;

/// Samples per overview peak, an engine constant.
constexpr int32_t kOverviewFactor = 128;

/// Words of one view record and bytes of the mixer settings, kept inside the
/// track record for their owners.
constexpr int kTrackViewWords = 18;
constexpr int kTrackViewCount = 3;
constexpr int kTrackMixSettingsBytes = 2224;

/// Characters of a track file's path, with the terminating zero.
constexpr int kTrackPathBytes = 260;

/// The wave format as the "fmt " chunk stores it (16 bytes).
struct WaveFormat {
    uint16_t formatTag; ///< 1 PCM, 3 floating point, 0xFFFE extensible
    uint16_t channels;
    uint32_t samplesPerSecond;
    uint32_t bytesPerSecond;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
};

/// The file part of a file-backed track (memory type 9, cleared).
struct SIExtension {
    char path[kTrackPathBytes]; ///< UTF-8, zero-terminated
    win::HMMIO file; ///< open from creation to FreeSampleBlocks
    int32_t position; ///< 0 after every open and resize
    int64_t dataOffset; ///< byte offset of the first sample (0 for a raw file)
    win::MMCKINFO riffChunk; ///< the "RIFF" form
    win::MMCKINFO fmtChunk; ///< the "fmt " chunk
    win::MMCKINFO dataChunk; ///< the "data" chunk
    WaveFormat format;
    int64_t lastWriteTime; ///< file time, 0 unless recorded
    void* extraBytes; ///< written at the end of the RIFF form when the header is completed
    int32_t extraByteCount;
    int32_t openedExisting; ///< the file existed before the track (a user's file): its header is
                            ///< rewritten only after a change of its samples or its size
    int32_t samplesWritten; ///< samples were written into the file since it was opened
    int64_t fileBytesAtOpen; ///< size of an existing file when it was opened
};

/// A track (memory type 8, cleared on allocation). Created by CreateSample
/// (engine/Tracks.h), deleted by DeleteSample.
struct SampleInfo {
    ListNode node; ///< link in its project's track list
    ListHeader blocks; ///< BlockEntry records in sample order
    int32_t blockCount;
    int64_t length; ///< samples; both channels of a stereo track count
    int32_t memBytesPerSample; ///< 1, 2 or 4
    int32_t fileBytesPerSample; ///< 1, 2, 3 or 4
    int32_t bitsPerSample; ///< 8, 16, 24 or 32
    int32_t minValue;
    int32_t maxValue;
    int32_t sampleFlags; ///< kSample* flags, without kSampleOpenExisting
    int32_t sampleRate; ///< Hz
    int32_t channels; ///< 1, or 2 exactly with kSampleStereo
    int32_t overviewLevel; ///< 0 track, 1 its overview, 2 the overview's overview
    int32_t si_Users; ///< user count: above 0 keeps the project alive
    int32_t volume; ///< 32767 full level
    int32_t pan; ///< 0 centre
    ListHeader pointers; ///< VPointer records open on this track
    int32_t pointerCount;
    SampleInfo* overview; ///< the overview sample, or null
    int32_t views[kTrackViewCount][kTrackViewWords]; ///< the view records of the arranger
    void* drawingBitmap; ///< cached drawing of the track
    void* drawingContext;
    SIExtension* extension; ///< null for a track in memory
    ListHeader playList; ///< PlayListEntry records in timeline order
    int32_t entryCount;
    ListHeader secondList; ///< kept empty by the engine
    int32_t secondCount;
    int32_t state; ///< kTrackStateDefault, kTrackKeepHeader, mixer and recorder bits
    alignas(8) std::byte mixSettings[kTrackMixSettingsBytes]; ///< the mixer's settings of the track
    CFlagSet effectSwitches; ///< empty at creation
    int32_t effectId; ///< -1 no id
    int32_t effectSpare;
    int32_t effectMode; ///< 4 or 8
    int32_t redrawCounter; ///< above 0: the track's views need redrawing
    int32_t contentsChangedCounter; ///< above 0: the track's objects changed
    char label[kTrackLabelBytes]; ///< "%2ld : " with the 1-based track number (SetTrackIndex)
    int32_t trackNumber; ///< position in the project's track list, from 0 (SetTrackIndex)
    int32_t trackFlags; ///< kTrackPresetMark; display bits of the arranger
};

/// The track linked through `node`; null stays null.
inline SampleInfo* AsTrack(ListNode* node) { return reinterpret_cast<SampleInfo*>(node); }
inline const SampleInfo* AsTrack(const ListNode* node) { return reinterpret_cast<const SampleInfo*>(node); }

} // namespace vistrel
