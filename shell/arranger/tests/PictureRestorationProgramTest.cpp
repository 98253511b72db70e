// A double click on a photo of the running program's timeline opens the
// picture restoration: OK keeps the brighter photo (rendered, saved and
// read back) with an undo step that gives the slideshow back byte for byte;
// Cancel leaves it exactly as it was. The restoration command refuses
// without a photo or video selected.

#include "controls/dialogs/DialogRun.h"
#include "editing/DocumentCommands.h"
#include "editing/EffectParameters.h"
#include "editing/RangesTrackViews.h"
#include "editing/Rud4Doc.h"
#include "engine/core/Lists.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "imaging/RestorationValues.h"
#include "platform/Clock.h"
#include "platform/testing/Deadline.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/tests/TimelineSlideshowProgram.h"
#include "shell/arranger/tests/ViewMouse.h"
#include "shell/arranger/tests/ViewShots.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"
#include "video/restoration/RestorationPages.h"
#include "video/restoration/VideoCleaningDlg.h"
#include "video/restoration/Video.h"

#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
namespace fs = std::filesystem;
using vistrel::testing::ClickHandled;
using vistrel::testing::DoubleClickHandled;
using vistrel::testing::InsideOf;

// The mean of all colour bytes of the slideshow's frame at `time`, as the
// program's renderer composes it at 320 x 240.
double FrameMean(ProjektInfo* project, int32_t time)
{
    CGraphicBuffers buffers;
    buffers.Resize(320, 240);
    const QImage frame
        = FrameToQImage(ComposeFrame(project, time, nullptr, { 0, 0, 320, 240 }, buffers.Buffers(), nullptr));
    double sum = 0;
    for (int y = 0; y < frame.height(); ++y) {
        const uchar* line = frame.constScanLine(y);
        for (int x = 0; x < frame.width() * 3; ++x)
            sum += line[x];
    }
    return frame.isNull() ? 0.0 : sum / (double(frame.width()) * frame.height() * 3);
}

