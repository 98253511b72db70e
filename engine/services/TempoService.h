#pragma once
// What the engine needs of the tempo detection, song wizard and audio tools subsystem.

#include <cstddef>
#include <string>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// What the engine needs of the tempo detection, song wizard and audio tools
/// subsystem. The program registers the tempo library's implementation at
/// start-up. Under the default, which engine-only code runs on, no object's
/// play state holds a stretch engine (only that library makes them), so it
/// has nothing to reset or release, and it opens no dialog. Thread: the user-interface thread and the
/// mixer under the engine lock.
class TempoService {
public:
    virtual ~TempoService() = default;
    /// Resets the time-stretch and pitch-shift engine `engine` (a handle held
    /// by an object's play state); nothing for null.
    virtual void ResetStretchEngine(void* engine);
    /// Releases the engine `engine`; nothing for null.
    virtual void ReleaseStretchEngine(void* engine);
    /// When a stored range of `project` is named `name` (a zero-terminated
    /// buffer of `size` bytes), reduces the name to its letters and tries
    /// "%s %d" with 2, 3, ... up to 99 until no stored range has it. The
    /// default does exactly that.
    virtual void MakeUniqueRangeName(const ProjektInfo* project, char* name, size_t size);
    /// The file path of `object`: its own text when that is not empty, else
    /// the file path (folder and name) of its source project when it has
    /// one with a name, else the empty text; empty for null. The default
    /// does exactly that.
    virtual std::string GetObjectName(const PlayListEntry* object);
    /// The BPM Finder and the Loop Finder on the selected sound object of
    /// the slideshow `project`. The default has no dialog and does nothing.
    virtual void RunBpmFinder(ProjektInfo* project);
    virtual void RunLoopFinder(ProjektInfo* project);
    /// The gater dialog on the selected sound object of the slideshow
    /// `project`. The default has no dialog and does nothing.
    virtual void RunGater(ProjektInfo* project);
    /// The gater's offline pass over the source range of `object` in the
    /// wave project `project` (the offline processing's copy of the
    /// object's source). The default gates nothing and gives false.
    virtual bool ApplyGater(ProjektInfo* project, PlayListEntry* object);
    /// "Edit picture..." and the editor path dialog on the slideshow
    /// `project`, and the idle pass that reloads pictures saved by the
    /// outside editor. The defaults have no editor and do nothing.
    virtual void EditPictureExternally(ProjektInfo* project);
    virtual void ChooseExternalEditor(ProjektInfo* project);
    virtual void PollExternallyEditedPictures();
    /// The song wizard over the slideshow `project` (command 22764). The
    /// default has no wizard and does nothing.
    virtual void OpenSongWizard(ProjektInfo* project);
    /// Time-stretches `source` by `factor` into `destination` (made with
    /// the new length and the source's tracks), cutting the source at its
    /// beat markers; with `detect` the beats are detected first when the
    /// markers do not serve. 1 when the destination holds the stretch. The
    /// default stretches nothing and gives 0, so the caller's plain stretch
    /// follows.
    virtual int StretchProjektByBeatMarkers(ProjektInfo* source, ProjektInfo* destination, double factor, bool detect);
    /// The same with the stretch engine's aligned grains. The default gives
    /// 0.
    virtual int StretchProjektWithCore(ProjektInfo* source, ProjektInfo* destination, double factor);
};

/// The registered service, or the default.
TempoService& Tempo();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterTempoService(TempoService* service);

} // namespace vistrel
