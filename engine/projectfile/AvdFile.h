#pragma once
// The companion file of a video (".avd", beside the video with its
// extension replaced): a RIFF form "PRDL" holding what the program learnt
// about the video. With a video project it holds the project's companion
// link ("HOAN": the linked file's path and source range, only while the
// project has kProjektSoundtrackStored), its markers (LIST "crss", as the
// project file writes them) and the video import properties ("vdpr").
//
// The import properties record belongs to the media import subsystem; this
// file moves the body of its "vdpr" chunk as bytes (the 1472-byte record,
// then its settings block) and leaves their meaning to that subsystem.
//
// Writing goes to a temporary file beside the target, renamed over it when
// complete, so that a failed write leaves the old file as it was. Reading
// takes whole records only: of a damaged file, what lies before the damage
// is kept and a record cut short is left out.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vistrel {

struct ProjektInfo;

/// The companion file's path of the video at `videoPath`: its extension
/// (after the last '.' of the file name) replaced by ".avd", or ".avd"
/// appended to a name without one.
std::string AvdPathOf(const std::string& videoPath);

/// Writes the companion file. With `project`: the file is named after the
/// project's folder and name and holds "HOAN" (when the project carries
/// kProjektSoundtrackStored), the markers and, when `properties` is not
/// empty, "vdpr" with those bytes. Without a project only "vdpr" is written,
/// to the companion of `path`; both must be given, else 0.
/// 1 on success; 0 when the file cannot be made or a write fails (chunk
/// errors are reported; the old file stays as it was).
int32_t SaveAvdFile(ProjektInfo* project, const std::string& path, std::span<const uint8_t> properties);

/// Reads the companion file (of `project`'s folder and name, else of
/// `path`). `properties` (may be null with a project) is cleared first and
/// receives the body of the "vdpr" chunk when the file has one. With a
/// project, "HOAN" sets its companion link (path, range, and
/// kProjektSoundtrackStored) and every "crsr" of LIST "crss" becomes a
/// marker (a marker named "S" or "E" sets the marked range's start or end).
/// 1 when the file was read (a file without the "PRDL" form reads nothing);
/// 0, without a message, when it does not exist or cannot be opened, and 0
/// after a short read (reported), having taken the records read whole
/// before it.
int32_t ReadAvdFile(ProjektInfo* project, const std::string& path, std::vector<uint8_t>* properties);

} // namespace vistrel
