#pragma once
// The transitions the storyboard moves keep while a slide is taken out:
// CTransitionInfo copies read from the slides and written back.
//
// Thread: the user-interface thread.

namespace vistrel {

/// Registers the storyboard moves' transition service (RegisterVideoServices
/// calls it).
void RegisterStoryboardTransitionCopies();

} // namespace vistrel
