// The MPEG encoder settings dialog: faders and edits in step with the
// record, the range check, the fixed bit rate, the ranges the writer's disc
// presets hand it, and a screenshot.

#include "controls/DialogFrameSkin.h"
#include "controls/SkinFiles.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/tests/SkinTestSupport.h"
#include "engine/core/ProgramSettings.h"
#include "media/helpers/TVNorm.h"
#include "media/writers/mpeg/MPEGEncoderConfig.h"
#include "media/writers/mpeg/MpegParams.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "controls/tests/DialogRunnerScope.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace vistrel {
namespace {

    using vistrel::testing::DialogRunnerScope;

    // Replaces the text of an edit as a user would and then commits it. Selecting everything first
    // makes the keys overwrite the old value; without it "1100" would be added to the "1150"
    // already there.
    void TypeAndLeave(QLineEdit* edit, const char* text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // The signal is raised by hand, so the commit does not depend on the window system really
        // moving the focus away.
        emit edit->editingFinished();
    }

    // Gives a record with the rate at the top of 1000 to 1150 and the quality in the middle of 0
    // to 31. The flags decide whether the rate can be edited: 0 leaves it open, kMpegFlagVcd locks
    // it.
    MpegEncoderSettings VcdRecord(int32_t flags)
    {
        MpegEncoderSettings s;
        s.flags = flags;
        s.bitRateMin = 1000, s.bitRateMax = 1150, s.bitRateDefault = 1150, s.bitRate = 1150;
        s.qualityMin = 0, s.qualityMax = 31, s.qualityDefault = 16, s.quality = 16;
        return s;
    }

    // Loads the dialog skin and makes it the current one around each test, so the dialogs are
    // built with their real frame.
    class MpegEncoderDialog : public ::testing::Test {
    protected:
        void SetUp() override
        {
            SkinFolder();
            ASSERT_TRUE(LoadDialogFrameSkin(skin));
            SetDialogFrameSkin(&skin);
        }
        // The registered pointer refers to this fixture's own member, so it is cleared here,
        // before the members are destroyed.
        void TearDown() override { SetDialogFrameSkin(nullptr); }

        testing::ProgramHome home;
        DialogFrameSkin skin;
    };

    // The fader counts from the lower end of the range, so its position is the rate less 1000:
    // 1150 is position 150, typing 1100 gives 100, and moving it to 20 writes 1020.
    TEST_F(MpegEncoderDialog, TypingABitRateMovesTheFaderAndTheRecord)
    {
        MpegEncoderSettings s = VcdRecord(0);
        CMPEGEncoderConfig dialog(&s, nullptr);
        dialog.show();
        QV_Fader* fader = dialog.Fader(kBitRateFader);
        ASSERT_NE(fader, nullptr);
        EXPECT_EQ(fader->GetRangeMax(), 150);
        EXPECT_EQ(fader->GetPos(), 150) << "thumb and default mark at the right end";
        EXPECT_EQ(dialog.Edit(kBitRateEdit)->text(), "1150");
        TypeAndLeave(dialog.Edit(kBitRateEdit), "1100");
        EXPECT_EQ(fader->GetPos(), 100);
        EXPECT_EQ(s.bitRate, 1100);

        fader->SetPos(20, true, true);
        EXPECT_EQ(s.bitRate, 1020) << "the fader writes the record";
        EXPECT_EQ(dialog.Edit(kBitRateEdit)->text(), "1020");
        // The quality range starts at 0, so here position and value are the same number.
        dialog.Fader(kQualityFader)->SetPos(31, true, true);
        EXPECT_EQ(s.quality, 31);
        EXPECT_EQ(dialog.Edit(kQualityEdit)->text(), "31");
    }

    TEST_F(MpegEncoderDialog, ABitRateBelowTheRangeIsRefused)
    {
        // Has to exist before the typing, since it catches the message box that the refused value
        // raises.
        ui::ScriptedRequesters requesters;
        MpegEncoderSettings s = VcdRecord(0);
        CMPEGEncoderConfig dialog(&s, nullptr);
        dialog.show();
        TypeAndLeave(dialog.Edit(kBitRateEdit), "900");
        ASSERT_GE(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, "Please enter an integer between 1000 and 1150.");
        EXPECT_EQ(s.bitRate, 1150);
        // The button is found by its object name, "1" for OK. A refused OK shows in the dialog
        // staying visible.
        dialog.findChild<QPushButton*>("1")->click();
        EXPECT_TRUE(dialog.isVisible()) << "OK refuses it too";
    }

    // The numbers are those of the editable case and just the flag differs, so it is the flag, not
    // the range, that disables both rate controls. The quality stays open.
    TEST_F(MpegEncoderDialog, AFixedBitRateCannotBeChanged)
    {
        MpegEncoderSettings s = VcdRecord(kMpegFlagVcd);
        CMPEGEncoderConfig dialog(&s, nullptr);
        dialog.show();
        EXPECT_FALSE(dialog.Edit(kBitRateEdit)->isEnabled());
        EXPECT_FALSE(dialog.Fader(kBitRateFader)->isEnabled());
        EXPECT_TRUE(dialog.Edit(kQualityEdit)->isEnabled());
    }