std::vector<char> Saved(ProjektInfo* project, const fs::path& path)
{
    EXPECT_EQ(SaveProjektFile(project, path.string(), 1, 0), 1);
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

using vistrel::testing::Shoot;

// Moves the brightness fader three page steps up with the keyboard, as a
// hand does, then presses `button` ("1" OK, "2" Cancel).
int MoveBrightnessAndPress(QDialog& dialog, const char* button, bool screenshots)
{
    auto* restoration = dynamic_cast<CVideoCleaningDlg*>(&dialog);
    if (!restoration) {
        ADD_FAILURE() << "not the restoration: " << dialog.windowTitle().toStdString();
        return QDialog::Rejected;
    }
    dialog.show();
    QCoreApplication::processEvents();
    auto* fader = dialog.findChild<QSlider*>(QString::number(kBrightnessFader));
    if (!fader) {
        ADD_FAILURE() << "no brightness fader";
        return QDialog::Rejected;
    }
    EXPECT_EQ(fader->value(), 50) << "a neutral photo opens at the middle";
    fader->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(fader, Qt::Key_PageUp);
    EXPECT_EQ(fader->value(), 80);
    QCoreApplication::processEvents();
    if (screenshots) {
        // The preview player's picture of the brighter photo.
        if (CVideo* player = restoration->Player()) {
            EXPECT_TRUE(player->WaitUntilIdle(vistrel::testing::kStateDeadlineMs));
            QCoreApplication::processEvents();
        }
        const char* names[] = { "brightness", "colours", "sharpness", "deinterlace" };
        for (int page = 3; page >= 0; --page) {
            restoration->Tabs()->setCurrentIndex(page);
            QCoreApplication::processEvents();
            Shoot(dialog, std::string("picture-restoration-") + names[page] + ".png");
        }
    }
    auto* press = dialog.findChild<QPushButton*>(QString::fromUtf8(button));
    if (!press) {
        ADD_FAILURE() << "no button " << button;
        return QDialog::Rejected;
    }
    QTest::mouseClick(press, Qt::LeftButton);
    return dialog.result();
}

struct Photo {
    SampleInfo* track;
    PlayListEntry* object;
};

Photo FirstPhoto(ProjektInfo* project)
{
    SampleInfo* track = FirstTrack(project);
    return { track, AsEntry(FirstNode(&track->playList)) };
}

TEST(PictureRestorationProgram, OkOnADoubleClickedPhotoKeepsItBrighterWithOneUndoStep)
{
    SetClockForTests(1700000000);
    vistrel::testing::WithTimelineSlideshow([](CMainFrame*, ProjektInfo* project, shell::CRud4View* view) {
        const fs::path dir = fs::path(std::getenv("VISTREL_HOME")) / "restoration";
        fs::create_directories(dir);
        const Photo photo = FirstPhoto(project);
        ASSERT_EQ(EntrySourceKind(photo.object), kSamplePicture);
        const int32_t time = photo.object->start + (photo.object->end - photo.object->start) / 2;
        ClickHandled(view, InsideOf(photo.track, photo.object));
        CreateUndoProjekt(project);
        const double before = FrameMean(project, time);
        const std::vector<char> original = Saved(project, dir / "Before.DSQ");

        int opened = 0;
        SetDialogRunner([&](QDialog& dialog) {
            ++opened;
            EXPECT_EQ(dialog.windowTitle().toStdString(), "Picture restoration");
            return MoveBrightnessAndPress(dialog, "1", true);
        });
        DoubleClickHandled(view, InsideOf(photo.track, photo.object));
        SetDialogRunner({});
        ASSERT_EQ(opened, 1) << "the double click opened the restoration";

        EXPECT_TRUE(IsObjectEffectOn(photo.object, kRestoreBrightness));
        EXPECT_EQ(
            photo.object->effectParameters[kRestoreBrightness], RestorationParameter(kRestoreBrightness, 80));
        // 80 of 100 lifts every byte of the gradient photo; a mean 10 levels
        // higher is far beyond rounding.
        const double after = FrameMean(project, time);
        EXPECT_GT(after, before + 10) << "before " << before << ", after " << after;

        // Saved and opened again, the photo keeps its brightness.
        const fs::path kept = dir / "Brighter.DSQ";
        Saved(project, kept);
        ProjektInfo* loaded = LoadProjekt(kept.string(), 1, false);
        ASSERT_NE(loaded, nullptr);
        const Photo reread = FirstPhoto(loaded);
        EXPECT_TRUE(IsObjectEffectOn(reread.object, kRestoreBrightness));
        EXPECT_EQ(reread.object->effectParameters[kRestoreBrightness],
            RestorationParameter(kRestoreBrightness, 80));
        EXPECT_GT(FrameMean(loaded, time), before + 10);
        EXPECT_EQ(CloseProjekt(loaded), 1);

        // One undo gives the slideshow back as it was saved before.
        UndoProjekt(project);
        EXPECT_TRUE(Saved(project, dir / "Undone.DSQ") == original) << "undo after OK restores every byte";
    });
    SetClockForTests(std::nullopt);
}

TEST(PictureRestorationProgram, CancelLeavesThePhotoExactlyAsItWas)
{
    SetClockForTests(1700000000);
    vistrel::testing::WithTimelineSlideshow([](CMainFrame*, ProjektInfo* project, shell::CRud4View* view) {
        const fs::path dir = fs::path(std::getenv("VISTREL_HOME")) / "restoration";
        fs::create_directories(dir);
        const Photo photo = FirstPhoto(project);
        const PlayListEntry before = *photo.object;
        const int32_t changes = project->changeCounter;

        // The first time the restoration is cancelled untouched: the file
        // then holds what the double click's presses leave on the object.
        int opened = 0;
        SetDialogRunner([&](QDialog& dialog) {
            ++opened;
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
            return dialog.result();
        });
        DoubleClickHandled(view, InsideOf(photo.track, photo.object));
        ASSERT_EQ(opened, 1);
        const std::vector<char> untouched = Saved(project, dir / "Untouched.DSQ");

        // The second time the brightness moves before Cancel.
        SetDialogRunner([&](QDialog& dialog) {
            ++opened;
            return MoveBrightnessAndPress(dialog, "2", false);
        });
        DoubleClickHandled(view, InsideOf(photo.track, photo.object));
        SetDialogRunner({});
        ASSERT_EQ(opened, 2);
        EXPECT_EQ(std::memcmp(photo.object->effectParameters, before.effectParameters,
                      sizeof before.effectParameters),
            0);
        EXPECT_TRUE(photo.object->effectSwitches.Equals(before.effectSwitches));
        EXPECT_EQ(photo.object->pictureFlags, before.pictureFlags);
        EXPECT_EQ(project->changeCounter, changes);
        EXPECT_TRUE(Saved(project, dir / "Cancelled.DSQ") == untouched) << "Cancel leaves every byte";
    });
    SetClockForTests(std::nullopt);
}

TEST(PictureRestorationProgram, TheCommandNeedsASelectedPhotoOrVideo)
{
    vistrel::testing::WithTimelineSlideshow([](CMainFrame*, ProjektInfo* project, shell::CRud4View* view) {
        CRud4Doc* document = FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        // Nothing selected: the command is enabled (the slideshow holds
        // photos) but refuses with its message.
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
            for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n))
                AsEntry(n)->flags &= ~kEntrySelected;
        CommandState state;
        ApplyDocumentUpdateRule(*document, 33641, state);
        EXPECT_TRUE(state.enabled);
        int opened = 0;
        SetDialogRunner([&](QDialog&) {
            ++opened;
            return int(QDialog::Rejected);
        });
        ui::ScriptedRequesters requesters;
        document->OnCmdMsg(33641, 0);
        EXPECT_EQ(opened, 0);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text,
            "There is no video or bitmap object selected, to start the Picture restoration dialog");

        // The photo selected by a click: the command opens the restoration.
        const Photo photo = FirstPhoto(project);
        ClickHandled(view, InsideOf(photo.track, photo.object));
        document->OnCmdMsg(33641, 0);
        EXPECT_EQ(opened, 1);
        SetDialogRunner({});
    });
}

} // namespace
