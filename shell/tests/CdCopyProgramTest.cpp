// Audio CDs in the whole program, on a disc image made with sox (two tracks
// in one BIN file with a cue sheet) that the program setting shows as a
// drive: "CD-ROM configuration..." (33480) opens the drive list, its track
// list shows the tracks, copying track 2 writes "CDTracks1.WAV" (the first
// copy of a run) with the very samples of the track and places it at the end
// of the slideshow, and Escape in the copy window of a further copy gives
// "User abort!" and no file. "Play" on the track that plays stops it.

#include "audio/PlaybackUnit.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/ArrangementQueries.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "media/cd/CdDialogs.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/Profile.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/services/SubsystemServices.h"
#include "shell/tests/CueDiscSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"

#include <QApplication>
#include <QDialog>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::SoxSamples;
using vistrel::testing::WriteCueDisc;

constexpr uint32_t kCdConfiguration = 33480;

QWidget* Shown(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name)
            return w;
    return nullptr;
}

void ClickLater(QWidget* dialog, const char* button)
{
    auto* b = dialog ? dialog->findChild<QPushButton*>(button) : nullptr;
    ASSERT_NE(b, nullptr) << button;
    // Later, so that the dialog it opens does not hold up this step.
    QTimer::singleShot(0, b, &QPushButton::click);
}

// Presses and releases Escape in the copy window as soon as it shows (a key
// left down would stop the next long job of the test program).
class EscapeOnCopyWindow : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == "CdCopyWindow") {
            QCoreApplication::postEvent(watched, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            QCoreApplication::postEvent(watched, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
            ++pressed;
        }
        return false;
    }
    int pressed = 0;
};

