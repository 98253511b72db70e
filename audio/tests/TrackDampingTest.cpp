// Automatic track damping: the settings read from and written back to the
// program's ini file (only what changed), and the dialog typed into as a
// user types, run through the command's own function.
#include "audio/AudioTrackDampingDlg.h"
#include "platform/testing/TestPaths.h"

#include "controls/dialogs/DialogRun.h"
#include "engine/testing/SampleStoreFixture.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "platform/win/Profile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>

namespace vistrel {
namespace {

    using testing::SampleStoreTest;

    // Gives each test a program ini file that does not exist yet, so a key the test does not write
    // loads as its default. The tests stand in for the user through a dialog runner:
    // EditTrackDamping hands its dialog to that function, which clicks, types and returns the
    // dialog's result. Find and Type drive the controls, and Write and Get reach the file without
    // going through the settings code.
    class TrackDampingTest : public SampleStoreTest {
    protected:
        void SetUp() override
        {
            SampleStoreTest::SetUp();
            ini = ProgramIniPath().string();
            std::filesystem::remove(ini);
        }
        void TearDown() override
        {
            // The runners capture locals of the test body by reference, and those are gone by now,
            // so the runner must not outlive its test.
            SetDialogRunner({});
            std::filesystem::remove(ini);
            SampleStoreTest::TearDown();
        }
        void Write(const char* key, const char* value)
        {
            // A failed ASSERT leaves only this helper; the test body goes on with the failure
            // recorded.
            ASSERT_EQ(win::WritePrivateProfileString(kTrackDampingSection, key, value, ini.c_str()), win::TRUE);
        }
        /// crudini's reading of a key; "" when it has none.
        std::string Get(const char* key)
        {
            std::string out;
            // Any result but 0 gives "", so a missing key and a key with an empty value look the
            // same to the caller.
            if (testing::RunProgram({ "crudini", "--get", ini, kTrackDampingSection, key }, &out) != 0)
                return {};
            // The program ends its output with a line break: "7.5\n" becomes "7.5".
            while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
                out.pop_back();
            return out;
        }
        std::string ini;
    };

    // The dialog's controls carry their numeric id as object name. findChild gives null when no
    // control of type T has that name, and the callers use the result unchecked, so id and type
    // must both fit.
    template <typename T> T* Find(QDialog& dialog, int id) { return dialog.findChild<T*>(QString::number(id)); }

    /// Types `text` over the field as keys and leaves it (focus out).
    void Type(QLineEdit* edit, const char* text)
    {
        // With everything selected, the first key replaces the old text instead of adding to it.
        edit->selectAll();
        for (const char* c = text; *c; ++c) {
            // 'b' gives Key_A + 1 and '5' gives Key_0 + 5. Whatever is neither a lower-case letter
            // nor a period is taken as a digit, so `text` may hold only those three kinds.
            int const key = *c >= 'a' && *c <= 'z' ? Qt::Key_A + (*c - 'a') : *c == '.' ? Qt::Key_Period : Qt::Key_0 + (*c - '0');
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(*c)));
            QApplication::sendEvent(edit, &press);
        }
        // sendEvent runs the handlers before it returns, so the caller can check the field and the
        // settings straight after Type.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }

    // One static entry serves all the tests, so the pointer stays valid and nothing has to free
    // it. The tests need it only to be non-null.
    PlayListEntry* SomeObject()
    {
        static PlayListEntry object {};
        return &object;
    }
    ProjektInfo* SomeProject()
    {
        static ProjektInfo project {};
        return &project;
    }

