#pragma once
// The check a plug-in's saved state (Turtle, as lilv writes it) passes
// before lilv or the plug-in sees it: the text reads as Turtle without an
// error or a NUL byte, exactly one subject is a preset (`a pset:Preset`),
// it is `subject`, it applies to `pluginUri` when it names a plug-in at
// all, and each property of its `state:state` has the kind (a URI, a blank
// node, or a literal of the same datatype) that the plug-in's own state
// (`reference`, saved from the running instance) gives that property, or,
// for a property the reference does not hold, one of the kinds the
// plug-in's description declares for it (`declared`; none: refused). A
// string with a language or of type xsd:string (lilv hands neither to the
// plug-in as a plain string) passes only where `declared` gives its kind
// or the reference holds one of the same kind.
// Lists and blank nodes nested more than 64 deep are refused before serd
// reads the text.
//
// Thread: any.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

/// The kind of a plain literal ("text").
inline constexpr const char* kLv2StringKind = "a string";
/// The kind of a literal with a language ("text"@en).
inline constexpr const char* kLv2LanguageStringKind = "a string with a language tag";
/// The kind of a literal of type xsd:string ("text"^^xsd:string): its
/// datatype, as for any typed literal.
inline constexpr const char* kLv2TypedStringKind = "http://www.w3.org/2001/XMLSchema#string";

/// The kinds a property may hold as the plug-in declares it: "a URI",
/// "a blank node", one of the string kinds above or a literal's datatype
/// URI; empty when it declares none.
using Lv2DeclaredKinds = std::function<std::vector<std::string>(const std::string& property)>;

/// True when `text` passes; otherwise false with the reason, in words, in
/// `why`.
bool CheckLv2StateText(std::string_view text, std::string_view reference, const std::string& subject,
    const std::string& pluginUri, const Lv2DeclaredKinds& declared, std::string& why);

} // namespace vistrel
