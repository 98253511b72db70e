// Takes recorded into a slideshow in the whole program: Ctrl+Z takes a
// recording back out while what was there before stays, and the takes of
// one track come in that track's colours one after the other.
#include "audio/RecordTakeWindow.h"
#include "controls/tests/SkinTestSupport.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "platform/sound/SoundDevices.h"
#include "platform/sound/SoundInputDevices.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/services/SubsystemServices.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/Settle.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::DropFiles;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;

// The objects whose name begins with "Take", in track and start order.
std::vector<PlayListEntry*> Takes(ProjektInfo* project)
{
    std::vector<PlayListEntry*> takes;
    for (int32_t t = 0; t < project->trackCount; ++t)
        for (PlayListEntry* o = FirstTrackEntry(TrackAt(project, t)); o; o = NextEntry(o))
            if (std::strncmp(o->name, "Take", 4) == 0)
                takes.push_back(o);
    return takes;
}

int CountEntries(ProjektInfo* project)
{
    int count = 0;
    for (int32_t t = 0; t < project->trackCount; ++t)
        for (PlayListEntry* o = FirstTrackEntry(TrackAt(project, t)); o; o = NextEntry(o))
            ++count;
    return count;
}

// Records half a second or a little more with the record window R opens.
void RecordTake(QWidget* keyboard)
{
    QTest::keyClick(keyboard, Qt::Key_R);
    QCoreApplication::processEvents();
    CRecordTavu* dialog = TheRecordTakeWindow();
    ASSERT_NE(dialog, nullptr) << "R opened no record window";
    static_cast<QPushButton*>(dialog->Control(kRecRecord))->click();
    ASSERT_TRUE(dialog->Recorder().Recording());
    // Half a second of input, however busy the machine.
    vistrel::testing::SettleUntil([&] { return dialog->Recorder().elapsedMs >= 500; }, vistrel::testing::kStateDeadlineMs);
    static_cast<QPushButton*>(dialog->Control(kRecStop))->click();
    EXPECT_FALSE(dialog->Recorder().Recording());
    static_cast<QPushButton*>(dialog->Control(1))->click();
    QCoreApplication::processEvents();
}

TEST(RecordedTakesProgram, CtrlZTakesARecordingBackAndATracksTakesChangeColour)
{
    ProgramHome home;
    const std::string voice = (home.Path() / "voice.raw").string();
    ASSERT_EQ(RunProgram({ "sox", "-r", "44100", "-c", "2", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed",
                  "-t", "raw", voice, "synth", "20", "sine", "220", "vol", "0.5" }),
        0);
    const std::string photo = (home.Path() / "Beach.jpg").string();
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "gradient:blue-yellow", photo }), 0);
    sound::SetSoundDevicesForTests({ sound::NullSoundDeviceEntry() });
    sound::SetSoundInputDevicesForTests({ sound::FileSoundInputEntry(voice) });
    ui::ScriptedRequesters requesters;

    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        struct Unchanged {
            ~Unchanged()
            {
                if (ProjektInfo* p = GetActiveProjekt())
                    p->changeCounter = 0;
            }
        } const unchanged;
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { photo }));
        const int before = CountEntries(project);
        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        QCoreApplication::processEvents();
        QWidget* keyboard = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;

        RecordTake(keyboard);
        project = GetActiveProjekt();
        std::vector<PlayListEntry*> takes = Takes(project);
        ASSERT_EQ(takes.size(), 1u);
        EXPECT_EQ(CountEntries(project), before + 1);
        uint32_t const firstColour = takes[0]->secondColour;
        int32_t const firstTrack = GetEntryTrackNum(project, takes[0]);

        // Ctrl+Z takes the recording back; the photo stays.
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        project = GetActiveProjekt();
        EXPECT_EQ(Takes(project).size(), 0u) << "Ctrl+Z did not take the recording back";
        EXPECT_EQ(CountEntries(project), before);

        // The next take on that track comes in the track's next colour.
        keyboard = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;
        RecordTake(keyboard);
        project = GetActiveProjekt();
        takes = Takes(project);
        ASSERT_EQ(takes.size(), 1u);
        EXPECT_EQ(GetEntryTrackNum(project, takes[0]), firstTrack);
        EXPECT_NE(takes[0]->secondColour, firstColour) << "two takes on one track, one colour";
    });
    EXPECT_EQ(code, 0);
    sound::SetSoundInputDevicesForTests({});
    sound::SetSoundDevicesForTests({});
    // The one question: whether to keep the take (kept, its first answer).
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.text != "Keep that take?")
            ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
