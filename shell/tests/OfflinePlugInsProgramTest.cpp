// The offline plug-ins in the whole program: a sox-made stereo sound dropped
// on a slideshow and selected, Effects > "DirectX Plug Ins..." chosen with
// the mouse, swh's amplifier double-clicked into the editor, turned to
// -6 dB and accepted: the object plays a processed copy of its source whose
// samples are lv2apply's on the same sound; the original stays as it was.

#include "AudioEffects/plugins/DirectEdDlg.h"
#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/OfflinePlugIns.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "AudioEffects/plugins/tests/Lv2TestFolder.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/TrackObjects.h"
#include "engine/core/EngineState.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/mainframe/MainToolBar.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramCommandIds.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/SoundObjectSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace vistrel;
using vistrel::testing::DialogAnswers;
using vistrel::testing::DropFiles;
using vistrel::testing::PopupChooser;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::Settle;
using vistrel::testing::SoundObject;
using vistrel::testing::kEffectsButton;

// Reads a WAV of 32-bit floats as 16-bit values by walking its chunks. The format chunk is not
// consulted, so the caller must pass a float file. A file that cannot be opened gives no bytes,
// skips the loop and ends in the recorded failure with an empty result.
std::vector<int16_t> FloatWaveSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // The first chunk header follows the 12-byte RIFF/WAVE header; the bound keeps a full 8-byte
    // id and size readable.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (std::memcmp(&bytes[at], "data", 4) == 0) {
            // The declared size is cut to the bytes really present, so the copy loop stays inside
            // the buffer.
            size = uint32_t(std::min<size_t>(size, bytes.size() - at - 8));
            std::vector<int16_t> samples(size / 4);
            for (size_t i = 0; i < samples.size(); ++i) {
                float value = 0;
                std::memcpy(&value, &bytes[at + 8 + 4 * i], 4);
                // Full scale is 32768: 0.5 becomes 16384, while 1.0 would give 32768 and is
                // clamped to 32767 before the narrowing.
                samples[i] = int16_t(std::clamp(std::nearbyint(value * 32768.0f), -32768.0f, 32767.0f));
            }
            return samples;
        }
        // Chunks are padded to an even length: one of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << "no data chunk in " << path;
    return {};
}

// The count is in single values over all channels, so a stereo caller passes twice its frames and
// gets them interleaved. A short read fails the expectation but still returns a vector of full
// length.
std::vector<int16_t> TrackValues(SampleInfo* track, int64_t count)
{
    std::vector<int16_t> values(static_cast<size_t>(count));
    VPointer* p = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
    EXPECT_EQ(ReadShortSamples(p, values.data(), count), count);
    DeleteVPointer(p, __FILE__, __LINE__);
    return values;
}

