// The BPM Finder and the Loop Finder on a 30 s drum loop of 120 BPM made
// by sox: the analysis, the tempo edit and the corrections of the BPM
// Finder, its taps, the Loop Finder's tempo from the marked beats, its
// marker buttons and its crop; a screenshot of each dialog.

#include "tempo/BpmFinderDialog.h"
#include "tempo/LoopFinderDialog.h"

#include "audio/PlaybackUnit.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/tool/tests/ToolTestSupport.h"
#include "platform/testing/Deadline.h"
#include "platform/sound/SoundDevices.h"
#include "platform/ui/Requesters.h"
#include "platform/ui/ScriptedRequesters.h"
#include "editing/Markers.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/samples/Tracks.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/testing/SharedFixtureFolder.h"
#include "engine/testing/WaveFileFixture.h"
#include "tempo/BpmFinderBeatView.h"
#include "tempo/BpmFinderEngine.h"
#include "tempo/GlobalStretchCore.h"
#include "tempo/RelatedTempos.h"
#include "tempo/TempoWaveDisplay.h"
#include "tempo/tests/DrumLoop.h"
#include "tempo/tests/TempoTestTools.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

namespace vistrel {
namespace {

    class TempoDialogs : public testing::WaveFileTest {
    protected:
        void SetUp() override
        {
            testing::WaveFileTest::SetUp();
            skin = std::make_unique<testing::ToolSkinHome>();
        }
        void TearDown() override
        {
            // As at the program's shut-down: the units give back their buffers.
            CloseAllPlaybackUnits();
            ClearGlobalStretchCore();
            skin.reset();
            // The slideshow's objects refer to the wave project's track.
            if (slideshow) {
                projects.erase(std::find(projects.begin(), projects.end(), slideshow));
                DeleteProjekt(slideshow);
            }
            testing::WaveFileTest::TearDown();
        }

        /// The drum loop as a wave project and a slideshow with one object
        /// of it, selected, starting at `start`.
        void MakeProjects(int32_t start = 1000)
        {
            testing::DrumLoopStyle style;
            style.bpm = 120;
            style.fourOnFloor = true;
            std::string const folder = testing::SharedFixtureFolder("tempo-dialogs120", [&](const std::string& dir) {
                return testing::MakeDrumLoop(dir + "/loop.wav", dir + "/work", style);
            });
            ASSERT_FALSE(folder.empty());
            auto const frames = testing::ReadFrames16(folder + "/loop.wav");
            ASSERT_EQ(frames.size(), size_t(2 * 30 * 44100));
            wave = MemoryProjekt(30 * 44100, 16, true);
            ASSERT_NE(wave, nullptr);
            std::vector<uint8_t> bytes(frames.size() * 2);
            std::memcpy(bytes.data(), frames.data(), bytes.size());
            SetTrackBytes(Track(wave, 0), bytes);
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.kind = kProjektSlideshow;
            info.name = "Tempo.DSQ";
            info.tracks = 2;
            info.length = 40 * 44100;
            slideshow = CreateProjekt(&info, 0);
            ASSERT_NE(slideshow, nullptr);
            projects.push_back(slideshow);
            object = CreatePlayListEntry(__FILE__, __LINE__, true);
            object->sourceProjekt = wave;
            object->sourceTrack = Track(wave, 0);
            LockSample(object->sourceTrack); // as placing an object does
            object->sourceStart = 0;
            object->sourceEnd = wave->length;
            object->start = start;
            object->end = start + wave->length;
            object->flags |= kEntrySelected;
            object->playState.speed = 1.0;
            SampleInfo* track = TrackAt(slideshow, 0);
            AddTail(&track->playList, &object->node, &track->entryCount);
            NewCursorEntry(wave, 0, "S", nullptr);
            NewCursorEntry(wave, wave->length, "E", nullptr);
        }

