// The plug-in editor dialog offscreen with real LV2 plug-ins: a
// double-click inserts, Delete removes the selected active plug-in, M mutes
// and S solos it (a buffer pushed through the chain shows it), the chain is
// copied to another editor with its control values, hiding a plug-in takes
// it off the installed list and writes it into the ini file; the set-up
// dialog sets the host's switches. Screenshots of both dialogs.

#include "AudioEffects/plugins/DirectEdDlg.h"
#include "AudioEffects/plugins/DirectEdSetup.h"
#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/GraphSource.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "AudioEffects/plugins/PlugInProperties.h"
#include "AudioEffects/plugins/tests/Lv2TestFolder.h"
#include "controls/dialogs/DialogRun.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/Profile.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace vistrel {
namespace {

    // Drives the plug-in editor with synthetic clicks and keys, then checks the graph's nodes, the
    // list labels and the sound pushed through the chain. The fixture starts the host, creates a
    // graph and opens an editor on the address of the graph pointer, so dialog and test see the
    // same chain. Insertions go through the installed list, and the helpers find the new node by
    // the row the editor leaves selected. The host's switches and the ini file outlive a test, so
    // the tests that change them put them back at their end.
    class PlugInEditorTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // The host is started before the editor is built because the installed list is matched
            // against the host's registered plug-ins. The test folder, being a member, already
            // exists by then.
            InitPlugInHost();
            CreatePlugInGraph(&graph, nullptr, kGraphRealtime, kGraphMaster);
            ASSERT_NE(graph, nullptr);
            editor = std::make_unique<CDirectEdDlg>(nullptr, &graph);
            editor->show();
        }
        void TearDown() override
        {
            // The editor goes first, since it was given the address of `graph`. Clearing the
            // dialog runner afterwards drops a lambda that captured a finished test's locals by
            // reference.
            editor.reset();
            DestroyPlugInGraph(&graph, true);
            SetDialogRunner({});
        }

        // Rows count from 0 and registered plug-ins from 1, so row 0 is compared with
        // RegisteredPlugInAt(1). This holds only while the list keeps the registry's order.
        // Returns -1 when the URI is not registered, which callers check before clicking.
        static int Row(QListWidget* list, const std::string& uri)
        {
            for (int i = 0; i < list->count(); ++i)
                if (RegisteredPlugInAt(i + 1)->uri == uri)
                    return i;
            return -1;
        }

        static void DoubleClick(QListWidget* list, int row)
        {
            // The item rectangle is in viewport coordinates, so an item scrolled out of view would
            // put the click outside the visible list. Scrolling has to come before the rectangle
            // is read.
            list->scrollToItem(list->item(row));
            QPoint const at = list->visualItemRect(list->item(row)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        }

        // Inserts the amplifier behind the selected active entry and sets its gain.
        void InsertAmplifier(CDirectEdDlg& dialog, FilterGraph* target, float gain)
        {
            int const row = Row(dialog.InstalledList(), testing::kAmpUri);
            ASSERT_GE(row, 0);
            int const before = NodeCount(target);
            DoubleClick(dialog.InstalledList(), row);
            ASSERT_EQ(NodeCount(target), before + 1);
            // The node index is the active list's current row: this relies on the editor selecting
            // what it has just inserted and on rows and nodes sharing one order.
            PInNode* node = target->nodes[size_t(dialog.ActiveList()->currentRow())].get();
            ClosePlugInProperties(node);
            SetGain(node, gain);
        }

        // Looks the port up by its symbol, so the order of the plug-in's controls does not matter.
        // ASSERT macros cannot be used in a function that returns a value, hence the recorded
        // failure and the fallback index 0.
        static size_t GainControl(PInNode* node)
        {
            const std::vector<PlugInControlPort>& controls = node->Instance()->Controls();
            for (size_t i = 0; i < controls.size(); ++i)
                if (controls[i].symbol == "gain")
                    return i;
            ADD_FAILURE() << "no gain control";
            return 0;
        }
        static void SetGain(PInNode* node, float gain) { node->SetControlValue(GainControl(node), gain); }
        static float Gain(PInNode* node) { return node->Instance()->ControlValue(GainControl(node)); }

        // The factor the chain gives a steady stereo buffer (after the primer).
        double PushedFactor()
        {
            // 2 * 1024 values are 1024 stereo frames, and the push takes the size in bytes: 2048 *
            // 2 = 4096. The buffer is changed in place. Value 1000 is the left sample of frame
            // 500, away from the buffer's start; at -6 dB it is about 4009, giving 0.501.
            std::vector<int16_t> buffer(2 * 1024, 8000);
            RunPlugInGraph(graph);
            EXPECT_EQ(PushPlugInGraph(graph, buffer.data(), int(buffer.size() * 2)), 0);
            StopPlugInGraph(graph);
            return buffer[1000] / 8000.0;
        }

        // The texts include the mute prefix, so comparing two lists compares names, order and mute
        // marks together.
        static QStringList Labels(QListWidget* list)
        {
            QStringList labels;
            for (int i = 0; i < list->count(); ++i)
                labels << list->item(i)->text();
            return labels;
        }

        // Members are destroyed in reverse order, so the plug-in folder outlives the editor
        // declared after it.
        testing::Lv2TestFolder folder;
        FilterGraph* graph = nullptr;
        std::unique_ptr<CDirectEdDlg> editor;
    };

    TEST_F(PlugInEditorTest, KeysDeleteMuteAndSoloActOnTheSelectedPlugInAndThePushedSoundShowsIt)
    {
        QListWidget* active = editor->ActiveList();
        // Nothing selected: the first one goes in front; then behind the selected one.
        InsertAmplifier(*editor, graph, -6.0f);
        InsertAmplifier(*editor, graph, -12.0f);
        InsertAmplifier(*editor, graph, 0.0f);
        ASSERT_EQ(active->count(), 3);
        EXPECT_EQ(active->currentRow(), 2) << "the last entry is selected after an insertion";
        // Gains in series add in decibels: -6 - 12 + 0 = -18 dB, a factor of about 0.126. The
        // tolerance of 0.002 is 16 steps of the 8000 sample value.
        EXPECT_NEAR(PushedFactor(), std::pow(10.0, -18.0 / 20.0), 0.002);

        // Delete removes the selected (last) one and selects the new last.
        active->setFocus();
        QTest::keyClick(active, Qt::Key_Delete);
        ASSERT_EQ(NodeCount(graph), 2);
        EXPECT_EQ(active->count(), 2);
        EXPECT_EQ(active->currentRow(), 1);
        EXPECT_FLOAT_EQ(Gain(graph->nodes[1].get()), -12.0f);

        // M mutes the -12 dB one: its label says so, and the sound is -6 dB.
        QTest::keyClick(active, Qt::Key_M);
        EXPECT_EQ(graph->nodes[1]->mode, kPlugInMuted);
        EXPECT_TRUE(active->item(1)->text().startsWith("M "));
        EXPECT_TRUE(active->item(0)->text().startsWith("    "));
        // -6 dB is a factor of 0.5012, so 0.5 lies within the tolerance.
        EXPECT_NEAR(PushedFactor(), 0.5, 0.002);
        QTest::keyClick(active, Qt::Key_M);
        EXPECT_EQ(graph->nodes[1]->mode, kPlugInOn);

        // S solos it: the -6 dB one is muted, the sound is -12 dB; S again ends the solo.
        QTest::keyClick(active, Qt::Key_S);
        // Solo is expressed through the modes of the other nodes: they become muted, and the
        // second S has to turn them on again.
        EXPECT_EQ(graph->nodes[1]->mode, kPlugInSolo);
        EXPECT_EQ(graph->nodes[0]->mode, kPlugInMuted);
        EXPECT_TRUE(active->item(0)->text().startsWith("M "));
        EXPECT_NEAR(PushedFactor(), std::pow(10.0, -12.0 / 20.0), 0.002);
        QTest::keyClick(active, Qt::Key_S);
        EXPECT_EQ(graph->nodes[0]->mode, kPlugInOn);
        EXPECT_NEAR(PushedFactor(), std::pow(10.0, -18.0 / 20.0), 0.002);

        // Deleting the only entry leaves none selected.
        QTest::keyClick(active, Qt::Key_Delete);
        QTest::keyClick(active, Qt::Key_Delete);
        EXPECT_EQ(NodeCount(graph), 0);
        EXPECT_EQ(active->count(), 0);
        // One Delete more than there are entries: with an empty list the key must change nothing.
        QTest::keyClick(active, Qt::Key_Delete);
        EXPECT_EQ(NodeCount(graph), 0);
    }

    TEST_F(PlugInEditorTest, CopyAndPasteCarryTheChainWithItsControlValuesToAnotherEditor)
    {
        InsertAmplifier(*editor, graph, -7.5f);
        InsertAmplifier(*editor, graph, 3.0f);
        // The last insertion is still selected, so this mutes the 3 dB node, which is checked as
        // node 1 after the paste.
        QTest::keyClick(editor->ActiveList(), Qt::Key_M);
        // The dialog's buttons are found by object name, which is the control number written in
        // decimal.
        auto* paste = editor->findChild<QPushButton*>(QString::number(kDirectEdPasteButton));
        ASSERT_NE(paste, nullptr);
        EXPECT_FALSE(paste->isEnabled()) << "nothing copied yet";

        FilterGraph* other = nullptr;
        CreatePlugInGraph(&other, nullptr, kGraphRealtime, kGraphMaster);
        CDirectEdDlg second(nullptr, &other);
        second.show();
        auto* secondPaste = second.findChild<QPushButton*>(QString::number(kDirectEdPasteButton));
        EXPECT_FALSE(secondPaste->isEnabled());
        InsertAmplifier(second, other, -20.0f); // replaced by the paste

        QTest::mouseClick(editor->findChild<QPushButton*>(QString::number(kDirectEdCopyButton)), Qt::LeftButton);
        EXPECT_TRUE(paste->isEnabled());
        EXPECT_TRUE(secondPaste->isEnabled()) << "every open editor follows the clipboard";
        QTest::mouseClick(secondPaste, Qt::LeftButton);
        // Two nodes, not three, show that the paste replaced the chain instead of appending to it.
        ASSERT_EQ(NodeCount(other), 2);
        EXPECT_FLOAT_EQ(Gain(other->nodes[0].get()), -7.5f);
        EXPECT_FLOAT_EQ(Gain(other->nodes[1].get()), 3.0f);
        EXPECT_EQ(other->nodes[1]->mode, kPlugInMuted);
        EXPECT_EQ(Labels(second.ActiveList()), Labels(editor->ActiveList()));

        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(second.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/plug-in-editor.png"));
        for (auto& node : other->nodes)
            ClosePlugInProperties(node.get());
        DestroyPlugInGraph(&other, true);
    }

    TEST_F(PlugInEditorTest, HidingAPlugInTakesItOffTheListAndWritesItIntoTheIniFile)
    {
        QListWidget* installed = editor->InstalledList();
        int const row = Row(installed, testing::kOverdriveUri);
        ASSERT_GE(row, 0);
        // Copied now, because the row is gone after the hiding and the name is still needed for
        // the list search and as the ini key.
        std::string const name = RegisteredPlugInAt(row + 1)->name;
        int const count = installed->count();
        ui::ScriptedRequesters requesters;
        installed->setFocus();
        installed->setCurrentRow(row);
        // Answers are button indexes in the order checked below, 0 for "Continue" and 1 for
        // "Cancel". The cancelled attempt must leave the count as it was.
        requesters.QueueChoiceAnswer(1); // "Cancel"
        QTest::keyClick(installed, Qt::Key_Delete);
        EXPECT_EQ(installed->count(), count);
        requesters.QueueChoiceAnswer(0); // "Continue"
        QTest::keyClick(installed, Qt::Key_Delete);
        ASSERT_EQ(requesters.Shown().size(), 2u);
        EXPECT_EQ(requesters.Shown()[1].buttons, (std::vector<std::string> { "Continue", "Cancel" }));
        EXPECT_EQ(installed->count(), count - 1);
        EXPECT_TRUE(installed->findItems(QString::fromStdString(name), Qt::MatchExactly).isEmpty());
        std::string const ini = ProgramIniPath().string();
        // The default of 0 makes a missing entry differ from the 1 written for a hidden plug-in.
        EXPECT_EQ(win::GetPrivateProfileInt("DirectX", name.c_str(), 0, ini.c_str()), 1u);
        // Later scans leave it out too.
        ExitPlugInHost();
        InitPlugInHost();
        int number = 0;
        // A result other than 0 means the plug-in was not found.
        EXPECT_NE(FindRegisteredPlugIn(PlugInClsidOfUri(testing::kOverdriveUri), number), 0);
        // A null value deletes the key, so the plug-in is not left hidden for later runs.
        win::WritePrivateProfileString("DirectX", name.c_str(), nullptr, ini.c_str());
    }

    TEST_F(PlugInEditorTest, SetupSetsTheObjectStartAndLoggingSwitches)
    {
        SetImmObjectStart(0);
        SetPlugInLogging(0);
        bool shot = false;
        // The runner takes the place of the dialog's own modal loop: it operates the dialog and
        // hands back its result. It captures `shot` by reference and is called during the click on
        // the set-up button below.
        SetDialogRunner([&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle().toStdString(), "DirectX Setup");
            auto* log = dialog.findChild<QCheckBox*>(QString::number(kSetupLogfileCheck));
            auto* start = dialog.findChild<QCheckBox*>(QString::number(kSetupImmObjectStartCheck));
            EXPECT_FALSE(log->isChecked());
            EXPECT_FALSE(start->isChecked());
            dialog.show();
            // The click lands near the left edge at mid-height, because a check box reacts only on
            // its indicator and label, and its centre may lie beyond both.
            QTest::mouseClick(start, Qt::LeftButton, {}, QPoint(6, start->height() / 2));
            QTest::mouseClick(log, Qt::LeftButton, {}, QPoint(6, log->height() / 2));
            EXPECT_TRUE(log->isChecked());
            EXPECT_TRUE(start->isChecked());
            std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
            shot = dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/plug-in-setup.png");
            QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
            return dialog.result();
        });
        QTest::mouseClick(editor->findChild<QPushButton*>(QString::number(kDirectEdSetupButton)), Qt::LeftButton);
        // Also proves that the runner was called at all; without it the checks inside the lambda
        // would be skipped silently.
        EXPECT_TRUE(shot);
        EXPECT_EQ(GetImmObjectStart(), 1);
        EXPECT_EQ(GetPlugInLogging(), 1);
        SetPlugInLogging(0);
        SetImmObjectStart(0);
    }

} // namespace
} // namespace vistrel
