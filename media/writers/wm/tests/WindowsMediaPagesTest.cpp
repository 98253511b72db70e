// The files beside a Windows Media file: the ".wvx" playlists with their
// exact line layout (xmllint reads them), the three web pages with the
// player's eighteen parameters, user text escaped so the files stay
// well-formed, addresses other than http and https left out, and the tag
// tree writer's closing of what is still open.

#include "media/writers/tests/WriterTestSupport.h"
#include "media/writers/wm/WMVExport.h"
#include "media/writers/wm/WindowsMediaExportSettings.h"
#include "media/writers/wm/pages/TagTreeWriter.h"
#include "media/writers/wm/pages/WindowsMediaPages.h"

#include "platform/desktop/ProgramLauncher.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vistrel::testing {
namespace {

namespace fs = std::filesystem;

// Writes playlists and pages into scratch folders, reads them back as lines and compares these
// with literal text, so tabs, spacing and order count as much as content. Pages holds the settings
// and lends them to the page functions as their input; FullPlaylist fills the playlist part. The
// tag writer is also driven directly for its error codes and its nesting limit. The last test goes
// through the exporter itself, to show at which step the playlists appear and which one is played.
std::vector<std::string> Lines(const fs::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Passes when xmllint exits with 0, so the program must be installed. The web pages go through it
// too and are held to XML rules: elements closed, attribute values quoted, special characters
// escaped.
bool WellFormed(const fs::path& path) { return RunProgram({ "xmllint", "--noout", path.string() }) == 0; }

// Fills every field that adds lines to the playlist. The addresses have to stay http or https,
// because others are left out and the counts of 29 lines would no longer hold.
PlaylistSettings FullPlaylist()
{
    PlaylistSettings p;
    p.bannerAbstract = "Our banner";
    p.bannerLink = "http://example.com/go";
    p.bannerGraphic = "http://example.com/banner.gif";
    p.showAbstract = "A summer";
    p.showAuthor = "Ann";
    p.showCopyright = "(c) Ann";
    p.logoGraphic = "https://example.com/logo.gif";
    p.mediaLocation = "http://example.com/media";
    p.moreInfo = "http://example.com/more";
    p.showTitle = "Summer";
    return p;
}

// Owns the settings that the input points to. Input returns pointers into this object, so it must
// outlive the call that uses them; changing a field between two calls is enough to change the next
// file. The placed file stays empty, which makes the local playlist name the output file.
struct Pages {
    PlaylistSettings playlist;
    WebPlayerSettings player;
    WindowsMediaExportOptions options;
    WindowsMediaPageInput Input(const fs::path& output) { return { output.string(), {}, &playlist, &player, &options }; }
};

TEST(WindowsMediaPlaylist, WithoutSettingsItHoldsTheEntryAlone)
{
    fs::path const folder = ScratchFolder("bare");
    Pages pages;
    InitWebPlayerSettings(pages.player);
    // A fresh options record has the web playlist on, so nothing is switched on here. With no
    // media location the reference is the bare file name, which a player resolves beside the
    // playlist.
    ASSERT_EQ(WritePlaylist(pages.Input(folder / "show.wmv"), false), win::S_OK);
    std::vector<std::string> const expected = {
        "<ASX version = \"3.0\">",
        "\t<ENTRY>",
        "\t\t<REF HREF = \"show.wmv\"/>",
        "\t</ENTRY>",
        "</ASX>",
    };
    EXPECT_EQ(Lines(folder / "show.wvx"), expected);
    EXPECT_TRUE(WellFormed(folder / "show.wvx"));
    // The local test playlist refers to the file where it lies.
    ASSERT_EQ(WritePlaylist(pages.Input(folder / "show.wmv"), true), win::S_OK);
    EXPECT_EQ(Lines(folder / "test_local.wvx")[2], "\t\t<REF HREF = \"" + (folder / "show.wmv").string() + "\"/>");
    // Without the web playlist option only the local one is written.
    pages.options.webPlaylist = 0;
    // Leaving the playlist out counts as success, so the missing file is the evidence. A new name
    // is needed because show.wvx already lies in the folder from the first call.
    EXPECT_EQ(WritePlaylist(pages.Input(folder / "other.wmv"), false), win::S_OK);
    EXPECT_FALSE(fs::exists(folder / "other.wvx"));
}

TEST(WindowsMediaPlaylist, FullSettingsGiveTheTwentyNineLines)
{
    fs::path const folder = ScratchFolder("full");
    Pages pages;
    pages.playlist = FullPlaylist();
    ASSERT_EQ(WritePlaylist(pages.Input(folder / "show.wmv"), false), win::S_OK);
    std::vector<std::string> const expected = {
        "<ASX version = \"3.0\">",
        "\t<!--Author of the show-->",
        "\t<AUTHOR>",
        "\t\tAnn",
        "\t</AUTHOR>",
        "\t<!--Title of the show-->",
        "\t<TITLE>",
        "\t\tSummer",
        "\t</TITLE>",
        "\t<!--Copyright info for the show-->",
        "\t<COPYRIGHT>",
        "\t\t(c) Ann",
        "\t</COPYRIGHT>",
        "\t<!--Abstract that is shown when mouse over title-->",
        "\t<ABSTRACT>",
        "\t\tA summer",
        "\t</ABSTRACT>",
        "\t<LOGO HREF = \"https://example.com/logo.gif\" STYLE = \"MARK\"/>",
        "\t<MOREINFO HREF = \"http://example.com/more\" TARGET = \"_blank\"/>",
        "\t<BANNER HREF = \"http://example.com/banner.gif\">",
        "\t\t<MOREINFO HREF = \"http://example.com/go\"/>",
        "\t\t<ABSTRACT>",
        "\t\t\tOur banner",
        "\t\t</ABSTRACT>",
        "\t</BANNER>",
        "\t<ENTRY>",
        "\t\t<REF HREF = \"http://example.com/media/show.wmv\"/>",
        "\t</ENTRY>",
        "</ASX>",
    };
    EXPECT_EQ(Lines(folder / "show.wvx"), expected);
    EXPECT_TRUE(WellFormed(folder / "show.wvx"));
}

TEST(WindowsMediaPlaylist, TheMediaLocationGetsOneSlashAndOnlyWebAddressesAreWritten)
{
    fs::path const folder = ScratchFolder("addresses");
    struct Case {
        std::string location, reference;
    };
    // The first two differ in the trailing slash and must both end up with exactly one before the
    // file name. The other two are no web addresses, so the reference falls back to the bare name
    // as if no location had been set.
    Case const cases[] = {
        { "http://example.com/media", "http://example.com/media/show.wmv" },
        { "https://example.com/media/", "https://example.com/media/show.wmv" },
        { "javascript:alert(1)", "show.wmv" },
        { "file:///etc/", "show.wmv" },
    };
    for (const Case& c : cases) {
        Pages pages;
        pages.playlist.mediaLocation = c.location;
        pages.playlist.logoGraphic = c.location;
        ASSERT_EQ(WritePlaylist(pages.Input(folder / "show.wmv"), false), win::S_OK);
        std::vector<std::string> const lines = Lines(folder / "show.wvx");
        std::string const all = [&] {
            std::string s;
            for (const auto& l : lines)
                s += l + "\n";
            return s;
        }();
        EXPECT_NE(all.find("<REF HREF = \"" + c.reference + "\"/>"), std::string::npos) << all;
        // Both sides are truth values: the logo element must be there exactly when the address
        // begins with "http". Searching from position 0 with rfind is a test for a prefix.
        EXPECT_EQ(all.find("LOGO") != std::string::npos, c.location.rfind("http", 0) == 0) << all;
    }
}

TEST(WindowsMediaPages, ThePlayerPageCarriesEighteenParametersAndTextIsEscaped)
{
    fs::path const folder = ScratchFolder("pages");
    // Holds the four characters that need escaping in markup: ampersand, both angle brackets and
    // the double quote. It is used as page title and show title, so both kinds of file are
    // covered.
    std::string const tricky = "A & <b>\"x\"</b>";
    Pages pages;
    InitWebPlayerSettings(pages.player);
    pages.player.title = tricky;
    // Given with ".html" but written as index.htm, since the page name keeps the stem and gets its
    // own extension.
    pages.player.framePage = "index.html";
    // This and the next switch are turned away from their starting values, so the expected list
    // shows 0 for ShowTracker and 1 for ClickToPlay.
    pages.player.tracker = false;
    pages.player.clickToPlay = true;
    pages.options.htmlSlideshow = 1;
    pages.playlist.showTitle = tricky;
    // An ampersand is common in a query and legal in an address, yet it would break the playlist
    // if written raw. The xmllint check below catches that.
    pages.playlist.bannerGraphic = "http://example.com/b.gif?a=1&b=2";
    ASSERT_EQ(WriteWebPages(pages.Input(folder / "show.wmv")), win::S_OK);
    ASSERT_EQ(WritePlaylist(pages.Input(folder / "show.wmv"), false), win::S_OK);

    std::vector<std::string> const player = Lines(folder / "mp.htm");
    std::vector<std::string> params;
    // Gathers the parameters in page order, so the comparison fails on a changed order as well as
    // on a missing or extra one.
    for (const std::string& line : player)
        if (line.find("<PARAM") != std::string::npos)
            params.push_back(line);
    std::vector<std::string> const expected = {
        "\t\t\t<PARAM Name = \"AllowChangeDisplaySize\" VALUE = \"0\"/>",
        "\t\t\t<PARAM Name = \"AnimationAtStart\" VALUE = \"1\"/>",
        "\t\t\t<PARAM Name = \"AutoRewind\" VALUE = \"1\"/>",
        "\t\t\t<PARAM Name = \"AutoSize\" VALUE = \"1\"/>",
        "\t\t\t<PARAM Name = \"AutoStart\" VALUE = \"1\"/>",
        "\t\t\t<PARAM Name = \"ClickToPlay\" VALUE = \"1\"/>",
        "\t\t\t<PARAM Name = \"DefaultFrame\" VALUE = \"SLIDE\"/>",
        "\t\t\t<PARAM Name = \"EnableContextMenu\" VALUE = \"0\"/>",
        "\t\t\t<PARAM Name = \"FileName\" VALUE = \"show.wvx\"/>",
        "\t\t\t<PARAM Name = \"ShowAudioControls\" VALUE = \"1\"/>",
        "\t\t\t<PARAM Name = \"ShowCaptioning\" VALUE = \"1\"/>",
        "\t\t\t<PARAM Name = \"ShowControls\" VALUE = \"1\"/>",
        "\t\t\t<PARAM Name = \"ShowDisplay\" VALUE = \"1\"/>",
        "\t\t\t<PARAM Name = \"ShowGotoBar\" VALUE = \"1\"/>",
        "\t\t\t<PARAM Name = \"ShowPositionControls\" VALUE = \"1\"/>",
        "\t\t\t<PARAM Name = \"ShowStatusBar\" VALUE = \"1\"/>",
        "\t\t\t<PARAM Name = \"ShowTracker\" VALUE = \"0\"/>",
        "\t\t\t<PARAM Name = \"TransparentAtStart\" VALUE = \"0\"/>",
    };
    EXPECT_EQ(params, expected);
    EXPECT_EQ(player.front(), "<HTML>");
    EXPECT_EQ(player[2].rfind("\t\t<OBJECT ID = \"MediaPlayer1\" CLASSID = ", 0), 0u) << player[2];
    EXPECT_EQ(player.back(), "</HTML>");
    EXPECT_EQ(Lines(folder / "slide.htm"),
        (std::vector<std::string> { "<HTML>", "\t<BODY>", "\t</BODY>", "</HTML>" }));
    std::vector<std::string> const frameset = Lines(folder / "index.htm");
    ASSERT_GE(frameset.size(), 5u);
    EXPECT_EQ(frameset[3], "\t\t\tA &amp; &lt;b&gt;&quot;x&quot;&lt;/b&gt;");
    EXPECT_EQ(frameset[6], "\t<FRAMESET COLS = \"340,*\">");
    EXPECT_EQ(Lines(folder / "show.wvx")[3], "\t\tA &amp; &lt;b&gt;&quot;x&quot;&lt;/b&gt;");
    for (const char* name : { "show.wvx", "mp.htm", "slide.htm", "index.htm" })
        EXPECT_TRUE(WellFormed(folder / name)) << name;

    // Without the web playlist the player plays the file itself.
    pages.options.webPlaylist = 0;
    ASSERT_EQ(WriteWebPages(pages.Input(folder / "show.wmv")), win::S_OK);
    // Index 11 is the FileName parameter: the object tag is at index 2, the parameters start at 3,
    // and FileName is the ninth of them, 3 + 8 = 11. A parameter added before it in the page moves
    // this index.
    EXPECT_NE(Lines(folder / "mp.htm")[11].find("VALUE = \"show.wmv\""), std::string::npos);
}

TEST(TagTreeWriter, FinishingClosesWhatIsOpenInnermostFirst)
{
    fs::path const folder = ScratchFolder("tags");
    fs::path const path = folder / "tree.xml";
    {
        TagTreeWriter w;
        EXPECT_EQ(w.OpenElement("A"), win::E_FAIL) << "no file";
        ASSERT_EQ(w.OpenTagFile(path.c_str()), win::S_OK);
        // The refused calls here and in the next two lines must write nothing and open no level;
        // the six lines expected afterwards would show any trace of them.
        EXPECT_EQ(w.CloseElement(), win::E_ABORT);
        EXPECT_EQ(w.OpenElement(nullptr), win::E_POINTER);
        EXPECT_EQ(w.OpenElement("A", nullptr, 1), win::E_POINTER);
        w.OpenElement("A");
        w.OpenElement("B");
        w.OpenElement("C");
        // Closes C, B and A by itself and ends the file. After that the writer has no file, so a
        // second finish and a late text line fail.
        EXPECT_EQ(w.FinishTagFile(), win::S_OK);
        EXPECT_EQ(w.FinishTagFile(), win::E_FAIL);
        EXPECT_EQ(w.WriteTextLine("late"), win::E_FAIL);
    }
    EXPECT_EQ(Lines(path), (std::vector<std::string> { "<A>", "\t<B>", "\t\t<C>", "\t\t</C>", "\t</B>", "</A>" }));

    // At most 25 elements are open; a writer let go finishes its file.
    fs::path const deep = folder / "deep.xml";
    {
        TagTreeWriter w;
        ASSERT_EQ(w.OpenTagFile(deep.c_str()), win::S_OK);
        for (int i = 0; i < TagTreeWriter::kMaxDepth; ++i)
            ASSERT_EQ(w.OpenElement("E"), win::S_OK);
        EXPECT_EQ(w.OpenElement("E"), win::E_FAIL);
        // One text line inside the 25 open elements. Going out of scope closes them, so the file
        // has 25 opening lines, this one and 25 closing lines, 51 in all; the refused 26th element
        // leaves none.
        w.WriteTextLine(std::string(1000, 'x'));
    }
    EXPECT_EQ(Lines(deep).size(), size_t(2 * TagTreeWriter::kMaxDepth + 1));
    EXPECT_TRUE(WellFormed(deep));
    TagTreeWriter w;
    EXPECT_EQ(w.OpenTagFile((folder / "missing" / "x.xml").c_str()), win::E_FAIL);
    EXPECT_EQ(w.OpenTagFile(nullptr), win::E_POINTER);
}

TEST(WindowsMediaPlaylist, TheWriterWritesThePlaylistsAtOpenAndPlaysTheLocalOne)
{
    fs::path const folder = ScratchFolder("writer");
    std::vector<std::vector<std::string>> started;
    // Records the command instead of starting a program, and returns true as a successful start
    // would. The function refers to the local list, so it has to be taken out again before the
    // list goes away.
    SetProgramLauncher([&](const std::string& program, const std::vector<std::string>& arguments) {
        std::vector<std::string> call { program };
        call.insert(call.end(), arguments.begin(), arguments.end());
        started.push_back(call);
        return true;
    });
    IOVVideoExport* writer = CreateWindowsMediaExporter();
    ASSERT_EQ(writer->Configure(nullptr, 0, 1, 0x2, nullptr), win::S_OK);
    auto& exporter = static_cast<CWMVExport&>(*writer);
    WindowsMediaExportOptions options;
    // The options are read, changed in one field and set back, so that the others keep their
    // values. This has to follow Configure, which turns the web playlist off for a silent export.
    exporter.ExportSettings().GetExportOptions(&options);
    EXPECT_EQ(options.webPlaylist, 0) << "a silent configuration writes no playlist";
    options.webPlaylist = 1;
    exporter.ExportSettings().SetExportOptions(&options);
    PlaylistSettings const playlist = FullPlaylist();
    exporter.ExportSettings().SetPlaylistSettings(&playlist);
    std::string const path = (folder / "clip.wmv").string();
    win::BITMAPINFOHEADER const format = RgbFrameFormat(160, 120);
    WAVEFORMATEX const pcm = PcmFormat(44100, 2);
    ASSERT_EQ(writer->Open(path.c_str(), &format, 1764, &pcm, 0), win::S_OK);
    ExportVideoInfo info;
    writer->GetFormats(&info, nullptr, nullptr);
    EXPECT_EQ(info.outputFlags, 1u) << "the local test playlist was written";
    // Checked before Close, which shows that Open wrote both playlists. They have the same number
    // of lines because they differ in the media reference and not in the elements.
    EXPECT_EQ(Lines(folder / "clip.wvx").size(), 29u);
    EXPECT_EQ(Lines(folder / "test_local.wvx").size(), 29u);
    EXPECT_EQ(writer->Close(), win::S_OK);
    EXPECT_EQ(writer->ShowResult(), win::S_OK);
    writer->Release();
    SetProgramLauncher(nullptr);
    ASSERT_EQ(started.size(), 1u);
    // ShowResult prefers the local test playlist to the media file, and hands it over as a single
    // argument, so a path with spaces stays whole.
    EXPECT_EQ(started[0], (std::vector<std::string> { "xdg-open", (folder / "test_local.wvx").string() }));
}

} // namespace
} // namespace vistrel::testing
