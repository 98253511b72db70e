#pragma once
// The frame rate onto which the AVI reader maps the frames of a transition
// video (an AVI in the transitions folder), so that a transition plays one
// of its frames per frame of the slideshow whatever rate it was made at.
//
// Thread: the user-interface thread (it reads the active slideshow).

#include <string>

namespace vistrel {

/// The rate a transition video is shown at: the frame rate stored for the
/// entry the slideshow loader is resolving, when above 0; else, without an
/// active project or when the active project is a wave project, the
/// program's video frame rate; else the largest of that rate and the rates
/// the video streams of all objects of the active slideshow report (a DV
/// stream, which delivers fields, at twice its rate).
double TransitionFrameRate();

/// True when `fileName` lies in the transitions folder (the setting
/// "SlideDirectory"): a folder text of 2 to 259 characters, compared without
/// its last character and without regard to case.
bool IsInTransitionFolder(const std::string& fileName);

} // namespace vistrel