        static QString Text(QWidget* w)
        {
            if (auto* e = qobject_cast<QLineEdit*>(w))
                return e->text();
            if (auto* l = qobject_cast<QLabel*>(w))
                return l->text();
            return {};
        }

        std::unique_ptr<testing::ToolSkinHome> skin;
        ProjektInfo* wave = nullptr;
        ProjektInfo* slideshow = nullptr;
        PlayListEntry* object = nullptr;
    };

    TEST_F(TempoDialogs, BpmFinderFindsTheTempoAndTakesCorrections)
    {
        MakeProjects();
        CFindBPMNew dialog(wave, slideshow, object, 0, wave->length);
        dialog.show(); // it starts playing when shown: the analysis runs, then the metronome plays
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_NEAR(dialog.Tempo(), 120.0, 0.5);
        EXPECT_TRUE(dialog.Playing()) << "plays (silently without a sound card)";
        testing::SaveScreenshot(dialog, "BpmFinder.png");

        // The hint the analysis gave shows whole: its box ends above the wave
        // display, and the text wrapped in its type fits the box.
        auto* hints = qobject_cast<QLabel*>(dialog.Control(kBpmHints));
        ASSERT_NE(hints, nullptr);
        EXPECT_EQ(hints->text().toStdString(), TableText(2171));
        QWidget* waveDisplay = dialog.Control(kBpmWave);
        ASSERT_NE(waveDisplay, nullptr);
        EXPECT_LE(hints->geometry().bottom(), waveDisplay->geometry().top() - 1) << "not under the wave display";
        QRect const box = hints->contentsRect();
        QRect const needed
            = hints->fontMetrics().boundingRect(QRect(0, 0, box.width(), 10000), Qt::TextWordWrap, hints->text());
        EXPECT_LE(needed.height(), box.height()) << "the hint's last lines cut off";
        EXPECT_LE(needed.width(), box.width());
        EXPECT_GE(hints->fontInfo().pixelSize(), 7) << "still readable";

        // The hints below read as sentences: whatever is corrected "be"s it.
        auto* below = qobject_cast<QLabel*>(dialog.Control(1057));
        ASSERT_NE(below, nullptr);
        QString const hint = below->text();
        EXPECT_EQ(hint.count(QStringLiteral("corrected")), 2) << hint.toStdString();
        EXPECT_EQ(hint.count(QStringLiteral("be corrected")), 2) << hint.toStdString();

        auto* edit = qobject_cast<QLineEdit*>(dialog.Control(kBpmTempoEdit));
        ASSERT_NE(edit, nullptr);
        struct Case {
            const char* typed;
            const char* shown;
            double tempo;
        };
        for (Case const& c : { Case { "12", "20.0", 20.0 }, Case { "450", "300.0", 300.0 }, Case { "", "20.0", 20.0 },
                 Case { "133.5", "133.5", 133.5 } }) {
            edit->setText(QString::fromUtf8(c.typed));
            dialog.ApplyTempoText();
            EXPECT_EQ(edit->text().toStdString(), c.shown) << c.typed;
            EXPECT_DOUBLE_EQ(dialog.Tempo(), c.tempo) << c.typed;
        }

        RelatedTempoTable const& table = TheRelatedTempos();
        ASSERT_GE(table.count, 1);
        for (int32_t k = 0; k < table.count; ++k)
            dialog.Command(kBpmCandidateUp);
        EXPECT_EQ(Text(dialog.Control(kBpmCandidateText)), "0") << "BP+ on the last candidate wraps";
        dialog.Command(kBpmCandidateDown);
        EXPECT_EQ(Text(dialog.Control(kBpmCandidateText)).toInt(), table.count - 1);
        dialog.Command(kBpmCandidateUp);
        EXPECT_NEAR(dialog.Tempo(), table.entries[0].tempo, 0.01);
        dialog.Command(kBpmBeatDown);
        EXPECT_EQ(Text(dialog.Control(kBpmBeatIndexText)), "3");
        dialog.Command(kBpmCancel);
        EXPECT_FALSE(dialog.Playing());
    }

