#pragma once
// The program run inside a benchmark, as start-up runs it, and a slideshow
// made in it the way a user makes one: photos and music dropped on the
// arranger view, the picture lengths and the cross-fades set by the
// transition commands, pan and zoom drawn as curves on each photo.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vistrel {
struct PlayListEntry;
struct ProjektInfo;
}

namespace vistrel::bench {

/// Runs the program in this process (offscreen, a program folder of its
/// own when VISTREL_HOME is not set) and calls `look` with the active
/// slideshow once the message loop runs; closes the program after. False
/// when the program did not get as far as the look.
bool RunProgramForBench(const std::function<void(ProjektInfo*)>& look);

/// Drops `paths` onto the arranger view of `project` as a file manager
/// does. False when the drop was refused.
bool DropOnArranger(ProjektInfo* project, const std::vector<std::string>& paths);

/// Drags `paths` (files of one folder) from the program's own file manager
/// onto the arranger view of `project`, as a hand does: the file manager
/// shows their folder, they are its selected rows, and the list's drag of
/// them is dropped in the middle of the view. False when the list does not
/// show them or the view refused the drop.
bool DropFromFileManager(ProjektInfo* project, const std::vector<std::string>& paths);

/// Every photo `pictureSamples` long and a cross-fade of `fadeSamples`
/// between each two neighbours, by the transition commands.
void SetLengthsAndCrossFades(ProjektInfo* project, int32_t pictureSamples, int32_t fadeSamples);

/// The picture objects of the slideshow's first track, in order.
std::vector<PlayListEntry*> PictureObjects(ProjektInfo* project);

/// A straight curve for parameter `key` over the whole object: `from` at
/// its start, `to` at its end (curve values -32768..32767).
void DrawLineCurve(PlayListEntry* object, int key, int32_t from, int32_t to);

/// The JPEG photos (".jpg") of `folder`, by name.
std::vector<std::string> JpegPhotosIn(const std::string& folder);

/// The range [`from`, `to`) marked on the ruler as a hand marks it: the
/// timeline shown (Tab) when the storyboard is, the whole slideshow zoomed
/// into the view (the zoom menu's command), a click on the ruler at `from`,
/// the end marker's handle dragged to `to`, the storyboard shown again when
/// it was. True when the marked range is that (within the frame grid the
/// release snaps to).
bool MarkRangeOnRuler(ProjektInfo* project, int32_t from, int32_t to);

/// The first five seconds of `project` played as a hand plays them: marked
/// on the ruler, the transport's play button clicked, and once they have
/// played through its stop button; waits (at most a minute each) for both.
/// True when they played through.
bool PlayFiveSecondsThroughTheTransport(ProjektInfo* project);

/// A folder for the benchmark's files: $VISTREL_BENCH_DATA when set, else
/// "vistrel-bench" under the system's temporary folder. Created.
std::string BenchDataFolder();

} // namespace vistrel::bench
