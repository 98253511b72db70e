#include "shell/services/ArrangerInstallation.h"

#include "engine/projects/Undo.h"

#include "editing/DropFiles.h"
#include "editing/MouseHandler.h"
#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "editing/StoryboardLayout.h"
#include "editing/TimeFormats.h"
#include "audio/MixSettings.h"
#include "audio/MixerWindow.h"
#include "imaging/DropThumbnailsAhead.h"
#include "engine/projects/Projects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/projects/ProjektInfo.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ArrangerViewServices.h"
#include "shell/documents/DocTemplate.h"
#include "shell/mainframe/InterfaceMode.h"
#include "shell/arranger/TransportWnd.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/services/ListDrop.h"
#include "shell/services/SubsystemServices.h"
#include "shell/arranger/ArrangerSkin.h"
#include "shell/arranger/Crossfades.h"
#include "shell/arranger/MixCrossfades.h"
#include "shell/arranger/OverviewScroll.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/Redraw.h"
#include "shell/arranger/Rulers.h"
#include "shell/arranger/StoryboardSkin.h"
#include "shell/arranger/TrackViewPainting.h"
#include "video/titleeditor/EditTitle.h"
#include "video/transitions/ObjectLengthDialog.h"
#include "video/transitions/TransitionIcons.h"
#include "engine/projects/ObjectQueries.h"
#include "controls/SkinPicture.h"
#include "shell/arranger/ViewRegions.h"
#include "tempo/TempoCommands.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <tuple>

namespace vistrel {

namespace {

    shell::CRud4View* ViewOf(ProjektInfo* project)
    {
        if (!project || !project->view)
            return nullptr;
        return dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
    }

    // The project windows as the drawing sees them: the arranger view of each.
    // While a view paints, the drawing gets the paint's own context: a second
    // one could not draw on the backing image the paint holds.
    class ViewWindows final : public ProjektWindows {
    public:
        gdi::DeviceContext* GetDC(ProjektInfo* project) override
        {
            if (paintDC && project == paintProjekt)
                return paintDC;
            shell::CRud4View* view = ViewOf(project);
            return view ? view->GetDC().release() : nullptr;
        }
        void ReleaseDC(ProjektInfo*, gdi::DeviceContext* dc) override
        {
            if (dc != paintDC)
                delete dc;
        }
        int ClientWidth(ProjektInfo* project) override
        {
            shell::CRud4View* view = ViewOf(project);
            return view ? view->width() : 0;
        }
        ProjektInfo* paintProjekt = nullptr;
        gdi::DeviceContext* paintDC = nullptr;
        void SetTitle(ProjektInfo* project, const std::string& title) override
        {
            if (shell::CRud4View* view = ViewOf(project); view && view->parentWidget())
                if (auto* frame = dynamic_cast<CRudMDIChildWnd*>(view->parentWidget()))
                    frame->Document().SetTitle(title);
        }
    };