    /// While the finder plays, its wave display shows the marker strip
    /// with the play position and, over the wave, the beats the metronome
    /// clicked: red lines at bar starts, green at the other beats. The bar
    /// starts drawn go to the split table.
    TEST_F(TempoDialogs, BpmFinderWaveDisplayShowsTheClickedBeats)
    {
        MakeProjects();
        // A sound card: ALSA's file plugin over the null device, played in real time.
        std::string const conf = PathOf("asound.conf");
        std::ofstream(conf) << "pcm.!default { type file; slave.pcm { type null }; file \"" << PathOf("played.raw")
                            << "\"; format raw }\n";
        setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
        sound::SetSoundDevicesForTests({ sound::AlsaSoundDeviceEntry("default") });
        {
            CFindBPMNew dialog(wave, slideshow, object, 0, wave->length);
            // The dialog's clock stands: it ends the play a second after
            // the sound has run to its end, which on a slow machine would
            // come before the test looks.
            dialog.clock = [] { return uint32_t(0); };
            dialog.show();
            // The null device takes the sound faster than it plays: one
            // pass of events at a time (each refills a few buffers), until
            // the sound has played through the view's three seconds and the
            // metronome clicked them, long before the clicks kept wrap
            // round. Stop keeps what was clicked. The bound only stops a
            // hung run.
            QDeadlineTimer const bound(vistrel::testing::kStateDeadlineMs);
            while (!(dialog.Playing() && GetBpmFinderPlayPosition() >= 3 * 44100) && !bound.hasExpired())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ASSERT_TRUE(dialog.Playing());
            EXPECT_LT(GetBpmFinderPlayPosition(), 20 * 44100);
            dialog.Command(kBpmPlay);
            ASSERT_FALSE(dialog.Playing());
            ASSERT_GE(dialog.PlayPosition(), 0);
            auto* display = dynamic_cast<TempoWaveDisplay*>(dialog.Control(kBpmWave));
            ASSERT_NE(display, nullptr);
            display->SetView(0, 3 * 44100);
            QImage const picture = display->Picture();
            testing::SaveScreenshot(dialog, "BpmFinderBeats.png");
            QRect const view = display->ViewRect();
            ASSERT_EQ(view.top(), kBpmFinderMarkerStrip);

            // The strip above the view with the play position's red triangle in it.
            EXPECT_EQ(picture.pixelColor(picture.width() - 3, 2), QColor(0x2A, 0x2E, 0x36));
            int triangle = 0;
            for (int x = 0; x < picture.width(); ++x)
                triangle += picture.pixelColor(x, view.top() - 5) == QColor(255, 0, 0);
            EXPECT_GE(triangle, 1) << "the play position";
            // Beat lines across the view: the first beat of the bar red, the others green.
            int red = 0, green = 0;
            int const y = view.top() + view.height() - 20;
            for (int x = 0; x < picture.width(); ++x) {
                QColor const c = picture.pixelColor(x, y);
                red += c == QColor(255, 0, 0);
                green += c == QColor(0, 255, 0);
            }
            EXPECT_GE(red, 1) << "a bar start";
            EXPECT_GE(green, 2) << "the other beats";
            EXPECT_FALSE(dialog.SplitTable().empty()) << "the bar starts drawn";
            EXPECT_LT(dialog.EarliestBeat(), INT32_MAX);
            dialog.Command(kBpmCancel);
        }
        CloseAllPlaybackUnits();
        sound::SetSoundDevicesForTests({});
        unsetenv("ALSA_CONFIG_PATH");
    }

