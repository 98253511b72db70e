/*
 * Keeps the two constant parameter tables and answers lookups in them by key or by row. Lookups by
 * key share one linear search, and the default lookups use the row it finds directly as an array
 * index. A missing key yields row 0, which is also the real row of the first group, so a result of
 * 0 alone does not tell a miss from a hit. The tables number their parameters separately: key 30
 * is "Panorama" in table A but "Quantize weak" in table B, so a key only has meaning together with
 * its table.
 */
#include "engine/projects/EffectParameterTables.h"

#include <algorithm>

namespace vistrel {

namespace {

    // Stands in the colour field of group rows only. The value is plain black, so a group is
    // recognised by its key of 100 or more, not by its colour.
    constexpr win::COLORREF kNone = win::RGB(0, 0, 0);
    constexpr win::COLORREF kWhite = win::RGB(255, 255, 255);
    // Lime and lilac alternate over keys 78 to 83, even keys lime and odd keys lilac; the other
    // parameter rows are white.
    constexpr win::COLORREF kLime = win::RGB(128, 255, 0);
    constexpr win::COLORREF kLilac = win::RGB(128, 128, 255);

    // Table A. The string table has no text for the rows of keys 78 to 83;
    // they are named after the group they stand in and their key.
    constexpr RubberParamRow kRubberParams[] = {
        { -1, 100, 2300, kNone, 0, "Audio" },
        { -1, 101, 2301, kNone, 0, "Video" },
        { 101, 200, 2302, kNone, 0, "Size/Position" },
        { 101, 201, 2303, kNone, 0, "Color Control" },
        { 101, 202, 2304, kNone, 0, "2D Effects" },
        { 101, 203, 2305, kNone, 0, "Blend" },
        { 100, 0, 2306, kWhite, 32767, "Volume" },
        { 100, 3, 2309, kWhite, -32768, "Distortion" },
        { 100, 4, 2310, kWhite, 0, "AUX 1" },
        { 100, 5, 2311, kWhite, 0, "AUX 2" },
        { 100, 1, 2307, kWhite, 32767, "Smooth Filter" },
        { 100, 2, 2308, kWhite, 0, "Sharp Filter" },
        { 100, 30, 2337, kWhite, 0, "Panorama" },
        { 200, 6, 2312, kWhite, 0, "X-pos." },
        { 200, 7, 2313, kWhite, 0, "Y-pos." },
        { 200, 8, 2314, kWhite, 0, "Zoom" },
        { 200, 9, 2315, kWhite, 0, "Width" },
        { 200, 10, 2316, kWhite, 0, "Height" },
        { 200, 11, 2321, kWhite, 0, "Rotation" },
        { 200, 80, 2395, kLime, 0, "Size/Position 80" },
        { 200, 81, 2396, kLilac, 0, "Size/Position 81" },
        { 200, 82, 2397, kLime, 0, "Size/Position 82" },
        { 200, 83, 2398, kLilac, 0, "Size/Position 83" },
        { 201, 12, 2317, kWhite, 0, "Brightness" },
        { 201, 13, 2318, kWhite, 0, "Saturation" },
        { 201, 14, 2319, kWhite, 0, "Color Angle" },
        { 201, 15, 2320, kWhite, 0, "Contrast" },
        { 201, 65, 2366, kWhite, 0, "Red" },
        { 201, 66, 2367, kWhite, 0, "Green" },
        { 201, 67, 2368, kWhite, 0, "Blue" },
        { 201, 47, 2335, kWhite, 32767, "Video Level" },
        { 201, 78, 61338, kLime, 0, "Color Control 78" },
        { 201, 79, 61339, kLilac, 0, "Color Control 79" },
        { 202, 16, 2322, kWhite, 0, "Whirlpool" },
        { 202, 17, 2323, kWhite, 0, "Fish Eye" },
        { 202, 18, 2324, kWhite, -32768, "Lense" },
        { 202, 19, 2327, kWhite, -32768, "Blur" },
        { 202, 20, 2325, kWhite, -32768, "Sand" },
        { 202, 21, 2329, kWhite, -32768, "Erosion" },
        { 202, 22, 2326, kWhite, -32768, "Dilate" },
        { 202, 24, 2330, kWhite, -32768, "Mosaic" },
        { 202, 26, 2332, kWhite, -32768, "Soften" },
        { 202, 23, 2328, kWhite, -32768, "Emboss" },
        { 202, 25, 2331, kWhite, -32768, "Solarize" },
        { 202, 27, 2333, kWhite, -32768, "Posterize" },
        { 202, 72, 2379, kWhite, -32768, "Noise" },
        { 202, 73, 2378, kWhite, -32768, "Median" },
        { 203, 28, 2334, kWhite, 0, "Blend the original with a static effect" },
    };
    // The array takes its size from its initialiser, so the build stops here when a row is added
    // or dropped without updating the count. Row numbers are positions in this array: inserting a
    // row shifts all rows after it, and a row number kept elsewhere would then mean another
    // parameter.
    static_assert(std::size(kRubberParams) == 48);

