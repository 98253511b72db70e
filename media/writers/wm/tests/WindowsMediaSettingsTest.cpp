// The Windows Media export settings: the ini section's 29 keys read and
// written back, line breaks stored as "\n", the defaults of absent keys;
// the settings dialog offscreen (the built-in profiles, the attribute
// fields, the hidden switches passing through, "Scripting" never reaching
// its box) and its OK giving the next export its profile and attributes;
// the playlist dialog. Screenshots of both dialogs.

#include "controls/dialogs/DialogRun.h"
#include "media/writers/tests/WriterTestSupport.h"
#include "media/writers/wm/CWMVExDlg.h"
#include "media/writers/wm/WMVExport.h"
#include "media/writers/wm/pages/CWVXConfig.h"
#include "platform/testing/TestPaths.h"

#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "platform/win/Profile.h"
#include "controls/tests/DialogRunnerScope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace vistrel::testing {
namespace {

namespace fs = std::filesystem;

// Drives the settings from three sides: the ini file, the settings object and the two dialogs.
// Store and Stored work on the ini directly, so what the settings classes read or write is
// compared with the raw text. The ini is shared, which is why each test clears the section before
// it starts. The dialogs run without a user: a DialogRunnerScope supplies a function that receives
// the dialog, checks and fills its controls, and returns its result to the code that opened it.
std::string Ini() { return ProgramIniPath().string(); }

// The default text "<absent>" tells a missing key from one stored empty, which an empty default
// could not. Values longer than 511 characters would come back cut, as the buffer holds 512 with
// the closing zero.
std::string Stored(const char* key)
{
    char buffer[512] = {};
    win::GetPrivateProfileString(kWindowsMediaExportSection, key, "<absent>", buffer, sizeof buffer, Ini().c_str());
    return buffer;
}

void Store(const char* key, const std::string& value)
{
    win::WritePrivateProfileString(kWindowsMediaExportSection, key, value.c_str(), Ini().c_str());
}

// A null key removes the whole section with its keys, so nothing from an earlier test can pass for
// a value just written.
void ClearSection()
{
    win::WritePrivateProfileString(kWindowsMediaExportSection, nullptr, nullptr, Ini().c_str());
}

using vistrel::testing::DialogRunnerScope;

// The folder is made first because QPixmap does not create one when it saves. Call this after the
// dialog was shown and its events processed, so that the layout is settled.
void Screenshot(QWidget& dialog, const char* name)
{
    fs::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/" + name));
}

// The ini as a user's earlier visits left it: all 29 keys.
const std::map<std::string, std::string> kAllKeys = {
    { "BannerAbstract", "First line\\nSecond line" },
    { "BannerURL", "http://example.com/banner.gif" },
    { "BannerLink", "http://example.com/" },
    { "ShowAuthor", "Ann" },
    { "ShowMediaRef", "http://example.com/media/" },
    { "ShowLogo", "http://example.com/logo.gif" },
    { "ShowCopyright", "(c) Ann" },
    { "ClipCopyright", "(c) 2026 Ann" },
    { "ClipAuthor", "Ann Author" },
    { "localWVX", "1" },
    { "webWVX", "1" },
    { "Scripting", "1" },
    { "ActiveProfile", "2" },
    { "Slideshow", "1" },
    { "webTitle", "Our summer" },
    { "webFName", "summer.htm" },
    { "webAnimation", "0" },
    { "webAudioControls", "0" },
    { "webAutoRewind", "0" },
    { "webAutoStart", "0" },
    { "webClickToPlay", "1" },
    { "webContextMenu", "1" },
    { "webControls", "0" },
    { "webDisplay", "0" },
    { "webDisplayChange", "1" },
    { "webPositioning", "1" },
    { "webStatusBar", "0" },
    { "webTracker", "1" },
    { "webTransparent", "1" },
};

// Goes through one full circle: keys stored by hand, loaded, checked as fields, the section
// emptied, then saved and compared with the start. "Scripting" is the exception, being read but
// not written back.
TEST(WindowsMediaSettings, TheTwentyNineKeysComeBackAsTheyWereStored)
{
    ClearSection();
    for (const auto& [key, value] : kAllKeys)
        Store(key.c_str(), value);
    CBaseWMVExport settings;
    settings.LoadWindowsMediaExportSettings();
    PlaylistSettings playlist;
    settings.GetPlaylistSettings(&playlist);
    // The ini holds a backslash and the letter n, since a value there is a single line. Loading
    // turns the pair into a real line break.
    EXPECT_EQ(playlist.bannerAbstract, "First line\nSecond line");
    EXPECT_EQ(playlist.mediaLocation, "http://example.com/media/");
    EXPECT_EQ(playlist.showTitle, "") << "not stored";
    ClipAttributes clip;
    settings.GetClipAttributes(&clip);
    EXPECT_EQ(clip.author, "Ann Author");
    EXPECT_EQ(clip.copyright, "(c) 2026 Ann");
    WindowsMediaExportOptions options;
    settings.GetExportOptions(&options);
    EXPECT_EQ(options.integrateMarkers, 1);
    EXPECT_EQ(options.activeProfile, 2);
    EXPECT_EQ(options.htmlSlideshow, 1);
    WebPlayerSettings player;
    settings.GetWebPlayerSettings(player);
    EXPECT_EQ(player.framePage, "summer.htm");
    EXPECT_TRUE(player.positionControls);
    EXPECT_FALSE(player.playStopControls);
    EXPECT_TRUE(player.gotoBar) << "not stored: on at every load";

    // Without clearing here, the comparison would find the keys stored by hand and pass even if
    // saving wrote nothing.
    ClearSection();
    settings.SaveWindowsMediaExportSettings();
    for (const auto& [key, value] : kAllKeys)
        EXPECT_EQ(Stored(key.c_str()), key == "Scripting" ? "<absent>" : value) << key;

    // Absent keys: the reading defaults, where position controls and the
    // tracker are off although a fresh record has them on.
    ClearSection();
    CBaseWMVExport fresh;
    fresh.GetWebPlayerSettings(player);
    EXPECT_TRUE(player.positionControls);
    EXPECT_TRUE(player.tracker);
    fresh.LoadWindowsMediaExportSettings();
    fresh.GetWebPlayerSettings(player);
    EXPECT_FALSE(player.positionControls);
    EXPECT_FALSE(player.tracker);
    EXPECT_TRUE(player.autoStart);
    fresh.GetExportOptions(&options);
    EXPECT_EQ(options.webPlaylist, 0);
    EXPECT_EQ(options.integrateMarkers, 0);
    // An absent text removes its key.
    fresh.SaveWindowsMediaExportSettings();
    EXPECT_EQ(Stored("BannerAbstract"), "<absent>");
    // A switch is written even when it has its default value, unlike an empty text, whose key
    // disappears.
    EXPECT_EQ(Stored("webDisplay"), "1");
}

TEST(WindowsMediaSettings, TheDialogListsTheProfilesAndKeepsTheHiddenSwitches)
{
    ClearSection();
    for (const auto& [key, value] : kAllKeys)
        Store(key.c_str(), value);
    CWMVExport* exporter = static_cast<CWMVExport*>(CreateWindowsMediaExporter());
    // Takes the place of the user while Configure runs below. The cast to a reference throws if
    // another kind of dialog is shown, so a wrong dialog cannot pass unnoticed.
    DialogRunnerScope runner([](QDialog& shown) {
        auto& dialog = dynamic_cast<CWMVExDlg&>(shown);
        shown.show();
        QApplication::processEvents();
        auto* list = static_cast<QListWidget*>(dialog.Control(kWmProfileList));
        EXPECT_EQ(list->count(), int(SystemProfiles().size()));
        EXPECT_EQ(list->currentRow(), 2) << "the stored active profile";
        EXPECT_EQ(static_cast<QLineEdit*>(dialog.Control(kWmAuthor))->text(), "Ann Author");
        EXPECT_EQ(static_cast<QLineEdit*>(dialog.Control(kWmCopyright))->text(), "(c) 2026 Ann");
        // No key holds the description, so the field shows the starting text although the section
        // is filled.
        EXPECT_EQ(static_cast<QLineEdit*>(dialog.Control(kWmDescription))->text(), "ORVEL Kinorel clip");
        auto* markers = static_cast<QCheckBox*>(dialog.Control(kWmIntegrateMarkers));
        EXPECT_FALSE(markers->isChecked()) << "\"Scripting\" does not reach the box";
        // Asked after show, since every control of a dialog that is not shown counts as invisible
        // and the check would prove nothing.
        EXPECT_FALSE(markers->isVisible());
        EXPECT_TRUE(static_cast<QCheckBox*>(dialog.Control(kWmGeneratePlaylist))->isChecked());
        EXPECT_FALSE(dialog.Control(kWmHtmlSlideshow)->isEnabled()) << "flags 0";
        Screenshot(dialog, "WindowsMediaExportSettings.png");
        list->setCurrentRow(1);
        static_cast<QLineEdit*>(dialog.Control(kWmTitle))->setText("Summer ß");
        // Clicks the real button instead of calling accept, so the button's connection to the
        // dialog is covered too.
        static_cast<QAbstractButton*>(
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok))->click();
        return shown.result();
    });
    // The third argument, 0, asks for the dialog. The function above runs inside this call, and
    // its result decides between S_OK and E_FAIL.
    EXPECT_EQ(exporter->Configure(nullptr, 0, 0, 0, nullptr), win::S_OK);
    EXPECT_EQ(exporter->Profile()->name, SystemProfiles()[1].name);
    EXPECT_EQ(Stored("ActiveProfile"), "1");
    // Was "1" before the visit. The slideshow box is disabled in this call, and OK stores it as
    // off, while the keys for the playlists and the banner keep their values.
    EXPECT_EQ(Stored("Slideshow"), "0");
    EXPECT_EQ(Stored("webWVX"), "1");
    EXPECT_EQ(Stored("localWVX"), "1");
    EXPECT_EQ(Stored("BannerAbstract"), "First line\\nSecond line") << "passed through";
    WindowsMediaExportOptions options;
    exporter->ExportSettings().GetExportOptions(&options);
    EXPECT_EQ(options.integrateMarkers, 0);
    EXPECT_EQ(options.htmlSlideshow, 0);

