// The check a plug-in's saved state passes before lilv sees it, for the
// nesting of its lists and blank nodes (refused past 64 levels before serd
// reads the text, whose reader would go as deep on the stack; brackets in
// strings, IRIs and comments count for nothing) and for the kinds of its
// strings (one with a language or of type xsd:string is a string only where
// the plug-in declares one). The fuzzer's crashers are read from the seeds
// they are kept in.

#include "platform/plugins/Lv2StateCheck.h"

#include "platform/testing/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>

namespace vistrel {
namespace {

    const std::string kStateSubject = "urn:vistrel:plug-in-state";
    const std::string kCheckedPlugIn = "urn:vistrel-test:plug-in";
    const std::string kTooDeep = "lists or blank nodes nested more than 64 deep";

    // A state as lilv writes one, with `properties` in its state:state.
    std::string StateWith(const std::string& properties)
    {
        return "<" + kStateSubject + ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" + kCheckedPlugIn
            + "> ;\n\tstate:state [\n" + properties + "\n\t] .\n";
    }

    // The plug-in's own state: a plain string it declares nothing for, a
    // list of numbers and a plain string it declares a string.
    const std::string kOwnState = StateWith("\t\t<urn:vistrel-test:name> \"x\" ;\n"
                                            "\t\t<urn:vistrel-test:values> ( 1.0 2.0 ) ;\n"
                                            "\t\t<urn:vistrel-test:title> \"t\"");

    // The declarations, as the LV2 backend gives an atom:String range and an
    // atom:Path one.
    std::vector<std::string> DeclaredKinds(const std::string& property)
    {
        if (property == "urn:vistrel-test:title" || property == "urn:vistrel-test:comment")
            return { kLv2StringKind, kLv2LanguageStringKind, kLv2TypedStringKind };
        if (property == "urn:vistrel-test:file")
            return { kLv2StringKind, "a URI", "http://lv2plug.in/ns/ext/atom#Path" };
        return {};
    }

    // "passes", or why the text is refused.
    std::string Checked(const std::string& text)
    {
        std::string why;
        return CheckLv2StateText(text, kOwnState, kStateSubject, kCheckedPlugIn, DeclaredKinds, why) ? "passes" : why;
    }

    std::string Repeated(const std::string& part, size_t times)
    {
        std::string text;
        for (size_t i = 0; i < times; ++i)
            text += part;
        return text;
    }

    // The list property nesting `levels` deep in all (state:state is one).
    std::string NestedLists(size_t levels) { return "\t\t<urn:vistrel-test:values> " + Repeated("( 1.0 ", levels - 1) + Repeated(") ", levels - 1); }
    std::string NestedBlankNodes(size_t levels)
    {
        return "\t\t<urn:vistrel-test:values> " + Repeated("[ <urn:vistrel-test:in> ", levels - 1) + "1.0 " + Repeated("] ", levels - 1);
    }

    struct StateCase {
        const char* name;
        std::string text;
        std::string outcome;
    };

    // The state text in a graph data file of the fuzzer's seeds: the plug-in
    // state's length (32 bits) comes right before its subject.
    std::string StateTextOfSeed(const std::string& seed)
    {
        std::ifstream in(std::string(VISTREL_SOURCE_DIR) + "/fuzz/seeds/graphdata/" + seed, std::ios::binary);
        std::string const bytes((std::istreambuf_iterator<char>(in)), {});
        size_t const at = bytes.find("<" + kStateSubject + ">");
        if (at == std::string::npos || at < 4)
            return "no state in " + seed;
        uint32_t length = 0;
        std::memcpy(&length, bytes.data() + at - 4, 4);
        return bytes.substr(at, length);
    }