    // Table B.
    constexpr StaticParamRow kStaticParams[] = {
        { -1, 200, 2302, 0, "Size/Position" },
        { -1, 201, 2303, 0, "Color Control" },
        { -1, 204, 2338, 0, "Color Effects" },
        { -1, 202, 2304, 0, "2D Effects" },
        { -1, 205, 2352, 0, "Symmetry-Effects" },
        { -1, 206, 2359, 0, "Contour Effects" },
        { -1, 207, 2381, 0, "Play Speed" },
        { 200, 6, 2312, 0, "X-pos." },
        { 200, 7, 2313, 0, "Y-pos." },
        { 200, 8, 2314, -26214, "Zoom" }, // size factor 1
        { 200, 9, 2315, -26214, "Width" },
        { 200, 10, 2316, -26214, "Height" },
        { 200, 11, 2321, 0, "Rotation" },
        { 201, 12, 2317, 0, "Brightness" },
        { 201, 13, 2318, 0, "Saturation" },
        { 201, 14, 2319, 0, "Color Angle" },
        { 201, 15, 2320, 0, "Contrast" },
        { 201, 65, 2366, 0, "Red" },
        { 201, 66, 2367, 0, "Green" },
        { 201, 67, 2368, 0, "Blue" },
        { 201, 47, 2335, -32768, "Video Level" },
        { 201, 76, 2521, 0, "Selective brightness" },
        { 201, 79, 61339, 0, "Color Control 79" },
        { 204, 29, 2339, -32768, "Inverse" },
        { 204, 30, 2340, -32768, "Quantize weak" },
        { 204, 31, 2341, -32768, "Quantize medium" },
        { 204, 32, 2342, -32768, "Quantize strong" },
        { 204, 33, 2343, -32768, "Colour Shift 1" },
        { 204, 34, 2344, -32768, "Colour Shift 2" },
        { 204, 35, 2345, -32768, "Colour Shift 3" },
        { 204, 36, 2346, 0, "Rainbow" },
        { 204, 37, 2347, 0, "Chrome" },
        { 204, 38, 2348, 0, "Fire" },
        { 204, 39, 2349, 0, "Neon" },
        { 204, 40, 2350, 0, "Nova" },
        { 204, 41, 2351, 0, "Mercury" },
        { 204, 62, 2390, -32768, "Palette" },
        { 202, 16, 2322, 0, "Whirlpool" },
        { 202, 17, 2323, 0, "Fish Eye" },
        { 202, 18, 2324, 0, "Lense" },
        { 202, 19, 2327, 0, "Blur" },
        { 202, 20, 2325, 0, "Sand" },
        { 202, 21, 2329, 0, "Erosion" },
        { 202, 22, 2326, 0, "Dilate" },
        { 202, 59, 2363, 0, "Echo" },
        { 202, 24, 2330, 0, "Mosaic" },
        { 202, 26, 2332, 0, "Soften" },
        { 202, 23, 2328, 0, "Emboss" },
        { 202, 25, 2331, 0, "Solarize" },
        { 202, 27, 2333, 0, "Posterize" },
        { 202, 72, 2379, 0, "Noise" },
        { 202, 73, 2378, 0, "Median" },
        { 202, 74, 2378, -32768, "Median" },
        { 205, 42, 2353, 0, "Flip vertical" },
        { 205, 43, 2354, 0, "Flip horizontal" },
        { 205, 44, 2355, 0, "Kaleidoscope" },
        { 205, 45, 2356, 0, "Reflect vertical" },
        { 205, 46, 2357, 0, "Reflect horizontal" },
        { 206, 48, 2360, 0, "Contour 3x3" },
        { 206, 49, 2361, 0, "Contour 5x5" },
        { 206, 50, 2380, 0, "Contour horizontal" },
        { 206, 51, 2362, 0, "Contour vertical" },
        { 207, 52, 2382, 0, "Stroboscope (4 Bar)" },
        { 207, 53, 2383, 0, "Stroboscope (2 Bar)" },
        { 207, 54, 2384, 0, "Stroboscope (1 Bar)" },
        { 207, 55, 2385, 0, "Stroboscope (1/2 Bar)" },
        { 207, 56, 2387, 0, "Half Speed" },
        { 207, 57, 2388, 0, "Douple Speed" },
        { 207, 58, 2389, 0, "Reverse Play" },
    };
    // Groups 200 to 202 hang under 101 in table A but are top groups here; 203 is absent, and 204
    // to 207 exist only here. A new row needs a parent that is a group of this same table.
    static_assert(std::size(kStaticParams) == 69);

