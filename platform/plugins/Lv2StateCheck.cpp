#include "platform/plugins/Lv2StateCheck.h"

#include <serd/serd.h>

#include <algorithm>
#include <map>
#include <vector>

namespace vistrel {

namespace {

constexpr const char* kTurtleRdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";
constexpr const char* kTurtlePresetClass = "http://lv2plug.in/ns/ext/presets#Preset";
constexpr const char* kTurtleAppliesTo = "http://lv2plug.in/ns/lv2core#appliesTo";
constexpr const char* kTurtleStateProperty = "http://lv2plug.in/ns/ext/state#state";

// Lists and blank nodes a plug-in's state may nest: lilv writes a state
// one or two deep (its properties in `state:state [ ... ]`, a vector's
// values in a list inside), and nothing installed nests beyond three.
// serd reads each level by recursion, so a text nested some ten thousand
// deep would overflow the stack.
constexpr size_t kMaxTurtleNesting = 64;

struct StateTriple {
    std::string subject;
    std::string predicate;
    std::string object;
    std::string kind; ///< as Lv2DeclaredKinds names it
};

struct TurtleRead {
    SerdEnv* env = nullptr;
    std::vector<StateTriple> triples;
    std::string error;
};

std::string SerdNodeText(const SerdNode* node) { return node && node->buf ? std::string(reinterpret_cast<const char*>(node->buf), node->n_bytes) : std::string(); }

// A URI or a prefixed name as its full URI; empty when it cannot be expanded.
std::string TurtleExpandedUri(SerdEnv* env, const SerdNode* node)
{
    if (!node || node->type == SERD_NOTHING)
        return {};
    SerdNode full = serd_env_expand_node(env, node);
    if (full.type == SERD_NOTHING)
        return {};
    std::string text = SerdNodeText(&full);
    serd_node_free(&full);
    return text;
}

SerdStatus TurtleOnBase(void* handle, const SerdNode* uri)
{
    return serd_env_set_base_uri(static_cast<TurtleRead*>(handle)->env, uri);
}

SerdStatus TurtleOnPrefix(void* handle, const SerdNode* name, const SerdNode* uri)
{
    return serd_env_set_prefix(static_cast<TurtleRead*>(handle)->env, name, uri);
}

SerdStatus TurtleOnStatement(void* handle, SerdStatementFlags, const SerdNode*, const SerdNode* subject,
    const SerdNode* predicate, const SerdNode* object, const SerdNode* datatype, const SerdNode* language)
{
    auto& read = *static_cast<TurtleRead*>(handle);
    auto name = [&](const SerdNode* node) {
        return node->type == SERD_BLANK ? "_:" + SerdNodeText(node) : TurtleExpandedUri(read.env, node);
    };
    StateTriple triple;
    triple.subject = name(subject);
    triple.predicate = TurtleExpandedUri(read.env, predicate);
    if (object->type == SERD_LITERAL) {
        triple.object = SerdNodeText(object);
        // A language tag or xsd:string makes an atom other than a plain
        // string of it (lilv gives the plug-in an atom:Literal).
        if (language && language->type != SERD_NOTHING)
            triple.kind = kLv2LanguageStringKind;
        else if (datatype && datatype->type != SERD_NOTHING) {
            triple.kind = TurtleExpandedUri(read.env, datatype);
            if (triple.kind.empty()) {
                read.error = "a name that cannot be resolved";
                return SERD_ERR_BAD_SYNTAX;
            }
        } else
            triple.kind = kLv2StringKind;
    } else {
        triple.object = name(object);
        triple.kind = object->type == SERD_BLANK ? "a blank node" : "a URI";
    }
    if (triple.subject.empty() || triple.predicate.empty() || (triple.object.empty() && triple.kind == "a URI")) {
        read.error = "a name that cannot be resolved";
        return SERD_ERR_BAD_SYNTAX;
    }
    read.triples.push_back(std::move(triple));
    return SERD_SUCCESS;
}

SerdStatus TurtleOnError(void* handle, const SerdError* error)
{
    auto& read = *static_cast<TurtleRead*>(handle);
    if (read.error.empty())
        read.error = "Turtle that does not read (line " + std::to_string(error->line) + ")";
    return SERD_SUCCESS;
}

// The deepest nesting of lists and blank nodes in `text`, counted up to
// one past `limit`: each '(' and '[' opens a level, each ')' and ']' closes
// one. Strings, IRIs, comments and escaped characters are skipped, so a
// bracket inside them counts for nothing. Where the text is not Turtle the
// count may be off, but never below serd's own before its first error
// (serd reads strictly here and stops at that error).
size_t TurtleNesting(std::string_view text, size_t limit)
{
    size_t depth = 0;
    size_t deepest = 0;
    size_t at = 0;
    while (at < text.size() && deepest <= limit) {
        char const c = text[at];
        if (c == '#') {
            // A comment, to the line's end.
            at = std::min(text.find_first_of("\r\n", at), text.size());
        } else if (c == '<') {
            size_t const end = text.find('>', at);
            at = end == std::string_view::npos ? text.size() : end + 1;
        } else if (c == '"' || c == '\'') {
            std::string const triple(3, c);
            bool const isLong = text.substr(at, 3) == triple;
            at += isLong ? 3 : 1;
            while (at < text.size()) {
                char const d = text[at];
                if (d == '\\') {
                    at += 2;
                } else if (isLong && d == c) {
                    // Three quotes end the string; serd takes the byte
                    // after a lone quote as it stands, a backslash too.
                    if (text.substr(at, 3) == triple) {
                        at += 3;
                        break;
                    }
                    at += 2;
                } else if (!isLong && d == c) {
                    ++at;
                    break;
                } else if (!isLong && (d == '\n' || d == '\r')) {
                    break; // serd refuses a short string over a line end
                } else {
                    ++at;
                }
            }
        } else if (c == '\\') {
            at += 2;
        } else {
            if (c == '(' || c == '[')
                deepest = std::max(deepest, ++depth);
            else if ((c == ')' || c == ']') && depth > 0)
                --depth;
            ++at;
        }
    }
    return deepest;
}

// The statements of `text`; false with the reason when it does not read.
bool ReadTurtle(std::string_view text, std::vector<StateTriple>& triples, std::string& why)
{
    if (text.find('\0') != std::string_view::npos) {
        why = "a NUL byte in the text";
        return false;
    }
    if (TurtleNesting(text, kMaxTurtleNesting) > kMaxTurtleNesting) {
        why = "lists or blank nodes nested more than " + std::to_string(kMaxTurtleNesting) + " deep";
        return false;
    }
    std::string const copy(text);
    TurtleRead read;
    SerdNode const base = serd_node_from_string(SERD_URI, reinterpret_cast<const uint8_t*>("urn:vistrel:base"));
    read.env = serd_env_new(&base);
    // The prefixes lilv writes a state with without declaring them, and
    // knows when it reads one.
    const char* const prefixes[][2] = { { "atom", "http://lv2plug.in/ns/ext/atom#" },
        { "lv2", "http://lv2plug.in/ns/lv2core#" }, { "pset", "http://lv2plug.in/ns/ext/presets#" },
        { "rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#" }, { "rdfs", "http://www.w3.org/2000/01/rdf-schema#" },
        { "state", "http://lv2plug.in/ns/ext/state#" }, { "xsd", "http://www.w3.org/2001/XMLSchema#" } };
    for (const auto& [name, uri] : prefixes)
        serd_env_set_prefix_from_strings(
            read.env, reinterpret_cast<const uint8_t*>(name), reinterpret_cast<const uint8_t*>(uri));
    SerdReader* reader = serd_reader_new(SERD_TURTLE, &read, nullptr, TurtleOnBase, TurtleOnPrefix, TurtleOnStatement, nullptr);
    serd_reader_set_error_sink(reader, TurtleOnError, &read);
    // Every error refuses the text; a lax reader would go on after it on
    // the next line, past what the nesting count skipped as a string.
    serd_reader_set_strict(reader, true);
    SerdStatus const status = serd_reader_read_string(reader, reinterpret_cast<const uint8_t*>(copy.c_str()));
    serd_reader_free(reader);
    serd_env_free(read.env);
    if (status != SERD_SUCCESS || !read.error.empty()) {
        why = read.error.empty() ? "Turtle that does not read" : read.error;
        return false;
    }
    triples = std::move(read.triples);
    return true;
}

// The one preset subject of `triples` and the properties of its state.
bool StatePresetOf(const std::vector<StateTriple>& triples, std::string& subject,
    std::map<std::string, std::string>& properties, std::string& appliesTo, std::string& why)
{
    std::vector<std::string> presets;
    for (const StateTriple& t : triples)
        if (t.predicate == kTurtleRdfType && t.object == kTurtlePresetClass)
            presets.push_back(t.subject);
    if (presets.size() != 1) {
        why = presets.empty() ? "no subject is a preset (the \"a pset:Preset\" statement is missing)"
                              : "more than one subject is a preset";
        return false;
    }
    subject = presets[0];
    std::vector<std::string> states;
    for (const StateTriple& t : triples) {
        if (t.subject != subject)
            continue;
        if (t.predicate == kTurtleAppliesTo)
            appliesTo = t.object;
        else if (t.predicate == kTurtleStateProperty) {
            if (t.kind != "a blank node") {
                why = "its state is not a set of properties";
                return false;
            }
            states.push_back(t.object);
        }
    }
    if (states.size() > 1) {
        why = "it holds more than one state";
        return false;
    }
    for (const StateTriple& t : triples) {
        if (states.empty() || t.subject != states[0])
            continue;
        if (properties.count(t.predicate)) {
            why = "the property <" + t.predicate + "> is given twice";
            return false;
        }
        properties[t.predicate] = t.kind;
    }
    return true;
}

} // namespace

bool CheckLv2StateText(std::string_view text, std::string_view reference, const std::string& subject,
    const std::string& pluginUri, const Lv2DeclaredKinds& declared, std::string& why)
{
    std::vector<StateTriple> triples, own;
    if (!ReadTurtle(text, triples, why))
        return false;
    std::string found, appliesTo, ignored;
    std::map<std::string, std::string> properties, expected;
    if (!StatePresetOf(triples, found, properties, appliesTo, why))
        return false;
    if (found != subject) {
        why = "its subject is <" + found + ">, not <" + subject + ">";
        return false;
    }
    if (!appliesTo.empty() && appliesTo != pluginUri) {
        why = "it is the state of <" + appliesTo + ">";
        return false;
    }
    if (!ReadTurtle(reference, own, ignored) || !StatePresetOf(own, found, expected, appliesTo, ignored)) {
        why = "the plug-in's own state cannot be read to compare with";
        return false;
    }
    auto const said = [](const std::string& k) { return k.rfind("a ", 0) == 0 ? k : "a value of type <" + k + ">"; };
    for (const auto& [property, kind] : properties) {
        std::vector<std::string> kinds;
        auto const known = expected.find(property);
        if (known != expected.end())
            kinds.push_back(known->second);
        // A string with a language or of type xsd:string passes where the
        // plug-in declares a string, also where its own state holds a plain
        // one.
        bool const tagged = kind == kLv2LanguageStringKind || kind == kLv2TypedStringKind;
        if (declared && (known == expected.end() || (tagged && known->second == kLv2StringKind))) {
            std::vector<std::string> const more = declared(property);
            kinds.insert(kinds.end(), more.begin(), more.end());
        }
        if (kinds.empty()) {
            why = "the plug-in keeps no property <" + property + ">";
            return false;
        }
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
            why = "the property <" + property + "> holds " + said(kind) + " where the plug-in keeps " + said(kinds[0]);
            return false;
        }
    }
    return true;
}

} // namespace vistrel
