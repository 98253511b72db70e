#pragma once
// A plug-in graph: the chain of plug-ins of one owner (a track, an object,
// the master output, master insert slot A or B, or the offline editor)
// between the program's own source and sink (GraphSource.h, GraphSink.h).
// The owner keeps a pointer to its graph in a slot, null while it has no
// plug-ins. Audio travels through the chain as interleaved 16-bit frames at
// the owner project's rate; each plug-in runs on float frames (x 1/32768
// at the source's side, x 32768 at the sink's side). A mono plug-in in a
// stereo graph runs as two instances, one a channel; a plug-in whose input
// does not take the channels before it, or whose output the next one or the
// sink does not take, is a type conflict and is removed.
//
// Thread: graphs are made, changed and destroyed on the user-interface
// thread; pushes come from the playback thread while the graph runs. Every
// operation below that fills or empties a slot or changes, starts or stops
// a graph takes the host lock (PlugInHostLock), which a push only tries:
// no push runs through a chain being rebuilt or a graph being destroyed.

#include "AudioEffects/plugins/GraphTypes.h"
#include "platform/plugins/PlugInBackend.h"
#include "platform/win/WinTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vistrel {

struct FilterGraph;
struct PersistGraf;
struct PlayListEntry;
struct ProjektInfo;
class CDirectEdDlg;
class PlugInPropertiesDialog;

/// One inserted plug-in.
struct PInNode {
    std::string name; ///< registered name
    std::string shortName; ///< ShortenPlugInName of the name
    win::GUID clsid;
    std::string uri;
    int position = 0; ///< 0-based index in the graph's list
    bool hasPersistence = true; ///< every LV2 plug-in saves its control values
    int64_t stateSize = 0; ///< state size asked at insertion
    int pageCount = 1;
    int currentPage = 1;
    int slotId = 0;
    int plugInNumber = 0;
    FilterGraph* graph = nullptr;
    int mode = kPlugInOn;
    std::optional<WindowPlacement> placement; ///< of the property window when it last closed
    PlugInPropertiesDialog* propertyWindow = nullptr;

    /// One instance, or two (left, right) for a mono plug-in in a stereo chain.
    std::vector<std::unique_ptr<PlugInInstance>> instances;
    int audioInputs = 0; ///< of one instance
    int audioOutputs = 0;
    bool connected = false; ///< in the chain (on or solo, and its types fit)

    /// The first instance, whose controls stand for all of them.
    PlugInInstance* Instance() const { return instances.empty() ? nullptr : instances.front().get(); }
    /// Sets a control on every instance.
    void SetControlValue(size_t control, float value);
};

/// The program's source: pushes the caller's buffer (realtime) or reads the
/// next block of the tracks (offline).
struct SynthStream {
    int blockCounter = 0; ///< offline blocks delivered in the current pass
    int64_t sampleTime = 0; ///< 100-ns units; end of the last delivered sample, 0 = none since the start
    int16_t* callerBuffer = nullptr;
    int callerBufferSize = 0; ///< bytes
    OfflineSource offline;
};

/// The program's sink: writes the processed audio back into the caller's
/// buffer (realtime) or into the tracks (offline).
struct DumpInputPin {
    int16_t* callerBuffer = nullptr;
    int callerBufferSize = 0; ///< bytes
    OfflineTarget offline;
};