    // The export it configured: the profile's streams, the title typed.
    fs::path const folder = ScratchFolder("dialog");
    std::string const path = (folder / "chosen.wmv").string();
    win::BITMAPINFOHEADER const format = RgbFrameFormat(160, 120);
    WAVEFORMATEX const pcm = PcmFormat(44100, 2);
    ASSERT_EQ(exporter->Open(path.c_str(), &format, 1764, &pcm, 0), win::S_OK);
    // One second: 15 frames with 2940 samples each make 44100. The frame size matches the chosen
    // profile, which is why 160 is expected as the width.
    for (int i = 0; i < 15; ++i) {
        PackedDIB* frame = MakeMovingFrame(160, 120, i);
        exporter->WriteVideoFrame(kTimeFormatFrameOrSample, i, frame, nullptr);
        FreeFrameDIB(frame);
        std::vector<int16_t> const tone = MakeTone(i * 2940, 2940, 44100);
        exporter->WriteAudio(kTimeFormatFrameOrSample, i * 2940, tone.data(), 2940, nullptr);
    }
    ASSERT_EQ(exporter->Close(), win::S_OK);
    exporter->Release();
    EXPECT_EQ(ProbeValue(ProbeStream(path, "v:0", "width"), "width"), "160");
    EXPECT_EQ(ProbeValue(ProbeStream(path, "a:0", "sample_rate"), "sample_rate"), "11025");
    std::string tags;
    RunProgram({ "ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of", "default=nw=1", path }, &tags);
    EXPECT_EQ(ProbeValue(tags, "TAG:title"), "Summer ß");
    EXPECT_TRUE(fs::exists(folder / "chosen.wvx")) << "the stored web playlist option";

