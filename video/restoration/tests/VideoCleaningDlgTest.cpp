// The restoration dialog on a photo object: its controls set the object's
// effect parameters and switches, the sharpness control swaps the effect
// under the fine tuning, Bypass and "Aplly to all", presets and number
// boxes, and the preview that the renderer draws with the current values.

#include "video/restoration/VideoCleaningDlg.h"
#include "controls/FarbTafelCtrl.h"
#include "editing/EffectParameters.h"
#include "engine/projects/PlayListEntry.h"
#include "imaging/RestorationValues.h"
#include "platform/testing/Deadline.h"
#include "video/restoration/RestorationPages.h"
#include "video/restoration/Video.h"
#include "video/tests/RenderFixture.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace vistrel {
namespace {

    // Drives a dialog through its own widgets and checks two ends of each change: the values and
    // switches stored in the playlist entry, and what the other widgets or the rendered preview
    // then show. The fixture lays a fresh grey gradient photo for each test, and the test opens
    // the dialog on it and finds controls by page and number. Checks that depend on the player or
    // on posted events first wait for the player and run the event loop. Brightness in the preview
    // is compared as a channel mean from 0 to 255, with 0 for an empty image, so no division by
    // zero is used.
    double Mean(const QImage& image)
    {
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                QRgb const c = image.pixel(x, y);
                sum += qRed(c) + qGreen(c) + qBlue(c);
            }
        return image.isNull() ? 0.0 : sum / (3.0 * image.width() * image.height());
    }

    class VideoCleaningDlgTest : public testing::RenderFixture {
    protected:
        void SetUp() override
        {
            // The base fixture has to be set up first, because AddPicture builds on it.
            RenderFixture::SetUp();
            photo = AddPicture(0, PictureProject("gradient:gray20-gray60", 320, 240), 0, 44100);
        }

        // Chooses the entry `text` of a preset box as a hand does.
        static void Choose(QComboBox* box, const char* text)
        {
            // findText gives -1 for an unknown entry. The assertion then leaves only this helper,
            // and the calling test runs on to its own checks.
            int const index = box->findText(QString::fromUtf8(text));
            ASSERT_GE(index, 0) << text;
            box->setCurrentIndex(index);
            // Qt sends activated only for a user's choice, not for setCurrentIndex, so it is sent
            // here by hand.
            emit box->activated(index);
        }

        template <typename T> T* Control(CVideoCleaningDlg& dialog, int page, int id)
        {
            // The object name is the control's number in decimal, and the search covers just the
            // given page. findChild gives null when the number is absent or belongs to a widget of
            // another type, so T must match the real class.
            return dialog.Page(page)->findChild<T*>(QString::number(id));
        }

        // Set anew by SetUp for each test; the tests use it without deleting it.
        PlayListEntry* photo = nullptr;
    };

    TEST_F(VideoCleaningDlgTest, AFaderSetsItsParameterAndSwitchAndTheOtherControls)
    {
        CVideoCleaningDlg dialog(photo, Slideshow().Project());
        auto* fader = Control<QSlider>(dialog, 0, kBrightnessFader);
        struct Case {
            int value;
            bool on;
        };
        // 50 is the neutral place, where the switch goes off, and one step to either side turns it
        // on. Every value differs from the one before it, which matters because QSlider reports no
        // change when it is set to the value it already has.
        for (Case c : { Case { 49, true }, Case { 50, false }, Case { 51, true }, Case { 70, true } }) {
            fader->setValue(c.value);
            EXPECT_EQ(IsObjectEffectOn(photo, kRestoreBrightness), c.on) << c.value;
            EXPECT_EQ(photo->effectParameters[kRestoreBrightness],
                RestorationParameter(kRestoreBrightness, c.value));
            EXPECT_EQ(Control<QLineEdit>(dialog, 0, 1095)->text().toInt(), c.value);
            EXPECT_EQ(Control<QCheckBox>(dialog, 0, 1113)->isChecked(), c.on);
        }
        // Rests on the last case of the loop, which leaves the fader at 70.
        EXPECT_EQ(Control<QComboBox>(dialog, 0, kPresetBrightness)->currentText(), "Brighter");
    }

    TEST_F(VideoCleaningDlgTest, TheSharpnessControlSwapsTheEffectUnderTheFineTuning)
    {
        CVideoCleaningDlg dialog(photo, Slideshow().Project());
        auto* sharpness = Control<QSlider>(dialog, 2, kSharpnessFader);
        auto* fine = Control<QSlider>(dialog, 2, kFineTuningFader);
        // Below the middle the control works as smoothing; 70 further down lies on the sharpening
        // side.
        sharpness->setValue(30);
        EXPECT_TRUE(IsObjectEffectOn(photo, kRestoreSmoothing));
        EXPECT_EQ(photo->effectParameters[kRestoreSmoothing], RestorationParameter(kRestoreSmoothing, 30));
        fine->setValue(20);
        EXPECT_EQ(photo->effectParameters[kRestoreFineTuning], FineTuningParameter(20, true, false, 19));

        // Only this fader moves, yet the fine tuning parameter must change too, since the same
        // place 20 is now read through the sharpening curve.
        sharpness->setValue(70);
        EXPECT_FALSE(IsObjectEffectOn(photo, kRestoreSmoothing));
        EXPECT_TRUE(IsObjectEffectOn(photo, kRestoreSharpening));
        EXPECT_EQ(dialog.CurrentSharpness(), kRestoreSharpening);
        EXPECT_EQ(photo->effectParameters[kRestoreSharpening], RestorationParameter(kRestoreSharpening, 70));
        EXPECT_EQ(fine->value(), 20) << "the fine tuning keeps its place";
        // 20 lies in the flat start of the sharpening curve.
        EXPECT_EQ(photo->effectParameters[kRestoreFineTuning], -32768);
    }

    TEST_F(VideoCleaningDlgTest, BypassTakesTheSwitchesAwayAndOkGivesThemBack)
    {
        // Without a project (the undo step is the program test's).
        CVideoCleaningDlg dialog(photo, nullptr);
        // Two effects on different pages, so that Bypass is seen to work beyond a single page.
        Control<QSlider>(dialog, 0, kBrightnessFader)->setValue(70);
        Control<QSlider>(dialog, 1, kRedFader)->setValue(60);
        auto* bypass = dialog.findChild<QCheckBox*>(QString::number(kRestorationBypass));
        bypass->click();
        EXPECT_FALSE(IsObjectEffectOn(photo, kRestoreBrightness));
        EXPECT_FALSE(IsObjectEffectOn(photo, kRestoreRed));
        // Bypass takes only the switch; the parameter stays, so giving the switch back is enough
        // to restore the effect.
        EXPECT_EQ(photo->effectParameters[kRestoreBrightness], RestorationParameter(kRestoreBrightness, 70));
        // OK is pressed while Bypass is still checked. The button is found by its number, 1.
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(IsObjectEffectOn(photo, kRestoreBrightness)) << "a checked Bypass never survives OK";
        EXPECT_TRUE(IsObjectEffectOn(photo, kRestoreRed));
        EXPECT_TRUE(photo->flags & kEntryChanged);
    }

    TEST_F(VideoCleaningDlgTest, ApplyToAllReachesOnlyPicturesAndVideos)
    {
        PlayListEntry* other = AddPicture(1, PictureProject("xc:red", 64, 48), 0, 44100);
        PlayListEntry* video = AddPicture(1, PictureProject("xc:blue", 64, 48, kSampleVideo), 44100, 88200);
        // Made from a picture project like the others; the last argument alone sets it apart, so
        // the refusal must come from the object's type.
        PlayListEntry* sound = AddPicture(1, PictureProject("xc:green", 64, 48, 0x1), 88200, 132300);
        CVideoCleaningDlg dialog(photo, Slideshow().Project());
        Control<QSlider>(dialog, 1, kSaturationFader)->setValue(10);
        dialog.findChild<QPushButton*>(QString::number(kRestorationApplyToAll))->click();
        for (PlayListEntry* copied : { other, video }) {
            EXPECT_TRUE(IsObjectEffectOn(copied, kRestoreSaturation));
            EXPECT_EQ(
                copied->effectParameters[kRestoreSaturation], RestorationParameter(kRestoreSaturation, 10));
            EXPECT_TRUE(copied->flags & kEntryChanged);
        }
        EXPECT_FALSE(IsObjectEffectOn(sound, kRestoreSaturation));
        EXPECT_FALSE(sound->flags & kEntryChanged);
    }

    TEST_F(VideoCleaningDlgTest, TheColourChartSetsTheTint)
    {
        CVideoCleaningDlg dialog(photo, Slideshow().Project());
        auto* chart = Control<CFarbTafelCtrl>(dialog, 1, kColourTable);
        ASSERT_NE(chart, nullptr);
        // The click points and the expected strength below hold for this size only.
        ASSERT_EQ(chart->size(), QSize(220, 124));
        // Right of the centre on its middle row: x = -255 + 510 * 200 / 220.
        QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(200, 62));
        // Lets events posted by the click be handled before the parameters are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(photo->effectParameters[kRestoreTintHue], 0);
        // 510 x 200 / 220 = 463 in whole numbers, and 463 - 255 = 208. The middle row, 62 of 124,
        // adds no vertical part, hence the hue 0.
        EXPECT_EQ(photo->effectParameters[kRestoreTintStrength], 208 * 128);
        EXPECT_TRUE(Control<QCheckBox>(dialog, 1, kTintOn)->isChecked());
        EXPECT_TRUE(IsObjectEffectOn(photo, kRestoreTintStrength));
        // A double click goes back to the neutral point.
        QTest::mouseDClick(chart, Qt::LeftButton, {}, QPoint(10, 10));
        QCoreApplication::processEvents();
        EXPECT_EQ(photo->effectParameters[kRestoreTintStrength], 0);
        EXPECT_FALSE(Control<QCheckBox>(dialog, 1, kTintOn)->isChecked());
    }

    TEST_F(VideoCleaningDlgTest, PresetsAndNumberBoxes)
    {
        CVideoCleaningDlg dialog(photo, Slideshow().Project());
        auto* colours = Control<QComboBox>(dialog, 1, kPresetColours);
        Choose(colours, "Add red");
        EXPECT_EQ(Control<QSlider>(dialog, 1, kRedFader)->value(), 70);
        EXPECT_EQ(Control<QSlider>(dialog, 1, kGreenFader)->value(), 50);
        EXPECT_EQ(colours->currentText(), "Add red");
        // One step off the preset's value is enough for the box to stop naming it.
        Control<QSlider>(dialog, 1, kGreenFader)->setValue(51);
        EXPECT_EQ(colours->currentText(), "User");

        auto* selective = Control<QComboBox>(dialog, 0, kPresetSelectiveBrightness);
        Choose(selective, "Selective: bright colors");
        EXPECT_EQ(Control<QSlider>(dialog, 0, kSelectiveFader)->value(), 55);
        EXPECT_EQ(photo->effectParameters[kRestoreBrightnessRange], 18);

        // 101 is refused: the box shows its number again.
        auto* contrast = Control<QLineEdit>(dialog, 0, 1096);
        int32_t const before = photo->effectParameters[kRestoreContrast];
        // With the old text selected, the first digit typed replaces it instead of adding to it.
        contrast->selectAll();
        QTest::keyClicks(contrast, "101");
        EXPECT_EQ(contrast->text(), "10") << "the third digit was refused";
        contrast->selectAll();
        QTest::keyClicks(contrast, "65");
        EXPECT_EQ(photo->effectParameters[kRestoreContrast], RestorationParameter(kRestoreContrast, 65));
        EXPECT_NE(photo->effectParameters[kRestoreContrast], before);
        // The selective brightness box takes a negative number as it stands.
        auto* number = Control<QLineEdit>(dialog, 0, kSelectiveNumber);
        // Typed as 5, then the sign put in front.
        number->selectAll();
        QTest::keyClicks(number, "5");
        EXPECT_EQ(Control<QSlider>(dialog, 0, kSelectiveFader)->value(), 5);
        QTest::keyClick(number, Qt::Key_Home);
        QTest::keyClicks(number, "-");
        EXPECT_EQ(number->text(), "-5");
        // Equal to (-5 - 50) x 65536 / 100 = -36044.8 with the fraction dropped.
        EXPECT_EQ(photo->effectParameters[kRestoreSelectiveBrightness], -36044);
        EXPECT_TRUE(IsObjectEffectOn(photo, kRestoreSelectiveBrightness));
        EXPECT_EQ(Control<QSlider>(dialog, 0, kSelectiveFader)->value(), 5) << "-5 lies outside the fader";
    }

    TEST_F(VideoCleaningDlgTest, ThePreviewShowsTheObjectWithItsCurrentValues)
    {
        CVideoCleaningDlg dialog(photo, Slideshow().Project());
        // A 4:3 photo: 360 x 270 in the preview.
        EXPECT_EQ(dialog.PreviewRect().right - dialog.PreviewRect().left, 360);
        EXPECT_EQ(dialog.PreviewRect().bottom - dialog.PreviewRect().top, 270);
        ASSERT_NE(dialog.Player(), nullptr);
        EXPECT_EQ(dialog.Player()->Mode(), kVideoModeBeforeAfter);
        // The restored right half of the before-and-after picture.
        auto restored = [&dialog] {
            EXPECT_TRUE(dialog.Player()->WaitUntilIdle(vistrel::testing::kStateDeadlineMs));
            QCoreApplication::processEvents();
            const QImage& shown = dialog.PreviewImage();
            return Mean(shown.copy(shown.width() / 2, 0, shown.width() / 2, shown.height()));
        };
        Control<QSlider>(dialog, 0, kBrightnessFader)->setValue(50);
        double const neutral = restored();
        // Rules out a black or empty preview, whose mean would be near 0 and would make the
        // comparisons below worthless.
        EXPECT_GT(neutral, 20);
        Control<QSlider>(dialog, 0, kBrightnessFader)->setValue(90);
        double const brighter = restored();
        EXPECT_GT(brighter, neutral + 20) << neutral << " -> " << brighter;
        dialog.findChild<QCheckBox*>(QString::number(kRestorationBypass))->click();
        // The fader still stands at 90, so the return to the neutral mean is due to Bypass alone.
        EXPECT_NEAR(restored(), neutral, 1.0) << "Bypass shows the photo as it is";
    }

    TEST_F(VideoCleaningDlgTest, ThePresetListsAreAsWideAsTheirWidestEntry)
    {
        CVideoCleaningDlg dialog(photo, Slideshow().Project());
        for (auto [page, box] : { std::pair { 0, kPresetSelectiveBrightness }, std::pair { 2, kPresetSharpness } }) {
            auto* combo = Control<QComboBox>(dialog, page, box);
            int widest = 0;
            // Measured in the box's own font. The comparison below is strict, so the list must be
            // wider than the bare text.
            for (int i = 0; i < combo->count(); ++i)
                widest = std::max(widest, QFontMetrics(combo->font()).horizontalAdvance(combo->itemText(i)));
            EXPECT_GT(combo->view()->minimumWidth(), widest) << box;
        }
    }

    TEST_F(VideoCleaningDlgTest, TheTransportPlaysStopsAndStepsThePreview)
    {
        // Fixes the clock before the dialog and its player exist, so that playing starts at a
        // known time.
        SetPreviewClockForTests(5000);
        CVideoCleaningDlg dialog(photo, Slideshow().Project());
        auto* position = dialog.findChild<QSlider*>(QString::number(kRestorationPosition));
        auto button = [&dialog](int id) { return dialog.findChild<QPushButton*>(QString::number(id)); };
        CVideo* player = dialog.Player();
        ASSERT_NE(player, nullptr);
        button(kRestorationPlay)->click();
        EXPECT_TRUE(player->IsPlaying());
        // 200 ms later at 44100 positions a second: 44100 x 200 / 1000 = 8820.
        SetPreviewClockForTests(5000 + 200);
        // The tick is posted by hand; the wait and the event loop after it let the new position
        // reach the fader.
        player->PostTick();
        ASSERT_TRUE(player->WaitUntilIdle(vistrel::testing::kStateDeadlineMs));
        QCoreApplication::processEvents();
        EXPECT_EQ(position->value(), 8820) << "the fader follows the playing preview";
        // Play again pauses where it is.
        button(kRestorationPlay)->click();
        EXPECT_EQ(player->State(), kVideoPaused);
        // A photo has no frame rate: the steps do nothing.
        button(kRestorationForward)->click();
        EXPECT_EQ(position->value(), 8820);
        button(kRestorationStop)->click();
        EXPECT_EQ(player->State(), kVideoStopped);
        EXPECT_EQ(position->value(), 0) << "stop goes back to the start";
        // Takes the fixed time away again, which would otherwise stay set for later tests.
        SetPreviewClockForTests(std::nullopt);
    }

} // namespace
} // namespace vistrel
