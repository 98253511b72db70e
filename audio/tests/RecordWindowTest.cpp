// The record window with its take view, offscreen, recording from the
// file-fed input device on the manual sound clock: the rate controls, the
// record and stop keys, markers set while recording, a record command made
// while a stop runs, the device menu, and the take view's range, keep and
// normalise.
#include "audio/tests/RecordingFixture.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestPaths.h"

#include "audio/RecordTakeWindow.h"
#include "audio/TakeView.h"
#include "controls/TU_Menu.h"
#include "editing/Markers.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"
#include "platform/ui/ScriptedRequesters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <cmath>
#include <filesystem>

namespace vistrel::testing {

namespace {

    /// Milliseconds of the clock that bring `buffers` record buffers.
    int64_t RecordBuffersMs(int32_t buffers)
    {
        // Rounded up so that the last buffer is complete: one buffer of 8192 frames lasts 185.76
        // ms and gives 186, two give 372 and three 558.
        return int64_t(std::ceil(double(buffers) * kRecordBufferFrames * 1000.0 / 44100.0));
    }

    // The controls are named by their number. Gives null when the window has no such child of type
    // T.
    template <typename T> T* Find(QWidget* window, int id) { return window->findChild<T*>(QString::number(id)); }

    /// Answers the keep question after letting `during` run, as a user's
    /// key press lands while the question is open.
    class KeepQuestion final : public ui::RequesterBackend {
    public:
        int MessageBox(const std::string& text, const std::string&, win::UINT, int) override
        {
            shown.push_back(text);
            return 1;
        }
        // The text is noted before `during` runs, so a question opened by it would be listed after
        // this one. The answer 0 is the first button, which keeps the take.
        int Choice(const std::string& text, const std::string&, const std::vector<std::string>&, int) override
        {
            shown.push_back(text);
            if (during)
                during();
            return 0;
        }
        // Acts as a cancelled file dialog.
        bool FileDialog(ui::FileDialogRequest&) override { return false; }
        // May be empty. It runs inside the open question, while the stop that asked it is still
        // under way.
        std::function<void()> during;
        std::vector<std::string> shown;
    };

} // namespace

// Opens the real window and drives it with synthetic events, while sound arrives as the test moves
// the clock. The window's remembered settings are shared by the whole program, so they are saved
// and put back around each test.
class RecordWindowTest : public RecordingTest {
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        savedMemory = TheRecordWindowMemory();
    }

    void TearDown() override
    {
        // Closes a window the test left open.
        if (CRecordTavu* w = TheRecordTakeWindow())
            w->reject();
        // Objects given to deleteLater go only when their event is delivered. Doing it here lets
        // them finish before the remembered settings are put back and the base is taken down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TheRecordWindowMemory() = savedMemory;
        RecordingTest::TearDown();
    }

    // Without a host the recording belongs to no slideshow. TearDown finds the window by itself,
    // so a test need not close it.
    CRecordTavu* Open(ProjektInfo* host = nullptr)
    {
        CRecordTavu* w = OpenRecordWindow(host, nullptr);
        EXPECT_NE(w, nullptr);
        return w;
    }

    // Makes a raw file of two sines and puts it in as the sole input device. The tests call it
    // before Open, so the window finds that device.
    void UseFileInput(int32_t frames)
    {
        input = RawInput("in.raw", frames, { "sine", "440", "sine", "660", "vol", "0.7" });
        sound::SetSoundInputDevicesForTests({ sound::FileSoundInputEntry(input) });
    }

    // Takes the number of buffers since the start, not how many more, and moves the clock by the
    // difference. Rounding up thus doesn't add up: 17 buffers lie at 3158 ms, while 17 single
    // steps of 186 would reach 3162. Within a test the number must not fall, as the clock would be
    // moved backward.
    void RecordUpTo(int32_t buffers)
    {
        int64_t const target = RecordBuffersMs(buffers);
        sound::AdvanceSoundClock(target - elapsed);
        elapsed = target;
        Deliver();
    }

