// The slideshow's text file, the level popup and the lock options.

#include "controls/dialogs/DialogControls.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/dialogs/ObjectDialogs.h"
#include "editing/ObjectProcessing.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/testing/TestMain.h"
#include "controls/tests/DialogRunnerScope.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace vistrel {
namespace {

using vistrel::testing::DialogRunnerScope;

// Builds the project in memory only. The path of the attached text is derived from folder and
// name, so Holiday.DSQ leads to Holiday.ASC in the same folder. The flags are not set here, and
// the cancel test relies on them starting at 0.
std::unique_ptr<ProjektInfo> Slideshow(const std::filesystem::path& folder)
{
    auto project = std::make_unique<ProjektInfo>();
    std::strcpy(project->folder, folder.c_str());
    std::strcpy(project->name, "Holiday.DSQ");
    project->kind = kProjektSlideshow;
    return project;
}

// Reads in binary mode so that the closing zero byte and the line ends arrive unchanged. A missing
// file gives an empty string.
std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

TEST(AttachedText, AWholeTextIsWrittenWithItsClosingZeroAndReadBackWhole)
{
    testing::TempDir dir;
    auto project = Slideshow(dir.Path());
    std::filesystem::path const file = dir / "Holiday.ASC";
    EXPECT_EQ(CHelp::TextFilePath(project.get()), file.string());
    // Line breaks stand at positions 0, 71, 142 and so on, so the text also begins with an empty
    // line. With the closing zero its 32000 characters make a file of 32001 bytes.
    std::string text(32000, 'x');
    for (size_t i = 0; i < text.size(); i += 71)
        text[i] = '\n';
    {
        // The surrounding block ends this runner before the second one is set up for the same
        // dialog.
        DialogRunnerScope runner([&](QDialog& shown) {
            auto& dialog = dynamic_cast<CHelp&>(shown);
            dialog.show();
            EXPECT_TRUE(dialog.Edit()->toPlainText().isEmpty()) << "no file yet";
            dialog.Edit()->setPlainText(QString::fromStdString(text));
            // Setting the text from code leaves the document marked as unmodified, and OK does not
            // write an unmodified text, as the second half of the test shows. Typing would set the
            // mark by itself.
            dialog.Edit()->document()->setModified(true);
            ControlById<QCheckBox>(dialog, 261)->click();
            ControlById<QPushButton>(dialog, 1)->click();
            return dialog.result();
        });
        EditAttachedText(project.get());
    }
    std::string const bytes = FileBytes(file);
    ASSERT_EQ(bytes.size(), 32001u);
    EXPECT_EQ(bytes.back(), '\0');
    EXPECT_EQ(bytes.substr(0, 32000), text);
    EXPECT_EQ(project->projektFlags & (kProjektShowTextOnLoad | kProjektTextReadOnly), kProjektShowTextOnLoad);

    // Read back whole; the read-only switch takes effect at once; OK
    // without a change leaves the file alone.
    auto const written = std::filesystem::last_write_time(file);
    DialogRunnerScope runner([&](QDialog& shown) {
        auto& dialog = dynamic_cast<CHelp&>(shown);
        dialog.show();
        EXPECT_EQ(dialog.Edit()->toPlainText().toStdString(), text);
        EXPECT_FALSE(dialog.Edit()->isReadOnly());
        ControlById<QCheckBox>(dialog, 262)->click();
        EXPECT_TRUE(dialog.Edit()->isReadOnly());
        ControlById<QPushButton>(dialog, 1)->click();
        return dialog.result();
    });
    EditAttachedText(project.get());
    EXPECT_EQ(std::filesystem::last_write_time(file), written);
    // Box 261 is not touched in the second round, so its flag must have been loaded into the
    // dialog and stored again beside the new one. The switches are saved even though the file is
    // not.
    EXPECT_EQ(project->projektFlags & (kProjektShowTextOnLoad | kProjektTextReadOnly),
        kProjektShowTextOnLoad | kProjektTextReadOnly);
}

TEST(AttachedText, CancelKeepsFileAndSwitches)
{
    testing::TempDir dir;
    auto project = Slideshow(dir.Path());
    {
        std::ofstream out(dir / "Holiday.ASC", std::ios::binary);
        // The length is given because the zero byte belongs to the file; streaming the literal
        // would stop before it. The comparison below passes a length for the same reason.
        out.write("old\0", 4);
    }
    DialogRunnerScope runner([&](QDialog& shown) {
        auto& dialog = dynamic_cast<CHelp&>(shown);
        dialog.show();
        EXPECT_EQ(dialog.Edit()->toPlainText(), QStringLiteral("old"));
        // Both the text and a switch are changed before the dialog is rejected, so saving either
        // one would show up below.
        QTest::keyClicks(dialog.Edit(), "new");
        ControlById<QCheckBox>(dialog, 262)->click();
        dialog.reject();
        return dialog.result();
    });
    EditAttachedText(project.get());
    EXPECT_EQ(FileBytes(dir / "Holiday.ASC"), std::string("old\0", 4));
    EXPECT_EQ(project->projektFlags, 0);
}

TEST(LevelPopup, TheFaderSetsTheLevelFromMinus40To20Decibels)
{
    auto project = Slideshow("/tmp");
    auto object = std::make_unique<PlayListEntry>();
    object->volume = 65535;
    CObjectNoiseDlg popup(project.get(), object.get(), nullptr);
    ASSERT_TRUE(popup.Valid());
    // The fader has 600 steps of 0.1 dB and starts at -40 dB: 400 / 10 - 40 = 0 dB, which is the
    // volume 65535. In the same way 0 gives -40 dB and 600 gives 20 dB.
    EXPECT_EQ(popup.Fader()->value(), 400) << "0 dB";
    popup.Fader()->setValue(0);
    EXPECT_NEAR(GetObjectVolumeDb(object.get()), -40.0, 0.01);
    popup.Fader()->setValue(600);
    EXPECT_NEAR(GetObjectVolumeDb(object.get()), 20.0, 0.01);
    popup.Fader()->setValue(400);
    EXPECT_NEAR(GetObjectVolumeDb(object.get()), 0.0, 0.01);
    // Going to both ends and back restores the exact number, so the conversion loses nothing at 0
    // dB.
    EXPECT_EQ(object->volume, 65535);
    // The box, like the fader, acts on the object at once; no OK button is pressed in between.
    ControlById<QCheckBox>(popup, 977)->click();
    EXPECT_NE(object->flags & 0x20000u, 0u) << "muted";

    // Without an object a slideshow without sounding objects has no
    // reference: no popup.
    EXPECT_EQ(ShowObjectLevelPopup(project.get(), nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(ShowObjectLevelPopup(nullptr, object.get(), nullptr, 0, 0), 0);
}

TEST(LockOptions, EachBoxSetsItsBit)
{
    // The settings are shared by the whole program, so a copy is kept and put back at the end.
    ProgramSettings const saved = Settings();
    for (const LockOption& o : kLockOptions) {
        // A click toggles its box, so all four bits are cleared first; a box that started ticked
        // would be switched off instead.
        Settings().Flags &= ~(0x8000 | 0x10000 | 0x20000 | 0x40000);
        DialogRunnerScope runner([&](QDialog& dialog) {
            dialog.show();
            ControlById<QCheckBox>(dialog, o.control)->click();
            ControlById<QPushButton>(dialog, 1)->click();
            return dialog.result();
        });
        EditLockOptions();
        // Comparing all four bits also shows that a box does not set its neighbours' bits.
        EXPECT_EQ(Settings().Flags & (0x8000 | 0x10000 | 0x20000 | 0x40000), o.bit) << o.control;
    }
    Settings() = saved;
}

} // namespace
} // namespace vistrel
