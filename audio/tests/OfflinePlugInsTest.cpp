// The document's offline plug-in command (3032) with real LV2 plug-ins
// (swh-lv2, x42-plugins): the plug-in editor as a user works it, then the
// selected object's source range through the chain in blocks of 8192
// frames, checked against lv2apply on the extracted range and against the
// untouched rest of the source; the exact block count, Escape in the
// middle, the set-up kept for the next editing and an empty chain.

#include "AudioEffects/plugins/DirectEdDlg.h"
#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/OfflinePlugIns.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "AudioEffects/plugins/tests/Lv2TestFolder.h"
#include "audio/tests/BakingFixture.h"
#include "audio/tests/PlaybackFixture.h"
#include "controls/dialogs/DialogRun.h"
#include "editing/ArrangementQueries.h"
#include "editing/DocumentCommands.h"
#include "editing/DropFiles.h"
#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "editing/TrackObjects.h"
#include "engine/core/KeepProcessing.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"
#include "engine/services/ShellService.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/KeyTracker.h"
#include "platform/ui/MessageWindow.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/sound/SoundDevices.h"
#include "engine/testing/SampleStoreFixture.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace vistrel {
namespace {

    using testing::ReadBytes;
    using testing::RunProgram;

    constexpr uint32_t kOfflinePlugIns = 3032;
    using testing::kNoLoopAdaptation;

    // The samples of a WAVE file of 32-bit floats, x 32768 rounded to 16 bits.
    std::vector<int16_t> FloatWaveSamples(const std::string& path)
    {
        // Walks the chunks until the one holding samples. The format chunk is skipped unread, so
        // the caller must pass a file that really holds 32-bit floats.
        std::vector<uint8_t> const bytes = ReadBytes(path);
        // The first 12 bytes are the RIFF header. A further chunk is only looked at if its 8 bytes
        // of name and size are fully present.
        for (size_t at = 12; at + 8 <= bytes.size();) {
            uint32_t size = 0;
            std::memcpy(&size, &bytes[at + 4], 4);
            if (std::memcmp(&bytes[at], "data", 4) == 0) {
                // The size in the file may promise more than was written, so it is limited to the
                // bytes that follow the chunk header; the copies below then stay within the
                // buffer.
                size = uint32_t(std::min<size_t>(size, bytes.size() - at - 8));
                std::vector<int16_t> samples(size / 4);
                for (size_t i = 0; i < samples.size(); ++i) {
                    float value = 0;
                    std::memcpy(&value, &bytes[at + 8 + 4 * i], 4);
                    // Clamping comes before the cast because 1.0 scales to 32768, one more than 16
                    // bits can hold, and becomes 32767. A value of -0.5 gives -16384.
                    samples[i] = int16_t(std::clamp(std::nearbyint(value * 32768.0f), -32768.0f, 32767.0f));
                }
                return samples;
            }
            // Chunks are padded to an even length and the pad byte is not part of the size: a
            // chunk of 5 bytes moves the position by 8 + 5 + 1 = 14.
            at += 8 + size + (size & 1);
        }
        // Marks the test as failed but returns normally with no samples, so callers should check
        // the size before indexing.
        ADD_FAILURE() << "no data chunk in " << path;
        return {};
    }

    // Records the numbered messages posted to it.
    class MessageRecorder final : public QObject {
    public:
        std::vector<int64_t> blocks;
        // Runs only when Qt delivers the posted events. Message events are accepted whatever their
        // number, but only the block messages are recorded; other kinds of events go to QObject as
        // usual.
        bool event(QEvent* event) override
        {
            if (event->type() != ui::MessageEvent::EventType())
                return QObject::event(event);
            // The cast needs no run-time check because the event's type was compared just above.
            auto* message = static_cast<ui::MessageEvent*>(event);
            if (message->message == kOfflineBlockMessage)
                blocks.push_back(int64_t(message->wParam));
            return true;
        }
    };

    // The status line's progress of the pass (the display data a copy gets
    // on opening has its own): Escape goes down when the pass has shown
    // `escapeAt` blocks.
    class ProgressWatch final : public ShellService {
    public:
        // Remembers which job has the status line, because the marks that follow carry only a
        // position and could not be told apart otherwise.
        void StartStatusProgress(int32_t textId, int32_t, int32_t) override { text = textId; }
        void DrawProgressMark(int64_t position) override
        {
            if (text == kTextCalculatingDisplayData)
                return;
            shown.push_back(position);
            // The key goes down from within the pass's own progress call, so the moment of the
            // interruption depends on the block count and not on timing.
            if (escapeAt > 0 && position == escapeAt)
                ui::SetKeyDownForTests(ui::VK_ESCAPE, true);
        }
        std::vector<int64_t> shown;
        // Zero means Escape is never pressed, which is the case for every test that does not set
        // it.
        int64_t escapeAt = 0;
        int32_t text = 0;
    };