    /// Taps half a second apart, the first a minute after the clock's
    /// start: the tapped tempo is 120.
    TEST_F(TempoDialogs, BpmFinderTapsLateInTheRunGiveTheTempo)
    {
        MakeProjects();
        CFindBPMNew dialog(wave, slideshow, object, 0, wave->length);
        uint32_t now = 60000;
        dialog.clock = [&] { return now; };
        dialog.Command(kBpmPlay);
        for (int k = 0; k < 7; ++k) {
            dialog.Tap();
            now += 500;
        }
        EXPECT_NEAR(dialog.Tempo(), 120.0, 0.01);
        EXPECT_EQ(dialog.TapMarks().size(), 6u);
        dialog.Command(kBpmCancel);
    }

    TEST_F(TempoDialogs, LoopFinderTempoFromTheMarkedLoop)
    {
        MakeProjects();
        CFindBPM dialog(wave, slideshow, object);
        dialog.show();
        QApplication::processEvents();
        SetCursorEntryPos(wave, FindCursorEntry(wave, "S"), 0);
        SetCursorEntryPos(wave, FindCursorEntry(wave, "E"), 88200);
        dialog.SetTempoFromMarkers();
        EXPECT_EQ(Text(dialog.Control(kLoopTempoEdit)), "120.00") << "4 beats over 2000 ms";
        SetCursorEntryPos(wave, FindCursorEntry(wave, "E"), 2);
        dialog.SetTempoFromMarkers();
        EXPECT_EQ(Text(dialog.Control(kLoopTempoEdit)), "300.00") << "4 beats over 0.05 ms";

        // E = S leaves the tempo as it was.
        SetCursorEntryPos(wave, FindCursorEntry(wave, "E"), 0);
        qobject_cast<QLineEdit*>(dialog.Control(kLoopBeatsEdit))->setText("4");
        dialog.ApplyBeatsText();
        EXPECT_EQ(Text(dialog.Control(kLoopTempoEdit)), "300.00");

        SetCursorEntryPos(wave, FindCursorEntry(wave, "S"), 40);
        SetCursorEntryPos(wave, FindCursorEntry(wave, "E"), wave->length);
        dialog.Command(kLoopStartPrevious);
        EXPECT_EQ(dialog.Start(), 0) << "<S at 40";
        SetCursorEntryPos(wave, FindCursorEntry(wave, "S"), wave->length - 50);
        dialog.Command(kLoopStartNext);
        EXPECT_EQ(dialog.Start(), wave->length) << ">S less than 100 before the end";

        // The beat buttons put the markers on onsets of the loop (kick,
        // snare and hi-hats on the eighths, 11025 frames apart).
        auto const onEighth = [](int32_t p) {
            int32_t const off = p % 11025;
            return off < 300 || off > 11025 - 300;
        };
        SetCursorEntryPos(wave, FindCursorEntry(wave, "S"), 2000);
        dialog.Command(kLoopStartNext);
        EXPECT_GT(dialog.Start(), 2000);
        EXPECT_TRUE(onEighth(dialog.Start())) << dialog.Start();
        SetCursorEntryPos(wave, FindCursorEntry(wave, "E"), 22050 * 5 - 2000);
        dialog.Command(kLoopEndPrevious);
        EXPECT_LT(dialog.End(), 22050 * 5 - 2000);
        EXPECT_TRUE(onEighth(dialog.End() + 50)) << dialog.End();
        dialog.Display()->SetView(0, 6 * 44100);
        testing::SaveScreenshot(dialog, "LoopFinder.png");
        dialog.Command(kLoopCancel);
    }

    TEST_F(TempoDialogs, LoopFinderCropsToALoopedObject)
    {
        MakeProjects(1000);
        CFindBPM dialog(wave, slideshow, object);
        SetCursorEntryPos(wave, FindCursorEntry(wave, "S"), 22050);
        SetCursorEntryPos(wave, FindCursorEntry(wave, "E"), 22050 + 88200);
        dialog.SetTempoFromMarkers();
        qobject_cast<QCheckBox*>(dialog.Control(kLoopLooped))->setChecked(true);
        dialog.Command(kLoopCrop);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(object->loopStart, 22050);
        EXPECT_EQ(object->loopEnd, 22050 + 88200);
        EXPECT_EQ(object->sourceStart, 22050);
        EXPECT_EQ(object->sourceEnd, 22050 + 88200);
        EXPECT_NE(object->flags & 0x40u, 0u);
        EXPECT_EQ(object->start % 88200, 0) << "on the loop grid";
        EXPECT_EQ(object->end - object->start, 88200);
    }

