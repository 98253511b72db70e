#pragma once
// The single plug-in host: the sorted list of installed plug-ins (the LV2
// plug-ins the backend finds, platform/plugins), the host's two switches
// with their keys in section "DirectX" of the program's ini file, the log
// file "AMLog.txt" in the program folder, and the host-wide lists the graphs
// use: persisted graph copies, live graphs, the plug-in clipboard and the
// target of the slot menu.
//
// A registered plug-in is addressed by its list position (1-based, sorted
// order), by its plug-in number (position + 1: what graph nodes store and
// FindRegisteredPlugIn answers) and by its class identifier (what graph data
// stores): the name-based (version 5, URL namespace) UUID of its URI.
//
// Thread: the user-interface thread, except for the host lock: every
// change of a graph slot or of a graph's chain and every push from the
// playback thread happen under it (PlugInHostLock).

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QObject;

namespace vistrel {

struct FilterGraph;
struct ProjektInfo;

/// Longest registered name, in bytes with its terminating zero.
constexpr size_t kRegNameBytes = 128;

/// One installed plug-in.
struct RegNode {
    char name[kRegNameBytes] = {}; ///< UTF-8, cut on a character boundary
    win::GUID clsid;
    int enumerationIndex = 0; ///< 1-based count of accepted plug-ins when found
    std::string uri; ///< the plug-in's URI
    std::string maker; ///< its author; the maker sub-menus of the slot menu
    std::string group; ///< its class; the class sub-menus of the slot menu
    int audioInputs = 0;
    int audioOutputs = 0;
};

/// A saved graph (graph data, GraphData.h) with the project it belongs to.
struct PersistGraf {
    ProjektInfo* owner = nullptr;
    std::vector<uint8_t> block;
    int64_t size = 0; ///< bytes of `block` that count (the stored size)
};

struct PlugInHost {
    int initialised = 0;
    int nextPlugInNumber = 0; ///< registered plug-ins + 1; 0 before the first scan
    std::list<RegNode> plugins; ///< sorted by name, case-insensitively
    std::list<std::unique_ptr<PersistGraf>> persistedCopies;
    std::vector<FilterGraph*> liveGraphs;
    FilterGraph** menuSlot = nullptr;
    int menuId = 0;
    int menuKind = 0;
    PersistGraf* clipboard = nullptr;
    /// Plug-ins whose saved settings a load refused, each as its name and
    /// the reason, until taken (TakePlugInStateRefusals).
    std::vector<std::string> stateRefusals;
    std::string logPath;
    int logging = 0;
    int immObjectStart = 1;
    /// Hands an offline block message (1027, the block's number) to the window
    /// set with SetPlugInMessageTarget; empty without one.
    std::function<void(int32_t block)> offlineBlockMessage;
    int playBufferSize = 4096; ///< the playback buffer in frames; graphs size their pushes from it
};

/// The host (made on first use, never destroyed before exit).
PlugInHost& ThePlugInHost();

/// The host lock. The user-interface thread holds it while it fills or
/// empties a graph slot and while it changes, starts or stops a graph; a
/// push from the playback thread only tries it and lets its buffer pass
/// unprocessed when it is taken, so the refill thread never waits.
std::recursive_mutex& PlugInHostLock();
/// True when `graph` is a graph that exists (made and not yet destroyed).
/// Call under the host lock.
bool IsLiveGraph(const void* graph);

/// Idempotent; every entry point that needs the plug-in list calls it first.
void InitPlugInHost();
/// Writes the switches back, frees the clipboard, logs the end and forgets
/// the list (the next use initialises the host again). Called from the main
/// window's close.
void ExitPlugInHost();

void ScanPlugInRegistry();
void ClearPlugInList();
void RescanPlugIns();

/// Plug-ins + 1.
void GetPlugInCount(int& count);
/// By 1-based list position; E_FAIL beyond the list.
win::HRESULT GetRegisteredPlugInName(int position, std::string& name);
win::HRESULT GetRegisteredPlugInClsid(int position, win::GUID& clsid);
/// The node at 1-based `position`, or null.
const RegNode* RegisteredPlugInAt(int position);
/// 0 and the plug-in number when found; 1 and 0 when not.
int FindRegisteredPlugIn(const win::GUID& clsid, int& number);

/// The name shortened by the mixer slots' find-and-replace pairs.
void ShortenPlugInName(const char* name, std::string& shortName);
/// The class identifier of the plug-in with `uri`.
win::GUID PlugInClsidOfUri(const std::string& uri);

/// E_FAIL unless `id` is 0 or 1.
win::HRESULT SetSlotMenuTarget(FilterGraph** slot, int kind, int id);
void GetSlotMenuTarget(FilterGraph**& slot, int& kind, int& id);

bool IsGraphClipboardEmpty();
void UpdatePasteButtons();
void RegisterLiveGraph(FilterGraph* graph);
void UnregisterLiveGraph(FilterGraph* graph);

/// Log writers; nothing happens while logging is off. Each opens the log for
/// appending, writes and closes it; a failing write is silent.
void LogLine(const char* text);
void LogLineWithInfo(const char* text, unsigned long value);
void LogOutcome(bool ok);
void LogOutcomeWithCode(bool ok, unsigned long value);

int GetPlugInLogging();
/// Switching on truncates the log file.
void SetPlugInLogging(int on);
int GetImmObjectStart();
void SetImmObjectStart(int on);

/// Shows a host message; from another thread it is shown on the
/// user-interface thread when its event loop comes to it.
void ShowPlugInError(const char* text);

/// Where the offline passes post their block messages (the main window);
/// null: nowhere. (PlugInMessageTarget.cpp: it needs Qt, a job without
/// windows never sets one.)
void SetPlugInMessageTarget(QObject* target);
/// The playback buffer in frames from which realtime graphs size their pushes.
int CurrentPlayBufferSize();
void SetCurrentPlayBufferSize(int frames);

} // namespace vistrel
