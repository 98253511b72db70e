/*
 * Keeps the state of the single disc project and runs its commands against the library's disc. The
 * project record, the disc handle, the main window hooks and the edit tab host are module statics
 * shared by all functions here. A non-zero changeCounter means unsaved changes: hiding the tab can
 * set it, CloseDiscProject asks about it, and new, open and save clear it. Opening a file goes
 * through NewDiscProject, which closes the old disc and makes an empty one for the file to be
 * loaded into. Commands that close or save first hide the library's tab, so that its pending edits
 * are counted.
 */
#include "publishing/disc/DiscProject.h"

#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/core/SmallHelpers.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "media/helpers/TVNorm.h"
#include "platform/Text.h"
#include "publishing/disc/DiscChapters.h"
#include "publishing/disc/DiscHandles.h"
#include "publishing/disc/DiscLibraryBridge.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <cstring>
#include <strings.h>

namespace vistrel {

namespace {

    ProjektInfo s_discRecord {};
    ProjektInfo* s_discProject = nullptr;
    // One handle serves whichever record is current: GetDiscHandle and SetDiscHandle check only
    // that the record is a disc project. 0 means no disc.
    int32_t s_discHandle = 0;
    // Any hook may be empty, so each is tested before it is called.
    DiscMainWindowHooks s_hooks;

    /// The edit tab host: a plain window without a frame over the main
    /// window below its top area. It paints nothing itself (the library's
    /// tab covers it) and does not close on request.
    class CHalvaneEdit final : public QWidget {
    public:
        explicit CHalvaneEdit(QWidget* parent)
            : QWidget(parent, parent ? Qt::Widget : Qt::FramelessWindowHint | Qt::Tool)
        {
            setObjectName(QStringLiteral("DiscEditTabHost"));
            // Qt then leaves out erasing the background before a paint, as the library's tab fills
            // the area.
            setAttribute(Qt::WA_OpaquePaintEvent);
        }

    protected:
        void closeEvent(QCloseEvent* event) override { event->ignore(); }
    };

    // Turns null by itself when the main window deletes the host as its child, so the tests of
    // s_host stay valid.
    QPointer<CHalvaneEdit> s_host;

    void ShowName()
    {
        if (s_hooks.showDiscProjectName)
            s_hooks.showDiscProjectName();
    }

    // Without the hook this is 0, so the checks for the disc workspace (1) fail.
    int Workspace() { return s_hooks.workspace ? s_hooks.workspace() : 0; }

    // Hides the library's tab but not the host widget around it. The library reports edits in the
    // result; the counter is only ever raised here, so earlier unsaved changes are not lost when
    // the tab reports none.
    void HideEditTabRecordingChanges()
    {
        auto hide = DiscExportAs<HideEditTabFn>("HideEditTab");
        if (!hide)
            return;
        EditTabResult result {};
        result.size = sizeof result;
        hide(&result);
        if (result.changed && s_discProject)
            s_discProject->changeCounter = 1;
    }

    constexpr const char* kDiscFilter = "Disc Projects (*.dip)|*.dip|All files (*.*)|*.*||";