    class OfflinePlugInsTest : public testing::BakingTest {
    protected:
        // As the saved flags are taken before the document is opened, TearDown can restore them
        // even if the assertion ends SetUp early.
        void SetUp() override
        {
            testing::BakingTest::SetUp();
            savedFlags = Settings().Flags;
            Settings().Flags |= kNoLoopAdaptation;
            document = OpenShow();
            ASSERT_NE(document, nullptr);
            InitPlugInHost();
            // `progress` belongs to the fixture, so this registration has to be withdrawn before
            // the fixture is destroyed.
            RegisterShellService(&progress);
        }
        // Takes back the hooks before the base fixture goes: the dialog runner holds `this`, and
        // the shell service is a member.
        void TearDown() override
        {
            RegisterShellService(nullptr);
            SetDialogRunner({});
            SetPlugInMessageTarget(nullptr);
            // This is a global that outlives the test, so it is set back to 1 whatever a pass
            // interrupted by Escape left in it.
            KeepProcessing = 1;
            ExitOfflinePlugIns();
            Settings().Flags = savedFlags;
            testing::BakingTest::TearDown();
        }

        ProjektInfo* Show() { return document->Projekt(); }

        // A stereo sound made by sox, dropped on the first track; the object
        // is cut at `from` and `to` and the middle part alone selected.
        PlayListEntry* DropAndChoose(int32_t frames, int32_t from, int32_t to)
        {
            // Kept in the fixture because Lv2applyAmplifier later cuts its reference range from
            // this same file.
            wave = PathOf("Tone.wav");
            EXPECT_EQ(RunProgram({ "sox", "-r", std::to_string(Show()->rate), "-n", "-b", "16", "-c", "2", wave,
                          "synth", std::to_string(frames) + "s", "sine", "440", "sine", "1250", "gain", "-1" }),
                0);
            PlayListEntry* e = InsertFileAtPosition(wave, wave.c_str(), 1, 0, Show(), kInsertAll, true, 0, 1);
            EXPECT_NE(e, nullptr);
            if (!e)
                return nullptr;
            SampleInfo* track = FindTrackOfEntry(e);
            TrackObjectOperation(track, 0, frames, TrackOperation::SelectOverlapping);
            // A cut at the very start or end would divide nothing, so it is left out. With `from`
            // 0 and `to` equal to `frames` the sound stays one object.
            if (from > 0)
                TrackObjectOperation(track, from, from, TrackOperation::SplitAt);
            if (to < frames)
                TrackObjectOperation(track, to, to, TrackOperation::SplitAt);
            // Clears the selection of all parts, including those the cuts have just made, before
            // the wanted one is picked.
            TrackObjectOperation(track, 0, frames + 1000, TrackOperation::DeselectOverlapping);
            // The range is drawn in by one frame on each side so that the parts touching the cuts
            // are not selected along with the middle one.
            TrackObjectOperation(track, from + 1, to - 1, TrackOperation::SelectOverlapping);
            PlayListEntry* chosen = GetSelectedObject(Show(), nullptr);
            EXPECT_NE(chosen, nullptr);

            return chosen;
        }

        // Counts single 16-bit values, so callers double their frame positions and lengths for
        // these stereo sounds.
        static std::vector<int16_t> Values(SampleInfo* track, int64_t from, int64_t count)
        {
            std::vector<int16_t> values(static_cast<size_t>(count));
            VPointer* p = CreateSamplePointer(track, from, kPointerRead, __FILE__, __LINE__);
            EXPECT_EQ(ReadShortSamples(p, values.data(), count), count);
            DeleteVPointer(p, __FILE__, __LINE__);
            return values;
        }

