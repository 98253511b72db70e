/*
 * Checks FoldedCase and EqualIgnoringCase with Qt's own answers as the reference. Folding is
 * compared code point by code point; name comparison is tried on a table with known answers, then
 * on random names drawn from a fixed seed. Both name tests also go through QtEqualIgnoringCase,
 * which has Qt decode the UTF-8 itself, so the treatment of malformed bytes and byte order marks
 * is compared along with the folding.
 */
#include "platform/TextCase.h"

#include <QChar>
#include <QString>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace vistrel {
namespace {

    // What the program compared names with before it had its own folding.
    bool QtEqualIgnoringCase(std::string_view a, std::string_view b)
    {
        // The sizes are passed along so that a zero byte inside a name is compared like any other
        // instead of ending it.
        return QString::fromUtf8(a.data(), qsizetype(a.size()))
                   .compare(QString::fromUtf8(b.data(), qsizetype(b.size())), Qt::CaseInsensitive)
            == 0;
    }

    TEST(TextCase, FoldsEveryCodePointAsQtDoes)
    {
        int differences = 0;
        // The range takes in the surrogates and unassigned code points too, where both sides must
        // still agree.
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            char32_t const qt = QChar::toCaseFolded(c);
            // The count rises at each mismatch, because ++differences runs whenever the two values
            // differ, but messages stop after ten so that a broken table doesn't flood the output.
            if (FoldedCase(c) != qt && ++differences <= 10)
                ADD_FAILURE() << std::hex << "U+" << uint32_t(c) << " folds to " << uint32_t(FoldedCase(c))
                              << ", Qt's to " << uint32_t(qt);
        }
        EXPECT_EQ(differences, 0);
        EXPECT_EQ(FoldedCase(0x110000), char32_t(0x110000));
    }

    struct NamePair {
        const char* what;
        std::string_view a;
        std::string_view b;
        bool same;
    };

    TEST(TextCase, ComparesNamesAsQtDoes)
    {
        // Malformed input counts as one U+FFFD a byte: the cut "\xE2\x82" equals "\xFF\xFF" but
        // not "\xFF". Folding maps one code point to one, which is why sharp s stays apart from
        // "ss".
        const NamePair pairs[] = {
            { "empty", "", "", true },
            { "ascii case", "Sound.WAV", "sound.wav", true },
            { "ascii differs", "sound1.wav", "sound2.wav", false },
            { "longer", "take", "takes", false },
            { "latin-1 case", "\xC3\x84rger", "\xC3\xA4RGER", true }, // Ärger, äRGER
            { "accent is not case", "cafe", "caf\xC3\xA9", false },
            { "long s folds to s", "\xC5\xBF", "S", true },
            { "Kelvin sign folds to k", "\xE2\x84\xAA", "k", true },
            { "final sigma", "\xCF\x82", "\xCE\xA3", true },
            { "titlecase digraph", "\xC7\x85", "\xC7\x84", true }, // Dž, DŽ
            { "sharp s is not ss", "\xC3\x9F", "ss", false },
            { "dotted capital I is not i", "\xC4\xB0", "i", false },
            { "beyond U+FFFF", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true }, // Deseret
            { "beyond U+FFFF against two", "\xF0\x90\x90\x80", "ab", false },
            { "byte order mark skipped", "\xEF\xBB\xBFTrack", "track", true },
            { "byte order mark later kept", "a\xEF\xBB\xBF", "A", false },
            { "stray bytes alike", "a\xFF", "A\xFE", true },
            { "stray byte as U+FFFD", "a\xFF", "a\xEF\xBF\xBD", true },
            { "cut sequence, a U+FFFD a byte", "\xE2\x82", "\xFF\xFF", true },
            { "cut sequence against one", "\xE2\x82", "\xFF", false },
            { "overlong", "\xC0\xAF", "\xFF\xFF", true },
            { "surrogate", "\xED\xA0\x80", "\xFF\xFF\xFF", true },
            { "past U+10FFFF", "\xF4\x90\x80\x80", "\xFF\xFF\xFF\xFF", true },
            { "noncharacter kept", "\xEF\xBF\xBE", "\xEF\xBF\xBF", false },
            { "zero byte counts", std::string_view("a\0b", 3), "A", false },
        };
        for (const NamePair& p : pairs) {
            EXPECT_EQ(EqualIgnoringCase(p.a, p.b), p.same) << p.what;
            // The answer must not depend on which name comes first, for instance on which of them
            // carries the byte order mark.
            EXPECT_EQ(EqualIgnoringCase(p.b, p.a), p.same) << p.what << " (turned round)";
            EXPECT_EQ(QtEqualIgnoringCase(p.a, p.b), p.same) << p.what << " (Qt)";
        }
    }

    // Names pieced together from bits that fold alike, that are malformed,
    // or that cross U+FFFF, the second often the first with its bits swapped
    // for their other case: any disagreement with Qt shows.
    TEST(TextCase, AgreesWithQtOnMixedNames)
    {
        // Bits can join into new characters when put side by side: "\xC3" followed by "\x80" reads
        // as U+00C0.
        const std::string_view bits[] = { "a", "A", "s", "S", "\xC5\xBF", "k", "\xE2\x84\xAA", "\xC3\xA4",
            "\xC3\x84", "\xCF\x82", "\xCF\x83", "\xCE\xA3", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8",
            "\xF0\x9E\xA4\x80", "\xF0\x9E\xA4\xA2", "\xEF\xBB\xBF", "\xFF", "\x80", "\xC3", "\xE2\x82",
            "\xF0\x90\x90", "\xED\xA0\x80", "\xEF\xBF\xBD", ".", "\xC4\xB0", "i", "\xC3\x9F" };
        // The fixed seed repeats the same names on each run, so a disagreement can be reproduced.
        std::mt19937 random(20261216);
        std::uniform_int_distribution<size_t> pick(0, std::size(bits) - 1);
        std::uniform_int_distribution<int> length(0, 6), coin(0, 3);
        int disagreements = 0, same = 0;
        for (int round = 0; round < 20000; ++round) {
            std::string a, b;
            for (int n = length(random); n > 0; --n) {
                size_t const i = pick(random);
                a += bits[i];
                // Neighbours in the list are mostly each other's other case.
                size_t const j = coin(random) == 0 ? pick(random) : (i ^ size_t(coin(random) == 1));
                // Index i ^ 1 is the neighbour in a pair: 0 gives 1, "a" against "A". Should the
                // list have an odd length, the last index would give one past the end, and the
                // check falls back to i.
                b += bits[j < std::size(bits) ? j : i];
            }
            // A byte order mark leading one name only.
            if (coin(random) == 0)
                a.insert(0, "\xEF\xBB\xBF");
            bool const qt = QtEqualIgnoringCase(a, b);
            same += qt;
            if (EqualIgnoringCase(a, b) != qt && ++disagreements <= 10)
                ADD_FAILURE() << "Qt says " << qt << " for \"" << a << "\" and \"" << b << "\"";
        }
        EXPECT_EQ(disagreements, 0);
        EXPECT_GT(same, 2000); // the pairs do test folding, not only differences
    }

} // namespace
} // namespace vistrel
