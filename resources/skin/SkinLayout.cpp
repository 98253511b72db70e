#include "resources/skin/SkinLayout.h"

#include <cstdio>

namespace skin {

namespace {

std::string R(int l, int t, int r, int b)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", l, t, r, b);
    return text;
}

std::vector<Entry> MakeEntries()
{
    std::vector<Entry> e;
    auto add = [&](const char* section, const std::string& key, const std::string& value) {
        e.push_back({ section, key, value });
    };

    // The tool bar: the top 48 rows of the background pictures.
    add("MAINFRAME", "TOOLBAR_BKG", R(0, 0, 1024, 48));
    const int buttonX[9] = { 8, 72, 148, 188, 236, 276, 820, 888, 956 };
    const int buttonW[9] = { 60, 60, 36, 36, 36, 36, 64, 64, 60 };
    for (int i = 0; i < 9; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "TOOLBUTTON_%02d", i);
        add("MAINFRAME", key, R(buttonX[i], 8, buttonX[i] + buttonW[i], 40));
    }
    add("MAINFRAME", "PROJECT_NAME", R(328, 15, 560, 35));
    add("MAINFRAME", "STATUSBAR", R(568, 12, 808, 36));

    // The video monitor: a 400 x 312 piece; its controls in piece coordinates.
    add("VIDEO_MONITOR", "VIDEO_MONITOR_BKG", R(0, 48, 400, 360));
    // The screen sits inside the margins the monitor keeps around its video
    // area (28 left, 14 right, 21 top, 29 bottom); the button in the bottom one.
    add("VIDEO_MONITOR", "MONITOR_SCREEN", R(28, 21, 386, 283));
    add("VIDEO_MONITOR", "BUTTON_FULLSCREEN", R(360, 287, 384, 309));

