// The reverb dialog offscreen: every control writes the reverb state at
// once, Cancel puts it back, typed values out of range are replaced, and
// the reverb of a playing mix follows a slider. And the aux reverb it sets
// up on a click, as the export renders it in blocks of one video frame.

#include "audio/ReverbDialog.h"
#include "platform/testing/TestPaths.h"

#include "audio/Mixdown.h"
#include "audio/MixerParameters.h"
#include "audio/MixerTree.h"
#include "audio/MixerWindow.h"
#include "audio/Reverb.h"
#include "audio/tests/PlaybackFixture.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/kit/SctrlMouse.h"
#include "controls/kit/SctrlTree.h"
#include "engine/projects/Undo.h"
#include "engine/testing/SampleStoreFixture.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

namespace vistrel {
namespace {

    using testing::SampleStoreTest;

    class ReverbDialogTest : public SampleStoreTest {
    protected:
        void SetUp() override
        {
            SampleStoreTest::SetUp();
            std::memset(&state, 0, sizeof state);
            state.roomSizeMs = 20.0f;
            state.reverbTimeMs = 1500.0f;
            state.dryFraction = 0.0f;
            state.crossMix = 0.8f;
            state.damping = 0.75f;
            state.allPassGain = 0.70710678f;
            InitReverb(&state);
        }
        void TearDown() override
        {
            SetDialogRunner({});
            FreeReverbMemory(state);
            SampleStoreTest::TearDown();
        }

        // The reverb's answer to an impulse: the next mixed block.
        std::vector<int16_t> Block()
        {
            std::vector<int16_t> block(4096, 0);
            block[0] = block[1] = 20000;
            ProcessReverb(state, block.data(), int32_t(block.size()), 2);
            InitReverb(&state); // the delay lines start empty again
            return block;
        }

        ReverbState state {};
        ReverbOwner owner { 1500, 32767 * 7 / 10, kModeReverb, nullptr };
    };

    template <typename T> T* ReverbDialogChild(QDialog& dialog, int id) { return dialog.findChild<T*>(QString::number(id)); }

    void Key(QWidget* w, int key, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }

    // Types `text` over the edit's contents and leaves it with Tab, as a
    // user does (Return would press the dialog's default button).
    void Type(QLineEdit* edit, const char* text)
    {
        edit->selectAll();
        for (const char* c = text; *c; ++c)
            Key(edit, Qt::Key_0 + (*c - '0'), QString(QChar(*c)));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }

    TEST_F(ReverbDialogTest, CancelAfterMovingEverySliderRestoresTheState)
    {
        ReverbState const before = state;
        std::vector<int16_t> const answer = Block();
        bool moved = false;
        SetDialogRunner([&](QDialog& dialog) {
            dialog.show();
            for (int id : { kReverbTimeBar, kReverbIntensityBar, kReverbRoomBar, kReverbToneBar }) {
                auto* bar = ReverbDialogChild<QScrollBar>(dialog, id);
                if (!bar)
                    return int(QDialog::Accepted);
                bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            }
            moved = state.roomSizeMs != before.roomSizeMs && state.damping != before.damping
                && state.reverbTimeMs != before.reverbTimeMs && state.dryFraction != before.dryFraction;
            // A playing mix follows the move: the next block differs.
            moved = moved && Block() != answer;
            ReverbDialogChild<QPushButton>(dialog, 2)->click();
            return dialog.result();
        });
        EXPECT_EQ(OpenReverbDialog(kReverbDialogTemplate, owner, &state), int(QDialog::Rejected));
        EXPECT_TRUE(moved);
        // Everything but the address of the (new, cleared) delay memory.
        ReverbState after = state;
        after.delayMemory = before.delayMemory;
        EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);
        EXPECT_EQ(Block(), answer);
    }