    // sendEvent handles the key before it returns; Deliver then lets through what the handlers
    // have queued.
    static void Press(QWidget* w, Qt::Key key, const char* text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromUtf8(text));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString::fromUtf8(text));
        QApplication::sendEvent(w, &release);
        Deliver();
    }

    // The event goes straight to the widget, so nothing need be visible or under the pointer.
    // `button` is the one that changed, `buttons` those held afterwards: none on release, and on a
    // move `button` is none.
    static void Mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at)
    {
        QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }

    static void TypeRate(CRecordTavu* w, const char* text)
    {
        auto* field = Find<QLineEdit>(w, kRecRateField);
        ASSERT_NE(field, nullptr);
        field->setText(QString::fromUtf8(text));
        // setText doesn't send this signal, and without it the window would not take the new rate.
        emit field->editingFinished();
    }

    // Reads the whole track as 16-bit samples; the pointer is freed before the copy is returned.
    static std::vector<int16_t> Values16(SampleInfo* track)
    {
        std::vector<int16_t> v(size_t(track->length));
        VPointer* p = CreateShortPointer(track, 0, kPointerRead, __FILE__, __LINE__);
        EXPECT_EQ(ReadShortSamples(p, v.data(), int64_t(v.size())), int64_t(v.size()));
        FreeVPointer(p, __FILE__, __LINE__);
        return v;
    }

    // Path of the raw input file, kept for tests that compare a take with its source.
    std::string input;
    // Clock time already spent, in milliseconds; RecordUpTo subtracts it from its target.
    int64_t elapsed = 0;
    RecordWindowMemory savedMemory;
};

TEST_F(RecordWindowTest, RateFieldClampsAndTheResamplingSwitchFollowsTheRate)
{
    struct Case {
        int32_t index;
        int32_t rate;
    };
    // 8 and -1 lie outside the list and fall back to 44100.
    for (Case c : { Case { 0, 22050 }, Case { 1, 32000 }, Case { 2, 44100 }, Case { 3, 48000 }, Case { 4, 88200 },
             Case { 5, 96000 }, Case { 6, 11025 }, Case { 7, 16000 }, Case { 8, 44100 }, Case { -1, 44100 } })
        EXPECT_EQ(RecordRateOfIndex(c.index), c.rate) << c.index;

    CRecordTavu* w = Open();
    auto* resampling = Find<QAbstractButton>(w, kRecResampling);
    ASSERT_NE(resampling, nullptr);

    TypeRate(w, "4000");
    // The rate is held between 5000 and 48000 and the corrected number is written back to the
    // field. The list above does know 88200 and 96000, but a typed 96000 becomes 48000.
    EXPECT_EQ(w->sampleRate, 5000);
    EXPECT_EQ(Find<QLineEdit>(w, kRecRateField)->text(), "5000");
    EXPECT_FALSE(resampling->isEnabled());
    TypeRate(w, "96000");
    EXPECT_EQ(w->sampleRate, 48000);
    EXPECT_TRUE(resampling->isEnabled());
    EXPECT_TRUE(Find<QAbstractButton>(w, kRecRate48)->isChecked());

    // Must come while the rate is 48000: click does nothing on a disabled button.
    resampling->click();
    EXPECT_TRUE(Settings().Flags & kOptionRealtimeResampling);
    // Going back to 44100 not only disables the switch but also unchecks it and clears the stored
    // option, so no hidden resampling stays on.
    Find<QAbstractButton>(w, kRecRate44)->click();
    EXPECT_EQ(w->sampleRate, 44100);
    EXPECT_FALSE(resampling->isChecked());
    EXPECT_FALSE(resampling->isEnabled());
    EXPECT_FALSE(Settings().Flags & kOptionRealtimeResampling);
    EXPECT_EQ(Find<QLabel>(w, kRecFormatText)->text(), "44.1 kHz Stereo");
    Find<QAbstractButton>(w, kRecMono)->click();
    Find<QAbstractButton>(w, kRecRate11)->click();
    EXPECT_EQ(Find<QLabel>(w, kRecFormatText)->text(), "11.025 kHz Mono");
}