    // The transport: a 624 x 72 piece beside the monitor.
    add("TRANSPORT_CONTROL", "TRANSPORT_CONTROL_BKG", R(400, 48, 1024, 120));
    for (int i = 0; i < 6; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "TRANSP_BUTTON_%d", i);
        add("TRANSPORT_CONTROL", key, R(12 + i * 44, 16, 52 + i * 44, 56));
    }
    add("TRANSPORT_CONTROL", "CUT_BUTTON", R(288, 16, 328, 56));
    add("TRANSPORT_CONTROL", "TRANSPORT_POSITION_TEXT", R(344, 12, 432, 28));
    add("TRANSPORT_CONTROL", "TRANSPORT_POSITION_SMPTE", R(436, 12, 540, 28));
    add("TRANSPORT_CONTROL", "TRANSPORT_SLIDER", R(344, 40, 612, 56));

    // The arranger frame, its header strip, track backgrounds and scroll
    // controls, in the lower part of the pictures.
    add("ARRANGER", "LEFTTOPEDGE", R(0, 360, 8, 368));
    add("ARRANGER", "TOPEDGE", R(8, 360, 1016, 368));
    add("ARRANGER", "RIGHTTOPEDGE", R(1016, 360, 1024, 368));
    add("ARRANGER", "RIGHTEDGE", R(1016, 368, 1024, 760));
    add("ARRANGER", "RIGHTBOTTOMEDGE", R(1016, 760, 1024, 768));
    add("ARRANGER", "BOTTOMEDGE", R(8, 760, 1016, 768));
    add("ARRANGER", "LEFTBOTTOMEDGE", R(0, 760, 8, 768));
    add("ARRANGER", "LEFTEDGE", R(0, 368, 8, 760));
    add("ARRANGER", "TOPEDGE_CONTROLS_BKG", R(8, 368, 1016, 404));
    // Header controls, in the coordinates of the header strip.
    add("ARRANGER", "EXPERT_BUTTON", R(940, 4, 1004, 32));
    add("ARRANGER", "MOVIE_TITLE_COMBO", R(128, 4, 288, 32));
    add("ARRANGER", "MOVIE_COMBO_BUTTON", R(288, 4, 316, 32));
    add("ARRANGER", "NEW_MOVIE_BUTTON", R(324, 4, 388, 32));
    add("ARRANGER", "TOOLS_BUTTON", R(872, 4, 936, 32));
    add("ARRANGER", "SOUND_BUTTON", R(836, 4, 868, 32));
    add("ARRANGER", "OPTIMIZE_BUTTON", R(800, 4, 832, 32));
    add("ARRANGER", "DELETE_BUTTON", R(764, 4, 796, 32));
    add("ARRANGER", "PASTE_BUTTON", R(728, 4, 760, 32));
    add("ARRANGER", "COPY_BUTTON", R(692, 4, 724, 32));
    add("ARRANGER", "CUT_BUTTON", R(656, 4, 688, 32));
    add("ARRANGER", "REDO_BUTTON", R(620, 4, 652, 32));
    add("ARRANGER", "UNDO_BUTTON", R(584, 4, 616, 32));
    add("ARRANGER", "STORYBOARD_BUTTON", R(548, 4, 580, 32));
    add("ARRANGER", "EDIT_MOVIE_TEXT", R(8, 4, 140, 28));
    add("ARRANGER", "EDIT_MOVIE_TEXT_800x600", R(8, 4, 124, 28));
    add("ARRANGER", "LIGHTTRACKS", R(8, 404, 1016, 484));
    add("ARRANGER", "DARKTRACKS", R(8, 484, 1016, 564));
    add("ARRANGER", "TRANSPORTBKG", R(8, 700, 1016, 736));
    add("ARRANGER", "SCROLL_LEFT", R(8, 740, 28, 756));
    add("ARRANGER", "SCROLL_RIGHT", R(28, 740, 48, 756));
    add("ARRANGER", "HORIZONTAL_SCROLLBAR", R(48, 740, 956, 756));
    add("ARRANGER", "HORIZONTAL_ZOOMOUT", R(960, 740, 984, 756));
    add("ARRANGER", "HORIZONTAL_ZOOMIN", R(988, 740, 1012, 756));

    // Spacing between slots, the drag picture's offset and frame, and the
    // transition cell between two slides (offsets in slide coordinates).
    auto storyboardExtras = [&](const char* section, bool small) {
        add(section, "SLIDE_SPACING", R(small ? 20 : 28, 0, 0, 0));
        add(section, "DRAGDROP_OFFSET", R(small ? 52 : 68, small ? 50 : 64, 0, 0));
        add(section, "DRAGDROP_SLIDE_FRAME", small ? R(6, 6, 98, 64) : R(8, 8, 128, 84));
        add(section, "TRANSITION_OFFSET", R(small ? 104 : 136, 0, 0, 0));
        add(section, "TRANSITION_TEXT", small ? R(0, 86, 20, 96) : R(0, 112, 28, 124));
    };
    // Storyboard slides, in the coordinates of the slide pictures
    // (sb_slide: 136 x 128, sb_slide800: 104 x 100).
    add("ARRANGEMENT_OBJECT", "SLIDE_FRAME", R(8, 8, 128, 84));
    add("ARRANGEMENT_OBJECT", "AUDIO_BTN", R(8, 92, 28, 112));
    add("ARRANGEMENT_OBJECT", "ROTATE_BTN", R(32, 92, 52, 112));
    add("ARRANGEMENT_OBJECT", "TITLE_BTN", R(56, 92, 76, 112));
    add("ARRANGEMENT_OBJECT", "FX_BTN", R(80, 92, 100, 112));
    add("ARRANGEMENT_OBJECT", "TEXT", R(8, 112, 128, 124));
    add("ARRANGEMENT_OBJECT", "TIME", R(100, 92, 128, 112));
    storyboardExtras("ARRANGEMENT_OBJECT", false);
    add("ARRANGEMENT_OBJECT_800x600", "SLIDE_FRAME", R(6, 6, 98, 64));
    add("ARRANGEMENT_OBJECT_800x600", "AUDIO_BTN", R(6, 70, 22, 86));
    add("ARRANGEMENT_OBJECT_800x600", "ROTATE_BTN", R(24, 70, 40, 86));
    add("ARRANGEMENT_OBJECT_800x600", "TITLE_BTN", R(42, 70, 58, 86));
    add("ARRANGEMENT_OBJECT_800x600", "FX_BTN", R(60, 70, 76, 86));
    add("ARRANGEMENT_OBJECT_800x600", "TEXT", R(6, 86, 98, 96));
    add("ARRANGEMENT_OBJECT_800x600", "TIME", R(78, 70, 98, 86));
    storyboardExtras("ARRANGEMENT_OBJECT_800x600", true);

    // The file manager beside the monitor.
    // Its frame: a top bar of 864 x 28 with the parent button and the path
    // display, edges of 14 pixels at the sides and at the bottom. The scroll
    // bars and their page buttons lie in the edges, each in the coordinates
    // of its edge: the horizontal one under the file list (the left pane is
    // 200 wide), the vertical ones between an up and a down button.
    add("INPUT_SECTION", "SCROLLBTN_0", R(216, 1, 232, 13));
    add("INPUT_SECTION", "INPUT_SCROLLBAR_0", R(234, 1, 830, 13));
    add("INPUT_SECTION", "SCROLLBTN_1", R(832, 1, 848, 13));
    add("INPUT_SECTION", "SCROLLBTN_2", R(1, 2, 13, 18));
    add("INPUT_SECTION", "INPUT_SCROLLBAR_1", R(1, 20, 13, 238));
    add("INPUT_SECTION", "SCROLLBTN_3", R(1, 240, 13, 256));
    add("INPUT_SECTION", "SCROLLBTN_6", R(1, 2, 13, 18));
    add("INPUT_SECTION", "INPUT_SCROLLBAR_3", R(1, 20, 13, 238));
    add("INPUT_SECTION", "SCROLLBTN_7", R(1, 240, 13, 256));
    add("INPUT_SECTION", "FILEMANAGER_PATHDISPL", R(36, 4, 856, 24));
    add("INPUT_SECTION", "FILEMANAGER_PATHDSP_CLR", R(232, 233, 235, 0));
    add("INPUT_SECTION", "FILEMANAGER_PARENT", R(8, 4, 32, 24));
    add("INPUT_SECTION", "LV_ICON_SPACING", R(40, 48, 0, 0));
    add("INPUT_SECTION", "LV_COLOR_BKG", R(28, 29, 32, 0));
    add("INPUT_SECTION", "LV_COLOR_TEXT", R(232, 233, 235, 0));
    add("INPUT_SECTION", "LV_COLOR_TEXTSEL", R(255, 255, 255, 0));
    add("INPUT_SECTION", "DIR_BKG", R(0, 0, 200, 300));
    add("INPUT_SECTION", "LIST_BKG", R(0, 0, 400, 300));
    add("INPUT_SECTION", "LV_ICON_SIZE", R(48, 36, 0, 0));
    add("INPUT_SECTION", "LV_LICONOFFSET", R(4, 0, 0, 0));
    add("INPUT_SECTION", "LV_LTEXTOFFSET", R(24, 0, 0, 0));
    add("INPUT_SECTION", "LV_ITEM_HEIGHT", R(20, 0, 0, 0));
    add("INPUT_SECTION", "LV_FONTHEIGHT", R(12, 0, 0, 0));
    add("INPUT_SECTION", "LV_HEADER", R(0, 0, 400, 20));
    add("INPUT_SECTION", "LV_HOFFSETS", R(8, 4, 0, 0));
    add("INPUT_SECTION", "LV_CLR_DIVIDER", R(155, 161, 168, 0));
    add("INPUT_SECTION", "NAME_COLUMN", R(200, 0, 0, 0));
    add("INPUT_SECTION", "TONE_COLUMN", R(80, 0, 0, 0));
    add("INPUT_SECTION", "DIRV_BTN_SPACE", R(4, 0, 0, 0));
    add("INPUT_SECTION", "DIRV_OFFSET", R(8, 0, 0, 0));
    add("INPUT_SECTION", "DIRV_BTNTXT_COLOR", R(232, 233, 235, 0));

    // Quick audio effect presets, files of the "fx-preset" folder.
    add("AUDIO_FX_PRESET", "AudioFX_01", "Distort.fxp");
    add("AUDIO_FX_PRESET", "AudioFX_02", "Echo.fxp");
    add("AUDIO_FX_PRESET", "AudioFX_03", "Reverb.fxp");
    // The notifying controls' pictures: fader tracks in Faders.bmp with
    // their thumbs at the same corners of FaderThumbs.bmp (the thumb at the
    // default position one thumb further right or down); button faces and
    // the text background in Buttons*.bmp (normal, S pressed, H hover,
    // D disabled).
    add("FADERS", "TRACK_H", R(0, 0, 160, 16));
    add("FADERS", "THUMB_H", R(0, 0, 12, 16));
    add("FADERS", "TRACK_V", R(0, 16, 16, 136));
    add("FADERS", "THUMB_V", R(0, 0, 16, 12));
    add("BUTTONS", "BUTTON", R(0, 0, 96, 28));
    add("BUTTONS", "ICON_BUTTON", R(96, 0, 124, 28));
    add("BUTTONS", "STATIC_BKG", R(0, 28, 160, 52));
    return e;
}

}  // namespace

const std::vector<Entry>& SurfaceEntries()
{
    static const std::vector<Entry> entries = MakeEntries();
    return entries;
}

QRect LayoutRect(const std::string& section, const std::string& key)
{
    for (const Entry& entry : SurfaceEntries()) {
        if (entry.section == section && entry.key == key) {
            int l = 0, t = 0, r = 0, b = 0;
            if (std::sscanf(entry.value.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b) == 4)
                return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
        }
    }
    return {};
}

}  // namespace skin
