/*
 * Reads the mixer's skin from an ini text and applies it to the controls of a mixer tree.
 * LoadMixerSkin reads the file once for the root and once more for each strip, with a section
 * table that maps section names to control ids. ParseSkinText goes through the lines, keeps the
 * state of the current section and finds its control; ControlKey then handles the keys of controls
 * and DialogKey those of the whole window. Line order matters: positions and sizes set by one line
 * are used by later lines of the section. Colours and measures go into the kit's shared skin and
 * s_extras, so they hold beyond a single tree.
 */
#include "audio/MixerSkinFile.h"

#include "audio/MixerTree.h"
#include "controls/kit/SctrlKit.h"
#include "controls/kit/SctrlTree.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace vistrel {

namespace {

    // Sections that are applied to every channel strip. The id is the one SctrlFind looks for, so
    // it must match the id the strip's control was built with. The first row is a placeholder that
    // StripSkinSections leaves out.
    constexpr MixerSkinSection kStrip[] = {
        { -1, 0, "" },
        { 200, 1, "VOLUME_FADER" },
        { 201, 1, "PAN_KNOB" },
        { 202, 2, "AUX_KNOB" },
        { 203, 3, "EQ_KNOB" },
        { 205, 1, "DYN_KNOB" },
        { 204, 1, "DELAY_KNOB" },
        { 301, 1, "MUTE_BUTTON" },
        { 302, 1, "SOLO_BUTTON" },
        { 305, 1, "AUTO_BUTTON" },
        { 303, 1, "DIRX_BUTTON" },
        { 304, 1, "TRACKINFO_BUTTON" },
        { 300, 1, "TRACKLINK_BUTTON" },
        { 206, 1, "SURPAN_DISPLAY" },
        { 220, 2, "TRACK_PEAKMETER" },
        { 306, 1, "DIRXSEL_BUTTON" },
        { 307, 1, "CLIP_BUTTON" },
        { 640, 1, "STATICTEXT_MUTE" },
        { 641, 1, "STATICTEXT_SOLO" },
        { 642, 1, "STATICTEXT_DIRX" },
        { 643, 1, "STATICTEXT_AUTO" },
    };

