// The title presets the program ships with: a new program folder's title
// folder is filled with them (a folder of the user's own, or one that holds
// titles already, is left alone); a new title takes "_design1.tpt"; each
// preset loads into a title that renders, and its rich text reads in unrtf.

#include "engine/core/ProgramSettings.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "video/Titles.h"
#include "video/tests/TitleFixture.h"
#include "video/titleeditor/EditTitle.h"
#include "video/titleeditor/VideoTitleDialog.h"
#include "video/titles/ShippedTitles.h"
#include "video/titles/TitlePresetFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace vistrel::testing {
namespace {

namespace fs = std::filesystem;

class ShippedTitles : public TitleFixture {
protected:
    // The base fixture goes first, and the settings are copied whole after it, so the copy already
    // holds the undo switch as TitleFixture left it. Putting the copy back keeps undo off until
    // the fixture object itself is destroyed.
    void SetUp() override
    {
        TitleFixture::SetUp();
        saved = Settings();
        const char* home = std::getenv("VISTREL_HOME");
        // Copied into a string before setenv, since the pointer from getenv may no longer hold
        // once the environment changes. An unset variable is remembered as an empty string.
        savedHome = home ? home : "";
        setenv("VISTREL_HOME", (m_dir / "home").c_str(), 1);
        // A relative path: the first test expects it to resolve to "Titles" inside the program
        // folder, which the line above has just moved under this test's own directory.
        Settings().TitleDirectory = "Titles/";
    }
    void TearDown() override
    {
        Settings() = saved;
        setenv("VISTREL_HOME", savedHome.c_str(), 1);
        TitleFixture::TearDown();
    }

    // A directory is iterated in no promised order, so the paths are sorted to give the contact
    // sheet the same layout on each run. Subfolders are not searched, and a missing folder throws.
    static std::vector<fs::path> Presets(const fs::path& folder)
    {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".tpt")
                out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }

    ProgramSettings saved;
    std::string savedHome;
};

// What unrtf reads of each preset's text.
const std::map<std::string, std::string> kTexts = {
    { "_design1", "Title" },
    { "Caption at the bottom", "Caption" },
    { "Yellow outline", "Summer" },
    { "Blue in depth", "Holiday" },
    { "Quiet serif", "A day by the sea" },
    { "Black on white", "The End" },
    { "Rolling credits", "Photographs" },
    { "News ticker", "Latest pictures from our trip" },
    { "slide", "Subtitle" },
};

