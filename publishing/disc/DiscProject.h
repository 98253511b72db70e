#pragma once
// The one disc project: the set of slideshows that go onto one disc, with
// the disc the library keeps for it; its commands (new, open, save, delete a
// disc project file, movies, TV norm) and the host window in which the
// library shows its edit tab over the main window.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace vistrel {

struct ProjektInfo;

/// Sets up the module-wide disc project record (kind 4, named "New.dip")
/// and makes it the current disc project.
void SetUpDiscProject();
/// The disc project; null while the library is not loaded.
ProjektInfo* GetDiscProject();
void SetDiscProject(ProjektInfo* project);
bool IsDiscProject(const ProjektInfo* project);
int32_t GetDiscHandle(const ProjektInfo* project);
bool SetDiscHandle(ProjektInfo* project, int32_t handle);
/// For a disc project: `name` with the extension ".dip"; the main window
/// shows it.
void SetDiscProjectName(ProjektInfo* project, const std::string& name);
/// The name of a disc project, else "-- NO DISC PROJECT --".
std::string GetDiscProjectName(const ProjektInfo* project);

/// 1 closed, 0 refused or cancelled.
int CloseDiscProject();
/// The disc project or null.
ProjektInfo* NewDiscProject(bool withSlideshow, const std::string& name);
/// Asks for a ".dip" file and loads it; the disc project or null.
ProjektInfo* OpenDiscProject();
/// Writes the disc project file (asking for a name with `saveAs` or while
/// it has none); true when written.
bool SaveDiscProject(bool saveAs);
/// Asks for a ".dip" file and deletes it; true when a file was chosen.
bool DeleteDiscProjectFile();
bool AddProjectToDisc(ProjektInfo* project);
/// With a disc project open, brings the slideshow's chapter markers in line
/// with its slides (UpdateDiscChapters); false without one.
bool UpdateChaptersOfDiscMovie(ProjektInfo* project);
bool RemoveProjectFromDisc(ProjektInfo* project);
/// The default TV norm becomes the disc's.
bool SetDiscTVNorm();
/// The only open slideshow when it holds no counted object, else null.
ProjektInfo* GetReusableSingleProject();
/// The open-slideshow command: `openDialog(flags)` runs the slideshow open
/// dialog; in the disc workspace the edit tab is hidden around it (its
/// changes recorded) and shown and placed again afterwards, so that the
/// slideshow just loaded appears among the disc's movies.
ProjektInfo* OpenSlideshowKeepingEditTab(int32_t flags, ProjektInfo* (*openDialog)(int32_t));

/// What the disc project needs of the main window.
struct DiscMainWindowHooks {
    std::function<QWidget*()> mainWindow; ///< null while there is none
    std::function<int()> workspace; ///< 0 slideshows, 1 disc
    std::function<int()> topAreaHeight;
    std::function<void()> showDiscProjectName;
    std::function<ProjektInfo*()> mixerProject; ///< the slideshow shown in the mixer
    std::function<void(const std::string&)> setRecordingsFolder; ///< the file manager's
};
void SetDiscMainWindowHooks(DiscMainWindowHooks hooks);
const DiscMainWindowHooks& DiscHooks();

/// Edit tab host.
void ShowDiscEditTab(ProjektInfo* project);
void ShowEditTabInHost();
void PlaceDiscEditTab(bool show);
void HideDiscEditTab(ProjektInfo* project, bool destroy);
void BringDiscEditTabToTop();
bool IsDiscEditTabVisible();
QWidget* DiscEditTabHost();
QWidget* FindDiscMovieTreeWindow();

} // namespace vistrel
