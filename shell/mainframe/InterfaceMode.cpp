/*
 * Switches slideshow windows between a simple and an expert face, and a project between timeline
 * and storyboard display. The mode is one bit of the program settings: the setters write it first,
 * then apply it to each open slideshow, which arranges the header buttons and flips the display
 * only where it does not match. ToggleStoryboard records the new display as the one to keep, so
 * the mode switch saves that record before the call and puts it back afterwards.
 */
#include "shell/mainframe/InterfaceMode.h"

#include "editing/ArrangementQueries.h"
#include "editing/RangesTrackViews.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/StoryboardSkin.h"
#include "shell/arranger/TrackViewPainting.h"
#include "shell/arranger/ViewRegions.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace shell {

using namespace vistrel;

namespace {

    constexpr int kExpertId = 33799;
    constexpr int kToolsId = 33819;
    constexpr int kSoundId = 33818;
    constexpr int kEditIds[8] = { 32968, 32969, 33812, 33813, 33814, 33076, 32949, 33079 };

    // Null for a missing project, one without a view or a view of another class, so callers need a
    // single check.
    CRud4View* ViewOf(const ProjektInfo* project)
    {
        return project && project->view ? dynamic_cast<CRud4View*>(static_cast<QWidget*>(project->view)) : nullptr;
    }

    // Copies the list into pointers borrowed from the engine; they hold only until a slideshow is
    // closed. The cast relies on the list node lying at the start of ProjektInfo.
    std::vector<ProjektInfo*> OpenSlideshows()
    {
        std::vector<ProjektInfo*> shows;
        if (EngineInfo* engine = Engine())
            for (ListNode* node = FirstNode(&engine->slideshows); node; node = NextNode(node))
                shows.push_back(reinterpret_cast<ProjektInfo*>(node));
        return shows;
    }

    // Goes through the tracks from 0 to trackCount, not just those in view, so that objects
    // scrolled into view later are marked too.
    void MarkAllObjectsChanged(ProjektInfo* project)
    {
        for (int32_t t = 0; t < project->trackCount; ++t)
            if (SampleInfo* track = TrackAt(project, t))
                for (ListNode* node = FirstNode(&track->playList); node; node = NextNode(node))
                    AsEntry(node)->flags |= kEntryChanged;
    }

    // On the storyboard only the first selected slide stays selected, with
    // the sound that belongs to it.
    void KeepFirstSlideSelection(ProjektInfo* project)
    {
        SampleInfo* first = TrackAt(project, 0);
        if (!first)
            return;
        PlayListEntry* slide = nullptr;
        // Stops at the first selected entry of track 0; further selected ones lose their flag in
        // the pass below.
        for (ListNode* node = FirstNode(&first->playList); node && !slide; node = NextNode(node))
            if (AsEntry(node)->flags & kEntrySelected)
                slide = AsEntry(node);
        // With no slide selected both pointers are null, and the pass below clears the selection
        // on the whole project.
        PlayListEntry* sound = slide ? FindGroupAudioEntry(slide, first) : nullptr;
        for (int32_t t = 0; t < project->trackCount; ++t)
            if (SampleInfo* track = TrackAt(project, t))
                for (ListNode* node = FirstNode(&track->playList); node; node = NextNode(node))
                    if (AsEntry(node) != slide && AsEntry(node) != sound)
                        AsEntry(node)->flags &= ~kEntrySelected;
    }

    void FitViewToStoryboard(ProjektInfo* project)
    {
        SampleInfo* first = TrackAt(project, 0);
        if (!first)
            return;
        // Counts the entries of track 0 that are not attached; this number is compared with the
        // slots that fit in the view.
        int32_t slides = 0;
        for (ListNode* node = FirstNode(&first->playList); node; node = NextNode(node))
            if (!(AsEntry(node)->flags2 & kEntryAttached))
                ++slides;
        const int slot = GetStoryboardSlotWidth(true);
        // Whole slots only: a view 800 wide with slots of 130 gives 6. Without a usable slot width
        // 6 is assumed, which also avoids a division by zero.
        const int32_t slotCount = slot > 0 ? first->views[0][kViewWidth] / slot : 6;
        // When there are more slides than slots, the visible range stays as it was.
        if (slotCount >= slides) {
            first->views[0][kViewFirstSample] = 0;
            // A project without slides shows its full length even on the timeline, so the range
            // does not hang on the end of an empty arrangement.
            if (IsStoryboardDisplay(project) || slides == 0)
                first->views[0][kViewRightSample] = project->length;
            else
                first->views[0][kViewRightSample] = GetArrangementEnd(project);
        }
        CopyViewLayoutToTracks(project, 0);
    }

