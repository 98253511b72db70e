// The outside editor's pieces: why a start fails, told by real files (a
// missing program, a file standing as a folder, a file without the right to
// run, a folder, a text that is no program), the message of a failure, the
// source swap in every slideshow with the tracks' user counts, and the path
// dialog with its file dialog and a screenshot.

#include "tempo/ExternalEditor.h"

#include "controls/tool/tests/ToolTestSupport.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/Tracks.h"
#include "engine/testing/FakeSlideshow.h"
#include "engine/testing/WaveFileFixture.h"
#include "platform/ui/ScriptedRequesters.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vistrel {
namespace {

    namespace fs = std::filesystem;

    // Creates or overwrites a file. The temporary stream is destroyed at the end of its statement,
    // so the text is flushed and the file closed before the permissions change and before a caller
    // tries to run it. The permissions replace the old ones rather than adding to them.
    void WriteFile(const fs::path& path, const std::string& text, fs::perms perms)
    {
        std::ofstream(path) << text;
        fs::permissions(path, perms);
    }

    TEST(ExternalEditorLaunch, EachReasonGivesItsCode)
    {
        testing::ProgramHome home;
        fs::path const dir = home.Path();
        // Each file fails for a single reason: `locked.sh` is a valid script without the right to
        // run, while `notes` has that right but no `#!` line. `plain.txt` serves as a path
        // component, so that `plain.txt/editor` asks for a program inside a regular file.
        WriteFile(dir / "plain.txt", "no program\n", fs::perms::owner_read | fs::perms::owner_write);
        WriteFile(dir / "locked.sh", "#!/bin/sh\nexit 0\n", fs::perms::owner_read | fs::perms::owner_write);
        WriteFile(dir / "notes", "just words\n", fs::perms::owner_all);
        WriteFile(dir / "editor.sh", "#!/bin/sh\nexit 0\n", fs::perms::owner_all);
        fs::create_directories(dir / "folder");
        struct Case {
            std::string program;
            int32_t code;
        };
        // An empty name, a missing full path and a bare name not found all give 2. The picture is
        // never created, so the codes depend on the program alone.
        for (Case const& c :
            { Case { "", 2 }, Case { (dir / "missing").string(), 2 }, Case { "no-such-program-anywhere", 2 },
                Case { (dir / "plain.txt" / "editor").string(), 3 }, Case { (dir / "locked.sh").string(), 5 },
                Case { (dir / "folder").string(), 5 }, Case { (dir / "notes").string(), 11 } })
            EXPECT_EQ(LaunchExternalEditor(c.program, (dir / "picture.jpg").string()), c.code) << c.program;
        // A successful start must lie strictly above `kLaunchSucceeded`; a result equal to it
        // fails here.
        EXPECT_GT(LaunchExternalEditor((dir / "editor.sh").string(), (dir / "picture.jpg").string()),
            kLaunchSucceeded);
        EXPECT_GT(LaunchExternalEditor("true", "x"), kLaunchSucceeded) << "a bare name is looked up in PATH";
    }

    TEST(ExternalEditorLaunch, AFailureShowsTheCommandLineAndTheReason)
    {
        EXPECT_EQ(LaunchErrorText(2), "File not found");
        EXPECT_EQ(LaunchErrorText(3), "Path not found");
        // `rfind` with position 0 matches at the start only, so more text may follow this
        // sentence.
        EXPECT_EQ(LaunchErrorText(11).rfind("Executable file was invalid.", 0), 0u);
        EXPECT_EQ(LaunchErrorText(21), "Application requires Microsoft Windows 32-bit extensions.");
        // For 7 only the number has to appear in the message; the wording is left open.
        EXPECT_NE(LaunchErrorText(7).find("7"), std::string::npos);

        ui::ScriptedRequesters requesters;
        // 33 counts as success, so the one recorded message, at index 0, must come from the second
        // call with code 2.
        ReportWinExecError(33, "\"ed\" \"a.jpg\"");
        ReportWinExecError(2, "\"/opt/ed\" \"a.jpg\"");
        ASSERT_EQ(requesters.Shown().size(), 1u) << "a success shows nothing";
        EXPECT_EQ(requesters.Shown()[0].text, "\"/opt/ed\" \"a.jpg\"\nFile not found");
    }