    // What the arranger view asks of the drawing and the main window.
    class ViewServices final : public shell::ArrangerViewServices {
    public:
        void CalcTrackCrossfades(ProjektInfo* project, SampleInfo* track) override
        {
            vistrel::CalcTrackCrossfades(project, track);
        }
        bool IsStoryboardRow(const ProjektInfo* project, const SampleInfo*, int row) override
        {
            return vistrel::IsStoryboardRow(row, project);
        }
        void FinishTrackViewRecord(ProjektInfo* project, SampleInfo* track, int view) override
        {
            FinishTrackViewLayout(project, track, view);
            // A copy of another size no longer fits the track's place: the
            // track is drawn anew.
            const TrackDrawState* state = TrackStateOf(track);
            if (state && !state->offscreen.isNull()
                && (state->offscreen.width() != track->views[view][kViewWidth]
                    || state->offscreen.height() != track->views[view][kViewHeight]))
                SetTrackRedrawFlag(track, true);
        }
        void PlaceViewControls(ProjektInfo* project, int view, const shell::ViewControlPlaces& places) override
        {
            PlaceOverviewBar(project, view, places.overviewBar);
            if (!skin)
                return;
            const std::tuple<int, const win::RECT&, const std::array<SkinPicture, 2>&> buttons[] = {
                { kRulerScrollLeft, places.scrollLeft, skin->scrollLeft },
                { kRulerScrollRight, places.scrollRight, skin->scrollRight },
                { kRulerZoomIn, places.zoomIn, skin->zoomIn }, { kRulerZoomOut, places.zoomOut, skin->zoomOut } };
            for (const auto& [group, place, pictures] : buttons)
                PlaceRulerButton(project, view, group, place, pictures[0].ToImage(), pictures[1].ToImage());
        }
        void PaintProjektViews(ProjektInfo* project, gdi::DeviceContext& dc, int mode) override
        {
            windows->paintProjekt = project;
            windows->paintDC = &dc;
            vistrel::PaintProjektViews(dc, project, mode);
            windows->paintProjekt = nullptr;
            windows->paintDC = nullptr;
        }
        void UpdateDocumentTitle(ProjektInfo* project, int) override { vistrel::UpdateDocumentTitle(project); }
        void ArrangeChildWindows(int a, int b, int c) override
        {
            if (frame)
                frame->ArrangeChildWindows(a != 0, b != 0, c != 0);
        }
        int GetMainWorkspace() override { return frame && frame->GetWorkspace() == 1 ? 1 : 0; }
        double GetScreenScale() override { return frame ? frame->ScreenScaleX() : 1.0; }
        bool RecordingActive() override { return Playback().RecordingActive(); }
        void SetHandlePictures(ProjektInfo* project, const SkinPicture* pictures) override
        {
            ProjektDrawState& state = DrawStateOf(project);
            for (int i = 0; i < 3; ++i)
                state.handles[i] = pictures[i].IsEmpty() ? QImage() : pictures[i].ToImage();
        }
        void ShowCursorPosition(ProjektInfo* project, int32_t position) override
        {
            vistrel::ShowCursorPosition(project, position);
        }
        void ViewActivated(ProjektInfo* project, bool focus) override
        {
            if (focus)
                shell::ShowTransportPosition(project, project->markedRange.start);
            // Unless something plays, the slideshow in front is the one the
            // mixer and playback work on.
            if (!Playback().PlaybackActive() && project->kind == kProjektSlideshow)
                SetMixerProjekt(project);
            UpdateGridDisplay(project);
        }
        void ApplyInterfaceMode(shell::CRud4View&, bool simple) override
        {
            if (simple)
                shell::SetSimpleInterface();
            else
                shell::SetExpertInterface();
        }
        void ShowObjectMenu(ProjektInfo*, uint32_t menuId, PlayListEntry* object, const QPoint& screenPoint) override
        {
            if (frame)
                frame->ShowObjectMenu(menuId, object, screenPoint);
        }
        void EditPictureDuration(ProjektInfo* project, PlayListEntry* object) override
        {
            vistrel::EditPictureDuration(project, object);
        }
        void EditSlideTitle(ProjektInfo* project, PlayListEntry* object) override
        {
            // The title lying under the slide, else a new one at its start.
            PlayListEntry* title = FindEntryStartingUnder(object, FindTrackOfEntryIn(project, object), kSampleTitle);
            if (!title) {
                InsertDefaultTitle(project, object->start);
                return;
            }
            EditTitleObject(title, project);
            RemoveDiscardedTitle(&title, project);
        }

        CMainFrame* frame = nullptr;
        ViewWindows* windows = nullptr;
        const shell::ArrangerSkin* skin = nullptr;
    };

