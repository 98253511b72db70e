// The audio capture dialog offscreen: the device and quality choices, the
// format line, "Advanced...", and a recording started and stopped with its
// buttons that lands on the slideshow.
#include "audio/tests/RecordingFixture.h"

#include "audio/CaptureAudioDlg.h"
#include "controls/DialogFrameSkin.h"
#include "controls/SkinFiles.h"
#include "controls/dialogs/DialogRun.h"
#include "editing/Ranges.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

namespace vistrel::testing {

class CaptureAudioDlgTest : public RecordingTest {
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        SkinFolder();
        if (LoadDialogFrameSkin(skin))
            SetDialogFrameSkin(&skin);
        savedCapture = Settings().CaptureDirectory;
        Settings().CaptureDirectory = PathOf("recordings");
    }
    void TearDown() override
    {
        dialog.reset();
        SetDialogRunner({});
        SetDialogFrameSkin(nullptr);
        Settings().CaptureDirectory = savedCapture;
        RecordingTest::TearDown();
    }

    void Open()
    {
        dialog = std::make_unique<CCaptureAudioDlg>(show, nullptr);
        dialog->show();
        QCoreApplication::processEvents();
    }

    static void Shoot(QWidget& w, const char* name)
    {
        w.adjustSize();
        QCoreApplication::processEvents();
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(w.grab().save(QString(VISTREL_SCREENSHOT_DIR "/") + name));
    }

    QComboBox* Combo(int id) const { return static_cast<QComboBox*>(dialog->Control(id)); }
    QString Text(int id) const { return static_cast<QLabel*>(dialog->Control(id))->text(); }

    QStringList Qualities() const
    {
        QStringList list;
        for (int i = 0; i < Combo(kCaptureQualityList)->count(); ++i)
            list << Combo(kCaptureQualityList)->itemText(i);
        return list;
    }

    DialogFrameSkin skin;
    std::string savedCapture;
    std::unique_ptr<CCaptureAudioDlg> dialog;
};

TEST_F(CaptureAudioDlgTest, OpeningSelectsTheFirstDeviceAndOffersItsQualities)
{
    std::string const raw = RawInput("in.raw", 4096, { "sine", "440", "vol", "0.7" });
    sound::SetSoundInputDevicesForTests({ sound::FileSoundInputEntry(raw), sound::FileSoundInputEntry(raw, { 48000 }) });
    Settings().RecordDevice = 1;
    NewShow();
    Open();
    EXPECT_EQ(Combo(kCaptureDriverList)->currentIndex(), 0);
    EXPECT_EQ(Settings().RecordDevice, 0);
    EXPECT_EQ(Qualities(), (QStringList { "AM Tuner", "FM Radio", "CD Audio", "DAT" }));
    EXPECT_EQ(dialog->DefaultQuality(), 2);
    EXPECT_EQ(Combo(kCaptureQualityList)->currentText(), "CD Audio");
    EXPECT_EQ(dialog->Rate(), 44100);
    EXPECT_EQ(Text(kCaptureFormatLine), "44.1 kHz, Stereo,  172.3kBps");
    EXPECT_EQ(static_cast<QLineEdit*>(dialog->Control(kCaptureFileName))->text(), "Narration.WAV");
    EXPECT_TRUE(Text(kCaptureCapacity).startsWith("/: ")) << Text(kCaptureCapacity).toStdString();
    EXPECT_FALSE(dialog->Control(kCaptureStop)->isEnabled());
    Shoot(*dialog, "audio-capture.png");
}

TEST_F(CaptureAudioDlgTest, ADeviceWithoutElevenAndTwentyTwoKilohertzOffersOnlyDat)
{
    std::string const raw = RawInput("in.raw", 4096, { "sine", "440", "vol", "0.7" });
    sound::SetSoundInputDevicesForTests({ sound::FileSoundInputEntry(raw, { 48000 }) });
    NewShow();
    Open();
    EXPECT_EQ(Qualities(), (QStringList { "DAT" }));
    EXPECT_EQ(dialog->DefaultQuality(), -1);
    EXPECT_EQ(dialog->Rate(), 0);
    EXPECT_EQ(Text(kCaptureFormatLine), "");
    // Choosing DAT gives 48 kHz.
    Combo(kCaptureQualityList)->setCurrentIndex(0);
    dialog->OnQualityChanged();
    EXPECT_EQ(dialog->Rate(), 48000);
    EXPECT_EQ(Text(kCaptureFormatLine), "48.0 kHz, Stereo,  187.5kBps");
}

