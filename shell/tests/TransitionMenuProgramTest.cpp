// The transition menu of a slide in the whole program, as a fresh program
// folder has it: the built-in cross-fade and fade through black and the
// shipped plug-in transitions, each offered once.

#include "controls/tests/SkinTestSupport.h"
#include "editing/ArrangementQueries.h"
#include "editing/StoryboardLayout.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/StoryboardSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

using namespace vistrel;
using vistrel::testing::DropFiles;
using vistrel::testing::PopupChooser;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::Settle;
using vistrel::testing::Slides;
using vistrel::testing::Unchanged;

// What a user reads as the same transition: letters alone, "Thru" for
// "Through".
QString Reading(QString text)
{
    // Lower case comes first because the replacement below is case-sensitive. "Fade Through Black"
    // and "Fade Thru Black" both end as "fadethrublack". Only spaces are removed, so digits and
    // punctuation still tell two names apart.
    text = text.toLower().remove(' ');
    text.replace("through", "thru");
    return text;
}

// Drops two photos onto the arranger view, clicks the transition mark of the first slide and keeps
// the texts of the menu that opens. After the program has ended, the entries are grouped by
// Reading, and a group of more than one is a failure. The list is copied out of the callback, so a
// callback that stops early leaves it empty and the checks for three known names fail too.
TEST(TransitionMenuProgram, EachTransitionIsOfferedOnce)
{
    ProgramHome home;
    std::vector<std::string> photos;
    for (int i = 0; i < 2; ++i) {
        photos.push_back((home.Path() / ("Photo" + std::to_string(i) + ".jpg")).string());
        ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "gradient:#2F7FE0-#F4D35E", photos.back() }), 0);
    }
    ui::ScriptedRequesters requesters;
    QStringList items;
    const int code = RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        // Held in a named local so that it lives until the callback ends, also when an ASSERT
        // returns early.
        Unchanged const unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, photos));
        Settle(120);
        ASSERT_EQ(Slides(project).size(), 2u);

        ObjectHotSpotRects spots {};
        StoryboardLayout().HitTestObject(project, FirstTrack(project), Slides(project)[0], -1, -1, spots);
        const win::RECT mark = spots[size_t(kSpotTransition)];
        ASSERT_GT(mark.right, mark.left) << "the slide shows its transition mark";
        // The chooser has to exist before the click, as the click is what opens the menu it
        // answers.
        PopupChooser chooser({ "Cut (None)" });
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
            QPoint((mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2));
        Settle(120);
        ASSERT_TRUE(chooser.Chosen()) << chooser.Seen().join("\n").toStdString();
        // value(0) gives an empty string if no menu was seen, where indexing would be out of
        // range.
        items = chooser.Seen().value(0).split(" | ");
    });
    EXPECT_EQ(code, 0);

    // The transitions: the items before the menu's first separator.
    QStringList transitions;
    // A separator arrives as an empty item: "A |  | B" splits into "A", "" and "B", and the loop
    // keeps only "A".
    for (const QString& item : items) {
        if (item.isEmpty())
            break;
        transitions << item;
    }
    // These three checks also keep the test from passing on an empty list, in which nothing could
    // be offered twice.
    EXPECT_TRUE(transitions.contains("CrossFade")) << items.join(" | ").toStdString();
    EXPECT_TRUE(transitions.contains("Thru Black")) << items.join(" | ").toStdString();
    EXPECT_TRUE(transitions.contains("Wipe from Left")) << items.join(" | ").toStdString();
    // "CrossFade" and "Cross Fade" would share the key "crossfade", giving a list of two whose
    // original spellings appear in the failure message.
    std::map<QString, QStringList> byReading;
    for (const QString& item : transitions)
        byReading[Reading(item)] << item;
    for (const auto& [reading, named] : byReading)
        EXPECT_EQ(named.size(), 1) << "offered more than once: " << named.join(", ").toStdString();
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
