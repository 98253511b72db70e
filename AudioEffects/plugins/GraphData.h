#pragma once
// Graph data: the plug-ins of a graph with their states as one block, for
// the project file, the graph's persisted copy (rebuilt after a copy, a
// split or an undo step), the plug-in clipboard and the offline editor's
// last set-up. Little-endian:
//
//   16  header GUID {13A31AC0-2B0A-11D3-9A35-AAFBE3AD7A1A}
//    4  12 (header bytes after this field)
//    4  options (bit 0 force-mono, bit 1 left-only)
//    8  two reserved values
//       per plug-in, in chain order:
//         16  class identifier (PlugInClsidOfUri)
//          4  56 + n (record bytes after this field)
//         44  placement of its property window (zeros when it was closed)
//          4  PlugInMode
//          8  n, the state's size
//          n  the state (SavePlugInState), zero-padded to n
//   16  end GUID {5FC5E9C0-683F-11D2-9A34-E53AE9126B0A}
//       filler (zeros) up to the stored size
//
// Older data has no header and no record length. The stored size is the
// graph's size estimate, or the bytes written when the states grew beyond
// it. A record whose state is larger than the data left or than 16 MiB is
// refused: the load ends as a failure, keeping the plug-ins read so far. So
// is a record whose state the plug-in refuses (its own state not of the
// shape and types the plug-in keeps): that plug-in is left out.
//
// Thread: the user-interface thread.

#include "platform/win/Mmio.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vistrel {

struct FilterGraph;
struct PersistGraf;
struct ProjektInfo;

/// Largest plug-in state a load accepts.
constexpr int64_t kMaxPlugInStateBytes = int64_t(16) << 20;

extern const win::GUID kGraphDataHeaderGuid;
extern const win::GUID kGraphDataEndGuid;

/// When the graph has plug-ins: replaces its persisted copy by a new one.
void SaveGraphState(FilterGraph* graph);
/// A new entry in the host's list: a duplicate of the graph's persisted copy
/// when it has one, else the graph saved. 1 and no entry for no graph.
int PersistGraph(PersistGraf*& entry, FilterGraph* graph);
/// A new entry with the same bytes, owner and size.
int CopyPersistGraf(PersistGraf*& copy, const PersistGraf* entry);
/// Frees the entry; 1 when the list or the entry is empty.
int FreePersistGraf(PersistGraf* entry);
/// 1 when the list is empty or the entry missing.
int GetPersistGrafData(const PersistGraf* entry, ProjektInfo*& owner, const uint8_t*& block, int64_t& size);
/// Adds the plug-ins of `entry` to `graph`. 1 when the list is empty, the
/// entry missing or not graph data; E_FAIL on a short read or a refused
/// record; 0 otherwise. `mode` is the graph mode the data is loaded for.
win::HRESULT LoadGraphFromPersistGraf(const PersistGraf* entry, int mode, FilterGraph* graph);
/// Rebuilds the graph from its own persisted copy (held meanwhile); 1 when
/// the load answered 0, else 0.
int ReloadPlugInGraph(FilterGraph* graph);

/// Writes the graph's data (SaveGraphState first) at the file's position.
/// False on a short write.
bool WritePlugInGraph(win::HMMIO file, const char* fileName, FilterGraph* graph);
/// Reads graph data of at most `chunkBytes` bytes at the file's position
/// into the graph in `slot` (made for `project` with `mode` and `kind` when
/// the slot is empty). 1 when read to its end; 0 on a failure (short read,
/// a plug-in not installed, a refused record). A graph left without
/// plug-ins is destroyed.
int ReadPlugInGraph(win::HMMIO file, const char* fileName, int64_t chunkBytes, ProjektInfo* project,
    FilterGraph** slot, int mode, int kind);

/// The same from graph data in memory (a project file chunk's data).
int ReadPlugInGraphData(std::span<const uint8_t> data, ProjektInfo* project, FilterGraph** slot, int mode, int kind);
/// The graph's data as WritePlugInGraph writes it (SaveGraphState first);
/// empty for a graph without plug-ins.
std::vector<uint8_t> PlugInGraphData(FilterGraph* graph);

/// The plug-ins whose saved settings were refused since the last call
/// (each a line: the plug-in's name and why), and forgets them. A refused
/// record ends a load as a plug-in that is not installed does.
std::vector<std::string> TakePlugInStateRefusals();

/// The graph of a copied object: a new object graph in `target` for
/// `project` holding a duplicate of the source's persisted copy (no
/// plug-ins until ReloadPlugInGraph); without a source, the target's graph
/// is destroyed.
void CopyObjectPlugInGraph(ProjektInfo* project, FilterGraph* source, FilterGraph** target);

} // namespace vistrel