TEST(CdCopyProgram, TheTrackListCopiesATrackIntoTheSlideshowAndEscapeStopsACopy)
{
    ProgramHome home;
    std::filesystem::path const dir = home.Path() / "Disc";
    std::filesystem::create_directories(dir);
    std::string const one = (dir / "one.raw").string(), two = (dir / "two.raw").string();
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-t", "raw", "-e", "signed", "-b", "16", "-L", one,
                  "synth", "225", "sine", "330", "vol", "0.2" }),
        0);
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-t", "raw", "-e", "signed", "-b", "16", "-L", two,
                  "synth", "2", "sine", "550", "sine", "770", "vol", "0.3" }),
        0);
    WriteCueDisc(dir, { one, two }, { "00:00:00", "03:45:00" });

    ui::ScriptedRequesters requesters;
    EscapeOnCopyWindow escape;
    std::vector<std::string> lines, shownRows;
    std::string summary;
    std::filesystem::path copied, aborted;
    int32_t endBefore = -1;
    PlayListEntry* placed = nullptr;
    int32_t placedStart = -1, placedLength = -1;
    bool shot = false;
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        endBefore = GetArrangementEnd(project);
        // The copy counter runs on through the program's runs in this process.
        int32_t const counter = CdCopyCounter();
        copied = std::filesystem::path(Settings().HDDirectory) / ("CDTracks" + std::to_string(counter) + ".WAV");
        aborted = std::filesystem::path(Settings().HDDirectory) / ("CDTracks" + std::to_string(counter + 1) + ".WAV");
        int step = 0;
        // A step that does not come closes every dialog and fails.
        QDeadlineTimer const deadline(vistrel::testing::kStateDeadlineMs);
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* drives = Shown("CdDriveList");
            QWidget* tracks = Shown("CdTrackList");
            if (deadline.hasExpired() && step < 5) {
                ADD_FAILURE() << "stuck at step " << step;
                step = 5;
                for (QWidget* w : { Shown("CdCopyWindow"), tracks, drives })
                    if (auto* dialog = qobject_cast<QDialog*>(w))
                        QTimer::singleShot(0, dialog, &QDialog::reject);
                return;
            }
            if (step == 0 && drives && !tracks) {
                auto* list = drives->findChild<QListWidget*>();
                ASSERT_NE(list, nullptr);
                ASSERT_GE(list->count(), 1);
                list->setCurrentRow(list->count() - 1);
                std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
                drives->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/cd-drive-list.png");
                ClickLater(drives, "Track list...");
                step = 1;
            } else if (step == 1 && tracks) {
                auto* list = tracks->findChild<QTreeWidget*>("CdTracks");
                ASSERT_NE(list, nullptr);
                for (int i = 0; i < list->topLevelItemCount(); ++i) {
                    QTreeWidgetItem* row = list->topLevelItem(i);
                    lines.push_back(row->data(0, Qt::UserRole).toString().toStdString());
                    shownRows.push_back((row->text(0) + " / " + row->text(1) + " / " + row->text(2) + " / "
                        + row->text(3) + " / " + row->text(4)).toStdString());
                }
                ASSERT_EQ(list->topLevelItemCount(), 2);
                list->topLevelItem(1)->setSelected(true);
                summary = tracks->findChild<QLabel*>("CdSelectionSummary")->text().toStdString();
                std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
                shot = tracks->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/cd-track-list.png");
                ClickLater(tracks, "Copy selected track(s)...");
                step = 2;
            } else if (step == 2 && tracks && CdCopyCounter() == counter + 1) {
                // The counter goes up as the copy's last act, after the file
                // became a project and an object: the file alone and the copy
                // window gone are there while the command still runs (its
                // window hides in an event pass of its own), and a second
                // copy started then would find the name taken.
                auto* list = tracks->findChild<QTreeWidget*>("CdTracks");
                list->topLevelItem(1)->setSelected(false);
                list->topLevelItem(0)->setSelected(true);
                qApp->installEventFilter(&escape);
                ClickLater(tracks, "Copy selected track(s)...");
                step = 3;
            } else if (step == 3 && tracks && escape.pressed > 0 && !requesters.Shown().empty()) {
                // The stopped copy ends with its message.
                qApp->removeEventFilter(&escape);
                ClickLater(tracks, "Close");
                step = 4;
            } else if (step == 4 && drives && !tracks) {
                ClickLater(drives, "Close");
                step = 5;
            }
        });
        poll.start();
        EXPECT_TRUE(RouteMainCommand(frame, kCdConfiguration, 0));
        poll.stop();
        qApp->removeEventFilter(&escape);
        EXPECT_EQ(step, 5);
        for (int32_t t = 0; t < project->trackCount && !placed; ++t)
            for (PlayListEntry* o = FirstTrackEntry(TrackAt(project, t)); o; o = NextEntry(o))
                if (o->sourceProjekt && std::string(o->sourceProjekt->name).find(copied.stem().string()) == 0)
                    placed = o;
        if (placed) {
            placedStart = placed->start;
            placedLength = placed->end - placed->start;
        }
        project->changeCounter = 0;
    });
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(shot);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "01\t 00:02 \t03:45 \tAudio\tNo\t");
    EXPECT_EQ(lines[1], "02\t 03:47 \t00:02 \tAudio\tNo\t");
    EXPECT_EQ(shownRows, (std::vector<std::string> { "01 / 00:02 / 03:45 / Audio / No", "02 / 03:47 / 00:02 / Audio / No" }));
    // Track 2 of 2 s: 150 frames, 352800 bytes and 1/128 of that.
    EXPECT_EQ(summary, "Selected CD tracks: 1\nTotal Time:  0:02\nRequired memory: 355.556 Bytes");

    // The copy holds the track's samples and lies at the slideshow's end.
    ASSERT_TRUE(std::filesystem::exists(copied));
    std::vector<int16_t> const got = SoxSamples(copied.string());
    std::vector<int16_t> want(std::filesystem::file_size(two) / 2);
    std::ifstream(two, std::ios::binary).read(reinterpret_cast<char*>(want.data()), std::streamsize(2 * want.size()));
    EXPECT_TRUE(got == want) << got.size() << " samples of " << want.size();
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placedStart, endBefore);
    EXPECT_EQ(placedLength, 2 * 44100);

    // The stopped copy left no file and said why.
    EXPECT_EQ(escape.pressed, 1);
    EXPECT_FALSE(std::filesystem::exists(aborted));
    std::vector<std::string> texts;
    for (const ui::ShownRequest& shown : requesters.Shown())
        texts.push_back(shown.text);
    EXPECT_EQ(texts, std::vector<std::string> { "User abort!" });
}