TEST_F(RecordWindowTest, NStartsSStopsAndTheMarkerButtonNumbersItsMarkers)
{
    UseFileInput(12 * kRecordBufferFrames);
    ui::ScriptedRequesters requesters;
    // Answers are queued before the click or key that raises the question, because the question is
    // asked inside that call.
    requesters.QueueChoiceAnswer(0); // keep the take
    CRecordTavu* w = Open();
    Find<QLineEdit>(w, kRecMarkerName)->setText("text");

    Press(w, Qt::Key_N, "n");
    ASSERT_TRUE(w->Recorder().Recording());
    Press(w, Qt::Key_N, "n"); // nothing more while recording
    EXPECT_TRUE(w->Recorder().Recording());
    auto* marker = Find<QAbstractButton>(w, kRecMarker);
    // Each marker is set just after buffer n has arrived, so its place is known exactly: 8192,
    // 16384 and 24576.
    for (int n = 1; n <= 3; ++n) {
        RecordUpTo(n);
        marker->click();
    }
    // The caption shows the number the next marker will get.
    EXPECT_EQ(marker->text(), "Mark cursor 4");
    Press(w, Qt::Key_S, "s");
    EXPECT_FALSE(w->Recorder().Recording());
    ProjektInfo* take = w->takePreview;
    ASSERT_NE(take, nullptr);
    // The name is the number followed by the text of the name field, as in "1 text".
    for (int n = 1; n <= 3; ++n) {
        PlayListEntry* m = FindCursorEntry(take, (std::to_string(n) + " text").c_str());
        ASSERT_NE(m, nullptr) << n;
        EXPECT_EQ(m->start, n * kRecordBufferFrames);
    }
    // The take view shows the whole take between its "S" and "E" markers.
    EXPECT_EQ(w->View()->Take(), take);
    EXPECT_NE(FindCursorEntry(take, "S"), nullptr);
    EXPECT_NE(FindCursorEntry(take, "E"), nullptr);
    EXPECT_EQ(take->markedRange.end, take->length);
    // 'S' when not recording and other keys pass on.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "s");
    // Handed straight to the key handler: false says that it did not use the key.
    EXPECT_FALSE(RecordDialogKeys(w, &other));
}