    /// Timestretch and Resample of the Loop Finder: a loop of 4 beats over
    /// 2 s (120 BPM) in a 100 BPM slideshow plays at 100/120 of its speed,
    /// stretched or resampled (its pitch follows), and the slideshow keeps
    /// its tempo.
    TEST_F(TempoDialogs, LoopFinderFitsTheObjectToTheSlideshowTempo)
    {
        struct Case {
            int command;
            int32_t kind;
            float pitch;
        } const cases[] = { { kLoopTimestretch, 2, 0.0f }, { kLoopResample, 1, float(12.0 * std::log2(100.0 / 120.0)) } };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.command);
            MakeProjects(1000);
            slideshow->tempo = 100.0;
            int32_t const length = wave->length;
            {
                CFindBPM dialog(wave, slideshow, object);
                dialog.show();
                QApplication::processEvents();
                SetCursorEntryPos(wave, FindCursorEntry(wave, "S"), 0);
                SetCursorEntryPos(wave, FindCursorEntry(wave, "E"), 88200);
                dialog.SetTempoFromMarkers();
                if (c.command == kLoopTimestretch)
                    testing::SaveScreenshot(dialog, "LoopFinderFit.png");
                dialog.Command(c.command);
                EXPECT_EQ(dialog.result(), QDialog::Rejected);
                EXPECT_TRUE(dialog.Fitted());
            }
            EXPECT_DOUBLE_EQ(object->playState.speed, 100.0 / 120.0);
            EXPECT_EQ(object->playState.stretchKind, c.kind);
            EXPECT_FLOAT_EQ(object->playState.pitch, c.pitch);
            EXPECT_EQ(object->sourceEnd, int32_t(length / (100.0 / 120.0)));
            EXPECT_EQ(object->end - object->start, object->sourceEnd);
            EXPECT_EQ(object->start, 1000);
            EXPECT_FLOAT_EQ(object->sourceTempo, 100.0f);
            EXPECT_EQ(slideshow->tempo, 100.0);
            // The next case starts from new projects.
            CloseAllPlaybackUnits();
            projects.erase(std::find(projects.begin(), projects.end(), slideshow));
            DeleteProjekt(slideshow);
            slideshow = nullptr;
        }
    }

    /// A time-stretched object plays at its own speed while the BPM Finder
    /// is open (after the question is answered Yes); Cancel gives it its
    /// speed and positions back.
    TEST_F(TempoDialogs, CancelGivesAStretchedObjectItsSpeedBack)
    {
        MakeProjects(1000);
        object->playState.speed = 1.5;
        object->unstretchedSourceStart = 0;
        object->unstretchedSourceEnd = wave->length;
        object->sourceStart = 0;
        object->sourceEnd = int32_t(wave->length / 1.5);
        object->end = object->start + object->sourceEnd;
        int32_t const end = object->end;
        ui::ScriptedRequesters requesters;
        requesters.QueueBoxAnswer(ui::IDYES);
        double speedInside = 0;
        SetDialogRunner([&](QDialog&) {
            speedInside = object->playState.speed;
            return int(QDialog::Rejected);
        });
        RunBpmFinder(slideshow);
        SetDialogRunner({});
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, TableText(2228));
        EXPECT_EQ(speedInside, 1.0);
        EXPECT_EQ(object->playState.speed, 1.5);
        EXPECT_EQ(object->end, end);
        EXPECT_EQ(object->sourceEnd, int32_t(wave->length / 1.5));
    }

} // namespace
} // namespace vistrel