// The track list plays through the sound card (an image cannot play
// itself): "Play" on the track that plays stops it, a further "Play" plays
// it again, and "Play" on another track plays that one instead.
TEST(CdCopyProgram, PlayOnTheTrackThatPlaysStopsIt)
{
    ProgramHome home;
    std::filesystem::path const dir = home.Path() / "Disc";
    std::filesystem::create_directories(dir);
    std::string const one = (dir / "one.raw").string(), two = (dir / "two.raw").string();
    for (const std::string& part : { one, two })
        ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-t", "raw", "-e", "signed", "-b", "16",
                      "-L", part, "synth", "20", "sine", "440", "vol", "0.2" }),
            0);
    WriteCueDisc(dir, { one, two }, { "00:00:00", "00:20:00" });

    ui::ScriptedRequesters requesters;
    auto playing = [] {
        PlaybackUnit* unit = PlaybackUnitAt(0);
        return Playback().PlaybackActive() && unit && unit->playMode == kPlayWaveFiles;
    };
    // Whether the sound card plays after each "Play".
    std::vector<bool> afterPlay;
    bool stoppedByStop = false;
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        int step = 0;
        QDeadlineTimer const deadline(vistrel::testing::kStateDeadlineMs);
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* drives = Shown("CdDriveList");
            QWidget* tracks = Shown("CdTrackList");
            if (deadline.hasExpired() && step < 3) {
                ADD_FAILURE() << "stuck at step " << step;
                step = 3;
                for (QWidget* w : { tracks, drives })
                    if (auto* dialog = qobject_cast<QDialog*>(w))
                        QTimer::singleShot(0, dialog, &QDialog::reject);
                return;
            }
            if (step == 0 && drives && !tracks) {
                auto* list = drives->findChild<QListWidget*>();
                ASSERT_NE(list, nullptr);
                ASSERT_GE(list->count(), 1);
                list->setCurrentRow(list->count() - 1);
                ClickLater(drives, "Track list...");
                step = 1;
            } else if (step == 1 && tracks) {
                auto* list = tracks->findChild<QTreeWidget*>("CdTracks");
                auto* play = tracks->findChild<QPushButton*>("Play");
                auto* stop = tracks->findChild<QPushButton*>("Stop");
                ASSERT_TRUE(list && play && stop);
                ASSERT_EQ(list->topLevelItemCount(), 2);
                list->topLevelItem(0)->setSelected(true);
                for (int click = 0; click < 3; ++click) {
                    play->click();
                    afterPlay.push_back(playing());
                }
                list->topLevelItem(0)->setSelected(false);
                list->topLevelItem(1)->setSelected(true);
                play->click();
                afterPlay.push_back(playing());
                stop->click();
                stoppedByStop = !playing();
                ClickLater(tracks, "Close");
                step = 2;
            } else if (step == 2 && drives && !tracks) {
                ClickLater(drives, "Close");
                step = 3;
            }
        });
        poll.start();
        EXPECT_TRUE(RouteMainCommand(frame, kCdConfiguration, 0));
        poll.stop();
        EXPECT_EQ(step, 3);
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(afterPlay, (std::vector<bool> { true, false, true, true }))
        << "track 1 plays, stops, plays again; track 2 plays in its place";
    EXPECT_TRUE(stoppedByStop);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
