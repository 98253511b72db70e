// The audio capture dialog offscreen: the device and quality choices, the
// format line, "Advanced...", a recording started and stopped with its
// buttons that lands on the slideshow, "Monitor" metering that gives way to a
// recording and comes back after it, and "Normalize after record".
#include "audio/tests/RecordingFixture.h"
#include "platform/testing/TestPaths.h"

#include "audio/CaptureAudioDlg.h"
#include "controls/DialogFrameSkin.h"
#include "controls/SkinFiles.h"
#include "controls/dialogs/DialogRun.h"
#include "editing/Ranges.h"
#include "engine/samples/VPointer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

namespace vistrel::testing {

class CaptureAudioDlgTest : public RecordingTest {
protected:
    // The skin is handed over by address, so it is a member of the fixture and stays in place for
    // as long as a dialog may use it.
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
        // The dialog goes first, while the skin, the settings and the base fixture it was opened
        // with are still there. The empty runner then drops the lambda a test installed, so that
        // it cannot answer the dialogs of the next test.
        dialog.reset();
        SetDialogRunner({});
        SetDialogFrameSkin(nullptr);
        Settings().CaptureDirectory = savedCapture;
        RecordingTest::TearDown();
    }

    void Open()
    {
        // The dialog gets the slideshow `show` points to at this moment, so a test calls NewShow
        // before Open.
        dialog = std::make_unique<CCaptureAudioDlg>(show, nullptr);
        dialog->show();
        QCoreApplication::processEvents();
    }

    // The dialog on a new slideshow with the raw file `raw` as the only input
    // device, "Play while recording" switched off.
    void OpenForRecording(const std::string& raw)
    {
        // The device list is replaced before the dialog opens, because opening already selects a
        // device and fills the quality list from it.
        sound::SetSoundInputDevicesForTests({ sound::FileSoundInputEntry(raw) });
        NewShow();
        Open();
        static_cast<QCheckBox*>(dialog->Control(kCapturePlayWhileRecording))->setChecked(false);
    }

    // A click runs the connected handlers before it returns, so a test can check the result on the
    // next line. On a disabled button it does nothing.
    void Press(int id) { static_cast<QPushButton*>(dialog->Control(id))->click(); }

    // `n` ticks of the recording timer, 20 ms each.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            Tick(20);
    }

    QLineEdit* FileName() const { return static_cast<QLineEdit*>(dialog->Control(kCaptureFileName)); }

    // Static, so that a dialog runner without captures can call it too. The picture is drawn from
    // the widget itself, after its size and pending events have settled.
    static void Shoot(QWidget& w, const char* name)
    {
        w.adjustSize();
        QCoreApplication::processEvents();
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(w.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/" + name));
    }

    // The casts here and in the other helpers are unchecked: the id must belong to a control of
    // exactly this kind.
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
    // The second device is preset, so the checks below show that opening goes back to the first
    // one and stores that in the settings as well.
    Settings().RecordDevice = 1;
    NewShow();
    Open();
    EXPECT_EQ(Combo(kCaptureDriverList)->currentIndex(), 0);
    EXPECT_EQ(Settings().RecordDevice, 0);
    EXPECT_EQ(Qualities(), (QStringList { "AM Tuner", "FM Radio", "CD Audio", "DAT" }));
    // An index into the quality list: entry 2 is "CD Audio", which gives the 44100 Hz checked
    // below.
    EXPECT_EQ(dialog->DefaultQuality(), 2);
    EXPECT_EQ(Combo(kCaptureQualityList)->currentText(), "CD Audio");
    EXPECT_EQ(dialog->Rate(), 44100);
    // The data rate counts 1024 bytes to the kB: 44100 frames of 4 bytes are 176400 bytes a
    // second, and 176400 / 1024 gives 172.3.
    EXPECT_EQ(Text(kCaptureFormatLine), "44.1 kHz, Stereo,  172.3kBps");
    EXPECT_EQ(FileName()->text(), "Narration.WAV");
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
    // Without a default quality the dialog has no format yet: the rate stays 0 and the format line
    // empty until the user picks an entry.
    EXPECT_EQ(dialog->DefaultQuality(), -1);
    EXPECT_EQ(dialog->Rate(), 0);
    EXPECT_EQ(Text(kCaptureFormatLine), "");
    // Choosing DAT gives 48 kHz.
    Combo(kCaptureQualityList)->setCurrentIndex(0);
    // Setting the index from code does not emit the combo box's activated signal, and no change
    // signal either if the index was already 0, so the handler is called directly.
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
    // The runner stands in for the modal loop: it gets the "Advanced..." dialog, ticks two boxes
    // and closes it with Cancel. It must be installed before OnAdvanced, which would otherwise
    // have nobody to answer the dialog.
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
    // Index 1 is "FM Radio". Choosing it replaces the whole format, so the mono switch set above
    // is lost and the line says Stereo again: 22050 x 4 / 1024 gives 86.1.
    Combo(kCaptureQualityList)->setCurrentIndex(1);
    dialog->OnQualityChanged();
    EXPECT_FALSE(dialog->Mono());
    EXPECT_EQ(Text(kCaptureFormatLine), "22.1 kHz, Stereo,  86.1kBps");
}