    // Sections of everything outside the strips, from the master controls to the group frames. The
    // placeholder row is again left out by the accessor. The search takes the first matching name,
    // so a name should occur once.
    constexpr MixerSkinSection kRoot[] = {
        { -1, 0, "" },
        { 210, 2, "MASTER_VOLUME_FADER" },
        { 211, 2, "MASTER_AUX_KNOB" },
        { 212, 3, "MASTER_EQ_KNOB" },
        { 213, 1, "MASTER_FFT_KNOB" },
        { 214, 1, "MASTER_STE_KNOB" },
        { 310, 1, "MASTER_TRACKLINK_BUTTON" },
        { 311, 2, "MASTER_DIRX_BUTTON" },
        { 312, 1, "MASTER_NORM_BUTTON" },
        { 313, 1, "MASTER_FFT_BUTTON" },
        { 314, 1, "MASTER_STE_BUTTON" },
        { 315, 1, "MASTER_INFO_BUTTON" },
        { 316, 2, "MASTER_AUXDIRX_BUTTON" },
        { 317, 2, "MASTER_AUXEXT_BUTTON" },
        { 221, 2, "MASTER_PEAKMETER" },
        { 401, 1, "AUXMUTE_BUTTON" },
        { 402, 1, "FXMUTE_BUTTON" },
        { 403, 1, "AUXRESET_BUTTON" },
        { 404, 1, "FXRESET_BUTTON" },
        { 405, 1, "STEREORESET_BUTTON" },
        { 406, 1, "MONORESET_BUTTON" },
        { 407, 1, "LOADSETUP_BUTTON" },
        { 408, 1, "SAVESETUP_BUTTON" },
        { 409, 1, "AUXINFO" },
        { 410, 1, "PEAKRESET" },
        { 411, 1, "OSCI" },
        { 413, 1, "HELP" },
        { 416, 1, "AUDIOFXPAGE" },
        { 605, 1, "CLOSE_BUTTON" },
        { 321, 2, "MASTERDIRXSEL_BUTTON" },
        { 322, 2, "MASTERCLIP_BUTTON" },
        { 323, 2, "MASTERAUXDIRXSEL_BUTTON" },
        { 427, 1, "SHOWAUXFX_BUTTON" },
        { 428, 1, "SHOWTRACKS_BUTTON" },
        { 607, 4, "SNAPSHOTS_BUTTON" },
        { 502, 1, "SCROLL_BAR" },
        { 503, 1, "SCROLL_LEFT" },
        { 504, 1, "SCROLL_RIGHT" },
        { 650, 1, "STATICTEXT_AUX1" },
        { 651, 1, "STATICTEXT_AUX2" },
        { 652, 1, "STATICTEXT_DELAY" },
        { 653, 1, "STATICTEXT_DYN" },
        { 654, 1, "STATICTEXT_EQ" },
        { 655, 1, "STATICTEXT_PAN" },
        { 656, 1, "STATICTEXT_VOLUME" },
        { 657, 1, "STATICTEXT_MASTERAUX" },
        { 665, 2, "STATICTEXT_MASTERAUXDIRX" },
        { 666, 2, "STATICTEXT_MASTERAUXEXT" },
        { 658, 1, "STATICTEXT_MASTERCOMP" },
        { 659, 1, "STATICTEXT_MASTEREQ" },
        { 660, 1, "STATICTEXT_MASTERFFT" },
        { 661, 1, "STATICTEXT_SURFILTER" },
        { 662, 1, "STATICTEXT_SURSOLO" },
        { 663, 1, "STATICTEXT_SURDIRX" },
        { 664, 6, "STATICTEXT_SURTRACK" },
        { 667, 3, "STATICLINE_MASTER" },
        { 222, 2, "STATICTEXT_PEAK" },
        { 223, 2, "PEAK_DISPLAY" },
        { 668, 1, "STATICTEXT_MASTERDIRX" },
        { 700, 1, "GROUP_HEAD" },
        { 701, 1, "GROUP_TRACKS" },
        { 702, 1, "GROUP_MASTER" },
        { 705, 1, "GROUP_SURROUND" },
        { 703, 1, "GROUP_TAIL" },
    };

    // Characters of a line beyond this number are dropped.
    constexpr size_t kMaxLine = 99;
    // A file of this size or more is refused, so 65534 bytes is the largest one read.
    constexpr std::streamoff kMaxFileBytes = 65535;

    // Skin values for which the kit's SctrlSkinColours is not used.
    MixerSkinExtras s_extras;

