#pragma once
// Offline plug-in processing: the document's offline plug-in command opens
// the plug-in editor on a graph of its own (the offline graph); after "&OK"
// with plug-ins in it, the marked range of each processed wave project is
// pushed through that graph in blocks of 8192 frames and written back into
// the same tracks. The plug-ins of the last editing (with their states) are
// kept and open the next editing.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <mutex>
#include <vector>

namespace vistrel {

struct FilterGraph;
struct PersistGraf;
struct ProjektInfo;
struct SampleInfo;

/// Play mode 14: the offline editor's preview.
constexpr int32_t kPlayPlugInEditor = 14;
/// Frames of one offline block.
constexpr int32_t kOfflineBlockFrames = 8192;
/// The status-line text of a pass.
constexpr int32_t kTextCalculatePlugIns = 2023;

/// The host-wide offline state.
struct OfflinePlugInState {
    FilterGraph* graph = nullptr; ///< the offline graph slot (kind 4, mode 2)
    PersistGraf* lastSetup = nullptr; ///< the plug-ins of the last editing
    std::mutex lock; ///< guards the accumulation buffer
    bool lockInitialised = false;
    std::vector<float> floatBuffer; ///< shared by the passes; empty while not allocated
    bool running = false; ///< a pass has the graph running
    bool stopWhenDone = false; ///< set by the editor's "&OK": a pass stops the graph when it ends
    int32_t blockCount = 0;
    int32_t blockLength = kOfflineBlockFrames;
    int64_t previewStart = 0;
    int64_t previewEnd = 0;
    bool firstPreview = true;
    bool previewEnded = false; ///< the preview's stream has ended
    std::vector<float> accumulation; ///< processed values a preview has not played yet (16-bit scale)
    /// What the editor's preview plays: the source of the first selected
    /// sound object of the edited slideshow over that object's source range.
    ProjektInfo* previewProjekt = nullptr;
    int64_t previewRangeStart = 0;
    int64_t previewRangeEnd = 0;
    /// Starts the preview of a wave project's range when nothing plays,
    /// else stops; true when it plays afterwards. Set by playback; without
    /// it the editor offers no preview.
    bool (*togglePreview)(ProjektInfo* source, int64_t start, int64_t end) = nullptr;
};

OfflinePlugInState& TheOfflinePlugIns();

/// What a pass works on: the tracks of one wave project over [start, end),
/// or, with `playBuffer`, a preview into that buffer.
struct OfflinePassRecord {
    ProjektInfo* project = nullptr;
    SampleInfo* trackA = nullptr; ///< the interleaved stereo, left or mono track
    SampleInfo* trackB = nullptr; ///< the right track of a pair of mono tracks
    int64_t start = 0;
    int64_t end = 0;
    int16_t* playBuffer = nullptr; ///< preview: the buffer to fill
    int32_t playFrames = 0;
};

/// Runs the plug-in editor on a new offline graph for `project`. 1 when
/// "&OK" was chosen and the graph has plug-ins, else 0.
int EditPlugInsOffline(ProjektInfo* project);
/// Frames of a track (a stereo track counts its samples in pairs).
int64_t OfflineTrackFrames(const SampleInfo* track);
/// Processes [start, start + length) of the wave project `project` through
/// the offline graph and rebuilds its overviews. False when there is no
/// offline graph, nothing to process, or the pass was stopped (Escape) or
/// failed before its end.
bool ApplyPlugInsOffline(ProjektInfo* project, int64_t start, int64_t length);
/// The pass itself. 0 without an offline graph; 1 when it ran to its end;
/// -1 when it was stopped or a push failed (blocks written stay written).
/// With a play buffer it serves the editor's preview instead: it pushes
/// blocks of [previewStart, previewEnd) through the graph until the
/// processed sound fills the buffer (the tracks stay as they are), and
/// gives 1, or 0 once the stream has ended and everything was played.
int RunOfflinePlugInPass(const OfflinePassRecord& record);
/// The preview's end: the graph stops and the next preview starts afresh.
void EndPlugInEditorPreview();

void AllocOfflineFloatBuffer();
void FreeOfflineFloatBuffer();
void FreeOfflineAccumulation();
/// Destroys the offline graph and frees the last set-up (program exit).
void ExitOfflinePlugIns();

} // namespace vistrel