    class ExternalEditorSwap : public testing::WaveFileTest { };

    TEST_F(ExternalEditorSwap, EveryObjectOfEverySlideshowTakesTheNewSource)
    {
        // The lengths differ so that a taken-over end shows: an object on the old source ends at
        // 1000, after the swap at 3000.
        ProjektInfo* old = MemoryProjekt(1000, 16, true, 2);
        ProjektInfo* fresh = MemoryProjekt(3000, 16, true, 1);
        ProjektInfo* other = MemoryProjekt(500, 16, true);
        ASSERT_TRUE(old && fresh && other);
        testing::FakeSlideshow first(1);
        testing::FakeSlideshow second(2);
        // Sets up an object as a user of its track: the lock adds one to `si_Users`, which the
        // swap has to move along with the pointer.
        auto place = [](PlayListEntry* object, ProjektInfo* source, int track) {
            object->sourceProjekt = source;
            object->sourceTrack = Track(source, track);
            object->sourceEnd = source->length;
            LockSample(object->sourceTrack);
        };
        PlayListEntry* a = first.AddObject(0, 0, 1000);
        PlayListEntry* b = second.AddObject(1, 0, 1000);
        PlayListEntry* c = second.AddObject(0, 0, 1000);
        PlayListEntry* d = second.AddObject(0, 2000, 2500);
        place(a, old, 0);
        place(b, old, 0);
        place(c, old, 1); // the new source has no second track
        place(d, other, 0);
        // Before this call track 0 of the old source has two users (a and b) and track 1 has one
        // (c).
        ReplaceSourceInObjects(old, fresh);
        for (PlayListEntry* o : { a, b }) {
            EXPECT_EQ(o->sourceProjekt, fresh);
            EXPECT_EQ(o->sourceTrack, Track(fresh, 0));
            EXPECT_EQ(o->sourceEnd, 3000);
            EXPECT_TRUE(o->flags & kEntryChanged);
        }
        EXPECT_EQ(c->sourceProjekt, fresh);
        // The object now names the new source but still points at a track of the old one, so that
        // track has to keep its user.
        EXPECT_EQ(c->sourceTrack, Track(old, 1)) << "no pair for the second track";
        EXPECT_EQ(d->sourceProjekt, other);
        EXPECT_FALSE(d->flags & kEntryChanged);
        // Both locks of a and b have moved: the old track goes from 2 to 0, the new one from 0 to
        // 2, and c still holds the old second track.
        EXPECT_EQ(Track(fresh, 0)->si_Users, 2);
        EXPECT_EQ(Track(old, 0)->si_Users, 0);
        EXPECT_EQ(Track(old, 1)->si_Users, 1);
    }

    TEST(ExternalEditorDialog, TheQuestionMarkPicksTheProgram)
    {
        // Declared before the dialog, so the skin and the requesters outlive it.
        testing::ToolSkinHome skin;
        ui::ScriptedRequesters requesters;
        CForge dialog("/usr/bin/gimp");
        EXPECT_EQ(dialog.Edit()->objectName(), "101");
        EXPECT_EQ(dialog.Path(), "/usr/bin/gimp");
        // The answer must be queued before `Browse` asks for it.
        requesters.QueueFileDialogAnswer({ true, { "/opt/paint/bin/paint" }, 0 });
        dialog.Browse();
        EXPECT_EQ(dialog.Path(), "/opt/paint/bin/paint");
        ASSERT_EQ(requesters.Shown().size(), 1u);
        // The file dialog is recorded by its title, and the trailing space is part of the exact
        // comparison.
        EXPECT_EQ(requesters.Shown()[0].text, "Select path for external program ");
        dialog.show();
        testing::SaveScreenshot(dialog, "ExternalEditorPath.png");
    }

} // namespace
} // namespace vistrel