    TEST_F(ReverbDialogTest, TypedValuesOutOfRangeAreReplacedAndBpmSetsTheTime)
    {
        SetDialogRunner([&](QDialog& dialog) {
            dialog.show();
            Type(ReverbDialogChild<QLineEdit>(dialog, kReverbRoomEdit), "80");
            EXPECT_EQ(state.roomSizeMs, 20.0f);
            EXPECT_EQ(ReverbDialogChild<QLineEdit>(dialog, kReverbRoomEdit)->text(), "20");
            Type(ReverbDialogChild<QLineEdit>(dialog, kReverbRoomEdit), "35");
            EXPECT_EQ(state.roomSizeMs, 35.0f);
            EXPECT_EQ(ReverbDialogChild<QScrollBar>(dialog, kReverbRoomBar)->value(), 25); // inverted: 40 - position
            Type(ReverbDialogChild<QLineEdit>(dialog, kReverbToneEdit), "0");
            EXPECT_EQ(state.damping, 0.75f);
            EXPECT_EQ(ReverbDialogChild<QLineEdit>(dialog, kReverbToneEdit)->text(), "0.75");
            Type(ReverbDialogChild<QLineEdit>(dialog, kReverbBpmEdit), "120");
            EXPECT_EQ(ReverbDialogChild<QLineEdit>(dialog, kReverbTimeEdit)->text(), "500");
            EXPECT_EQ(state.reverbTimeMs, 500.0f);
            ReverbDialogChild<QPushButton>(dialog, kReverbTime200)->click();
            EXPECT_EQ(state.reverbTimeMs, 200.0f);
            ReverbDialogChild<QPushButton>(dialog, kReverbIntensity80)->click();
            EXPECT_FLOAT_EQ(state.dryFraction, 0.2f);
            std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
            EXPECT_TRUE(dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/reverb-effect.png"));
            // OK refuses an intensity above 200.
            Type(ReverbDialogChild<QLineEdit>(dialog, kReverbIntensityEdit), "250");
            ReverbDialogChild<QPushButton>(dialog, 1)->click();
            EXPECT_TRUE(dialog.isVisible());
            Type(ReverbDialogChild<QLineEdit>(dialog, kReverbIntensityEdit), "60");
            ReverbDialogChild<QPushButton>(dialog, 1)->click();
            return dialog.result();
        });
        EXPECT_EQ(OpenReverbDialog(kReverbDialogTemplate, owner, &state), int(QDialog::Accepted));
        EXPECT_TRUE(Reported("between 0 and 200"));
        EXPECT_EQ(state.roomSizeMs, 35.0f);
        EXPECT_FLOAT_EQ(state.dryFraction, 0.4f);
    }

    // Per WAVE file named: its name, the click's frame (the loudest on the
    // left) and the energy of both channels after it against the click's.
    constexpr const char* kTailEnergies = R"(
import sys, wave
import numpy as np
for path in sys.argv[1:]:
    with wave.open(path) as w:
        x = np.frombuffer(w.readframes(w.getnframes()), '<i2').astype(float).reshape(-1, 2)
    at = int(np.argmax(np.abs(x[:, 0])))
    print(path.rsplit('/', 1)[-1], at, np.sum(x[at + 1:] ** 2) / np.sum(x[at] ** 2))
)";

    /// The video service of the playback tests at another frame rate: the
    /// export mixes one frame's worth of sound a block.
    class FrameRateVideo : public testing::CountingVideo {
    public:
        double ProgramFrameRate() override { return fps; }
        double fps = 25.0;
    };

    class AuxReverbTail : public testing::PlaybackTest {
    protected:
        void SetUp() override
        {
            PlaybackTest::SetUp();
            std::filesystem::create_directories(ProgramFolder() / "Bitmaps");
            InitMixerWindows([] { return nullptr; });
            RegisterVideoService(&rated);
        }
        void TearDown() override
        {
            SetDialogRunner({});
            if (slideshow)
                CloseMixerWindow(slideshow->Project());
            ExitMixerWindows();
            if (slideshow) {
                ClearUndoList(slideshow->Project());
                DeleteMixerRoot(slideshow->Project());
            }
            PlaybackTest::TearDown();
        }

        /// A 16-bit stereo memory track of `frames` silent frames but one,
        /// `at`, of `value` on both channels.
        SampleInfo* ClickSource(int32_t frames, int32_t at, int16_t value)
        {
            SampleInfo* t = MemoryTrack(frames, 16, true);
            memoryTracks.push_back(t);
            std::vector<int16_t> values(size_t(2 * frames), 0);
            values[size_t(2 * at)] = values[size_t(2 * at + 1)] = value;
            VPointer* w = CreateShortPointer(t, 0, kPointerWrite, __FILE__, __LINE__);
            EXPECT_EQ(WriteShortSamples(w, values.data(), int64_t(values.size())), int64_t(values.size()));
            FreeVPointer(w, __FILE__, __LINE__);
            return t;
        }

        /// A click of the mouse's `button` in the middle of the control, in the
        /// mixer window.
        static void Click(SctrlControl* c, Qt::MouseButton button)
        {
            ASSERT_NE(c, nullptr);
            MixerWindow* window = TheMixerWindow();
            ASSERT_NE(window, nullptr);
            double const zx = c->root->zoomX > 0 ? c->root->zoomX : 1.0;
            double const zy = c->root->zoomY > 0 ? c->root->zoomY : 1.0;
            QPoint const at(int((c->left + c->right) / 2 * zx), int((c->top + c->bottom) / 2 * zy));
            QTest::mouseClick(window, button, Qt::NoModifier, at);
        }

