#pragma once
// Shortening a path text for places with little room (status line, menu
// items, bookmark bar, requesters): the head up to the first separator and
// as much of the tail as fills the room, joined by "...".
//
// Lengths count characters (code points of the UTF-8 text), not bytes.
// Thread: any.

#include <string>

namespace vistrel {

/// `path` unchanged when it has at most `maxLength` characters. Otherwise,
/// with `cutAtEnd`, its first maxLength - 3 characters and "...". Without it:
/// the separators are the '\' at indices above 1 (else the '/' there); with
/// fewer than two, "..." and the last maxLength - 3 characters; else the head
/// up to the first separator, "..." and the tail from the separator at which
/// head and tail together first reach maxLength - 3 characters, walking back
/// from the last separator but never to the first. The result can be longer
/// than `maxLength`; a UNC head ("\\server\") stays whole.
std::string AbbreviatePath(std::string path, int maxLength, bool cutAtEnd = false);

}  // namespace vistrel
