#pragma once
// What the engine needs of the audio effects and plug-in hosting subsystem.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vistrel {
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// What the engine needs of the audio effects and plug-in hosting subsystem. Until that subsystem registers
/// its own, no object holds an effect pair or a media stream (only that
/// subsystem makes them), so the default has nothing to release.
/// Thread: the user-interface thread.
class EffectsService {
public:
    virtual ~EffectsService() = default;
    /// Releases the two effect chains of an arrangement object.
    virtual void FreeObjectFxPair(PlayListEntry& entry);
    /// When `*streamLink` is not null, removes the stream's filters from its
    /// filter graph, releases the stream and clears the link.
    virtual void ReleaseObjectMediaStream(void** streamLink);
    /// A copy of an object's effect pair `pair` of `slotCount` slots, made
    /// with the copy mode bits `mode`; null when it cannot be made.
    virtual void* CopyEffectPair(const void* pair, int32_t slotCount, int32_t mode);
    /// Gives an object copy its own plug-in graph: a copy of `graph` for the
    /// source project `projekt`, stored in `*destination` (left null when
    /// `graph` is null or cannot be copied).
    virtual void CopyPlugInGraph(ProjektInfo* projekt, const void* graph, void** destination);
    /// Rebuilds the plug-in graph of every object of `track` after the
    /// objects' settings were copied. The default has no graphs to rebuild.
    virtual void ReloadTrackPlugInGraphs(SampleInfo* track);
    /// Rebuilds one object's plug-in graph `graph` after its settings were
    /// copied; nothing for null. The default has no graphs to rebuild.
    virtual void ReloadPlugInGraph(void* graph);
    /// Runs `frames` interleaved 16-bit stereo frames of `samples` in place
    /// through the plug-in graph `graph` (a track's, the master's or an aux
    /// bus's). Called on the mixing thread; must neither allocate nor wait.
    /// The default hosts no plug-ins and leaves the samples as they are.
    virtual void ProcessPlugInGraph(void* graph, int16_t* samples, int32_t frames);
    /// Reads an object's effect chains from the data of its LIST "AUFX" (the
    /// sub-chunks after the type word). False when the effects could not be
    /// read (the object is then left without effects). The default keeps the
    /// bytes in the object's effect pair link as a raw holder
    /// (engine/ProjectFileChunksCarried.h), so that a save writes them back.
    virtual bool ReadObjectAudioFx(PlayListEntry& entry, std::span<const uint8_t> listData);
    /// The data of the object's LIST "AUFX" to write (the sub-chunks after
    /// the type word; empty: no list), for the object writer's `options`.
    virtual std::vector<uint8_t> ObjectAudioFxBytes(const PlayListEntry& entry, uint32_t options);
    /// Reads an object's older effect state table (the data of a plain
    /// "AUFX" chunk in its object list); false when it could not be read.
    /// The default keeps the bytes raw beside the chains of ReadObjectAudioFx.
    virtual bool ReadObjectAudioFxState(PlayListEntry& entry, std::span<const uint8_t> data);
    /// Reads a slideshow's master effect chains from the data of its LIST
    /// "AUFX"; false when they could not be read (the slideshow is then
    /// left without master effects). The default keeps the bytes raw in the
    /// project's carried chunks.
    virtual bool ReadProjectAudioFx(ProjektInfo& project, std::span<const uint8_t> listData);
    /// The data of the master's LIST "AUFX" to write; empty: no list.
    virtual std::vector<uint8_t> ProjectAudioFxBytes(const ProjektInfo& project);
    /// Releases the master effect chains of a project that is being freed.
    /// The default has none to release.
    virtual void FreeProjectFxPair(ProjektInfo& project);
    /// The data of the object's plain "AUFX" chunk to write; empty: none.
    /// Only the default writes one (what a file held), so that a load and a
    /// save keep it.
    virtual std::vector<uint8_t> ObjectAudioFxStateBytes(const PlayListEntry& entry);
    /// Reads a persisted plug-in graph (the data of a "nodx", "obdx", "tdrx",
    /// "mdrx", "q1dx" or "q2dx" chunk) of an owner of kind `ownerKind` (1
    /// track, 2 master "mdrx", 3 master effect slot, 5 object) into
    /// `*graph`, which must be null; `owner` is the project whose rate and
    /// channels the graph takes. The default keeps the bytes raw.
    virtual void ReadPlugInGraph(
        void** graph, int32_t ownerKind, std::span<const uint8_t> data, ProjektInfo* owner = nullptr);
    /// The data of the graph `graph` to write; empty for none.
    virtual std::vector<uint8_t> PlugInGraphBytes(const void* graph);
    /// The plug-ins whose saved settings the graph reads since the last call
    /// refused (a line each: the plug-in's name and why), forgotten once
    /// given. The default reads no graphs: none.
    virtual std::vector<std::string> TakePlugInStateRefusals();
    /// Renders the effects of `object` into every track of the wave project
    /// `projekt` (the whole project with `whole`, else the object's source
    /// range). True only when every track received every frame. The
    /// default renders nothing (no object has effects without the
    /// subsystem) and gives false.
    virtual bool RenderObjectEffects(ProjektInfo* projekt, PlayListEntry* object, bool whole);
    /// True when one chain of the object's pair holds an active reverb or
    /// echo, whose sound rings on beyond the object's end. The default: false.
    virtual bool ObjectHasActiveTailEffect(const PlayListEntry& object);
    /// Renders the effects of `object` of the slideshow `project` into its
    /// source and removes them from it; when the rendering fails they stay
    /// and the user is told. True when the effects are in the source. The
    /// default bakes nothing and gives false.
    virtual bool BakeObjectEffects(ProjektInfo* project, PlayListEntry* object);
    /// Runs the plug-in editor on the offline plug-in chain for the
    /// slideshow `project`; true when the user accepted a chain that holds
    /// plug-ins. The default hosts no plug-ins and gives false.
    virtual bool EditPlugInsOffline(ProjektInfo* project);
    /// Processes [start, end) of the wave project `projekt` through the
    /// offline plug-in chain (command 3032). True when the whole range was
    /// processed; false when it was stopped or failed. The default: false.
    virtual bool ApplyPlugInGraphOffline(ProjektInfo* projekt, int64_t start, int64_t end);
    /// Opens the editor of the real-time FFT filter in the master effects of
    /// `project`. The default has no master effects and does nothing.
    virtual void EditMasterFFTFilter(ProjektInfo* project);
    /// Opens the Dynamic Effects Editor on `object` of `project`. The
    /// default has no editor and does nothing.
    virtual void OpenDynamicFxEditor(ProjektInfo* project, PlayListEntry* object);
};

/// The registered service, or the default.
EffectsService& Effects();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterEffectsService(EffectsService* service);

} // namespace vistrel