    // Works for both row types because it touches nothing but their `key` field. The rows stand in
    // group order, not key order (table A runs 5, 1, 2, 30), so a binary search would miss
    // entries.
    template <typename Row> int RowOf(std::span<const Row> table, int32_t key)
    {
        // The first match wins, so a key repeated further down its table would never be reached.
        // Keys are unique within each table and must stay so.
        auto const it = std::find_if(table.begin(), table.end(), [key](const Row& row) { return row.key == key; });
        // A miss gives 0 instead of -1 so that the result can always index the table.
        return it == table.end() ? 0 : int(it - table.begin());
    }

} // namespace

// The spans view arrays with static storage: nothing is copied or owned by the caller, and the
// views stay valid while the program runs.
std::span<const RubberParamRow> RubberParamTable() { return kRubberParams; }
std::span<const StaticParamRow> StaticParamTable() { return kStaticParams; }

int RubberParamIndex(int32_t key) { return RowOf(RubberParamTable(), key); }

// Valid rows are 0 to 47: row 47 gives key 28 and row 48 gives -1. Test for -1 and not for 0,
// since row 6 holds the real key 0 ("Volume"). Feeding the result of RubberParamIndex back in and
// comparing keys shows whether a key was present.
int32_t RubberParamKey(int row) { return row >= 0 && row < int(std::size(kRubberParams)) ? kRubberParams[row].key : -1; }

// Needs no bounds check because the index is always a real row. Key 3 finds row 7 and gives
// -32768; an unknown key such as 999 falls to row 0 and gives 0. That fallback holds only while
// the first row's default is 0.
int32_t RubberParamDefault(int32_t key) { return kRubberParams[RubberParamIndex(key)].defaultValue; }

int StaticParamIndex(int32_t key) { return RowOf(StaticParamTable(), key); }

// Key 8 finds row 9 and gives -26214. The same key can differ between the tables: key 47 starts at
// -32768 here, while its curve default in table A is 32767.
int32_t StaticParamDefault(int32_t key) { return kStaticParams[StaticParamIndex(key)].defaultValue; }

} // namespace vistrel