        FrameRateVideo rated;
    };

    // Rooms of 10 to 50 ms (the dialog's range), the reverb times of its
    // buttons, both tones, in the blocks of exports at 172.3, 43.1, 30, 25
    // and 10.8 frames per second: a click sent to the reverb rings on in
    // every one of them, and the block size does not change the tail.
    TEST_F(AuxReverbTail, AClickKeepsItsTailInEveryRoomAndBlockSize)
    {
        int32_t const frames = 44100;
        int32_t const clickAt = 5000;
        MakeSlideshow(1, frames);
        ProjektInfo* p = slideshow->Project();
        p->rate = 44100;
        NewList(&p->undoList, &p->undoCount);
        Place(0, ClickSource(frames, clickAt, 20000), 0, frames);
        CreateMixerRoot(p);
        ToggleMixerWindow(p);
        ASSERT_NE(TheMixerWindow(), nullptr);

        // The send knob of the track raised: aux bus 1 and its reverb on.
        MixerStrip* strip = MixerStripOf(p, slideshow->Track(0));
        ASSERT_NE(strip, nullptr);
        SctrlSetValue(SctrlFind(&strip->group, 202, -1, 0), 0.5, kSctrlNotifyChange);
        ASSERT_EQ(TrackMix(*slideshow->Track(0)).auxSendLevel[0], 16384);
        SctrlControl* slot = SctrlFind(&MixerTreeOf(p)->master, 316, -1, 0);
        ASSERT_EQ(SctrlAsButton(slot)->buttonState, 1) << "the send did not switch the aux reverb on";

        struct Room {
            int room;
            const char* time;
            int tone; ///< the tone bar's position: damping x 100
        };
        Room const rooms[] = { { 10, "1500", 75 }, { 15, "200", 75 }, { 20, "500", 40 }, { 25, "1000", 75 },
            { 30, "200", 40 }, { 35, "1500", 75 }, { 40, "3000", 40 }, { 45, "200", 75 },
            { 50, "1500", 40 } };
        int const blocks[] = { 256, 1024, 1470, 1764, 4096 };
        std::vector<std::string> numpy { "python3", "-c", kTailEnergies };
        for (const Room& r : rooms) {
            // The slot's settings: a right click on it opens the dialog.
            bool set = false;
            SetDialogRunner([&](QDialog& dialog) {
                dialog.show();
                Type(ReverbDialogChild<QLineEdit>(dialog, kReverbRoomEdit), std::to_string(r.room).c_str());
                Type(ReverbDialogChild<QLineEdit>(dialog, kReverbTimeEdit), r.time);
                ReverbDialogChild<QScrollBar>(dialog, kReverbToneBar)->setValue(r.tone);
                ReverbDialogChild<QPushButton>(dialog, 1)->click();
                set = true;
                return dialog.result();
            });
            Click(slot, Qt::RightButton);
            SetDialogRunner({});
            ASSERT_TRUE(set) << "no dialog for room " << r.room;
            ReverbState const& reverb = MasterMix(*p).reverb;
            ASSERT_EQ(reverb.roomSizeMs, float(r.room));
            ASSERT_EQ(reverb.reverbTimeMs, std::stof(r.time));
            ASSERT_FLOAT_EQ(reverb.damping, float(r.tone) * 0.01f);
            for (int block : blocks) {
                rated.fps = 44100.0 / block;
                std::string const name
                    = "room" + std::to_string(r.room) + "-block" + std::to_string(block) + ".wav";
                ASSERT_EQ(MixdownProjektToWave(p, PathOf(name), frames, false, -1), 1) << name;
                numpy.push_back(PathOf(name));
            }
        }

        std::string out;
        ASSERT_EQ(testing::RunProgram(numpy, &out), 0) << out;
        std::map<int, std::vector<double>> energies;
        std::istringstream lines(out);
        std::string name;
        int at = 0;
        double energy = 0;
        int cells = 0;
        while (lines >> name >> at >> energy) {
            ++cells;
            int const room = std::stoi(name.substr(4));
            EXPECT_EQ(at, clickAt) << name;
            // A room's six combs each give the click back at least once at
            // a gain of 1/6 and more; nothing of it at all is a lost tail.
            EXPECT_GT(energy, 0.01) << name;
            energies[room].push_back(energy);
        }
        EXPECT_EQ(cells, int(std::size(rooms) * std::size(blocks))) << out;
        for (const auto& [room, e] : energies)
            for (double v : e)
                EXPECT_NEAR(v, e.back(), 0.01 * e.back())
                    << "room " << room << ": the block size changed the tail";
    }

} // namespace
} // namespace vistrel