    TEST_F(TrackDampingTest, AnOddRatioLoadsAsNineDecibelsAndCancelLeavesTheFileAlone)
    {
        Write("Ratio", "7.5");
        Write("FadeInTime", "0.3");
        std::string const copy = PathOf("copy.ini");
        // Copied after the last Write, so the copy holds exactly what the command finds.
        std::filesystem::copy_file(ini, copy);
        TrackDampingSettings settings;
        LoadTrackDamping(settings, 0);
        EXPECT_EQ(settings.values.ratioIndex, 1);
        EXPECT_EQ(RatioDb(settings, -1), 9);
        EXPECT_FLOAT_EQ(settings.values.fadeInTime, 0.3f);
        // The file has no FadeOutTime, so this is the default.
        EXPECT_FLOAT_EQ(settings.values.fadeOutTime, 0.7f);

        // Stays -1 if the runner is never called, which the check for 9 then catches; 0 means
        // another ratio was checked.
        int shown = -1;
        SetDialogRunner([&](QDialog& dialog) {
            dialog.show();
            shown = Find<QAbstractButton>(dialog, kDamping9Db)->isChecked() ? 9 : 0;
            std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
            dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/track-damping.png");
            // Ratio, fade-in time and the soundtracks box are all changed before the dialog is
            // cancelled with button 2, so a write of any of them would show in the comparison.
            Find<QAbstractButton>(dialog, kDamping12Db)->click();
            Type(Find<QLineEdit>(dialog, kDampingFadeIn), "1.5");
            Find<QAbstractButton>(dialog, kDampingSoundtracksOnly)->click();
            Find<QAbstractButton>(dialog, 2)->click();
            return dialog.result();
        });
        EditTrackDamping(SomeProject(), SomeObject());
        EXPECT_EQ(shown, 9);
        // Compares byte for byte: loading 7.5 as 9 dB must not put the 9 into the file either.
        EXPECT_EQ(testing::RunProgram({ "cmp", ini, copy }), 0);
        EXPECT_EQ(Get("Ratio"), "7.5");
    }

    TEST_F(TrackDampingTest, TypedFadeTimesAreClampedAndShownWithTwoDecimals)
    {
        // The rows are a time above the range, one below it, text that is no number, and one
        // inside the range. "abc" follows "0", when the field shows 0.10, so its 0.70 is the
        // default coming back and not the previous value being kept.
        struct Case {
            const char* typed;
            float value;
            const char* shown;
        } const cases[] = { { "5", 2.0f, "2.00" }, { "0", 0.1f, "0.10" }, { "abc", 0.7f, "0.70" },
            { "1.25", 1.25f, "1.25" } };
        TrackDampingSettings settings;
        LoadTrackDamping(settings, 0);
        CAudioTrackDampingDlg dialog(&settings, nullptr);
        dialog.show();
        for (const Case& c : cases) {
            for (int id : { kDampingFadeIn, kDampingFadeOut }) {
                auto* field = Find<QLineEdit>(dialog, id);
                Type(field, c.typed);
                float const value = id == kDampingFadeIn ? settings.values.fadeInTime : settings.values.fadeOutTime;
                EXPECT_FLOAT_EQ(value, c.value) << c.typed;
                EXPECT_EQ(field->text().toStdString(), c.shown) << c.typed;
            }
        }
        // Both times stand at 1.25 after the last row. The dialog changes the caller's settings
        // while the user types, so cancelling has to put back the 0.7 that was loaded.
        dialog.reject();
        EXPECT_FLOAT_EQ(settings.values.fadeInTime, 0.7f);
    }

    TEST_F(TrackDampingTest, OkWritesOnlyTheChangedKeys)
    {
        Write("FadeOutTime", "0.4");
        SetDialogRunner([&](QDialog& dialog) {
            dialog.show();
            Find<QAbstractButton>(dialog, kDamping6Db)->click();
            Type(Find<QLineEdit>(dialog, kDampingFadeIn), "1.5");
            // Types the value the file already has. The key must keep its text "0.4"; a written
            // one would have six decimals, like the "1.500000" of the fade-in time.
            Type(Find<QLineEdit>(dialog, kDampingFadeOut), "0.4");
            Find<QAbstractButton>(dialog, 1)->click();
            return dialog.result();
        });
        EditTrackDamping(SomeProject(), SomeObject());
        EXPECT_EQ(Get("FadeInTime"), "1.500000");
        EXPECT_EQ(Get("Ratio"), "6.000000");
        EXPECT_EQ(Get("FadeOutTime"), "0.4");
        // The box was not touched, so no key appears. The keys read just before show that "" does
        // not come from a failing crudini.
        EXPECT_EQ(Get("Soundtracks only"), "");
        TrackDampingSettings settings;
        LoadTrackDamping(settings, 0);
        EXPECT_EQ(settings.values.ratioIndex, 0);
        EXPECT_FLOAT_EQ(settings.values.fadeInTime, 1.5f);

        // Without an object the command does nothing.
        bool ran = false;
        SetDialogRunner([&](QDialog&) {
            ran = true;
            return int(QDialog::Rejected);
        });
        // The project and the object are each left out once; either one missing must keep the
        // dialog from opening.
        EditTrackDamping(SomeProject(), nullptr);
        EditTrackDamping(nullptr, SomeObject());
        EXPECT_FALSE(ran);
    }

} // namespace
} // namespace vistrel
