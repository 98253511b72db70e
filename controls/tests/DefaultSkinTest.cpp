/*
 * Checks the default skin on disk against what the program's windows ask of it. A table of
 * sections and keys drives the rectangle test: each rectangle must exist in the skin and lie
 * inside the picture it is cut from. A second test loads the remaining pictures and looks up the
 * other entries, and a third runs the skin generator twice and compares the results byte for byte.
 * The skin tests hold a ProgramHome for their length and record message boxes, so a load that
 * returns success but puts up a box still fails.
 */
#include "controls/SkinFiles.h"
#include "platform/testing/TestPaths.h"

#include "controls/tests/SkinTestSupport.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/Profile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace vistrel {
namespace {

// One row of the table: keys of one section that share a bounding area. A section can have several
// rows, as ARRANGER does, when its keys are measured against different pictures.
struct Piece {
    const char* section;
    const char* key; ///< the piece every key below is placed in
    std::vector<std::string> keys;
};

// Both ends are included: "TOOLBUTTON_%02d" with 0 and 8 gives nine keys, TOOLBUTTON_00 to
// TOOLBUTTON_08. The format must take exactly one int, and snprintf cuts a key at 63 characters.
std::vector<std::string> Numbered(const char* format, int first, int last)
{
    std::vector<std::string> keys;
    for (int i = first; i <= last; ++i) {
        char key[64];
        std::snprintf(key, sizeof key, format, i);
        keys.push_back(key);
    }
    return keys;
}

// The rectangles the program's windows read, each with the picture piece
// its coordinates belong to (null: the 1024 x 768 background pictures).
const std::vector<Piece>& Pieces()
{
    // Built on the first call and kept, so the returned reference stays valid between tests.
    static const std::vector<Piece> pieces = [] {
        std::vector<Piece> p;
        auto toolbar = Numbered("TOOLBUTTON_%02d", 0, 8);
        toolbar.insert(toolbar.end(), { "PROJECT_NAME", "STATUSBAR" });
        p.push_back({ "MAINFRAME", "TOOLBAR_BKG", toolbar });
        p.push_back({ "VIDEO_MONITOR", "VIDEO_MONITOR_BKG", { "BUTTON_FULLSCREEN" } });
        auto transport = Numbered("TRANSP_BUTTON_%d", 0, 5);
        transport.insert(transport.end(),
                         { "CUT_BUTTON", "TRANSPORT_POSITION_TEXT", "TRANSPORT_SLIDER", "TRANSPORT_POSITION_SMPTE" });
        p.push_back({ "TRANSPORT_CONTROL", "TRANSPORT_CONTROL_BKG", transport });
        p.push_back({ "ARRANGER", "TOPEDGE_CONTROLS_BKG",
                      { "EXPERT_BUTTON", "MOVIE_TITLE_COMBO", "MOVIE_COMBO_BUTTON", "NEW_MOVIE_BUTTON", "TOOLS_BUTTON",
                        "SOUND_BUTTON", "OPTIMIZE_BUTTON", "DELETE_BUTTON", "PASTE_BUTTON", "COPY_BUTTON", "CUT_BUTTON",
                        "REDO_BUTTON", "UNDO_BUTTON", "STORYBOARD_BUTTON", "EDIT_MOVIE_TEXT", "EDIT_MOVIE_TEXT_800x600" } });
        p.push_back({ "ARRANGER", nullptr,
                      { "LEFTTOPEDGE", "RIGHTTOPEDGE", "RIGHTBOTTOMEDGE", "LEFTBOTTOMEDGE", "TOPEDGE", "RIGHTEDGE",
                        "BOTTOMEDGE", "LEFTEDGE", "TOPEDGE_CONTROLS_BKG", "LIGHTTRACKS", "DARKTRACKS", "SCROLL_LEFT",
                        "SCROLL_RIGHT", "HORIZONTAL_ZOOMIN", "HORIZONTAL_ZOOMOUT", "HORIZONTAL_SCROLLBAR",
                        "TRANSPORTBKG" } });
        // The pieces that bound the rows above are themselves cut from the background pictures, so
        // they are checked here against 1024 x 768 like any other rectangle.
        p.push_back({ "MAINFRAME", nullptr, { "TOOLBAR_BKG" } });
        p.push_back({ "VIDEO_MONITOR", nullptr, { "VIDEO_MONITOR_BKG" } });
        p.push_back({ "TRANSPORT_CONTROL", nullptr, { "TRANSPORT_CONTROL_BKG" } });
        return p;
    }();
    return pieces;
}

class DefaultSkin : public ::testing::Test {
protected:
    // The member below is constructed before SetUp runs, so the folder is asked for with the
    // ProgramHome already in place.
    void SetUp() override { SkinFolder(); }
    testing::ProgramHome home;
};

TEST_F(DefaultSkin, EveryRectangleTheWindowsReadExistsAndFitsItsPicture)
{
    ui::ScriptedRequesters requesters;
    std::unique_ptr<SkinPicture> backgrounds[4];
    const char* names[4] = { "bitmaps\\MainFrameBkg.bmp", "bitmaps\\MainFrameBkgU.bmp", "bitmaps\\MainFrameBkgS.bmp",
                             "bitmaps\\MainFrameBkgH.bmp" };
    for (int i = 0; i < 4; ++i) {
        // Must be fatal: the pointer is used on the next lines and again for every background
        // rectangle.
        ASSERT_TRUE(LoadBitmapFile(names[i], backgrounds[i], true)) << names[i];
        EXPECT_EQ(backgrounds[i]->GetWidth(), 1024);
        EXPECT_EQ(backgrounds[i]->GetHeight(), 768);
    }
    for (const Piece& piece : Pieces()) {
        int width = 1024, height = 768;
        if (piece.key) {
            win::RECT r;
            ASSERT_EQ(GetSkinRect(piece.section, piece.key, r, 1, 0), 1) << piece.key;
            // Keys inside a piece count from the piece's own corner, so only its size matters. A
            // piece from 100 to 300 across limits its keys to 0..200.
            width = r.right - r.left;
            height = r.bottom - r.top;
        }
        for (const std::string& key : piece.keys) {
            SCOPED_TRACE(std::string(piece.section) + "/" + key);
            win::RECT r;
            ASSERT_EQ(GetSkinRect(piece.section, key.c_str(), r, 1, 1), 1);
            EXPECT_LT(r.left, r.right);
            EXPECT_LT(r.top, r.bottom);
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            // Right and bottom are exclusive edges, so they may equal the width and height.
            EXPECT_LE(r.right, width);
            EXPECT_LE(r.bottom, height);
            if (!piece.key) {
                // The four backgrounds share one set of coordinates, so each rectangle must be
                // cuttable from all of them.
                for (auto& background : backgrounds) {
                    SkinPicture cut;
                    EXPECT_TRUE(ExtractDibRect(&cut, background.get(), r.left, r.top, r.right, r.bottom));
                }
            }
        }
    }
    EXPECT_TRUE(requesters.Shown().empty());
}

TEST_F(DefaultSkin, EveryPictureLoadsAndTheOtherEntriesArePresent)
{
    ui::ScriptedRequesters requesters;
    for (const char* name : { "DefaultDlgTitle", "DefaultDlgClose", "DefaultDlgCloseDn", "DefaultDlgL", "DefaultDlgR",
                              "DefaultDlgB", "SplashScreen" }) {
        std::unique_ptr<SkinPicture> picture;
        EXPECT_TRUE(LoadBitmapFile(std::string("bitmaps\\") + name + ".bmp", picture, true)) << name;
    }
    for (const char* suffix : { "", "800" }) {
        for (const char* name : { "sb_slide", "sb_slide_selected", "sb_slide_dragdrop", "sb_transition_default" }) {
            std::unique_ptr<SkinPicture> picture;
            EXPECT_TRUE(LoadSkinBitmap(std::string(name) + suffix, picture, true)) << name << suffix;
        }
        // Pictures and sections mark the small layout differently: "sb_slide800" goes with
        // ARRANGEMENT_OBJECT_800x600.
        std::string section = std::string("ARRANGEMENT_OBJECT") + (*suffix ? "_800x600" : "");
        std::unique_ptr<SkinPicture> slide;
        // Loaded again because the loop above drops each picture after its check; this one
        // supplies the limits for the rectangles.
        ASSERT_TRUE(LoadSkinBitmap(std::string("sb_slide") + suffix, slide, true));
        for (const char* key : { "SLIDE_FRAME", "AUDIO_BTN", "ROTATE_BTN", "TITLE_BTN", "FX_BTN", "TEXT", "TIME" }) {
            win::RECT r;
            ASSERT_EQ(GetSkinRect(section.c_str(), key, r, 1, 0), 1) << section << "/" << key;
            EXPECT_LE(r.right, slide->GetWidth());
            EXPECT_LE(r.bottom, slide->GetHeight());
        }
    }
    std::string ini = (SkinFolder() / "Surface.ini").string();
    char value[256];
    // The call returns the number of characters copied, so a count above zero means the key has a
    // value.
    for (const char* key : { "AudioFX_01", "AudioFX_02", "AudioFX_03" })
        EXPECT_GT(win::GetPrivateProfileString("AUDIO_FX_PRESET", key, "", value, sizeof value, ini.c_str()), 0u) << key;
    for (const char* key : { "DIR_BKG", "LIST_BKG", "LV_HEADER", "FILEMANAGER_PATHDISPL", "LV_ITEM_HEIGHT" }) {
        win::RECT r;
        EXPECT_EQ(GetSkinRect("INPUT_SECTION", key, r, 1, 0), 1) << key;
    }
    EXPECT_TRUE(requesters.Shown().empty());
}

// A file that cannot be opened gives an empty vector, so a twin missing from the second folder
// shows up as a difference for any file that has content.
std::vector<char> Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DefaultSkinGenerator, GivesTheSameBytesEveryRun)
{
    testing::TempDir a, b;
    ASSERT_EQ(testing::RunProgram({ VISTREL_SKIN_GENERATOR, (a.Path() / "Bitmaps").string() }), 0);
    ASSERT_EQ(testing::RunProgram({ VISTREL_SKIN_GENERATOR, (b.Path() / "Bitmaps").string() }), 0);
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(a.Path())) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        // The path relative to the first folder is kept, so files in subfolders meet their
        // counterpart.
        auto twin = b.Path() / std::filesystem::relative(entry.path(), a.Path());
        EXPECT_EQ(Bytes(entry.path()), Bytes(twin)) << entry.path();
    }
    // Without this count a generator that wrote nothing would pass, as the loop would have nothing
    // to compare.
    EXPECT_GE(files, 20u);
}

}  // namespace
}  // namespace vistrel
