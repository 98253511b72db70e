#pragma once
// Offline processing that changes a wave project in place, walking the
// sample data of every channel track with sample pointers. So far:
// normalizing.
//
// Thread: the user-interface thread; playback must not read the project.

namespace vistrel {

struct ProjektInfo;

/// Raises the project to full level: the largest magnitude M over all
/// tracks is found (a float track's counts as a whole number, and -32768 as
/// 32767), then every 8-bit and 16-bit sample x becomes
/// clip((k x) >> (23 - bit depth)) with k = 128 x 0x7F00 / M, so that a
/// 16-bit peak becomes 0x7F00 and an 8-bit one 127. Float tracks are not
/// scaled. The overviews follow. Then the project counts a change, is saved
/// when its save flag is set and the slideshows using it are refreshed.
/// Nothing for a null or empty project or a silent one.
void NormalizeProjekt(ProjektInfo* project);

} // namespace vistrel
