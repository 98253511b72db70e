/*
 * Answers the main window's disc commands by passing them to the disc-authoring bridge, and gives
 * that bridge what it asks of the main window through a set of hooks. Loading sets the hooks
 * first, then loads the library and registers the chapter service if the library came up;
 * unloading takes these back. The methods that hand out a disc project or its path first test that
 * the library is loaded. One static object does the work and is reachable while InstallDiscLibrary
 * has it registered.
 */
#include "shell/services/DiscInstallation.h"

#include "audio/MixerWindow.h"
#include "engine/core/Paths.h"
#include "engine/projects/ProjektInfo.h"
#include "publishing/disc/DiscChapters.h"
#include "publishing/disc/DiscLibraryBridge.h"
#include "publishing/disc/DiscProject.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/services/SubsystemServices.h"

#include <QWidget>

namespace vistrel {

namespace {

    class PublishingDiscLibrary final : public DiscLibraryService {
    public:
        bool LoadDiscLibrary(ProjektInfo* project) override
        {
            // The hooks are in place before the load, so the bridge can already use them while the
            // library comes up. They look up the main window at the time of the call; without one
            // they give null or workspace 0.
            SetDiscMainWindowHooks({
                [] { return static_cast<QWidget*>(GetMainFrame()); },
                [] { return GetMainFrame() ? GetMainFrame()->GetWorkspace() : 0; },
                [] { return m_topArea; },
                [] {
                    if (CMainFrame* frame = GetMainFrame())
                        frame->ShowDiscProjektName();
                },
                [] { return GetMixerProjekt(); },
                [](const std::string& folder) { FileManager().SetRecordingsFolder(folder); },
            });
            int const result = vistrel::LoadDiscLibrary(project);
            if (IsDiscLibraryLoaded())
                RegisterDiscChapterService();
            // Both tests must hold: a nonzero result does not count when the library is not loaded
            // afterwards.
            return result != 0 && IsDiscLibraryLoaded();
        }
        void UnloadDiscLibrary() override
        {
            vistrel::UnloadDiscLibrary();
            FreeDiscLibrary();
            UnregisterDiscChapterService();
            SetDiscMainWindowHooks({});
        }
        bool IsAvailable() override { return IsDiscLibraryLoaded(); }
        void ShowDiscEditTab(ProjektInfo* project) override { vistrel::ShowDiscEditTab(project); }
        void HideDiscEditTab(ProjektInfo* project) override { vistrel::HideDiscEditTab(project, false); }
        void CloseDiscEditTab() override { vistrel::HideDiscEditTab(GetDiscProject(), true); }
        void PlaceDiscEditHost(QWidget&, int toolBarHeight, bool show) override
        {
            // The height is kept even while there is no tab host, because the third hook hands it
            // to the bridge on request.
            m_topArea = toolBarHeight;
            if (DiscEditTabHost())
                PlaceDiscEditTab(show);
        }
        /// The disc project names the main window's project area in the disc
        /// workspace; in the slideshow workspace the slideshow does.
        std::string DiscProjectPath() override
        {
            CMainFrame* frame = GetMainFrame();
            ProjektInfo* disc = IsDiscLibraryLoaded() && frame && frame->GetWorkspace() == 1 ? GetDiscProject() : nullptr;
            return disc ? JoinPath(disc->folder, disc->name) : std::string();
        }
        ProjektInfo* DiscProject() override { return IsDiscLibraryLoaded() ? GetDiscProject() : nullptr; }
        bool GetReusableSingleProject() override { return vistrel::GetReusableSingleProject() != nullptr; }
        // Without the library the disc commands do nothing.
        void NewDiscProject(int flag, const char* name) override { vistrel::NewDiscProject(flag != 0, name ? name : "New"); }
        void LoadDiscProject() override { OpenDiscProject(); }
        void SaveDiscProject(int saveAs) override { vistrel::SaveDiscProject(saveAs != 0); }
        void DeleteDiscProject() override { DeleteDiscProjectFile(); }

    private:
        // Static so that the hook, a lambda that captures nothing, can read it.
        static inline int m_topArea = 0;
    };

    PublishingDiscLibrary s_publishingDisc;

}  // namespace

void InstallDiscLibrary(bool on) { RegisterDiscLibraryService(on ? &s_publishingDisc : nullptr); }

}  // namespace vistrel