TEST_F(CaptureAudioDlgTest, RecordAndStopButtonsPutATakeOnTheSlideshow)
{
    std::string const raw = RawInput("in.raw", 20 * 4096, { "sine", "440", "sine", "550", "vol", "0.7" });
    OpenForRecording(raw);
    FileName()->setText("Voice.WAV");
    Press(kCaptureRecord);
    ASSERT_TRUE(dialog->IsRecording());
    EXPECT_TRUE(dialog->Control(kCaptureStop)->isEnabled());
    // The device cannot be changed while a recording runs; the list is released again by the stop,
    // as checked below.
    EXPECT_FALSE(dialog->Control(kCaptureDriverList)->isEnabled());
    Ticks(25);
    EXPECT_NE(Text(kCaptureTime), "0");
    Shoot(*dialog, "audio-capture-recording.png");
    Press(kCaptureStop);
    EXPECT_FALSE(dialog->IsRecording());
    EXPECT_TRUE(dialog->Control(kCaptureDriverList)->isEnabled());
    ProjektInfo* take = dialog->Recorder().LastTake();
    ASSERT_NE(take, nullptr);
    // The take is a project of its own with the ending HDP, while its samples lie in the WAV file
    // of the same base name in the capture folder.
    EXPECT_STREQ(take->name, "Voice.HDP");
    EXPECT_TRUE(std::filesystem::exists(PathOf("recordings/Voice.WAV")));
    PlayListEntry* object = FirstTrackEntry(TrackAt(show, 0));
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->name, "Take1");
    // The object on the first track covers the take from end to end, with nothing cut off.
    EXPECT_EQ(object->end - object->start, take->length);
    // 25 ticks of 20 ms are half a second, or 22050 frames at 44.1 kHz. The bound of 16384 asks
    // for a real recording without fixing its exact length.
    EXPECT_GT(take->length, 4 * 4096);
}

TEST_F(CaptureAudioDlgTest, ATakeNeverWritesOverAFileOfItsName)
{
    std::string const raw = RawInput("in.raw", 20 * 4096, { "sine", "440", "vol", "0.7" });
    // The folder has to exist first, since a file stream does not create it. The temporary stream
    // two lines on closes at the end of its statement, so the old file is complete on disk before
    // recording starts.
    std::filesystem::create_directories(PathOf("recordings"));
    std::string const old = PathOf("recordings/Voice.WAV");
    std::ofstream(old) << "an earlier recording";
    OpenForRecording(raw);
    FileName()->setText("Voice.WAV");
    Press(kCaptureRecord);
    ASSERT_TRUE(dialog->IsRecording());
    // The free name is chosen when recording starts and written back into the field, with 1000 put
    // before the ending. The take and its WAV file then both carry it.
    EXPECT_EQ(FileName()->text(), "Voice1000.WAV");
    Ticks(10);
    Press(kCaptureStop);
    ProjektInfo* take = dialog->Recorder().LastTake();
    ASSERT_NE(take, nullptr);
    EXPECT_STREQ(take->name, "Voice1000.HDP");
    std::vector<uint8_t> const kept = ReadBytes(old);
    // Compared inside EXPECT_TRUE, so a failure prints the short message and not the bytes of a
    // whole WAV file.
    EXPECT_TRUE(std::string(kept.begin(), kept.end()) == "an earlier recording") << "the earlier file was written over";
    EXPECT_TRUE(std::filesystem::exists(PathOf("recordings/Voice1000.WAV")));
}

TEST_F(CaptureAudioDlgTest, MonitorMetersTheInputAndGivesWayToARecording)
{
    // Left at 0.7, right at 0.35 of full scale.
    std::string const raw = RawInput("in.raw", 40 * 4096, { "sine", "440", "remix", "1v0.7", "1v0.35" });
    OpenForRecording(raw);
    auto* monitor = static_cast<QCheckBox*>(dialog->Control(kCaptureMonitor));
    // A click emits the clicked signal as a user's press does; setChecked would only change the
    // state.
    monitor->click();
    EXPECT_TRUE(dialog->Recorder().Metering());
    EXPECT_TRUE(monitor->isChecked());
    Ticks(10);
    // The levels are peaks on the 16-bit scale, about 22937 on the left and 11468 on the right.
    // Two different levels also show that the channels are not swapped or mixed.
    EXPECT_NEAR(dialog->MeterLevel(0), 0.7 * 32767, 400);
    EXPECT_NEAR(dialog->MeterLevel(1), 0.35 * 32767, 400);

    // Recording stops the metering; the box cannot be used meanwhile.
    Press(kCaptureRecord);
    ASSERT_TRUE(dialog->IsRecording());
    // Metering and recording exclude each other: the recorder ends the metering before the take
    // begins.
    EXPECT_FALSE(dialog->Recorder().Metering());
    EXPECT_FALSE(monitor->isEnabled());
    Ticks(10);
    Press(kCaptureStop);
    ProjektInfo* take = dialog->Recorder().LastTake();
    ASSERT_NE(take, nullptr);
    int32_t const recorded = take->length;
    EXPECT_GT(recorded, 0);
    // It comes back after the recording; the metered buffers add nothing to
    // the take.
    EXPECT_TRUE(dialog->Recorder().Metering());
    EXPECT_TRUE(monitor->isChecked());
    EXPECT_TRUE(monitor->isEnabled());
    Ticks(10);
    EXPECT_EQ(take->length, recorded);
    monitor->click();
    EXPECT_FALSE(dialog->Recorder().Metering());
    // The shared recording state must agree with the recorder's own answer once the box is
    // switched off.
    EXPECT_FALSE(TheRecordingState().meteringActive);
}

