/*
 * Compares UTF-8 texts without regard to case, working straight on the bytes and without building
 * folded copies. EqualIgnoringCase walks both texts side by side, decodes one character from each
 * with NextCodePoint and, where the two differ, folds them: plain arithmetic for a pair of ASCII
 * letters, a binary search of a constant table in FoldedCase for the rest. The table's order and
 * the decoder's rule for malformed bytes together decide the result, so a change to either changes
 * which names count as the same.
 */
#include "platform/TextCase.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace vistrel {

namespace {

    // The code points first..last that lie `step` apart from first fold to
    // themselves plus `delta`; the runs are sorted and do not overlap, and
    // every code point outside them folds to itself. Unicode's simple case
    // folding as Qt 6.4 has it; the platform tests check every code point
    // against Qt's.
    struct FoldRun {
        char32_t first;
        char32_t last;
        int32_t delta;
        // Must not be zero, as FoldedCase takes a remainder by it. A step of 2 suits stretches
        // where capital and small letters alternate, such as U+0100 and U+0101.
        uint32_t step;
    };

    // FoldedCase does a binary search on `first` and then looks at a single run, so a new run has
    // to go in at its sorted place, and an overlap would hide the end of the earlier run.
    constexpr FoldRun kFoldRuns[] = {
    { 0x0041, 0x005A, 32, 1 }, { 0x00B5, 0x00B5, 775, 1 }, { 0x00C0, 0x00D6, 32, 1 },
    { 0x00D8, 0x00DE, 32, 1 }, { 0x0100, 0x012E, 1, 2 }, { 0x0132, 0x0136, 1, 2 },
    { 0x0139, 0x0147, 1, 2 }, { 0x014A, 0x0176, 1, 2 }, { 0x0178, 0x0178, -121, 1 },
    { 0x0179, 0x017D, 1, 2 }, { 0x017F, 0x017F, -268, 1 }, { 0x0181, 0x0181, 210, 1 },
    { 0x0182, 0x0184, 1, 2 }, { 0x0186, 0x0186, 206, 1 }, { 0x0187, 0x0187, 1, 1 },
    { 0x0189, 0x018A, 205, 1 }, { 0x018B, 0x018B, 1, 1 }, { 0x018E, 0x018E, 79, 1 },
    { 0x018F, 0x018F, 202, 1 }, { 0x0190, 0x0190, 203, 1 }, { 0x0191, 0x0191, 1, 1 },
    { 0x0193, 0x0193, 205, 1 }, { 0x0194, 0x0194, 207, 1 }, { 0x0196, 0x0196, 211, 1 },
    { 0x0197, 0x0197, 209, 1 }, { 0x0198, 0x0198, 1, 1 }, { 0x019C, 0x019C, 211, 1 },
    { 0x019D, 0x019D, 213, 1 }, { 0x019F, 0x019F, 214, 1 }, { 0x01A0, 0x01A4, 1, 2 },
    { 0x01A6, 0x01A6, 218, 1 }, { 0x01A7, 0x01A7, 1, 1 }, { 0x01A9, 0x01A9, 218, 1 },
    { 0x01AC, 0x01AC, 1, 1 }, { 0x01AE, 0x01AE, 218, 1 }, { 0x01AF, 0x01AF, 1, 1 },
    { 0x01B1, 0x01B2, 217, 1 }, { 0x01B3, 0x01B5, 1, 2 }, { 0x01B7, 0x01B7, 219, 1 },
    { 0x01B8, 0x01B8, 1, 1 }, { 0x01BC, 0x01BC, 1, 1 }, { 0x01C4, 0x01C4, 2, 1 },
    { 0x01C5, 0x01C5, 1, 1 }, { 0x01C7, 0x01C7, 2, 1 }, { 0x01C8, 0x01C8, 1, 1 },
    { 0x01CA, 0x01CA, 2, 1 }, { 0x01CB, 0x01DB, 1, 2 }, { 0x01DE, 0x01EE, 1, 2 },
    { 0x01F1, 0x01F1, 2, 1 }, { 0x01F2, 0x01F4, 1, 2 }, { 0x01F6, 0x01F6, -97, 1 },
    { 0x01F7, 0x01F7, -56, 1 }, { 0x01F8, 0x021E, 1, 2 }, { 0x0220, 0x0220, -130, 1 },
    { 0x0222, 0x0232, 1, 2 }, { 0x023A, 0x023A, 10795, 1 }, { 0x023B, 0x023B, 1, 1 },
    { 0x023D, 0x023D, -163, 1 }, { 0x023E, 0x023E, 10792, 1 }, { 0x0241, 0x0241, 1, 1 },
    { 0x0243, 0x0243, -195, 1 }, { 0x0244, 0x0244, 69, 1 }, { 0x0245, 0x0245, 71, 1 },
    { 0x0246, 0x024E, 1, 2 }, { 0x0345, 0x0345, 116, 1 }, { 0x0370, 0x0372, 1, 2 },
    { 0x0376, 0x0376, 1, 1 }, { 0x037F, 0x037F, 116, 1 }, { 0x0386, 0x0386, 38, 1 },
    { 0x0388, 0x038A, 37, 1 }, { 0x038C, 0x038C, 64, 1 }, { 0x038E, 0x038F, 63, 1 },
    { 0x0391, 0x03A1, 32, 1 }, { 0x03A3, 0x03AB, 32, 1 }, { 0x03C2, 0x03C2, 1, 1 },
    { 0x03CF, 0x03CF, 8, 1 }, { 0x03D0, 0x03D0, -30, 1 }, { 0x03D1, 0x03D1, -25, 1 },
    { 0x03D5, 0x03D5, -15, 1 }, { 0x03D6, 0x03D6, -22, 1 }, { 0x03D8, 0x03EE, 1, 2 },
    { 0x03F0, 0x03F0, -54, 1 }, { 0x03F1, 0x03F1, -48, 1 }, { 0x03F4, 0x03F4, -60, 1 },
    { 0x03F5, 0x03F5, -64, 1 }, { 0x03F7, 0x03F7, 1, 1 }, { 0x03F9, 0x03F9, -7, 1 },
    { 0x03FA, 0x03FA, 1, 1 }, { 0x03FD, 0x03FF, -130, 1 }, { 0x0400, 0x040F, 80, 1 },
    { 0x0410, 0x042F, 32, 1 }, { 0x0460, 0x0480, 1, 2 }, { 0x048A, 0x04BE, 1, 2 },
    { 0x04C0, 0x04C0, 15, 1 }, { 0x04C1, 0x04CD, 1, 2 }, { 0x04D0, 0x052E, 1, 2 },
    { 0x0531, 0x0556, 48, 1 }, { 0x10A0, 0x10C5, 7264, 1 }, { 0x10C7, 0x10C7, 7264, 1 },
    { 0x10CD, 0x10CD, 7264, 1 }, { 0x13F8, 0x13FD, -8, 1 }, { 0x1C80, 0x1C80, -6222, 1 },
    { 0x1C81, 0x1C81, -6221, 1 }, { 0x1C82, 0x1C82, -6212, 1 }, { 0x1C83, 0x1C84, -6210, 1 },
    { 0x1C85, 0x1C85, -6211, 1 }, { 0x1C86, 0x1C86, -6204, 1 }, { 0x1C87, 0x1C87, -6180, 1 },
    { 0x1C88, 0x1C88, 35267, 1 }, { 0x1C90, 0x1CBA, -3008, 1 }, { 0x1CBD, 0x1CBF, -3008, 1 },
    { 0x1E00, 0x1E94, 1, 2 }, { 0x1E9B, 0x1E9B, -58, 1 }, { 0x1E9E, 0x1E9E, -7615, 1 },
    { 0x1EA0, 0x1EFE, 1, 2 }, { 0x1F08, 0x1F0F, -8, 1 }, { 0x1F18, 0x1F1D, -8, 1 },
    { 0x1F28, 0x1F2F, -8, 1 }, { 0x1F38, 0x1F3F, -8, 1 }, { 0x1F48, 0x1F4D, -8, 1 },
    { 0x1F59, 0x1F5F, -8, 2 }, { 0x1F68, 0x1F6F, -8, 1 }, { 0x1F88, 0x1F8F, -8, 1 },
    { 0x1F98, 0x1F9F, -8, 1 }, { 0x1FA8, 0x1FAF, -8, 1 }, { 0x1FB8, 0x1FB9, -8, 1 },
    { 0x1FBA, 0x1FBB, -74, 1 }, { 0x1FBC, 0x1FBC, -9, 1 }, { 0x1FBE, 0x1FBE, -7173, 1 },
    { 0x1FC8, 0x1FCB, -86, 1 }, { 0x1FCC, 0x1FCC, -9, 1 }, { 0x1FD8, 0x1FD9, -8, 1 },
    { 0x1FDA, 0x1FDB, -100, 1 }, { 0x1FE8, 0x1FE9, -8, 1 }, { 0x1FEA, 0x1FEB, -112, 1 },
    { 0x1FEC, 0x1FEC, -7, 1 }, { 0x1FF8, 0x1FF9, -128, 1 }, { 0x1FFA, 0x1FFB, -126, 1 },
    { 0x1FFC, 0x1FFC, -9, 1 }, { 0x2126, 0x2126, -7517, 1 }, { 0x212A, 0x212A, -8383, 1 },
    { 0x212B, 0x212B, -8262, 1 }, { 0x2132, 0x2132, 28, 1 }, { 0x2160, 0x216F, 16, 1 },
    { 0x2183, 0x2183, 1, 1 }, { 0x24B6, 0x24CF, 26, 1 }, { 0x2C00, 0x2C2F, 48, 1 },
    { 0x2C60, 0x2C60, 1, 1 }, { 0x2C62, 0x2C62, -10743, 1 }, { 0x2C63, 0x2C63, -3814, 1 },
    { 0x2C64, 0x2C64, -10727, 1 }, { 0x2C67, 0x2C6B, 1, 2 }, { 0x2C6D, 0x2C6D, -10780, 1 },
    { 0x2C6E, 0x2C6E, -10749, 1 }, { 0x2C6F, 0x2C6F, -10783, 1 }, { 0x2C70, 0x2C70, -10782, 1 },
    { 0x2C72, 0x2C72, 1, 1 }, { 0x2C75, 0x2C75, 1, 1 }, { 0x2C7E, 0x2C7F, -10815, 1 },
    { 0x2C80, 0x2CE2, 1, 2 }, { 0x2CEB, 0x2CED, 1, 2 }, { 0x2CF2, 0x2CF2, 1, 1 },
    { 0xA640, 0xA66C, 1, 2 }, { 0xA680, 0xA69A, 1, 2 }, { 0xA722, 0xA72E, 1, 2 },
    { 0xA732, 0xA76E, 1, 2 }, { 0xA779, 0xA77B, 1, 2 }, { 0xA77D, 0xA77D, -35332, 1 },
    { 0xA77E, 0xA786, 1, 2 }, { 0xA78B, 0xA78B, 1, 1 }, { 0xA78D, 0xA78D, -42280, 1 },
    { 0xA790, 0xA792, 1, 2 }, { 0xA796, 0xA7A8, 1, 2 }, { 0xA7AA, 0xA7AA, -42308, 1 },
    { 0xA7AB, 0xA7AB, -42319, 1 }, { 0xA7AC, 0xA7AC, -42315, 1 }, { 0xA7AD, 0xA7AD, -42305, 1 },
    { 0xA7AE, 0xA7AE, -42308, 1 }, { 0xA7B0, 0xA7B0, -42258, 1 }, { 0xA7B1, 0xA7B1, -42282, 1 },
    { 0xA7B2, 0xA7B2, -42261, 1 }, { 0xA7B3, 0xA7B3, 928, 1 }, { 0xA7B4, 0xA7C2, 1, 2 },
    { 0xA7C4, 0xA7C4, -48, 1 }, { 0xA7C5, 0xA7C5, -42307, 1 }, { 0xA7C6, 0xA7C6, -35384, 1 },
    { 0xA7C7, 0xA7C9, 1, 2 }, { 0xA7D0, 0xA7D0, 1, 1 }, { 0xA7D6, 0xA7D8, 1, 2 },
    { 0xA7F5, 0xA7F5, 1, 1 }, { 0xAB70, 0xABBF, -38864, 1 }, { 0xFF21, 0xFF3A, 32, 1 },
    { 0x10400, 0x10427, 40, 1 }, { 0x104B0, 0x104D3, 40, 1 }, { 0x10570, 0x1057A, 39, 1 },
    { 0x1057C, 0x1058A, 39, 1 }, { 0x1058C, 0x10592, 39, 1 }, { 0x10594, 0x10595, 39, 1 },
    { 0x10C80, 0x10CB2, 64, 1 }, { 0x118A0, 0x118BF, 32, 1 }, { 0x16E40, 0x16E5F, 32, 1 },
    { 0x1E900, 0x1E921, 34, 1 },
    };