    void RedrawProjektWindowForMode(ProjektInfo* project)
    {
        if (CRud4View* view = ViewOf(project)) {
            view->Invalidate();
            // Paints at once instead of waiting for the event loop.
            view->repaint();
        }
    }

    void SetInterface(bool simple)
    {
        // The bit has to be written before the loop, because ApplyInterfaceModeTo reads the mode
        // from the settings.
        if (simple)
            Settings().Flags2 |= kFlags2SimpleInterface;
        else
            Settings().Flags2 &= ~kFlags2SimpleInterface;
        for (ProjektInfo* show : OpenSlideshows())
            ApplyInterfaceModeTo(show);
    }

} // namespace

void LayoutInterfaceButtons(CRud4View& view, bool extended)
{
    // A header cut short by a missing skin key has only the controls made
    // before it; the others stay hidden.
    auto made = [&view](int id) {
        const auto& controls = HeaderControls();
        // With five controls made, only table entries 0 to 4 are searched, so a control that was
        // not made is reported as null.
        for (int i = 0; i < view.HeaderControlsMade() && i < kHeaderControlCount; ++i)
            if (controls[size_t(i)].id == id)
                return view.HeaderControl(id);
        return static_cast<QWidget*>(nullptr);
    };
    QWidget* tools = made(kToolsId);
    QWidget* expert = made(kExpertId);
    // The sound button is placed by the positions of these two, so without either of them nothing
    // is moved, shown or hidden.
    if (!tools || !expert)
        return;
    if (QWidget* sound = made(kSoundId)) {
        const QRect soundRect = sound->geometry();
        sound->hide();
        // Gaps are 3 pixels. With the expert button at 500, a sound button 40 wide goes to 457; in
        // the simple interface a tools button 60 wide takes 63 more, which gives 394.
        int x = expert->geometry().left() - soundRect.width() - 3;
        if (!extended)
            x -= tools->width() + 3;
        sound->move(x, soundRect.top());
        sound->show();
    }
    for (int id : kEditIds)
        if (QWidget* button = made(id))
            button->setVisible(extended);
    tools->setVisible(!extended);
}

void ApplyInterfaceModeTo(ProjektInfo* project)
{
    CRud4View* view = ViewOf(project);
    if (!view || project->kind != kProjektSlideshow)
        return;
    const bool simple = (Settings().Flags2 & kFlags2SimpleInterface) != 0;
    if (auto* expert = dynamic_cast<QV_UniButton*>(view->HeaderControl(kExpertId)))
        expert->SetCheck(!simple);
    LayoutInterfaceButtons(*view, !simple);
    // ToggleStoryboard flips the display whatever it is, so it may run only when the display
    // differs from the mode.
    if (IsStoryboardDisplay(project) != simple) {
        // The interface shows the slideshow in its display; the display the
        // slideshow was loaded with or the user chose stays what a save
        // writes.
        const int32_t kept = project->keptDisplayType;
        const bool wasKept = project->displayTypeKept;
        ToggleStoryboard(project);
        project->keptDisplayType = kept;
        project->displayTypeKept = wasKept;
    }
    MarkAllObjectsChanged(project);
    view->Invalidate();
}

void SetSimpleInterface() { SetInterface(true); }

void SetExpertInterface() { SetInterface(false); }

void ToggleInterfaceMode()
{
    if (Settings().Flags2 & kFlags2SimpleInterface)
        SetExpertInterface();
    else
        SetSimpleInterface();
}

void ToggleStoryboard(ProjektInfo* project)
{
    if (!project)
        return;
    // Without the arranger mode the display type does not change, but the steps below still run.
    if (project->arrangerMode)
        project->displayType = project->displayType == 0 ? 1 : 0;
    project->keptDisplayType = project->displayType;
    project->displayTypeKept = true;
    if (IsStoryboardDisplay(project))
        KeepFirstSlideSelection(project);
    MarkProjektForRedraw(project);
    FitViewToStoryboard(project);
    // ApplyInterfaceModeTo puts back the two kept fields but not this setting, so a mode switch
    // that flips a display also changes it.
    Settings().ProjectDrawMode = project->displayType;
    RedrawProjektWindowForMode(project);
}

} // namespace shell
