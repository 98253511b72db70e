/*
 * Checks what message boxes, button questions and file dialogs show, and what they hand back to
 * the caller. Apart from the two tests that register their own ControlsService, each test creates
 * a ScriptedRequesters, queues an answer if it needs one, makes the call, and then reads the
 * recorded request from Shown(). The answer has to be queued before the call, because the call
 * returns with it. Shell and controls services are registered globally, so a test that registers
 * one also takes it out again before the object dies. Several tests share message ids: 4711 has no
 * text in the table, while 1800, 1840, 1852 and 1855 have one.
 */
#include "engine/core/Messages.h"

#include "engine/services/ControlsService.h"
#include "engine/services/ShellService.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    // Records what the engine asks of the shell, registered for one test.
    class RecordingShell : public ShellService {
    public:
        // Registration is tied to the object's lifetime, so the shell is reachable from this line
        // to the end of the scope. Two of these must not overlap: the one destroyed first would
        // set the registration to null while the other is still in use.
        RecordingShell() { RegisterShellService(this); }
        ~RecordingShell() override { RegisterShellService(nullptr); }
        void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
        void FocusMainWindow() override { ++focusCount; }
        std::vector<std::string> statusTexts;
        int focusCount = 0;
    };

    TEST(Messages, MissingIdShowsErrorNumberWithOneOkButton)
    {
        RecordingShell shell;
        ui::ScriptedRequesters requesters;
        // Asks for three buttons and an icon on purpose: the MB_OK expected below can then only
        // come from the fallback replacing the caller's type.
        MessageBoxId(4711, ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION);
        // ASSERT rather than EXPECT, because indexing Shown()[0] on an empty list would be
        // undefined.
        ASSERT_EQ(requesters.Shown().size(), 1u);
        const ui::ShownRequest& box = requesters.Shown()[0];
        EXPECT_EQ(box.text, "Error #4711");
        EXPECT_EQ(box.type, ui::MB_OK);
        // The help id stays that of the missing message, although its text and type were replaced.
        EXPECT_EQ(box.helpId, 4711);
        EXPECT_EQ(shell.focusCount, 1);
    }

    TEST(Messages, IdFromTableKeepsBoxTypeHelpContextAndAnswer)
    {
        ui::ScriptedRequesters requesters;
        // Cancel is queued because a box without a queued answer ends with IDOK; only another
        // value shows that the answer is really passed through.
        requesters.QueueBoxAnswer(ui::IDCANCEL);
        EXPECT_EQ(MessageBoxId(1800, ui::MB_OKCANCEL | ui::MB_ICONWARNING), ui::IDCANCEL);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        // MessageBoxId has no argument for the "%s", so the table text appears with the
        // placeholder still in it.
        EXPECT_EQ(requesters.Shown()[0].text, "Cannot open file\n %s\n");
        EXPECT_EQ(requesters.Shown()[0].type, ui::MB_OKCANCEL | ui::MB_ICONWARNING);
        EXPECT_EQ(requesters.Shown()[0].helpId, 1800);
    }

    TEST(Messages, InternalErrorNamesMessageFileAndLineInAStopBox)
    {
        ui::ScriptedRequesters requesters;
        InternalError("No BlockEntry in FreeBlockEntry", "Pools.cpp", 321);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text,
            "Sorry, Internal Error!\n No BlockEntry in FreeBlockEntry\nFile: Pools.cpp\nLine: 321\n");
        EXPECT_EQ(requesters.Shown()[0].type, ui::MB_OK | ui::MB_ICONSTOP);
        EXPECT_EQ(requesters.Shown()[0].helpId, 0);
    }

    // The limit applies to the finished text and not to the message alone, so an overlong message
    // pushes the file and line out of the box.
    TEST(Messages, InternalErrorCutsALongTextTo259Characters)
    {
        ui::ScriptedRequesters requesters;
        std::string const message(400, 'x');
        InternalError(message.c_str(), "Pools.cpp", 1);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        // The heading with its line break and the blank after it takes 24 characters, which leaves
        // 259 - 24 = 235 of the 400 x's and nothing of "File:" or "Line:".
        EXPECT_EQ(requesters.Shown()[0].text, "Sorry, Internal Error!\n " + std::string(259 - 24, 'x'));
    }

    // A box the system cannot show (it answers 0) leaves its trace in the status line.
    struct UnshownBoxCase {
        const char* name;
        // Held as a callable so that the box is raised inside the loop, after the shell and the
        // requesters of that case exist.
        std::function<int()> show;
        const char* status;
    };

    TEST(Messages, BoxThatCannotBeShownLeavesATraceInTheStatusLine)
    {
        // Only MessageBoxText puts its own text in the status line. The other three leave a fixed
        // text, and that includes MessageBoxTextHelp, although it is given "Disk full" as well.
        const UnshownBoxCase cases[] = {
            { "Text", [] { return MessageBoxText("Disk full"); }, "Disk full" },
            { "TextHelp", [] { return MessageBoxTextHelp("Disk full", 1800); },
                "Katastrophe: Kein Speicher" },
            { "Id", [] { return MessageBoxId(1800, ui::MB_OK); }, "Katastrophe: Kein Speicher" },
            { "MissingId", [] { return MessageBoxId(4711, ui::MB_OK); }, "Katastrophe: Kein Speicher" },
        };
        for (const UnshownBoxCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Created anew for each case, so that a status text recorded by one case cannot count
            // for the next.
            RecordingShell shell;
            ui::ScriptedRequesters requesters;
            requesters.QueueBoxAnswer(0);
            EXPECT_EQ(c.show(), 0);
            // Comparing the whole vector also fails when the text is set twice or another one
            // follows it.
            EXPECT_EQ(shell.statusTexts, std::vector<std::string> { c.status });
        }
    }

    TEST(Messages, ShownBoxLeavesTheStatusLineAlone)
    {
        RecordingShell shell;
        ui::ScriptedRequesters requesters;
        // No answer is queued, so the box ends with IDOK, which counts as shown.
        EXPECT_EQ(MessageBoxTextHelp("Disk full", 1840), ui::IDOK);
        EXPECT_EQ(requesters.Shown().at(0).helpId, 1840);
        EXPECT_TRUE(shell.statusTexts.empty());
    }

    // The two-button question counts only its first button as yes; "%1" stands for nothing.
    TEST(Messages, TwoRequesterGivesOneOnlyForTheFirstButton)
    {
        struct Case {
            const char* name;
            int choice;
            int want;
        };
        // Choices are button positions counted from 0, and -1 is a requester closed without a
        // button. Closing therefore gives the same 0 as the second button.
        const Case cases[] = { { "First", 0, 1 }, { "Second", 1, 0 }, { "Closed", -1, 0 } };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            RecordingShell shell;
            ui::ScriptedRequesters requesters;
            requesters.QueueChoiceAnswer(c.choice);
            // 1852 and 1855 are message ids, not button texts; the labels expected below are their
            // entries in the table.
            EXPECT_EQ(TwoRequesterText("Save %1the changes?", 1852, 1855), c.want);
            ASSERT_EQ(requesters.Shown().size(), 1u);
            EXPECT_EQ(requesters.Shown()[0].text, "Save the changes?");
            EXPECT_EQ(requesters.Shown()[0].buttons,
                (std::vector<std::string> { "Load slideshow...", "Import project" }));
            // The default button is a position too, so 0 is the first button, the one that means
            // yes.
            EXPECT_EQ(requesters.Shown()[0].defaultButton, 0);
            EXPECT_EQ(shell.focusCount, 1);
        }
    }

    TEST(Messages, TwoRequesterIdTakesTheQuestionFromTheTable)
    {
        ui::ScriptedRequesters requesters;
        // An unknown id is no failure for a button either: 4711 becomes the label "Error #4711",
        // as it becomes the text of a box. The result 1 comes without a queued choice, so an
        // unanswered question counts as its first button.
        EXPECT_EQ(TwoRequesterId(1840, 1852, 4711), 1);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, "File \n%s\n cannot be deleted!");
        EXPECT_EQ(requesters.Shown()[0].buttons.at(1), "Error #4711");
    }

    // A requester whose "Don't show again" box was ticked ends with 4097: not the first button.
    TEST(Messages, TwoRequesterCountsTickedFirstButtonAsNo)
    {
        // Answers in place of the requester, which is why this test needs no ScriptedRequesters.
        // 4097 is 4096 + 1, so code that masked off the higher bit, or took any nonzero answer as
        // yes, would return 1 here.
        struct TickingControls : ControlsService {
            int TwoReq(const std::string&, const std::string&, const std::string&) override { return 4097; }
        } controls;
        RegisterControlsService(&controls);
        int const answer = TwoRequesterText("Go on?", 1852, 1855);
        // Has to come before the end of the scope, since the registered pointer refers to a local
        // object.
        RegisterControlsService(nullptr);
        EXPECT_EQ(answer, 0);
    }

    TEST(Messages, ThreeRequesterGivesOneTwoOrFive)
    {
        struct Case {
            const char* name;
            int choice;
            int want;
        };
        // The third button gives 5, not 3, and closing gives 2 like the second button, so a caller
        // cannot tell these last two apart.
        const Case cases[]
            = { { "First", 0, 1 }, { "Second", 1, 2 }, { "Third", 2, 5 }, { "Closed", -1, 2 } };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ui::ScriptedRequesters requesters;
            requesters.QueueChoiceAnswer(c.choice);
            EXPECT_EQ(ThreeRequester("Keep the media?", 1852, 1853, 1854), c.want);
            ASSERT_EQ(requesters.Shown().size(), 1u);
            EXPECT_EQ(requesters.Shown()[0].buttons.size(), 3u);
        }
    }

    TEST(Messages, ThreeRequesterLayoutHandsTheLayoutOnlyAboveFourWords)
    {
        // Notes what reaches the service: the word count when a layout pointer arrives, or -1 when
        // the pointer is null. Its fixed answer 5 shows that the service's result is returned
        // unchanged.
        struct RecordingControls : ControlsService {
            int ThreeReq(const std::string&, const std::string&, const std::string&, const std::string&,
                const int32_t* layout, int layoutCount) override
            {
                counts.push_back(layout ? layoutCount : -1);
                return 5;
            }
            std::vector<int> counts;
        } controls;
        RegisterControlsService(&controls);
        int32_t const layout[19] = {};
        EXPECT_EQ(ThreeRequesterLayout("?", 1, 2, 3, layout, 19), 5);
        // The count is still 19, but without a pointer the service must see no layout, hence -1 as
        // the second entry.
        EXPECT_EQ(ThreeRequesterLayout("?", 1, 2, 3, nullptr, 19), 5);
        RegisterControlsService(nullptr);
        EXPECT_EQ(controls.counts, (std::vector<int> { 19, -1 }));
    }

    // The caller does not say whether to open or save; the title id decides it. An id of 0 gives
    // an empty title and an open dialog.
    TEST(Messages, FileDialogByIdOpensOrSavesByTitle)
    {
        struct Case {
            long titleId;
            bool open;
            const char* title;
        };
        const Case cases[] = {
            { 1852, true, "Load slideshow..." },
            { 197, true, "Open title file:" },
            { 0, true, "" },
            { 1860, false, "Save slideshow" },
            { 1840, false, "File \n%s\n cannot be deleted!" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.titleId);
            ui::ScriptedRequesters requesters;
            // Filled beforehand to show that the result is emptied even if the dialog returns 0.
            // No answer is queued here, and an unanswered file dialog counts as cancelled, unlike
            // a message box.
            std::string result = "stale";
            EXPECT_EQ(FileDialogById(result, c.titleId, nullptr, nullptr, 1855, 0), 0);
            EXPECT_EQ(result, "");
            ASSERT_EQ(requesters.Shown().size(), 1u);
            EXPECT_EQ(requesters.Shown()[0].fileDialog.open, c.open);
            EXPECT_EQ(requesters.Shown()[0].fileDialog.title, c.title);
            // The filter is looked up by id as well: 1855 is passed, and its table text arrives as
            // the filter.
            EXPECT_EQ(requesters.Shown()[0].fileDialog.filter, "Import project");
        }
    }

    TEST(Messages, ConfirmedDialogSplitsTheChosenPath)
    {
        ui::ScriptedRequesters requesters;
        requesters.QueueFileDialogAnswer({ true, { "/media/shows/summer.dsq" }, 0 });
        std::string result;
        std::string folder = "/home/me/shows/";
        std::string name = "new.dsq";
        // Folder and name work in both directions: they preset the dialog and are overwritten with
        // the parts of the chosen path. The folder is handed to the dialog without its final
        // slash, yet comes back with one, so it can be joined directly to the name.
        EXPECT_EQ(FileDialogWithFilter(result, 1852, &folder, &name, "Slideshows|*.dsq||", true, 0x1000), 1);
        const ui::FileDialogRequest& asked = requesters.Shown().at(0).fileDialog;
        EXPECT_EQ(asked.folder, "/home/me/shows");
        EXPECT_EQ(asked.fileName, "new.dsq");
        EXPECT_EQ(asked.filter, "Slideshows|*.dsq||");
        EXPECT_EQ(asked.flags, 0x1000u);
        EXPECT_FALSE(asked.multiSelect);
        EXPECT_EQ(result, "/media/shows/summer.dsq");
        EXPECT_EQ(folder, "/media/shows/");
        EXPECT_EQ(name, "summer.dsq");
    }

    // The chosen filter position is kept between calls, also across the two dialog functions used
    // here, so it outlives the dialog that set it.
    TEST(Messages, NextDialogStartsWithTheTypeChosenLast)
    {
        ui::ScriptedRequesters requesters;
        std::string result;
        requesters.QueueFileDialogAnswer({ true, { "/a/b.wav" }, 3 });
        ASSERT_EQ(FileDialogWithFilter(result, 1866, nullptr, nullptr, "A|*.a|B|*.b|C|*.c||", true, 0), 1);
        // Carries position 1 although it is cancelled, so that the 3 expected in the following
        // dialog proves the 1 was ignored.
        requesters.QueueFileDialogAnswer({ false, {}, 1 });
        FileDialogById(result, 304, nullptr, nullptr, 0, 0);
        FileDialogById(result, 304, nullptr, nullptr, 0, 0);
        ASSERT_EQ(requesters.Shown().size(), 3u);
        EXPECT_EQ(requesters.Shown()[1].fileDialog.filterIndex, 3);
        EXPECT_EQ(requesters.Shown()[2].fileDialog.filterIndex, 3); // a cancelled dialog changes nothing
        EXPECT_EQ(RememberedFilterIndex(), 3);
    }

    TEST(Messages, MultiFileDialogAppendsEveryChosenPathInOrder)
    {
        ui::ScriptedRequesters requesters;
        // Starts with one entry to tell appending from replacing: 1 kept path plus 2 chosen ones
        // makes 3.
        std::vector<std::string> list { "/kept.wav" };
        requesters.QueueFileDialogAnswer({ true, { "/x/1.jpg", "/x/2.jpg" }, 0 });
        EXPECT_EQ(MultiFileDialog(&list, "Add pictures", "/x", nullptr, "Pictures|*.jpg||", 0), 1);
        EXPECT_EQ(list, (std::vector<std::string> { "/kept.wav", "/x/1.jpg", "/x/2.jpg" }));
        EXPECT_TRUE(requesters.Shown().at(0).fileDialog.multiSelect);
        EXPECT_EQ(requesters.Shown().at(0).fileDialog.title, "Add pictures");

        requesters.QueueFileDialogAnswer({ false, {}, 0 });
        EXPECT_EQ(MultiFileDialog(&list, "Add pictures", "/x", nullptr, nullptr, 0), 0);
        EXPECT_EQ(list.size(), 3u);
        // A null list is accepted and reported as 0, the same result as a cancelled dialog.
        EXPECT_EQ(MultiFileDialog(nullptr, "Add pictures", "/x", nullptr, nullptr, 0), 0);
    }

} // namespace
} // namespace vistrel
