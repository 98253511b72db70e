#pragma once
// The plug-in graphs a slideshow holds and playback starts and stops: one
// per track (its mixer settings), the master graph and the two master
// insert slots (the master mixer settings), and one per object. Started at
// play start (objects only with the host's "ImmObjectStart", otherwise on
// their first block), stopped at play stop, destroyed with the project.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <span>
#include <vector>

namespace vistrel {

struct MasterMixSettings;
struct ProjektInfo;
struct SampleInfo;

/// Master insert slot A and B switched off (master mix settings flags).
constexpr uint32_t kMasterSlotAOff = 0x4000;
constexpr uint32_t kMasterSlotBOff = 0x8000;
/// The master graph slots of the master mix settings.
constexpr int kMasterGraphSlot = 20;
constexpr int kInsertSlotA = 21;
constexpr int kInsertSlotB = 22;

/// Nothing for no project or a wave project.
void StartPlugInGraphs(ProjektInfo* project);
/// Nothing for no project, a wave project, or when the graphs were not started.
void StopPlugInGraphs(ProjektInfo* project);
/// Insert slot 0 (A) or 1 (B) of `master` (the current master settings
/// when null) holds a graph and is not switched off.
bool IsMasterFxSlotActive(int slot, const MasterMixSettings* master = nullptr);
/// Destroys the graphs of the project's tracks and its master slots
/// (closing their editors). The objects' graphs go with the objects.
void DeleteProjektPlugInGraphs(ProjektInfo* project);
/// The project file's graph data of a track ("tdrx") and of the master
/// slots (0 "mdrx", 1 "q1dx", 2 "q2dx") into their slots; false (and no
/// graph) when it cannot be built whole.
bool ReadTrackPlugInGraph(ProjektInfo* project, SampleInfo* track, std::span<const uint8_t> data);
bool ReadMasterPlugInGraph(ProjektInfo* project, int32_t slot, std::span<const uint8_t> data);
/// The graph data to write; empty without a graph.
std::vector<uint8_t> TrackPlugInGraphBytes(const SampleInfo& track);
std::vector<uint8_t> MasterPlugInGraphBytes(const ProjektInfo& project, int32_t slot);
/// Destroys the graphs of the master slots of `master`.
void DeleteMasterPlugInGraphs(MasterMixSettings& master);
/// Destroys the graph `track` owns. A pointer the track's settings only
/// took along with a copy of another track's settings is let go, never
/// destroyed: each graph has one owner.
void DeleteTrackPlugInGraph(SampleInfo& track);
/// Gives `to` a graph of its own built from `from`'s graph data (none when
/// `from` has none), in the format of `project`; `to`'s own graph goes.
void CopyTrackPlugInGraph(ProjektInfo* project, const SampleInfo& from, SampleInfo& to);

} // namespace vistrel
