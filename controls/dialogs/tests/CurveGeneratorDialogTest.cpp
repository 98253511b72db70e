/*
 * Runs GenerateRubberCurve through its real dialogs, with a scripted runner clicking the buttons
 * in place of a user. The fixture places a one-second tone on a slideshow and makes its volume
 * curve active; each test then installs a runner, generates, and looks at the curve's points or at
 * whether it was asked at all. The options dialog goes through the same runner as the main one,
 * nested inside its call.
 */
#include "controls/dialogs/DialogRun.h"
#include "controls/dialogs/RubberDialogs.h"
#include "editing/CurveGenerator.h"
#include "editing/DropFiles.h"
#include "editing/ObjectMouse.h"
#include "editing/PlaceSources.h"
#include "editing/RubberCurveEditing.h"
#include "editing/tests/CurvePointsSupport.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"
#include "platform/testing/TestPaths.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace vistrel {
namespace {

using Points = testing::CurvePoints;
using testing::PointsOf;

// The id must be the object name of a button in this dialog. click() runs the button's handlers
// before it returns, so a dialog opened by the button is already finished by then.
void ClickButton(QDialog& dialog, int id) { dialog.findChild<QAbstractButton*>(QString::number(id))->click(); }

// The generator as the arrangement runs it: the installed dialog asks, the
// active curve of a sound placed on a slideshow at 120 beats per minute
// receives the cycles.
class CurveGeneratorDialogTest : public testing::SlideshowPlacingTest {
protected:
    void SetUp() override
    {
        SlideshowPlacingTest::SetUp();
        InstallCurveGeneratorDialog(true);
        show = NewShow(2);
        std::string const wav = testing::SoxSine(dir, "tone.wav", 44100, 1, 1.0);
        sound = InsertFileAtPosition(wav, wav.c_str(), 1, 0, show, kInsertAll, true, 0, 1);
        ASSERT_NE(sound, nullptr);
        // The user picks the sound's volume curve for editing.
        sound->flags |= kEntrySelected;
        SetFocusObject(show, sound, false);
        ToggleVolumeCurve(show);
        // Index 0 is the volume curve, the index the tests pass to PointsOf and AddRubberPoint.
        ASSERT_EQ(sound->activeCurve, 0);
    }
    void TearDown() override
    {
        // The runner may hold references to locals of a test body that has already ended, so it
        // must be gone before anything else can ask.
        SetDialogRunner(nullptr);
        InstallCurveGeneratorDialog(false);
        SlideshowPlacingTest::TearDown();
    }

    ProjektInfo* show = nullptr;
    PlayListEntry* sound = nullptr;
};

TEST_F(CurveGeneratorDialogTest, QuarterSquareWaveAtHalfHeightFromTheDialog)
{
    bool scanOffered = false;
    SetDialogRunner([&](QDialog& dialog) {
        dialog.show();
        // Clicking "Options" below enters this lambda a second time for the options dialog; the
        // type tells the two calls apart. The inner call returns before the outer one goes on to
        // click OK.
        if (auto* options = dynamic_cast<CRubberOptionsDialog*>(&dialog)) {
            options->Edit(102)->selectAll();
            QTest::keyClicks(options->Edit(102), "50");
            dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/curve-generator-options.png");
            ClickButton(dialog, 1);
            return dialog.result();
        }
        // Kept for a check after the run, since the dialog may be gone by then.
        scanOffered = dialog.findChild<QWidget*>(QStringLiteral("539"))->isEnabled();
        ClickButton(dialog, 155); // "Quarter"
        ClickButton(dialog, 157); // "Square wave"
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/curve-generator.png");
        ClickButton(dialog, 549); // "Options"
        ClickButton(dialog, 1);
        return dialog.result();
    });
    GenerateRubberCurve(show, sound);
    EXPECT_TRUE(scanOffered) << "a sound can be scanned";

    // A quarter at 120 BPM: 44100 x 240 / 4 / 120 = 22050 samples; 50 percent
    // is trunc(50 x 64535 / 100) - 32768 = -501. Square: the minimum up to
    // half a cycle, the maximum to its end, over the second of sound.
    int32_t const s = sound->sourceStart;
    // Each cycle of 22050 samples holds its minimum from offset 0 to 11023 and its maximum from
    // 11024 to 22049. The second cycle adds 22050 to all four offsets and ends at 44099, the last
    // of the tone's 44100 samples.
    Points const expected = {
        { s + 0, -32768 },
        { s + 11023, -32768 },
        { s + 11024, -501 },
        { s + 22049, -501 },
        { s + 22050, -32768 },
        { s + 33073, -32768 },
        { s + 33074, -501 },
        { s + 44099, -501 },
    };
    EXPECT_EQ(PointsOf(sound, 0), expected);
    EXPECT_TRUE(sound->flags & kEntryChanged);
}

TEST_F(CurveGeneratorDialogTest, CancelLeavesTheCurveAsItWas)
{
    // A point set by hand shows up both a curve that was cleared and one that was written over.
    AddRubberPoint(sound, 0, sound->sourceStart + 100, 1234);
    SetDialogRunner([](QDialog& dialog) {
        dialog.show();
        ClickButton(dialog, 2);
        return dialog.result();
    });
    GenerateRubberCurve(show, sound);
    EXPECT_EQ(PointsOf(sound, 0), (Points { { sound->sourceStart + 100, 1234 } }));
}

TEST_F(CurveGeneratorDialogTest, WithoutAnActiveCurveNoDialogOpens)
{
    ToggleVolumeCurve(show); // on and active: switched off, none active
    ASSERT_EQ(sound->activeCurve, -1);
    int asked = 0;
    SetDialogRunner([&](QDialog& dialog) {
        ++asked;
        // Returns the untouched result, so an unexpected dialog would count as cancelled and the
        // test would fail on the count alone.
        return int(dialog.result());
    });
    GenerateRubberCurve(show, sound);
    EXPECT_EQ(asked, 0);
}

} // namespace
} // namespace vistrel
