// The video export settings dialog as the user drives it: the size, rate and
// key-frame fields and what OK stores, through the writers that show it, and
// screenshots of its templates.

#include "controls/DialogFrameSkin.h"
#include "controls/SkinFiles.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/tests/SkinTestSupport.h"
#include "media/export/BMPSeriesExport.h"
#include "media/ovv/JpegVideoExport.h"
#include "media/writers/AVIExport.h"
#include "engine/services/VideoService.h"
#include "media/writers/AviExportDlg.h"
#include "media/writers/VideoExportSettings.h"
#include "media/writers/mpeg/GoMotionExport.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "controls/tests/DialogRunnerScope.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace vistrel {
namespace {

    using vistrel::testing::DialogRunnerScope;

    // Types without signalling that the field was left, so the dialog has to read the text when a
    // button is pressed.
    void TypeOver(QLineEdit* edit, const char* text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // The cast is unchecked, so the id must belong to a button. Id 1 is OK.
    void Click(CAviExportDlg& dialog, int id) { static_cast<QAbstractButton*>(dialog.Control(id))->click(); }

    // A runner that shows the dialog, lets `drive` act as the user, and
    // answers with the dialog's result.
    DialogRunner Driving(std::function<void(CAviExportDlg&)> drive)
    {
        // The runner keeps its own copy of drive, so it can outlive this call. Variables that
        // drive captured by reference must still live as long as the runner.
        return [drive](QDialog& d) {
            auto& dialog = static_cast<CAviExportDlg&>(d);
            dialog.show();
            drive(dialog);
            // A dialog that is still open was closed by neither OK nor Cancel, for instance
            // because OK was refused. It counts as cancelled, so the function that showed it
            // returns.
            return dialog.isVisible() ? int(QDialog::Rejected) : dialog.result();
        };
    }

    // The dialogs work on state shared by the whole process: the settings, the choices of the last
    // OK and the program's frame rate. The fixture resets them so that the order of the tests does
    // not matter.
    class ExportSettingsDialog : public ::testing::Test {
    protected:
        void SetUp() override
        {
            SkinFolder();
            ASSERT_TRUE(LoadDialogFrameSkin(skin));
            SetDialogFrameSkin(&skin);
            ExportSettings() = VideoExportSettings {};
            // Kept apart from the settings: these remember which choices were made, so that the
            // next dialog can offer them again.
            LastExportSettingsChoices() = {};
        }
        void TearDown() override
        {
            SetDialogFrameSkin(nullptr);
            ExportSettings() = VideoExportSettings {};
            LastExportSettingsChoices() = {};
            // Undoes the 24 that a test sets.
            Video().SetProgramFrameRate(25.0);
        }

        // The size is fitted and pending events are run before the grab, so the picture shows the
        // finished layout.
        static void Shoot(CAviExportDlg& dialog, const char* name)
        {
            dialog.adjustSize();
            QCoreApplication::processEvents();
            std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
            EXPECT_TRUE(dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/" + name));
        }

        testing::ProgramHome home;
        DialogFrameSkin skin;
    };

    // Sizes come down to a multiple of four: 322 is stored as 80 * 4 = 320 and 242 as 60 * 4 =
    // 240.
    TEST_F(ExportSettingsDialog, AUserSizeIsStoredInMultiplesOfFour)
    {
        // Set before the dialog opens, because the opening dialog picks its rate button from it.
        Video().SetProgramFrameRate(24.0);
        DialogRunnerScope runner(Driving([](CAviExportDlg& dialog) {
            EXPECT_TRUE(static_cast<QRadioButton*>(dialog.Control(kSizeMonitor))->isChecked()) << "no video source";
            EXPECT_TRUE(static_cast<QRadioButton*>(dialog.Control(kRate24))->isChecked()) << "the slideshow's rate";
            EXPECT_FALSE(dialog.Edit(kUserWidth)->isEnabled());
            // The size fields are disabled until this button is chosen, and a disabled edit takes
            // no typing.
            Click(dialog, kSizeUser);
            EXPECT_TRUE(dialog.Edit(kUserWidth)->isEnabled());
            TypeOver(dialog.Edit(kUserWidth), "322");
            TypeOver(dialog.Edit(kUserHeight), "242");
            Click(dialog, 1);
        }));
        // Answers with an opened compressor that the caller must close, or null when the dialog
        // was cancelled.
        AviCompressor* chosen = ShowAviExportSettings(nullptr);
        ASSERT_NE(chosen, nullptr);
        // No row was picked in the test, so the first compressor of the list is expected.
        EXPECT_STREQ(chosen->info->handler, EnumAviCompressors().front()->handler) << "the stored index 0";
        CloseAviCompressor(chosen);
        EXPECT_EQ(ExportSettings().width, 320);
        EXPECT_EQ(ExportSettings().height, 240);
        EXPECT_EQ(ExportSettings().recalcModifiedOnly, 1);
        EXPECT_EQ(ExportSettings().previewModifiedOnly, 1);
        EXPECT_EQ(ExportSettings().framesPerSecond, 24.0) << "no source: the slideshow's rate";
    }

    // Each time the dialog opens it offers the size and rate of the last OK
    // of this run, as they were chosen; a cancelled dialog changes nothing.
    TEST_F(ExportSettingsDialog, TheLastConfirmedSizeAndRateAreOfferedAgain)
    {
        // The test goes through four dialogs in turn: OK with a user size, a cancel, OK with other
        // choices, and a last look. The MPEG and bitmap series dialogs alternate to show that they
        // share one memory.
        auto checked = [](CAviExportDlg& dialog, int id) {
            return static_cast<QRadioButton*>(dialog.Control(id))->isChecked();
        };
        {
            // Each runner lives in a block of its own, so it is gone before the next one is
            // installed.
            DialogRunnerScope runner(Driving([](CAviExportDlg& dialog) {
                Click(dialog, kSizeUser);
                TypeOver(dialog.Edit(kUserWidth), "400");
                TypeOver(dialog.Edit(kUserHeight), "300");
                Click(dialog, kRateUser);
                TypeOver(dialog.Edit(kUserRate), "12.5");
                Click(dialog, 1);
            }));
            ASSERT_EQ(ShowMpegExportSettings(nullptr), 1);
        }
        {
            DialogRunnerScope runner(Driving([&](CAviExportDlg& dialog) {
                EXPECT_TRUE(checked(dialog, kSizeUser));
                EXPECT_EQ(dialog.Edit(kUserWidth)->text().toStdString(), "400");
                EXPECT_EQ(dialog.Edit(kUserHeight)->text().toStdString(), "300");
                EXPECT_TRUE(checked(dialog, kRateUser));
                // The rate is shown with three decimals, so 12.5 returns as 12.500. The text is
                // trimmed because the field may pad it.
                EXPECT_EQ(dialog.Edit(kUserRate)->text().trimmed().toStdString(), "12.500");
                // Different choices are made before the cancel, so the next dialog would show them
                // if they had been kept.
                Click(dialog, kSize640);
                Click(dialog, kRate2997);
                dialog.reject();
            }));
            ASSERT_EQ(ShowBitmapSeriesSettings(nullptr), 0);
        }
        {
            DialogRunnerScope runner(Driving([&](CAviExportDlg& dialog) {
                EXPECT_TRUE(checked(dialog, kSizeUser)) << "the cancelled choice is not kept";
                Click(dialog, kSizeMonitor);
                Click(dialog, kRate24);
                Click(dialog, 1);
            }));
            ASSERT_EQ(ShowBitmapSeriesSettings(nullptr), 1);
        }
        // Opened as the MPEG dialog, it must offer what was confirmed in the bitmap series dialog.
        DialogRunnerScope runner(Driving([&](CAviExportDlg& dialog) {
            EXPECT_TRUE(checked(dialog, kSizeMonitor));
            EXPECT_TRUE(checked(dialog, kRate24));
            Click(dialog, 1);
        }));
        ASSERT_EQ(ShowMpegExportSettings(nullptr), 1);
        EXPECT_EQ(ExportSettings().framesPerSecond, 24.0);
    }

    // The height is valid, so the zero width alone makes OK refuse. The dialog stays open, the
    // runner reports a cancel, and the caller gets null while the stored width keeps its default
    // of 320.
    TEST_F(ExportSettingsDialog, AUserSizeOfZeroKeepsTheDialogOpen)
    {
        DialogRunnerScope runner(Driving([](CAviExportDlg& dialog) {
            Click(dialog, kSizeUser);
            TypeOver(dialog.Edit(kUserWidth), "0");
            TypeOver(dialog.Edit(kUserHeight), "240");
            Click(dialog, 1);
            EXPECT_TRUE(dialog.isVisible());
        }));
        EXPECT_EQ(ShowAviExportSettings(nullptr), nullptr);
        EXPECT_EQ(ExportSettings().width, 320);
    }

    TEST_F(ExportSettingsDialog, TheDropRateStoresTwentyNineNinetySeven)
    {
        DialogRunnerScope runner(Driving([](CAviExportDlg& dialog) {
            Click(dialog, kRate2997);
            Click(dialog, 1);
        }));
        ASSERT_EQ(ShowBitmapSeriesSettings(nullptr), 1);
        // Compared exactly: the stored rate is the plain 29.97, not 30000 / 1001, which is about
        // 29.97003.
        EXPECT_EQ(ExportSettings().framesPerSecond, 29.97);
    }

    TEST_F(ExportSettingsDialog, AKeyFrameValueOfTenThousandIsRefused)
    {
        ui::ScriptedRequesters requesters;
        AviCompressor* kept = nullptr;
        DialogRunnerScope runner(Driving([&](CAviExportDlg& dialog) {
            // The row is looked up by its text, so the choice does not depend on the order of the
            // list.
            auto* list = static_cast<QListWidget*>(dialog.Control(kCompressorList));
            // A compressor with key frames, so that the field is editable.
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text() == "MPEG-4 Part 2")
                    list->setCurrentRow(i);
            EXPECT_TRUE(dialog.Edit(kKeyFrameEdit)->isEnabled());
            TypeOver(dialog.Edit(kKeyFrameEdit), "10000");
            Click(dialog, 1);
            EXPECT_TRUE(dialog.isVisible());
            // A failing ASSERT leaves just this lambda; the checks after the dialog still run.
            ASSERT_EQ(requesters.Shown().size(), 1u);
            EXPECT_EQ(requesters.Shown()[0].text, "Please enter an integer between 0 and 9999.");
            // A refused OK must not store part of the settings.
            EXPECT_EQ(ExportSettings().keyFrameInterval, 0) << "nothing stored";
            // The upper limit itself is accepted, and the same dialog can be confirmed after a
            // refusal.
            TypeOver(dialog.Edit(kKeyFrameEdit), "9999");
            Click(dialog, 1);
        }));
        kept = ShowAviExportSettings(nullptr);
        ASSERT_NE(kept, nullptr);
        EXPECT_STREQ(kept->info->handler, "fmp4");
        // The compressor holds the quality on a scale where 100 percent is 10000.
        EXPECT_EQ(kept->quality, 100 * 100);
        CloseAviCompressor(kept);
        EXPECT_EQ(ExportSettings().keyFrameInterval, 9999);
        // The index starts at -1, so a load that left it alone would not pass. The 1 read back is
        // the row of the chosen compressor.
        int32_t quality = 0, keyFrames = 0, index = -1;
        LoadAviExportSettings(&quality, &keyFrames, &index);
        EXPECT_EQ(keyFrames, 9999);
        EXPECT_EQ(index, 1);
    }

    // One runner serves three writers. Each Configure with a 0 as third argument shows the dialog,
    // and the size, rate or field choice must then come back through GetFormats.
    TEST_F(ExportSettingsDialog, TheWritersTakeTheConfirmedSettings)
    {
        DialogRunnerScope runner(Driving([](CAviExportDlg& dialog) {
            Click(dialog, kSize640);
            Click(dialog, kRate25);
            Click(dialog, kFieldB);
            Click(dialog, 1);
        }));
        IOVVideoExport* avi = CreateAviExporter();
        ASSERT_EQ(avi->Configure(nullptr, 0, 0, 0, nullptr), win::S_OK);
        ExportVideoInfo info;
        ASSERT_EQ(avi->GetFormats(&info, nullptr, nullptr), win::S_OK);
        EXPECT_EQ(info.frameRect.right, 640);
        EXPECT_EQ(info.frameRect.bottom, 480);
        EXPECT_EQ(info.framesPerSecond, 25.0);
        // The choice of field B is reported as frame mode 2.
        EXPECT_EQ(info.frameMode, 2);
        avi->Release();

        // The bitmap series writer reaches its dialog through a registered function, so this comes
        // before its Configure. The null registration afterwards takes it away again for later
        // tests.
        RegisterExportSettingsDialogs();
        IOVVideoExport* series = CreateBitmapSeriesExporter();
        ASSERT_EQ(series->Configure(nullptr, 0, 0, 0, nullptr), win::S_OK);
        ASSERT_EQ(series->GetFormats(&info, nullptr, nullptr), win::S_OK);
        EXPECT_EQ(info.frameRect.right, 640);
        series->Release();
        RegisterBitmapSeriesSettingsDialog(nullptr);

        IOVVideoExport* own = CreateJpegVideoExporter();
        ASSERT_EQ(own->Configure(nullptr, 0, 0, 0, nullptr), win::S_OK);
        ASSERT_EQ(own->GetFormats(&info, nullptr, nullptr), win::S_OK);
        EXPECT_EQ(info.frameRect.right, 640);
        EXPECT_EQ(info.frameRect.bottom, 480);
        EXPECT_EQ(info.frameMode, 2);
        own->Release();
    }

    // The answer to a cancel depends on the writer: the AVI, MPEG and bitmap series writers give
    // kConfigureCancelled, while the JPEG video writer gives plain E_FAIL.
    TEST_F(ExportSettingsDialog, CancelLeavesEveryWriterUnconfigured)
    {
        DialogRunnerScope runner([](QDialog& dialog) {
            dialog.show();
            dialog.reject();
            return dialog.result();
        });
        IOVVideoExport* avi = CreateAviExporter();
        EXPECT_EQ(avi->Configure(nullptr, 0, 0, 0, nullptr), kConfigureCancelled);
        avi->Release();
        IOVVideoExport* own = CreateJpegVideoExporter();
        EXPECT_EQ(own->Configure(nullptr, 0, 0, 0, nullptr), win::E_FAIL);
        own->Release();
        IOVVideoExport* mpeg = CreateGoMotionExport();
        // This writer shows the dialog because of the flag, although the third argument is 1.
        EXPECT_EQ(mpeg->Configure(nullptr, 0, 1, kMpegFlagSettingsDialog, nullptr), kConfigureCancelled);
        mpeg->Release();
        RegisterExportSettingsDialogs();
        IOVVideoExport* series = CreateBitmapSeriesExporter();
        EXPECT_EQ(series->Configure(nullptr, 0, 0, 0, nullptr), kConfigureCancelled);
        series->Release();
        RegisterBitmapSeriesSettingsDialog(nullptr);
    }

    // The dialogs are built straight from their templates and shown without a modal loop, so no
    // runner is needed. Each block destroys its dialog before the next is made.
    TEST_F(ExportSettingsDialog, Screenshots)
    {
        {
            CAviExportDlg dialog(kAviExportTemplate, nullptr, nullptr, nullptr);
            dialog.show();
            Shoot(dialog, "video-export-settings.png");
        }
        {
            CAviExportDlg dialog(kOwnFormatExportTemplate, nullptr, nullptr, nullptr);
            dialog.show();
            Shoot(dialog, "own-format-export-settings.png");
        }
        {
            CAviExportDlg dialog(kMpegExportTemplate, nullptr, nullptr, nullptr);
            dialog.show();
            Shoot(dialog, "mpeg-export-settings.png");
        }
    }

} // namespace
} // namespace vistrel