        // The editor as a user works it: `work` on the shown dialog, then
        // "&OK" (or "&Cancel").
        void AnswerEditor(std::function<void(CDirectEdDlg&)> work, bool ok = true)
        {
            // Only stores the work; it runs later, when the command opens the dialog. `work` is
            // therefore captured by value, while locals that a test's own lambda takes by
            // reference must live until the dispatch returns.
            SetDialogRunner([this, work, ok](QDialog& dialog) {
                auto* editor = dynamic_cast<CDirectEdDlg*>(&dialog);
                EXPECT_NE(editor, nullptr);
                // With an unexpected dialog the failure is already reported, and Rejected lets the
                // command go on as if the user had cancelled.
                if (!editor)
                    return int(QDialog::Rejected);
                ++editorsShown;
                // Shown without an event loop of its own: the work and the closing click follow
                // directly in this function.
                editor->show();
                work(*editor);
                // The buttons are found by object name: "1" is OK and "2" is Cancel. The click
                // closes the dialog and sets the result returned below.
                QTest::mouseClick(editor->findChild<QPushButton*>(ok ? "1" : "2"), Qt::LeftButton);
                return editor->result();
            });
        }

        // Double-clicks the installed plug-in with `uri`.
        static void InsertByDoubleClick(CDirectEdDlg& editor, const std::string& uri)
        {
            QListWidget* list = editor.InstalledList();
            int row = -1;
            // The list is one behind the registry: row 0 shows the entry with index 1. The row is
            // found by URI because the order depends on what is installed.
            for (int i = 0; i < list->count(); ++i)
                if (RegisteredPlugInAt(i + 1)->uri == uri)
                    row = i;
            // A fatal assertion leaves only this function, so the caller carries on;
            // InsertAmplifier therefore checks the graph again itself.
            ASSERT_GE(row, 0) << uri;
            // The item must be in view first, since its rectangle is given in viewport coordinates
            // and the clicks below are aimed at its centre.
            list->scrollToItem(list->item(row));
            QPoint const at = list->visualItemRect(list->item(row)).center();
            // An item view receives its mouse events through the viewport, so the clicks go there
            // and not to the list. A single click comes before the double click, as with a real
            // mouse.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        }

        // The amplifier inserted and turned to `gain` dB, as in its property window.
        static void InsertAmplifier(CDirectEdDlg& editor, float gain)
        {
            InsertByDoubleClick(editor, testing::kAmpUri);
            FilterGraph* graph = TheOfflinePlugIns().graph;
            ASSERT_NE(graph, nullptr);
            // Exactly one node is expected, so this needs an empty chain to start from; on a kept
            // set-up a second amplifier would fail here.
            ASSERT_EQ(NodeCount(graph), 1);
            PInNode* node = graph->nodes[0].get();
            EXPECT_NE(node->propertyWindow, nullptr) << "an inserted plug-in shows its properties";
            const std::vector<PlugInControlPort>& controls = node->Instance()->Controls();
            // The port is looked up by its symbol, so the order of the plug-in's controls does not
            // matter. The value goes through the node, which the open property window also belongs
            // to.
            for (size_t i = 0; i < controls.size(); ++i)
                if (controls[i].symbol == "gain")
                    node->SetControlValue(i, gain);
        }

        // lv2apply's amplifier at `gain` dB on frames [from, to) of each
        // channel of the sound, as float files.
        std::vector<std::vector<int16_t>> Lv2applyAmplifier(int32_t from, int32_t to, const char* gain)
        {
            std::vector<std::vector<int16_t>> channels;
            // Each channel is cut out and processed as a mono file of its own, so the results are
            // indexed by channel first and then by frame. `remix` counts channels from 1, the
            // returned vector from 0.
            for (int channel : { 1, 2 }) {
                std::string const part = PathOf("part" + std::to_string(channel) + ".wav");
                std::string const out = PathOf("amp" + std::to_string(channel) + ".wav");
                // -D switches off sox's dither, which would add noise to the reference. `trim`
                // takes a start and a length, hence `to - from` as the second number.
                EXPECT_EQ(RunProgram({ "sox", "-D", wave, "-e", "floating-point", "-b", "32", part, "trim",
                              std::to_string(from) + "s", std::to_string(to - from) + "s", "remix",
                              std::to_string(channel) }),
                    0);
                // If lv2apply hangs, `timeout` ends it after 120 seconds with a non-zero code and
                // the expectation fails instead of the test run stalling. `gain` must be the same
                // number as the one given to InsertAmplifier.
                EXPECT_EQ(RunProgram({ "timeout", "120", "lv2apply", "-i", part, "-o", out, "-c", "gain", gain,
                              testing::kAmpUri }),
                    0);
                channels.push_back(FloatWaveSamples(out));
            }
            return channels;
        }

        // Writes `values` into a raw file for cmp.
        std::string RawFile(const std::string& name, const std::vector<int16_t>& values)
        {
            std::string const path = PathOf(name);
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before cmp opens the file.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * 2));
            return path;
        }

