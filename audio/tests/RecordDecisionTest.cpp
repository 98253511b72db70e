// The capture source choice: Cancel sends nothing and writes nothing; the
// audio button keeps RecMode 8 in the ini file and sends "Record audio";
// the video and DV buttons are shown disabled with their reason.
#include "audio/RecordDecisionDlg.h"
#include "platform/testing/TestPaths.h"

#include "controls/dialogs/DialogRun.h"
#include "engine/services/ShellService.h"
#include "engine/testing/SampleStoreFixture.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace vistrel {
namespace {

    // Stands in for the program's shell and writes down each command, so a test can tell that none
    // was sent.
    class SentCommands final : public ShellService {
    public:
        void SendViewCommand(ProjektInfo* project, int32_t command) override
        {
            sent.push_back({ project, command });
        }
        // In the order sent. The project pointers are compared, never followed.
        std::vector<std::pair<ProjektInfo*, int32_t>> sent;
    };

    // Starts each test without an ini file and with the recording shell registered.
    class RecordDecisionTest : public testing::SampleStoreTest {
    protected:
        void SetUp() override
        {
            SampleStoreTest::SetUp();
            ini = ProgramIniPath().string();
            // A file left over would spoil the check that Cancel writes none. Removing a file that
            // isn't there is no error.
            std::filesystem::remove(ini);
            RegisterShellService(&shell);
        }
        void TearDown() override
        {
            // The shell is a member of this fixture, so its registration must end before it is
            // destroyed.
            RegisterShellService(nullptr);
            // The runner may hold references to locals of the finished test, so it is dropped
            // here.
            SetDialogRunner({});
            std::filesystem::remove(ini);
            SampleStoreTest::TearDown();
        }
        std::string ini;
        SentCommands shell;
    };

    // The controls carry their number as object name. Gives null when there is no such child, and
    // the callers use the result unchecked.
    template <typename T> T* Find(QDialog& dialog, int id) { return dialog.findChild<T*>(QString::number(id)); }

    TEST_F(RecordDecisionTest, CancelSendsAndWritesNothing)
    {
        // The runner takes the place of the modal loop: it shows the dialog, clicks and hands back
        // the result, so the test never waits for a user.
        SetDialogRunner([](QDialog& dialog) {
            dialog.show();
            // 2 is the number of the Cancel button, as IDCANCEL in Win32.
            Find<QAbstractButton>(dialog, 2)->click();
            return dialog.result();
        });
        ChooseCaptureSource(nullptr);
        EXPECT_TRUE(shell.sent.empty());
        EXPECT_FALSE(std::filesystem::exists(ini));
    }

    TEST_F(RecordDecisionTest, AudioSendsRecordAudioAndKeepsTheChoiceWhileVideoIsDisabled)
    {
        // Taken down inside the runner, while the dialog is there to be asked, and compared after
        // it has gone.
        bool videoOff = false;
        std::string tip;
        SetDialogRunner([&](QDialog& dialog) {
            dialog.show();
            auto* video = Find<QAbstractButton>(dialog, kDecisionVideo);
            auto* dv = Find<QAbstractButton>(dialog, kDecisionDv);
            videoOff = !video->isEnabled() && !dv->isEnabled();
            tip = dv->toolTip().toStdString();
            std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
            // Grabbed before the click, which ends the dialog.
            dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/capture-choice.png");
            Find<QAbstractButton>(dialog, kDecisionAudio)->click();
            return dialog.result();
        });
        // A made-up address: it is passed through and compared, so the chooser must not read from
        // it.
        ProjektInfo* const project = reinterpret_cast<ProjektInfo*>(0x1000);
        ChooseCaptureSource(project);
        EXPECT_TRUE(videoOff);
        EXPECT_EQ(tip, "No video capture device on this system");
        // ASSERT, since the next lines index the first entry.
        ASSERT_EQ(shell.sent.size(), 1u);
        EXPECT_EQ(shell.sent[0].first, project);
        EXPECT_EQ(shell.sent[0].second, 33315);
        std::string out;
        // Read back with an outside tool, so the file itself is checked and not the program's own
        // reader. The tool ends its output with a newline.
        EXPECT_EQ(testing::RunProgram({ "crudini", "--get", ini, "AudioVideo Record", "RecMode" }, &out), 0);
        EXPECT_EQ(out, "8\n");
        // The choices are single bits with one command each; 3, two bits at once, is no choice and
        // gives 0.
        for (auto [choice, command] : { std::pair { 1, 33697 }, { 2, 33575 }, { 4, 33533 }, { 8, 33315 }, { 3, 0 } })
            EXPECT_EQ(CaptureCommandOf(choice), command) << choice;
    }

} // namespace
} // namespace vistrel