struct FilterGraph {
    int options = 0; ///< kGraphForceMono, kGraphLeftOnly; persisted
    int reserved1 = 0;
    int reserved2 = 0;
    int mode = kGraphRealtime;
    int formatStamp = 0; ///< CurrentPlayBufferSize when the format was computed
    int bufferSize = 0; ///< bytes of a push
    int pcm = 0;
    int kind = kGraphTrack;
    ProjektInfo* owner = nullptr;
    GraphWaveFormat format; ///< always PCM, 16 bits
    int sourceBits = 16;
    int wasRunning = 0;
    int soloState = 0; ///< kSoloNormal, kSoloActive; 0 before any change
    FilterGraph** slot = nullptr;
    int floatData = 0;
    int expectedLength = 0; ///< bytes the sink should receive in the current delivery
    int checkState = kCheckMatched;
    int warned = 0;
    int held = 0;
    std::optional<WindowPlacement> editorPlacement;
    CDirectEdDlg* editor = nullptr; ///< the plug-in editor open on this graph
    PersistGraf* persistedCopy = nullptr;
    PlayListEntry* playedObject = nullptr;
    int64_t sizeEstimate = kGraphBaseSizeEstimate; ///< PersistedSizeEstimate
    bool running = false;
    int sinkChannels = 0; ///< channels the sink takes (the wave format's)

    std::vector<std::unique_ptr<PInNode>> nodes; ///< in chain order; node i has position i
    SynthStream source;
    DumpInputPin sink;
    std::recursive_mutex streamLock; ///< held for the whole of one delivery
    std::vector<int16_t> sample; ///< the media sample a delivery fills
    /// Channel buffers before and after a plug-in, and the sink's sample:
    /// kept between pushes so that a push allocates nothing once they have grown.
    std::vector<std::vector<float>> work;
    std::vector<std::vector<float>> workNext;
    std::vector<int16_t> processed;

    FilterGraph() = default;
    FilterGraph(const FilterGraph&) = delete;
    FilterGraph& operator=(const FilterGraph&) = delete;
    ~FilterGraph();
};

/// Makes a graph for `project` (its rate and channels) in `slot`; null (and
/// a message) when it cannot be made. The slot holds it afterwards.
FilterGraph* CreatePlugInGraph(FilterGraph** slot, ProjektInfo* project, int mode, int kind);
/// Stops and destroys the graph in `slot`, clears the slot. `closeEditor`
/// closes an open plug-in editor of a realtime graph.
void DestroyPlugInGraph(FilterGraph** slot, bool closeEditor);
void RemoveAllPlugIns(FilterGraph* graph);

/// Inserts the registered plug-in at list position index + 1 behind the node
/// at `after` (-1: in front). 0 on success, nonzero on failure, also when
/// the reconnected chain had no place for the plug-in's channels.
int InsertPlugIn(FilterGraph* graph, int after, int index);
/// 0, or E_FAIL ("Invalid Index!") when there is no such node.
win::HRESULT RemovePlugIn(FilterGraph* graph, int position, bool reconnect);
/// 0 when every plug-in could stay, 1 when one was removed.
int ReconnectChain(FilterGraph* graph);
win::HRESULT FindPlugInNode(FilterGraph* graph, int position, PInNode*& node);
/// Searches from the last node to the first; E_FAIL when none has `id`.
win::HRESULT FindPlugInById(FilterGraph* graph, int id, int& position, int& number);
int NodeCount(const FilterGraph* graph);

void ToggleSolo(FilterGraph* graph, int position);
void ToggleMute(FilterGraph* graph, int position);
void SetForceMono(FilterGraph* graph, bool on);
void SetNodeSlotId(PInNode* node, int id);

/// 1 when already held / not held, else 0.
int HoldGraph(FilterGraph* graph);
int ReleaseGraph(FilterGraph* graph);
/// 0, or 1 when refused or failed. A realtime graph sends its primer.
int RunPlugInGraph(FilterGraph* graph);
int StopPlugInGraph(FilterGraph* graph);
void RefreshGraphFormat(FilterGraph* graph);
void ApplyGraphFormat(FilterGraph* graph);

/// After every successful realtime push: a sink that got nothing or a
/// different length is passed over once per run, then reported and stops
/// playback.
void CheckRealtimeResult(FilterGraph* graph);

/// Opens (or brings up) the property window of the plug-in at `position`.
int OpenPlugInProperties(FilterGraph* graph, int position);

} // namespace vistrel