    bool EqualNoCase(std::string_view a, std::string_view b)
    {
        // The length is compared first, which keeps std::equal from reading past the shorter text.
        // The casts are needed because tolower is undefined for negative char values.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    }

    // The decimal numbers of a value, separated by commas or blanks ("%ld").
    std::vector<long> Numbers(std::string_view value)
    {
        // Reading ends at the first place that does not continue the list, and the numbers found
        // so far are returned. A comma is needed to go on: "10 , 20" gives both numbers, while "10
        // 20" gives only 10.
        std::vector<long> out;
        size_t i = 0;
        while (i < value.size()) {
            while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
                ++i;
            size_t start = i;
            if (i < value.size() && (value[i] == '-' || value[i] == '+'))
                ++i;
            size_t digits = i;
            long long v = 0;
            while (i < value.size() && std::isdigit(static_cast<unsigned char>(value[i]))) {
                // Limiting the value after each digit keeps a long row of digits from overflowing,
                // and the result fits a 32-bit long with either sign.
                v = std::min<long long>(v * 10 + (value[i] - '0'), 0x7FFFFFFF);
                ++i;
            }
            // No digit here, as after a lone sign or between two commas, ends the list: "10,,20"
            // gives only 10.
            if (i == digits)
                break;
            out.push_back(long(value[start] == '-' ? -v : v));
            while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
                ++i;
            if (i < value.size() && value[i] == ',')
                ++i;
            else
                break;
        }
        return out;
    }

    // The value after "key=" when the line holds the key with "=" right
    // after it and a value behind.
    std::optional<std::string_view> Value(std::string_view line, std::string_view key)
    {
        // Only the first occurrence of the key is tested, and it may be the tail of a longer word.
        // The test for "=" tells keys with a common beginning apart: "bbox" does not match a line
        // with "bbox2=5,5". A new key that ends like an existing one would be taken for it.
        size_t at = line.find(key);
        if (at == std::string_view::npos || at + key.size() >= line.size() || line[at + key.size()] != '=')
            return std::nullopt;
        std::string_view value = line.substr(at + key.size() + 1);
        if (value.empty())
            return std::nullopt;
        return value;
    }

    std::optional<long> Number(std::string_view line, std::string_view key)
    {
        auto v = Value(line, key);
        if (!v)
            return std::nullopt;
        auto n = Numbers(*v);
        if (n.empty())
            return std::nullopt;
        // Further numbers in the value are ignored.
        return n[0];
    }

    // A colour needs exactly three numbers r,g,b; each is taken modulo 256.
    std::optional<win::COLORREF> Colour(std::string_view line, std::string_view key)
    {
        auto v = Value(line, key);
        if (!v)
            return std::nullopt;
        auto n = Numbers(*v);
        if (n.size() != 3)
            return std::nullopt;
        auto byte = [](long x) { return win::COLORREF(uint32_t(x) & 0xFF); };
        // A COLORREF keeps red in the lowest byte: 255,128,0 becomes 0x0080FF. Through the mask
        // 300 counts as 44 and -1 as 255.
        return byte(n[0]) | byte(n[1]) << 8 | byte(n[2]) << 16;
    }

    // What the parser knows about the section it is in. Each section header replaces it with a
    // fresh one, so nothing carries over from one section to the next.
    struct SectionState {
        bool active = false; ///< a known section
        bool dialog = false;
        int32_t id = 0;
        SctrlControl* control = nullptr;
        bool looked = false; ///< the control was looked up
        bool ignored = false; ///< the rest of the section is ignored
        // Which channels the section is meant for, as tested by PassesTrack.
        int32_t track = -1;
        // The sub number for the control search, for ids that exist several times.
        int32_t column = 0;
        // Size from the last bbox line, used by bbox and bitmap lines that give only a position.
        int32_t width = 0, height = 0;
        // The bitmap slot that a following transparency line applies to.
        int lastBitmap = 0;
    };

    // With -1, the value of a section without a track line, only controls without a channel pass.
    // 0 selects even channels and 1 odd ones, so neighbouring strips can look different. Other
    // values let every control through.
    bool PassesTrack(const SctrlControl* c, int32_t track)
    {
        switch (track) {
        case -1:
            return c->channel == kSctrlNoChannel;
        case 0:
            return c->channel != kSctrlNoChannel && c->channel % 2 == 0;
        case 1:
            return c->channel != kSctrlNoChannel && c->channel % 2 == 1;
        default:
            return true;
        }
    }

    void ApplyBbox(MixerTree& tree, SctrlControl* top, SectionState& st, SctrlControl* c, std::string_view line,
                   std::string_view value)
    {
        auto n = Numbers(value);
        if (n.size() < 2)
            return;
        // A plus sign anywhere in the line makes the last two numbers a size instead of a corner.
        // Both "10,20,60,50" and "10,20,+50,+30" describe a box 50 wide and 30 high.
        const bool plus = line.find('+') != std::string_view::npos;
        int32_t l = int32_t(n[0]), t = int32_t(n[1]);
        int32_t w = st.width, h = st.height;
        if (n.size() >= 4) {
            w = plus ? int32_t(n[2]) : int32_t(n[2]) - l;
            h = plus ? int32_t(n[3]) : int32_t(n[3]) - t;
        }
        // Stored before the special cases below, so that bitmap lines see the size from the file,
        // without the widening of the scroll bar.
        st.width = w;
        st.height = h;
        // For the mixer window itself only the size counts; its position in the file is ignored.
        if (st.dialog && c == &tree.root && top == &tree.root) {
            tree.root.dialogWidth = w;
            tree.root.dialogHeight = h;
            SctrlSetSize(c, w, h);
            return;
        }
        // The bar grows with the number of visible strips, two tracks to a strip, starting from
        // four. With 12 visible tracks it becomes 12 / 2 - 4 = 2 strip widths wider.
        if (c == tree.root.scrollBar && top == &tree.root)
            w += (tree.root.visibleTracks / 2 - 4) * tree.root.stripWidth;
        // The move takes a distance, so it needs the old relX and relY. They may be overwritten
        // only afterwards.
        SctrlMove(c, l - c->relX, t - c->relY, -1, 0);
        c->relX = l;
        c->relY = t;
        SctrlSetSize(c, w, h);
    }

    void LoadSlot(MixerTree& tree, SctrlControl* c, int slot, std::string_view line, std::string_view value,
                  SectionState& st)
    {
        // The name ends at the first comma, blank or tab, so a file name that contains a blank is
        // cut there.
        size_t end = value.find_first_of(", \t");
        std::string name = DecodeFileText(value.substr(0, end));
        if (name.empty())
            return;
        SctrlFader* fader = c->type == kSctrlVFader ? static_cast<SctrlFader*>(c) : nullptr;
        // Slot 4 exists for vertical faders only. It is looked up in the cache and takes no source
        // rectangle, and it leaves lastBitmap alone, so a transparency line after it still means
        // the slot before.
        if (slot == 4) {
            if (!fader)
                return;
            c->bitmaps[4] = tree.root.cache ? SctrlFindBitmap(*tree.root.cache, name.c_str()) : nullptr;
            return;
        }
        SctrlSetBitmap(c, slot, name.c_str());
        st.lastBitmap = slot;
        bool rect = false;
        if (end != std::string_view::npos && value[end] == ',') {
            auto n = Numbers(value.substr(end + 1));
            if (n.size() >= 2) {
                // The search for the plus sign starts behind the name, so one inside the file name
                // does not change how the numbers are read. The pointer difference works because
                // value is a view into line.
                const bool plus = line.find('+', size_t(value.data() - line.data()) + end) != std::string_view::npos;
                int32_t x = int32_t(n[0]), y = int32_t(n[1]);
                // With only a position given, the size comes from the section's last bbox, which
                // therefore has to stand above the bitmap line.
                int32_t w = st.width, h = st.height;
                if (n.size() >= 4) {
                    w = plus ? int32_t(n[2]) : int32_t(n[2]) - x;
                    h = plus ? int32_t(n[3]) : int32_t(n[3]) - y;
                }
                // For a fader, slot 3 keeps its source rectangle unchanged; other controls may set
                // one for it.
                if (slot < 3 || !fader) {
                    c->source[slot] = win::RECT { x, y, x + w, y + h };
                    rect = true;
                }
                // Slot 1 is the fader's thumb, and its height follows the part of the bitmap in
                // use.
                if (fader && slot == 1)
                    fader->thumbHeight = h;
            }
        }
        // Without a rectangle the whole bitmap is the thumb, so its full height is taken.
        if (fader && slot == 1 && !rect && c->bitmaps[1])
            fader->thumbHeight = c->bitmaps[1]->height;
    }

    // The keys every section may hold; true when the line was one of them.
    bool ControlKey(MixerTree& tree, SctrlControl* top, SectionState& st, SctrlControl* c, std::string_view line)
    {
        SctrlFader* fader = SctrlAsFader(c);
        if (auto v = Value(line, "bbox")) {
            ApplyBbox(tree, top, st, c, line, *v);
            return true;
        }
        if (auto v = Value(line, "bbox2")) {
            auto n = Numbers(*v);
            if (n.size() >= 2) {
                // The file gives the caption's place in the same coordinates as bbox, while the
                // control keeps it relative to itself. The bbox line must come first, since it
                // sets relX and relY.
                c->captionX = int32_t(n[0]) - c->relX;
                c->captionY = int32_t(n[1]) - c->relY;
            }
            return true;
        }
        if (auto v = Value(line, "vbox")) {
            auto n = Numbers(*v);
            // Four numbers are required and are always two corners; a plus sign has no meaning
            // here. "10,20,50,32" gives a box 40 wide and 12 high. For controls that are not
            // faders the line is accepted without effect.
            if (fader && n.size() >= 4) {
                fader->boxFlags |= kSctrlBoxShown | kSctrlBoxEdit;
                fader->boxX = int32_t(n[0]) - c->relX;
                fader->boxY = int32_t(n[1]) - c->relY;
                fader->boxWidth = int32_t(n[2] - n[0]);
                fader->boxHeight = int32_t(n[3] - n[1]);
            }
            return true;
        }
        // The two font bits exclude each other, so setting one clears the other. Size 2 is the
        // font used with neither bit set.
        if (auto n = Number(line, "textsize")) {
            if (*n == 1)
                c->style = (c->style | kSctrlStyleSecondFont) & ~kSctrlStyleThirdFont;
            else if (*n == 2)
                c->style &= ~(kSctrlStyleSecondFont | kSctrlStyleThirdFont);
            else if (*n == 3)
                c->style = (c->style | kSctrlStyleThirdFont) & ~kSctrlStyleSecondFont;
            return true;
        }
        // For a fader this sets the colour at the default value too, so a textcolorRGBdefault line
        // has to come later to keep its own colour.
        if (auto colour = Colour(line, "textcolorRGB")) {
            if (fader)
                fader->valueColor = fader->valueColorAtDefault = *colour;
            else
                c->captionColor = *colour;
            return true;
        }
        if (auto colour = Colour(line, "textcolorRGBdefault")) {
            if (fader)
                fader->valueColorAtDefault = *colour;
            return true;
        }
        if (auto colour = Colour(line, "transparency")) {
            // Applies to the bitmap loaded last in this section, or to slot 0 when no bitmap line
            // came before.
            SctrlSetBitmapTransparent(c->bitmaps[st.lastBitmap], int64_t(*colour));
            return true;
        }
        // Only 0 has an effect: it empties the caption.
        if (auto n = Number(line, "text")) {
            if (*n == 0)
                c->caption[0] = c->caption[1] = 0;
            return true;
        }
        if (auto n = Number(line, "visualgroup")) {
            if (*n == 3)
                c->layer = -3;
            return true;
        }
        // Builds the keys bitmap0 to bitmap4 by replacing the last character.
        for (int slot = 0; slot <= 4; ++slot) {
            char key[8] = "bitmap0";
            key[6] = char('0' + slot);
            if (auto v = Value(line, key)) {
                LoadSlot(tree, c, slot, line, *v, st);
                return true;
            }
        }
        return false;
    }

    // Keys for the window as a whole. ParseSkinText calls this for the dialog section of the root,
    // after ControlKey has declined the line.
    void DialogKey(MixerTree& tree, std::string_view line)
    {
        SctrlRoot& root = tree.root;
        SctrlSkinColours& skin = SctrlKit().skin;
        // Returns true when the key was there with a number, whichever way the bit went, so the
        // chain below stops at the first match.
        auto flag = [&](const char* key, uint32_t bit) {
            if (auto n = Number(line, key)) {
                if (*n)
                    tree.windowFlags |= bit;
                else
                    tree.windowFlags &= ~bit;
                return true;
            }
            return false;
        };
        if (flag("caption", kMixerCaption) || flag("resize", kMixerResize) || flag("globaldrag", kMixerGlobalDrag))
            return;
        if (auto colour = Colour(line, "textcolorRGBglobal")) {
            root.rootCaptionColor = *colour;
            return;
        }
        if (auto colour = Colour(line, "textcolorRGBglobalinactive")) {
            root.inactiveColor = *colour;
            return;
        }
        // Only the beginning of the word is compared, so blanks or a remark behind it do no harm.
        // An unknown mode leaves the present one.
        if (auto v = Value(line, "backgroundmode")) {
            if (v->starts_with("tiled"))
                root.rootBackgroundMode = 1;
            else if (v->starts_with("single"))
                root.rootBackgroundMode = 0;
            else if (v->starts_with("parts"))
                root.rootBackgroundMode = 4;
            else if (v->starts_with("gradient"))
                root.rootBackgroundMode = 5;
            return;
        }
        if (auto n = Number(line, "frames")) {
            if (*n) {
                tree.windowFlags &= ~kMixerFramesOff;
                root.rootFlags &= ~kSctrlRootNoFrames;
            } else {
                // The flag outlasts this line: ParseSkinText tests it whenever it finds a control
                // and removes that control's frame. Sections that stand above this line in the
                // root's pass are not affected, so the dialog section belongs at the top.
                tree.windowFlags |= kMixerFramesOff;
                root.rootFlags |= kSctrlRootNoFrames;
                for (auto& [track, strip] : tree.strips)
                    strip->group.style &= ~(kSctrlStyleFrame | kSctrlStyle3DFrame);
            }
            return;
        }
        // Each colour key with the place it is stored. The order is free, because Value demands
        // "=" right after the key and so keeps clr_scroll apart from clr_scrollsmall.
        const std::pair<const char*, win::COLORREF*> colours[] = {
            { "clr_auxbg1", &skin.auxbg1 },     { "clr_auxbg2", &skin.auxbg2 },
            { "clr_delbg1", &s_extras.delbg1 }, { "clr_delbg2", &s_extras.delbg2 },
            { "clr_equbg1", &skin.equbg1 },     { "clr_equbg2", &skin.equbg2 },
            { "clr_panbg1", &s_extras.panbg1 }, { "clr_panbg2", &s_extras.panbg2 },
            { "clr_volbg1", &skin.volbg1 },     { "clr_volbg2", &skin.volbg2 },
            { "clr_rightbg1", &skin.rightbg1 }, { "clr_rightbg2", &skin.rightbg2 },
            { "clr_value", &skin.value },       { "clr_scroll", &skin.scroll },
            { "clr_scrollsmall", &skin.scrollSmall },
        };
        for (const auto& [key, target] : colours)
            if (auto colour = Colour(line, key)) {
                *target = *colour;
                return;
            }
        const std::pair<const char*, int32_t*> numbers[] = {
            { "aux_height", &skin.auxHeight },
            { "fx_height", &skin.fxHeight },
            { "zoomed_faderscale", &skin.zoomedFaderScale },
        };
        for (const auto& [key, target] : numbers)
            if (auto n = Number(line, key)) {
                *target = int32_t(*n);
                return;
            }
        // The levels build on each other: 0 clears all three bits, 1 sets the selection, 2 adds
        // the box selection, and 3 or more adds the corner. Negative numbers change nothing.
        if (auto n = Number(line, "paint_selections")) {
            constexpr uint32_t kBits = kSctrlPaintSelection | kSctrlPaintBoxSelection | kSctrlPaintCorner;
            if (*n == 0)
                root.paintFlags &= ~kBits;
            else if (*n == 1)
                root.paintFlags = (root.paintFlags & ~kBits) | kSctrlPaintSelection;
            else if (*n == 2)
                root.paintFlags = (root.paintFlags & ~kBits) | kSctrlPaintSelection | kSctrlPaintBoxSelection;
            else if (*n >= 3) {
                root.paintFlags |= kBits;
                // The number itself is kept for level 3 and above only; the lower levels leave the
                // stored one as it is.
                s_extras.paintSelections = int32_t(*n);
            }
        }
    }

} // namespace

// Both spans refer to constant tables and stay valid for the whole run of the program.
std::span<const MixerSkinSection> StripSkinSections() { return std::span(kStrip).subspan(1); }
std::span<const MixerSkinSection> RootSkinSections() { return std::span(kRoot).subspan(1); }

MixerSkinExtras& TheMixerSkinExtras() { return s_extras; }

// A skin file changes only the values it names, so without this reset the colours of the skin
// loaded before would remain.
void ResetMixerSkinDefaults()
{
    SctrlKit().skin = SctrlSkinColours {};
    s_extras = MixerSkinExtras {};
}

std::filesystem::path MixerSkinFolder()
{
    std::filesystem::path const program = ProgramFolder();
    std::error_code ec;
    // Two spellings are tried for file systems that tell upper from lower case. With the error
    // code a failed test counts as no folder instead of throwing.
    for (const char* name : { "Bitmaps", "bitmaps" })
        if (std::filesystem::is_directory(program / name, ec))
            return program / name;
    // The fallback beside the program folder is returned without checking that it exists.
    return program.parent_path() / "bitmaps";
}

std::filesystem::path MixerSkinPath() { return MixerSkinFolder() / "mixer.ini"; }

bool MixerSkinExists()
{
    // Tells only that the file can be opened; ApplySkinFile may still refuse it for its size.
    std::ifstream in(MixerSkinPath(), std::ios::binary);
    return bool(in);
}

// Applies one skin text to the controls under top. Sections that are not in the table are skipped,
// so the same file serves the root and the strips. The text needs no terminating zero, since
// length bounds the reading.
void ParseSkinText(MixerTree& tree, SctrlControl* top, std::span<const MixerSkinSection> table, const char* text,
                   size_t length)
{
    SectionState st;
    size_t pos = 0;
    while (pos < length) {
        size_t end = pos;
        while (end < length && text[end] != '\r' && text[end] != '\n' && text[end] != 0)
            ++end;
        // The limit cuts the line, but pos moves on from its real end, so the part cut off is not
        // read as a line of its own. With CR LF endings the LF yields an empty line, which is
        // skipped.
        std::string_view line(text + pos, std::min(end - pos, kMaxLine));
        pos = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // The reset comes before the name is checked, so the lines after an unknown or
            // unclosed header are ignored and do not go to the section before.
            st = SectionState {};
            size_t close = line.rfind(']');
            if (close == std::string_view::npos)
                continue;
            std::string_view name = line.substr(1, close - 1);
            // The dialog section means top itself, either the mixer's root or a strip's group, so
            // no search is needed.
            if (EqualNoCase(name, "dialog")) {
                st.active = st.dialog = true;
                st.control = top;
                st.looked = true;
                continue;
            }
            for (const MixerSkinSection& row : table)
                if (EqualNoCase(name, row.name)) {
                    st.active = true;
                    st.id = row.id;
                    break;
                }
            continue;
        }
        // Once a section is ignored, later track or column lines do not bring it back.
        if (!st.active || st.ignored)
            continue;
        if (!st.dialog) {
            // A track or column line drops the control found so far, so one section can describe
            // several controls in turn.
            if (auto n = Number(line, "track")) {
                st.track = int32_t(*n);
                st.control = nullptr;
                st.looked = false;
                continue;
            }
            if (auto n = Number(line, "column")) {
                st.column = int32_t(*n);
                st.control = nullptr;
                st.looked = false;
                continue;
            }
            if (Number(line, "skin")) {
                st.control = nullptr;
                st.looked = false;
                continue;
            }
            // The search waits for the first line that is not a selecting one, because track and
            // column decide which control is meant.
            if (!st.looked) {
                st.looked = true;
                st.control = SctrlFind(top, st.id, -1, st.column);
                if (!st.control || !PassesTrack(st.control, st.track)) {
                    st.ignored = true;
                    continue;
                }
                if (tree.windowFlags & kMixerFramesOff)
                    st.control->style &= ~(kSctrlStyleFrame | kSctrlStyle3DFrame);
            }
        }
        if (!st.control)
            continue;
        if (ControlKey(tree, top, st, st.control, line))
            continue;
        // Window keys are taken in the root's pass only; the passes for the strips would just
        // repeat them.
        if (st.dialog && top == &tree.root)
            DialogKey(tree, line);
    }
}

bool ApplySkinFile(MixerTree& tree, SctrlControl* top, const std::filesystem::path& file,
                   std::span<const MixerSkinSection> table)
{
    // Opened at the end so that tellg gives the size at once.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    // Covers an empty file, one that is too large, and the -1 that tellg returns on failure.
    if (size <= 0 || size >= kMaxFileBytes)
        return false;
    std::vector<char> text(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(text.data(), size))
        return false;
    ParseSkinText(tree, top, table, text.data(), text.size());
    return true;
}

void LoadMixerSkin(ProjektInfo* project)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    std::filesystem::path const file = MixerSkinPath();
    // The root comes first, because its dialog section may set kMixerFramesOff, which the strips'
    // passes test. The results are not used: without a readable file the controls keep the look
    // they were built with.
    ApplySkinFile(*tree, &tree->root, file, RootSkinSections());
    for (auto& [track, strip] : tree->strips)
        ApplySkinFile(*tree, &strip->group, file, StripSkinSections());
}

}  // namespace vistrel
