#pragma once
// The small records and numbers plug-in graphs share with their users.

#include "Dsp/SampleBlockIO.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace vistrel {

/// GraphMode.
constexpr int kGraphRealtime = 1;
constexpr int kGraphOffline = 2;

/// GraphKind: whose graph it is.
constexpr int kGraphTrack = 1;
constexpr int kGraphMaster = 2;
constexpr int kGraphInsertA = 3;
constexpr int kGraphOfflineEditor = 4;
constexpr int kGraphObject = 5;
constexpr int kGraphInsertB = 6;

/// PlugInMode.
constexpr int kPlugInOn = 1;
constexpr int kPlugInSolo = 2;
constexpr int kPlugInMuted = 3;

/// Solo state of a graph.
constexpr int kSoloNormal = 1;
constexpr int kSoloActive = 2;

/// RealtimeCheckState: what the sink received against what was expected.
constexpr int kCheckMatched = 1;
constexpr int kCheckDiffered = 2;
constexpr int kCheckPending = 3;

/// Graph options (persisted).
constexpr int kGraphForceMono = 1;
constexpr int kGraphLeftOnly = 2;

/// PersistedSizeEstimate of a new graph, and what each inserted plug-in adds
/// besides its state size.
constexpr int64_t kGraphBaseSizeEstimate = 140;
constexpr int64_t kPlugInSizeEstimate = 204;

/// The window message an offline pass posts to the main window per block
/// (the block counter in its first word).
constexpr win::UINT kOfflineBlockMessage = 1027;

/// The 18-byte wave format of a graph's audio.
struct GraphWaveFormat {
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t samplesPerSec = 44100;
    uint32_t avgBytesPerSec = 176400;
    uint16_t blockAlign = 4;
    uint16_t bitsPerSample = 16;
    uint16_t extraSize = 0;
};

/// A window placement record (44 bytes stored): length, flags, show state,
/// minimised and maximised positions, normal rectangle.
struct WindowPlacement {
    uint32_t length = 44;
    uint32_t flags = 0;
    uint32_t showCmd = 0;
    win::POINT minPosition;
    win::POINT maxPosition;
    win::RECT normal;
};
constexpr size_t kWindowPlacementBytes = 44;

/// Where an offline pass reads its blocks.
struct OfflineSource {
    BlockIoArgs args; ///< tracks or memory; `first`/`end` are set per block
    int64_t rangeEnd = 0; ///< position one past the last frame read
    int64_t position = 0; ///< position of the next block
    int32_t blockLength = 0; ///< frames a block
    int32_t blockCount = 0; ///< blocks of the pass
};

/// Where an offline pass writes the processed blocks.
struct OfflineTarget {
    BlockIoArgs args; ///< tracks or memory, write window, gain 0 dB, divisor 1.0
    int64_t writePosition = 0; ///< position of the next block
    /// The editor's preview: the processed values (16-bit scale,
    /// interleaved) are appended here under `accumulationLock` instead of
    /// being written into the tracks.
    std::vector<float>* accumulation = nullptr;
    std::mutex* accumulationLock = nullptr;
};

} // namespace vistrel
