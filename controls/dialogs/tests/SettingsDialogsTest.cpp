// The system settings and the audio and video options, driven through
// their buttons as the user presses them, and the grid settings.

#include "controls/dialogs/DialogControls.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/dialogs/GridSettings.h"
#include "controls/dialogs/OptionsDialog.h"
#include "controls/dialogs/PathDialog.h"
#include "engine/core/ProgramSettings.h"
#include "platform/ui/ScriptedRequesters.h"
#include "controls/tests/DialogRunnerScope.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace vistrel {
namespace {

using vistrel::testing::DialogRunnerScope;

// Settings as the program reads them: buffers within their ranges.
struct SettingsScope {
    // The copy is taken in the initialiser, before the body changes anything, so the destructor
    // can put back the settings as they were, also when an ASSERT leaves the test early.
    SettingsScope()
        : saved(Settings())
    {
        // Both fields of the pair are set because the output flag decides which one the dialog
        // shows, and a value out of range would make OK refuse to close.
        Settings().StudioBuffer = Settings().StudioBufferDirectSound = 4096;
        Settings().TestBuffer1 = Settings().TestBuffer2 = 4096;
        Settings().PlayBufferNumber = 4;
    }
    ~SettingsScope() { Settings() = saved; }
    ProgramSettings saved;
};

// The ASSERT leaves just this helper, so a test goes on after a missing button. Qt's click() does
// nothing on a disabled button, so a wrongly disabled one shows up in later expectations.
void Click(QWidget& dialog, int id)
{
    auto* button = ControlById<QAbstractButton>(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

QString Text(QWidget& dialog, int id) { return ControlById<QLineEdit>(dialog, id)->text(); }

// Runs the system settings with `drive` pressing the buttons; the dialog
// ends with OK (true) or Cancel.
void RunSystemSettings(const std::function<void(QDialog&)>& drive, bool ok)
{
    // The runner takes the place of the modal loop: while it is in scope, the dialog opened by
    // EditSystemSettings is handed to this function, and what it returns counts as the dialog's
    // result. The closing click has to come last, since the result is read right after it.
    DialogRunnerScope runner([&](QDialog& dialog) {
        dialog.show();
        drive(dialog);
        Click(dialog, ok ? 1 : 2);
        return dialog.result();
    });
    EditSystemSettings();
}

TEST(SystemSettings, TheBufferButtonsStopAtTheirLimitsAndWriteTheSettingAtOnce)
{
    SettingsScope scope;
    // With 0x20 clear, field 118 shows StudioBuffer and the buffer count may not go below 2. The
    // start values sit at or near the limits: 100 is where "-" stops, and 131072 is one doubling
    // below 262144.
    Settings().Flags2 &= ~0x20;
    Settings().StudioBuffer = 100;
    Settings().TestBuffer1 = 131072;
    Settings().PlayBufferNumber = 4;
    RunSystemSettings(
        [](QDialog& d) {
            Click(d, 127); // "-" at 100
            EXPECT_EQ(Text(d, 118), QStringLiteral("100"));
            Click(d, 126); // "+" at 131072
            EXPECT_EQ(Text(d, 115), QStringLiteral("262144"));
            Click(d, 126);
            EXPECT_EQ(Text(d, 115), QStringLiteral("262144")) << "\"+\" at 262144 does nothing";
            // Eight steps up from 4 would give 12, but the count stops at 9; nine steps down from
            // there would give 0, but it stops at 2.
            for (int i = 0; i < 8; ++i)
                Click(d, 137);
            EXPECT_EQ(Text(d, 122), QStringLiteral("9"));
            for (int i = 0; i < 9; ++i)
                Click(d, 136);
            EXPECT_EQ(Text(d, 122), QStringLiteral("2"));
        },
        false);
    EXPECT_EQ(Settings().StudioBuffer, 100);
    EXPECT_EQ(Settings().TestBuffer1, 262144) << "Cancel keeps what the buttons did";
    EXPECT_EQ(Settings().PlayBufferNumber, 2);
}

TEST(SystemSettings, TheRamLimitIsShownAndStoredInKilobytes)
{
    SettingsScope scope;
    // 2097151 / 1024 rounds down to 2047 for display. Reading 2047 back gives 2047 * 1024 =
    // 2096128, so the 1023 kilobytes above the last whole megabyte are lost on OK.
    Settings().MaxWaveLen = 2097151;
    RunSystemSettings(
        [](QDialog& d) {
            EXPECT_EQ(Text(d, 106), QStringLiteral("2047"));
            auto* ram = ControlById<QLineEdit>(d, 106);
            ram->selectAll();
            QTest::keyClicks(ram, "2047");
        },
        true);
    EXPECT_EQ(Settings().MaxWaveLen, 2096128);
}

TEST(SystemSettings, OkSuitsTheBufferCountToTheOutput)
{
    SettingsScope scope;
    struct Case {
        int32_t flags2;
        int32_t count;
        int32_t stored;
    };
    // With 0x20 set, OK stores a count of 1 whatever was there, so 6 becomes 1. Without it the
    // least is 2, so 1 becomes 2 and 5 stays.
    for (const Case& c : { Case { 0x20, 6, 1 }, Case { 0, 1, 2 }, Case { 0, 5, 5 } }) {
        Settings().Flags2 = c.flags2;
        Settings().PlayBufferNumber = c.count;
        // Set anew in each round, because OK writes the settings. The two different sizes show
        // which field of the pair the dialog picked.
        Settings().StudioBuffer = 4096;
        Settings().StudioBufferDirectSound = 8192;
        RunSystemSettings(
            [&](QDialog& d) {
                EXPECT_EQ(Text(d, 118), QString::number(c.flags2 ? 8192 : 4096)) << "the paired field of the output";
            },
            true);
        EXPECT_EQ(Settings().PlayBufferNumber, c.stored) << c.flags2 << " " << c.count;
    }
}

TEST(SystemSettings, ATypedBufferOutsideItsRangeKeepsTheDialogOpen)
{
    SettingsScope scope;
    ui::ScriptedRequesters requesters;
    Settings().StudioBuffer = 4096;
    DialogRunnerScope runner([&](QDialog& dialog) {
        dialog.show();
        auto* buffer = ControlById<QLineEdit>(dialog, 118);
        buffer->setText(QStringLiteral("10"));
        // OK is refused: the message appears once and the dialog stays. The click on Cancel below
        // is what ends it, so the stored 4096 is untouched.
        Click(dialog, 1);
        EXPECT_TRUE(dialog.isVisible());
        Click(dialog, 2);
        return dialog.result();
    });
    EditSystemSettings();
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, "Please enter an integer between 20 and 262144.");
    EXPECT_EQ(Settings().StudioBuffer, 4096);
}

// One flag word of a table row.
int32_t& Word(int word) { return word == 1 ? Settings().Flags : Settings().Flags2; }

TEST(AudioVideoOptions, EachCheckBoxSetsOrClearsItsBit)
{
    SettingsScope scope;
    int count = 0;
    const OptionBit* bits = OptionBits(count);
    // Stops the test if the table gains or loses a row, so that such a change is noticed here.
    ASSERT_EQ(count, 14);
    for (int i = 0; i < count; ++i) {
        const OptionBit& b = bits[i];
        // Some boxes are ticked when their bit is clear. For such a row, ticking starts with the
        // bit set, so the box must open unticked, and OK must leave the bit clear. Comparing tick
        // with checkedWhenSet covers both kinds of row.
        for (bool tick : { true, false }) {
            // Start from the other state, then (un)tick the box and OK.
            Word(b.word) = (tick == b.checkedWhenSet) ? (Word(b.word) & ~b.bit) : (Word(b.word) | b.bit);
            DialogRunnerScope runner([&](QDialog& dialog) {
                dialog.show();
                auto* box = ControlById<QCheckBox>(dialog, b.control);
                EXPECT_EQ(box->isChecked(), !tick) << b.control;
                box->setChecked(tick);
                Click(dialog, 1);
                return dialog.result();
            });
            EditAudioVideoOptions(nullptr);
            EXPECT_EQ((Word(b.word) & b.bit) != 0, tick == b.checkedWhenSet) << b.control << " ticked " << tick;
        }
    }
}

TEST(AudioVideoOptions, TheBeatMarkerChoiceFollowsItsSwitches)
{
    SettingsScope scope;
    Settings().Flags &= ~(0x800000 | 0x1000000);
    Settings().Flags2 = (Settings().Flags2 | 0x100 | 0x80 | 0x40);
    DialogRunnerScope runner([&](QDialog& dialog) {
        dialog.show();
        EXPECT_TRUE(IsChecked(dialog, 646));
        EXPECT_FALSE(IsChecked(dialog, 645));
        // After both clicks box 300 and its two choices are disabled; clicking 295 back is enough
        // to enable 300 again, even with 298 left as it is.
        Click(dialog, 295);
        Click(dialog, 298);
        for (int id : { 300, 645, 646 })
            EXPECT_FALSE(ControlById(dialog, id)->isEnabled()) << id;
        Click(dialog, 295);
        EXPECT_TRUE(ControlById(dialog, 300)->isEnabled());
        EXPECT_TRUE(IsChecked(dialog, 645)) << "ticking 300 again selects 645";
        EXPECT_FALSE(IsChecked(dialog, 646));
        Click(dialog, 1);
        return dialog.result();
    });
    EditAudioVideoOptions(nullptr);
    // The selection moved from 646 to 645, which is stored by clearing 0x80; the other two bits
    // stay set.
    EXPECT_EQ(Settings().Flags2 & (0x100 | 0x80 | 0x40), 0x100 | 0x40);
}

TEST(AudioVideoOptions, ThePrecisionsAreStoredAsTheirCodes)
{
    SettingsScope scope;
    // Code 4 selects radio 152 and code 8 selects 153. The second group has its own buttons, where
    // 8 selects 157.
    Settings().RealtimePrecision = 4;
    Settings().BouncingPrecision = 0x8;
    DialogRunnerScope runner([&](QDialog& dialog) {
        dialog.show();
        EXPECT_TRUE(IsChecked(dialog, 152)) << "quarter resolution";
        EXPECT_TRUE(IsChecked(dialog, 157)) << "low resolution";
        Click(dialog, 153);
        EXPECT_FALSE(IsChecked(dialog, 152));
        Click(dialog, 1);
        return dialog.result();
    });
    EditAudioVideoOptions(nullptr);
    EXPECT_EQ(Settings().RealtimePrecision, 8);
    // Choosing in the first group leaves the second one's code as it was.
    EXPECT_EQ(Settings().BouncingPrecision, 8);
}

TEST(GridSettings, NoChoiceShowsNoRadioAndOkReadsTheChoices)
{
    CGridSettings grid(nullptr);
    // The members are filled before the dialog is shown, and -1 stands for no unit chosen.
    grid.UnitIndex = -1;
    grid.FrameRateIndex = 1;
    grid.show();
    for (int id = 885; id <= 892; ++id)
        EXPECT_FALSE(IsChecked(grid, id)) << id;
    // The frame rate radios follow the units, so index 1 is control 893 + 1.
    EXPECT_TRUE(IsChecked(grid, 894));
    Click(grid, 884);
    // The unit radios start at 885, so 889 gives index 4. It belongs to another group than 894,
    // which therefore stays selected.
    Click(grid, 889);
    Click(grid, 1);
    EXPECT_EQ(grid.ShowGrid, 1);
    EXPECT_EQ(grid.UnitIndex, 4);
    EXPECT_EQ(kGridUnitFormats[grid.UnitIndex], 6) << "bars and beats";
    EXPECT_EQ(grid.FrameRateIndex, 1);
}

} // namespace
} // namespace vistrel
