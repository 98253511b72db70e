// The codec dialog of the compressed wave writer as the user drives it: the
// codec and format chosen become the writer's target (ffprobe reads the
// file written with it), the next run opens on the same choice, Cancel
// changes nothing, the own-format settings dialog reaches it through
// "Choose audio encoder...", and a screenshot.

#include "media/wave/ACMCodecDlg.h"
#include "platform/testing/TestPaths.h"

#include "controls/DialogFrameSkin.h"
#include "controls/SkinFiles.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/tests/SkinTestSupport.h"
#include "media/wave/ACMExport.h"
#include "media/wave/WaveCodecs.h"
#include "media/writers/AviExportDlg.h"
#include "platform/testing/TestMain.h"
#include "controls/tests/DialogRunnerScope.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace vistrel {
namespace {

    using vistrel::testing::DialogRunnerScope;

    // The casts here and in Formats are unchecked, so these control ids must stay bound to a combo
    // box and a list widget.
    QComboBox* Codecs(CACMCodec& d) { return static_cast<QComboBox*>(d.Control(kCodecCombo)); }
    QListWidget* Formats(CACMCodec& d) { return static_cast<QListWidget*>(d.Control(kFormatList)); }

    // Picks the codec entry named `codec` and its first format at `rate`
    // with `channels`, as a user clicks them.
    void Pick(CACMCodec& d, const QString& codec, int rate, int channels)
    {
        int const entry = Codecs(d)->findText(codec);
        // A fatal failure leaves Pick alone, not the test: the caller's next step, usually the
        // click on OK, still runs.
        ASSERT_GE(entry, 0) << codec.toStdString();
        // The codec has to be set before the search, which reads whatever rows the format list
        // holds after this change.
        Codecs(d)->setCurrentIndex(entry);
        char wanted[32];
        // Gives the same shape as WaveFormatName: 22050 becomes "22.050 kHz".
        std::snprintf(wanted, sizeof wanted, "%d.%03d kHz", rate / 1000, rate % 1000);
        QString const kind = channels == 1 ? QStringLiteral("Mono") : QStringLiteral("Stereo");
        for (int i = 0; i < Formats(d)->count(); ++i) {
            QString const text = Formats(d)->item(i)->text();
            // The rate must stand at the start of the row, because "8.000 kHz" is also contained
            // in "48.000 kHz". Bit depth is not compared, so with several depths at one rate the
            // first row wins.
            if (text.startsWith(QString::fromUtf8(wanted)) && text.contains(kind)) {
                Formats(d)->setCurrentRow(i);
                return;
            }
        }
        ADD_FAILURE() << "no format " << wanted << " " << kind.toStdString() << " of " << codec.toStdString();
    }