    // Files dropped on the arranger view are placed one after another on the
    // track under the drop: on the timeline from the time under the pointer,
    // on the storyboard row from the slot under the pointer; elsewhere on the
    // first track behind its last object.
    void DropFiles(ProjektInfo* project, const QList<QUrl>& urls, QPoint at)
    {
        int32_t track = 0;
        int32_t position = kEndMark;
        const int views = std::clamp(project->viewCount, 1, 3);
        for (int v = 0; v < views; ++v)
            for (int32_t t = project->firstVisibleTrack[v]; t < project->trackSpan[v]; ++t) {
                SampleInfo* info = TrackAt(project, t);
                if (!info)
                    continue;
                const ViewRegion region = TrackViewRegion(info, v);
                if (at.x() < region.left || at.x() >= region.left + region.width || at.y() < region.top
                    || at.y() >= region.top + region.height)
                    continue;
                track = t;
                // On the storyboard row the position is the slot under the
                // pointer, on the timeline the time under it.
                position = IsStoryboardTrack(info, project) ? SlotIndexAtX(project, info, nullptr, at.x())
                                                            : ViewXToSampleClamped(at.x(), region, project);
            }
        std::vector<std::string> paths;
        for (const QUrl& url : urls)
            if (url.isLocalFile())
                paths.push_back(url.toLocalFile().toStdString());
        if (paths.empty())
            return;
        // On the storyboard the first file decides the track, as in a drop
        // from the file list.
        StoryboardDropTarget(project, paths.front(), track, position);
        // The photos' thumbnails are decoded ahead while the files are placed.
        DropThumbnailsAhead thumbnails(paths);
        bool changed = false;
        for (const std::string& path : paths) {
            PlayListEntry* placed
                = InsertFileAtPosition(path, path.c_str(), track, position, project, kInsertAll, true, 0, 0);
            changed = changed || placed;
            if (placed && position != kEndMark)
                position = IsStoryboardTrack(TrackAt(project, track), project) ? position + 1 : placed->end;
        }
        // A drop is one change: one undo copy takes all it placed, so that
        // Undo takes the drop back as a whole.
        if (changed)
            CreateUndoProjekt(project);
    }

    // A drag from the file list shows, while it passes over a view, the
    // file tool of its first file: the drag image with the insertion mark
    // over the storyboard, the drop mark over the timeline. The drop asks
    // the tool where the files go. Files from other programs show nothing.
    class FileDrop final : public QObject {
    public:
        ~FileDrop() override { EndListDrag(); }

        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* view = dynamic_cast<shell::CRud4View*>(watched);
            if (!view)
                return false;
            switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                if (!drag->mimeData() || !drag->mimeData()->hasUrls() || !view->Projekt())
                    return false;
                if (CAppListView* list = ListOfDrop(*drag))
                    FollowListDrag(*list, drag->mimeData(), view, drag->position().toPoint(),
                        event->type() == QEvent::DragEnter);
                drag->acceptProposedAction();
                return true;
            }
            case QEvent::DragLeave:
                if (m_tool && m_view == view)
                    m_tool->OnMouseMove(nullptr, nullptr, view, kMouseLeftButton, 0, 0, true);
                EndListDrag();
                return false;
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                if (!drop->mimeData() || !drop->mimeData()->hasUrls() || !view->Projekt())
                    return false;
                // The file list's own drag is placed by the list's rules;
                // files from other programs one after another.
                QPoint const at = drop->position().toPoint();
                // The files go in one by one; the views are painted once,
                // when all are in.
                HeldRedraws const paintOnce;
                if (CAppListView* list = ListOfDrop(*drop)) {
                    if (m_tool && m_view == view)
                        m_tool->OnButtonUp(view->Projekt(), nullptr, view, at.x(), at.y());
                    DropItems(*list, drop->mimeData(), view->Projekt(), view, at, m_view == view ? m_tool : nullptr);
                } else {
                    DropFiles(view->Projekt(), drop->mimeData()->urls(), at);
                }
                EndListDrag();
                drop->acceptProposedAction();
                return true;
            }
            default:
                return false;
            }
        }

    private:
        // The tool of the drag, made for its first file when the drag
        // enters a view (or first moves over it), fed every move.
        void FollowListDrag(CAppListView& list, const QMimeData* dragged, shell::CRud4View* view, QPoint at, bool entering)
        {
            ProjektInfo* project = view->Projekt();
            if (entering || m_view != view || m_project != project) {
                EndListDrag();
                const std::string path = FirstDraggedPath(list, dragged);
                if (path.empty())
                    return;
                ProbeDraggedFile(project, path);
                m_tool = CreateFileDragTool(project, path.c_str());
                if (!m_tool)
                    return;
                m_view = view;
                m_project = project;
                m_tool->OnButtonDown(project, nullptr, view, at.x(), at.y());
            }
            if (m_tool)
                m_tool->OnMouseMove(project, nullptr, view, kMouseLeftButton, at.x(), at.y(), true);
        }

        void EndListDrag()
        {
            if (m_tool)
                m_tool->Release();
            m_tool = nullptr;
            m_view = nullptr;
            m_project = nullptr;
        }

        CMouseHandler* m_tool = nullptr;
        QWidget* m_view = nullptr;
        ProjektInfo* m_project = nullptr;
    };

    struct Installed {
        shell::ArrangerSkin viewSkin;
        ArrangerDrawSkin drawSkin;
        ViewWindows windows;
        ViewServices services;
        FileDrop drop;
        RulerSkin rulerSkin;
    };
    std::unique_ptr<Installed> s_installed;

}  // namespace