    // A real U+FFFD in one text also compares equal to a malformed byte in the other.
    constexpr char32_t kReplacement = 0xFFFD;

    // Reads one character of UTF-8 text from `at` on and moves `at` past it:
    // a well-formed sequence gives its code point, any other byte one
    // U+FFFD on its own.
    char32_t NextCodePoint(std::string_view text, size_t& at)
    {
        // The caller must make sure that `at` is inside the text. Past this line `at` stands
        // behind the lead byte, and the failing returns below leave it there, so the bytes that
        // follow are read afresh: E2 82 at the end of a text gives two U+FFFD, one for the cut
        // lead and one for the stray continuation.
        auto const lead = static_cast<unsigned char>(text[at++]);
        if (lead < 0x80)
            return lead;
        size_t length = 0;
        char32_t cp = 0;
        // C0 and C1 are left out because they could only start overlong forms of ASCII, and F5 and
        // up, further below, because they would start past U+10FFFF.
        if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4;
            cp = lead & 0x07;
        } else {
            return kReplacement;
        }
        // `at` is at most the text's size here, so the subtraction cannot wrap.
        if (text.size() - at < length - 1)
            return kReplacement;
        for (size_t k = 0; k < length - 1; ++k) {
            auto const c = static_cast<unsigned char>(text[at + k]);
            if ((c & 0xC0) != 0x80)
                return kReplacement;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Indexed by the sequence's length. The lead byte alone does not rule out every bad form:
        // E0 80 80 decodes to 0, below 0x800, and is refused as overlong; ED A0 80 gives the
        // surrogate U+D800.
        constexpr char32_t kSmallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (cp < kSmallest[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return kReplacement;
        // Only a sequence that passed every check is stepped over whole.
        at += length - 1;
        return cp;
    }

    char32_t AsciiLower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

    // Skips one byte order mark, three bytes long; a second one would be compared as a character.
    // A text of nothing but the mark equals an empty text.
    size_t TextStart(std::string_view text) { return text.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

} // namespace

// Finds the one run that could hold `c`, then checks that `c` really lies on it. The result is a
// single code point, never a longer text.
char32_t FoldedCase(char32_t c)
{
    // The last run whose first code point is not above c.
    auto const after = std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), c,
                                        [](char32_t value, FoldRun const& run) { return value < run.first; });
    // `c` lies below the first run, that is below "A"; there is no run before it to step back to.
    if (after == std::begin(kFoldRuns))
        return c;
    FoldRun const& run = *std::prev(after);
    // The search ensures that run.first is not above `c`, so the unsigned difference cannot wrap.
    // U+0100 has difference 0 in its run of step 2 and folds to U+0101; U+0101 has difference 1,
    // falls between the steps and stays as it is.
    if (c > run.last || (c - run.first) % run.step != 0)
        return c;
    // Signed, because many deltas are negative: U+0178 is 376, and 376 - 121 gives 255, U+00FF.
    return char32_t(int32_t(c) + run.delta);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    // The two positions move separately, since a case pair may differ in byte length: the Kelvin
    // sign takes three bytes and "k" one.
    size_t i = TextStart(a), k = TextStart(b);
    while (i < a.size() && k < b.size()) {
        char32_t const x = NextCodePoint(a, i);
        char32_t const y = NextCodePoint(b, k);
        if (x == y)
            continue;
        // A shortcut past the table for the common case. It gives the same answer, as the table's
        // only run below 0x80 is A to Z plus 32. With one side beyond ASCII the table is needed:
        // U+212A, 8490, less 8383 is 107, "k".
        if (x < 0x80 && y < 0x80) {
            if (AsciiLower(x) != AsciiLower(y))
                return false;
            continue;
        }
        // A character beyond U+FFFF is two UTF-16 units; Qt folds the
        // second with the whole character and leaves the first as it is, so
        // the two must also share their first unit (which every case pair
        // of Unicode does).
        if ((x > 0xFFFF) != (y > 0xFFFF) || (x > 0xFFFF && (x >> 10) != (y >> 10)))
            return false;
        if (FoldedCase(x) != FoldedCase(y))
            return false;
    }
    // The loop ends when either text runs out; they are equal only if both did, so "ab" and "abc"
    // differ here.
    return i == a.size() && k == b.size();
}

} // namespace vistrel
