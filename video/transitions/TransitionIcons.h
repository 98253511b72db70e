#pragma once
// The storyboard's transition icons: each shows its transition's own
// picture. A plug-in transition shows what its plug-in makes of the two
// dummy pictures, drawn into the tile of the default icon; the built-in
// kinds show the skin picture of their name.
// Thread: the user-interface thread.

#include <QImage>

#include <functional>
#include <string>

namespace vistrel {

struct PlayListEntry;

/// The skin's icon of a transition name ("crossfade", "thrublack", ...),
/// the default icon when the skin has none.
using NamedTransitionPicture = std::function<QImage(const std::string& name)>;

/// The icon of the transition after `object`, or of its incoming one at its
/// start when `first`. `tile` is the default icon; the plug-in's picture
/// fills its opaque part inside the outline. `refresh` computes a plug-in's
/// picture anew (its settings changed). The tile when the transition
/// cannot be read; null without an object.
QImage TransitionIconPicture(PlayListEntry* object, bool first, const QImage& tile,
    const NamedTransitionPicture& named, bool refresh);

/// The part of a keyed picture that is not the key colour, less its
/// one-pixel outline; empty when there is none.
QRect TileInterior(const QImage& tile);

} // namespace vistrel