bool InstallArranger(CMainFrame* frame)
{
    if (!frame) {
        SetArrangerViewFactory(nullptr);
        shell::RegisterArrangerViewServices(nullptr);
        RegisterProjektWindows(nullptr);
        RegisterArrangerDrawSkin(nullptr);
        RegisterRulerSkin(nullptr);
        InstallTempoCommands(false);
        InstallMixCrossfades(false);
        RegisterTransitionPictureFinder(nullptr);
        s_installed.reset();
        return true;
    }
    s_installed = std::make_unique<Installed>();
    Installed& parts = *s_installed;
    parts.services.frame = frame;
    parts.services.windows = &parts.windows;
    parts.services.skin = &parts.viewSkin;
    bool complete = shell::CutArrangerSkin(parts.viewSkin);
    complete = LoadArrangerDrawSkin(parts.drawSkin, frame->ScreenScaleX() < 1.0) && complete;
    parts.drawSkin.screenScale = frame->ScreenScaleX();
    RegisterArrangerDrawSkin(&parts.drawSkin);
    complete = LoadRulerSkin(parts.rulerSkin) && complete;
    RegisterRulerSkin(&parts.rulerSkin);
    RegisterProjektWindows(&parts.windows);
    shell::RegisterArrangerViewServices(&parts.services);
    InstallMixCrossfades(true);
    InstallTempoCommands(true);
    // Each transition icon shows its transition's own picture; a plug-in's
    // is made again while an object's settings change.
    const ArrangerDrawSkin* drawSkin = &parts.drawSkin;
    RegisterTransitionPictureFinder([drawSkin](ProjektInfo*, PlayListEntry* object, bool first) {
        auto named = [drawSkin](const std::string& name) {
            SkinPicture* picture = GetTransitionPicture(name.c_str());
            return picture ? picture->ToImage() : drawSkin->transition;
        };
        return TransitionIconPicture(object, first, drawSkin->transition, named, ObjectChangeInProgress());
    });
    const shell::ArrangerSkin* skin = &parts.viewSkin;
    FileDrop* drop = &parts.drop;
    SetArrangerViewFactory([skin, drop](CRudMDIChildWnd& child, CRud4Doc& document) -> QWidget* {
        auto* view = new shell::CRud4View(&document, skin, &child);
        view->setAcceptDrops(true);
        view->installEventFilter(drop);
        view->setGeometry(child.rect());
        view->OnInitialUpdate();
        return view;
    });
    return complete;
}

}  // namespace vistrel
