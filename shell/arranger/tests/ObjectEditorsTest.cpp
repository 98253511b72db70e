// A double click on a title on the running program's timeline opens the
// title editor, on a visual effect its plug-in's settings; on a photo its
// picture restoration.

#include "controls/dialogs/DialogRun.h"
#include "editing/RangesTrackViews.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/Redraw.h"
#include "shell/arranger/TimelineScroll.h"
#include "shell/arranger/tests/TimelineSlideshowProgram.h"
#include "engine/core/ProgramSettings.h"
#include "shell/arranger/tests/ViewMouse.h"
#include "video/titleeditor/EditTitle.h"
#include "video/titles/TitleRecord.h"
#include "video/transitions/TransitionFolder.h"
#include "video/transitions/VideoFxHost.h"
#include "editing/DropFiles.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/ProjektInfo.h"
#include <cstring>

#include <QDialog>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace vistrel;
using vistrel::testing::DoubleClick;
using vistrel::testing::InsideOf;

TEST(ObjectEditors, DoubleClickOnATitleOpensTheTitleEditor)
{
    vistrel::testing::WithTimelineSlideshow([](CMainFrame*, ProjektInfo* project, shell::CRud4View* view) {
        // A title from the title folder, inserted at the start and kept
        // with OK in the editor that opens on it.
        const std::string folder = std::string(std::getenv("VISTREL_HOME")) + "/MyTitles/";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "Greeting.rtf", std::ios::binary)
            << "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\pard\\qc\\f0\\fs96 Hello\\par}";
        // The title directory is shared settings state, so the old value is kept and put back
        // right after the insertion. That happens before the first assertion, so a failed one,
        // which leaves the lambda early, cannot leave the test folder set.
        const std::string titles = Settings().TitleDirectory;
        Settings().TitleDirectory = folder;
        // This runner has to be set before the insertion, because the editor opens during it.
        SetDialogRunner([](QDialog& dialog) {
            dialog.accept();
            return int(QDialog::Accepted);
        });
        PlayListEntry* title = InsertDefaultTitle(project, 0);
        Settings().TitleDirectory = titles;
        ASSERT_NE(title, nullptr);
        ASSERT_TRUE(IsTitleObject(title));
        SampleInfo* titleTrack = nullptr;
        // The outer loop stops as soon as a track is found. The track is needed because the click
        // position is worked out from track and entry together.
        for (ListNode* t = FirstNode(&project->tracks); t && !titleTrack; t = NextNode(t))
            for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n))
                if (AsEntry(n) == title)
                    titleTrack = AsTrack(t);
        ASSERT_NE(titleTrack, nullptr);
        RedrawProjekt(project);
        // Handles the pending Qt events before the mouse is used, so that the click meets a view
        // that knows the new title.
        QCoreApplication::processEvents();

        int opened = 0;
        std::string caption;
        // The runner captures local variables by reference, so it must be replaced before this
        // lambda ends. Only non-fatal checks follow, so none of them can skip the reset.
        SetDialogRunner([&](QDialog& dialog) {
            ++opened;
            caption = dialog.windowTitle().toStdString();
            return int(QDialog::Rejected);
        });
        DoubleClick(view, InsideOf(titleTrack, title));
        EXPECT_EQ(opened, 1) << "the title editor opened";
        EXPECT_TRUE(title->flags & kEntrySelected) << "the title is the one edited";

        // A photo opens its picture restoration.
        SampleInfo* photos = FirstTrack(project);
        DoubleClick(view, InsideOf(photos, AsEntry(FirstNode(&photos->playList))));
        // The count runs on from the title's double click: 1 there, 2 here. The caption is
        // overwritten by each dialog, so it now belongs to the photo's.
        EXPECT_EQ(opened, 2);
        EXPECT_EQ(caption, "Picture restoration");
        SetDialogRunner({});
    });
}

TEST(ObjectEditors, DoubleClickOnAVisualEffectOpensItsPlugInSettings)
{
    vistrel::testing::WithTimelineSlideshow([](CMainFrame*, ProjektInfo* project, shell::CRud4View* view) {
        // A shipped wipe placed as an object of its own behind the photos.
        const std::string fade = (std::filesystem::path(TransitionFolder()) / "Wipe from Left.vfx").string();
        ASSERT_TRUE(std::filesystem::exists(fade)) << fade;
        SampleInfo* photos = FirstTrack(project);
        // Reads the last photo through the list's tail, so the track must not be empty. With
        // photos ending at 12 * rate the effect starts at 13 * rate, leaving a gap of one rate.
        const int32_t behind = AsEntry(photos->playList.tailPred)->end + project->rate;
        PlayListEntry* effect = InsertFileAtPosition(fade, fade.c_str(), 0, behind, project, kInsertAll, true, 0, 1);
        ASSERT_NE(effect, nullptr);
        ASSERT_TRUE(EntrySourceKind(effect) & kSampleVisualEffect);
        std::strcpy(effect->name, "Dawn");
        // The effect lies past the last photo, so the whole project is brought into view before it
        // is clicked.
        ZoomToWholeProjekt(project, true);
        RedrawProjekt(project);
        QCoreApplication::processEvents();

        // The settings command hands the plug-in the object's name.
        ObjectNameBuffer()[0] = 0;
        SampleInfo* track = FindTrackOfEntryIn(project, effect);
        ASSERT_NE(track, nullptr);
        DoubleClick(view, InsideOf(track, effect));
        // The buffer was emptied before the double click, so the name can only have arrived
        // through it.
        EXPECT_STREQ(ObjectNameBuffer(), "Dawn") << "the plug-in's settings were asked for";
    });
}

} // namespace