TEST_F(CaptureAudioDlgTest, AdvancedHandsOverItsSwitchesEvenOnCancelAndAQualitySwitchesMonoOff)
{
    std::string const raw = RawInput("in.raw", 4096, { "sine", "440", "vol", "0.7" });
    sound::SetSoundInputDevicesForTests({ sound::FileSoundInputEntry(raw) });
    NewShow();
    Open();
    SetDialogRunner([](QDialog& advanced) {
        advanced.findChild<QCheckBox*>(QString::number(kCaptureMono))->setChecked(true);
        advanced.findChild<QCheckBox*>(QString::number(kCaptureNormalize))->setChecked(true);
        Shoot(advanced, "audio-capture-advanced.png");
        return int(QDialog::Rejected);
    });
    dialog->OnAdvanced();
    EXPECT_TRUE(dialog->Mono());
    EXPECT_TRUE(static_cast<QCheckBox*>(dialog->Control(kCaptureNormalize))->isChecked());
    EXPECT_EQ(Text(kCaptureFormatLine), "44.1 kHz, Mono,  172.3kBps");
    Combo(kCaptureQualityList)->setCurrentIndex(1);
    dialog->OnQualityChanged();
    EXPECT_FALSE(dialog->Mono());
    EXPECT_EQ(Text(kCaptureFormatLine), "22.1 kHz, Stereo,  86.1kBps");
}

TEST_F(CaptureAudioDlgTest, RecordAndStopButtonsPutATakeOnTheSlideshow)
{
    std::string const raw = RawInput("in.raw", 20 * 4096, { "sine", "440", "sine", "550", "vol", "0.7" });
    sound::SetSoundInputDevicesForTests({ sound::FileSoundInputEntry(raw) });
    NewShow();
    Open();
    static_cast<QCheckBox*>(dialog->Control(kCapturePlayWhileRecording))->setChecked(false);
    static_cast<QLineEdit*>(dialog->Control(kCaptureFileName))->setText("Voice.WAV");
    static_cast<QPushButton*>(dialog->Control(kCaptureRecord))->click();
    ASSERT_TRUE(dialog->IsRecording());
    EXPECT_TRUE(dialog->Control(kCaptureStop)->isEnabled());
    EXPECT_FALSE(dialog->Control(kCaptureDriverList)->isEnabled());
    for (int i = 0; i < 25; ++i)
        Tick(20);
    EXPECT_NE(Text(kCaptureTime), "0");
    Shoot(*dialog, "audio-capture-recording.png");
    static_cast<QPushButton*>(dialog->Control(kCaptureStop))->click();
    EXPECT_FALSE(dialog->IsRecording());
    EXPECT_TRUE(dialog->Control(kCaptureDriverList)->isEnabled());
    ProjektInfo* take = dialog->Recorder().LastTake();
    ASSERT_NE(take, nullptr);
    EXPECT_STREQ(take->name, "Voice.HDP");
    EXPECT_TRUE(std::filesystem::exists(PathOf("recordings/Voice.WAV")));
    PlayListEntry* object = FirstTrackEntry(TrackAt(show, 0));
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->name, "Take1");
    EXPECT_EQ(object->end - object->start, take->length);
    EXPECT_GT(take->length, 4 * 4096);
}

TEST_F(CaptureAudioDlgTest, ATakeNeverWritesOverAFileOfItsName)
{
    std::string const raw = RawInput("in.raw", 20 * 4096, { "sine", "440", "vol", "0.7" });
    sound::SetSoundInputDevicesForTests({ sound::FileSoundInputEntry(raw) });
    std::filesystem::create_directories(PathOf("recordings"));
    std::string const old = PathOf("recordings/Voice.WAV");
    std::ofstream(old) << "an earlier recording";
    NewShow();
    Open();
    static_cast<QCheckBox*>(dialog->Control(kCapturePlayWhileRecording))->setChecked(false);
    static_cast<QLineEdit*>(dialog->Control(kCaptureFileName))->setText("Voice.WAV");
    static_cast<QPushButton*>(dialog->Control(kCaptureRecord))->click();
    ASSERT_TRUE(dialog->IsRecording());
    EXPECT_EQ(static_cast<QLineEdit*>(dialog->Control(kCaptureFileName))->text(), "Voice1000.WAV");
    for (int i = 0; i < 10; ++i)
        Tick(20);
    static_cast<QPushButton*>(dialog->Control(kCaptureStop))->click();
    ProjektInfo* take = dialog->Recorder().LastTake();
    ASSERT_NE(take, nullptr);
    EXPECT_STREQ(take->name, "Voice1000.HDP");
    std::vector<uint8_t> const kept = ReadBytes(old);
    EXPECT_TRUE(std::string(kept.begin(), kept.end()) == "an earlier recording") << "the earlier file was written over";
    EXPECT_TRUE(std::filesystem::exists(PathOf("recordings/Voice1000.WAV")));
}

} // namespace vistrel::testing