    // The controls write straight into the caller's record, so cancelling does not roll it back:
    // the quality moved to 3 stays 3, and the caller learns of the cancel from the answer 0. A
    // null record gets the same answer.
    TEST_F(MpegEncoderDialog, CancelAnswersZero)
    {
        MpegEncoderSettings s = VcdRecord(0);
        // The runner takes the place of the modal loop and its return value becomes the dialog's
        // result. The cast relies on ShowMPEGEncoderConfig running this dialog type.
        DialogRunnerScope runner([](QDialog& d) {
            d.show();
            static_cast<CMPEGEncoderConfig&>(d).Fader(kQualityFader)->SetPos(3, true, true);
            d.reject();
            return d.result();
        });
        EXPECT_EQ(ShowMPEGEncoderConfig(&s), 0);
        EXPECT_EQ(s.quality, 3) << "the fader already wrote it";
        EXPECT_EQ(ShowMPEGEncoderConfig(nullptr), 0);
    }

    // One disc preset: the flag given to Configure and the values the dialog's record must then
    // hold. The starting rate is kept apart from the default, as they can differ: 7000 against
    // 5728 for the DVD preset.
    struct PresetRange {
        const char* name;
        int32_t flag;
        int32_t minimum, maximum, defaultRate, defaultQuality;
        int32_t bitRate; // kbit/s the preset stores
    };
    const PresetRange kRanges[] = {
        { "Dvd", kMpegFlagDvd, 4000, 7455, 5728, 18, 7000 },
        { "Svcd", kMpegFlagSvcd, 1000, 2519, 2519, 16, 2500 },
        { "Vcd", kMpegFlagVcd, 1000, 1150, 1150, 16, 1150 },
    };
    class MpegPresetDialog : public ::testing::TestWithParam<PresetRange> {};

    TEST_P(MpegPresetDialog, TheWriterHandsThePresetsRangeAndTakesTheChoice)
    {
        PresetRange const& c = GetParam();
        testing::ProgramHome home;
        // The setting is shared by the whole process, so the old value is kept for the restore at
        // the end.
        int32_t const flags3 = Settings().Flags3;
        Settings().Flags3 = kFlags3PAL;
        // Stored parameters outlast a writer, so a rate or quality confirmed in one case would
        // otherwise show up in the next.
        ResetStoredMpegParams();
        std::optional<MpegEncoderSettings> seen;
        DialogRunnerScope runner([&](QDialog& d) {
            auto& dialog = static_cast<CMPEGEncoderConfig&>(d);
            dialog.show();
            // Copied before the typing, because the edits below change the record. The optional
            // also tells whether the dialog was run at all.
            seen = dialog.Record();
            // The VCD rate is locked, so its edit is left alone and the stored 1150 is expected
            // back.
            if (c.flag != kMpegFlagVcd)
                TypeAndLeave(dialog.Edit(kBitRateEdit), std::to_string(c.minimum).c_str());
            TypeAndLeave(dialog.Edit(kQualityEdit), "20");
            dialog.accept();
            return dialog.result();
        });
        IOVVideoExport* writer = CreateGoMotionExport();
        ASSERT_EQ(writer->Configure(nullptr, 0, 0, c.flag, nullptr), win::S_OK);
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->bitRateMin, c.minimum);
        EXPECT_EQ(seen->bitRateMax, c.maximum);
        EXPECT_EQ(seen->bitRateDefault, c.defaultRate);
        EXPECT_EQ(seen->qualityDefault, c.defaultQuality);
        EXPECT_EQ(seen->bitRate, c.bitRate);
        EXPECT_EQ(seen->flags, c.flag);
        const MpegParams& p = static_cast<GoMotionExport*>(writer)->Params();
        // The first 20 is the place in the parameter block, the second the quality typed above.
        EXPECT_EQ(p.Get(20), 20);
        // Where the rate is kept depends on two other parameters: place 16 if the one at 60 is 1,
        // otherwise 76 or 80 by the one at 64. It is held in bit/s, so the typed DVD minimum of
        // 4000 reads back as 4000000.
        size_t const offset = p.Get(60) == 1 ? 16 : p.Get(64) <= 2 ? 76 : 80;
        EXPECT_EQ(p.Get(offset), (c.flag == kMpegFlagVcd ? c.bitRate : c.minimum) * 1000);
        // The parameters are read by reference from the writer, so it is released after the last
        // check on them.
        writer->Release();
        Settings().Flags3 = flags3;
        ResetStoredMpegParams();
    }
    INSTANTIATE_TEST_SUITE_P(Presets, MpegPresetDialog, ::testing::ValuesIn(kRanges),
                             [](const auto& info) { return std::string(info.param.name); });

    // The wider range puts the thumb at 2000 and the default at 2519, so the picture shows the two
    // marks apart.
    TEST_F(MpegEncoderDialog, Screenshot)
    {
        MpegEncoderSettings s = VcdRecord(0);
        s.bitRateMax = 2519, s.bitRateDefault = 2519, s.bitRate = 2000;
        CMPEGEncoderConfig dialog(&s, nullptr);
        dialog.show();
        dialog.adjustSize();
        // Lets pending layout and paint events run before the dialog is grabbed.
        QCoreApplication::processEvents();
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/mpeg-encoder-settings.png"));
    }

} // namespace
} // namespace vistrel