TEST_F(RecordWindowTest, ARecordCommandDuringAStopRunsASecondLater)
{
    UseFileInput(12 * kRecordBufferFrames);
    KeepQuestion question;
    ui::SetRequesterBackend(&question);
    CRecordTavu* w = Open();
    Find<QAbstractButton>(w, kRecRecord)->click();
    ASSERT_TRUE(w->Recorder().Recording());
    RecordUpTo(2);
    // 'N' lands while the keep question of the stop is open.
    question.during = [w] { Press(w, Qt::Key_N, "n"); };
    Find<QAbstractButton>(w, kRecStop)->click();
    // Taken out before the retry, or the stop at the end would ask this object again and send
    // another 'N'.
    ui::SetRequesterBackend(nullptr);
    ASSERT_EQ(question.shown.size(), 1u);
    // The command made during the stop is not carried out at once but put off with the timer.
    EXPECT_FALSE(w->Recorder().Recording());
    ASSERT_TRUE(w->RetryTimer().isActive());
    EXPECT_EQ(w->RetryTimer().interval(), 1000);
    QDeadlineTimer const bound(vistrel::testing::kStateDeadlineMs);
    // The timer runs on real time, not on the manual sound clock, so the loop has to wait about a
    // second. The deadline ends it if the recording never starts.
    while (!w->Recorder().Recording() && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(w->Recorder().Recording());
    ui::ScriptedRequesters requesters;
    // Ends the retried recording, so that none is running when the fixture is taken down. Its
    // questions go to the requesters made just above.
    w->OnStop();
}

TEST_F(RecordWindowTest, DeviceMenuListsAtMostThirtyOneDevicesAndChoosesOne)
{
    input = RawInput("in.raw", kRecordBufferFrames, { "sine", "440" });
    std::vector<sound::SoundInputEntry> devices;
    // Two more than the menu may show.
    for (int n = 0; n < 33; ++n)
        devices.push_back(sound::FileSoundInputEntry(input));
    sound::SetSoundInputDevicesForTests(devices);
    // Set before the window opens; the menu then checks entry 2 and no other.
    Settings().RecordDevice = 2;
    CRecordTavu* w = Open();
    TU_Menu menu;
    w->BuildDeviceMenu(menu);
    ASSERT_EQ(menu.Items().size(), 31u);
    for (size_t n = 0; n < menu.Items().size(); ++n) {
        EXPECT_EQ(menu.Items()[n].id, kDeviceMenuFirst + n);
        EXPECT_EQ((menu.Items()[n].flags & MF_CHECKED) != 0, n == 2) << n;
    }
    // The command number less kDeviceMenuFirst is the device index: 5 here, taken over by both the
    // setting and the list box.
    w->OnDeviceCommand(kDeviceMenuFirst + 5);
    EXPECT_EQ(Settings().RecordDevice, 5);
    EXPECT_EQ(Find<QComboBox>(w, kRecDeviceList)->currentIndex(), 5);
    // Entry 40 is beyond the 33 devices: the command is ignored and the earlier choice stays.
    w->OnDeviceCommand(kDeviceMenuFirst + 40); // no such entry
    EXPECT_EQ(Settings().RecordDevice, 5);
}

TEST_F(RecordWindowTest, TheRangeDraggedInTheTakeViewIsKeptAndNormalised)
{
    // 3 s of input, read until 17 buffers of 8192 frames.
    UseFileInput(20 * kRecordBufferFrames);
    std::string const wav = PathOf("in.wav");
    // The same input as a WAV file, from which the expected range is cut later.
    ASSERT_EQ(RunProgram({ "sox", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-t", "raw", input, wav }), 0);
    ui::ScriptedRequesters requesters;
    requesters.QueueChoiceAnswer(0);
    CRecordTavu* w = Open();
    Find<QAbstractButton>(w, kRecRecord)->click();
    ASSERT_TRUE(w->Recorder().Recording());
    // The input holds 20 buffers and 17 are taken, so it doesn't run out.
    for (int32_t n = 1; n <= 17; ++n)
        RecordUpTo(n);
    Find<QAbstractButton>(w, kRecStop)->click();
    ProjektInfo* take = w->takePreview;
    ASSERT_NE(take, nullptr);
    ASSERT_EQ(take->length, 17 * kRecordBufferFrames);

    // 619 pixels: 225 frames a pixel, so 1 s lies at x = 196.
    TakeView* view = w->View();
    view->setFixedWidth(619);
    // 17 * 8192 = 139264 frames over 619 pixels are 224.98, rounded up to 225 so that the whole
    // take fits.
    ASSERT_EQ(view->FramesPerPixel(), 225);
    int const y = view->height() / 2;
    Mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(196, y));
    // x = 300 would be frame 67500. It is a stop on the way; the range must end where the button
    // is released, at 392 * 225 = 88200.
    Mouse(view, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(300, y));
    Mouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(392, y));
    EXPECT_EQ(take->markedRange.start, 44100);
    EXPECT_EQ(take->markedRange.end, 88200);
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(w->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/record-window.png"));

    std::string const kept = PathOf("kept.wav");
    requesters.QueueFileDialogAnswer({ true, { kept } });
    Find<QAbstractButton>(w, kRecKeepRange)->click();
    // Keeping the range also cuts the take itself down to it.
    EXPECT_EQ(take->length, 44100);
    std::string const expected = PathOf("expected.wav");
    // Starts after 1 s and runs for 1 s, the frames 44100 to 88200 that were dragged.
    ASSERT_EQ(RunProgram({ "sox", wav, expected, "trim", "1", "1" }), 0);
    std::string const keptRaw = PathOf("kept.raw");
    std::string const expectedRaw = PathOf("expected.raw");
    // Compared without headers, as two WAV files with the same samples can differ there.
    ASSERT_EQ(RunProgram({ "sox", kept, "-t", "raw", keptRaw }), 0);
    ASSERT_EQ(RunProgram({ "sox", expected, "-t", "raw", expectedRaw }), 0);
    EXPECT_EQ(RunProgram({ "cmp", keptRaw, expectedRaw }), 0);
    // One second at 4 bytes a frame. Two files cut short in the same way would pass the comparison
    // but not this.
    EXPECT_EQ(ReadBytes(keptRaw).size(), size_t(44100 * 4));

    auto peakOf = [&] {
        int peak = 0;
        for (int16_t v : Values16(FirstTrack(take)))
            peak = std::max(peak, std::min(32767, std::abs(int(v))));
        return peak;
    };
    int const before = peakOf();
    // Silence has no peak to raise, so the checks below would mean nothing.
    ASSERT_GT(before, 0);
    Find<QAbstractButton>(w, kRecNormalise)->click();
    // The peak goes to 0x7F00 = 32512.
    int const after = peakOf();
    // One step either way is left for rounding.
    EXPECT_NEAR(after, 32512, 1);
    EXPECT_GT(after, before);
    // The kept second is now the whole take, so the range starts from 0 again.
    EXPECT_EQ(take->markedRange.start, 0);
    EXPECT_EQ(take->markedRange.end, 44100);
}

TEST_F(RecordWindowTest, CancelAfterARecordingIntoTheSlideshowTakesTheTakeAway)
{
    UseFileInput(12 * kRecordBufferFrames);
    NewShow();
    ui::ScriptedRequesters requesters;
    requesters.QueueChoiceAnswer(0); // keep
    CRecordTavu* w = Open(show);
    Find<QAbstractButton>(w, kRecRecord)->click();
    ASSERT_TRUE(w->Recorder().Recording());
    for (int32_t n = 1; n <= 4; ++n)
        RecordUpTo(n);
    Find<QAbstractButton>(w, kRecStop)->click();
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].buttons.size(), 3u) << "not playing at the start: keep, delete or retry";
    ProjektInfo* take = w->takePreview;
    ASSERT_NE(take, nullptr);
    ASSERT_EQ(w->takeObject != nullptr, true) << "the take is not on the slideshow";
    // Counts the entries on every track of the slideshow that play the take; the comparison adds 1
    // or 0.
    auto objectsOf = [&] {
        int n = 0;
        for (int32_t t = 0; t < show->trackCount; ++t)
            for (PlayListEntry* o = FirstTrackEntry(TrackAt(show, t)); o; o = NextEntry(o))
                n += o->sourceProjekt == take;
        return n;
    };
    EXPECT_EQ(objectsOf(), 1);
    // Button 2 is Cancel. It undoes the recording although the take was kept when it was stopped.
    Find<QAbstractButton>(w, 2)->click();
    EXPECT_EQ(objectsOf(), 0);
    // The project and its track are still there to be read, but they are empty.
    EXPECT_EQ(take->length, 0);
    EXPECT_EQ(FirstTrack(take)->length, 0);
}


TEST_F(RecordWindowTest, TheTakeFileButtonWritesOverAChosenFileOnlyWhenConfirmed)
{
    UseFileInput(12 * kRecordBufferFrames);
    std::string const folder = PathOf("takes");
    std::filesystem::create_directories(folder);
    std::string const mine = folder + "/Mine.WAV";
    // 3 s, far longer than the two buffers recorded later, so a remainder of the old file would
    // show in the size.
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", mine, "synth", "3", "sine", "200" }), 0);
    // Never created, so this name is free.
    std::string const other = folder + "/Other.WAV";
    ui::ScriptedRequesters requesters;
    // The existing file: "Cancel" asks again; then a new name; then the
    // existing file again with "Overwrite".
    requesters.QueueFileDialogAnswer({ true, { mine } });
    // 1 is "Cancel" in the overwrite question. It leads back to the file dialog, which gets the
    // next answer.
    requesters.QueueChoiceAnswer(1);
    requesters.QueueFileDialogAnswer({ false, {} });
    CRecordTavu* w = Open();
    std::string const before = w->TakeFolder();
    Find<QAbstractButton>(w, kRecTakeFileButton)->click();
    // Cancelling the second dialog keeps everything as it was.
    EXPECT_EQ(w->TakeFolder(), before);
    EXPECT_FALSE(TheTakeSettings().overwriteConfirmed);

    // Now 0, "Overwrite": folder, name and the confirmation are all taken over.
    requesters.QueueFileDialogAnswer({ true, { mine } });
    requesters.QueueChoiceAnswer(0);
    Find<QAbstractButton>(w, kRecTakeFileButton)->click();
    EXPECT_EQ(w->TakeFolder(), folder);
    // The name is kept as that of the project, with its own extension in place of .WAV; the label
    // still shows the WAV path.
    EXPECT_EQ(TheTakeSettings().takeBaseName, "Mine.HDP");
    EXPECT_TRUE(TheTakeSettings().overwriteConfirmed);
    EXPECT_EQ(Find<QLabel>(w, kRecTakePath)->text().toStdString(), mine);
    int asked = 0;
    // File dialogs and other questions are in the same list, so they are picked out by kind and
    // text. One question came for each time the existing file was chosen.
    for (const ui::ShownRequest& r : requesters.Shown())
        if (r.kind == ui::RequestKind::Choice && r.text.find("already exists") != std::string::npos)
            ++asked;
    EXPECT_EQ(asked, 2);

    // Recording two buffers writes over the 3 s file.
    requesters.QueueChoiceAnswer(0); // keep
    Find<QAbstractButton>(w, kRecRecord)->click();
    ASSERT_TRUE(w->Recorder().Recording());
    RecordUpTo(2);
    Find<QAbstractButton>(w, kRecStop)->click();
    ProjektInfo* take = w->takePreview;
    ASSERT_NE(take, nullptr);
    EXPECT_STREQ(take->name, "Mine.HDP");
    EXPECT_EQ(take->length, 2 * kRecordBufferFrames);
    // The confirmation holds for a single recording. Left set, it would let a later take write
    // over the file without asking.
    EXPECT_FALSE(TheTakeSettings().overwriteConfirmed);
    std::string const raw = PathOf("mine.raw");
    ASSERT_EQ(RunProgram({ "sox", mine, "-t", "raw", raw }), 0);
    // 16384 frames at 4 bytes are 65536 bytes; the old 3 s would be 529200.
    EXPECT_EQ(ReadBytes(raw).size(), size_t(2 * kRecordBufferFrames * 4));

    // A name that is free is taken without a question.
    size_t const shown = requesters.Shown().size();
    requesters.QueueFileDialogAnswer({ true, { other } });
    Find<QAbstractButton>(w, kRecTakeFileButton)->click();
    EXPECT_EQ(TheTakeSettings().takeBaseName, "Other.HDP");
    // Just the file dialog was added, no question after it.
    EXPECT_EQ(requesters.Shown().size(), shown + 1);
}

TEST_F(RecordWindowTest, ATakeProjectOfAnotherChannelModeAsksForANewProject)
{
    UseFileInput(12 * kRecordBufferFrames);
    ui::ScriptedRequesters requesters;
    requesters.QueueChoiceAnswer(0); // keep
    CRecordTavu* w = Open();
    Find<QAbstractButton>(w, kRecRecord)->click();
    ASSERT_TRUE(w->Recorder().Recording());
    RecordUpTo(1);
    Find<QAbstractButton>(w, kRecStop)->click();
    ProjektInfo* take = w->takePreview;
    ASSERT_NE(take, nullptr);
    // Aims the next recording at the project just made, which holds a stereo take.
    TheTakeSettings().takeBaseName = take->name;

    // The same take in mono: the question names the take; "New project"
    // asks for a take file.
    Find<QAbstractButton>(w, kRecMono)->click();
    // Used in this order: 0 is "New project", then the file dialog that follows is cancelled, so
    // no recording can start.
    requesters.QueueChoiceAnswer(0);
    requesters.QueueFileDialogAnswer({ false, {} });
    Find<QAbstractButton>(w, kRecRecord)->click();
    EXPECT_FALSE(w->Recorder().Recording());
    const std::vector<ui::ShownRequest>& shown = requesters.Shown();
    ASSERT_GE(shown.size(), 2u);
    // The file dialog is last in the list, so the question is the one before it. The size check
    // above keeps the index from going below zero.
    const ui::ShownRequest& question = shown[shown.size() - 2];
    EXPECT_NE(question.text.find("mono or stereo"), std::string::npos) << question.text;
    EXPECT_NE(question.text.find(take->name), std::string::npos);
    ASSERT_EQ(question.buttons.size(), 2u);
    EXPECT_EQ(question.buttons[0], "New project");
    EXPECT_EQ(shown.back().kind, ui::RequestKind::FileDialog);

    // "Cancel": no file dialog.
    requesters.QueueChoiceAnswer(1);
    size_t const count = requesters.Shown().size();
    Find<QAbstractButton>(w, kRecRecord)->click();
    EXPECT_FALSE(w->Recorder().Recording());
    EXPECT_EQ(requesters.Shown().size(), count + 1);
}

} // namespace vistrel::testing
