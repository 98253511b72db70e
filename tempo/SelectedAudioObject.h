#pragma once
// The sound object a tempo tool works on: the first selected object of a
// slideshow whose source is audio.
//
// Thread: the user-interface thread.

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// Track by track, object by object: the first selected object whose
/// source track holds audio (in memory or in a file; not a picture, video
/// or MIDI placeholder); null when none.
PlayListEntry* FindSelectedAudioObject(const ProjektInfo* project);

} // namespace vistrel
