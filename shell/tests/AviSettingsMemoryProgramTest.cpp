// File > Video as AVI... twice in one run of the program: the first time the
// settings offer the monitor's size at the slideshow's frame rate; after an
// export at another size and rate the second offers those again, and the
// second film (read by ffprobe) has them without the user choosing anew.

#include "controls/tests/SkinTestSupport.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/VideoService.h"
#include "media/writers/AviExportDlg.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/DiscSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/NothingToSave.h"
#include "shell/tests/ProgramInProcess.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace vistrel;
namespace fs = std::filesystem;

bool IsChecked(CAviExportDlg& dialog, int id) { return static_cast<QRadioButton*>(dialog.Control(id))->isChecked(); }

// click() acts like the user's click and emits the button's signals, so the dialog reacts as in
// real use. The cast is unchecked: the id must belong to a button.
void ClickControl(CAviExportDlg& dialog, int id) { static_cast<QAbstractButton*>(dialog.Control(id))->click(); }

TEST(AviSettingsMemoryProgram, TheSecondAviExportOffersTheFirstOnesSizeAndRate)
{
    vistrel::testing::ProgramHome home;
    const fs::path photo = home.Path() / "Beach.jpg";
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "convert", "-size", "640x480", "gradient:#2F7FE0-#F4D35E", photo.string() }),
        0);
    const fs::path first = home.Path() / "First.avi";
    const fs::path second = home.Path() / "Second.avi";
    ui::ScriptedRequesters requesters;
    // One answer for each export, queued before the program starts because nobody is there to
    // choose a file while it runs.
    requesters.QueueFileDialogAnswer({ true, { first.string() }, 0 });
    requesters.QueueFileDialogAnswer({ true, { second.string() }, 0 });
    vistrel::testing::DialogAnswers answers;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        vistrel::testing::NothingToSave const nothingToSave;
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { photo.string() }));
        // Pins the slideshow's rate, so that the 25 expected in the first dialog is known to match
        // it and the 24 chosen there is a real change.
        ASSERT_EQ(Video().ProgramFrameRate(), 25.0);

        answers.Add([&](QDialog& shown) {
            auto* dialog = dynamic_cast<CAviExportDlg*>(&shown);
            // EXPECT with an explicit return, because ASSERT_NE expands to a return without a
            // value, which does not compile in a lambda that returns int.
            EXPECT_NE(dialog, nullptr) << shown.windowTitle().toStdString();
            if (!dialog)
                return int(QDialog::Rejected);
            // The dialog has to be on screen before the click that ends it, since the last line of
            // this handler tells a closed dialog from an open one by its visibility.
            shown.show();
            QApplication::processEvents();
            EXPECT_TRUE(IsChecked(*dialog, kSizeMonitor)) << "the first time: the monitor's size";
            EXPECT_TRUE(IsChecked(*dialog, kRate25)) << "the first time: the slideshow's rate";
            // The user size, 400 x 300 and rate 24 all differ from what was offered, so finding
            // them in the second dialog cannot be a coincidence of defaults.
            ClickControl(*dialog, kSizeUser);
            dialog->Edit(kUserWidth)->setText("400");
            dialog->Edit(kUserHeight)->setText("300");
            ClickControl(*dialog, kRate24);
            auto* list = static_cast<QListWidget*>(dialog->Control(kCompressorList));
            // The compressor is found by its text, so the test does not depend on its place in the
            // list. Without a match the current row stays as it was.
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text() == "MPEG-4 Part 2")
                    list->setCurrentRow(i);
            ClickControl(*dialog, 1);
            // A dialog still visible after the click did not accept its settings; it is then
            // answered as rejected instead of with a result it never set.
            return shown.isVisible() ? int(QDialog::Rejected) : shown.result();
        });
        answers.Add([&](QDialog& shown) {
            auto* dialog = dynamic_cast<CAviExportDlg*>(&shown);
            EXPECT_NE(dialog, nullptr) << shown.windowTitle().toStdString();
            if (!dialog)
                return int(QDialog::Rejected);
            shown.show();
            QApplication::processEvents();
            EXPECT_TRUE(IsChecked(*dialog, kSizeUser)) << "the size of the last export";
            EXPECT_EQ(dialog->Edit(kUserWidth)->text().toStdString(), "400");
            EXPECT_EQ(dialog->Edit(kUserHeight)->text().toStdString(), "300");
            EXPECT_TRUE(IsChecked(*dialog, kRate24)) << "the rate of the last export";
            // Nothing is changed before this click, so the second film can take its size and rate
            // only from what the dialog offered by itself.
            ClickControl(*dialog, 1);
            return shown.isVisible() ? int(QDialog::Rejected) : shown.result();
        });
        // The order matters: the first call meets the handler that changes the settings, the
        // second the handler that expects to find them.
        vistrel::testing::ChooseFromToolMenu(frame, 0, { "Video as AVI..." });
        vistrel::testing::ChooseFromToolMenu(frame, 0, { "Video as AVI..." });
        EXPECT_EQ(answers.Pending(), 0u) << "both exports asked for their settings";
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(requesters.PendingAnswers(), 0u) << "both exports asked for their file";
    for (const fs::path& film : { first, second }) {
        SCOPED_TRACE(film.string());
        const auto streams = vistrel::testing::ProbeStreams(film.string());
        ASSERT_FALSE(streams.empty());
        // The video stream may come second, after sound, so the first is taken only if it is
        // video; at(1) throws if there is no second stream.
        const auto& video = streams[0].at("codec_type") == "video" ? streams[0] : streams.at(1);
        EXPECT_EQ(video.at("width"), "400");
        EXPECT_EQ(video.at("height"), "300");
        // ffprobe gives the rate as a fraction in text: 24 frames a second reads "24/1", where the
        // slideshow's own rate would read "25/1".
        EXPECT_EQ(video.at("r_frame_rate"), "24/1");
    }
}

} // namespace
