// The reverb dialog offscreen: every control writes the reverb state at
// once, Cancel puts it back, typed values out of range are replaced, and
// the reverb of a playing mix follows a slider.

#include "audio/ReverbDialog.h"
#include "platform/testing/TestPaths.h"

#include "audio/Reverb.h"
#include "controls/dialogs/DialogRun.h"
#include "engine/testing/SampleStoreFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QFocusEvent>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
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

} // namespace
} // namespace vistrel