TEST(OfflinePlugInsProgram, TheEffectsMenusPlugInEditorAppliesTheAmplifierAsLv2applyDoes)
{
    ProgramHome home;
    vistrel::testing::Lv2TestFolder folder;
    std::filesystem::create_directories(home.Path() / "Music");
    std::string const wave = (home.Path() / "Music" / "Voice.wav").string();
    // Each channel gets its own tone, so swapped or mixed channels would show up in the
    // comparison. Half a second at 44100 Hz is 22050 frames.
    ASSERT_EQ(RunProgram({ "sox", "-r", "44100", "-n", "-c", "2", "-b", "16", wave, "synth", "0.5", "sine", "440",
                  "sine", "1250", "gain", "-1" }),
        0);
    std::vector<std::vector<int16_t>> want;
    for (int channel : { 1, 2 }) {
        std::string const part = (home.Path() / ("part" + std::to_string(channel) + ".wav")).string();
        std::string const out = (home.Path() / ("amp" + std::to_string(channel) + ".wav")).string();
        // Splits off one channel as float, with -D keeping sox from adding dither that would blur
        // the comparison.
        ASSERT_EQ(RunProgram({ "sox", "-D", wave, "-e", "floating-point", "-b", "32", part, "remix",
                      std::to_string(channel) }),
            0);
        // The timeout turns a hanging lv2apply into a non-zero exit and thus a failed assertion.
        ASSERT_EQ(RunProgram({ "timeout", "120", "lv2apply", "-i", part, "-o", out, "-c", "gain", "-6",
                      vistrel::testing::kAmpUri }),
            0);
        want.push_back(FloatWaveSamples(out));
    }
    ui::ScriptedRequesters requesters;
    // A failed ASSERT inside the lambda leaves only the lambda; the checks after the run still
    // execute.
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { wave }));
        Settle();
        PlayListEntry* sound = SoundObject(project);
        ASSERT_NE(sound, nullptr);
        TrackObjectOperation(FindTrackOfEntry(sound), sound->start, sound->end, TrackOperation::SelectOverlapping);
        // The source and its samples are kept from before the edit, to prove later that the object
        // got a new source and the old one did not change.
        ProjektInfo* const original = sound->sourceProjekt;
        int64_t const frames = original->length;
        std::vector<int16_t> const before = TrackValues(FirstTrack(original), 2 * frames);

        DialogAnswers answers;
        // Queued before the menu is opened, because the dialog is answered while the command runs.
        // The lambda returns an int, so it uses EXPECT with explicit returns; ASSERT needs a void
        // function.
        answers.Add([](QDialog& dialog) {
            auto* editor = dynamic_cast<CDirectEdDlg*>(&dialog);
            EXPECT_NE(editor, nullptr);
            if (!editor)
                return int(QDialog::Rejected);
            QListWidget* list = editor->InstalledList();
            // Registered plug-ins count from 1 and list rows from 0, so row 0 is plug-in 1.
            int row = -1;
            for (int i = 0; i < list->count(); ++i)
                if (RegisteredPlugInAt(i + 1)->uri == vistrel::testing::kAmpUri)
                    row = i;
            EXPECT_GE(row, 0);
            if (row < 0)
                return int(QDialog::Rejected);
            // The row is scrolled into view first, since the click point is taken in viewport
            // coordinates and must lie in the visible part.
            list->scrollToItem(list->item(row));
            QPoint const at = list->visualItemRect(list->item(row)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            FilterGraph* graph = TheOfflinePlugIns().graph;
            EXPECT_EQ(NodeCount(graph), 1);
            // Guards the access to the first node when the double-click added none.
            if (NodeCount(graph) == 1) {
                PInNode* node = graph->nodes[0].get();
                // The control is found by its symbol, not a fixed index, and gets the same -6 that
                // lv2apply was given.
                const std::vector<PlugInControlPort>& controls = node->Instance()->Controls();
                for (size_t i = 0; i < controls.size(); ++i)
                    if (controls[i].symbol == "gain")
                        node->SetControlValue(i, -6.0f);
            }
            QTest::mouseClick(editor->findChild<QPushButton*>("1"), Qt::LeftButton);
            // Hands back the result the button click left in the dialog, so the answer is the
            // editor's own.
            return editor->result();
        });
        // The Effects button's command opens its menu; the item is clicked.
        {
            // The chooser must exist before the command that opens the popup. If the item is not
            // chosen, the failure lists the entries seen.
            PopupChooser chooser({ "DirectX Plug Ins..." });
            RouteMainCommand(frame, kEffectsButton, 0);
            QCoreApplication::processEvents();
            EXPECT_TRUE(chooser.Chosen()) << chooser.Seen().join("\n").toStdString();
        }
        Settle();
        EXPECT_EQ(answers.Answered(), 1);
        // The object is looked up afresh after the edit; its source must now differ from the
        // original.
        sound = SoundObject(project);
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(sound->sourceProjekt, original);
        std::vector<int16_t> const after = TrackValues(FirstTrack(sound->sourceProjekt), 2 * frames);
        ASSERT_EQ(want[0].size(), size_t(frames));
        int worst = 0;
        // The program's samples are interleaved, the expected ones split by channel: frame 3 on
        // the right is after[7] against want[1][3].
        for (int64_t f = 0; f < frames; ++f)
            for (int c = 0; c < 2; ++c)
                worst = std::max(worst, std::abs(after[size_t(2 * f + c)] - want[size_t(c)][size_t(f)]));
        // One 16-bit step of difference is allowed for rounding; the original below must match
        // exactly.
        EXPECT_LE(worst, 1);
        EXPECT_EQ(TrackValues(FirstTrack(original), 2 * frames), before);
        // The change counts are cleared as the last step, before the program ends; a request shown
        // at any point in the run is reported as a failure below.
        project->changeCounter = 0;
        if (sound->sourceProjekt)
            sound->sourceProjekt->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