        // Being a member, this is constructed before SetUp runs and so is in place when
        // InitPlugInHost is called.
        testing::Lv2TestFolder folder;
        ProgressWatch progress;
        std::string wave;
        int editorsShown = 0;
        int32_t savedFlags = 0;
    };

    TEST_F(OfflinePlugInsTest, AmplifierOverTheObjectsRangeGivesLv2applysSamplesAndLeavesTheRest)
    {
        // The range of 25000 frames is no multiple of the block size: three blocks of 8192 make
        // 24576, and 424 frames remain for a short last block.
        int32_t const frames = 40000, from = 6000, to = 31000;
        PlayListEntry* chosen = DropAndChoose(frames, from, to);
        ASSERT_NE(chosen, nullptr);
        ProjektInfo* const original = chosen->sourceProjekt;
        ASSERT_EQ(chosen->sourceStart, from);
        ASSERT_EQ(chosen->sourceEnd, to);
        std::vector<int16_t> const before = Values(FirstTrack(original), 0, 2 * int64_t(frames));

        AnswerEditor([](CDirectEdDlg& editor) { InsertAmplifier(editor, -6.0f); });
        EXPECT_TRUE(QueryDocumentCommand(*document, kOfflinePlugIns).enabled);
        EXPECT_TRUE(DispatchDocumentCommand(*document, kOfflinePlugIns));
        EXPECT_EQ(editorsShown, 1);
        ASSERT_NE(chosen->sourceProjekt, original) << "the source was processed into a numbered copy";
        EXPECT_EQ(std::string(chosen->sourceProjekt->name).rfind("Tone000.", 0), 0u) << chosen->sourceProjekt->name;
        EXPECT_EQ(chosen->sourceStart, from);
        EXPECT_EQ(chosen->sourceEnd, to);
        std::vector<int16_t> const after = Values(FirstTrack(chosen->sourceProjekt), 0, 2 * int64_t(frames));

        // Inside the range: lv2apply's amplifier on the extracted range.
        std::vector<std::vector<int16_t>> const want = Lv2applyAmplifier(from, to, "-6");
        // The loops below index the reference by frame, so a missing or short result has to stop
        // the test here.
        ASSERT_EQ(want[0].size(), size_t(to - from));
        int worst = 0;
        // Matches the interleaved copy with the two mono references. The first frame compares
        // value 12000 with want[0][0] and value 12001 with want[1][0].
        for (int32_t f = 0; f < to - from; ++f)
            for (int c = 0; c < 2; ++c)
                worst = std::max(worst, std::abs(after[2 * size_t(from + f) + size_t(c)] - want[size_t(c)][size_t(f)]));
        // One step of 16 bits is allowed, because the two paths may round the same float
        // differently.
        EXPECT_LE(worst, 1);
        // Value 14000 is the left channel 1000 frames into the range. It guards against two silent
        // results agreeing with each other.
        EXPECT_GT(std::abs(after[2 * size_t(from) + 2000]), 100) << "the range is not silent";

        // Outside: the bytes of the source as they were.
        auto outside = [&](const std::vector<int16_t>& v) {
            // Joins what lies before and after the range: values 0 up to 12000 and 62000 up to
            // 80000, 30000 in all.
            std::vector<int16_t> rest(v.begin(), v.begin() + 2 * from);
            rest.insert(rest.end(), v.begin() + 2 * to, v.end());
            return rest;
        };
        // cmp returns 0 only for identical files, so no rounding difference is allowed outside the
        // range.
        EXPECT_EQ(RunProgram({ "cmp", RawFile("before.raw", outside(before)), RawFile("after.raw", outside(after)) }),
            0);
        // The original source keeps its sound.
        EXPECT_EQ(Values(FirstTrack(original), 0, 2 * int64_t(frames)), before);
    }

    // "Pre&view" in the editor plays the selected object's source range
    // through the chain (play mode 14): on ALSA's file plugin the played
    // samples are lv2apply's amplifier on that range; the source keeps its
    // sound, and Cancel processes nothing.
    TEST_F(OfflinePlugInsTest, PreviewPlaysTheObjectsRangeThroughTheChainAndChangesNothing)
    {
        int32_t const frames = 40000, from = 6000, to = 31000;
        PlayListEntry* chosen = DropAndChoose(frames, from, to);
        ASSERT_NE(chosen, nullptr);
        ProjektInfo* const original = chosen->sourceProjekt;
        std::vector<int16_t> const before = Values(FirstTrack(original), 0, 2 * int64_t(frames));
        std::string const out = PathOf("preview.raw");
        // The PCM object has to exist while the preview runs, so it is a local of the test and not
        // of the dialog's lambda.
        testing::AlsaFilePcm const pcm(PathOf("asound.conf"), out);
        sound::SetSoundDevicesForTests({ sound::AlsaSoundDeviceEntry("default") });

        // Set inside the dialog and checked after it. An ASSERT in the lambda leaves only the
        // lambda, and these would then stay false and fail below.
        bool previewEnabled = false, checkedWhilePlaying = false;
        AnswerEditor(
            [&](CDirectEdDlg& editor) {
                InsertAmplifier(editor, -6.0f);
                auto* preview = editor.findChild<QPushButton*>("3");
                ASSERT_NE(preview, nullptr);
                previewEnabled = preview->isEnabled();
                QTest::mouseClick(preview, Qt::LeftButton);
                // Read directly after the click, while the sound is still running; after the wait
                // below it would have ended.
                checkedWhilePlaying = preview->isChecked() && ThePlaybackState().playing;
                std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
                editor.grab().toImage().save(QString(VISTREL_SCREENSHOT_DIR) + "/PlugInEditorPreview.png");
                // Waits for playback to end before AnswerEditor clicks Cancel, so the whole range
                // has reached the output file.
                WaitForTheEndAndClose();
            },
            false);
        EXPECT_TRUE(DispatchDocumentCommand(*document, kOfflinePlugIns));
        EXPECT_TRUE(previewEnabled);
        EXPECT_TRUE(checkedWhilePlaying);

        std::vector<std::vector<int16_t>> const want = Lv2applyAmplifier(from, to, "-6");
        std::vector<int16_t> const got = testing::ReadValues<int16_t>(out);
        // The device may write more than the range, so only a minimum is required. Whatever
        // follows the first 50000 values must be zero, as checked further down.
        ASSERT_GE(got.size(), size_t(2 * (to - from)));
        int worst = 0;
        for (int32_t f = 0; f < to - from; ++f)
            for (int c = 0; c < 2; ++c)
                worst = std::max(worst, std::abs(got[2 * size_t(f) + size_t(c)] - want[size_t(c)][size_t(f)]));
        EXPECT_LE(worst, 1);
        EXPECT_GT(std::abs(got[2000]), 100) << "the range is not silent";
        EXPECT_TRUE(std::all_of(got.begin() + 2 * (to - from), got.end(), [](int16_t v) { return v == 0; }))
            << "silence after the range";
        EXPECT_EQ(chosen->sourceProjekt, original);
        EXPECT_EQ(Values(FirstTrack(original), 0, 2 * int64_t(frames)), before);
    }

    TEST_F(OfflinePlugInsTest, ARangeOfExactly8192FramesMakesTwoBlocksThenTheEndOfTheStream)
    {
        // Covers frames 1000 to 9192, one full block and nothing more, the case in which the pass
        // cannot tell from the first block that the source is finished.
        PlayListEntry* chosen = DropAndChoose(20000, 1000, 1000 + kOfflineBlockFrames);
        ASSERT_NE(chosen, nullptr);
        MessageRecorder recorder;
        SetPlugInMessageTarget(&recorder);
        AnswerEditor([](CDirectEdDlg& editor) { InsertAmplifier(editor, -6.0f); });
        EXPECT_TRUE(DispatchDocumentCommand(*document, kOfflinePlugIns));
        // The block messages are posted, not sent, and no event loop runs in the test, so they
        // have to be delivered by hand before the record is read.
        QCoreApplication::sendPostedEvents(&recorder);
        // Block 0 holds the 8192 frames, block 1 is pushed empty, block 2 ends the stream.
        EXPECT_EQ(recorder.blocks, (std::vector<int64_t> { 0, 1, 2 }));
        // One progress mark stands against three block messages: the empty block and the end of
        // the stream add none.
        EXPECT_EQ(progress.shown, (std::vector<int64_t> { 1 }));
        std::vector<int16_t> const after = Values(FirstTrack(chosen->sourceProjekt), 2 * 1000, 2 * 8192);
        std::vector<std::vector<int16_t>> const want = Lv2applyAmplifier(1000, 1000 + 8192, "-6");
        int worst = 0;
        for (size_t f = 0; f < 8192; ++f)
            worst = std::max({ worst, std::abs(after[2 * f] - want[0][f]), std::abs(after[2 * f + 1] - want[1][f]) });
        EXPECT_LE(worst, 1);
    }

    TEST_F(OfflinePlugInsTest, EscapeInTheMiddleLeavesTheObjectOnItsSourceAsItWas)
    {
        // Six full blocks, 49152 frames, leave plenty of work after the second, where Escape
        // comes. The object covers the whole sound, so no cut is made.
        int32_t const frames = 6 * kOfflineBlockFrames;
        PlayListEntry* chosen = DropAndChoose(frames, 0, frames);
        ASSERT_NE(chosen, nullptr);
        ProjektInfo* const original = chosen->sourceProjekt;
        std::vector<int16_t> const before = Values(FirstTrack(original), 0, 2 * int64_t(frames));
        progress.escapeAt = 2;
        AnswerEditor([](CDirectEdDlg& editor) { InsertAmplifier(editor, -6.0f); });
        // A pass stopped by the user still counts as a handled command, so the result is true and
        // the object's source has to be checked separately.
        EXPECT_TRUE(DispatchDocumentCommand(*document, kOfflinePlugIns));
        EXPECT_EQ(progress.shown, (std::vector<int64_t> { 1, 2 })) << "the pass ends after the block Escape came in";
        EXPECT_EQ(chosen->sourceProjekt, original);
        EXPECT_EQ(Values(FirstTrack(original), 0, 2 * int64_t(frames)), before);
        int copies = 0;
        for (ListNode* n = FirstNode(&Engine()->waveProjekts); n; n = NextNode(n))
            copies += std::strncmp(AsProjekt(n)->name, "Tone0", 5) == 0;
        EXPECT_EQ(copies, 0) << "the half-processed copy is gone";
    }

    TEST_F(OfflinePlugInsTest, TheNextEditingOpensWithTheLastChainAndAnEmptyChainProcessesNothing)
    {
        PlayListEntry* chosen = DropAndChoose(20000, 0, 20000);
        ASSERT_NE(chosen, nullptr);
        ProjektInfo* const original = chosen->sourceProjekt;
        // Built and cancelled: nothing processed, the chain is kept.
        AnswerEditor([](CDirectEdDlg& editor) { InsertAmplifier(editor, -9.5f); }, false);
        EXPECT_TRUE(DispatchDocumentCommand(*document, kOfflinePlugIns));
        EXPECT_EQ(chosen->sourceProjekt, original);
        EXPECT_EQ(TheOfflinePlugIns().graph, nullptr) << "cancel destroys the offline graph";

        // The next editing shows it with its gain; Delete empties it; OK.
        float shownGain = 0;
        QStringList shownEntries;
        AnswerEditor([&](CDirectEdDlg& editor) {
            // The entries are read before Delete is pressed; afterwards the list is empty.
            for (int i = 0; i < editor.ActiveList()->count(); ++i)
                shownEntries << editor.ActiveList()->item(i)->text();
            FilterGraph* graph = TheOfflinePlugIns().graph;
            ASSERT_EQ(NodeCount(graph), 1);
            PInNode* node = graph->nodes[0].get();
            const std::vector<PlugInControlPort>& controls = node->Instance()->Controls();
            for (size_t i = 0; i < controls.size(); ++i)
                if (controls[i].symbol == "gain")
                    shownGain = node->Instance()->ControlValue(i);
            // The key event is meant for the list of active plug-ins, so it gets the focus first,
            // as after a user's click.
            editor.ActiveList()->setFocus();
            QTest::keyClick(editor.ActiveList(), Qt::Key_Delete);
            EXPECT_EQ(editor.ActiveList()->count(), 0);
        });
        EXPECT_TRUE(DispatchDocumentCommand(*document, kOfflinePlugIns));
        ASSERT_EQ(shownEntries.size(), 1);
        int number = 0;
        // Zero means the plug-in was found. `number` is one above the registry index, so an entry
        // at index 1, the first row of the installed list, is reported as 2; hence the `number -
        // 1` below.
        ASSERT_EQ(FindRegisteredPlugIn(PlugInClsidOfUri(testing::kAmpUri), number), 0);
        EXPECT_EQ(shownEntries[0].toStdString(), std::string("    ") + RegisteredPlugInAt(number - 1)->name);
        EXPECT_FLOAT_EQ(shownGain, -9.5f);
        EXPECT_EQ(chosen->sourceProjekt, original) << "OK with an empty chain processes nothing";
    }

} // namespace
} // namespace vistrel