    /// Runs a disc project file dialog; the chosen path with ".dip", or
    /// empty when cancelled. The program's last folder is left as it was.
    std::string ChooseDiscFile(long titleId, const std::string& initialName, bool open)
    {
        std::string folder = Settings().VipDirectory;
        std::string name = initialName;
        std::string chosen;
        if (!FileDialogWithFilter(chosen, titleId, &folder, &name, kDiscFilter, open, 0))
            return {};
        SetFileExtension(chosen, ".dip", true);
        return chosen;
    }

} // namespace

void SetUpDiscProject()
{
    s_discRecord = ProjektInfo {};
    // The kind must be set before the name, because SetDiscProjectName ignores a record that is
    // not a disc project.
    s_discRecord.kind = kProjektDisc;
    s_discProject = &s_discRecord;
    s_discHandle = 0;
    SetDiscProjectName(s_discProject, "New");
}

// While the library is absent the null result carries through: IsDiscProject is false for it,
// GetDiscHandle gives 0 and SetDiscHandle does nothing.
ProjektInfo* GetDiscProject() { return IsDiscLibraryLoaded() ? s_discProject : nullptr; }
void SetDiscProject(ProjektInfo* project) { s_discProject = project; }
bool IsDiscProject(const ProjektInfo* project) { return project && project->kind == kProjektDisc; }

int32_t GetDiscHandle(const ProjektInfo* project) { return IsDiscProject(project) ? s_discHandle : 0; }

bool SetDiscHandle(ProjektInfo* project, int32_t handle)
{
    if (!IsDiscProject(project))
        return false;
    s_discHandle = handle;
    return true;
}

// Splits a path into the two fields SaveDiscProject later joins: "/discs/Trip" gives the name
// "Trip.dip" and its folder part as the folder. A bare name such as "New" leaves the earlier
// folder in place.
void SetDiscProjectName(ProjektInfo* project, const std::string& name)
{
    if (!IsDiscProject(project))
        return;
    std::string withExtension = GetFileNameOfPath(name);
    SetFileExtension(withExtension, ".dip", true);
    CopyTextField(project->name, sizeof project->name, withExtension.c_str());
    std::string const folder = GetFolderOfPath(name);
    if (!folder.empty())
        CopyTextField(project->folder, sizeof project->folder, folder.c_str());
    ShowName();
}

std::string GetDiscProjectName(const ProjektInfo* project)
{
    return IsDiscProject(project) ? std::string(project->name) : std::string("-- NO DISC PROJECT --");
}

// Changes are settled first, then the slideshows are closed, and the disc is deleted last. A
// refusal at either earlier step returns 0 with the disc and its handle still in use.
int CloseDiscProject()
{
    if (!s_discProject)
        return 0;
    if (s_discProject->changeCounter != 0) {
        std::string const text = FormatTableText(1879, s_discProject->name);
        int const answer = ThreeRequester(text.c_str(), 1880, 1948, 1861);
        // Answer 1 saves, and a failed or cancelled save also stops the closing. Answer 5 goes on
        // without saving; any other answer cancels.
        if (answer == 1) {
            if (!SaveDiscProject(false))
                return 0;
        } else if (answer != 5) {
            return 0;
        }
    }
    if (!CloseAllProjekts())
        return 0;
    if (s_discHandle) {
        DeleteDisc(s_discHandle);
        // Cleared so that a later close does not delete the same disc twice, and so that a failed
        // creation in NewDiscProject leaves 0.
        s_discHandle = 0;
    }
    return 1;
}

ProjektInfo* NewDiscProject(bool withSlideshow, const std::string& name)
{
    if (!IsDiscLibraryLoaded())
        return nullptr;
    // Remembered because hiding the tab makes IsDiscEditTabVisible false, and a refused close must
    // bring the tab back.
    bool const inWorkspace = Workspace() == 1 && IsDiscEditTabVisible();
    if (inWorkspace)
        HideDiscEditTab(s_discProject, false);
    if (!CloseDiscProject()) {
        if (inWorkspace)
            ShowDiscEditTab(s_discProject);
        return nullptr;
    }
    // With a null project CreateDiscForProject does not record the handle, so it is stored here.
    // If creation fails the handle stays 0 and the project is still returned.
    if (int32_t const disc = CreateDiscForProject(nullptr, name))
        s_discHandle = disc;
    // Makes the next save ask for a file, even though the project already has a name.
    s_discProject->hasFileName = 0;
    SetDiscProjectName(s_discProject, name);
    if (withSlideshow)
        NewSlideshow(kFinishAddToDisc);
    // Reset after the slideshow step, so that what was done to set up the project does not count
    // as a change.
    s_discProject->changeCounter = 0;
    if (Workspace() == 1) {
        ShowEditTabInHost();
        PlaceDiscEditTab(true);
    }
    return s_discProject;
}

ProjektInfo* OpenDiscProject()
{
    if (!IsDiscLibraryLoaded())
        return nullptr;
    std::string const chosen = ChooseDiscFile(1853, "-- NO DISC PROJECT --", true);
    if (chosen.empty())
        return nullptr;
    // After this the tab no longer counts as visible, so NewDiscProject neither hides it again nor
    // restores it on a refusal; the ShowDiscEditTab call at the end does that in either case.
    if (Workspace() == 1)
        HideDiscEditTab(s_discProject, false);
    ProjektInfo* project = NewDiscProject(false, chosen);
    if (project) {
        auto load = DiscExportAs<LoadVideoDiscFn>("LoadVideoDisc");
        // The same export loads, saves and deletes, depending on the mode constant. If loading
        // fails the new project remains with hasFileName 0, so its first save asks for a file.
        if (load && load(s_discHandle, chosen.c_str(), kDiscFileLoad, chosen.c_str()) == 0) {
            project->hasFileName = 1;
            SetDiscProjectName(project, chosen);
        }
        project->changeCounter = 0;
    }
    if (Workspace() == 1)
        ShowDiscEditTab(s_discProject);
    return project;
}

bool SaveDiscProject(bool saveAs)
{
    if (!IsDiscLibraryLoaded() || !s_discProject || !s_discHandle)
        return false;
    std::string path = JoinPath(s_discProject->folder, s_discProject->name);
    if (saveAs || !s_discProject->hasFileName) {
        path = ChooseDiscFile(1890, s_discProject->name, false);
        if (path.empty())
            return false;
    }
    // The library writes what its edit tab holds: let it record its edits.
    if (IsDiscEditTabVisible())
        HideEditTabRecordingChanges();
    DiscRecord record {};
    // The current record is read first so that the rest of it goes back as it was; only the name
    // becomes the file's, "Trip" for "Trip.dip".
    if (GetVideoDiscProp(s_discHandle, record)) {
        std::string stem;
        StripFileExtension(stem, GetFileNameOfPath(path).c_str());
        std::memset(record.name, 0, sizeof record.name);
        std::strncpy(record.name, stem.c_str(), sizeof record.name - 1);
        SetVideoDiscProp(s_discHandle, record, kDiscPropName);
    }
    auto save = DiscExportAs<LoadVideoDiscFn>("LoadVideoDisc");
    bool const saved = save && save(s_discHandle, path.c_str(), kDiscFileSave, path.c_str()) == 0;
    // The host itself stayed visible while the library's tab was hidden, so this test still holds
    // and the tab returns even when saving failed.
    if (IsDiscEditTabVisible())
        ShowEditTabInHost();
    if (!saved)
        return false;
    s_discProject->hasFileName = 1;
    // Reached only after a successful write; until then the old name, folder and change mark stay.
    SetDiscProjectName(s_discProject, path);
    s_discProject->changeCounter = 0;
    return true;
}

bool DeleteDiscProjectFile()
{
    if (!IsDiscLibraryLoaded())
        return false;
    std::string const chosen = ChooseDiscFile(1854, "", true);
    if (chosen.empty())
        return false;
    if (auto remove = DiscExportAs<LoadVideoDiscFn>("LoadVideoDisc"))
        remove(0, chosen.c_str(), kDiscFileDelete, nullptr);
    return true;
}

bool AddProjectToDisc(ProjektInfo* project)
{
    if (!IsDiscLibraryLoaded() || !s_discProject || !project)
        return false;
    // Marked before the call, so the project counts as changed even if the library refuses the
    // movie.
    s_discProject->changeCounter = 1;
    // The chapter markers are brought up to date before the library receives the movie.
    UpdateDiscChapters(project);
    return AddMovieToDisc(s_discHandle, project);
}

bool UpdateChaptersOfDiscMovie(ProjektInfo* project)
{
    if (!IsDiscLibraryLoaded() || !s_discProject || !project)
        return false;
    UpdateDiscChapters(project);
    return true;
}

bool RemoveProjectFromDisc(ProjektInfo* project)
{
    if (!IsDiscLibraryLoaded() || !s_discProject)
        return false;
    s_discProject->changeCounter = 1;
    return RemoveMovieFromDisc(s_discHandle, project);
}

bool SetDiscTVNorm()
{
    if (!s_discProject || !s_discHandle)
        return false;
    DiscRecord record {};
    // SetVideoDiscProp does not fill in the size. Only the norm is set besides it, which is why
    // the selector is kDiscPropTvNorm; a default norm other than 1 is sent as 0.
    record.size = sizeof record;
    int32_t const norm = GetDefaultTVNorm();
    record.tvNorm = norm == 1 ? 1 : 0;
    return SetVideoDiscProp(s_discHandle, record, kDiscPropTvNorm);
}

ProjektInfo* GetReusableSingleProject()
{
    EngineInfo* engine = Engine();
    if (!engine || engine->slideshowCount != 1)
        return nullptr;
    auto* project = reinterpret_cast<ProjektInfo*>(FirstNode(&engine->slideshows));
    // A single slideshow that already holds objects is refused, so a caller cannot reuse one with
    // content.
    return project && CountProjektObjects(project) == 0 ? project : nullptr;
}

ProjektInfo* OpenSlideshowKeepingEditTab(int32_t flags, ProjektInfo* (*openDialog)(int32_t))
{
    if (!openDialog)
        return nullptr;
    // Tests that the host exists, not that it is visible. Without the library, the workspace or a
    // host, the dialog simply runs.
    bool const inWorkspace = IsDiscLibraryLoaded() && Workspace() == 1 && s_host;
    if (!inWorkspace)
        return openDialog(flags);
    HideDiscEditTab(s_discProject, false);
    ProjektInfo* project = openDialog(flags);
    // Runs after a cancelled dialog too, so the tab comes back even when the result is null.
    ShowEditTabInHost();
    PlaceDiscEditTab(true);
    return project;
}

void SetDiscMainWindowHooks(DiscMainWindowHooks hooks) { s_hooks = std::move(hooks); }
const DiscMainWindowHooks& DiscHooks() { return s_hooks; }

void ShowDiscEditTab(ProjektInfo*)
{
    if (!IsDiscLibraryLoaded())
        return;
    UpdateAllDiscChapters();
    // The host is made on first use and again after HideDiscEditTab has destroyed it. With a main
    // window it becomes that window's child, otherwise a separate frameless window.
    if (!s_host) {
        QWidget* main = s_hooks.mainWindow ? s_hooks.mainWindow() : nullptr;
        s_host = new CHalvaneEdit(main);
    }
    PlaceDiscEditTab(true);
    ShowEditTabInHost();
}

void ShowEditTabInHost()
{
    if (!s_discProject || !s_host)
        return;
    SetDiscTempDir(Settings().HDDirectory);
    DiscRecord record {};
    // A disc still called "new", in any letter case, takes the project's name without its
    // extension: "Trip.dip" gives "Trip". Other disc names are left alone.
    if (GetVideoDiscProp(s_discHandle, record) && strcasecmp(record.name, "new") == 0) {
        std::string stem = s_discProject->name;
        StripFileExtension(stem, s_discProject->name);
        std::memset(record.name, 0, sizeof record.name);
        std::strncpy(record.name, stem.c_str(), sizeof record.name - 1);
        SetVideoDiscProp(s_discHandle, record, kDiscPropName);
    }
    auto show = DiscExportAs<ShowEditTabFn>("ShowEditTab");
    if (!show)
        return;
    ProjektInfo* mixer = s_hooks.mixerProject ? s_hooks.mixerProject() : nullptr;
    EditTabRequestRecord const request { s_discHandle, HoldDiscHandle(mixer), -1 };
    show(static_cast<QWidget*>(s_host), s_discHandle, &request);
}

void PlaceDiscEditTab(bool show)
{
    QWidget* main = s_hooks.mainWindow ? s_hooks.mainWindow() : nullptr;
    if (!s_host)
        return;
    // For a main window of 1000 x 700 with a top area of 120, the host gets 1000 x 580 starting at
    // 120. The height stops at 0 when the top area is taller than the window.
    if (main) {
        int const top = s_hooks.topAreaHeight ? s_hooks.topAreaHeight() : 0;
        // A child's position is relative to its parent; a host made without one is a top-level
        // window and needs the main window's screen position added.
        if (s_host->parentWidget() == main)
            s_host->setGeometry(0, top, main->width(), std::max(0, main->height() - top));
        else
            s_host->setGeometry(main->x(), main->y() + top, main->width(), std::max(0, main->height() - top));
    } else if (s_host->width() < 100) {
        // Without a main window to follow, only a host narrower than 100 is resized; a wider one
        // keeps its size.
        s_host->resize(744, 364);
    }
    s_host->setVisible(show);
    if (show)
        s_host->raise();
    ShowName();
}

void HideDiscEditTab(ProjektInfo*, bool destroy)
{
    if (!IsDiscLibraryLoaded() || !s_host)
        return;
    // The library records its edits while the host still exists; only then is the host hidden and,
    // if asked, deleted, which also sets s_host to null.
    HideEditTabRecordingChanges();
    s_host->hide();
    if (destroy)
        delete s_host.data();
    ShowName();
}

void BringDiscEditTabToTop()
{
    if (s_host)
        s_host->raise();
}

// Qt also reports the host as not visible while its parent window is hidden.
bool IsDiscEditTabVisible() { return IsDiscLibraryLoaded() && s_host && s_host->isVisible(); }

QWidget* DiscEditTabHost() { return s_host; }

// Searches all widgets of the application by title, ignoring case, and returns the first match or
// null.
QWidget* FindDiscMovieTreeWindow()
{
    for (QWidget* window : QApplication::allWidgets())
        if (window->windowTitle().compare(QStringLiteral("DVD Movie Tree"), Qt::CaseInsensitive) == 0)
            return window;
    return nullptr;
}

} // namespace vistrel