TEST_F(ShippedTitles, ANewTitleFolderGetsThePresetsAndEachRendersAsATitle)
{
    ASSERT_FALSE(ShippedTitlesRoot().empty());
    // No fill call is made in this test: asking for the folder has to be enough for the presets to
    // be there when they are looked up and listed.
    fs::path const folder = TitleFolder();
    EXPECT_EQ(folder, ProgramFolder() / "Titles");
    EXPECT_EQ(fs::path(FindDefaultTitleFile(folder.string())).filename(), "_design1.tpt");
    std::vector<fs::path> const presets = Presets(folder);
    // With the lookup by file stem further down, which throws for a name not in kTexts, equal
    // counts mean the folder holds exactly the listed presets. A new preset therefore needs its
    // entry in kTexts.
    ASSERT_EQ(presets.size(), kTexts.size());
    // Two columns of 360 and five rows of 150 give ten cells; the nine presets leave the last one
    // empty. An eleventh preset would need another row here.
    QImage sheet(2 * 360, 5 * 150, QImage::Format_RGB888);
    sheet.fill(QColor(0x1C, 0x1D, 0x20));
    QPainter painter(&sheet);
    int cell = 0;
    for (const fs::path& path : presets) {
        SCOPED_TRACE(path.filename().string());
        CTitlePreset preset;
        std::string error;
        ASSERT_TRUE(ReadTitlePresetFile(path.string(), preset, &error)) << error;
        EXPECT_EQ(preset.version, 21u);
        EXPECT_FALSE(preset.description.empty());
        ASSERT_FALSE(preset.text.empty());
        fs::path const rtf = m_dir / (path.stem().string() + ".rtf");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before unrtf opens the file. Binary mode keeps the preset's bytes unchanged.
        std::ofstream(rtf, std::ios::binary)
            .write(reinterpret_cast<const char*>(preset.text.data()), std::streamsize(preset.text.size()));
        std::string out;
        ASSERT_EQ(RunProgram({ "unrtf", "--text", rtf.string() }, &out), 0);
        EXPECT_NE(out.find(kTexts.at(path.stem().string())), std::string::npos) << out;

        // Five seconds at 44100 samples per second.
        PlayListEntry* title = AddTitle(path.string(), 0, 5 * 44100);
        ASSERT_EQ(LoadTitleFile(title), 1);
        const auto* picture = static_cast<const PackedDIB*>(title->sourceProjekt->picture);
        ASSERT_NE(picture, nullptr);
        QImage const shown = FrameToQImage(picture);
        ASSERT_FALSE(shown.isNull());
        // Letters: some pixel differs from the key colour.
        QRgb const key = preset.keyColour ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        // Looks at every second pixel of every second row and stops at the first one that is not
        // the key colour; one such pixel is enough.
        bool lettered = false;
        for (int y = 0; y < shown.height() && !lettered; y += 2)
            for (int x = 0; x < shown.width() && !lettered; x += 2)
                lettered = shown.pixel(x, y) != key;
        EXPECT_TRUE(lettered);
        // The remainder picks the column and the quotient the row, with a margin of 4 on each
        // side: cell 3 lies in column 1, row 1, so its picture starts at (364, 154).
        QRect const target(cell % 2 * 360 + 4, cell / 2 * 150 + 4, 352, 142);
        painter.drawImage(target, shown.scaled(target.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        ++cell;
    }
    painter.end();
    // Saving an image does not create missing folders, so the path is made first.
    QDir().mkpath(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(sheet.save(QString(VISTREL_SCREENSHOT_DIR) + "/shipped_title_presets.png"));
}

TEST_F(ShippedTitles, TheTitleEditorOffersTheShippedPresets)
{
    PlayListEntry* title = AddTitle((fs::path(TitleFolder()) / "_design1.tpt").string(), 0, 5 * 44100);
    ASSERT_EQ(LoadTitleFile(title), 1);
    CVideoTitle editor(title, m_show);
    auto* presets = editor.findChild<QComboBox*>("799");
    ASSERT_NE(presets, nullptr);
    // findText gives -1 for a text the list does not hold, so any index from 0 up means the preset
    // is offered.
    for (const char* description : { "Title in white with a shadow", "Rolling credits, bottom to top",
             "Ticker from right to left", "Black letters keyed on white" })
        EXPECT_GE(presets->findText(description), 0) << description;
    EXPECT_EQ(presets->currentText(), "Title in white with a shadow") << "the title's own preset is chosen";
    editor.show();
    // Lets the pending layout and paint events run, so that the grabbed picture shows the finished
    // dialog.
    QApplication::processEvents();
    QDir().mkpath(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(editor.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/title_editor_presets.png"));
}

TEST_F(ShippedTitles, AFolderOfTheUsersOwnIsNeverFilled)
{
    fs::path const mine = m_dir / "MyTitles";
    fs::create_directories(mine);
    // The folder is empty, so only its place, outside the program folder, can be the reason for
    // not filling it.
    Settings().TitleDirectory = mine.string() + "/";
    EXPECT_FALSE(FillTitleFolder());
    // Called for its side effect: asking for the folder must not fill it either.
    TitleFolder();
    EXPECT_TRUE(fs::is_empty(mine));
}

TEST_F(ShippedTitles, ATitleFolderThatHoldsTitlesKeepsWhatItHas)
{
    // The reverse case: the program's own folder, but with a title in it. One file is enough to
    // stop the filling, and without "_design1.tpt" the user's file becomes the default.
    fs::path const folder = ProgramFolder() / "Titles";
    fs::create_directories(folder);
    std::ofstream(folder / "mine.rtf") << "{\\rtf1 Mine\\par}";
    EXPECT_FALSE(FillTitleFolder());
    EXPECT_EQ(FindDefaultTitleFile(TitleFolder()), (folder / "mine.rtf").string());
}

} // namespace
} // namespace vistrel::testing