    std::vector<StateCase> NestingCases()
    {
        std::string const brackets = Repeated("[[((", 40);
        return {
            { "ListsAtTheLimit", StateWith(NestedLists(64)), "passes" },
            { "ListsOnePastTheLimit", StateWith(NestedLists(65)), kTooDeep },
            { "BlankNodesAtTheLimit", StateWith(NestedBlankNodes(64)), "passes" },
            { "BlankNodesOnePastTheLimit", StateWith(NestedBlankNodes(65)), kTooDeep },
            { "UnclosedBlankNodesPastTheLimit", StateWith("\t\t<urn:vistrel-test:values> " + Repeated("[a", 65)),
                kTooDeep },
            { "BracketsInStringsIrisAndComments",
                StateWith("\t\t# " + brackets + "\n\t\t<urn:vistrel-test:name> \"" + brackets + " \\\" " + brackets
                    + "\" ;\n\t\t<urn:vistrel-test:title> \"\"\"" + brackets + "\n\"" + brackets + "\"\" \"\"\" ;\n"
                    + "\t\t<urn:vistrel-test:comment> '''" + brackets + "''' ;\n"
                    + "\t\t<urn:vistrel-test:file> <file:///" + brackets + ".wav> ;\n"
                    + "\t\t<urn:vistrel-test:values> ( '" + brackets + "' )"),
                "passes" },
            // serd takes the backslash after a lone quote in a long string as
            // it stands: the string ends at the next three quotes.
            { "LongStringEndingAfterALoneQuoteAndABackslash",
                StateWith("\t\t<urn:vistrel-test:title> \"\"\"a\"\\\"\"\" ;\n\t\t<urn:vistrel-test:values> "
                    + Repeated("[a", 100)),
                kTooDeep },
            // What follows an error, which a lax reader would go on with on
            // the next line, is never read.
            { "DeepNestingAfterAnErrorInALongString",
                StateWith("\t\t<urn:vistrel-test:title> \"\"\"\\q\n" + Repeated("[a", 300000)),
                "Turtle that does not read (line 5)" },
            { "FuzzedFiftyThousandNestedLists", StateTextOfSeed("regress-lists-50000-deep.graph"), kTooDeep },
            { "FuzzedThreeHundredThousandNestedBlankNodes", StateTextOfSeed("regress-blank-nodes-300000-deep.graph"),
                kTooDeep },
        };
    }

    std::string HoldsWhere(const std::string& property, const std::string& holds)
    {
        return "the property <urn:vistrel-test:" + property + "> holds " + holds + " where the plug-in keeps a string";
    }

    std::vector<StateCase> StringCases()
    {
        std::string const typed = "a value of type <http://www.w3.org/2001/XMLSchema#string>";
        auto with = [](const std::string& property, const std::string& value) {
            return StateWith("\t\t<urn:vistrel-test:" + property + "> " + value);
        };
        return {
            { "PlainStringWhereTheStateHoldsOne", with("name", "\"y\""), "passes" },
            { "LanguageWhereTheStateHoldsAPlainString", with("name", "\"y\"@en"),
                HoldsWhere("name", "a string with a language tag") },
            { "XsdStringWhereTheStateHoldsAPlainString", with("name", "\"y\"^^xsd:string"), HoldsWhere("name", typed) },
            { "LanguageWhereAStringIsDeclared", with("title", "\"y\"@en"), "passes" },
            { "XsdStringWhereAStringIsDeclared", with("title", "\"y\"^^xsd:string"), "passes" },
            { "XsdStringByItsIriWhereAStringIsDeclared",
                with("title", "\"y\"^^<http://www.w3.org/2001/XMLSchema#string>"), "passes" },
            { "LanguageWhereOnlyTheDeclarationTells", with("comment", "\"y\"@en-GB"), "passes" },
            { "PlainStringWhereAPathIsDeclared", with("file", "\"/home/me/a.wav\""), "passes" },
            { "LanguageWhereAPathIsDeclared", with("file", "\"/home/me/a.wav\"@en"),
                HoldsWhere("file", "a string with a language tag") },
            { "XsdStringWhereAPathIsDeclared", with("file", "\"/home/me/a.wav\"^^xsd:string"), HoldsWhere("file", typed) },
            { "DatatypeOfAnUndeclaredPrefix", with("name", "\"y\"^^nowhere:string"), "a name that cannot be resolved" },
        };
    }

    class Lv2StateNesting : public ::testing::TestWithParam<StateCase> {};
    class Lv2StateStrings : public ::testing::TestWithParam<StateCase> {};

    TEST_P(Lv2StateNesting, IsRefusedPastTheLimitBeforeSerdReadsIt) { EXPECT_EQ(Checked(GetParam().text), GetParam().outcome); }
    TEST_P(Lv2StateStrings, PassAsStringsOnlyWhereTheyAreDeclared) { EXPECT_EQ(Checked(GetParam().text), GetParam().outcome); }

    void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

    std::string CaseName(const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; }

    INSTANTIATE_TEST_SUITE_P(Lv2StateCheck, Lv2StateNesting, ::testing::ValuesIn(NestingCases()), CaseName);
    INSTANTIATE_TEST_SUITE_P(Lv2StateCheck, Lv2StateStrings, ::testing::ValuesIn(StringCases()), CaseName);

} // namespace
} // namespace vistrel
