#pragma once
// The check a plug-in's saved state (Turtle, as lilv writes it) passes
// before lilv or the plug-in sees it: the text reads as Turtle without an
// error or a NUL byte, exactly one subject is a preset (`a pset:Preset`),
// it is `subject`, it applies to `pluginUri` when it names a plug-in at
// all, and each property of its `state:state` has a kind (a URI, a blank
// node, or a literal of the same datatype) and a name that the plug-in's
// own state (`reference`, saved from the running instance) has too.
//
// Thread: any.

#include <string>
#include <string_view>

namespace vistrel {

/// True when `text` passes; otherwise false with the reason, in words, in
/// `why`.
bool CheckLv2StateText(std::string_view text, std::string_view reference, const std::string& subject,
    const std::string& pluginUri, std::string& why);

} // namespace vistrel
