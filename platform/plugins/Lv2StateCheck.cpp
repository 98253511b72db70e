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
constexpr const char* kTurtleXsdString = "http://www.w3.org/2001/XMLSchema#string";

struct StateTriple {
    std::string subject;
    std::string predicate;
    std::string object;
    std::string kind; ///< "a URI", "a blank node", or the literal's datatype ("a string" when it names none)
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
    const SerdNode* predicate, const SerdNode* object, const SerdNode* datatype, const SerdNode*)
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
        triple.kind = datatype ? TurtleExpandedUri(read.env, datatype) : std::string();
        if (triple.kind.empty() || triple.kind == kTurtleXsdString)
            triple.kind = "a string";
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

// The statements of `text`; false with the reason when it does not read.
bool ReadTurtle(std::string_view text, std::vector<StateTriple>& triples, std::string& why)
{
    if (text.find('\0') != std::string_view::npos) {
        why = "a NUL byte in the text";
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
        if (auto const known = expected.find(property); known != expected.end())
            kinds.push_back(known->second);
        else if (declared)
            kinds = declared(property);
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