TEST_F(CaptureAudioDlgTest, NormalizeAfterRecordRaisesTheTakeToItsFullLevel)
{
    std::string const raw = RawInput("in.raw", 20 * 4096, { "sine", "440", "sine", "550", "vol", "0.3" });
    // The input's 0.3 level leaves plenty of room below full scale, so a take that was not raised
    // would miss the peak checked below by far.
    OpenForRecording(raw);
    SetDialogRunner([](QDialog& advanced) {
        advanced.findChild<QCheckBox*>(QString::number(kCaptureNormalize))->setChecked(true);
        return int(QDialog::Accepted);
    });
    dialog->OnAdvanced();
    FileName()->setText("Loud.WAV");
    Press(kCaptureRecord);
    ASSERT_TRUE(dialog->IsRecording());
    Ticks(25);
    Press(kCaptureStop);
    ProjektInfo* take = dialog->Recorder().LastTake();
    ASSERT_NE(take, nullptr);
    ASSERT_GT(take->length, 4 * 4096);

    // The take, read back by sox, against the input: every sample x became
    // x 0x7F00 / the input's peak to the nearest whole value, so that the
    // peak is 0x7F00.
    std::vector<int16_t> const in = Values(ReadBytes(raw));
    std::string const took = PathOf("took.raw");
    ASSERT_EQ(RunProgram({ "sox", PathOf("recordings/Loud.WAV"), "-t", "raw", "-e", "signed", "-b", "16", took }), 0);
    std::vector<int16_t> const out = Values(ReadBytes(took));
    // The take's length counts frames, and a stereo frame holds two values.
    ASSERT_EQ(out.size(), size_t(2 * take->length));
    int32_t inPeak = 0, outPeak = 0;
    // Both peaks are taken over the recorded part only. The input file may go on after the stop,
    // and a higher peak there would give the wrong factor. Comparing by the same index also
    // requires the take to begin with the first frame of the input.
    for (size_t i = 0; i < out.size(); ++i) {
        inPeak = std::max(inPeak, std::abs(int32_t(in[i])));
        outPeak = std::max(outPeak, std::abs(int32_t(out[i])));
    }
    ASSERT_GT(inPeak, 0);
    inPeak = std::min(inPeak, 32767); // -32768 counts as 32767
    EXPECT_NEAR(outPeak, 0x7F00, 1);
    // Half a step is the largest error rounding to the nearest value can make. With an input peak
    // of 10000, for example, a sample of 5000 has to become 16256, half of 0x7F00.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], double(in[i]) * 0x7F00 / inPeak, 0.5) << i;
    // The take object is redrawn.
    PlayListEntry* object = FirstTrackEntry(TrackAt(show, 0));
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->flags & kEntryChanged);
}

// A silent take has a peak of 0, for which the factor 0x7F00 / peak does not exist, so the samples
// have to stay at zero.
TEST_F(CaptureAudioDlgTest, NormalizeLeavesASilentTakeAlone)
{
    std::string const raw = PathOf("silence.raw");
    {
        std::ofstream silence(raw, std::ios::binary);
        // 81920 stereo frames of four bytes, all zero. The stream's own block closes the file
        // before the dialog opens it as a device.
        std::vector<char> const zeros(size_t(20 * 4096 * 4), 0);
        silence.write(zeros.data(), std::streamsize(zeros.size()));
    }
    OpenForRecording(raw);
    // Sets the options directly, without going through the "Advanced..." dialog.
    dialog->SetOptions(true, false, true, false);
    Press(kCaptureRecord);
    Ticks(10);
    Press(kCaptureStop);
    ProjektInfo* take = dialog->Recorder().LastTake();
    ASSERT_NE(take, nullptr);
    int32_t const changes = take->changeCounter;
    // Room for both channels: the track is read as single values, two for each frame of the take.
    std::vector<int16_t> values(size_t(2 * take->length));
    VPointer* p = CreateSamplePointer(FirstTrack(take), 0, kPointerRead, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ReadShortSamples(p, values.data(), int64_t(values.size())), int64_t(values.size()));
    DeleteVPointer(p, __FILE__, __LINE__);
    EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](int16_t v) { return v == 0; }));
    EXPECT_EQ(take->changeCounter, changes);
}

} // namespace vistrel::testing