    // A runner for the codec dialog alone: `drive` acts on it as the user.
    DialogRunner DrivingCodecDialog(std::function<void(CACMCodec&)> drive)
    {
        return [drive](QDialog& shown) {
            auto* dialog = dynamic_cast<CACMCodec*>(&shown);
            // A dialog of another type fails the test and is rejected without being driven, since
            // the drive function expects the codec dialog's controls.
            if (!dialog) {
                ADD_FAILURE() << "another dialog: " << shown.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            dialog->show();
            // Lets the events caused by showing the dialog run before the drive function touches
            // its controls.
            QCoreApplication::processEvents();
            drive(*dialog);
            // A click that closes the dialog hides it, and its own result is passed on. If the
            // drive function left it open, the run counts as cancelled.
            return dialog->isVisible() ? int(QDialog::Rejected) : dialog->result();
        };
    }

    // Looks the entry up by its tag, 2, and returns the name WaveTagName gives it, so the tests do
    // not fix FFmpeg's wording. Empty when no encoder in the list has that tag, which the callers
    // assert against.
    QString MsAdpcmName()
    {
        for (const WaveCodec& c : WaveCodecs())
            if (c.formatTag == 2)
                return QString::fromStdString(WaveTagName(c));
        return {};
    }

    // Gives each test a skinned dialog frame and a fresh writer with no codec chosen. The dialog's
    // last choice outlives a single dialog, so it is forgotten before and after each test;
    // otherwise one test's codec would be preselected in the next.
    class CodecDialog : public ::testing::Test {
    protected:
        void SetUp() override
        {
            SkinFolder();
            ASSERT_TRUE(LoadDialogFrameSkin(skin));
            SetDialogFrameSkin(&skin);
            CACMCodec::ForgetLastChoice();
            writer = CreateACMExporter();
        }
        void TearDown() override
        {
            // Gives back the one reference CreateACMExporter handed out; the writer's destructor
            // is protected, so it cannot be deleted directly.
            writer->Release();
            CACMCodec::ForgetLastChoice();
            // The skin is a member of the fixture and is destroyed with it, so it is unset here
            // while it still exists.
            SetDialogFrameSkin(nullptr);
        }

        // One second of a tone written through the configured writer.
        bool WriteTone(const std::string& path)
        {
            WAVEFORMATEX pcm;
            pcm.wFormatTag = 1;
            pcm.nChannels = 2;
            pcm.nSamplesPerSec = 44100;
            pcm.nBlockAlign = 4;
            pcm.nAvgBytesPerSec = 44100 * 4;
            pcm.wBitsPerSample = 16;
            pcm.cbSize = 0;
            // Two interleaved values per sample frame, 88200 in all, while WriteAudio below is
            // given the frame count, 44100.
            std::vector<int16_t> tone(2 * 44100);
            for (int i = 0; i < 44100; ++i)
                tone[size_t(2 * i)] = tone[size_t(2 * i + 1)] = int16_t(8000 * std::sin(2 * M_PI * 440.0 * i / 44100.0));
            int32_t taken = 0;
            bool ok = writer->SetAudioFormat(&pcm, 0) == win::S_OK
                && writer->Open(path.c_str(), nullptr, 0, &pcm, 0) == win::S_OK
                && writer->WriteAudio(4, 0, tone.data(), 44100, &taken) == win::S_OK;
            // Close stands first in the expression so that it runs even when an earlier step
            // failed.
            return writer->Close() == win::S_OK && ok;
        }

        testing::ProgramHome home;
        DialogFrameSkin skin;
        CACMExport* writer = nullptr;
    };

    // Follows a choice from the click to the finished file: the description text, the writer's
    // target format and what ffprobe reads must agree.
    TEST_F(CodecDialog, TheChosenCodecAndFormatAreWhatTheFileHolds)
    {
        QString const adpcm = MsAdpcmName();
        ASSERT_FALSE(adpcm.isEmpty()) << "FFmpeg offers the MS ADPCM encoder";
        QString firstShown;
        DialogRunnerScope runner(DrivingCodecDialog([&](CACMCodec& d) {
            // Read before Pick changes the selection, so it holds what the dialog opened with.
            firstShown = Codecs(d)->currentText();
            Pick(d, adpcm, 22050, 1);
            // Control 1 accepts the dialog; control 2, used in later tests, cancels it.
            static_cast<QAbstractButton*>(d.Control(1))->click();
        }));
        char description[260] = {};
        // The blob refers to the local array, which therefore has to live until Configure has
        // returned.
        ExportSettingsBlob blob { description, int32_t(sizeof description) };
        EXPECT_EQ(writer->Configure(nullptr, 0, 0, 0, &blob), win::S_OK);
        EXPECT_EQ(firstShown, QStringLiteral("PCM")) << "the first run opens on PCM";
        // The codec name and the format text follow each other with no separator. The bit rate is
        // worked out from the writer's own target, because its value depends on the encoder.
        EXPECT_EQ(QString::fromUtf8(description), adpcm + QStringLiteral("22.050 kHz, 4 Bit, Mono, ")
                + QString::number(uint32_t(writer->TargetFormat().nAvgBytesPerSec) * 8 / 1000) + QStringLiteral(" kBit/s"));
        EXPECT_TRUE(writer->CodecChosen());
        uint16_t const tag = writer->TargetFormat().wFormatTag;
        EXPECT_EQ(tag, 2);

        testing::TempDir dir;
        std::string const path = (dir.Path() / "chosen.wav").string();
        // The tone goes in as 44100 Hz stereo while the target is 22050 Hz mono, so the values
        // checked below can only come from a converted file.
        ASSERT_TRUE(WriteTone(path));
        std::string probe;
        ASSERT_EQ(testing::RunProgram({ "ffprobe", "-v", "error", "-show_entries",
                                          "stream=codec_name,codec_tag,sample_rate,channels", "-of", "compact=p=0", path },
                      &probe),
            0);
        EXPECT_NE(probe.find("codec_name=adpcm_ms"), std::string::npos) << probe;
        EXPECT_NE(probe.find("sample_rate=22050"), std::string::npos) << probe;
        EXPECT_NE(probe.find("channels=1"), std::string::npos) << probe;
    }

    TEST_F(CodecDialog, TheNextRunOpensOnTheChoiceOfTheFirst)
    {
        QString const adpcm = MsAdpcmName();
        ASSERT_FALSE(adpcm.isEmpty());
        QString chosenFormat;
        {
            // The inner block ends this runner's life before the second one is installed.
            DialogRunnerScope runner(DrivingCodecDialog([&](CACMCodec& d) {
                Pick(d, adpcm, 22050, 1);
                // Taken before the click, while the dialog and its current row still exist.
                chosenFormat = Formats(d)->currentItem()->text();
                static_cast<QAbstractButton*>(d.Control(1))->click();
            }));
            ASSERT_EQ(writer->Configure(nullptr, 0, 0, 0, nullptr), win::S_OK);
        }
        // A new writer has no codec of its own, so the selection seen below must come from the
        // dialog's remembered choice.
        CACMExport* second = CreateACMExporter();
        QString codecShown, formatShown;
        {
            DialogRunnerScope runner(DrivingCodecDialog([&](CACMCodec& d) {
                codecShown = Codecs(d)->currentText();
                // Without a current row the text stays empty, and the comparison at the end fails
                // instead of the program crashing.
                formatShown = Formats(d)->currentItem() ? Formats(d)->currentItem()->text() : QString();
                static_cast<QAbstractButton*>(d.Control(2))->click();
            }));
            EXPECT_EQ(second->Configure(nullptr, 0, 0, 0, nullptr), 1) << "cancelled with no codec chosen";
        }
        EXPECT_FALSE(second->CodecChosen());
        second->Release();
        EXPECT_EQ(codecShown, adpcm);
        EXPECT_EQ(formatShown, chosenFormat);
    }

    TEST_F(CodecDialog, CancelKeepsAnEarlierChoice)
    {
        DialogRunnerScope pick(DrivingCodecDialog([&](CACMCodec& d) {
            Pick(d, QStringLiteral("PCM"), 48000, 2);
            static_cast<QAbstractButton*>(d.Control(1))->click();
        }));
        ASSERT_EQ(writer->Configure(nullptr, 0, 0, 0, nullptr), win::S_OK);
        WAVEFORMATEX const chosen = writer->TargetFormat();
        uint32_t const chosenRate = chosen.nSamplesPerSec;
        uint16_t const chosenTag = chosen.wFormatTag;
        EXPECT_EQ(chosenRate, 48000u);
        DialogRunnerScope cancel(DrivingCodecDialog([](CACMCodec& d) {
            Codecs(d)->setCurrentIndex(0);
            static_cast<QAbstractButton*>(d.Control(2))->click();
        }));
        // The same Cancel gives 1 on a writer that never had a codec; here the earlier choice
        // still counts, so the result is 0.
        EXPECT_EQ(writer->Configure(nullptr, 0, 0, 0, nullptr), win::S_OK) << "a codec is still chosen";
        uint32_t const rate = writer->TargetFormat().nSamplesPerSec;
        uint16_t const tag = writer->TargetFormat().wFormatTag;
        EXPECT_EQ(rate, 48000u);
        EXPECT_EQ(tag, chosenTag);
    }

    TEST_F(CodecDialog, TheOwnFormatSettingsReachItAndShowTheChoice)
    {
        QString const adpcm = MsAdpcmName();
        ASSERT_FALSE(adpcm.isEmpty());
        int codecDialogs = 0;
        QString shownDescription;
        // One runner serves both dialogs. The click on the encoder button opens the codec dialog,
        // which comes back into this function and is finished before that click returns; the
        // description label is read after it and so shows the new choice.
        DialogRunnerScope runner([&](QDialog& shown) {
            shown.show();
            QCoreApplication::processEvents();
            if (auto* codec = dynamic_cast<CACMCodec*>(&shown)) {
                ++codecDialogs;
                Pick(*codec, adpcm, 44100, 2);
                static_cast<QAbstractButton*>(codec->Control(1))->click();
            } else if (auto* settings = dynamic_cast<CAviExportDlg*>(&shown)) {
                static_cast<QAbstractButton*>(settings->Control(kChooseAudioEncoder))->click();
                shownDescription = static_cast<QLabel*>(settings->Control(kAudioDescription))->text();
                static_cast<QAbstractButton*>(settings->Control(1))->click();
            }
            return shown.isVisible() ? int(QDialog::Rejected) : shown.result();
        });
        bool noAudio = true;
        EXPECT_NE(ShowOwnFormatExportSettings(nullptr, writer, &noAudio), 0);
        EXPECT_EQ(codecDialogs, 1);
        // Only the start is compared, as the bit depth and bit rate that follow depend on the
        // encoder.
        EXPECT_TRUE(shownDescription.startsWith(adpcm + QStringLiteral("44.100 kHz"))) << shownDescription.toStdString();
        uint16_t const tag = writer->TargetFormat().wFormatTag;
        EXPECT_EQ(tag, 2);
    }

    TEST_F(CodecDialog, Screenshot)
    {
        CACMCodec dialog(writer, nullptr);
        // No runner is involved here, so the dialog is set up and shown by hand.
        dialog.InitDialog();
        dialog.show();
        dialog.adjustSize();
        QCoreApplication::processEvents();
        // Saving an image does not create missing folders.
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        // Checks that the picture could be saved; its content is not compared.
        EXPECT_TRUE(dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/wave-codec.png"));
    }

} // namespace
} // namespace vistrel
