#pragma once
// The check a plug-in's saved state (Turtle, as lilv writes it) passes
// before lilv or the plug-in sees it: the text reads as Turtle without an
// error or a NUL byte, exactly one subject is a preset (`a pset:Preset`),
// it is `subject`, it applies to `pluginUri` when it names a plug-in at
// all, and each property of its `state:state` has the kind (a URI, a blank
// node, or a literal of the same datatype) that the plug-in's own state
// (`reference`, saved from the running instance) gives that property, or,
// for a property the reference does not hold, one of the kinds the
// plug-in's description declares for it (`declared`; none: refused).
//
// Thread: any.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

/// The kinds a property may hold as the plug-in declares it: "a URI", "a
/// string", "a blank node" or a literal's datatype URI; empty when it
/// declares none.
using Lv2DeclaredKinds = std::function<std::vector<std::string>(const std::string& property)>;

/// True when `text` passes; otherwise false with the reason, in words, in
/// `why`.
bool CheckLv2StateText(std::string_view text, std::string_view reference, const std::string& subject,
    const std::string& pluginUri, const Lv2DeclaredKinds& declared, std::string& why);

} // namespace vistrel