    // The next visit starts where OK left the settings.
    CWMVExport* next = static_cast<CWMVExport*>(CreateWindowsMediaExporter());
    // Declared while the first runner is still in scope; the newest one gets the dialog. The same
    // holds for the cancelling runner below, so the order of the declarations decides which answer
    // a Configure call receives.
    DialogRunnerScope accept([](QDialog& shown) {
        auto& dialog = dynamic_cast<CWMVExDlg&>(shown);
        EXPECT_EQ(static_cast<QListWidget*>(dialog.Control(kWmProfileList))->currentRow(), 1);
        shown.accept();
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(next->Configure(nullptr, 0, 0, 0, nullptr), win::S_OK);
    EXPECT_EQ(next->Profile()->name, SystemProfiles()[1].name);
    DialogRunnerScope cancel([](QDialog& shown) {
        shown.reject();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(next->Configure(nullptr, 0, 0, 0, nullptr), win::E_FAIL) << "cancelled";
    next->Release();
}

TEST(WindowsMediaSettings, ThePlaylistDialogStoresItsTenFields)
{
    ClearSection();
    CBaseWMVExport settings;
    WindowsMediaExportOptions options;
    settings.GetExportOptions(&options);
    // A fresh settings object has the web playlist on. It is turned off to see the media location
    // disabled, as that address is of no use without a web playlist.
    options.webPlaylist = 0;
    settings.SetExportOptions(&options);
    DialogRunnerScope runner([](QDialog& shown) {
        auto& dialog = dynamic_cast<CWVXConfig&>(shown);
        shown.show();
        QApplication::processEvents();
        EXPECT_FALSE(dialog.Control(kWvxMediaLocation)->isEnabled()) << "without the web playlist";
        EXPECT_EQ(static_cast<QLineEdit*>(dialog.Control(kWvxShowTitle))->text(), "ORVEL Kinorel clip");
        // Three kinds of change are made: a text set, a text with a line break and a text cleared.
        // The title is left alone, to show that fields nobody touched survive OK.
        static_cast<QLineEdit*>(dialog.Control(kWvxBannerLink))->setText("http://example.com/");
        static_cast<QPlainTextEdit*>(dialog.Control(kWvxBannerAbstract))->setPlainText("One\nTwo");
        static_cast<QLineEdit*>(dialog.Control(kWvxLogo))->clear();
        Screenshot(dialog, "WvxConfiguration.png");
        dialog.accept();
        return dialog.result();
    });
    // OK changes the settings object, and the fields are read back from there. The ini is written
    // by the separate save further down.
    ASSERT_EQ(EditPlaylistSettings(settings), 1);
    PlaylistSettings playlist;
    settings.GetPlaylistSettings(&playlist);
    EXPECT_EQ(playlist.bannerLink, "http://example.com/");
    EXPECT_EQ(playlist.bannerAbstract, "One\nTwo");
    EXPECT_EQ(playlist.showTitle, "ORVEL Kinorel clip");
    EXPECT_EQ(playlist.logoGraphic, "");
    settings.SaveWindowsMediaExportSettings();
    // The line break is stored as backslash and n again, the reverse of what loading does.
    EXPECT_EQ(Stored("BannerAbstract"), "One\\nTwo");
    // The cleared logo has become an empty text, so saving leaves its key out of the section.
    EXPECT_EQ(Stored("ShowLogo"), "<absent>");
}

} // namespace
} // namespace vistrel::testing
